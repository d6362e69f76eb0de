// One language file: line format, keys, escapes, repair and the named keys.
#include "l10n/langfile.h"

#include "langdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// An entry that frees what it holds.
struct Entry {
    // Zeroed first: the strncpy calls stop one byte short of each field, so its last byte stays 0
    // and an overlong name is cut but still terminated.
    LangEntry e{};
    Entry(const std::string& name, const std::string& path) {
        std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
        std::strncpy(e.path, path.c_str(), sizeof e.path - 1);
    }
    ~Entry() { langFreeEntries(&e, 1); }
    // Copies each value by its stored length, not up to the first NUL, so embedded NUL bytes are
    // compared too. The byte after the length must still be a NUL, for callers that use the value
    // as a C string.
    Pairs pairs() const {
        Pairs out;
        for (LONG i = 0; i < e.pairCount; i++) {
            const LangPair& p = e.pairs[i];
            EXPECT_EQ(p.value[p.len], '\0');
            out.emplace_back(p.key, std::string(p.value, static_cast<size_t>(p.len)));
        }
        return out;
    }
};

// The result is made of copies, so it outlives the entry and the directory, which both end here.
Pairs parse(const std::string& bytes) {
    LangDir dir;
    dir.write("xx.txt", bytes);
    Entry entry("xx", dir.path("xx.txt"));
    EXPECT_TRUE(langParseFile(&entry.e));
    return entry.pairs();
}

TEST(LangParseFile, ByteOrderMarkAndCrLfParseLikePlainLf) {
    const std::string plain =
        "LANG_NAME=Deutsch\nSET_MSG=Sprechblasen anzeigen\n\nB_NADE=*streichel*";
    // Builds the same text as another editor might save it: a byte order mark in front and CR LF
    // for each LF. The last line ends in CR CR LF, so the parser has to strip every trailing CR,
    // not just one.
    std::string marked = "\xEF\xBB\xBF";
    for (char c : plain)
        marked += c == '\n' ? std::string("\r\n") : std::string(1, c);
    marked += "\r\r\n";
    Pairs expected = {
        {"LANG_NAME", "Deutsch"}, {"SET_MSG", "Sprechblasen anzeigen"}, {"B_NADE", "*streichel*"}};
    EXPECT_EQ(parse(plain), expected);
    EXPECT_EQ(parse(marked), expected);
}

TEST(LangParseFile, MarkIsSkippedOnlyAtTheStart) {
    // A lone mark is a 3-byte file with nothing in it; a mark later on is data.
    EXPECT_EQ(parse("\xEF\xBB\xBF"), Pairs{});
    // The literal is split after \xBF because B is a hex digit and would be read as part of the
    // escape.
    EXPECT_EQ(parse("A=1\n\xEF\xBB\xBF"
                    "B=2"),
              (Pairs{{"A", "1"},
                     {"\xEF\xBB\xBF"
                      "B",
                      "2"}}));
    // Two bytes of a mark are no mark. They form a line without an equals sign, which gives no
    // pair.
    EXPECT_EQ(parse("\xEF\xBB"), Pairs{});
}

TEST(LangParseFile, LinesKeysAndSplitting) {
    // Only a # in the first column makes a comment; after a blank it belongs to the key. The first
    // equals sign splits the line, so A=b=c gives "b=c". Blanks around it are kept, which makes
    // "SET_MSG " a key of its own. A line without one is skipped, but an empty key is stored.
    const std::string text = "# comment=with equals\n"
                             " #X=1\n"
                             "set_msg=lower key\n"
                             "SET_MSG = blanks\n"
                             "no equals sign\n"
                             "\n"
                             "\r\n"
                             "=empty key\n"
                             "A=b=c\n"
                             "Key#=x#y\n"
                             "\xC3\xA4k=v\n"
                             "EMPTY=\n"
                             "LAST=no line feed";
    // Keys are raised to capitals in ASCII only: the two bytes C3 A4 stay as they are while the k
    // after them becomes K.
    Pairs expected = {{" #X", "1"},
                      {"SET_MSG", "lower key"},
                      {"SET_MSG ", " blanks"},
                      {"", "empty key"},
                      {"A", "b=c"},
                      {"KEY#", "x#y"},
                      {"\xC3\xA4K", "v"},
                      {"EMPTY", ""},
                      {"LAST", "no line feed"}};
    EXPECT_EQ(parse(text), expected);
}

