// Hyprland: its two sockets. Events come as lines on .socket2.sock; each
// asks for the windows again on .socket.sock (one connection per request,
// answered and closed by Hyprland): j/clients, j/activewindow, j/monitors.
// Hyprland says nothing when a floating window is moved or resized, so
// while the active window floats they are asked for twice a second as well;
// no request ever holds up the program: answers are taken when they come.
#include "backend/sources/compositor_source.h"
#include "backend/sources/json_facts.h"
#include "backend/sources/local_socket.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace pm {
namespace {

using namespace json_facts;

constexpr int64_t kFloatingRefreshMs = 500;
const char* const kRequests[] = {"j/clients", "j/activewindow", "j/monitors"};
constexpr int kRequestCount = 3;

// Hyprland names a window by its address, "0x55d0c1a2b3c0" in JSON and
// without the 0x in events.
std::string addressKey(std::string a) {
    if (a.size() > 2 && a[0] == '0' && (a[1] == 'x' || a[1] == 'X')) a.erase(0, 2);
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    return a;
}

long item(const json& j, const char* key, size_t i) {
    const json* a = member(j, key);
    if (!a || !a->is_array() || a->size() <= i || !(*a)[i].is_number()) return 0;
    double v = (*a)[i].get<double>();
    return v > -1e7 && v < 1e7 ? long(v) : 0;
}

class HyprlandSource : public CompositorSource {
  public:
    HyprlandSource(std::string dir, RootSize root) : CompositorSource(std::move(root)), dir_(std::move(dir)) {}
    const char* name() const override { return "hyprland"; }

    void watch(std::vector<pollfd>& fds) override {
        if (events_.isOpen()) fds.push_back(events_.watch());
        for (auto& r : requests_)
            if (r.sock->isOpen()) fds.push_back(r.sock->watch());
    }
    int64_t deadline() const override {
        return events_.isOpen() ? refreshAt_ : first_ ? 0 : retry_.at();
    }
    void dispatch(const std::vector<pollfd>& ready, int64_t now, std::deque<BackendEvent>& out) override {
        if (!events_.isOpen()) {
            if (first_ || retry_.due(now)) connect(now);
            return;
        }
        auto revents = [&](int fd) {
            for (const pollfd& p : ready)
                if (p.fd == fd) return p.revents;
            return short(0);
        };
        LocalSocket::State s = events_.pump(revents(events_.fd()));
        takeEvents(out);
        if (s != LocalSocket::State::Open) {
            drop(now, out);
            return;
        }
        for (auto it = requests_.begin(); it != requests_.end();) {
            LocalSocket::State rs = it->sock->pump(revents(it->sock->fd()));
            if (rs == LocalSocket::State::Open) {
                ++it;
                continue;
            }
            if (rs == LocalSocket::State::Ended) answers_[it->kind] = parse(it->sock->input());
            else answers_[it->kind] = json(); // failed: this round is lost
            it = requests_.erase(it);
        }
        if (requests_.empty() && asked_) finishRound(now, out);
        if (refreshAt_ >= 0 && now >= refreshAt_) {
            refreshAt_ = -1;
            refresh();
        }
    }

  private:
    struct Request {
        int kind = 0;
        std::unique_ptr<LocalSocket> sock;
    };

