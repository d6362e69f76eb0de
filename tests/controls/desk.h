// A virtual desktop with an owner window that records what the controls send
// it, and a way to script input for the nested loops of menus and dialogs.
#pragma once

#include "virtual_session.h"

#include <pm/pm.h>
#include <pm/virtual.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace desk {

struct Seen {
    HWND hwnd;
    ULONG msg;
    uintptr_t mp1, mp2;
    OWNERITEM item; // WM_MEASUREITEM / WM_DRAWITEM: the record as the owner got it
};

inline std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}
// Lets a test answer a message for the owner; return true when handled.
using Answer = std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT&)>;
inline Answer& answer() {
    static Answer a;
    return a;
}

inline MRESULT EXPENTRY ownerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Seen s{hwnd, msg, uintptr_t(mp1), uintptr_t(mp2), {}};
    if ((msg == WM_MEASUREITEM || msg == WM_DRAWITEM) && mp2)
        s.item = *static_cast<POWNERITEM>(mp2);
    seen().push_back(s);
    MRESULT r = 0;
    if (answer() && answer()(hwnd, msg, mp1, mp2, r)) return r;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

inline std::vector<Seen> only(ULONG msg) {
    std::vector<Seen> out;
    for (const Seen& s : seen())
        if (s.msg == msg) out.push_back(s);
    return out;
}

// Runs fn when the virtual clock reaches now + ms, from inside whatever loop waits then.
inline void after(ULONG ms, std::function<void()> fn) {
    auto* heap = new std::function<void()>(std::move(fn));
    vdAt(
        vdNow() + ms,
        [](void* p) {
            std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
            (*f)();
        },
        heap);
}

inline void key(USHORT vk) {
    vdKey(KC_VIRTUALKEY, 0, vk);
}
inline void charKey(char c) {
    vdKey(KC_CHAR, USHORT(static_cast<unsigned char>(c)), 0);
}

inline POINTL desktopPoint(HWND hwnd, LONG x, LONG y) {
    POINTL p{x, y};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
    return p;
}

// The centre of a menu item on the desktop.
inline POINTL itemCentre(HWND menu, USHORT id) {
    RECTL r{};
    WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), &r);
    SWP swp;
    WinQueryWindowPos(menu, &swp);
    return POINTL{swp.x + (r.xLeft + r.xRight) / 2, swp.y + (r.yBottom + r.yTop) / 2};
}

class Desk : public VirtualSession {
  protected:
    Desk() : VirtualSession(800, 600) {}
    void SetUp() override {
        seen().clear();
        answer() = nullptr;
        VirtualSession::SetUp();
        WinRegisterClass(hab, "Owner", ownerProc, 0, 4);
        owner = WinCreateWindow(HWND_DESKTOP, "Owner", "", 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 7,
                                nullptr, nullptr);
    }
    void TearDown() override {
        answer() = nullptr;
        VirtualSession::TearDown();
    }
    HWND owner = NULLHANDLE;
};

} // namespace desk
