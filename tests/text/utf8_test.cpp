// The pure UTF-8 routines, case tables taken from the byte patterns that
// break decoders: stray continuation bytes, overlong forms, surrogates,
// sequences cut short by the end of the text.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s.push_back(static_cast<char>(c));
    return s;
}

// The text lies at the very end of a heap block, so a read past len shows
// under the address sanitizer.
struct Exact {
    std::vector<char> v;
    explicit Exact(const std::string& s) : v(s.begin(), s.end()) {}
    const char* p() const { return v.empty() ? "" : v.data(); }
    LONG n() const { return static_cast<LONG>(v.size()); }
};

TEST(Utf8CharLen, LeadBytes) {
    struct Case {
        int lo, hi;
        LONG len;
    } cases[] = {{0x00, 0x7F, 1}, {0x80, 0xBF, 1}, {0xC0, 0xDF, 2},
                 {0xE0, 0xEF, 3}, {0xF0, 0xF7, 4}, {0xF8, 0xFF, 1}};
    for (const Case& c : cases)
        for (int b = c.lo; b <= c.hi; ++b)
            EXPECT_EQ(utf8CharLen(static_cast<UCHAR>(b)), c.len) << std::hex << b;
}

TEST(Utf8Decode, Table) {
    struct Case {
        std::string text;
        ULONG cp;
        LONG used;
    } cases[] = {
        {"", 0, 0},
        {"A", 'A', 1},
        {bytes({0xC3, 0xA9}), 0xE9, 2},
        {bytes({0xE2, 0x82, 0xAC}), 0x20AC, 3},
        {bytes({0xF0, 0x9F, 0x98, 0x80}), 0x1F600, 4},
        {bytes({0xC3, 0x28}), 0xFFFD, 1}, // the offending byte is not consumed
        {bytes({0xE2, 0x82, 0x41}), 0xFFFD, 2},
        {bytes({0x80}), 0xFFFD, 1},
        {bytes({0xFF}), 0xFFFD, 1},
        {bytes({0xE2, 0x82}), 0xFFFD, 2}, // cut short by the end of the text
        {bytes({0xF0}), 0xFFFD, 1},
        {bytes({0xC0, 0x80}), 0, 2}, // pattern only: overlong forms pass
    };
    for (const Case& c : cases) {
        Exact t(c.text);
        LONG used = -1;
        EXPECT_EQ(utf8Decode(t.p(), t.n(), &used), c.cp) << testing::PrintToString(c.text);
        EXPECT_EQ(used, c.used) << testing::PrintToString(c.text);
    }
    EXPECT_EQ(utf8Decode("A", 1, nullptr), ULONG('A'));
    LONG used = -1;
    EXPECT_EQ(utf8Decode("A", -3, &used), 0u);
    EXPECT_EQ(used, 0);
}

TEST(Utf8Decode, WalkAfterErrorResumesAtOffendingByte) {
    Exact t(bytes({0xC3, 0x28}));
    LONG used;
    utf8Decode(t.p(), t.n(), &used);
    EXPECT_EQ(utf8Decode(t.p() + used, t.n() - used, &used), ULONG(0x28));
}

TEST(Utf8ClipLen, Table) {
    std::string e = bytes({0xC3, 0xA9});
    std::string euroA = bytes({0xE2, 0x82, 0xAC, 0x41});
    struct Case {
        std::string text;
        LONG n, expected;
    } cases[] = {
        {e, 1, 2}, // the first character is longer than the limit: kept whole
        {e, 2, 2},
        {e, 5, 2},
        {e, 0, 0},
        {"abc", 2, 2},
        {euroA, 3, 3},
        {euroA, 2, 3},
        {euroA, 1, 3},
        {"a" + e + "b", 2, 1},
        {"a" + e, 2, 1},
        {"", 3, 0},
        {"abc", -1, 0},
        {bytes({0xE2, 0x82, 0xAC}).substr(0, 2) + "", 1, 2}, // announced 3, only 2 there
    };
    for (const Case& c : cases) {
        Exact t(c.text);
        EXPECT_EQ(utf8ClipLen(t.p(), t.n(), c.n), c.expected)
            << testing::PrintToString(c.text) << " n=" << c.n;
    }
}

