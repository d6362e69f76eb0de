// The program's settings against real profile files.
#include "shared/paths.h"
#include "prf/atomic_file.h"
#include "settings/profile.h"
#include "tests/support/program_state.h"

#include <pm/prf.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs profileLoad and profileSave on a real profile in a fresh temporary directory for each test.
// Settings travel through globals: posRatio, useMsg, useSnd and profileLang hold the values and
// profilePath says where the file is, so SetUp sets the path and resets the program state. Tests
// store values through the Prf calls or a save, then check the globals after a load or the raw
// text after a save. TearDown disarms the write fault so that it can't leak into the next test.
class Settings : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
        char tmpl[] = "/tmp/perchkin-settings-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        usePath(dir + "/perchkin.ini");
        std::snprintf(appName, sizeof appName, "perchkin");
        resetProgramState();
    }
    void TearDown() override {
        pm::prf::setWriteFault(-1);
        std::filesystem::remove_all(dir);
    }
    void usePath(const std::string& p) {
        // Without this check snprintf would cut a long path silently and the test would work on
        // another file.
        ASSERT_LT(p.size(), sizeof profilePath);
        std::snprintf(profilePath, sizeof profilePath, "%s", p.c_str());
    }
    std::string fileText() const {
        std::ifstream f(profilePath, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    void store(const char* app, const char* key, const void* data, ULONG cb) {
        HINI h = PrfOpenProfile(0, profilePath);
        ASSERT_TRUE(PrfWriteProfileData(h, app, key, data, cb));
        ASSERT_TRUE(PrfCloseProfile(h));
    }
    void storeString(const char* app, const char* key, const char* text) {
        HINI h = PrfOpenProfile(0, profilePath);
        ASSERT_TRUE(PrfWriteProfileString(h, app, key, text));
        ASSERT_TRUE(PrfCloseProfile(h));
    }
    void expectDefaults() {
        EXPECT_EQ(posRatio, 20);
        EXPECT_EQ(useMsg, 1);
        EXPECT_EQ(useSnd, 0);
        EXPECT_STREQ(profileLang, "");
    }
    std::string dir;
};

TEST_F(Settings, FirstRunKeepsDefaultsAndCreatesNothing) {
    EXPECT_TRUE(profileLoad(0));
    expectDefaults();
    EXPECT_FALSE(std::filesystem::exists(profilePath));
}

TEST_F(Settings, StoredValuesAreTakenAsTheyAre) {
    LONG ratio = 75, msg = 0, snd = 1;
    store("perchkin", "POS_RATIO", &ratio, 4);
    store("perchkin", "USE_MSG", &msg, 4);
    store("perchkin", "USE_SND", &snd, 4);
    storeString("perchkin", "LANG", "ja");
    // Same key under another application: a load that ignored the application name could yield 1
    // instead of 75.
    store("other", "POS_RATIO", "\x01\0\0\0", 4);
    EXPECT_TRUE(profileLoad(0));
    EXPECT_EQ(posRatio, 75);
    EXPECT_EQ(useMsg, 0);
    EXPECT_EQ(useSnd, 1);
    EXPECT_STREQ(profileLang, "ja");

    ratio = 250; // no range check on load
    store("perchkin", "POS_RATIO", &ratio, 4);
    EXPECT_TRUE(profileLoad(0));
    EXPECT_EQ(posRatio, 250);
}

// Each number would differ from its default if it were taken anyway: a 2-byte 0 against 1, 75 in 6
// bytes against 20, the string "1" against 0.
TEST_F(Settings, ValuesOfTheWrongSizeAreIgnoredAndRewritten) {
    SHORT two = 0;
    store("perchkin", "USE_MSG", &two, 2);
    store("perchkin", "POS_RATIO", "\x4b\0\0\0\0\0", 6);
    storeString("perchkin", "USE_SND", "1");
    storeString("perchkin", "LANG", "a_language_name_much_longer_than_24");
    EXPECT_TRUE(profileLoad(0));
    EXPECT_EQ(useMsg, 1);
    EXPECT_EQ(posRatio, 20);
    EXPECT_EQ(useSnd, 0);
    EXPECT_EQ(std::strlen(profileLang), 23u); // cut to the buffer, terminated

    EXPECT_TRUE(profileSave(0));
    HINI h = PrfOpenProfile(0, profilePath);
    // Starts at -1 so that a query that stores nothing can't pass for the 1 expected below.
    LONG v = -1;
    ULONG cb = 4;
    EXPECT_TRUE(PrfQueryProfileData(h, "perchkin", "USE_MSG", &v, &cb));
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(v, 1);
    PrfCloseProfile(h);
}

TEST_F(Settings, SaveWritesAllFourKeysAndKeepsOtherApplications) {
    storeString("another program", "KEEP", "this");
    posRatio = 42;
    useMsg = 0;
    useSnd = 1;
    EXPECT_TRUE(profileSave(0));
    std::string text = fileText();
    // The LONG is stored low byte first: 42 is 0x2a, hence 2a000000.
    EXPECT_NE(text.find("POS_RATIO=<2a000000>"), std::string::npos) << text;
    EXPECT_NE(text.find("USE_MSG=<00000000>"), std::string::npos) << text;
    EXPECT_NE(text.find("USE_SND=<01000000>"), std::string::npos) << text;
    EXPECT_NE(text.find("LANG=\"en\""), std::string::npos) << text; // no language is current
    EXPECT_NE(text.find("KEEP=\"this\""), std::string::npos) << text;

    // Values that were never saved, so the checks below pass only if the load overwrites them.
    posRatio = useMsg = useSnd = -5;
    EXPECT_TRUE(profileLoad(0));
    EXPECT_EQ(posRatio, 42);
    EXPECT_EQ(useMsg, 0);
    EXPECT_EQ(useSnd, 1);
    EXPECT_STREQ(profileLang, "en");
}

TEST_F(Settings, UnwritablePlacesKeepDefaultsAndSaveReportsFailure) {
    std::ofstream(dir + "/afile") << "x";
    std::filesystem::create_directory(dir + "/adir.ini");
    // A file where a directory is needed, a directory where the file should be, and a missing
    // parent. Loading still succeeds with defaults; with the empty path further down even the load
    // fails.
    for (std::string p :
         {dir + "/afile/perchkin.ini", dir + "/adir.ini", dir + "/gone/perchkin.ini"}) {
        usePath(p);
        EXPECT_TRUE(profileLoad(0)) << p;
        expectDefaults();
        EXPECT_FALSE(profileSave(0)) << p;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/adir.ini"));
    profilePath[0] = '\0';
    EXPECT_FALSE(profileLoad(0));
    EXPECT_FALSE(profileSave(0));
}

TEST_F(Settings, FailedSaveLeavesThePreviousProfile) {
    posRatio = 30;
    ASSERT_TRUE(profileSave(0));
    std::string before = fileText();
    posRatio = 90;
    pm::prf::setWriteFault(10);
    EXPECT_FALSE(profileSave(0));
    pm::prf::setWriteFault(-1);
    EXPECT_EQ(fileText(), before);
    // Memory still holds 90 here, so 30 can only come from the file.
    EXPECT_TRUE(profileLoad(0));
    EXPECT_EQ(posRatio, 30);
}

// Saves the settings in a process of its own, killed (SIGKILL) just before
// the n-th system call of the save when n > 0. True when the save ran to its
// end and succeeded; false when the process was killed.
bool saveInChild(long killBefore, bool& succeeded) {
    pid_t child = fork();
    if (child == 0) {
        // These assignments change the child's copy alone; the parent keeps 30, 1 and 0. All three
        // differ from the old values, so a mix of old and new would match neither text.
        posRatio = 90;
        useMsg = 0;
        useSnd = 1;
        pm::prf::setKillBeforeCall(killBefore);
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(profileSave(0) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "no process for the save";
        return false;
    }
    succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Tells only that the child ended by itself: a save that ran through but failed gives true
    // here with succeeded false.
    return WIFEXITED(status);
}

// One OK in Options is one save: killed at any step of it (as by a power cut
// or a signal the program does not handle), the process leaves the whole old
// profile or the whole new one, never some settings old and some new.
TEST_F(Settings, ASaveKilledAtAnyStepLeavesTheOldProfileOrTheNew) {
    storeString("another program", "KEEP", "this");
    posRatio = 30;
    useMsg = 1;
    useSnd = 0;
    ASSERT_TRUE(profileSave(0));
    const std::string oldText = fileText();
    bool succeeded = false;
    ASSERT_TRUE(saveInChild(0, succeeded));
    ASSERT_TRUE(succeeded);
    const std::string newText = fileText();
    ASSERT_NE(newText, oldText);

    bool ranToTheEnd = false;
    long steps = 0;
    // Each round restores the old file and lets the save get one call further, until n exceeds the
    // calls it makes and the child exits by itself. If a save made 8 calls, rounds 1 to 8 would be
    // killed and round 9 would finish, leaving steps at 9. The limit of 500 ends the loop if that
    // never happens.
    for (long n = 1; n <= 500 && !ranToTheEnd; ++n) {
        std::ofstream(profilePath, std::ios::binary | std::ios::trunc) << oldText;
        ranToTheEnd = saveInChild(n, succeeded);
        std::string now = fileText();
        EXPECT_TRUE(now == oldText || now == newText)
            << "killed before system call " << n << " of the save, the profile holds:\n"
            << now;
        steps = n;
    }
    EXPECT_TRUE(ranToTheEnd && succeeded);
    EXPECT_EQ(fileText(), newText);
    EXPECT_GT(steps, 5) << "the save made hardly any system calls: the hook missed them";
}

} // namespace
