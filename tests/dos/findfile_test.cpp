// Directory search against a temporary directory holding the kinds of entry
// that trip a search up: other cases, dot files, directories, FIFOs, links
// that lead nowhere or in a circle.
#include "tempdir.h"

#include <pm/dos.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// All names a search finds, closing the handle; "!rc" on a failed first call.
std::set<std::string> findAll(const std::string& spec, ULONG attr = FILE_NORMAL) {
    // HDIR_CREATE asks DosFindFirst for a new handle. It also serves as the marker for failure:
    // the value must still be there when the first call returns an error.
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    APIRET rc = DosFindFirst(spec.c_str(), &hdir, attr, &buf, sizeof buf, &count, FIL_STANDARD);
    if (rc != NO_ERROR) {
        EXPECT_EQ(hdir, HDIR_CREATE) << "a failed search must not create a handle";
        return {"!" + std::to_string(rc)};
    }
    // A set, because directory entries come in no fixed order.
    std::set<std::string> names;
    while (rc == NO_ERROR) {
        EXPECT_EQ(count, 1u);
        // cchName counts the name without its terminating zero, so "en.txt" gives 6.
        EXPECT_EQ(buf.cchName, std::string(buf.achName).size());
        names.insert(buf.achName);
        // The count goes both ways: entries wanted on the way in, entries delivered on the way
        // out. It is set again before each call, and the call that ends the search leaves 0 in it.
        count = 1;
        rc = DosFindNext(hdir, &buf, sizeof buf, &count);
    }
    EXPECT_EQ(rc, ULONG(ERROR_NO_MORE_FILES));
    EXPECT_EQ(count, 0u);
    // Running out of names does not end the handle's life; it still has to close without error.
    EXPECT_EQ(DosFindClose(hdir), ULONG(NO_ERROR));
    return names;
}

// Each test gets its own freshly filled directory. A failed ASSERT in SetUp keeps the test body
// from running on a half-filled one.
class FindFile : public testing::Test {
  protected:
    void SetUp() override {
        // Five bytes, the size that ReportsSizeAndAttributes expects in cbFile.
        dir.write("en.txt", "hello");
        dir.write("DE.TXT");
        dir.write("ja.Txt");
        dir.write("readme.md");
        dir.write(".hidden.txt");
        // Has no dot, so "*.*" must find it while "*.txt" must not.
        dir.write("txt");
        std::filesystem::create_directory(dir / "sub.txt");
        ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
        ASSERT_EQ(symlink("nowhere", (dir / "dangling.txt").c_str()), 0);
        ASSERT_EQ(symlink("loop.txt", (dir / "loop.txt").c_str()), 0);
        // Leads to a regular file, so it is found under its own name, unlike the two links above,
        // which resolve to nothing.
        ASSERT_EQ(symlink("en.txt", (dir / "link.txt").c_str()), 0);
    }
    TempDir dir;
};

