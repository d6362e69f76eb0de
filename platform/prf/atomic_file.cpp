#include "prf/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace pm::prf {
namespace {

long writeFault = -1;
long killCountdown = 0;

// Each system call of a read or a replacement first passes here, so that a
// test can end the process between any two of them.
void nextCall() {
    if (killCountdown > 0 && --killCountdown == 0) raise(SIGKILL);
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

bool writeAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        size_t chunk = content.size() - done;
        if (writeFault >= 0) {
            if (static_cast<size_t>(writeFault) <= done) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, static_cast<size_t>(writeFault) - done);
        }
        nextCall();
        ssize_t n = write(fd, content.data() + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The folder a path lies in, as written: a link on the way to that folder is
// the user's own arrangement of folders, a link in the file's place is not.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why what a path holds may not be used, as errno; 0 for a regular file.
int refusalOf(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    return 0;
}

const char* wordsFor(int why) {
    switch (why) {
    case ELOOP:
        return "is a symbolic link, which is not followed";
    case EISDIR:
        return "is a folder, not a file";
    case EPERM:
        return "belongs to another user";
    default:
        return "is not a regular file";
    }
}

// Says once a run, per path (of a bounded number), why it is left alone;
// errno is then `why`.
void refuse(const std::string& path, int why) {
    static std::set<std::string> told;
    if (told.size() < 64 && told.insert(path).second)
        std::fprintf(stderr, "%s: %s %s; it is left as it is\n", program_invocation_short_name,
                     path.c_str(), wordsFor(why));
    errno = why;
}

// Temporary names: "<file>.tmp-<pid>-XXXXXX", the pid of the writer and six
// random letters. Earlier versions wrote "<file>.tmp-XXXXXX".
constexpr char kTempInfix[] = ".tmp-";
constexpr size_t kRandomLetters = 6;

bool randomLetters(const char* s, size_t n) {
    if (n != kRandomLetters) return false;
    for (size_t i = 0; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// The whole of a small file such as those in /proc; empty when unreadable.
// (Plain stdio: the program needs no stream or locale machinery for this.)
std::string readSmallFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "re")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// When a process started, to the second; false when that cannot be told.
bool processStart(pid_t pid, time_t& out) {
    std::string line = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = line.rfind(')'); // the command name may hold anything
    if (paren == std::string::npos) return false;
    // The fields after the name, from the third on; the 22nd is the start
    // time in clock ticks since boot.
    const char* p = line.c_str() + paren + 1;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 22; ++i) {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p) break;
        if (i == 22) ticks = std::strtoull(p, nullptr, 10);
        while (*p && !std::isspace(static_cast<unsigned char>(*p)))
            ++p;
    }
    std::string all = readSmallFile("/proc/stat");
    long long boot = -1;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        if (all.compare(at, 6, "btime ") == 0) boot = std::atoll(all.c_str() + at + 6);
        at = end + 1;
    }
    long hz = sysconf(_SC_CLK_TCK);
    if (ticks == 0 || boot < 0 || hz <= 0) return false;
    out = static_cast<time_t>(boot +
                              static_cast<long long>(ticks / static_cast<unsigned long long>(hz)));
    return true;
}

// Whether a temporary file of ours can no longer be in use: its writer is
// gone, or the pid now belongs to a process younger than the file. A file
// without a pid is taken as stale when nothing has touched it for a minute
// before this program started.
bool stale(const char* rest, time_t modified) {
    constexpr time_t kSlack = 2;      // process start times are whole seconds
    constexpr time_t kUntouched = 60; // a save takes far less than this
    const char* dash = std::strchr(rest, '-');
    if (!dash) {
        if (!randomLetters(rest, std::strlen(rest))) return false;
        time_t self = 0;
        if (!processStart(getpid(), self)) self = time(nullptr);
        return modified + kUntouched < self;
    }
    size_t digits = static_cast<size_t>(dash - rest);
    if (digits == 0 || digits > 9 || !randomLetters(dash + 1, std::strlen(dash + 1))) return false;
    for (size_t i = 0; i < digits; ++i)
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    pid_t pid = static_cast<pid_t>(std::atol(std::string(rest, digits).c_str()));
    if (pid <= 0) return false;
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    time_t started = 0;
    return processStart(pid, started) && modified + kSlack < started;
}

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Creates "<name>.tmp-<pid>-XXXXXX" in the folder, exclusively: never an
// existing name, never through a link. -1 with errno set when it cannot.
int createTemporary(int dirFd, const std::string& name, std::string& tmp) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long counter = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        unsigned char noise[kRandomLetters];
        if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^
                                     (static_cast<unsigned long long>(++counter) << 32);
            for (unsigned char& b : noise) {
                b = static_cast<unsigned char>(mix);
                mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            }
        }
        tmp = name + kTempInfix + std::to_string(getpid()) + "-";
        for (unsigned char b : noise)
            tmp += kLetters[b % (sizeof kLetters - 1)];
        nextCall();
        int fd =
            openat(dirFd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool ownFolder(const std::string& dir) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) return false;
    int why = S_ISDIR(st.st_mode) ? (st.st_uid == geteuid() ? 0 : EPERM)
                                  : (S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR);
    if (why == ENOTDIR) {
        errno = ENOTDIR;
        return false;
    }
    if (why) {
        refuse(dir, why);
        return false;
    }
    return true;
}

} // namespace

