// The window manager's state: one anchor block, one queue, the windows, the
// classes, the timers and the backend they are shown on. Single-threaded.
#pragma once

#include <pm/win.h>

#include "backend/backend.h"
#include "common/error.h"
#include "common/handles.h"
#include "common/surface.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pm {

struct WindowClass {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
};

struct Window {
    HWND hwnd = NULLHANDLE;
    std::shared_ptr<WindowClass> cls;
    PFNWP proc = nullptr;
    HWND parent = NULLHANDLE; // HWND_DESKTOP or HWND_OBJECT for top-level windows
    HWND owner = NULLHANDLE;
    ULONG style = 0;
    ULONG id = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0; // relative to the parent
    std::vector<HWND> children;        // front is topmost
    std::vector<uintptr_t> words;      // one cell per 4 bytes, wide enough for a pointer
    std::string text;
    bool destroying = false;
    bool created = false; // WM_CREATE answered

    // Paint: the bounding box of what needs painting, window coordinates.
    bool invalid = false;
    RECTL invalidRect{};

    // Top-level windows only: the native window and the backing pixels. The
    // pixels are made at their first use (surfacePixels): a window that is
    // never drawn, as a hidden host or a shape whose pieces show, has none.
    NativeId native = 0;
    Surface surface;
    bool surfaceMade = false; // from then on a presentation space may hold it
    bool shownOnDisplay = false;
    Stack pendingStack = Stack::Keep; // asked for while hidden
    NativeId pendingSibling = 0;
    RECTL displayedRect{};
    // Dialog frames: how far the desktop's title bar and borders reach past
    // the client area on each side. As in PM, the frame's position and size
    // include them; x, y, cx, cy and the surface are the client area.
    RECTL decor{};

    // Frames.
    ULONG frameFlags = 0;
    HPOINTER icon = NULLHANDLE;
    HPOINTER ownedIcon = NULLHANDLE; // loaded by the frame itself (FCF_ICON)
    bool taskEntry = false;
};

struct Pointer {
    CursorImage image;
    bool system = false;
};

struct Foreign {
    NativeId native = 0;
};

struct Timer {
    HWND hwnd = NULLHANDLE;
    ULONG id = 0;
    int64_t period = 0;
    int64_t deadline = 0;
};

struct Core {
    std::shared_ptr<Backend> backend;
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HandleTable<Window> windows{HandleKind::Window};
    HandleTable<Foreign> foreign{HandleKind::Foreign};
    HandleTable<Pointer> pointers{HandleKind::Pointer};
    std::map<NativeId, HWND> foreignByNative;
    HWND foreignWatcher = NULLHANDLE; // gets PMWM_FOREIGNMOVED
    std::map<NativeId, HWND> ourByNative;
    std::map<std::string, std::shared_ptr<WindowClass>> classes;
    std::vector<HWND> desktopChildren; // top-level windows, front is topmost
    std::vector<HWND> creating;        // windows inside WM_CREATE, innermost last
    std::vector<HWND> objectChildren;
    std::deque<QMSG> queue;
    std::vector<Timer> timers;
    ULONG nextTimerId = 0x8000;

    // Input.
    HWND capture = NULLHANDLE;
    bool pointerGrabbed = false; // the display gives us the pointer for the capture
    HWND focus = NULLHANDLE;
    HPOINTER arrow = NULLHANDLE;
    HPOINTER currentPointer = NULLHANDLE;
    POINTL pointer{};
    struct ButtonState {
        bool down = false;
        bool moved = false; // beyond the motion threshold since going down
        HWND target = NULLHANDLE;
        POINTL downPos{};
        int64_t lastClickTime = -1000000;
        POINTL lastClickPos{};
        HWND lastClickWindow = NULLHANDLE;
        bool dblclk = false; // this press was a double click
    } buttons[3];