TEST_F(FindFile, PatternsMatchRegularFilesWithoutRegardToCase) {
    using Set = std::set<std::string>;
    struct Case {
        std::string pattern;
        ULONG attr;
        Set found;
    } cases[] = {
        {"*.txt", FILE_NORMAL, {"en.txt", "DE.TXT", "ja.Txt", "link.txt"}},
        {"*.TXT", FILE_NORMAL, {"en.txt", "DE.TXT", "ja.Txt", "link.txt"}},
        {"??.txt", FILE_NORMAL, {"en.txt", "DE.TXT", "ja.Txt"}},
        {"e*", FILE_NORMAL, {"en.txt"}},
        {"*", FILE_NORMAL, {"en.txt", "DE.TXT", "ja.Txt", "link.txt", "readme.md", "txt"}},
        {"*.*", FILE_NORMAL, {"en.txt", "DE.TXT", "ja.Txt", "link.txt", "readme.md", "txt"}},
        {"README.MD", FILE_NORMAL, {"readme.md"}},
        {"*.txt", FILE_DIRECTORY, {"en.txt", "DE.TXT", "ja.Txt", "link.txt", "sub.txt"}},
        {"*.txt", FILE_HIDDEN, {"en.txt", "DE.TXT", "ja.Txt", "link.txt", ".hidden.txt"}},
        {"*.png", FILE_NORMAL, {"!" + std::to_string(ERROR_NO_MORE_FILES)}},
        {"e?.txt?", FILE_NORMAL, {"!" + std::to_string(ERROR_NO_MORE_FILES)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findAll(dir / c.pattern, c.attr), c.found) << c.pattern;
}

TEST_F(FindFile, ReportsSizeAndAttributes) {
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst((dir / "EN.TXT").c_str(), &hdir, FILE_NORMAL, &buf, sizeof buf, &count,
                           FIL_STANDARD),
              ULONG(NO_ERROR));
    // The name comes back as it is spelt on disk, not as the pattern spelt it.
    EXPECT_STREQ(buf.achName, "en.txt");
    EXPECT_EQ(buf.cchName, 6);
    EXPECT_EQ(buf.cbFile, 5u);
    EXPECT_EQ(buf.attrFile & (FILE_DIRECTORY | FILE_HIDDEN), 0u);
    // Only one entry was asked for, so no further one follows it in the buffer.
    EXPECT_EQ(buf.oNextEntryOffset, 0u);
    EXPECT_EQ(DosFindClose(hdir), ULONG(NO_ERROR));
}

TEST_F(FindFile, HandleIsFreedOnCloseAndBadCallsFailCleanly) {
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst((dir / "*.txt").c_str(), &hdir, FILE_NORMAL, &buf, sizeof buf, &count,
                           FIL_STANDARD),
              ULONG(NO_ERROR));
    // One byte less than the structure is refused, yet the search survives: the close after it
    // succeeds.
    EXPECT_EQ(DosFindNext(hdir, &buf, sizeof buf - 1, &count), ULONG(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(DosFindClose(hdir), ULONG(NO_ERROR));
    EXPECT_EQ(DosFindClose(hdir), ULONG(ERROR_INVALID_HANDLE));
    EXPECT_EQ(DosFindNext(hdir, &buf, sizeof buf, &count), ULONG(ERROR_INVALID_HANDLE));

    HDIR fresh = HDIR_CREATE;
    EXPECT_EQ(DosFindFirst((dir / "*.txt").c_str(), &fresh, FILE_NORMAL, &buf, sizeof buf - 1,
                           &count, FIL_STANDARD),
              ULONG(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(
        DosFindFirst((dir / "*.txt").c_str(), &fresh, FILE_NORMAL, &buf, sizeof buf, &count, 2),
        ULONG(ERROR_INVALID_LEVEL));
    EXPECT_EQ(DosFindFirst(nullptr, &fresh, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD),
              ULONG(ERROR_INVALID_PARAMETER));
    // A missing directory is told apart from a pattern without matches, which gives
    // ERROR_NO_MORE_FILES.
    EXPECT_EQ(findAll(dir / "missing/*.txt"),
              std::set<std::string>{"!" + std::to_string(ERROR_PATH_NOT_FOUND)});
    // None of the three refused calls above may have stored a handle here.
    EXPECT_EQ(fresh, HDIR_CREATE);
}

TEST_F(FindFile, UnreadableDirectoryFailsWithoutAHandle) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
    ASSERT_EQ(chmod(dir.path().c_str(), 0), 0);
    EXPECT_EQ(findAll(dir / "*.txt"),
              std::set<std::string>{"!" + std::to_string(ERROR_PATH_NOT_FOUND)});
    // Reached even when the check above fails, since EXPECT does not leave the test.
    chmod(dir.path().c_str(), 0700);
}

TEST_F(FindFile, RelativePatternSearchesTheCurrentDirectory) {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::set<std::string> found = findAll("??.TXT");
    // The current directory belongs to the whole process, so it is put back before the result is
    // judged and before the fixture deletes the directory.
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(found, (std::set<std::string>{"en.txt", "DE.TXT", "ja.Txt"}));
}

} // namespace
