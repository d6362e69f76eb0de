// iconpng: the program icon as a PNG of the given size for the desktop's icon
// theme, scaled from the text picture by nearest neighbour so that its pixels
// stay crisp; the background is transparent.
//
//   iconpng ICON.art SIZE OUTPUT.png
#include "art.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool writePng(const char* path, int size, const std::vector<png_byte>& rgba) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
        png_write_row(png, rgba.data() + size_t(y) * size_t(size) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: iconpng ICON.art SIZE OUTPUT.png\n");
        return 2;
    }
    art::Picture pic;
    std::string error;
    if (!art::load(argv[1], pic, error)) {
        std::fprintf(stderr, "iconpng: %s\n", error.c_str());
        return 1;
    }
    int size = std::atoi(argv[2]);
    if (size < 1 || size > 1024 || pic.cx <= 0 || pic.cy <= 0) {
        std::fprintf(stderr, "iconpng: bad size %s\n", argv[2]);
        return 2;
    }
    // Each target pixel takes the source pixel under its centre; rows top first.
    std::vector<png_byte> rgba(size_t(size) * size_t(size) * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int sx = (2 * x + 1) * pic.cx / (2 * size);
            int syTop = (2 * y + 1) * pic.cy / (2 * size);
            int32_t p = pic.pels[size_t(pic.cy - 1 - syTop) * size_t(pic.cx) + size_t(sx)];
            if (p < 0) continue;
            png_byte* out = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            out[0] = png_byte(p >> 16), out[1] = png_byte(p >> 8), out[2] = png_byte(p),
            out[3] = 255;
        }
    if (!writePng(argv[3], size, rgba)) {
        std::fprintf(stderr, "iconpng: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
