// A non-blocking connection to a compositor's local socket: what is still to
// be written goes out as the socket takes it, what arrives is kept until the
// source takes it. Nothing here ever blocks.
#pragma once

#include <poll.h>

#include <string>
#include <string_view>

namespace pm {

class LocalSocket {
  public:
    enum class State { Open, Ended, Failed };

    LocalSocket() = default;
    ~LocalSocket() { close(); }
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;

    bool open(const std::string& path); // false: nothing listens there
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    void send(std::string_view bytes);
    // What to wait for: input always, output while some is left to write.
    pollfd watch() const;
    // After a wait: writes and reads what it can. Ended: the peer closed its
    // end (what it sent before is in input()); Failed: an error, or more
    // than `kMaxInput` waiting.
    State pump(short revents);
    std::string& input() { return in_; }

    static constexpr size_t kMaxInput = size_t(64) << 20;

  private:
    int fd_ = -1;
    std::string out_, in_;
};

} // namespace pm