    void connect(int64_t now) {
        first_ = false;
        if (!events_.open(dir_ + "/.socket2.sock")) {
            retry_.failed(now);
            return;
        }
        retry_.succeeded();
        setConnected(true);
        refresh();
    }
    void drop(int64_t now, std::deque<BackendEvent>& out) {
        events_.close();
        requests_.clear();
        asked_ = wanted_ = false;
        setConnected(false);
        forgetAll(out);
        refreshAt_ = -1;
        retry_.failed(now);
    }
    void refresh() {
        if (asked_) {
            wanted_ = true;
            return;
        }
        asked_ = true;
        wanted_ = false;
        for (int k = 0; k < kRequestCount; ++k) {
            answers_[k] = json();
            Request r;
            r.kind = k;
            r.sock = std::make_unique<LocalSocket>();
            if (!r.sock->open(dir_ + "/.socket.sock")) continue; // the round is lost; events tell the rest
            r.sock->send(kRequests[k]);
            requests_.push_back(std::move(r));
        }
    }
    void takeEvents(std::deque<BackendEvent>& out) {
        std::string& in = events_.input();
        size_t start = 0;
        bool changed = false;
        for (size_t nl; (nl = in.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string line = in.substr(start, nl - start);
            size_t sep = line.find(">>");
            if (sep == std::string::npos) continue;
            std::string event = line.substr(0, sep), data = line.substr(sep + 2);
            // A closed window goes at once; the rest waits for the answers.
            if (event == "closewindow") remove(addressKey(data), out);
            changed = true;
        }
        in.erase(0, start);
        if (changed) refresh();
    }
    void finishRound(int64_t now, std::deque<BackendEvent>& out) {
        asked_ = false;
        const json& clients = answers_[0];
        const json& active = answers_[1];
        const json& monitors = answers_[2];
        if (clients.is_array() && active.is_object() && monitors.is_array()) apply(clients, active, monitors, now, out);
        if (wanted_) refresh();
    }
    void apply(const json& clients, const json& active, const json& monitors, int64_t now,
               std::deque<BackendEvent>& out) {
        std::set<long> shownWorkspaces;
        LogicalRect layout{};
        for (const json& m : monitors) {
            double scale = 1;
            if (const json* s = member(m, "scale"); s && s->is_number() && s->get<double>() > 0.1)
                scale = s->get<double>();
            long w = long(double(number(m, "width")) / scale), h = long(double(number(m, "height")) / scale);
            if (number(m, "transform") % 2) std::swap(w, h); // turned a quarter
            long x = number(m, "x"), y = number(m, "y");
            long x1 = std::max(layout.x + layout.cx, x + w), y1 = std::max(layout.y + layout.cy, y + h);
            layout.x = std::min(layout.x, x), layout.y = std::min(layout.y, y);
            layout.cx = x1 - layout.x, layout.cy = y1 - layout.y;
            for (const char* ws : {"activeWorkspace", "specialWorkspace"})
                if (const json* w2 = member(m, ws); w2 && number(*w2, "id") != 0)
                    shownWorkspaces.insert(number(*w2, "id"));
        }
        std::vector<WindowFacts> windows;
        for (const json& c : clients) {
            WindowFacts w;
            w.key = addressKey(text(c, "address"));
            if (w.key.empty()) continue;
            w.frame = LogicalRect{item(c, "at", 0), item(c, "at", 1), item(c, "size", 0), item(c, "size", 1)};
            const json* ws = member(c, "workspace");
            w.shown = flag(c, "mapped", true) && !flag(c, "hidden") &&
                      (!ws || shownWorkspaces.count(number(*ws, "id")));
            w.title = text(c, "title");
            windows.push_back(w);
        }
        setLayout(layout);
        std::string activeKey = addressKey(text(active, "address"));
        replaceAll(windows, activeKey, out);
        refreshAt_ = !activeKey.empty() && flag(active, "floating") ? now + kFloatingRefreshMs : -1;
    }

    std::string dir_;
    LocalSocket events_;
    std::vector<Request> requests_;
    json answers_[kRequestCount];
    bool asked_ = false, wanted_ = false;
    Retry retry_;
    bool first_ = true;
    int64_t refreshAt_ = -1;
};

} // namespace

std::unique_ptr<WindowSource> createHyprlandSource(const std::string& socketDir, RootSize root) {
    if (socketDir.empty()) return nullptr;
    return std::make_unique<HyprlandSource>(socketDir, std::move(root));
}

} // namespace pm
