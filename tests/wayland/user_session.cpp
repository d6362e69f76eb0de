/*
 * Runs programs as an unprivileged user, chrooted into another system root when one is named, and
 * waits for, collects and ends them. testRoot and testUser each settle their answer once per
 * process, and a non-empty `why` in either makes spawnAs refuse. spawnAs builds the argument
 * lists, the program's path and the bind list before it forks, then the child enters the root,
 * opens its files, drops privileges and execs, in that order. runAs and endProcess both rely on
 * waitChild for their deadlines. Paths are the session's own until hostPath turns them into what
 * this process sees.
 */
#include "user_session.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wtest {

namespace fs = std::filesystem;

long long nowMs() {
    timespec ts;
    // The monotonic clock keeps deadlines right when the wall clock is set during a wait.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::vector<std::string> testSettings() {
    std::vector<std::string> env;
    // An unset variable is left out, while one set to nothing is passed on as "NAME=".
    for (const char* name : {"FONTCONFIG_FILE", "PERCHKIN_SCALE", "XDG_CACHE_HOME"})
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    return env;
}

const TestRoot& testRoot() {
    // Worked out on the first call only, so later changes to the environment or a root built
    // meanwhile go unnoticed. A named suite ends with either `dir` or `why` filled.
    static TestRoot r = [] {
        TestRoot t;
        const char* suite = std::getenv("PERCHKIN_TEST_ROOT");
        if (!suite || !*suite) return t;
        t.suite = suite;
        if (geteuid() != 0) {
            t.why = "the " + t.suite + " root needs the tests to run as root (chroot)";
            return t;
        }
        std::string script = std::string(PERCHKIN_SOURCE_DIR) + "/scripts/roots.sh";
        std::string cmd = script + " path " + t.suite + " 2>/dev/null";
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char line[4096] = {};
            if (std::fgets(line, sizeof line, p)) t.dir = line;
            pclose(p);
        }
        while (!t.dir.empty() && (t.dir.back() == '\n' || t.dir.back() == ' ')) t.dir.pop_back();
        if (!t.dir.empty()) return t;
        // The build's own words for why it is not there.
        std::string cache = std::getenv("PERCHKIN_ROOTS") ? std::getenv("PERCHKIN_ROOTS") : "/var/cache/perchkin/roots";
        std::ifstream failed(cache + "/" + t.suite + ".failed");
        std::stringstream ss;
        ss << failed.rdbuf();
        // When there is no .failed file, nothing is copied into the stream and the message falls
        // back to the build command.
        t.why = "the " + t.suite + " root is not built: " +
                (ss.str().empty() ? "run scripts/roots.sh build " + t.suite : ss.str());
        return t;
    }();
    return r;
}

std::string sessionName(const std::string& compositor) {
    const TestRoot& r = testRoot();
    return r.suite.empty() ? compositor : compositor + " (" + r.suite + " root)";
}

std::string hostPath(const std::string& path) {
    const TestRoot& r = testRoot();
    // With the root in /r, "/usr/bin/foot" becomes "/r/usr/bin/foot", while "/tmp/x" and relative
    // paths stay as they are.
    if (r.suite.empty() || path.empty() || path[0] != '/') return path;
    // The folders bound in from the host are the host's own.
    for (const char* shared : {"/tmp/", "/proc/", "/dev/", "/sys/"})
        if (path.rfind(shared, 0) == 0) return path;
    return r.dir + path;
}

