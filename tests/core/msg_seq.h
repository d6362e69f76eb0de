// Message-sequence recording for window-manager tests: a recording window
// procedure, named tables of expected messages, and a check that reports the
// first difference and both sequences.
#pragma once

#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "virtual_session.h"

namespace seq {

// Records the messages that reach test windows and compares them with tables of expected ones.
// recorderProc, the window procedure of the classes that Fixture registers, appends each message
// to a shared log, then lets a per-window handler answer it or passes it to WinDefWindowProc.
// okSequence takes the log, keeps the messages a test cares about, walks them against the table
// and reports the first difference with both sequences. The log, the labels, the handlers and the
// WM_CREATE answer are process-wide statics, so Fixture resets them before each test.
enum Flags : unsigned {
    Mp1 = 1,      // compare mp1
    Mp2 = 2,      // compare mp2
    Optional = 4, // may be missing
};

// One row of a table. The parameters count only when their flag is set: {"w", WM_OPEN} accepts any
// mp1 and mp2, while a row with Mp2 and the value 0 insists on 0.
struct Expect {
    const char* window; // label given with name(); nullptr: any window
    ULONG msg;
    unsigned flags = 0;
    uintptr_t mp1 = 0;
    uintptr_t mp2 = 0;
};

// Holds the handle and not the label. Labels are looked up when the log is compared or printed, so
// a name given after the message was recorded still applies.
struct Seen {
    HWND hwnd;
    ULONG msg;
    uintptr_t mp1, mp2;
};

// A static inside an inline function is one object for the whole program, so each source file that
// includes this header shares the same log.
inline std::vector<Seen>& log() {
    static std::vector<Seen> l;
    return l;
}
inline std::map<HWND, std::string>& names() {
    static std::map<HWND, std::string> n;
    return n;
}
// Per-window handlers that may answer a message; return true when handled.
using Handler = std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT&)>;
inline std::map<HWND, Handler>& handlers() {
    static std::map<HWND, Handler> h;
    return h;
}
// Answer to WM_CREATE for the next window created with the recorder.
inline MRESULT& createAnswer() {
    // A nonzero value answers each WM_CREATE until it is set back to 0; recorderProc does not
    // reset it.
    static MRESULT r = 0;
    return r;
}

inline void name(HWND hwnd, const std::string& label) {
    names()[hwnd] = label;
}

inline std::string msgName(ULONG m) {
    static const std::map<ULONG, const char*> n = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_SHOW, "WM_SHOW"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ADJUSTWINDOWPOS, "WM_ADJUSTWINDOWPOS"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_SETWINDOWPARAMS, "WM_SETWINDOWPARAMS"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_PAINT, "WM_PAINT"},
        {WM_TIMER, "WM_TIMER"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},
        {WM_SETICON, "WM_SETICON"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_BUTTON1DOWN, "WM_BUTTON1DOWN"},
        {WM_BUTTON1UP, "WM_BUTTON1UP"},
        {WM_BUTTON1DBLCLK, "WM_BUTTON1DBLCLK"},
        {WM_BUTTON2DOWN, "WM_BUTTON2DOWN"},
        {WM_BUTTON2UP, "WM_BUTTON2UP"},
        {WM_BUTTON2DBLCLK, "WM_BUTTON2DBLCLK"},
        {WM_BUTTON3DOWN, "WM_BUTTON3DOWN"},
        {WM_BUTTON3UP, "WM_BUTTON3UP"},
        {WM_CHAR, "WM_CHAR"},
        {WM_CHORD, "WM_CHORD"},
        {WM_BUTTON1MOTIONSTART, "WM_BUTTON1MOTIONSTART"},
        {WM_BUTTON1MOTIONEND, "WM_BUTTON1MOTIONEND"},
        {WM_BUTTON1CLICK, "WM_BUTTON1CLICK"},
        {WM_BUTTON2MOTIONSTART, "WM_BUTTON2MOTIONSTART"},
        {WM_BUTTON2MOTIONEND, "WM_BUTTON2MOTIONEND"},
        {WM_BUTTON2CLICK, "WM_BUTTON2CLICK"},
        {WM_BUTTON3CLICK, "WM_BUTTON3CLICK"},
        {WM_BEGINDRAG, "WM_BEGINDRAG"},
        {WM_ENDDRAG, "WM_ENDDRAG"},
        {WM_SINGLESELECT, "WM_SINGLESELECT"},
        {WM_OPEN, "WM_OPEN"},
        {WM_CONTEXTMENU, "WM_CONTEXTMENU"},
        {WM_BEGINSELECT, "WM_BEGINSELECT"},
        {WM_ENDSELECT, "WM_ENDSELECT"},
    };
    auto it = n.find(m);
    if (it != n.end()) return it->second;
    std::ostringstream o;
    // A message outside the table, such as WM_USER, is shown as its number in hex, so a new
    // message needs an entry only for readable output.
    o << "0x" << std::hex << m;
    return o.str();
}

inline std::string label(HWND h) {
    auto it = names().find(h);
    if (it != names().end()) return it->second;
    std::ostringstream o;
    o << "hwnd 0x" << std::hex << h;
    return o.str();
}

