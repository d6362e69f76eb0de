// Profiles on disk: sizes reported back, other applications kept, files that
// cannot be used, and writes that fail half-way.
#include "prf/atomic_file.h"

#include <pm/prf.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the profile calls against real files in a temporary folder made for each test.
// PrfOpenProfile gives a handle, queries and writes work on what the handle holds, and
// PrfCloseProfile stores the writes. The tests therefore close a handle and then open the path
// again or read its bytes to see what was kept. setWriteFault makes a save fail on purpose. Other
// tests put links, FIFOs, folders, oversize files or leftovers of broken saves in the way and
// check that nothing is changed that should stay.
class Profiles : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/perchkin-prf-XXXXXX";
        // mkdtemp writes the final name over the X's, so tmpl has to be an array and not a pointer
        // to a literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Only names the profile. The file does not exist until a test puts or saves one.
        path = dir + "/perchkin.ini";
    }
    void TearDown() override {
        // Runs even when an assertion ended the test early. A fault left on would make the saves
        // of the next test fail.
        pm::prf::setWriteFault(-1);
        std::filesystem::remove_all(dir);
    }
    std::string read(const std::string& p) const {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    void put(const std::string& p, const std::string& content) const {
        std::ofstream(p, std::ios::binary) << content;
    }
    // Counts every entry, folders and links too. The iterator leaves out "." and "..", so 1 means
    // the profile alone, with no temporary file beside it.
    size_t filesInDir() const {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir))
            (void)e, ++n;
        return n;
    }
    std::string dir, path;
};

TEST_F(Profiles, DataAndStringsRoundTripAcrossOpens) {
    HINI h = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(h, NULLHANDLE);
    LONG ratio = 75;
    // Holds a NUL, a line feed, a quote and a byte beyond ASCII, which a file made of text lines
    // can only give back if it encodes them.
    unsigned char bin[] = {0, 1, 0xFF, '\n', '"', '%', 0x7F};
    EXPECT_TRUE(PrfWriteProfileData(h, "perchkin", "POS_RATIO", &ratio, 4));
    // The line feed, brackets, equals sign and quotes are part of the file's own syntax. The names
    // only come back if they are stored so that these do not act as such.
    EXPECT_TRUE(PrfWriteProfileData(h, "odd app\n[x]", "key=\"1\"", bin, sizeof bin));
    EXPECT_TRUE(PrfWriteProfileString(h, "perchkin", "LANG", "ja"));
    EXPECT_TRUE(PrfCloseProfile(h));

    h = PrfOpenProfile(0, path.c_str());
    LONG got = 0;
    // Goes in as the room in the buffer and comes back as the number of bytes delivered.
    ULONG cb = 4;
    EXPECT_TRUE(PrfQueryProfileData(h, "perchkin", "POS_RATIO", &got, &cb));
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(got, 75);
    unsigned char binBack[16];
    cb = sizeof binBack;
    EXPECT_TRUE(PrfQueryProfileData(h, "odd app\n[x]", "key=\"1\"", binBack, &cb));
    ASSERT_EQ(cb, sizeof bin);
    EXPECT_EQ(std::memcmp(bin, binBack, sizeof bin), 0);
    char lang[24];
    EXPECT_EQ(PrfQueryProfileString(h, "perchkin", "LANG", "", lang, sizeof lang), 3u);
    EXPECT_STREQ(lang, "ja");
    cb = 0;
    EXPECT_TRUE(PrfQueryProfileSize(h, "perchkin", "LANG", &cb));
    EXPECT_EQ(cb, 3u); // a string's size counts its NUL
    EXPECT_TRUE(PrfCloseProfile(h));
    // The first close ended the handle, so a second one is refused.
    EXPECT_FALSE(PrfCloseProfile(h));
}

