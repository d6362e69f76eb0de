// Loading BMP resources: the OS/2 2.0 layout, the Windows one, and files that
// must fail cleanly.
#include "gpi_fixture.h"

#include <pm/gpi.h>
#include <pm/resdata.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Stores the low byte first, as BMP fields are laid out: 1000 becomes E8 03 00 00. The vector must
// already hold at + 4 bytes.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}

// A 24-bit BMP whose pel (x, y) is pattern(x, y); header of cbFix bytes.
std::vector<uint8_t> makeBmp(uint32_t cbFix, int32_t cx, int32_t cy, uint16_t bits = 24) {
    // Lines are padded to whole 32-bit words: 3 pels of 24 bits are 72 bits, and (72 + 31) / 32 *
    // 4 = 12 bytes. Zero or negative sizes count as 0, which gives a file without pels.
    size_t stride = (size_t(bits) * size_t(cx > 0 ? cx : 0) + 31) / 32 * 4;
    size_t off = 14 + cbFix;
    std::vector<uint8_t> b(off + stride * size_t(cy > 0 ? cy : 0), 0);
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    // The pels start right behind the 14-byte file header and the bitmap header. The last header
    // field written below ends at byte 30, so cbFix must be at least 16 to contain them; header
    // bytes after that stay zero, which means uncompressed.
    put32(b, 10, uint32_t(off));
    put32(b, 14, cbFix);
    put32(b, 18, uint32_t(cx));
    put32(b, 22, uint32_t(cy));
    put16(b, 26, 1);
    put16(b, 28, bits);
    for (int32_t y = 0; y < cy; ++y)
        for (int32_t x = 0; x < cx; ++x) {
            // Writing three colour bytes per pel needs bits to be 24 or 32; at 32 the fourth byte
            // stays zero.
            uint8_t* p = &b[off + stride * size_t(y) + size_t(x) * (bits / 8)];
            p[0] = uint8_t(x * 10 + 1), p[1] = uint8_t(y * 10 + 2), p[2] = 0x80;
        }
    return b;
}
// Gives the colour of makeBmp's bytes read as B, G, R: pel (2, 1) has blue 21 and green 12, so
// 0x800C15.
LONG pattern(LONG x, LONG y) {
    return 0x800000 | (y * 10 + 2) << 8 | (x * 10 + 1);
}

// Registered data must outlive the program.
const std::vector<uint8_t>& keep(std::vector<uint8_t> b) {
    // A deque does not move its elements when it grows at the end, so references handed out
    // earlier stay valid.
    static std::deque<std::vector<uint8_t>> store;
    return store.emplace_back(std::move(b));
}

// Registers a kept copy under the id only while it loads, so one id serves case after case. The
// caller deletes the returned bitmap; NULLHANDLE means the load failed.
HBITMAP load(HPS hps, const std::vector<uint8_t>& bytes, ULONG id = 900) {
    const auto& kept = keep(bytes);
    pmRegisterResource(RT_BITMAP, id, kept.data(), ULONG(kept.size()));
    HBITMAP hbm = GpiLoadBitmap(hps, NULLHANDLE, id, 0, 0);
    pmUnregisterResource(RT_BITMAP, id);
    return hbm;
}

} // namespace

// The four files hold the same colours and differ only in header length or bits per pel, so one
// pattern answers for them all.
TEST(LoadBitmap, GoodFilesLoadBottomRowFirst) {
    MemoryPS m(1, 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"os2-64", makeBmp(64, 3, 2)},
        {"windows-40", makeBmp(40, 3, 2)},
        {"os2-16", makeBmp(16, 3, 2)},
        {"32-bit", makeBmp(64, 3, 2, 32)},
    };
    for (Case& c : cases) {
        HBITMAP hbm = load(m.hps, c.bytes);
        ASSERT_NE(hbm, NULLHANDLE) << c.name;
        BITMAPINFOHEADER2 h{};
        h.cbFix = 64;
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &h));
        EXPECT_EQ(h.cx, 3u);
        EXPECT_EQ(h.cy, 2u);
        MemoryPS dst(3, 2);
        POINTL pts[4] = {{0, 0}, {3, 2}, {0, 0}, {3, 2}};
        ASSERT_EQ(GpiWCBitBlt(dst.hps, hbm, 4, pts, ROP_SRCCOPY, BBO_OR), GPI_OK);
        for (LONG y = 0; y < 2; ++y)
            for (LONG x = 0; x < 3; ++x)
                EXPECT_EQ(dst.pel(x, y), pattern(x, y)) << c.name << " " << x << "," << y;
        EXPECT_TRUE(GpiDeleteBitmap(hbm));
    }
}

