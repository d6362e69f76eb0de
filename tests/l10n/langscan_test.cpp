// Finding language files in a directory: names, limits, order, odd entries.
#include "l10n/langfile.h"

#include "langdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <set>
#include <string>
#include <vector>

namespace {

// A scanned table that frees itself.
struct Scan {
    // Starts zeroed because the destructor passes all LANG_MAX records to langFreeEntries,
    // including those the scan did not fill.
    LangEntry table[LANG_MAX] = {};
    LONG count = 0;
    // A max below LANG_MAX limits the scan, not the table, which keeps its full size.
    explicit Scan(const std::string& dir, LONG max = LANG_MAX) {
        count = langScan(dir.c_str(), table, max);
    }
    ~Scan() { langFreeEntries(table, LANG_MAX); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (LONG i = 0; i < count; i++)
            out.emplace_back(table[i].name);
        return out;
    }
};

// Only the last extension is dropped, so notes.TXT.txt gives notes.TXT, and UP.TXT counts because
// the extension is matched in either case. The place of zh_TW before zha pins how case is ignored:
// '_' (0x5F) sorts before 'a' (0x61) but after 'A' (0x41), so comparing in upper case would swap
// the two.
TEST(LangScan, SortsByNameIgnoringCase) {
    LangDir dir;
    for (const char* name : {"zh_TW", "en", "Ja", "de", "zha", "notes.TXT"})
        dir.write(std::string(name) + ".txt", "A=1\n");
    dir.write("UP.TXT", "A=1\n");
    dir.write("readme", "A=1\n");
    dir.write("x.txt.bak", "A=1\n");
    Scan scan(dir.dir());
    EXPECT_EQ(scan.names(),
              (std::vector<std::string>{"de", "en", "Ja", "notes.TXT", "UP", "zh_TW", "zha"}));
    // Entry 1 is en after sorting, so the path must have moved along with the name.
    EXPECT_EQ(std::string(scan.table[1].path), dir.path("en.txt"));
}

// langName and the pairs come from the file's contents, the sort key from its file name. A sort
// that moved the names alone would leave "last" under aa or "first" under zz, depending on the
// order the folder listed them.
TEST(LangScan, WholeRecordsMoveWithTheirPairs) {
    LangDir dir;
    dir.write("zz.txt", "LANG_NAME=last\n");
    dir.write("aa.txt", "LANG_NAME=first\n");
    Scan scan(dir.dir());
    ASSERT_EQ(scan.count, 2);
    EXPECT_STREQ(scan.table[0].langName, "first");
    EXPECT_STREQ(scan.table[0].pairs[0].value, "first");
    EXPECT_STREQ(scan.table[1].langName, "last");
}

// The names run from l100 to l139, all of one length and case, so plain strcmp gives the expected
// order. Which 32 of the 40 are kept is left open; they must be distinct and strictly ascending.
TEST(LangScan, FortyFilesLoadThirtyTwo) {
    LangDir dir;
    for (int i = 0; i < 40; i++)
        dir.write("l" + std::to_string(100 + i) + ".txt", "A=1\n");
    Scan scan(dir.dir());
    ASSERT_EQ(scan.count, 32);
    std::vector<std::string> names = scan.names();
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), 32u);
    for (LONG i = 1; i < scan.count; i++)
        EXPECT_LT(std::strcmp(scan.table[i - 1].name, scan.table[i].name), 0);

    // The caller's max counts even when the table has room for more, and zero gives an empty
    // result.
    Scan three(dir.dir(), 3);
    EXPECT_EQ(three.count, 3);
    Scan none(dir.dir(), 0);
    EXPECT_EQ(none.count, 0);
}