TEST_F(Profiles, QuerySizesFollowTheStoredValue) {
    HINI h = PrfOpenProfile(0, path.c_str());
    SHORT two = 7;
    ASSERT_TRUE(PrfWriteProfileData(h, "a", "SHORT", &two, 2));
    ASSERT_TRUE(PrfWriteProfileData(h, "a", "LONG8", "12345678", 8));
    ASSERT_TRUE(PrfWriteProfileString(h, "a", "S", "long text"));

    LONG buf = -1;
    ULONG cb = 4;
    EXPECT_TRUE(PrfQueryProfileData(h, "a", "SHORT", &buf, &cb));
    EXPECT_EQ(cb, 2u); // a 4-byte query of a 2-byte value reports 2
    char small[4];
    cb = sizeof small;
    // The call fails but still fills the room with the first four of the eight bytes. A FALSE
    // result does not mean an untouched buffer.
    EXPECT_FALSE(PrfQueryProfileData(h, "a", "LONG8", small, &cb)); // too long for the room
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(std::string(small, 4), "1234");
    cb = 4;
    EXPECT_FALSE(PrfQueryProfileData(h, "a", "MISSING", &buf, &cb));
    EXPECT_EQ(cb, 0u);
    // The failed query has set this to 0, so the room must be stated again before the next call.
    cb = 4;
    EXPECT_FALSE(PrfQueryProfileData(h, "nobody", "SHORT", &buf, &cb));

    char s[5];
    // The count is what was written, four letters and the NUL, and not the ten bytes that the
    // whole text would need.
    EXPECT_EQ(PrfQueryProfileString(h, "a", "S", "dflt", s, sizeof s), 5u);
    EXPECT_STREQ(s, "long"); // cut, terminated
    EXPECT_EQ(PrfQueryProfileString(h, "a", "NONE", "dflt", s, sizeof s), 5u);
    EXPECT_STREQ(s, "dflt");
    // An empty default still writes its terminator, hence 1. Only a buffer with no room at all
    // gives 0.
    EXPECT_EQ(PrfQueryProfileString(h, "a", "NONE", "", s, sizeof s), 1u);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(PrfQueryProfileString(h, "a", "NONE", "x", s, 0), 0u);

    char names[64];
    cb = sizeof names;
    // A null key asks for the names of the keys. Each ends in a NUL and one more ends the list: 6
    // + 2 + 6 + 1 = 15 bytes. They come in sorted order, not in the order they were written.
    EXPECT_TRUE(PrfQueryProfileData(h, "a", nullptr, names, &cb));
    EXPECT_EQ(std::string(names, cb), std::string("LONG8\0S\0SHORT\0\0", 15));
    EXPECT_TRUE(PrfCloseProfile(h));
}

TEST_F(Profiles, OtherApplicationsAndOtherWritersAreKept) {
    put(path, "[other]\nKEEP=\"me\"\n");
    // Both handles are opened before either writes, so the second has not seen USE_MSG. On
    // closing, its change has to be merged into the file as it stands by then, not laid over it
    // with the older view.
    HINI first = PrfOpenProfile(0, path.c_str());
    HINI second = PrfOpenProfile(0, path.c_str());
    LONG v = 1;
    ASSERT_TRUE(PrfWriteProfileData(first, "perchkin", "USE_MSG", &v, 4));
    ASSERT_TRUE(
        PrfWriteProfileString(second, "third", "K", "v")); // must not undo the first's write
    EXPECT_TRUE(PrfCloseProfile(first));
    EXPECT_TRUE(PrfCloseProfile(second));
    HINI h = PrfOpenProfile(0, path.c_str());
    char s[8];
    PrfQueryProfileString(h, "other", "KEEP", "", s, sizeof s);
    EXPECT_STREQ(s, "me");
    ULONG cb = 4;
    EXPECT_TRUE(PrfQueryProfileData(h, "perchkin", "USE_MSG", &v, &cb));
    PrfQueryProfileString(h, "third", "K", "", s, sizeof s);
    EXPECT_STREQ(s, "v");
    // Deleting a key and an application.
    EXPECT_TRUE(PrfWriteProfileData(h, "perchkin", "USE_MSG", nullptr, 0));
    // A null key removes the application with all its keys, while null data with a key, as above,
    // removes just that key.
    EXPECT_TRUE(PrfWriteProfileString(h, "third", nullptr, nullptr));
    // The deletions show through this handle at once, before it is closed. The file is checked
    // after the close.
    EXPECT_FALSE(PrfQueryProfileSize(h, "perchkin", "USE_MSG", &cb));
    EXPECT_FALSE(PrfQueryProfileSize(h, "third", "K", &cb));
    EXPECT_TRUE(PrfCloseProfile(h));
    EXPECT_EQ(read(path).find("third"), std::string::npos);
}