TEST(LoadBitmap, WindowsTopDownRows) {
    MemoryPS m(1, 1);
    auto bytes = makeBmp(40, 2, 2);
    // Swap the rows and mark the height negative.
    std::vector<uint8_t> row(8);
    // The pels begin at 14 + 40 = 54 and a line is 6 bytes padded to 8, so the second line starts
    // at 62.
    std::memcpy(row.data(), &bytes[54], 8);
    std::memcpy(&bytes[54], &bytes[62], 8);
    std::memcpy(&bytes[62], row.data(), 8);
    put32(bytes, 22, uint32_t(-2));
    HBITMAP hbm = load(m.hps, bytes);
    ASSERT_NE(hbm, NULLHANDLE);
    MemoryPS dst(2, 2);
    POINTL pts[3] = {{0, 0}, {2, 2}, {0, 0}};
    GpiWCBitBlt(dst.hps, hbm, 3, pts, ROP_SRCCOPY, BBO_OR);
    EXPECT_EQ(dst.pel(1, 0), pattern(1, 0));
    EXPECT_EQ(dst.pel(0, 1), pattern(0, 1));
    GpiDeleteBitmap(hbm);
}

TEST(LoadBitmap, MalformedFilesFail) {
    MemoryPS m(1, 1);
    // This file is 14 + 64 + 24 = 102 bytes, and the cases below cut or change copies of it. Its
    // last byte is only line padding, yet a file without it must fail. In 32 bits, offset
    // 0xFFFFFFF0 plus 24 bytes of pels would wrap to 8, and width 0x40000000 times 24 bits would
    // wrap to 0, so both would pass for small values.
    auto good = makeBmp(64, 3, 2);
    auto with = [&](auto change) {
        auto b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"file header only", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"wrong magic", with([](auto& b) { b[0] = 'M'; })},
        {"offset past end", with([](auto& b) { put32(b, 10, 1000); })},
        {"offset inside header", with([](auto& b) { put32(b, 10, 20); })},
        {"huge offset", with([](auto& b) { put32(b, 10, 0xFFFFFFF0u); })},
        {"zero width", with([](auto& b) { put32(b, 18, 0); })},
        {"zero height", with([](auto& b) { put32(b, 22, 0); })},
        {"huge dimensions",
         with([](auto& b) { put32(b, 18, 0x7FFFFFFF), put32(b, 22, 0x7FFFFFFF); })},
        {"wide enough to overflow",
         with([](auto& b) { put32(b, 18, 0x40000000), put32(b, 22, 1); })},
        {"bit count 16", with([](auto& b) { put16(b, 28, 16); })},
        {"bit count 0", with([](auto& b) { put16(b, 28, 0); })},
        {"two planes", with([](auto& b) { put16(b, 26, 2); })},
        {"compressed", with([](auto& b) { put32(b, 30, 1); })},
        {"header size 200", with([](auto& b) { put32(b, 14, 200); })},
        {"header size 0", with([](auto& b) { put32(b, 14, 0); })},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load(m.hps, c.bytes), NULLHANDLE) << c.name;
    EXPECT_EQ(GpiLoadBitmap(m.hps, NULLHANDLE, 12345, 0, 0), NULLHANDLE) << "no such resource";
}

TEST(LoadBitmap, AskedSizeStretches) {
    MemoryPS m(1, 1);
    const auto& kept = keep(makeBmp(64, 2, 2));
    pmRegisterResource(RT_BITMAP, 901, kept.data(), ULONG(kept.size()));
    // Width 4 is asked for, and height 0 keeps the file's own 2. load() does not fit here, as it
    // passes 0 for both.
    HBITMAP hbm = GpiLoadBitmap(m.hps, NULLHANDLE, 901, 4, 0);
    pmUnregisterResource(RT_BITMAP, 901);
    ASSERT_NE(hbm, NULLHANDLE);
    BITMAPINFOHEADER2 h{};
    h.cbFix = 64;
    GpiQueryBitmapInfoHeader(hbm, &h);
    EXPECT_EQ(h.cx, 4u);
    EXPECT_EQ(h.cy, 2u);
    GpiDeleteBitmap(hbm);
}
