// The executable's path, name and profile path from argv[0].
#include "shared/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct PathCase {
    const char* argv0;
    const char* exe;
    const char* app;
    const char* profile;
};

// Runs in an empty directory with an empty PATH, so a bare name is never found.
class Paths : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "perchkin-paths-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        root_ = tmpl;
        oldCwd_ = fs::current_path();
        const char* path = std::getenv("PATH");
        hadPath_ = path != nullptr;
        if (path) oldPath_ = path;
        fs::create_directory(root_ / "cwd");
        fs::current_path(root_ / "cwd");
        setenv("PATH", (root_ / "empty").c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(oldCwd_);
        if (hadPath_)
            setenv("PATH", oldPath_.c_str(), 1);
        else
            unsetenv("PATH");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // An executable file at dir/name, directories made as needed.
    static void makeProgram(const fs::path& dir, const std::string& name) {
        fs::create_directories(dir);
        std::ofstream(dir / name) << "#!/bin/sh\n";
        chmod((dir / name).c_str(), 0755);
    }
    static void expectNames(const PathCase& c) {
        SCOPED_TRACE(c.argv0);
        initPaths(c.argv0);
        EXPECT_STREQ(exePath, c.exe);
        EXPECT_STREQ(appName, c.app);
        EXPECT_STREQ(profilePath, c.profile);
    }

    fs::path root_;
    fs::path oldCwd_;
    std::string oldPath_;
    bool hadPath_ = false;
};

TEST_F(Paths, NamesFromArgumentZero) {
    const PathCase cases[] = {
        {"/opt/perch/perchkin", "/opt/perch/perchkin", "perchkin", "/opt/perch/perchkin.ini"},
        {"/opt/perch/perchkin.exe", "/opt/perch/perchkin.exe", "perchkin",
         "/opt/perch/perchkin.ini"},
        {"/opt/perch/perch.kin.bin", "/opt/perch/perch.kin.bin", "perch.kin",
         "/opt/perch/perch.kin.ini"},
        {"C:\\tools\\perchkin.exe", "C:\\tools\\perchkin.exe", "perchkin",
         "C:\\tools\\perchkin.ini"},
        {"/opt\\mixed/perchkin", "/opt\\mixed/perchkin", "perchkin", "/opt\\mixed/perchkin.ini"},
        // A '.' in a directory is not the file's extension.
        {"/opt/perch.d/perchkin", "/opt/perch.d/perchkin", "perchkin", "/opt/perch.d/perchkin.ini"},
        {"./perchkin", "./perchkin", "perchkin", "./perchkin.ini"},
        {"../bin.x/.perchkin", "../bin.x/.perchkin", ".perchkin", "../bin.x/.perchkin.ini"},
        // Not found anywhere: argv[0] unchanged, the profile relative to it.
        {"perchkin", "perchkin", "perchkin", "perchkin.ini"},
        {"perch.kin", "perch.kin", "perch", "perch.ini"},
        {"", "", "", ""},
    };
    for (const PathCase& c : cases)
        expectNames(c);
}

// Along PATH in order, as exec finds it; a file of that name in the current
// folder is not what runs, so it is not looked at.
TEST_F(Paths, BareNameIsFoundAlongPathNotInTheCurrentFolder) {
    makeProgram(root_ / "a", "perchkin-probe");
    makeProgram(root_ / "b", "perchkin-probe");
    setenv("PATH",
           ("/nonexistent:" + (root_ / "a").string() + ":" + (root_ / "b").string()).c_str(), 1);
    std::string inPath = (root_ / "a" / "perchkin-probe").string();
    initPaths("perchkin-probe");
    EXPECT_EQ(exePath, inPath);
    EXPECT_STREQ(appName, "perchkin-probe");
    EXPECT_EQ(profilePath, inPath + ".ini");

    makeProgram(root_ / "cwd", "perchkin-probe");
    initPaths("perchkin-probe");
    EXPECT_EQ(exePath, inPath);
    EXPECT_EQ(profilePath, inPath + ".ini");

    // Not along PATH: the name as it is, relative to the current folder.
    setenv("PATH", (root_ / "empty").c_str(), 1);
    initPaths("perchkin-probe");
    EXPECT_STREQ(exePath, "perchkin-probe");
    EXPECT_STREQ(profilePath, "perchkin-probe.ini");
}

