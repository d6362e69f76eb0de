/*
 * Connects to a Unix stream socket without blocking and keeps one buffer for each direction.
 * open() starts the connection and send() queues bytes and tries to write them at once. The caller
 * polls what watch() returns and hands the revents to pump(), which writes first and then reads.
 * What arrives gathers in in_ until consume() takes it.
 */
#include "backend/sources/local_socket.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pm {

bool LocalSocket::open(const std::string& path) {
    close();
    sockaddr_un addr{};
    // The path must be shorter than sun_path, so that the zeroed addr leaves a null byte after it.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS &&
        errno != EAGAIN) {
        close();
        return false;
    }
    return true;
}

void LocalSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    std::string().swap(out_);
    std::string().swap(in_);
}

void LocalSocket::send(std::string_view bytes) {
    if (fd_ < 0) return;
    out_.append(bytes);
    // With POLLOUT alone pump() returns before it reads, so input() does not change during a send.
    pump(POLLOUT); // most of the time it all goes at once
}

pollfd LocalSocket::watch() const {
    return pollfd{fd_, short(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
}

LocalSocket::State LocalSocket::pump(short revents) {
    if (fd_ < 0) return State::Failed;
    while (!out_.empty()) {
        ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            out_.erase(0, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // ENOTCONN is treated like a full socket: the connection may still be in progress, and the
        // bytes stay queued for a later pump().
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN)) break;
        return State::Failed;
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR))) return State::Open;
    // A piece at most: the rest stays in the socket, which the next wait
    // finds ready at once.
    char buf[65536];
    for (size_t taken = 0; taken < kPiece;) {
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            if (in_.size() + size_t(n) > maxInput_) return State::TooLong;
            in_.append(buf, size_t(n));
            taken += size_t(n);
            continue;
        }
        if (n == 0) return State::Ended;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return State::Open;
        return State::Failed;
    }
    return State::Open;
}

void LocalSocket::consume(size_t n) {
    in_.erase(0, n);
    // A long answer taken leaves no buffer of its size behind.
    if (in_.empty() && in_.capacity() > kPiece) std::string().swap(in_);
}

} // namespace pm