std::string toolPath(const std::string& name) {
    // A name with a slash skips the PATH search. The check is made on the host's view, but the
    // path returned is the session's, which is what exec needs after the chroot.
    if (name.find('/') != std::string::npos) return access(hostPath(name).c_str(), X_OK) == 0 ? name : "";
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':'))
        if (!dir.empty() && access(hostPath(dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return {};
}

bool onPath(const std::string& name) { return !toolPath(name).empty(); }

std::string missing(const std::vector<std::string>& tools) {
    std::string out;
    // An unusable root counts as missing too, and its reason replaces the list.
    if (!testRoot().why.empty()) return testRoot().why;
    for (const std::string& t : tools)
        if (!onPath(t)) out += (out.empty() ? "" : ", ") + t;
    return out;
}

bool waitUntil(const std::function<bool()>& done, int ms, int everyMs) {
    long long deadline = nowMs() + ms;
    for (;;) {
        // Asked before the deadline is looked at, so `done` runs at least once even with `ms` at
        // 0, and once more after the last sleep.
        if (done()) return true;
        if (nowMs() >= deadline) return false;
        poll(nullptr, 0, everyMs);
    }
}

bool waitUntil(const std::string& what, const std::function<bool()>& done, int ms, int everyMs) {
    if (waitUntil(done, ms, everyMs)) return true;
    std::fprintf(stderr, "gave up after %d ms waiting for %s\n", ms, what.c_str());
    return false;
}

const TestUser& testUser() {
    static TestUser u = [] {
        TestUser t;
        if (geteuid() != 0) {
            t.uid = geteuid(), t.gid = getegid();
            passwd* pw = getpwuid(t.uid);
            t.name = pw ? pw->pw_name : "";
            return t;
        }
        passwd* pw = getpwnam("perchkin-test");
        // On this path uid stays 0, which is root, so `why` must be checked before uid is used.
        if (!pw) {
            t.why = "running as root without the user perchkin-test (scripts/deps.sh test makes it)";
            return t;
        }
        t.uid = pw->pw_uid, t.gid = pw->pw_gid, t.name = pw->pw_name;
        return t;
    }();
    return u;
}

UserDir::UserDir(const std::string& prefix) {
    std::string tmpl = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp fills in the Xs in place. On failure path_ stays empty, and the destructor then
    // removes nothing.
    if (!mkdtemp(tmpl.data())) return;
    path_ = tmpl;
    chmod(path_.c_str(), 0700);
    own(path_);
}

UserDir::~UserDir() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void UserDir::own(const std::string& path) const {
    const TestUser& u = testUser();
    if (geteuid() != 0 || !u.why.empty()) return;
    std::error_code ec;
    // lchown changes a link itself, never its target; links to folders are not descended into
    // either.
    if (lchown(path.c_str(), u.uid, u.gid) != 0) return;
    if (fs::is_directory(path, ec) && !fs::is_symlink(path, ec))
        for (auto& e : fs::recursive_directory_iterator(path, ec))
            if (lchown(e.path().c_str(), u.uid, u.gid) != 0) return;
}

namespace {

// The host's folders a root's programs see as they are: the kernel's, the
// devices (with /dev/shm, where Wayland clients share their buffers), /tmp
// (runtime folders, X sockets and locks, the program's copy) and this
// checkout (the pinned fonts and the face cache the tests give).
std::vector<std::pair<std::string, std::string>> rootBinds(const std::string& root) {
    std::vector<std::pair<std::string, std::string>> binds;
    std::vector<std::string> from = {"/proc", "/sys", "/dev", "/tmp", PERCHKIN_SOURCE_DIR};
    std::string bin = fs::weakly_canonical(PERCHKIN_BIN_DIR).string();
    if (bin.rfind(PERCHKIN_SOURCE_DIR, 0) != 0) from.push_back(bin);
    for (const std::string& f : from) {
        std::error_code ec;
        // A bind mount needs an existing target, so the folder is made inside the root and stays
        // there afterwards.
        fs::create_directories(root + f, ec);
        binds.emplace_back(f, root + f);
    }
    // X servers want their socket folder there, owned by root.
    if (mkdir("/tmp/.X11-unix", 01777) == 0 || errno == EEXIST) chmod("/tmp/.X11-unix", 01777);
    return binds;
}

// In the child, before it drops its privileges: into the root.
bool enterRoot(const std::string& root, const std::vector<std::pair<std::string, std::string>>& binds) {
    if (unshare(CLONE_NEWNS) != 0) return false;
    // Without private propagation, the binds made below could spread back into the host's mounts
    // where those are shared.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    for (const auto& [from, to] : binds)
        if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
    // The binds come first because their sources are host paths, out of reach after the chroot.
    // The chdir keeps the working folder from staying outside the new root.
    return chroot(root.c_str()) == 0 && chdir("/") == 0;
}

} // namespace

pid_t spawnAs(const Spawn& s) {
    const TestUser& u = testUser();
    const TestRoot& root = testRoot();
    if (!u.why.empty() || !root.why.empty() || s.argv.empty()) return 0;
    std::vector<char*> argv, env;
    for (const std::string& a : s.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : s.env) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    // The program is looked up along the test's own PATH, in the session's
    // file system.
    std::string exe = s.argv[0];
    if (exe.find('/') == std::string::npos)
        if (std::string found = toolPath(exe); !found.empty()) exe = found;
    std::vector<std::pair<std::string, std::string>> binds;
    if (!root.dir.empty()) binds = rootBinds(root.dir);
    bool drop = geteuid() == 0 && u.uid != 0;
    pid_t pid = fork();
    if (pid < 0) return 0;
    if (pid == 0) {
        // Only calls that are safe between fork and exec from here on.
        if (s.group) setpgid(0, 0);
        // Setup failures show as exit codes: 125 for the root, 126 for files, privileges or
        // folder, 127 for exec. _exit skips the exit handlers and stdio buffers copied from the
        // test.
        if (!root.dir.empty() && !enterRoot(root.dir, binds)) _exit(125);
        int in = open("/dev/null", O_RDONLY);
        // Opened after the chroot, so the names are the session's, and before the privileges go.
        // Output starts afresh on each run, errors are appended.
        int out = open(s.out.empty() ? "/dev/null" : s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(s.err.empty() ? "/dev/null" : s.err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0), dup2(out, 1), dup2(err, 2);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        if (drop) {
            gid_t g = u.gid;
            // The uid goes last, since changing groups needs root. Any failure ends the child
            // rather than running the program with root's rights.
            if (setgroups(1, &g) != 0 || setgid(u.gid) != 0 || setuid(u.uid) != 0) _exit(126);
        }
        if (!s.dir.empty() && chdir(s.dir.c_str()) != 0) _exit(126);
        execve(exe.c_str(), argv.data(), env.data());
        _exit(127);
    }
    if (s.group) setpgid(pid, pid); // no race with the child's exec either way
    return pid;
}

int waitChild(pid_t pid, int ms) {
    int status = 0;
    long long deadline = nowMs() + ms;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        // Also the answer for a pid that is no child of ours or was already reaped.
        if (r < 0) return -1;
        if (nowMs() >= deadline) return -1;
        poll(nullptr, 0, 5);
    }
}

int runAs(Spawn s, std::string* output, int ms) {
    std::string file;
    if (output) {
        // /tmp is bound into the root, so the child writes the very file read back here.
        char tmpl[] = "/tmp/perchkin-run-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd < 0) return -1;
        close(fd);
        file = tmpl;
        if (geteuid() == 0 && testUser().why.empty()) {
            if (chown(file.c_str(), testUser().uid, testUser().gid) != 0) return -1;
        }
        s.out = file;
    }
    pid_t pid = spawnAs(s);
    if (!pid) return -1;
    int status = waitChild(pid, ms);
    // After KILL the blocking wait reaps the child. What it had written by then still reaches
    // `output`, though the result is -1.
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (output) {
        std::ifstream f(file);
        std::stringstream ss;
        ss << f.rdbuf();
        *output = ss.str();
        unlink(file.c_str());
    }
    if (status == -1) return -1;
    // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void endProcess(pid_t& pid, int sig) {
    if (pid <= 0) return;
    // Asked before the wait, because a reaped process has no group left to look up.
    bool leads = getpgid(pid) == pid;
    if (leads) kill(-pid, sig);
    else kill(pid, sig);
    if (waitChild(pid, 3000) == -1) {
        if (leads) kill(-pid, SIGKILL);
        else kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (leads) {
        kill(-pid, SIGKILL); // what it left behind
        forgetDeadXServers();
    }
    // Clears the caller's variable, so a second call does nothing.
    pid = 0;
}

// An XWayland killed with its compositor leaves its lock file and socket;
// enough of them and the next compositor finds no display number free.
void forgetDeadXServers() {
    for (int n = 0; n < 64; ++n) {
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        std::ifstream f(lock);
        long owner = 0;
        if (!(f >> owner) || owner <= 0) continue;
        // Signal 0 only tests for existence. EPERM means a live process of another user, so only
        // ESRCH marks the lock as stale.
        if (kill(pid_t(owner), 0) == 0 || errno != ESRCH) continue;
        // The lock goes last, so it still marks the number while the socket is being removed.
        unlink(("/tmp/.X11-unix/X" + std::to_string(n)).c_str());
        unlink(lock.c_str());
    }
}

} // namespace wtest
