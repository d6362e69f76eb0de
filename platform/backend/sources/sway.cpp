// sway and i3: their IPC socket. The tree once, then window, workspace and
// binding events; each event asks for the tree again, which is what the
// events themselves may describe only half-way (a container's place is
// settled after its event is sent). Neither compositor sends an event when a
// floating window is moved or resized, so while the active window floats the
// tree is asked for twice a second as well; that request never holds up the
// program: the reply is taken when it comes, a piece at a time.
#include "backend/sources/answers.h"
#include "backend/sources/compositor_source.h"
#include "backend/sources/local_socket.h"

#include <cstring>

namespace pm {
namespace {

constexpr char kMagic[6] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr size_t kHeader = sizeof kMagic + 8;
constexpr uint32_t kSubscribe = 2, kGetTree = 4;
constexpr uint32_t kEvent = 0x80000000u;
constexpr uint32_t kWorkspaceEvent = 0x80000000u, kWindowEvent = 0x80000003u,
                   kBindingEvent = 0x80000005u, kShutdownEvent = 0x80000006u;
constexpr int64_t kFloatingRefreshMs = 500;

std::string message(uint32_t type, std::string_view payload) {
    std::string m(kMagic, sizeof kMagic);
    uint32_t head[2] = {uint32_t(payload.size()), type}; // native byte order
    m.append(reinterpret_cast<const char*>(head), sizeof head);
    m.append(payload);
    return m;
}

class SwaySource : public CompositorSource {
  public:
    SwaySource(std::string path, RootSize root)
        : CompositorSource(std::move(root)), path_(std::move(path)), sock_(kHeader + kMaxAnswer + LocalSocket::kPiece) {}
    const char* name() const override { return "sway"; }

    void watch(std::vector<pollfd>& fds) override {
        if (sock_.isOpen()) fds.push_back(sock_.watch());
    }
    int64_t deadline() const override {
        if (!sock_.isOpen()) return retry_.at() < 0 ? 0 : retry_.at();
        return earlier(refreshAt_, answerBy_);
    }
    void dispatch(const std::vector<pollfd>& ready, int64_t now, std::deque<BackendEvent>& out) override {
        if (!sock_.isOpen()) {
            if (retry_.due(now)) connect(now);
            return;
        }
        short revents = 0;
        for (const pollfd& p : ready)
            if (p.fd == sock_.fd()) revents = p.revents;
        LocalSocket::State s = sock_.pump(revents);
        if (s == LocalSocket::State::TooLong) {
            drop(now, out, PeerFault::BadAnswer, "an answer longer than " + std::to_string(kMaxAnswer >> 20) + " MiB");
            return;
        }
        if (!takeMessages(now, out)) return; // dropped
        if (s != LocalSocket::State::Open) {
            drop(now, out, PeerFault::Gone, "sway closed the IPC connection");
            return;
        }
        if (answerBy_ >= 0 && now >= answerBy_) {
            drop(now, out, PeerFault::NoAnswer,
                 "no answer to a request in " + std::to_string(kAnswerWaitMs / 1000) + " s");
            return;
        }
        if (refreshAt_ >= 0 && now >= refreshAt_) {
            refreshAt_ = -1;
            askTree(now);
        }
    }

  private:
    void connect(int64_t now) {
        if (!sock_.open(path_)) {
            faults_.note(PeerFault::Missing, "nothing listens on the IPC socket " + path_ + "; trying again");
            retry_.failed(now);
            return;
        }
        setConnected(true);
        sock_.send(message(kSubscribe, R"(["window","workspace","binding","shutdown"])"));
        treeInFlight_ = treeWanted_ = false;
        askTree(now);
    }
    // The connection is given up, and made again later: after a wait that
    // grows while the peer has not answered sensibly since.
    void drop(int64_t now, std::deque<BackendEvent>& out, PeerFault fault, const std::string& why) {
        faults_.note(fault, why + "; connecting again");
        sock_.close();
        setConnected(false);
        forgetAll(out);
        refreshAt_ = answerBy_ = -1;
        retry_.failed(now);
    }
    void askTree(int64_t now) {
        if (treeInFlight_) {
            treeWanted_ = true;
            return;
        }
        treeInFlight_ = true;
        treeWanted_ = false;
        answerBy_ = now + kAnswerWaitMs;
        sock_.send(message(kGetTree, ""));
    }
    // Every whole message that has come; false when the connection was
    // dropped for what came.
    bool takeMessages(int64_t now, std::deque<BackendEvent>& out) {
        const std::string& in = sock_.input();
        size_t at = 0;
        while (in.size() - at >= kHeader) {
            if (std::memcmp(in.data() + at, kMagic, sizeof kMagic) != 0) {
                drop(now, out, PeerFault::BadAnswer, "the peer does not speak sway's IPC");
                return false;
            }
            uint32_t head[2];
            std::memcpy(head, in.data() + at + sizeof kMagic, sizeof head);
            if (head[0] > kMaxAnswer) {
                drop(now, out, PeerFault::BadAnswer,
                     "an answer of " + std::to_string(head[0]) + " bytes, more than " +
                         std::to_string(kMaxAnswer >> 20) + " MiB");
                return false;
            }
            if (in.size() - at - kHeader < head[0]) break;
            if (head[1] == kShutdownEvent) {
                drop(now, out, PeerFault::Gone, "sway is ending");
                return false;
            }
            handle(head[1], std::string_view(in).substr(at + kHeader, head[0]), now, out);
            at += kHeader + head[0];
        }
        sock_.consume(at);
        return true;
    }
    void handle(uint32_t type, std::string_view payload, int64_t now, std::deque<BackendEvent>& out) {
        if (type == kGetTree) {
            treeInFlight_ = false;
            answerBy_ = -1;
            SwayTree t;
            if (readSwayTree(payload, t)) {
                retry_.answered(now);
                setLayout(t.layout);
                replaceAll(t.windows, t.active, out);
                refreshAt_ = t.activeFloats ? now + kFloatingRefreshMs : -1;
            } else {
                // What was known stays; the next event asks again.
                faults_.note(PeerFault::BadAnswer, "a window tree that cannot be read (no JSON, or nested too deep)");
            }
            if (treeWanted_) askTree(now);
            return;
        }
        if (!(type & kEvent)) return; // the subscription's answer
        if (type == kWindowEvent) {
            // A closed window goes at once; the rest waits for the tree.
            if (std::string closed = swayClosedWindow(payload); !closed.empty()) remove(closed, out);
        }
        if (type == kWindowEvent || type == kWorkspaceEvent || type == kBindingEvent) askTree(now);
    }

    std::string path_;
    LocalSocket sock_;
    Retry retry_;
    FaultNotes faults_{"sway"};
    bool treeInFlight_ = false, treeWanted_ = false;
    int64_t refreshAt_ = -1;
    int64_t answerBy_ = -1; // when the tree asked for is given up
};

} // namespace

std::unique_ptr<WindowSource> createSwaySource(const std::string& socketPath, RootSize root) {
    if (socketPath.empty()) return nullptr;
    return std::make_unique<SwaySource>(socketPath, std::move(root));
}

} // namespace pm
