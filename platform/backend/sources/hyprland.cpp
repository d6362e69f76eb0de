// Hyprland: its two sockets. Events come as lines on .socket2.sock; each
// asks for the windows again on .socket.sock, one question per connection,
// answered and closed by Hyprland: j/monitors, then j/clients, then
// j/activewindow, each read into facts as it comes. Hyprland says nothing
// when a floating window is moved or resized, so while the active window
// floats they are asked for twice a second as well. No question ever holds
// up the program: answers are taken when they come, a piece at a time, and
// one that does not come in time is given up and asked again.
#include "backend/sources/answers.h"
#include "backend/sources/compositor_source.h"
#include "backend/sources/local_socket.h"

namespace pm {
namespace {

constexpr int64_t kFloatingRefreshMs = 500;
// An event line is a name and a window's address, class or title.
constexpr size_t kMaxLine = size_t(64) << 10;
const char* const kQuestions[] = {"j/monitors", "j/clients", "j/activewindow"};
constexpr int kQuestionCount = 3;

class HyprlandSource : public CompositorSource {
  public:
    HyprlandSource(std::string dir, RootSize root)
        : CompositorSource(std::move(root)), dir_(std::move(dir)), events_(kMaxLine + LocalSocket::kPiece),
          question_(kMaxAnswer) {}
    const char* name() const override { return "hyprland"; }

    void watch(std::vector<pollfd>& fds) override {
        if (events_.isOpen()) fds.push_back(events_.watch());
        if (question_.isOpen()) fds.push_back(question_.watch());
    }
    int64_t deadline() const override {
        if (!events_.isOpen()) return std::max<int64_t>(retry_.at(), 0);
        int64_t next = earlier(refreshAt_, answerBy_);
        if (wanted_ && !question_.isOpen()) next = earlier(next, std::max<int64_t>(roundRetry_.at(), 0));
        return next;
    }
    void dispatch(const std::vector<pollfd>& ready, int64_t now, std::deque<BackendEvent>& out) override {
        if (!events_.isOpen()) {
            if (retry_.due(now)) connect(now);
            return;
        }
        auto revents = [&](int fd) {
            for (const pollfd& p : ready)
                if (p.fd == fd) return p.revents;
            return short(0);
        };
        LocalSocket::State s = events_.pump(revents(events_.fd()));
        takeEvents(out);
        if (s == LocalSocket::State::TooLong || events_.input().size() > kMaxLine) {
            drop(now, out, PeerFault::BadAnswer,
                 "an event line longer than " + std::to_string(kMaxLine >> 10) + " KiB");
            return;
        }
        if (s != LocalSocket::State::Open) {
            drop(now, out, PeerFault::Gone, "Hyprland closed its event socket");
            return;
        }
        if (question_.isOpen()) takeAnswer(question_.pump(revents(question_.fd())), now, out);
        if (refreshAt_ >= 0 && now >= refreshAt_) {
            refreshAt_ = -1;
            wanted_ = true;
        }
        if (wanted_ && !question_.isOpen() && roundRetry_.due(now)) ask(0, now);
    }

  private:
    void connect(int64_t now) {
        if (!events_.open(dir_ + "/.socket2.sock")) {
            faults_.note(PeerFault::Missing, "nothing listens on " + dir_ + "/.socket2.sock; trying again");
            retry_.failed(now);
            return;
        }
        setConnected(true);
        wanted_ = true;
        if (roundRetry_.due(now)) ask(0, now);
    }
    // The event socket is given up, and connected again later: after a wait
    // that grows while Hyprland has not answered sensibly since.
    void drop(int64_t now, std::deque<BackendEvent>& out, PeerFault fault, const std::string& why) {
        faults_.note(fault, why + "; connecting again");
        events_.close();
        endRound();
        wanted_ = false;
        setConnected(false);
        forgetAll(out);
        refreshAt_ = -1;
        retry_.failed(now);
    }
    void ask(int step, int64_t now) {
        if (step == 0) wanted_ = false;
        step_ = step;
        if (!question_.open(dir_ + "/.socket.sock")) {
            roundFailed(now, PeerFault::Missing, "nothing listens on " + dir_ + "/.socket.sock");
            return;
        }
        question_.send(kQuestions[step]);
        answerBy_ = now + kAnswerWaitMs;
    }
    void takeAnswer(LocalSocket::State s, int64_t now, std::deque<BackendEvent>& out) {
        std::string q = kQuestions[step_];
        if (s == LocalSocket::State::Open) {
            if (now >= answerBy_)
                roundFailed(now, PeerFault::NoAnswer,
                            "no answer to " + q + " in " + std::to_string(kAnswerWaitMs / 1000) + " s");
            return;
        }
        if (s == LocalSocket::State::TooLong) {
            roundFailed(now, PeerFault::BadAnswer,
                        "an answer to " + q + " longer than " + std::to_string(kMaxAnswer >> 20) + " MiB");
            return;
        }
        if (s == LocalSocket::State::Failed) {
            roundFailed(now, PeerFault::Gone, "the connection for " + q + " failed");
            return;
        }
        const std::string& text = question_.input();
        bool read = step_ == 0 ? readHyprlandMonitors(text, monitors_)
                    : step_ == 1 ? readHyprlandClients(text, monitors_, clients_)
                                 : readHyprlandActive(text, active_);
        if (!read) {
            roundFailed(now, PeerFault::BadAnswer, "an answer to " + q + " that cannot be read");
            return;
        }
        question_.close();
        answerBy_ = -1;
        if (step_ + 1 < kQuestionCount) {
            ask(step_ + 1, now);
            return;
        }
        // All three answered sensibly: the waits start over.
        retry_.answered(now);
        roundRetry_.answered(now);
        setLayout(monitors_.layout);
        replaceAll(clients_, active_.key, out);
        refreshAt_ = active_.floating ? now + kFloatingRefreshMs : -1;
        endRound();
    }
    // What was known stays; the questions are asked again after a wait
    // that grows while no round is answered.
    void roundFailed(int64_t now, PeerFault fault, const std::string& why) {
        faults_.note(fault, why + "; asking again");
        endRound();
        wanted_ = true;
        roundRetry_.failed(now);
    }
    // The answers are let go once applied.
    void endRound() {
        question_.close();
        answerBy_ = -1;
        monitors_ = HyprlandMonitors();
        std::vector<WindowFacts>().swap(clients_);
        active_ = HyprlandActive();
    }
    void takeEvents(std::deque<BackendEvent>& out) {
        const std::string& in = events_.input();
        size_t start = 0;
        for (size_t nl; (nl = in.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string_view name, data;
            if (!readHyprlandEvent(std::string_view(in).substr(start, nl - start), name, data)) continue;
            // A closed window goes at once; the rest waits for the answers.
            if (name == "closewindow") remove(hyprlandKey(data), out);
            wanted_ = true;
        }
        events_.consume(start);
    }

    std::string dir_;
    LocalSocket events_;
    LocalSocket question_; // the question being asked, one at a time
    int step_ = 0;         // which of kQuestions
    HyprlandMonitors monitors_;
    std::vector<WindowFacts> clients_;
    HyprlandActive active_;
    bool wanted_ = false; // the windows are to be asked for
    Retry retry_, roundRetry_;
    FaultNotes faults_{"hyprland"};
    int64_t refreshAt_ = -1;
    int64_t answerBy_ = -1;
};

} // namespace

std::unique_ptr<WindowSource> createHyprlandSource(const std::string& socketDir, RootSize root) {
    if (socketDir.empty()) return nullptr;
    return std::make_unique<HyprlandSource>(socketDir, std::move(root));
}

} // namespace pm