void setWriteFault(long bytesBeforeFailure) {
    writeFault = bytesBeforeFailure;
}

void setKillBeforeCall(long n) {
    killCountdown = n > 0 ? n : 0;
}

ReadResult readWholeFile(const std::string& path, std::string& content) {
    content.clear();
    nextCall();
    Fd f(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (f.fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        if (errno == ELOOP) refuse(path, ELOOP);
        return ReadResult::Unusable;
    }
    struct stat st {};
    nextCall();
    if (fstat(f.fd, &st) != 0) return ReadResult::Unusable;
    if (int why = refusalOf(st)) {
        refuse(path, why);
        return ReadResult::Unusable;
    }
    if (st.st_size > static_cast<off_t>(kMaxProfileSize)) {
        errno = EFBIG;
        return ReadResult::Unusable;
    }
    std::vector<char> buf(64 * 1024);
    for (;;) {
        nextCall();
        ssize_t n = read(f.fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadResult::Unusable;
        }
        if (n == 0) break;
        content.append(buf.data(), static_cast<size_t>(n));
        if (content.size() > kMaxProfileSize) {
            errno = EFBIG;
            return ReadResult::Unusable;
        }
    }
    return ReadResult::Ok;
}

bool replaceFile(const std::string& path, const std::string& content) {
    if (content.size() > kMaxProfileSize) {
        errno = EFBIG;
        return false;
    }
    const std::string name = nameOf(path);
    if (name.empty() || name == "." || name == "..") {
        errno = EISDIR;
        return false;
    }
    // Everything below happens in this one folder, whatever its path comes
    // to name meanwhile.
    nextCall();
    Fd dir(open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return false;

    mode_t mode = newFileMode();
    struct stat old {};
    nextCall();
    if (fstatat(dir.fd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        int why = refusalOf(old);
        // Renamed over, another user's file would become this user's.
        if (!why && old.st_uid != geteuid()) why = EPERM;
        if (why) {
            refuse(path, why);
            return false;
        }
        // The rename would go through a file the user made read-only; writing
        // it in place would not, so neither does this.
        nextCall();
        if (faccessat(dir.fd, name.c_str(), W_OK, AT_EACCESS) != 0) return false;
        mode = old.st_mode & 0777;
    } else if (errno != ENOENT) {
        return false;
    }

    std::string tmp;
    int fd = createTemporary(dir.fd, name, tmp);
    if (fd < 0) return false;
    bool ok;
    {
        Fd f(fd);
        nextCall();
        ok = fchmod(f.fd, mode) == 0 && writeAll(f.fd, content);
        if (ok) {
            nextCall();
            ok = fsync(f.fd) == 0;
        }
        f.fd = -1;
        nextCall();
        if (close(fd) != 0) ok = false;
    }
    if (ok) {
        nextCall();
        ok = renameat(dir.fd, tmp.c_str(), dir.fd, name.c_str()) == 0;
    }
    if (!ok) {
        int why = errno;
        unlinkat(dir.fd, tmp.c_str(), 0);
        errno = why;
        return false;
    }
    // Make the rename itself durable; the new content is in place either way.
    nextCall();
    fsync(dir.fd);
    return true;
}

bool makeOwnFolder(const std::string& dir) {
    if (dir.empty()) {
        errno = ENOENT;
        return false;
    }
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return ownFolder(dir);
}

bool isOwnFolder(const std::string& dir) {
    return ownFolder(dir);
}

void removeStaleTemporaries(const std::string& path) {
    std::string prefix = nameOf(path) + kTempInfix;
    DIR* d = opendir(directoryOf(path).c_str());
    if (!d) return;
    int dfd = dirfd(d);
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        // Only plain files of this user's: never through a link, never another's.
        struct stat st {};
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || st.st_nlink != 1)
            continue;
        if (stale(e->d_name + prefix.size(), st.st_mtime)) unlinkat(dfd, e->d_name, 0);
    }
    closedir(d);
}

} // namespace pm::prf