// Files that yield no key take none of the places: a folder flooded with
// junk still gives the real languages, whatever order the folder lists.
TEST(LangScan, FilesWithoutAnyKeyTakeNoPlace) {
    LangDir dir;
    // The real language files are copied in, so the expected list follows the folder. Together
    // with "keyed" they must stay within LANG_MAX, or the comparison of names below fails.
    const std::string shipped = PERCHKIN_SOURCE_DIR "/lang/";
    std::vector<std::string> languages;
    for (const auto& e : std::filesystem::directory_iterator(shipped))
        if (e.path().extension() == ".txt") {
            std::filesystem::copy_file(e.path(), dir.path(e.path().filename().string()));
            languages.push_back(e.path().stem().string());
        }
    std::sort(languages.begin(), languages.end());
    ASSERT_GE(languages.size(), 8u);
    // The binary entry passes its length, 13, because it begins with a zero byte: built from the
    // literal alone, the string would end there and be a second empty file.
    const std::string junk[] = {
        "",                                   // empty
        "\xEF\xBB\xBF",                       // a byte-order mark alone
        "# a comment\n#KEY=in a comment\n\n", // comments and blank lines
        "no equals sign here\r\nnor here",    // lines without '='
        std::string("\x00\x01\xFF\xFE\n\x80 binary", 13),
    };
    // Five kinds of junk in turn make 400 files of each, far more than the 32 places.
    for (int i = 0; i < 2000; i++)
        dir.write("j" + std::to_string(i) + ".txt", junk[i % std::size(junk)]);
    dir.write("keyed.txt", "=only an empty key\n"); // an empty key is a key

    Scan scan(dir.dir());
    std::vector<std::string> want = languages;
    want.push_back("keyed");
    // Sorted with case ignored, as the scan sorts, since a plain byte order would put capitals
    // first.
    std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(scan.names(), want);
    for (LONG i = 0; i < scan.count; i++)
        EXPECT_GT(scan.table[i].pairCount, 0) << scan.table[i].name;
}

// Names are held to 23 bytes: the 26 letters end at w, and 196 m's become 23. The last name shows
// the order of the steps: cutting its file name to 23 bytes leaves "abcdefghijklmnopqrstu.v", and
// dropping what follows the last dot leaves 21 letters. Bytes that are not valid UTF-8 are kept as
// they are.
TEST(LangScan, NamesFromAwkwardFileNames) {
    LangDir dir;
    std::string long26 = "abcdefghijklmnopqrstuvwxyz";
    std::string long196(196, 'm');
    std::string long251(251, 'n'); // its path cannot fit 260 bytes: left out
    for (const std::string& name :
         {long26, long196, long251, std::string("with space"), std::string("a.b"),
          std::string("bad\xFF\xFE"), std::string("abcdefghijklmnopqrstu.vwxyz")})
        dir.write(name + ".txt", "A=1\n");
    Scan scan(dir.dir());
    std::vector<std::string> found = scan.names();
    // Compared as a set, so this test pins the names and not their order.
    std::set<std::string> names(found.begin(), found.end());
    EXPECT_EQ(names,
              (std::set<std::string>{"a.b", "abcdefghijklmnopqrstu", "abcdefghijklmnopqrstuvw",
                                     "bad\xFF\xFE", std::string(23, 'm'), "with space"}));
}

TEST(LangScan, OddEntriesAreSkippedWithoutBlocking) {
    LangDir dir;
    dir.write("en.txt", "A=1\n");
    std::filesystem::create_directory(dir.path("dir.txt"));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a scan
    // that opened it that way would hang instead of failing.
    ASSERT_EQ(mkfifo(dir.path("fifo.txt").c_str(), 0644), 0);
    std::filesystem::create_symlink(dir.path("nowhere"), dir.path("dangling.txt"));
    std::filesystem::create_symlink(dir.path("loop.txt"), dir.path("loop.txt"));
    // The link leads to the FIFO, so what counts is the type of the target, not that of the link.
    std::filesystem::create_symlink(dir.path("fifo.txt"), dir.path("tofifo.txt"));
    dir.write("locked.txt", "A=1\n");
    ASSERT_EQ(chmod(dir.path("locked.txt").c_str(), 0), 0);
    // Actually opening the file settles whether the mode bits hold for this user, and the expected
    // list below depends on the answer.
    int probe = open(dir.path("locked.txt").c_str(), O_RDONLY);
    bool readable = probe >= 0; // privileged users read it anyway
    if (probe >= 0) close(probe);

    Scan scan(dir.dir());
    EXPECT_EQ(scan.names(), readable ? (std::vector<std::string>{"en", "locked"})
                                     : (std::vector<std::string>{"en"}));
}

// An empty folder, a missing one, a null folder name and a null table all give a count of 0.
TEST(LangScan, NothingToFind) {
    LangDir dir;
    Scan empty(dir.dir());
    EXPECT_EQ(empty.count, 0);
    Scan missing(dir.path("no/such/dir/"));
    EXPECT_EQ(missing.count, 0);
    LangEntry table[1] = {};
    EXPECT_EQ(langScan(nullptr, table, 1), 0);
    EXPECT_EQ(langScan(dir.dir().c_str(), nullptr, 1), 0);
}