    // Paint.
    struct PaintPS {
        HWND hwnd;
        RECTL damage; // surface coordinates
        bool paint;   // from WinBeginPaint
    };
    std::map<HPS, PaintPS> paintSpaces;
    // False when no window can be invalid: the loop then skips the search for
    // one, which an idle tick would otherwise make over every window.
    bool paintPending = false;
};

Core* core(); // null before WinInitialize
// Starts the window manager on a display, with the frame class and the system
// pointers: WinInitialize's work once it has chosen the display. The anchor
// block, or NULLHANDLE (PMERR_INVALID_HAB) when the window manager runs already.
HAB coreStart(std::shared_ptr<Backend> backend);
void coreStop();

// A display put in place of the real one for every later WinInitialize: the
// virtual desktop, which only the tests and the benches link, offers itself
// here, so that the program carries no part of it. Null: the real display.
using DisplayOffer = std::shared_ptr<Backend> (*)();
void offerDisplay(DisplayOffer offer);
std::shared_ptr<Backend> offeredDisplay(); // null when nothing is offered

// Looks a window up; sets PMERR_INVALID_HWND when the handle is bad.
Window* findWindow(HWND hwnd);
Window* peekWindow(HWND hwnd); // no error
bool isDesktop(HWND hwnd);
std::vector<HWND>* childList(HWND parent);
void insertSibling(std::vector<HWND>& list, HWND hwnd, HWND behind);
HWND topLevelOf(HWND hwnd);
// The window's origin in desktop coordinates (stored positions, also when hidden).
POINTL desktopOrigin(const Window* w);
bool isVisibleChain(const Window* w);

// Queue helpers.
void postMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void purgeMessages(HWND hwnd);
// Takes the next message; waits when `wait`. `horizon` (-1: none) bounds the
// wait; false when nothing was taken.
bool nextMessage(QMSG& q, HWND hwndFilter, ULONG first, ULONG last, bool remove, bool wait,
                 int64_t horizon);
// Runs a nested loop until *done is true or WM_QUIT arrives (which is left in
// the queue for the outer loop); `after` runs after each message. Returns
// false on WM_QUIT.
bool runModalLoop(const bool* done, void (*after)() = nullptr);
// Dispatches until the clock reaches `until` (virtual desktop) or nothing can wake.
void runUntil(int64_t until);
void runUntilIdle();

// Positions.
void releaseNative(Window* w);

// Timers.
void dropTimers(HWND hwnd);
int64_t nextTimerDeadline();
bool takeDueTimer(QMSG& q, HWND hwndFilter, ULONG first, ULONG last, bool remove);

// Paint.
void invalidateWindow(Window* w, const RECTL* rcl, bool children);
bool takePaint(QMSG& q, HWND hwndFilter, ULONG first, ULONG last);
void paintNowIfSync(Window* w);
void presentWindowRect(Window* w, const RECTL& surfaceRect);
// A top-level window's surface at its size, all black until drawn. Its pixels
// are made at the first surfacePixels; from then on a presentation space may
// point at them, so they are resized at once.
void sizeSurface(Window* top);
Surface& surfacePixels(Window* top);
void dropPaintSpaces(HWND hwnd);

// Input.
void handleBackendEvent(const BackendEvent& ev);
void forgetInputWindow(HWND hwnd);
// Asks the display again for the pointer while a window has the capture but
// another client held the grab; true when the grab is ours.
bool regrabPointer();

// Pointers.
void createSystemPointers();
const CursorImage* pointerImage(HPOINTER hptr);

// Foreign windows.
HWND foreignHandle(NativeId id);
Foreign* findForeign(HWND hwnd);
void dropForeign(NativeId id);

// Classes and frames. The controls register their classes themselves.
void registerSystemClasses();
std::shared_ptr<WindowClass> findClass(PCSZ name);
bool isFrameClass(const WindowClass& cls);
NativeKind frameNativeKind(const WindowClass& cls, const void* ctlData);

// Sends a message to one of our windows (direct call).
MRESULT sendMessage(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2);

inline void fail(ERRORID e) {
    setLastError(e);
}

} // namespace pm