TEST(LangAddPair, EscapesAndRepair) {
    // Known escapes are replaced from left to right, and an unknown one such as \q keeps its
    // backslash, as does a lone one at the end. Three backslashes and an n are read as a pair,
    // giving one backslash, and then \n, giving a line feed. A broken UTF-8 sequence becomes one
    // replacement character for each bad byte: E2 82 gives two.
    struct Case {
        const char* raw;
        std::string stored;
    } cases[] = {
        {"show\\nmessages", "show\nmessages"},
        {"x\\\\n", "x\\n"},
        {"x\\q", "x\\q"},
        {"ends in \\", "ends in \\"},
        {"a\\tb", "a\tb"},
        {"\\\\\\n", "\\\n"},
        {"\\", "\\"},
        {"\\\\", "\\"},
        {"A\xFF"
         "B",
         "A\xEF\xBF\xBD"
         "B"},
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\\\xFF", "\\\xEF\xBF\xBD"},
        {"\xE6\x97\xA5\\n", "\xE6\x97\xA5\n"},
    };
    for (const Case& c : cases) {
        Entry entry("xx", "");
        langAddPair(&entry.e, "k", 1, c.raw, static_cast<LONG>(std::strlen(c.raw)));
        ASSERT_EQ(entry.e.pairCount, 1) << c.raw;
        EXPECT_EQ(entry.pairs(), (Pairs{{"K", c.stored}})) << c.raw;
    }
}

TEST(LangAddPair, KeepsEmbeddedNulBytesAndWorstCaseRepair) {
    Entry entry("xx", "");
    const char raw[] = {'a', '\0', 'b'};
    langAddPair(&entry.e, "K", 1, raw, 3);
    // The worst case for the buffer: each bad byte grows to the three bytes EF BF BD, so 1000
    // bytes become 3000.
    std::string bad(1000, '\xFF');
    langAddPair(&entry.e, "BAD", 3, bad.data(), static_cast<LONG>(bad.size()));
    std::string replaced;
    for (int i = 0; i < 1000; i++)
        replaced += "\xEF\xBF\xBD";
    EXPECT_EQ(entry.pairs(), (Pairs{{"K", std::string("a\0b", 3)}, {"BAD", replaced}}));
}

TEST(LangAddPair, RefusesBadArguments) {
    Entry entry("xx", "");
    langAddPair(nullptr, "K", 1, "v", 1);
    langAddPair(&entry.e, "K", -1, "v", 1);
    langAddPair(&entry.e, "K", 1, "v", -1);
    langAddPair(&entry.e, nullptr, 1, "v", 1);
    langAddPair(&entry.e, "K", 1, nullptr, 1);
    EXPECT_EQ(entry.e.pairCount, 0);
    // A null value is accepted only together with length 0, and is stored as an empty text.
    langAddPair(&entry.e, "K", 1, nullptr, 0);
    EXPECT_EQ(entry.pairs(), (Pairs{{"K", ""}}));
}

TEST(LangParseFile, DuplicateKeysAndNamedKeys) {
    LangDir dir;
    // Both are longer than their fields, to show the cut: 63 and 255 characters are kept below.
    std::string longEnglish(80, 'E');
    std::string longFont(300, 'F');
    dir.write("de.txt", "MENU_EXIT=~Beenden\nMENU_EXIT=Ende\nLANG_NAME=Erst\nLANG_NAME=Deutsch\n"
                        "LANG_ENGLISH=first\nLANG_ENGLISH=" +
                            longEnglish + "\nFONT=A\nFONT=" + longFont + "\n");
    Entry entry("de", dir.path("de.txt"));
    ASSERT_TRUE(langParseFile(&entry.e));

    // No real length is negative, so the 8 checked below must have been written by the call.
    LONG len = -7;
    const char* exitText = langEntryValue(&entry.e, "MENU_EXIT", &len);
    ASSERT_NE(exitText, nullptr);
    EXPECT_STREQ(exitText, "~Beenden");
    EXPECT_EQ(len, 8);
    ASSERT_NE(entry.e.langName, nullptr);
    // Repeated keys are settled in two ways: the named keys take the last value, while
    // langEntryValue returns the first, as MENU_EXIT shows.
    EXPECT_EQ(std::string(entry.e.langName, static_cast<size_t>(entry.e.langNameLen)), "Deutsch");
    // Index 3 is the second LANG_NAME, after two MENU_EXIT pairs and the first one. The pointer is
    // therefore good only while the pairs are.
    EXPECT_EQ(entry.e.langName, entry.e.pairs[3].value); // points into the pairs, not a copy
    EXPECT_EQ(std::string(entry.e.langEnglish), longEnglish.substr(0, 63));
    EXPECT_EQ(std::string(entry.e.font), longFont.substr(0, 255));
}