// Paths that would not fit the 260-byte buffers are left out, never cut.
TEST(LangScan, OverlongPathsAreRefused) {
    LangDir dir;
    std::string deep = dir.path("");
    // Steps of 11 bytes stop at 240 to 250, so ab.txt still fits, while the name of 40 x's with
    // its extension needs 44 more and passes 260.
    while (deep.size() < 240)
        deep += "dddddddddd/";
    std::filesystem::create_directories(deep);
    std::ofstream(deep + "ab.txt") << "A=1\n";
    std::ofstream(deep + std::string(40, 'x') + ".txt") << "A=1\n";
    Scan scan(deep);
    ASSERT_LE(deep.size() + 6, static_cast<size_t>(LANG_PATH_SIZE)); // ab.txt fits
    EXPECT_EQ(scan.names(), std::vector<std::string>{"ab"});

    std::string tooDeep = deep;
    // Stops at 255 or 256 bytes, which makes the path of a.txt 260 or 261 characters, leaving no
    // room for the terminating zero in 260 bytes.
    while (tooDeep.size() + 5 < LANG_PATH_SIZE)
        tooDeep += "e/";
    std::filesystem::create_directories(tooDeep);
    std::ofstream(tooDeep + "a.txt") << "A=1\n";
    Scan none(tooDeep);
    EXPECT_EQ(none.count, 0);
}

} // namespace

// A user's folder before the installed one: its files win over installed
// files of the same name (case ignored), the rest are merged, sorted and
// limited together.
TEST(LangScanDirs, TheFirstFolderWinsAndTheLimitCoversBoth) {
    LangDir user, installed;
    user.write("de.txt", "LANG_ENGLISH=Mine\n");
    user.write("xx.txt", "LANG_ENGLISH=Extra\n");
    installed.write("DE.txt", "LANG_ENGLISH=German\n");
    installed.write("en.txt", "LANG_ENGLISH=English\n");
    installed.write("ja.txt", "LANG_ENGLISH=Japanese\n");
    // Holds the strings that the pointer arrays below refer to, so it must outlive every scan
    // here.
    std::string dirs[] = {user.dir(), installed.dir()};
    const char* both[] = {dirs[0].c_str(), dirs[1].c_str()};

    LangEntry table[LANG_MAX] = {};
    LONG count = langScanDirs(both, 2, table, LANG_MAX);
    std::vector<std::string> seen;
    for (LONG i = 0; i < count; i++)
        seen.push_back(std::string(table[i].name) + "=" + table[i].langEnglish);
    EXPECT_EQ(seen, (std::vector<std::string>{"de=Mine", "en=English", "ja=Japanese", "xx=Extra"}));
    EXPECT_EQ(std::string(table[0].path), user.path("de.txt"));
    // The table is used again for the next scan, so each result is freed before the following call
    // fills it.
    langFreeEntries(table, count);

    // Within one folder nothing is shadowed: both spellings stay, as before.
    installed.write("EN.txt", "LANG_ENGLISH=Shouting\n");
    const char* one[] = {dirs[1].c_str()};
    count = langScanDirs(one, 1, table, LANG_MAX);
    // DE, EN, en and ja. This needs a file system that tells case apart; otherwise EN.txt would
    // replace en.txt.
    EXPECT_EQ(count, 4);
    langFreeEntries(table, count);

    // 20 of the user's and 20 installed: 32 in all, sorted as one table.
    for (int i = 0; i < 20; i++) {
        user.write("u" + std::to_string(10 + i) + ".txt", "A=1\n");
        installed.write("i" + std::to_string(10 + i) + ".txt", "A=1\n");
    }
    count = langScanDirs(both, 2, table, LANG_MAX);
    EXPECT_EQ(count, LANG_MAX);
    // The user's 22 are de, xx and u10 to u29, which leaves 10 of the 32 places for installed
    // files.
    LONG users = 0;
    for (LONG i = 0; i < count; i++) {
        if (std::string(table[i].path).rfind(user.dir(), 0) == 0) users++;
        if (i > 0) {
            EXPECT_LT(strcasecmp(table[i - 1].name, table[i].name), 0);
        }
    }
    EXPECT_EQ(users, 22); // the user's folder is read first, all of it
    langFreeEntries(table, count);

    // Missing folders and null entries are passed over.
    const char* odd[] = {nullptr, "/nonexistent/lang/", dirs[0].c_str()};
    // Only the third entry yields anything, the same 22 files as above, so a bad entry must not
    // end the loop over the folders.
    count = langScanDirs(odd, 3, table, LANG_MAX);
    EXPECT_EQ(count, 22);
    langFreeEntries(table, count);
    EXPECT_EQ(langScanDirs(nullptr, 2, table, LANG_MAX), 0);
}
