#include "prf/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace pm::prf {
namespace {

constexpr off_t kMaxProfileSize = 16 << 20;
long writeFault = -1;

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
        ssize_t n = write(fd, content.data() + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file that a write must replace: a symbolic link's target, so that the
// link stays a link.
std::string targetOf(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    return path;
}

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

void setWriteFault(long bytesBeforeFailure) {
    writeFault = bytesBeforeFailure;
}

ReadResult readWholeFile(const std::string& path, std::string& content) {
    content.clear();
    Fd f(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (f.fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unusable;
    struct stat st {};
    if (fstat(f.fd, &st) != 0) return ReadResult::Unusable;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return ReadResult::Unusable;
    }
    if (st.st_size > kMaxProfileSize) {
        errno = EFBIG;
        return ReadResult::Unusable;
    }
    std::vector<char> buf(64 * 1024);
    for (;;) {
        ssize_t n = read(f.fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadResult::Unusable;
        }
        if (n == 0) break;
        content.append(buf.data(), static_cast<size_t>(n));
        if (content.size() > static_cast<size_t>(kMaxProfileSize)) {
            errno = EFBIG;
            return ReadResult::Unusable;
        }
    }
    return ReadResult::Ok;
}

bool replaceFile(const std::string& path, const std::string& content) {
    std::string target = targetOf(path);
    size_t slash = target.rfind('/');
    std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));

    struct stat old {};
    mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
    if (stat(target.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // The rename would go through a file the user made read-only; writing it
    // in place would not, so neither does this.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) return false;

    std::string tmpl = target + ".tmp-XXXXXX";
    std::vector<char> tmp(tmpl.begin(), tmpl.end());
    tmp.push_back('\0');
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok;
    {
        Fd f(fd);
        ok = fchmod(f.fd, mode) == 0 && writeAll(f.fd, content) && fsync(f.fd) == 0;
        f.fd = -1;
        if (close(fd) != 0) ok = false;
    }
    if (ok) ok = rename(tmp.data(), target.c_str()) == 0;
    if (!ok) {
        int why = errno;
        unlink(tmp.data());
        errno = why;
        return false;
    }
    // Make the rename itself durable; the new content is in place either way.
    Fd d(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd >= 0) fsync(d.fd);
    return true;
}

} // namespace pm::prf