TEST_F(Paths, NameWithDirectoryIsNotSearched) {
    makeProgram(root_ / "a", "perchkin");
    setenv("PATH", (root_ / "a").c_str(), 1);
    initPaths("elsewhere/perchkin");
    EXPECT_STREQ(exePath, "elsewhere/perchkin");
    EXPECT_STREQ(profilePath, "elsewhere/perchkin.ini");
}

TEST_F(Paths, PathsThatDoNotFitAreRefusedNotCut) {
    std::string dir = "/" + std::string(240, 'd') + "/";
    // 255 bytes fit the buffers; ".ini" in place of ".exe" fits as well.
    std::string fits = dir + std::string(255 - dir.size() - 4, 'p') + ".exe";
    ASSERT_EQ(fits.size(), 255u);
    initPaths(fits.c_str());
    EXPECT_EQ(exePath, fits);
    EXPECT_EQ(profilePath, fits.substr(0, 251) + ".ini");

    // Fits, but with ".ini" appended it would not: no profile rather than a cut one.
    std::string noExt = dir + std::string(255 - dir.size(), 'p');
    initPaths(noExt.c_str());
    EXPECT_EQ(exePath, noExt);
    EXPECT_STREQ(profilePath, "");
    EXPECT_EQ(appName, std::string(255 - dir.size(), 'p'));

    std::string tooLong = dir + "sub/" + std::string(40, 'q') + ".bin";
    ASSERT_GT(tooLong.size(), 255u);
    initPaths(tooLong.c_str());
    EXPECT_STREQ(exePath, "");
    EXPECT_STREQ(profilePath, "");
    EXPECT_EQ(appName, std::string(40, 'q')); // still a name for the caption

    std::string hugeName = "/opt/" + std::string(1000, 'n');
    initPaths(hugeName.c_str());
    EXPECT_STREQ(exePath, "");
    EXPECT_STREQ(appName, "");
}

TEST_F(Paths, FoundPathThatDoesNotFitFallsBackToTheBareName) {
    fs::path deep = root_;
    for (int i = 0; i < 3; i++)
        deep /= std::string(100, 'x');
    makeProgram(deep, "perchkin");
    setenv("PATH", deep.c_str(), 1);
    initPaths("perchkin");
    EXPECT_STREQ(exePath, "perchkin");
    EXPECT_STREQ(profilePath, "perchkin.ini");
}

} // namespace

namespace {

// Started through a symbolic link, directly or found along PATH: the names
// are the real executable's, so the profile lies beside it, not the link.
TEST_F(Paths, SymbolicLinksLeadToTheRealExecutable) {
    makeProgram(root_ / "opt/pk", "perchkin");
    fs::create_directories(root_ / "bin");
    fs::create_symlink(root_ / "opt/pk/perchkin", root_ / "bin/perchkin");
    fs::create_symlink("../bin/perchkin", root_ / "cwd/pk"); // a relative link to the link
    std::string real = (root_ / "opt/pk/perchkin").string();
    setenv("PATH", (root_ / "bin").c_str(), 1);
    for (const std::string& argv0 :
         {std::string("perchkin"), (root_ / "bin/perchkin").string(), std::string("./pk")}) {
        SCOPED_TRACE(argv0);
        initPaths(argv0.c_str());
        EXPECT_EQ(exePath, real);
        EXPECT_STREQ(appName, "perchkin");
        EXPECT_EQ(profilePath, real + ".ini");
    }
}

} // namespace
