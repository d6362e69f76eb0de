// artpreview: draws the embedded character pictures, hand pointers and icon
// into one PNG for looking at the art: the six frames at 4x over a title bar,
// again at 1x over a dark and a light title bar, the pointers and the icon
// (also reduced to 16 x 16).
//
//   artpreview OUTPUT.png
#include "resdecode.h"
#include "resources/ids.h"

#include <dos/resources.h>
#include <pm/resdata.h>

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

using resdecode::Image;

constexpr uint32_t kKey = 0xff101010;
constexpr uint32_t kPaper = 0xffc8c8d0, kDarkBar = 0xff2c5ab4, kLightBar = 0xffdcdce4,
                   kWindow = 0xfff4f4f4;

struct Canvas {
    int w, h;
    std::vector<uint32_t> px; // 0xAARRGGBB, top row first
    Canvas(int w, int h) : w(w), h(h), px(static_cast<size_t>(w) * h, kPaper) {}
    void fill(int x, int y, int cx, int cy, uint32_t c) {
        for (int j = y; j < y + cy; ++j)
            for (int i = x; i < x + cx; ++i)
                if (i >= 0 && j >= 0 && i < w && j < h) px[static_cast<size_t>(j) * w + i] = c;
    }
    // Draws an image with its top-left at (x, y), each pixel scale x scale;
    // the key colour and transparent pels let the canvas show through.
    void draw(const Image& img, int x, int y, int scale) {
        for (int r = 0; r < img.cy; ++r)
            for (int c = 0; c < img.cx; ++c) {
                uint32_t p = img.at(c, img.cy - 1 - r);
                if ((p >> 24) == 0 || p == kKey) continue;
                fill(x + c * scale, y + r * scale, scale, scale, p);
            }
    }
    // A window's top edge: a title bar of `bar` rows starting at y, the window below.
    void titleBar(int x, int y, int cx, int bar, uint32_t colour) {
        fill(x, y, cx, bar, colour);
        fill(x, y + bar, cx, bar / 2, kWindow);
    }
};

bool load(ULONG type, ULONG id, Image& img) {
    const uint8_t* data;
    size_t size;
    if (!pm::findResource(type, id, data, size)) return false;
    return type == RT_BITMAP ? resdecode::bitmap(data, size, img)
                             : resdecode::pointer(data, size, img);
}

// Halves an image, a pel opaque when most of its four sources are.
Image halve(const Image& img) {
    Image out{img.cx / 2, img.cy / 2, 0, 0, {}};
    for (int y = 0; y < out.cy; ++y)
        for (int x = 0; x < out.cx; ++x) {
            unsigned n = 0, r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                uint32_t p = img.at(2 * x + k % 2, 2 * y + k / 2);
                if ((p >> 24) == 0) continue;
                ++n, r += (p >> 16) & 0xff, g += (p >> 8) & 0xff, b += p & 0xff;
            }
            out.pels.push_back(n < 2 ? 0 : 0xff000000u | (r / n) << 16 | (g / n) << 8 | (b / n));
        }
    return out;
}

bool writePng(const char* path, const Canvas& cv) {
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
    png_set_IHDR(png, info, cv.w, cv.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(cv.w) * 3);
    for (int y = 0; y < cv.h; ++y) {
        for (int x = 0; x < cv.w; ++x) {
            uint32_t p = cv.px[static_cast<size_t>(y) * cv.w + x];
            row[3 * x] = (p >> 16) & 0xff, row[3 * x + 1] = (p >> 8) & 0xff,
                    row[3 * x + 2] = p & 0xff;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artpreview OUTPUT.png\n");
        return 2;
    }
    // In the order the eye compares them: each face frame beside its pair.
    const ULONG frames[] = {BMP_IDLE, BMP_BLINK, BMP_FUNI, BMP_FUNI_BLINK, BMP_NADE_A, BMP_NADE_B};
    Image pics[6], poke, stroke, icon;
    for (int i = 0; i < 6; ++i)
        if (!load(RT_BITMAP, frames[i], pics[i])) {
            std::fprintf(stderr, "artpreview: bitmap %u missing or malformed\n",
                         unsigned(frames[i]));
            return 1;
        }
    if (!load(RT_POINTER, PTR_POKE, poke) || !load(RT_POINTER, PTR_STROKE, stroke) ||
        !load(RT_POINTER, PTR_ICON, icon)) {
        std::fprintf(stderr, "artpreview: a pointer is missing or malformed\n");
        return 1;
    }

    const int big = 4, gap = 16, cellW = 64 * big + gap;
    Canvas cv(gap + 6 * cellW, gap + 120 * big + 14 * big + gap + 120 + 14 + gap + 32 * big + gap);
    // 4x: the bottom 28 rows hang over a title bar
    int top = gap;
    cv.titleBar(0, top + 92 * big, cv.w, 28 * big, kDarkBar);
    for (int i = 0; i < 6; ++i)
        cv.draw(pics[i], gap + i * cellW, top, big);
    // 1x over a dark and over a light title bar
    top += 134 * big + gap;
    int half = (6 * 80) + gap;
    cv.titleBar(gap / 2, top + 92, half - gap, 28, kDarkBar);
    cv.titleBar(half + gap / 2, top + 92, half - gap, 28, kLightBar);
    for (int i = 0; i < 12; ++i)
        cv.draw(pics[i % 6], gap + (i / 6) * half + (i % 6) * 80, top, 1);
    // pointers and icon at 4x and 1x, the icon also at 16 x 16, on both bars
    top += 134 + gap;
    int x = gap;
    for (const Image* p : {&poke, &stroke, &icon}) {
        cv.fill(x - 4, top - 4, 32 * big + 8, 32 * big + 8, p == &icon ? kDarkBar : kLightBar);
        cv.draw(*p, x, top, big);
        x += 32 * big + gap;
    }
    Image small = halve(icon);
    for (uint32_t bar : {kDarkBar, kLightBar}) {
        cv.fill(x - 4, top - 4, 32 + 16 + 16 + 16 + 8, 40, bar);
        cv.draw(poke, x, top, 1);
        cv.draw(stroke, x + 36, top, 1);
        cv.draw(icon, x + 72, top, 1);
        cv.draw(small, x + 108, top + 8, 1);
        x += 140;
    }
    if (!writePng(argv[1], cv)) {
        std::fprintf(stderr, "artpreview: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