TEST(LangParseFile, EnglishNameDefaultsToTheLanguageName) {
    LangDir dir;
    dir.write("de.txt", "SET_MSG=x\n");
    // An empty LANG_ENGLISH counts as missing, so the entry's own name is used. LANG_NAME differs:
    // absent it leaves a null pointer, empty it gives a pointer with length 0.
    dir.write("fr.txt", "LANG_ENGLISH=\nLANG_NAME=\n");
    Entry de("de", dir.path("de.txt"));
    Entry fr("fr", dir.path("fr.txt"));
    ASSERT_TRUE(langParseFile(&de.e));
    ASSERT_TRUE(langParseFile(&fr.e));
    EXPECT_STREQ(de.e.langEnglish, "de");
    EXPECT_EQ(de.e.langName, nullptr);
    EXPECT_EQ(de.e.langNameLen, 0);
    EXPECT_STREQ(de.e.font, "");
    EXPECT_STREQ(fr.e.langEnglish, "fr");
    ASSERT_NE(fr.e.langName, nullptr); // present but empty
    EXPECT_EQ(fr.e.langNameLen, 0);
}

TEST(LangEntryValue, ExactFirstMatchAndLengthUntouchedWhenMissing) {
    Entry entry("xx", "");
    // Both keys are stored as BTN_OK, since adding raises the case. The lookup does not, so it has
    // to be asked in capitals, and it returns the earlier pair.
    langAddPair(&entry.e, "btn_ok", 6, "first", 5);
    langAddPair(&entry.e, "BTN_OK", 6, "second", 6);
    LONG len = 42;
    EXPECT_EQ(langEntryValue(&entry.e, "btn_ok", &len), nullptr);
    EXPECT_EQ(langEntryValue(&entry.e, "BTN_O", &len), nullptr);
    EXPECT_EQ(len, 42);
    EXPECT_STREQ(langEntryValue(&entry.e, "BTN_OK", nullptr), "first");
    EXPECT_EQ(langEntryValue(nullptr, "BTN_OK", &len), nullptr);
    EXPECT_EQ(langEntryValue(&entry.e, nullptr, &len), nullptr);
}

TEST(LangFreeEntries, ClearsPairsAndToleratesEmptyEntries) {
    // Entry 1 never gets a pair, so the call also meets an empty entry between two filled ones.
    LangEntry entries[3] = {};
    langAddPair(&entries[0], "A", 1, "1", 1);
    langAddPair(&entries[2], "B", 1, "2", 1);
    langAddPair(&entries[2], "C", 1, "3", 1);
    langFreeEntries(entries, 3);
    for (const LangEntry& e : entries) {
        EXPECT_EQ(e.pairs, nullptr);
        EXPECT_EQ(e.pairCount, 0);
    }
    langFreeEntries(entries, 3); // twice is harmless
    langFreeEntries(nullptr, 3);
}

TEST(LangParseFile, UnreadableOrMissingOrNotAFileFails) {
    LangDir dir;
    std::filesystem::create_directory(dir.path("d.txt"));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo(dir.path("f.txt").c_str(), 0644), 0);
    for (const char* name : {"missing.txt", "d.txt", "f.txt"}) {
        Entry entry("x", dir.path(name));
        EXPECT_FALSE(langParseFile(&entry.e)) << name; // a FIFO must not block here
        EXPECT_EQ(entry.e.pairCount, 0);
    }
    EXPECT_FALSE(langParseFile(nullptr));
}