inline MRESULT EXPENTRY recorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Recorded before any handling, so messages sent from within a handler or the default
    // procedure follow the one that caused them.
    log().push_back({hwnd, msg, uintptr_t(mp1), uintptr_t(mp2)});
    // Returns before the handler lookup, so a forced answer keeps both handlers and default
    // processing from seeing WM_CREATE.
    if (msg == WM_CREATE && createAnswer()) return createAnswer();
    auto it = handlers().find(hwnd);
    if (it != handlers().end()) {
        // A handler that returns true without setting r answers 0. One that returns false leaves
        // the message to WinDefWindowProc, and what it put in r is dropped.
        MRESULT r = 0;
        Handler h = it->second; // may be replaced while running
        if (h(hwnd, msg, mp1, mp2, r)) return r;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

inline std::string dump(const std::vector<Seen>& seen) {
    std::ostringstream o;
    for (const Seen& s : seen)
        o << "    " << label(s.hwnd) << " " << msgName(s.msg) << " mp1=0x" << std::hex << s.mp1
          << " mp2=0x" << s.mp2 << std::dec << "\n";
    return o.str();
}

inline std::string dump(const std::vector<Expect>& exp) {
    std::ostringstream o;
    for (const Expect& e : exp) {
        o << "    " << (e.window ? e.window : "*") << " " << msgName(e.msg);
        if (e.flags & Mp1) o << " mp1=0x" << std::hex << e.mp1 << std::dec;
        if (e.flags & Mp2) o << " mp2=0x" << std::hex << e.mp2 << std::dec;
        if (e.flags & Optional) o << " (optional)";
        o << "\n";
    }
    return o.str();
}

// Compares what was recorded (only messages in `only`, if given) with the
// table, then clears the record.
inline ::testing::AssertionResult okSequence(const std::vector<Expect>& expected,
                                             const char* context,
                                             const std::vector<ULONG>& only = {}) {
    std::vector<Seen> seen;
    for (const Seen& s : log())
        if (only.empty() || std::find(only.begin(), only.end(), s.msg) != only.end())
            seen.push_back(s);
    // The whole log goes, including what `only` left out, so a later check with another filter
    // cannot look back at these messages.
    log().clear();
    size_t i = 0, j = 0;
    std::string diff;
    // i walks the table and j the recorded messages. An optional row that does not match is
    // skipped without using up a message: for A, optional B, C against A, C, the B row moves only
    // i. There is no going back: an optional row followed by a required row for the same message
    // takes a lone occurrence, and the required row then fails.
    while (i < expected.size() && diff.empty()) {
        const Expect& e = expected[i];
        // The test of j comes first because the recorded messages may run out before the table
        // does; the remaining rows must then be optional.
        bool match = j < seen.size() && seen[j].msg == e.msg &&
                     (!e.window || label(seen[j].hwnd) == e.window) &&
                     (!(e.flags & Mp1) || seen[j].mp1 == e.mp1) &&
                     (!(e.flags & Mp2) || seen[j].mp2 == e.mp2);
        if (match) {
            ++i;
            ++j;
        } else if (e.flags & Optional) {
            ++i;
        } else {
            std::ostringstream o;
            // The step is the row's index in the table, counted from 0 and including optional
            // rows.
            o << "step " << i << ": expected " << (e.window ? e.window : "*") << " "
              << msgName(e.msg);
            if (j < seen.size())
                o << ", got " << label(seen[j].hwnd) << " " << msgName(seen[j].msg) << " mp1=0x"
                  << std::hex << seen[j].mp1 << " mp2=0x" << seen[j].mp2;
            else
                o << ", got nothing more";
            diff = o.str();
        }
    }
    // Messages left over after the last row are a failure too, which is why an empty table means
    // that nothing may have come.
    if (diff.empty() && j < seen.size())
        diff = "unexpected " + label(seen[j].hwnd) + " " + msgName(seen[j].msg);
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << context << ": " << diff << "\n  expected:\n"
                                         << dump(expected) << "  seen:\n"
                                         << dump(seen);
}

// A virtual desktop, an anchor block, a queue and the recorder class.
class Fixture : public VirtualSession {
  protected:
    Fixture() : VirtualSession(kScreenCx, kScreenCy) {}
    static constexpr LONG kScreenCx = 800, kScreenCy = 600;

    void SetUp() override {
        // The base has to run first, since registering the classes needs the anchor block in hab.
        VirtualSession::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, "Recorder", recorderProc, 0, 8));
        // The same procedure under a second class, so that tests can compare CS_SYNCPAINT windows
        // with ordinary ones by class name alone.
        ASSERT_TRUE(WinRegisterClass(hab, "SyncRecorder", recorderProc, CS_SYNCPAINT, 8));
        log().clear();
        names().clear();
        handlers().clear();
        createAnswer() = 0;
    }
    void TearDown() override {
        VirtualSession::TearDown();
        // Cleared after the base teardown, so a window that gets a message during it still finds
        // its handler.
        handlers().clear();
    }

    HWND make(const char* label, HWND parent = HWND_DESKTOP, ULONG style = 0, LONG x = 0,
              LONG y = 0, LONG cx = 0, LONG cy = 0, HWND owner = NULLHANDLE,
              const char* cls = "Recorder", ULONG id = 0) {
        HWND h = WinCreateWindow(parent, cls, label, style, x, y, cx, cy, owner, HWND_TOP, id,
                                 nullptr, nullptr);
        // The label exists only once WinCreateWindow has returned; a failed creation adds none and
        // gives NULLHANDLE back to the caller.
        if (h) name(h, label);
        // Drops the creation messages together with anything recorded earlier, so a test has to
        // check its log before it makes another window.
        log().clear();
        return h;
    }
};

} // namespace seq
