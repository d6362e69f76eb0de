// The C interface of the virtual desktop (pm/virtual.h).
#include "harness/harness.h"

#include <pm/virtual.h>
#include <pm/win.h>

#include "backend/scale/scale_choice.h"
#include "backend/scale/scaled_backend.h"
#include "core/core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pm {
namespace {
// Implements the C calls with which a program sets up a simulated desktop, scripts its input and
// other programs' windows, and reads back what happened. The two pointers here are the shared
// state: they are set together by pmUseScaledVirtualDesktop and cleared together by pmUseDisplay.
// Calls act on theDesktop directly, in its own device pixels, while the window manager goes
// through theBackend. Without a virtual desktop, the calls that need one do nothing or return
// zero.
std::shared_ptr<VirtualDesktop> theDesktop;
std::shared_ptr<Backend> theBackend; // theDesktop, or theDesktop scaled

VirtualDesktop* vd() {
    return theDesktop.get();
}

// Whether the window manager runs on the virtual desktop.
bool managed() {
    // Comparing the pointers matters: a core may exist yet run on another backend, such as one
    // made before the desktop was replaced. Its loop would not advance this desktop's clock.
    return core() && theBackend && core()->backend == theBackend;
}

} // namespace

std::shared_ptr<VirtualDesktop> currentVirtualDesktop() {
    return theDesktop;
}
std::shared_ptr<Backend> currentVirtualBackend() {
    return theBackend;
}
} // namespace pm

using namespace pm;

extern "C" void pmUseVirtualDesktop(LONG cx, LONG cy) {
    pmUseScaledVirtualDesktop(cx, cy, 1);
}
extern "C" void pmUseScaledVirtualDesktop(LONG cx, LONG cy, LONG lScale) {
    // A second call replaces the desktop, so windows, records and scripted actions set on the
    // earlier one are not carried over.
    theDesktop = std::make_shared<VirtualDesktop>(cx, cy);
    // Factors outside the range are pulled in rather than refused: 0 or a negative value becomes
    // 1.
    theBackend = scaleBackend(theDesktop, int(std::clamp<LONG>(lScale, 1, kMaxScale)));
    // Hands over the function, not the pointer, so the backend is looked up when it is called.
    offerDisplay(currentVirtualBackend);
}
extern "C" void pmUseDisplay(void) {
    // The offer is withdrawn before the pointers it would return are cleared.
    offerDisplay(nullptr);
    theBackend.reset();
    theDesktop.reset();
}
extern "C" BOOL pmVirtualDesktopActive(void) {
    return vd() != nullptr;
}

extern "C" ULONG vdNow(void) {
    return vd() ? ULONG(vd()->now()) : 0;
}

extern "C" void vdRunFor(ULONG ms) {
    if (!vd()) return;
    // Computed in 64 bits, so a large ms cannot wrap the deadline.
    int64_t until = vd()->now() + ms;
    if (managed()) {
        runUntil(until);
    }
    // Without a window manager (or after WM_QUIT) the clock still moves and
    // scripted actions still run.
    while (vd()->now() < until)
        vd()->wait(until);
}

extern "C" void vdRunUntilIdle(void) {
    if (managed()) runUntilIdle();
}

extern "C" void vdAt(ULONG ms, VDACTION fn, void* ctx) {
    // The action keeps the raw ctx pointer, so whatever it points to must still exist when the
    // desktop's clock reaches the action.
    if (vd() && fn) vd()->at(ms, [fn, ctx] { fn(ctx); });
}

extern "C" ULONG vdCreateForeign(PCSZ title, LONG x, LONG y, LONG cx, LONG cy) {
    if (!vd()) return 0;
    // The right and top edges are exclusive: x 10 with cx 100 gives xRight 110. A null title
    // becomes an empty one.
    return ULONG(vd()->createForeign(title ? title : "", RECTL{x, y, x + cx, y + cy}));
}

namespace {
VirtualDesktop::Win* foreignWin(ULONG id) {
    VirtualDesktop::Win* w = vd() ? vd()->window(id) : nullptr;
    // Finds a window by id but hides those marked ours, so the calls built on it cannot alter the
    // program's own windows behind the window manager's back.
    return (w && !w->ours) ? w : nullptr;
}
} // namespace

extern "C" BOOL vdMoveForeign(ULONG id, LONG x, LONG y) {
    auto* w = foreignWin(id);
    if (!w) return FALSE;
    // The size is taken before the rectangle is overwritten, so a move keeps it. foreignMoved
    // comes after the write, when the new position is in place.
    LONG cx = w->rect.xRight - w->rect.xLeft, cy = w->rect.yTop - w->rect.yBottom;
    w->rect = RECTL{x, y, x + cx, y + cy};
    vd()->foreignMoved(id);
    return TRUE;
}

extern "C" BOOL vdSizeForeign(ULONG id, LONG cx, LONG cy) {
    auto* w = foreignWin(id);
    if (!w || cx < 0 || cy < 0) return FALSE;
    // The lower-left corner stays put and the window grows up and to the right. A size of zero is
    // accepted, a negative one refused.
    w->rect.xRight = w->rect.xLeft + cx;
    w->rect.yTop = w->rect.yBottom + cy;
    vd()->foreignMoved(id);
    return TRUE;
}