TEST_F(Profiles, DamagedFileLosesOnlyDamagedLines) {
    // One value is whole, one lacks its closing '>' and one line has no key at all. The two bad
    // lines are dropped, and reading goes on to LANG after them.
    put(path, "[perchkin]\nPOS_RATIO=<4b000000>\nUSE_MSG=<0000\n\xFF\xFE garbage\nLANG=\"de\"\n");
    HINI h = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(h, NULLHANDLE);
    LONG v = 0;
    ULONG cb = 4;
    EXPECT_TRUE(PrfQueryProfileData(h, "perchkin", "POS_RATIO", &v, &cb));
    // The digits are the bytes of the LONG with the lowest first: 4b 00 00 00 is 0x4b, or 75.
    EXPECT_EQ(v, 75);
    EXPECT_FALSE(PrfQueryProfileSize(h, "perchkin", "USE_MSG", &cb));
    char lang[24];
    PrfQueryProfileString(h, "perchkin", "LANG", "", lang, sizeof lang);
    EXPECT_STREQ(lang, "de");
    EXPECT_TRUE(PrfCloseProfile(h));
}

TEST_F(Profiles, OpeningDoesNotCreateAFile) {
    HINI h = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(h, NULLHANDLE);
    char s[4];
    PrfQueryProfileString(h, "a", "b", "", s, sizeof s);
    EXPECT_TRUE(PrfCloseProfile(h));
    // A handle that wrote nothing must not save on closing, as even an empty file would be found
    // here.
    EXPECT_FALSE(std::filesystem::exists(path));
    // An empty or null path gives no handle at all, unlike a path whose file is merely missing.
    EXPECT_EQ(PrfOpenProfile(0, ""), NULLHANDLE);
    EXPECT_EQ(PrfOpenProfile(0, nullptr), NULLHANDLE);
}