TEST(Utf8ValidLen, Table) {
    struct Case {
        std::string text;
        LONG expected;
    } cases[] = {
        {"A", 1},
        {bytes({0xC0, 0x80}), 0},
        {bytes({0xC1, 0xBF}), 0},
        {bytes({0xE0, 0x80, 0x80}), 0},
        {bytes({0xED, 0xA0, 0x80}), 0},
        {bytes({0xF4, 0x90, 0x80, 0x80}), 0},
        {bytes({0xF5, 0x80, 0x80, 0x80}), 0},
        {bytes({0xF0, 0x8F, 0xBF, 0xBF}), 0},
        {bytes({0xE2, 0x82}), 0},
        {bytes({0x80}), 0},
        {bytes({0xC3, 0x28}), 0},
        {bytes({0xC2, 0x80}), 2},
        {bytes({0xF0, 0x9F, 0x98, 0x80}), 4},
        {bytes({0xEF, 0xBF, 0xBD}), 3},
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), 4},
        {bytes({0xED, 0x9F, 0xBF}), 3},
    };
    for (const Case& c : cases) {
        Exact t(c.text);
        EXPECT_EQ(utf8ValidLen(t.p(), 0, t.n()), c.expected) << testing::PrintToString(c.text);
    }
    Exact t("x" + bytes({0xE2, 0x82}));
    EXPECT_EQ(utf8ValidLen(t.p(), 1, t.n()), 0); // cut short at the end
    EXPECT_EQ(utf8ValidLen(t.p(), 3, t.n()), 0); // position past the end
    EXPECT_EQ(utf8ValidLen(t.p(), -1, t.n()), 0);
}

TEST(Utf8Sanitize, Table) {
    std::string fffd = bytes({0xEF, 0xBF, 0xBD});
    struct Case {
        std::string in, out;
    } cases[] = {
        {bytes({0x41, 0xFF, 0x42}), "A" + fffd + "B"},
        {"x" + bytes({0xE2, 0x82}), "x" + fffd + fffd},
        {bytes({0xFF, 0xFF, 0xFF}), fffd + fffd + fffd}, // the worst case: 3 x len
        {bytes({0xED, 0xA0, 0x80}), fffd + fffd + fffd},
        {"h" + bytes({0xC3, 0xA9}) + "llo", "h" + bytes({0xC3, 0xA9}) + "llo"},
        {"", ""},
    };
    for (const Case& c : cases) {
        LONG len = static_cast<LONG>(c.in.size());
        std::vector<char> buf(3 * c.in.size() + 1, '#'); // exactly what the contract asks
        std::copy(c.in.begin(), c.in.end(), buf.begin());
        LONG n = utf8Sanitize(buf.data(), len);
        EXPECT_EQ(std::string(buf.data(), n), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(buf[n], '\0');
    }
}

TEST(Utf8ToUtf16, Table) {
    std::string smile = bytes({0xF0, 0x9F, 0x98, 0x80});
    struct Case {
        std::string src;
        LONG units;
        std::vector<USHORT> out;
    } cases[] = {
        {smile, 8, {0xD83D, 0xDE00}},
        {"abc", 3, {'a', 'b'}},                  // stops one short of the limit
        {"a" + smile, 3, {'a', 0xD83D, 0xDE00}}, // a pair may fill the last unit
        {"ab" + smile, 3, {'a', 'b'}},
        {"abc", 1, {}},
        {"abc", 0, {}},
        {"", 4, {}},
        {bytes({0xC3, 0x28}), 8, {0xFFFD, '('}},
        {"x" + bytes({0xE2, 0x82}), 8, {'x', 0xFFFD}},
        {bytes({0xF4, 0x90, 0x80, 0x80}), 8, {0xFFFD}},            // U+110000 is no character
        {bytes({0xF7, 0xBF, 0xBF, 0xBF}) + "a", 8, {0xFFFD, 'a'}}, // nor the largest four-byte value
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), 8, {0xDBFF, 0xDFFF}},   // U+10FFFF still is
    };
    for (const Case& c : cases) {
        Exact t(c.src);
        std::vector<USHORT> dst(c.units > 0 ? c.units : 1, 0xEEEE);
        LONG n = utf8ToUtf16(t.p(), t.n(), dst.data(), c.units);
        ASSERT_EQ(n, static_cast<LONG>(c.out.size()))
            << testing::PrintToString(c.src) << " units=" << c.units;
        EXPECT_EQ(std::vector<USHORT>(dst.begin(), dst.begin() + n), c.out)
            << testing::PrintToString(c.src);
    }
}

} // namespace