TEST(LangParseFile, EmptyFileIsALanguageWithoutPairs) {
    LangDir dir;
    dir.write("ko.txt", "");
    Entry entry("ko", dir.path("ko.txt"));
    // Unlike a missing file, an empty one succeeds, and the entry takes its English name from the
    // file's.
    ASSERT_TRUE(langParseFile(&entry.e));
    EXPECT_EQ(entry.e.pairCount, 0);
    EXPECT_STREQ(entry.e.langEnglish, "ko");
}

// Language files are small; a huge one is refused before anything is read.
TEST(LangParseFile, HugeFileIsLeftOut) {
    LangDir dir;
    dir.write("big.txt", "LANG_NAME=big\n");
    // Extends the file with zeros to 52,428,800 bytes. Its first line stays valid, so a pair count
    // of 0 shows that not even that line was taken.
    std::filesystem::resize_file(dir.path("big.txt"), 50u << 20);
    Entry entry("big", dir.path("big.txt"));
    EXPECT_FALSE(langParseFile(&entry.e));
    EXPECT_EQ(entry.e.pairCount, 0);
}

// A megabyte of the shortest lines: every pair kept, in file order.
TEST(LangParseFile, ManyShortLines) {
    std::string bytes;
    // 1 << 18 is 262,144 lines of four bytes, which makes exactly 1 << 20 bytes. Odd lines are B,
    // so the last pair, at an odd index, has that key.
    for (int i = 0; i < (1 << 18); i++)
        bytes += i % 2 ? "B=2\n" : "A=1\n";
    ASSERT_EQ(bytes.size(), 1u << 20);
    LangDir dir;
    dir.write("many.txt", bytes);
    Entry entry("many", dir.path("many.txt"));
    ASSERT_TRUE(langParseFile(&entry.e));
    ASSERT_EQ(entry.e.pairCount, 1 << 18);
    EXPECT_STREQ(entry.e.pairs[(1 << 18) - 1].key, "B");
    EXPECT_STREQ(langEntryValue(&entry.e, "B", nullptr), "2");
}

// Random bytes never fail a file, and every stored value is repaired UTF-8.
TEST(LangParseFile, RandomBytesGiveValidText) {
    std::mt19937 rng(5);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes) {
        // Plain random bytes would seldom hold the characters the parser looks for. Four of the 64
        // draws force a line feed, an equals sign, a backslash or a CR, so there are thousands of
        // lines and many of them split into pairs.
        unsigned r = rng() % 64;
        c = r == 0 ? '\n' : r == 1 ? '=' : r == 2 ? '\\' : r == 3 ? '\r' : static_cast<char>(rng());
    }
    LangDir dir;
    dir.write("r.txt", bytes);
    Entry entry("r", dir.path("r.txt"));
    ASSERT_TRUE(langParseFile(&entry.e));
    EXPECT_GT(entry.e.pairCount, 1000);
    for (LONG i = 0; i < entry.e.pairCount; i++) {
        const LangPair& p = entry.e.pairs[i];
        const unsigned char* v = reinterpret_cast<const unsigned char*>(p.value);
        // Steps through the value one character at a time; k moves on by the length that the lead
        // byte announces.
        for (LONG k = 0; k < p.len;) {
            // Lead bytes 0xC2-0xF4 with continuations, or ASCII: nothing else survives repair.
            unsigned char b = v[k];
            LONG n = b < 0x80                 ? 1
                     : b >= 0xC2 && b <= 0xDF ? 2
                     : b >= 0xE0 && b <= 0xEF ? 3
                     : b >= 0xF0 && b <= 0xF4 ? 4
                                              : 0;
            // 0 stands for a byte that cannot start a character, such as a stray 0x80. Stopping
            // here also keeps the loop from standing still with n = 0.
            ASSERT_NE(n, 0) << "pair " << i << " byte " << k;
            // Checked before the continuation bytes are read, so a character cut off at the end of
            // the value is reported and not read past.
            ASSERT_LE(k + n, p.len);
            for (LONG j = 1; j < n; j++)
                ASSERT_EQ(v[k + j] & 0xC0, 0x80);
            k += n;
        }
    }
}

} // namespace