TEST_F(Profiles, UnusablePathsLoadEmptyAndRefuseWrites) {
    std::filesystem::create_directory(dir + "/adir.ini");
    put(dir + "/afile", "not a directory");
    // Nobody writes to this FIFO, so opening it for reading in the ordinary blocking way would
    // hang the test.
    ASSERT_EQ(mkfifo((dir + "/fifo.ini").c_str(), 0600), 0);
    for (std::string p : {dir + "/adir.ini", dir + "/afile/perchkin.ini",
                          dir + "/missing/perchkin.ini", dir + "/fifo.ini"}) {
        // An unusable path still gives a handle. Its profile reads as empty, and the trouble is
        // reported by the writes or the close.
        HINI h = PrfOpenProfile(0, p.c_str());
        ASSERT_NE(h, NULLHANDLE) << p;
        ULONG cb = 4;
        LONG v;
        EXPECT_FALSE(PrfQueryProfileData(h, "a", "b", &v, &cb)) << p;
        // What cannot be read refuses writes at once; a missing folder is met
        // when the writes are stored, on closing.
        bool missing = p == dir + "/missing/perchkin.ini";
        EXPECT_EQ(PrfWriteProfileData(h, "a", "b", &v, 4), missing) << p;
        EXPECT_FALSE(PrfCloseProfile(h)) << p; // the failed write is reported again
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/adir.ini"));
    EXPECT_EQ(read(dir + "/afile"), "not a directory");
}

TEST_F(Profiles, FailedWriteLeavesTheOldProfileIntact) {
    HINI h = PrfOpenProfile(0, path.c_str());
    LONG v = 20;
    ASSERT_TRUE(PrfWriteProfileData(h, "perchkin", "POS_RATIO", &v, 4));
    ASSERT_TRUE(PrfWriteProfileString(h, "perchkin", "LANG", "en"));
    ASSERT_TRUE(PrfCloseProfile(h));
    std::string before = read(path);

    // The new values take as much room as the old ones, "de" for "en" and four bytes for four, so
    // the new file would have the same size. The last fault therefore still falls inside the
    // write, one byte short of its end.
    for (long fault : {0L, 1L, 30L, static_cast<long>(before.size()) - 1}) {
        h = PrfOpenProfile(0, path.c_str());
        v = 99;
        // Writes are kept with the handle: the file meets the fault on closing.
        EXPECT_TRUE(PrfWriteProfileData(h, "perchkin", "POS_RATIO", &v, 4)) << fault;
        EXPECT_TRUE(PrfWriteProfileString(h, "perchkin", "LANG", "de")) << fault;
        // Switched on just before the close, because that is the call that saves, and off again
        // before the next round.
        pm::prf::setWriteFault(fault);
        EXPECT_FALSE(PrfCloseProfile(h)) << fault;
        pm::prf::setWriteFault(-1);
        EXPECT_EQ(read(path), before) << fault;
        // The one file is the old profile. A save goes through a temporary file beside it, which
        // must be gone again after a failure.
        EXPECT_EQ(filesInDir(), 1u) << "temporary file left behind, fault at " << fault;
    }

    // The failures must leave nothing behind that hinders later use: the old value is read and an
    // ordinary save works.
    h = PrfOpenProfile(0, path.c_str());
    ULONG cb = 4;
    ASSERT_TRUE(PrfQueryProfileData(h, "perchkin", "POS_RATIO", &v, &cb));
    EXPECT_EQ(v, 20);
    v = 55;
    EXPECT_TRUE(PrfWriteProfileData(h, "perchkin", "POS_RATIO", &v, 4));
    EXPECT_TRUE(PrfCloseProfile(h));
    EXPECT_NE(read(path), before);
}

// A handle's writes reach the file together when it is closed: until then the
// file is as it was, and afterwards it holds every one of them.
TEST_F(Profiles, AHandlesWritesReachTheFileTogetherOnClosing) {
    put(path, "[perchkin]\nLANG=\"ja\"\n");
    std::string before = read(path);
    HINI h = PrfOpenProfile(0, path.c_str());
    LONG ratio = 64, msg = 0;
    ASSERT_TRUE(PrfWriteProfileData(h, "perchkin", "POS_RATIO", &ratio, 4));
    ASSERT_TRUE(PrfWriteProfileData(h, "perchkin", "USE_MSG", &msg, 4));
    ASSERT_TRUE(PrfWriteProfileString(h, "perchkin", "LANG", "de"));
    EXPECT_EQ(read(path), before);
    char s[8];
    PrfQueryProfileString(h, "perchkin", "LANG", "", s, sizeof s);
    EXPECT_STREQ(s, "de") << "the handle reads its own writes";
    EXPECT_TRUE(PrfCloseProfile(h));
    std::string after = read(path);
    // A LONG is stored as eight hex digits with the lowest byte first, so 64, which is 0x40,
    // becomes 40000000.
    for (const char* line : {"POS_RATIO=<40000000>", "USE_MSG=<00000000>", "LANG=\"de\""})
        EXPECT_NE(after.find(line), std::string::npos) << line << " in " << after;
}

TEST_F(Profiles, ReplacingKeepsPermissions) {
    put(path, "[a]\nK=\"v\"\n");
    // A save puts a new file in place of the old one. The new file's own mode need not be 0640, so
    // the old mode has to be carried over to it.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    HINI h = PrfOpenProfile(0, path.c_str());
    EXPECT_TRUE(PrfWriteProfileString(h, "a", "K", "w"));
    EXPECT_TRUE(PrfCloseProfile(h));
    struct stat st {};
    // lstat does not follow links, so the check below proves that the path itself is a plain file.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_NE(read(path).find("K=\"w\""), std::string::npos);
}

// The profile's path holds something other than a plain file of this user's:
// a link (whoever's file it names), a FIFO, a folder. It is neither read nor
// replaced, whatever it names stays as it was, and standard error says so
// once however often it is met.
TEST_F(Profiles, NoLinkIsFollowedAndNoOtherThingReplaced) {
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        // Puts the thing under test at path, and what a link names, if anything, at dir +
        // "/target". snapshot looks in these two places.
        std::function<void(const std::string& dir, const std::string& path)> make;
        const char* said; // the words on standard error
        bool needsRoot;
    };
    // A valid profile: if a link to it were followed, the query below would give "kept" and not
    // the empty default.
    const std::string kept = "[a]\nK=\"kept\"\n";
    std::vector<Case> cases = {
        {"a link to a file of ours",
         [&](auto& d, auto& p) {
             put(d + "/target", kept);
             ASSERT_EQ(symlink((d + "/target").c_str(), p.c_str()), 0);
         },
         "symbolic link", false},
        {"a link to another user's file",
         [&](auto& d, auto& p) {
             put(d + "/target", kept);
             ASSERT_EQ(chown((d + "/target").c_str(), 65534, 65534), 0);
             ASSERT_EQ(symlink((d + "/target").c_str(), p.c_str()), 0);
         },
         "symbolic link", true},
        {"a link to a FIFO",
         [&](auto& d, auto& p) {
             ASSERT_EQ(mkfifo((d + "/target").c_str(), 0600), 0);
             ASSERT_EQ(symlink((d + "/target").c_str(), p.c_str()), 0);
         },
         "symbolic link", false},
        {"a link to a folder",
         [&](auto& d, auto& p) {
             std::filesystem::create_directory(d + "/target");
             ASSERT_EQ(symlink((d + "/target").c_str(), p.c_str()), 0);
         },
         "symbolic link", false},
        {"a link to nothing",
         [&](auto& d, auto& p) { ASSERT_EQ(symlink((d + "/target").c_str(), p.c_str()), 0); },
         "symbolic link", false},
        {"a FIFO", [&](auto&, auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "not a regular file", false},
        {"a folder", [&](auto&, auto& p) { std::filesystem::create_directory(p); }, "folder",
         false},
        {"another user's file",
         [&](auto&, auto& p) {
             put(p, kept);
             ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
         },
         "another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue; // only root can give a file away
        // The distance from the start of the vector is the index of the case, which holds only
        // because c is a reference. Each case gets a folder of its own, so the files and messages
        // of one do not mix with those of another.
        std::string d = dir + "/" + std::to_string(&c - cases.data());
        std::filesystem::create_directory(d);
        std::string p = d + "/perchkin.ini";
        c.make(d, p);
        // Describes the path, the target and the names in the folder as one string. The inode
        // number gives away a file replaced by another with the same content, and the list of
        // names gives away a file left behind.
        auto snapshot = [&] {
            std::string out;
            for (const std::string& f : {p, d + "/target"}) {
                struct stat st {};
                if (lstat(f.c_str(), &st) != 0) {
                    // Absence is recorded too. A save that went through the link to nothing would
                    // create the target and so change the snapshot.
                    out += f + " missing\n";
                    continue;
                }
                out += f + " mode " + std::to_string(st.st_mode) + " uid " +
                       std::to_string(st.st_uid) + " gid " + std::to_string(st.st_gid) + " ino " +
                       std::to_string(st.st_ino);
                if (S_ISLNK(st.st_mode)) out += " -> " + std::filesystem::read_symlink(f).string();
                // Only plain files are read, since opening a FIFO that has no writer would block.
                if (S_ISREG(st.st_mode)) out += " " + read(f);
                out += "\n";
            }
            for (auto& e : std::filesystem::directory_iterator(d))
                out += e.path().filename().string() + "\n";
            return out;
        };
        std::string before = snapshot();
        testing::internal::CaptureStderr();
        // Both rounds meet the same obstacle and both closes must fail, but the captured output
        // may name the path only once.
        for (int round = 0; round < 2; ++round) {
            HINI h = PrfOpenProfile(0, p.c_str());
            ASSERT_NE(h, NULLHANDLE);
            char s[8];
            PrfQueryProfileString(h, "a", "K", "", s, sizeof s);
            // Nothing is asserted about what is read from another user's plain file. In the other
            // cases the query must give its empty default.
            if (std::string(c.what) != "another user's file") {
                EXPECT_STREQ(s, "") << "read through it";
            }
            LONG v = 1;
            PrfWriteProfileData(h, "a", "K", &v, 4);
            EXPECT_FALSE(PrfCloseProfile(h));
        }
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(snapshot(), before);
        size_t first = said.find(p);
        EXPECT_NE(first, std::string::npos) << said;
        // If the path was not named at all, first + 1 wraps round to 0 and this search finds
        // nothing either, so only the check above fails.
        EXPECT_EQ(said.find(p, first + 1), std::string::npos) << "said more than once: " << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

// A save killed mid-write leaves "<profile>.tmp-<pid>-XXXXXX". The first open
// of the profile removes those whose writer is gone, and nothing else.
TEST_F(Profiles, FirstOpenRemovesOnlyStaleTemporariesOfOurOwn) {
    // A child that ends at once gives the id of a process that no longer runs. It must also be
    // waited for: until then it is a zombie, and its id still counts as in use.
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    // With exit the child would run the exit handlers of the test program and flush its copy of
    // the buffered output.
    if (dead == 0) _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string self = std::to_string(getpid()), gone = std::to_string(dead);
    // Taken to lie before the start of this process, so a file with our pid and this time must
    // come from an earlier process that had the same number.
    const time_t hourAgo = time(nullptr) - 3600;
    struct Leftover {
        std::string name;
        time_t modified; // 0: now
        bool removed;
    };
    const std::vector<Leftover> leftovers = {
        {"perchkin.ini.tmp-" + gone + "-a1B2c3", 0, true},       // its writer has ended
        {"perchkin.ini.tmp-" + self + "-a1B2c3", 0, false},      // a writer still saving
        {"perchkin.ini.tmp-" + self + "-x9Y8z7", hourAgo, true}, // older than the pid's process
        {"perchkin.ini.tmp-Qw3rTy", hourAgo, true},              // earlier naming, long untouched
        {"perchkin.ini.tmp-Qw3rTz", 0, false},                   // earlier naming, just written
        {"perchkin.ini.tmp-" + gone + "-a1B2c", 0, false},       // not our naming
        {"perchkin.ini.tmp-" + gone + "-a1B2c3d", 0, false},
        {"perchkin.ini.tmp-" + gone + "-a1B.c3", 0, false},
        {"perchkin.ini.tmp--a1B2c3", 0, false},
        {"perchkin.ini.tmp-0-a1B2c3", 0, false},
        {"perchkin.ini.tmp-x" + gone + "-a1B2c3", 0, false},
        {"perchkin.ini.bak", hourAgo, false},
        {"perchkin.ini", 0, false},
        {"other.ini.tmp-" + gone + "-a1B2c3", 0, false}, // another profile's
        {"xperchkin.ini.tmp-" + gone + "-a1B2c3", 0, false},
    };
    for (const Leftover& l : leftovers) {
        put(dir + "/" + l.name, "[a]\nK=\"v\"\n");
        if (l.modified) {
            // Sets both the access and the modification time. This has to follow the put, which
            // stamps the file with the present.
            timeval tv[2] = {{l.modified, 0}, {l.modified, 0}};
            ASSERT_EQ(utimes((dir + "/" + l.name).c_str(), tv), 0);
        }
    }
    // Matching names that are no plain file of ours.
    const std::string asDir = "perchkin.ini.tmp-" + gone + "-d1r3ct";
    // These names fit the pattern and carry the ended process's id, so only the kind or the owner
    // of the file can save it from removal.
    const std::string asLink = "perchkin.ini.tmp-" + gone + "-l1nk3d";
    const std::string linked = "perchkin.ini.tmp-" + gone + "-h4rdln";
    const std::string others = "perchkin.ini.tmp-" + gone + "-n0b0dy";
    std::filesystem::create_directory(dir + "/" + asDir);
    put(dir + "/target", "kept");
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/" + asLink).c_str()), 0);
    // A hard link looks like any plain file of ours. What sets it apart is its link count of 2,
    // shared with the target.
    ASSERT_EQ(link((dir + "/target").c_str(), (dir + "/" + linked).c_str()), 0);
    put(dir + "/" + others, "x");
    // Without the privilege to give files away this fails and the file stays ours, so the last
    // check is left out.
    bool chowned = chown((dir + "/" + others).c_str(), 65534, 65534) == 0;

    // The folder is new for each test, so this is the first time this profile is opened.
    HINI h = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(h, NULLHANDLE);
    EXPECT_TRUE(PrfCloseProfile(h));

    for (const Leftover& l : leftovers)
        EXPECT_EQ(std::filesystem::exists(dir + "/" + l.name), !l.removed) << l.name;
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/" + asDir));
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/" + asLink));
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + linked));
    EXPECT_EQ(read(dir + "/target"), "kept");
    if (chowned) {
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + others)) << "another user's file removed";
    }
}

