// Running part of a test in a child process: as an unprivileged user (the
// suite may run as root, who reads and writes anything), in a mount namespace
// of its own, or under a file-size limit. The child reports by exit status.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace hostile {

constexpr uid_t kNobody = 65534;
constexpr int kSkipped = 77; // the child could not set itself up

// The child's exit status, or 128 + the signal that ended it.
inline int inChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Drops to the unprivileged user when running as root; kSkipped if it cannot.
inline int dropPrivileges() {
    if (geteuid() != 0) return 0;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return kSkipped;
    return geteuid() == 0 ? kSkipped : 0;
}

// The user the files of an unprivileged test should belong to.
inline uid_t testUser() {
    return geteuid() == 0 ? kNobody : geteuid();
}

} // namespace hostile
