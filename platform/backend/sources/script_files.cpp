#include "backend/sources/script_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace pm {
namespace {

constexpr const char* kPrefix = "perchkin-kwin-";
constexpr const char* kSuffix = ".js";

std::string firstLine(const std::string& path) {
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    return line;
}

// When a process started, to the second; false when that cannot be told.
bool processStart(pid_t pid, time_t& started) {
    // /proc/PID/stat: the command's name in parentheses (it may hold
    // anything), then fields from the third on; the 22nd is the start in
    // clock ticks since boot.
    std::string stat = firstLine("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return false;
    std::istringstream fields(stat.substr(paren + 1));
    std::string field;
    int i = 3;
    while (i <= 22 && fields >> field)
        ++i;
    if (i <= 22) return false;
    unsigned long long ticks = std::strtoull(field.c_str(), nullptr, 10);
    long long boot = -1;
    std::ifstream all("/proc/stat");
    for (std::string line; std::getline(all, line);)
        if (line.rfind("btime ", 0) == 0) boot = std::atoll(line.c_str() + 6);
    long hz = sysconf(_SC_CLK_TCK);
    if (ticks == 0 || boot < 0 || hz <= 0) return false;
    started = time_t(boot + (long long)(ticks / (unsigned long long)hz));
    return true;
}

// Whether a script file can no longer be in use, from the part of its name
// between the prefix and the suffix: "PID-XXXXXX" or, from older
// versions, "XXXXXX".
bool stale(const std::string& middle, time_t modified) {
    constexpr time_t kSlack = 2;      // start times are whole seconds
    constexpr time_t kUntouched = 60; // older versions: a minute untouched
    size_t dash = middle.find('-');
    if (dash == std::string::npos) {
        time_t self = 0;
        if (!processStart(getpid(), self)) self = time(nullptr);
        return middle.size() == 6 && modified + kUntouched < self;
    }
    if (dash == 0 || dash > 9 || middle.size() - dash - 1 != 6) return false;
    for (size_t i = 0; i < dash; ++i)
        if (!std::isdigit(static_cast<unsigned char>(middle[i]))) return false;
    pid_t pid = pid_t(std::atol(middle.substr(0, dash).c_str()));
    if (pid <= 0 || pid == getpid()) return false;
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    // The number is another process's now when that one started later
    // than the file was written.
    time_t started = 0;
    return processStart(pid, started) && modified + kSlack < started;
}

} // namespace

std::string writeScriptFile(const std::string& folder, const std::string& text) {
    std::string path = folder + "/" + kPrefix + std::to_string(getpid()) + "-XXXXXX" + kSuffix;
    int fd = mkostemps(path.data(), int(std::strlen(kSuffix)), O_CLOEXEC);
    if (fd < 0) return {};
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(path.c_str());
        return {};
    }
    return path;
}

void removeStaleScriptFiles(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    int dfd = dirfd(d);
    size_t prefix = std::strlen(kPrefix), suffix = std::strlen(kSuffix);
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
            name.compare(name.size() - suffix, suffix, kSuffix) != 0)
            continue;
        // Only plain files of this user's: never through a link, never another's.
        struct stat st {};
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || st.st_nlink != 1)
            continue;
        if (stale(name.substr(prefix, name.size() - prefix - suffix), st.st_mtime)) unlinkat(dfd, e->d_name, 0);
    }
    closedir(d);
}

} // namespace pm
