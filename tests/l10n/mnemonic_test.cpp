// Mnemonic markers: parsed for the owner-drawn underline, stripped for labels.
#include "l10n/mnemonic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the two routines that treat '~' as a mnemonic marker. stripMnemonics takes a source with
// a given length and a destination with a given size, drops the markers or a whole "(~X)" group,
// and returns the length of what is left. menuParseLabel fills a MenuLabel with the text to show
// and the byte range of the marked character. Tables of cases drive both, and separate tests cover
// the length limits.
struct StripCase {
    std::string src;
    // The room stripMnemonics is told of, which may be less than the real 300 bytes. The last rows
    // show that the result stops four bytes short of it: 10 leaves room for six characters, 4 and
    // 1 for none.
    LONG dstSize;
    std::string expected;
};

TEST(StripMnemonics, Table) {
    const StripCase cases[] = {
        {"E~xit", 300, "Exit"},
        {"~OK", 300, "OK"},
        {"OK(~O)", 300, "OK"},
        {"\xE7\xB5\x82\xE4\xBA\x86(~X)", 300, "\xE7\xB5\x82\xE4\xBA\x86"}, // 終了(~X)
        {"\xE3\x82\xAA\xE3\x83\x97\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\xB3(~O)...", 300,
         "\xE3\x82\xAA\xE3\x83\x97\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\xB3..."},
        // A group needs one byte then ')' inside the source: else only '~' goes.
        {"(~O", 300, "(O"},
        {"(~OK)", 300, "(OK)"},
        {"(~\xC3\xA9)", 300, "(\xC3\xA9)"}, // two-byte mnemonic: not a group
        {"(x~O)", 300, "(xO)"},
        {"a~~b", 300, "ab"},
        {"~", 300, ""},
        {"", 300, ""},
        {"0123456789", 10, "012345"},
        {"0123456789", 4, ""},
        {"0123456789", 1, ""},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.src);
        char dst[300];
        // A fill without zeros, so that a short or empty result only matches if the call wrote its
        // own terminator.
        std::memset(dst, 'Z', sizeof dst);
        LONG n = stripMnemonics(c.src.data(), static_cast<LONG>(c.src.size()), dst, c.dstSize);
        EXPECT_EQ(n, static_cast<LONG>(c.expected.size()));
        EXPECT_EQ(std::string(dst), c.expected);
    }
}

TEST(StripMnemonics, SourceLengthBoundsTheGroupAndNothingIsWrittenIntoNoRoom) {
    const char src[] = "ab(~O)cd";
    char dst[16];
    // The ')' lies beyond the given length: only the '~' is dropped.
    EXPECT_EQ(stripMnemonics(src, 5, dst, sizeof dst), 4);
    EXPECT_STREQ(dst, "ab(O");
    EXPECT_EQ(stripMnemonics(src, 0, dst, sizeof dst), 0);
    EXPECT_STREQ(dst, "");
    // A negative length counts as an empty source, just like 0.
    EXPECT_EQ(stripMnemonics(src, -3, dst, sizeof dst), 0);
    char untouched = 'Z';
    EXPECT_EQ(stripMnemonics(src, 8, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'Z');
}

struct LabelCase {
    const char* text;
    const char* shown;
    // Byte offset in the shown text, not in the source, and -1 when nothing is marked. Two
    // three-byte characters and "(" put the X at 7.
    LONG pos;
    // Counted in bytes of UTF-8, so a marked character may take 1, 2 or 3; 0 goes with a position
    // of -1.
    LONG len;
};

TEST(MenuParseLabel, Table) {
    const LabelCase cases[] = {
        {"E~xit", "Exit", 1, 1},
        {"~Options...", "Options...", 0, 1},
        {"a~b~c", "ab~c", 1, 1}, // the second '~' is shown
        {"abc~", "abc~", -1, 0}, // a '~' at the end is shown
        {"plain", "plain", -1, 0},
        {"", "", -1, 0},
        {"\xE7\xB5\x82\xE4\xBA\x86(~X)", "\xE7\xB5\x82\xE4\xBA\x86(X)", 7, 1},
        {"~\xE7\xB5\x82", "\xE7\xB5\x82", 0, 3},
        {"x~\xCE\xB1y", "x\xCE\xB1y", 1, 2},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.text);
        MenuLabel label;
        menuParseLabel(c.text, &label);
        EXPECT_STREQ(label.text, c.shown);
        EXPECT_EQ(label.length, static_cast<LONG>(std::strlen(c.shown)));
        EXPECT_EQ(label.mnemonicPos, c.pos);
        EXPECT_EQ(label.mnemonicLen, c.len);
    }
}

TEST(MenuParseLabel, LongTextIsCutAt290AndACutMnemonicIsDropped) {
    std::string text(400, 'a');
    MenuLabel label;
    menuParseLabel(text.c_str(), &label);
    EXPECT_EQ(label.length, 290);
    EXPECT_EQ(std::string(label.text), std::string(290, 'a'));

    // The marked character would start at byte 289 but needs three bytes.
    std::string cut = std::string(289, 'a') + "~\xE7\xB5\x82";
    menuParseLabel(cut.c_str(), &label);
    // The cut counts bytes, not characters: 289 letters and one byte of the next character make
    // 290.
    EXPECT_EQ(label.length, 290);
    EXPECT_EQ(label.mnemonicPos, -1);
    EXPECT_EQ(label.mnemonicLen, 0);

    // 287 letters and three bytes make exactly 290, so the marked character just fits and keeps
    // its mark.
    std::string fits = std::string(287, 'a') + "~\xE7\xB5\x82";
    menuParseLabel(fits.c_str(), &label);
    EXPECT_EQ(label.length, 290);
    EXPECT_EQ(label.mnemonicPos, 287);
    EXPECT_EQ(label.mnemonicLen, 3);
}

} // namespace
