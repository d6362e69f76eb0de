// The real executable started as a user would start it: with a chosen
// environment, as root or as user nobody, by path or along PATH, its output
// kept in files; and the program installed (cmake --install into a private
// root) to be started from there.
#pragma once

#include "program_ui.h"

#include <grp.h>
#include <sys/stat.h>

#include <map>
#include <optional>

namespace xtest {

constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNogroupGid = 65534;

inline long long clockMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

inline std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Env = std::map<std::string, std::optional<std::string>>; // nullopt: unset

struct Start {
    Start(std::string exe, std::vector<std::string> words = {}, Env env = {}, bool asNobody = false,
          fs::path out = "/dev/null", fs::path err = "/dev/null")
        : exe(std::move(exe)), words(std::move(words)), env(std::move(env)), asNobody(asNobody),
          out(std::move(out)), err(std::move(err)) {}
    std::string exe; // a path, or a bare name looked up along the child's PATH
    std::vector<std::string> words;
    Env env;
    bool asNobody;
    fs::path out, err;
};

inline pid_t startProgram(const Start& s) {
    pid_t child = fork();
    if (child != 0) return child;
    int o = open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    for (const auto& [name, value] : s.env)
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    if (s.asNobody && (setgroups(0, nullptr) != 0 || setgid(kNogroupGid) != 0 || setuid(kNobodyUid) != 0))
        _exit(126);
    std::vector<char*> argv{const_cast<char*>(s.exe.c_str())};
    for (const std::string& w : s.words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execvp(s.exe.c_str(), argv.data());
    _exit(127);
}

// Waits for a child on the real clock; its exit code, or -1 (killed) when it
// did not end in time.
inline int finish(pid_t child, int ms) {
    for (long long end = clockMs() + ms;; poll(nullptr, 0, 10)) {
        int status;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (clockMs() >= end) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
    }
}

struct Ran {
    int code = -1;
    std::string out, err;
};

class InstalledTest : public ProgramUiTest {
  protected:
    void SetUp() override {
        ProgramUiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The user's folders, nobody's, so that the program may run as nobody.
        user = dir / "user";
        fs::create_directories(user / "home");
        fs::create_directories(user / "data/perchkin/lang");
        for (const fs::path& p : {user, user / "home", user / "data", user / "data/perchkin",
                                  user / "data/perchkin/lang"})
            ASSERT_EQ(chown(p.c_str(), kNobodyUid, kNogroupGid), 0);
    }

    // HOME and the XDG folders in the test's own folder; the configuration
    // folder does not exist yet.
    Env userEnv() {
        return {{"HOME", (user / "home").string()},
                {"XDG_CONFIG_HOME", (user / "cfg").string()},
                {"XDG_DATA_HOME", (user / "data").string()},
                {"DISPLAY", desk.display}};
    }
    fs::path userProfile() { return user / "cfg/perchkin/perchkin.ini"; }

    // A program run to its end (or killed after ms), its output read back.
    Ran runToEnd(Start s, int ms = 30000) {
        static int runs = 0;
        s.out = dir / ("out" + std::to_string(++runs));
        s.err = dir / ("err" + std::to_string(runs));
        Ran r;
        r.code = finish(startProgram(s), ms);
        r.out = readText(s.out);
        r.err = readText(s.err);
        return r;
    }

    // `cmake --install` of this build into root, under /usr.
    bool installInto(const fs::path& root) {
        Ran r = runToEnd({PERCHKIN_CMAKE_COMMAND,
                          {"--install", PERCHKIN_BUILD_DIR, "--prefix", "/usr"},
                          {{"DESTDIR", root.string()}}},
                         120000);
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        return r.code == 0;
    }

    // Every file and folder under root with its size, time and mode.
    static std::map<std::string, std::string> snapshot(const fs::path& root) {
        std::map<std::string, std::string> out;
        for (auto& e : fs::recursive_directory_iterator(root)) {
            struct stat st {};
            lstat(e.path().c_str(), &st);
            out[e.path().string()] = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                                     std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode);
        }
        return out;
    }
    static void dropWriteBits(const fs::path& root) {
        for (auto& e : fs::recursive_directory_iterator(root))
            if (!e.is_symlink())
                fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
        fs::permissions(root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    // Starts the program, waits until it perches on term; its place.
    std::pair<int, int> startAndPerch(Window term, Start s) {
        s.err = dir / "perched-err";
        pid = startProgram(s);
        auto place = perchPlace(term);
        EXPECT_TRUE(shows(picture(BMP_IDLE), place)) << "not perched; stderr: " << readText(s.err);
        return place;
    }
    // Options from the menu, then OK: the settings are saved (or said not to be).
    bool optionsOk(std::pair<int, int> place) {
        if (!openMenu(place)) return false;
        xdotool({"key", "Return"});
        Window d = waitClient("Perchkin - options");
        if (!d || !desk.activate(d)) return false;
        xdotool({"key", "Return"});
        return clientGone(d);
    }
    // The file of the conversion module the running program has loaded, or "".
    std::string loadedModule() {
        std::istringstream maps(readText("/proc/" + std::to_string(pid) + "/maps"));
        for (std::string line; std::getline(maps, line);)
            if (line.ends_with("/UCONV.so")) return line.substr(line.find('/'));
        return "";
    }
    // Ends the program with TERM; its exit code.
    int terminate() {
        if (pid <= 0) return -1;
        kill(pid, SIGTERM);
        int code = finish(pid, 10000);
        pid = 0;
        return code;
    }

    std::vector<long> longs(Window w, Atom prop) {
        std::vector<long> out;
        Atom actual;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(desk.dpy, w, prop, 0, 64, False, AnyPropertyType, &actual, &format, &n, &after,
                               &data) == Success &&
            data && format == 32)
            out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
        if (data) XFree(data);
        return out;
    }

    fs::path user;
};

} // namespace xtest
