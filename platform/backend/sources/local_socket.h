// A non-blocking connection to a compositor's local socket: what is still to
// be written goes out as the socket takes it, what arrives is kept until the
// source takes it. Nothing here ever blocks, and no call reads more than a
// piece: a long answer is read over several turns of the program's loop,
// with its other events in between.
#pragma once

#include <poll.h>

#include <string>
#include <string_view>

namespace pm {

class LocalSocket {
  public:
    enum class State { Open, Ended, Failed, TooLong };

    // `maxInput`: the most that may wait to be taken.
    explicit LocalSocket(size_t maxInput) : maxInput_(maxInput) {}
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
    // After a wait: writes what it can and reads a piece. Ended: the peer
    // closed its end (what it sent before is in input()); Failed: an
    // error; TooLong: more than `maxInput` would wait.
    State pump(short revents);
    const std::string& input() const { return in_; }
    // The first `n` bytes of input() are taken.
    void consume(size_t n);

    // The most one pump() reads.
    static constexpr size_t kPiece = size_t(256) << 10;

  private:
    size_t maxInput_;
    int fd_ = -1;
    std::string out_, in_;
};

} // namespace pm
