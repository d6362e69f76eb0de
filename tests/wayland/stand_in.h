// Stand-ins for a compositor's sockets: listening local sockets that the
// test answers from, run together with a window source in one loop. The
// source is given a clock of the test's own, so that its retries and
// refreshes come when the test moves the clock, never by waiting.
#pragma once

#include "backend/sources/window_source.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace wtest {

class Listener {
  public:
    struct Peer {
        int fd = -1;
        std::string in;
        std::string out;      // what the socket did not take yet
        bool closing = false; // closed once `out` is sent
    };
    explicit Listener(std::string path) : path_(std::move(path)) {}
    ~Listener() { shut(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool open() {
        shut();
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
        unlink(path_.c_str());
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0) {
            shut();
            return false;
        }
        return true;
    }
    // The compositor goes away: no more listening, every connection cut.
    void shut() {
        for (Peer& p : peers) ::close(p.fd);
        peers.clear();
        if (fd_ >= 0) {
            ::close(fd_);
            unlink(path_.c_str());
        }
        fd_ = -1;
    }
    // Closes a connection once what was sent on it has gone.
    void drop(Peer& p) {
        p.closing = true;
        flush(p);
    }
    // Closes it now, whatever is left to send.
    void cut(Peer& p) {
        if (p.fd >= 0) ::close(p.fd);
        p.fd = -1;
    }
    // Sends as much as the socket takes now; the rest goes as it takes it.
    void send(Peer& p, const std::string& bytes) {
        p.out += bytes;
        flush(p);
    }
    void sendAll(const std::string& bytes) {
        for (Peer& p : peers) send(p, bytes);
    }
    void watch(std::vector<pollfd>& fds) const {
        if (fd_ >= 0) fds.push_back({fd_, POLLIN, 0});
        for (const Peer& p : peers) fds.push_back({p.fd, short(POLLIN | (p.out.empty() ? 0 : POLLOUT)), 0});
    }
    // Accepts, reads, and hands every peer that sent something to `onData`.
    void serve(const std::vector<pollfd>& ready, const std::function<void(Peer&)>& onData) {
        for (const pollfd& r : ready) {
            if (r.fd == fd_ && (r.revents & POLLIN)) {
                int c = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (c >= 0) {
                    peers.push_back({c, {}, {}, false});
                    ++accepted;
                }
            }
        }
        for (Peer& p : peers) {
            bool readable = false;
            for (const pollfd& r : ready)
                if (r.fd == p.fd && r.revents) readable = true;
            if (!readable) continue;
            flush(p);
            if (p.fd < 0) continue;
            char buf[65536];
            ssize_t n;
            bool got = false;
            while ((n = recv(p.fd, buf, sizeof buf, 0)) > 0) {
                p.in.append(buf, size_t(n));
                got = true;
            }
            if (got) onData(p);
            if (n == 0 && p.fd >= 0) cut(p);
        }
        std::erase_if(peers, [](const Peer& p) { return p.fd < 0; });
    }
    bool listening() const { return fd_ >= 0; }
    std::vector<Peer> peers;
    int accepted = 0; // connections taken since the start

  private:
    void flush(Peer& p) {
        while (p.fd >= 0 && !p.out.empty()) {
            ssize_t n = ::send(p.fd, p.out.data(), p.out.size(), MSG_NOSIGNAL);
            if (n > 0) p.out.erase(0, size_t(n));
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            else if (!(n < 0 && errno == EINTR)) cut(p);
        }
        if (p.closing) cut(p);
    }
    std::string path_;
    int fd_ = -1;
};

// One loop: the source and the stand-ins, until `done` holds or a few
// seconds of real time have gone (then false). The clock stays where the
// test set it.
struct Loop {
    explicit Loop(pm::WindowSource& s) : source(s) {}
    pm::WindowSource& source;
    int64_t now = 1000;
    std::deque<pm::BackendEvent> events;
    std::vector<std::pair<Listener*, std::function<void(Listener::Peer&)>>> standIns;

    bool until(const std::function<bool()>& done, int ms = 5000) {
        for (int spent = 0;; ++spent) {
            step(10);
            if (done()) return true;
            if (spent * 10 >= ms) return false;
        }
    }
    // Runs what is ready now, as often as it takes for things to settle.
    void settle() {
        for (int i = 0; i < 20; ++i) step(1);
    }
    void step(int pollMs) {
        std::vector<pollfd> fds;
        source.watch(fds);
        size_t mine = fds.size();
        for (auto& [l, fn] : standIns) l->watch(fds);
        int64_t due = source.deadline();
        int timeout = due >= 0 && due <= now ? 0 : pollMs;
        poll(fds.data(), fds.size(), timeout);
        std::vector<pollfd> ours(fds.begin(), fds.begin() + long(mine));
        std::vector<pollfd> theirs(fds.begin() + long(mine), fds.end());
        for (auto& [l, fn] : standIns) l->serve(theirs, fn);
        source.dispatch(ours, now, events);
    }
    bool said(pm::BackendEvent::Type type, pm::NativeId id) const {
        for (const pm::BackendEvent& e : events)
            if (e.type == type && e.window == id) return true;
        return false;
    }
    bool gone(pm::NativeId id) const { return said(pm::BackendEvent::Type::ForeignGone, id); }
    bool moved(pm::NativeId id) const { return said(pm::BackendEvent::Type::ForeignMoved, id); }
};

} // namespace wtest