extern "C" BOOL vdRaiseForeign(ULONG id) {
    return foreignWin(id) && vd()->raise(id);
}
extern "C" BOOL vdActivate(ULONG id) {
    // Unlike the raise call, this does not go through foreignWin, so ids of the program's own
    // windows are passed on too.
    return vd() && vd()->activate(id);
}

extern "C" BOOL vdMinimizeForeign(ULONG id, BOOL fMinimize) {
    auto* w = foreignWin(id);
    if (!w) return FALSE;
    w->minimized = fMinimize != FALSE;
    return TRUE;
}

extern "C" BOOL vdShowForeign(ULONG id, BOOL fShow) {
    auto* w = foreignWin(id);
    if (!w) return FALSE;
    w->mapped = fShow != FALSE;
    return TRUE;
}

extern "C" BOOL vdDestroyForeign(ULONG id) {
    return vd() && vd()->destroyForeign(id);
}

extern "C" HWND vdForeignWindow(ULONG id) {
    // Handles belong to the window manager, so none can be given before it has started.
    if (!foreignWin(id) || !core()) return NULLHANDLE;
    return foreignHandle(id);
}

extern "C" void vdMovePointer(LONG x, LONG y) {
    if (vd()) vd()->movePointer(POINTL{x, y});
}
extern "C" void vdPressButton(LONG button) {
    if (vd()) vd()->button(int(button), true);
}
extern "C" void vdReleaseButton(LONG button) {
    if (vd()) vd()->button(int(button), false);
}
extern "C" void vdClick(LONG x, LONG y, LONG button) {
    // The pointer moves first so that the press and release both happen at (x, y).
    vdMovePointer(x, y);
    vdPressButton(button);
    vdReleaseButton(button);
}
extern "C" void vdKey(USHORT fsFlags, USHORT usChar, USHORT usVirtualKey) {
    if (vd()) vd()->key(fsFlags, usChar, usVirtualKey);
}

extern "C" ULONG vdBatchCount(void) {
    return vd() ? vd()->record.batches : 0;
}
extern "C" ULONG vdWindowsTouched(void) {
    return vd() ? vd()->record.touched : 0;
}
extern "C" ULONG vdLastBatchSize(void) {
    return vd() ? vd()->record.lastBatch : 0;
}
extern "C" ULONG vdPresentCount(void) {
    return vd() ? vd()->record.presents : 0;
}
extern "C" ULONG vdCursorChanges(void) {
    return vd() ? vd()->record.cursorChanges : 0;
}
extern "C" BOOL vdCursorIsArrow(void) {
    return vd() && vd()->cursorIsArrow;
}
extern "C" BOOL vdPointerGrabbed(void) {
    return vd() && vd()->grabbed();
}
extern "C" BOOL vdKeyboardGrabbed(void) {
    return vd() && vd()->keyboardGrabbed();
}
extern "C" void vdHoldPointerGrab(ULONG ulUntil) {
    if (vd()) vd()->othersPointerGrabUntil = ulUntil;
}
extern "C" void vdHoldKeyboardGrab(ULONG ulUntil) {
    if (vd()) vd()->othersKeyboardGrabUntil = ulUntil;
}
extern "C" void vdResetRecord(void) {
    if (vd()) vd()->record = VirtualDesktop::Record{};
}

extern "C" ULONG vdTaskEntryCount(void) {
    return vd() ? ULONG(vd()->taskEntries.size()) : 0;
}

extern "C" BOOL vdTaskEntryTitle(ULONG index, PCH pchTitle, ULONG cbTitle) {
    // Refusing a zero cbTitle also keeps cbTitle - 1 below from wrapping to a huge length.
    if (!vd() || index >= vd()->taskEntries.size() || !pchTitle || !cbTitle) return FALSE;
    const std::string& t = vd()->taskEntries[index].title;
    // One byte is kept for the terminator: with cbTitle 5, "Editor" is returned as "Edit".
    size_t n = std::min(t.size(), size_t(cbTitle - 1));
    std::memcpy(pchTitle, t.data(), n);
    pchTitle[n] = 0;
    return TRUE;
}

extern "C" BOOL vdTaskEntryHasIcon(ULONG index) {
    return vd() && index < vd()->taskEntries.size() && vd()->taskEntries[index].hasIcon;
}

extern "C" BOOL vdTaskEntryClose(ULONG index) {
    return vd() && vd()->requestClose(index);
}

extern "C" void vdHoldInstance(PCSZ pszName) {
    if (vd() && pszName) vd()->heldElsewhere.insert(pszName);
}

extern "C" BOOL vdInstanceClaimed(PCSZ pszName) {
    return vd() && pszName && vd()->claimed.count(pszName);
}

extern "C" ULONG vdQueryPixel(LONG x, LONG y) {
    if (!vd()) return 0;
    // Composes the whole desktop for each call, so reading many pixels this way is slow. A point
    // outside it reads as 0.
    Surface s = vd()->composite();
    return s.contains(x, y) ? s.at(x, y) : 0;
}

extern "C" void vdSetMonitors(const RECTL* prcl, ULONG count) {
    if (!vd()) return;
    // A null prcl gives an empty range whatever count says, which clears the list.
    vd()->monitors_.assign(prcl, prcl ? prcl + count : prcl);
}
