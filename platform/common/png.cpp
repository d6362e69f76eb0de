/*
 * Streams a surface into a PNG file row by row through one reused RGB buffer. libpng reports
 * failure by jumping back to the setjmp point, which frees its structures and returns false, while
 * the file handle closes itself on whichever return is taken.
 */
#include "common/png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace pm {

bool writePng(const Surface& surface, const char* path) {
    if (!path || surface.cx <= 0 || surface.cy <= 0) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "wb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Built before setjmp so that a longjmp out of libpng leaks nothing.
    std::vector<png_byte> row(size_t(surface.cx) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(surface.cx), png_uint_32(surface.cy), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Surfaces keep row 0 at the bottom; PNG starts at the top.
    for (LONG y = surface.cy - 1; y >= 0; --y) {
        for (LONG x = 0; x < surface.cx; ++x) {
            uint32_t v = surface.at(x, y);
            // The top byte of the pixel is dropped: 0x00123456 becomes the bytes 0x12, 0x34, 0x56.
            row[size_t(x) * 3] = png_byte(v >> 16);
            row[size_t(x) * 3 + 1] = png_byte(v >> 8);
            row[size_t(x) * 3 + 2] = png_byte(v);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a late write error still turns the result
    // false.
    return std::fflush(file.get()) == 0;
}

} // namespace pm
