// Kernel services other than the directory search: codepage from the locale,
// path search, priority, module name and dynamic modules, resources.
#include "tempdir.h"

#include <pm/dos.h>
#include <pm/resdata.h>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
  public:
    // A null value removes the variable, while an empty string sets it to empty. The codepage
    // cases need both.
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may become invalid
        // once the variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty old_ means the variable did not exist, which differs from having an empty value, so
    // it is removed again and not set to "".
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object. String literals do.
    const char* name_;
    std::optional<std::string> old_;
};

// Offers room for four codepages but expects one ULONG back, and returns that one as the current
// codepage.
ULONG queryCp() {
    ULONG cps[4] = {};
    ULONG cb = 0;
    EXPECT_EQ(DosQueryCp(sizeof cps, cps, &cb), ULONG(NO_ERROR));
    EXPECT_EQ(cb, sizeof(ULONG));
    return cps[0];
}

TEST(DosQueryCp, FollowsTheLocale) {
    // LC_ALL goes before LC_CTYPE and that before LANG, and an empty LC_ALL counts as not set: "",
    // "ko_KR", "de_DE" gives 949. The language must match as a whole, so "jam_JM" is not taken for
    // "ja" and falls back to 850. An encoding or a modifier such as "@euro" makes no difference.
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        ULONG cp;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", 943}, {nullptr, nullptr, "ko_KR.UTF-8", 949},
        {nullptr, nullptr, "zh_CN.UTF-8", 936}, {nullptr, nullptr, "zh_TW.UTF-8", 950},
        {nullptr, nullptr, "ru_RU.UTF-8", 866}, {nullptr, nullptr, "uk_UA", 866},
        {nullptr, nullptr, "be_BY.UTF-8", 866}, {nullptr, nullptr, "bg_BG.UTF-8", 866},
        {nullptr, nullptr, "el_GR.UTF-8", 869}, {nullptr, nullptr, "de_DE.UTF-8", 850},
        {nullptr, nullptr, "C", 850},           {nullptr, nullptr, nullptr, 850},
        {nullptr, nullptr, "jam_JM", 850},      {nullptr, "ja_JP.UTF-8", "de_DE", 943},
        {"ru_RU", "ja_JP.UTF-8", "de_DE", 866}, {"", "ko_KR", "de_DE", 949},
        {nullptr, nullptr, "ja", 943},          {nullptr, nullptr, "el_GR@euro", 869},
    };
    // Zero drops a codepage set earlier, so that the locale variables decide.
    pmDosSetProcessCp(0);
    for (const Case& c : cases) {
        // These three live for one round of the loop, so every case starts from the original
        // environment.
        EnvVar a("LC_ALL", c.lcAll), b("LC_CTYPE", c.lcCtype), l("LANG", c.lang);
        EXPECT_EQ(queryCp(), c.cp)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(DosQueryCp, TestsCanSetItAndSmallBuffersAreRefused) {
    pmDosSetProcessCp(949);
    EXPECT_EQ(queryCp(), 949u);
    pmDosSetProcessCp(0);
    ULONG cp = 0;
    // Starts at 99 so that the 0 checked below proves the failing call wrote to it.
    ULONG cb = 99;
    // Two bytes cannot hold even one ULONG.
    EXPECT_EQ(DosQueryCp(2, &cp, &cb), ULONG(ERROR_CPLIST_TOO_SMALL));
    EXPECT_EQ(cb, 0u);
}

class SearchPath : public testing::Test {
  protected:
    // Builds the tree the searches run on: bin1 has only a directory named isdir, bin2 has the
    // files tool and isdir, and cwd is empty and becomes the current directory.
    void SetUp() override {
        ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
        std::filesystem::create_directories(dir / "bin1");
        std::filesystem::create_directories(dir / "bin2");
        std::filesystem::create_directories(dir / "cwd");
        std::filesystem::create_directories(dir / "bin1/isdir");
        dir.write("bin2/tool", "#!/bin/sh\n");
        chmod((dir / "bin2/tool").c_str(), 0755);
        dir.write("bin2/isdir");
        ASSERT_EQ(chdir((dir / "cwd").c_str()), 0);
    }
    // The current directory belongs to the whole process, so later tests would inherit it if it
    // were not put back.
    void TearDown() override { ASSERT_EQ(chdir(oldCwd), 0); }
    APIRET search(const char* var, const char* name, char* buf, ULONG cb) {
        return DosSearchPath(SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS, var,
                             name, reinterpret_cast<PBYTE>(buf), cb);
    }
    TempDir dir;
    char oldCwd[4096];
};

TEST_F(SearchPath, FindsAlongTheVariableAfterTheCurrentDirectory) {
    // bin1 comes first, so a search for isdir meets the directory there before the file in bin2.
    EnvVar path("PERCHKIN_TEST_PATH", (dir.path() + "/bin1:" + dir.path() + "/bin2").c_str());
    char buf[256];
    ASSERT_EQ(search("PERCHKIN_TEST_PATH", "tool", buf, sizeof buf), ULONG(NO_ERROR));
    EXPECT_EQ(std::string(buf), dir / "bin2/tool");
    // A directory of that name is no match: the search goes on.
    ASSERT_EQ(search("PERCHKIN_TEST_PATH", "isdir", buf, sizeof buf), ULONG(NO_ERROR));
    EXPECT_EQ(std::string(buf), dir / "bin2/isdir");

    // Now tool exists both here and in bin2, and the copy in the current directory must win.
    dir.write("cwd/tool");
    ASSERT_EQ(search("PERCHKIN_TEST_PATH", "tool", buf, sizeof buf), ULONG(NO_ERROR));
    // The current directory is reported with symbolic links resolved, so the expected path is
    // resolved as well.
    EXPECT_EQ(std::string(buf), std::filesystem::canonical(dir / "cwd").string() + "/tool");

    // The name is missing in both calls. The error tells whether the variable existed and was
    // searched in vain or was not there at all.
    EXPECT_EQ(search("PERCHKIN_TEST_PATH", "absent", buf, sizeof buf), ULONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(search("PERCHKIN_NO_SUCH_VARIABLE", "absent", buf, sizeof buf),
              ULONG(ERROR_ENVVAR_NOT_FOUND));
}

TEST_F(SearchPath, ResultThatDoesNotFitIsRefusedNotCut) {
    EnvVar path("PERCHKIN_TEST_PATH", (dir.path() + "/bin2").c_str());
    std::string expected = dir / "bin2/tool";
    char buf[300];
    // The filler shows whether a refused call wrote to the buffer: the first byte must still be
    // '#'.
    std::memset(buf, '#', sizeof buf);
    // The size leaves out the terminating null and is thus one byte short. The second call, with
    // one byte more, just fits.
    EXPECT_EQ(search("PERCHKIN_TEST_PATH", "tool", buf, static_cast<ULONG>(expected.size())),
              ULONG(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(search("PERCHKIN_TEST_PATH", "tool", buf, static_cast<ULONG>(expected.size() + 1)),
              ULONG(NO_ERROR));
    EXPECT_EQ(std::string(buf), expected);
}

TEST(SearchPathReal, FindsThisTestAlongPath) {
    char exe[CCHMAXPATH];
    PPIB ppib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(nullptr, &ppib), ULONG(NO_ERROR));
    ASSERT_EQ(DosQueryModuleName(ppib->pib_hmte, sizeof exe, exe), ULONG(NO_ERROR));
    std::string path(exe);
    std::string dirName = path.substr(0, path.rfind('/'));
    std::string base = path.substr(path.rfind('/') + 1);
    // The first directory does not exist, and the search must pass over it to the one that holds
    // this program.
    EnvVar p("PATH", ("/nonexistent:" + dirName + ":/usr/bin").c_str());
    char buf[CCHMAXPATH];
    char oldCwd[4096];
    ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    // Moves away so that the file cannot be found through the current directory, which would hide
    // a failure to search PATH.
    ASSERT_EQ(chdir("/"), 0);
    APIRET rc = DosSearchPath(7, "PATH", base.c_str(), reinterpret_cast<PBYTE>(buf), sizeof buf);
    // Goes back before rc is checked, because a failed ASSERT leaves the function and would strand
    // later tests in "/".
    ASSERT_EQ(chdir(oldCwd), 0);
    ASSERT_EQ(rc, ULONG(NO_ERROR));
    EXPECT_EQ(std::string(buf), path);
}

TEST(ModuleName, IsTheExecutablesFullPath) {
    PTIB ptib = nullptr;
    PPIB ppib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(&ptib, &ppib), ULONG(NO_ERROR));
    ASSERT_NE(ptib, nullptr);
    ASSERT_NE(ppib, nullptr);
    EXPECT_EQ(ppib->pib_ulpid, ULONG(getpid()));
    char name[CCHMAXPATH];
    ASSERT_EQ(DosQueryModuleName(ppib->pib_hmte, sizeof name, name), ULONG(NO_ERROR));
    EXPECT_EQ(std::string(name), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(name[0], '/');
    // strlen does not count the terminating null, so this size is one byte too small for the same
    // name.
    EXPECT_EQ(DosQueryModuleName(ppib->pib_hmte, static_cast<ULONG>(std::strlen(name)), name),
              ULONG(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(DosQueryModuleName(ppib->pib_hmte + 1, sizeof name, name),
              ULONG(ERROR_INVALID_HANDLE));
    // The handle stands for the running executable, which cannot be freed like a loaded module.
    EXPECT_EQ(DosFreeModule(ppib->pib_hmte), ULONG(ERROR_INVALID_ACCESS));
}

TEST(SetPriority, IdleClassLowersTheProcess) {
    // In a child, so the test run keeps its priority.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exit code 1 means the call failed and 2 that it succeeded without effect. _exit ends the
        // child without running the parent's exit handlers or flushing its copied output buffers.
        if (DosSetPriority(PRTYS_PROCESS, PRTYC_IDLETIME, 31, 0) != NO_ERROR) _exit(1);
        // Either result counts as idle: the SCHED_IDLE policy or the weakest nice value, 19.
        bool idle = sched_getscheduler(0) == SCHED_IDLE;
        bool niced = getpriority(PRIO_PROCESS, 0) == 19;
        _exit(idle || niced ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status to compare, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Both calls must be refused, so they can run in the parent without a change to its priority.
    EXPECT_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_IDLETIME, 31, 1), ULONG(ERROR_INVALID_PROCID));
    EXPECT_EQ(DosSetPriority(PRTYS_PROCESS, 99, 0, 0), ULONG(ERROR_INVALID_PCLASS));
}

class Modules : public testing::Test {
  protected:
    // Null drops a module directory set by a test, so the next one loads from the default place
    // again.
    void TearDown() override { pmDosSetModuleDir(nullptr); }
};

TEST_F(Modules, BareNameLoadsFromTheExecutablesDirectoryOnly) {
    HMODULE hmod = NULLHANDLE;
    char fail[64] = "";
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "UCONV", &hmod), ULONG(NO_ERROR));
    EXPECT_EQ(pmDosLoadedModuleCount(), 1u);
    PFN pfn = nullptr;
    // Ordinal 0 asks for the lookup by name. The nonzero ordinal further down is refused.
    EXPECT_EQ(DosQueryProcAddr(hmod, 0, "UniUconvFromUcs", &pfn), ULONG(NO_ERROR));
    EXPECT_NE(pfn, nullptr);
    EXPECT_EQ(DosQueryProcAddr(hmod, 0, "NoSuchEntry", &pfn), ULONG(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(DosQueryProcAddr(hmod, 1, nullptr, &pfn), ULONG(ERROR_INVALID_ORDINAL));
    char name[CCHMAXPATH];
    ASSERT_EQ(DosQueryModuleName(hmod, sizeof name, name), ULONG(NO_ERROR));
    EXPECT_EQ(std::string(name), std::string(PERCHKIN_BIN_DIR) + "/UCONV.so");
    EXPECT_EQ(DosFreeModule(hmod), ULONG(NO_ERROR));
    // Once freed, the handle is dead for a second free and for lookups alike, and the module count
    // is back at 0.
    EXPECT_EQ(DosFreeModule(hmod), ULONG(ERROR_INVALID_HANDLE));
    EXPECT_EQ(DosQueryProcAddr(hmod, 0, "UniUconvFromUcs", &pfn), ULONG(ERROR_INVALID_HANDLE));
    EXPECT_EQ(pmDosLoadedModuleCount(), 0u);
}

TEST_F(Modules, CurrentDirectoryAndLibraryPathAreNeverSearched) {
    // A copy of the module planted in the current directory and on the
    // loader's path must not be picked up when the module directory lacks it.
    TempDir planted;
    TempDir empty;
    std::filesystem::copy_file(std::string(PERCHKIN_BIN_DIR) + "/UCONV.so", planted / "UCONV.so");
    char oldCwd[4096];
    ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    ASSERT_EQ(chdir(planted.path().c_str()), 0);
    EnvVar ld("LD_LIBRARY_PATH", planted.path().c_str());
    // The module directory now points to an empty place, so a successful load could only come from
    // one of the planted locations.
    pmDosSetModuleDir(empty.path().c_str());
    HMODULE hmod = NULLHANDLE;
    char fail[8];
    APIRET rc = DosLoadModule(fail, sizeof fail, "UCONV", &hmod);
    // Restored before the result is checked, so that a failing check does not leave the process in
    // the temporary directory.
    ASSERT_EQ(chdir(oldCwd), 0);
    EXPECT_EQ(rc, ULONG(ERROR_MOD_NOT_FOUND));
    EXPECT_STREQ(fail, "UCONV"); // the failing name, cut to the area
    EXPECT_EQ(hmod, NULLHANDLE);
    EXPECT_EQ(pmDosLoadedModuleCount(), 0u);
}

TEST(Resources, RegisteredBytesComeBack) {
    // Static, because the registry hands back this very address, as checked below, and so the
    // bytes must live as long as the registration.
    static const unsigned char data[] = {1, 2, 3};
    pmRegisterResource(RT_BITMAP, 4242, data, sizeof data);
    PVOID pb = nullptr;
    ASSERT_EQ(DosGetResource(NULLHANDLE, RT_BITMAP, 4242, &pb), ULONG(NO_ERROR));
    EXPECT_EQ(pb, static_cast<const void*>(data));
    EXPECT_EQ(DosFreeResource(pb), ULONG(NO_ERROR));
    EXPECT_EQ(DosGetResource(NULLHANDLE, RT_BITMAP, 4243, &pb), ULONG(ERROR_RESOURCE_NOT_FOUND));
    // Registrations are shared by the process, so this one is taken out again.
    pmUnregisterResource(RT_BITMAP, 4242);
}

} // namespace
