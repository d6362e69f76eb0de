// Running a Wayland compositor and its clients for the end-to-end tests.
// Compositors refuse to run as root: when the tests run as root, everything
// of the session runs as the unprivileged user scripts/deps.sh makes
// (perchkin-test), with a runtime folder of its own. Waits are for
// conditions with a deadline, never for time alone.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace wtest {

long long nowMs();

// The Debian root the session's programs run in: the suite that
// PERCHKIN_TEST_ROOT names (scripts/roots.sh builds them), or none, the host
// itself. Everything a session starts (compositor, clients, Perchkin) then
// runs chrooted there, in a mount namespace of its own that binds the
// host's /proc, /sys, /dev, /tmp and this checkout in at the same places; the
// test talks to its sockets in /tmp from outside, as it does on the host.
struct TestRoot {
    std::string suite; // empty: the host
    std::string dir;   // the root's folder, when ready
    std::string why;   // why it cannot be used; empty when it can
};
const TestRoot& testRoot();
// What a compositor's cases are named after: "sway" and "trixie" give
// "sway (trixie root)", or "sway" on the host.
std::string sessionName(const std::string& compositor);
// A path of the session's own file system, as seen from here.
std::string hostPath(const std::string& path);

// Whether the session's file system has the tool on its PATH.
bool onPath(const std::string& name);
// The tools that are missing of these, comma separated; empty when all are there.
std::string missing(const std::vector<std::string>& tools);
// Where the session finds a tool (its own path), empty when it has none.
std::string toolPath(const std::string& name);

// What the tests give every program they start, passed on to the session's
// clients: the pinned fonts (FONTCONFIG_FILE), the display factor
// (PERCHKIN_SCALE) and the cache folder (XDG_CACHE_HOME, which keeps the
// cache of resolved faces out of the user's), as this process has them.
std::vector<std::string> testSettings();

// Asks `done` every `everyMs` until it holds or `ms` have passed.
bool waitUntil(const std::function<bool()>& done, int ms = 20000, int everyMs = 25);
// The same, and when it gives up it says on standard error what it waited
// for (`what`: "sway's IPC socket"), for the helpers whose caller sees a
// false only.
bool waitUntil(const std::string& what, const std::function<bool()>& done, int ms = 20000, int everyMs = 25);

struct TestUser {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    std::string why; // empty when usable
};
// perchkin-test when we are root, else ourselves.
const TestUser& testUser();

// A folder owned by the test user, mode 0700, removed with everything in it.
class UserDir {
  public:
    explicit UserDir(const std::string& prefix);
    ~UserDir();
    UserDir(const UserDir&) = delete;
    UserDir& operator=(const UserDir&) = delete;
    const std::string& path() const { return path_; }
    // Gives a file or folder made by the tests to the user.
    void own(const std::string& path) const;

  private:
    std::string path_;
};

struct Spawn {
    std::vector<std::string> argv;
    std::vector<std::string> env; // the whole environment, NAME=value
    std::string out, err;         // files for standard output and error; /dev/null when empty
    bool group = false;           // leads a process group of its own
    std::string dir;              // working folder
};
// Starts a program as the test user; 0 on failure.
pid_t spawnAs(const Spawn& s);
// Runs one to its end: its exit code (128 + signal, -1 on failure); its
// standard output in `output` when asked.
int runAs(Spawn s, std::string* output = nullptr, int ms = 20000);
// Waits for a child to end: its exit status as waitpid gives it, or -1 when
// it did not end in `ms`.
int waitChild(pid_t pid, int ms);
// Ends a process (and its group when it leads one): `sig` first, KILL after
// three seconds.
void endProcess(pid_t& pid, int sig = 15);
// Removes the lock files and sockets of X servers that died without them.
void forgetDeadXServers();

} // namespace wtest