// A profile at its size limit can be read; a change that would take it over
// the limit is refused, so that it never becomes a file no run can read.
TEST_F(Profiles, NoWriteTakesAProfileOverItsSizeLimit) {
    std::string bulk = "[other]\nK=\"";
    std::string tail = "\"\n";
    // The filler takes what the head and the tail leave, so the file comes out at exactly the
    // limit.
    bulk += std::string(pm::prf::kMaxProfileSize - bulk.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(bulk.size(), pm::prf::kMaxProfileSize);
    put(path, bulk);
    HINI h = PrfOpenProfile(0, path.c_str());
    ULONG cb = 0;
    EXPECT_TRUE(PrfQueryProfileSize(h, "other", "K", &cb));
    // The head is 11 bytes and the tail 2, so the text is 13 short of the limit, and its NUL adds
    // one back.
    EXPECT_EQ(cb, pm::prf::kMaxProfileSize - 12); // the text and its NUL
    LONG v = 1;
    // The refusal comes at the write itself, before anything reaches the disk, and the close
    // reports it once more.
    EXPECT_FALSE(PrfWriteProfileData(h, "perchkin", "POS_RATIO", &v, 4));
    EXPECT_FALSE(PrfCloseProfile(h));
    EXPECT_EQ(read(path), bulk);
    EXPECT_EQ(filesInDir(), 1u);

    // One more byte, an empty line that changes no value, is enough to take the file over the
    // limit. It then reads as empty and refuses writes, so a save cannot replace it with a nearly
    // empty profile.
    put(path, bulk + "\n");
    h = PrfOpenProfile(0, path.c_str());
    EXPECT_FALSE(PrfQueryProfileSize(h, "other", "K", &cb)) << "an oversize file read as a profile";
    EXPECT_FALSE(PrfWriteProfileData(h, "perchkin", "POS_RATIO", &v, 4));
    PrfCloseProfile(h);
    EXPECT_EQ(read(path).size(), bulk.size() + 1);
}

} // namespace
