// A private session bus (dbus-daemon) for the D-Bus sources' tests, and a
// stand-in for the compositor on it: its own connection, served on a thread
// of its own so that a source may wait for it. The test hands it work
// (own a name, serve an object, send) and reads what it recorded.
#pragma once

#include "user_session.h"

#include <systemd/sd-bus.h>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace wtest {

class PrivateBus {
  public:
    PrivateBus() {
        dir_ = std::filesystem::temp_directory_path() / ("perchkin-bus-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        std::string socket = (dir_ / "bus").string();
        address_ = "unix:path=" + socket;
        pid_ = fork();
        if (pid_ == 0) {
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", ("--address=" + address_).c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // The socket file appears before the daemon listens on it: wait until it answers.
        ok_ = pid_ > 0 && waitUntil([&] { return accepts(socket); });
        if (ok_) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() {
        endProcess(pid_, SIGTERM);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }
    const std::string& address() const { return address_; }

  private:
    static bool accepts(const std::string& path) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        path.copy(a.sun_path, sizeof a.sun_path - 1);
        bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0) close(fd);
        return ok;
    }
    std::filesystem::path dir_;
    std::string address_;
    pid_t pid_ = 0;
    bool ok_ = false;
};

class BusPeer {
  public:
    explicit BusPeer(const std::string& address) {
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0) {
            bus_ = sd_bus_unref(bus_);
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~BusPeer() {
        stop_ = true;
        poke();
        if (thread_.joinable()) thread_.join();
        sd_bus_flush_close_unref(bus_);
        close(wake_);
    }
    bool ok() const { return bus_ != nullptr; }
    // Runs `fn` on the peer's thread with its connection, and waits for it.
    void on(const std::function<void(sd_bus*)>& fn) {
        std::atomic<bool> done{false};
        {
            std::lock_guard<std::mutex> lock(m_);
            todo_.push_back([&](sd_bus* b) {
                fn(b);
                done = true;
            });
        }
        poke();
        waitUntil([&] { return done.load(); }, 10000, 1);
    }

  private:
    void poke() {
        uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
    }
    void run() {
        while (!stop_) {
            pollfd fds[2] = {{sd_bus_get_fd(bus_), short(sd_bus_get_events(bus_)), 0}, {wake_, POLLIN, 0}};
            poll(fds, 2, 100);
            uint64_t n;
            (void)!read(wake_, &n, sizeof n);
            std::deque<std::function<void(sd_bus*)>> work;
            {
                std::lock_guard<std::mutex> lock(m_);
                work.swap(todo_);
            }
            for (auto& w : work) w(bus_);
            while (sd_bus_process(bus_, nullptr) > 0) {
            }
        }
    }
    sd_bus* bus_ = nullptr;
    int wake_ = -1;
    std::thread thread_;
    std::mutex m_;
    std::deque<std::function<void(sd_bus*)>> todo_;
    std::atomic<bool> stop_{false};
};

} // namespace wtest
