// WC_FRAME: the window that stands for the application among the desktop's
// running programs (FCF_TASKLIST, with its icon and title), and whose default
// WM_CLOSE ends the message loop. Frame controls come with the controls.
#include "core/core.h"

#include "gpi/gpi_platform.h"

namespace pm {
namespace {
// Window texts are in the process codepage; the desktop wants UTF-8.
std::string displayTitle(const std::string& text) {
    std::string out;
    // Decode to code points first, then write each one as one to four UTF-8 bytes, according to
    // its size.
    for (char32_t c : decodeCodepageText(0, text.data(), text.size())) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // The lead byte carries the high bits and each following byte six more: U+00E9 becomes
            // C3 A9, and U+20AC, in the next branch, E2 82 AC.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Resends title and icon together, so callers changing either one use it alike. It does nothing
// for a frame without a task entry or native window.
void updateTaskEntry(Window* w) {
    if (!w->taskEntry || !w->native) return;
    core()->backend->setTaskEntry(w->native, displayTitle(w->text), pointerImage(w->icon));
}

MRESULT EXPENTRY frameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = peekWindow(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_CREATE: {
        auto* fcd = static_cast<const FRAMECDATA*>(mp1);
        if (!fcd) return 0;
        w->frameFlags = fcd->flCreateFlags;
        if (w->native) core()->backend->setTitle(w->native, displayTitle(w->text));
        if (w->frameFlags & FCF_ICON) {
            HPOINTER icon = WinLoadPointer(HWND_DESKTOP, fcd->hmodResources, fcd->idResources);
            // Loading is an outside call, so the old w is not relied on afterwards; the window is
            // looked up again.
            if ((w = peekWindow(hwnd)))
                w->icon = w->ownedIcon = icon;
            else
                return 0;
        }
        if ((w->frameFlags & FCF_TASKLIST) && w->native) {
            // Must be set first, because updateTaskEntry returns at once while it is false.
            w->taskEntry = true;
            updateTaskEntry(w);
        }
        return 0;
    }
    case WM_SETICON:
        // ownedIcon stays as it is: an icon the frame loaded itself is still freed at WM_DESTROY
        // after being replaced, while the one set here is not.
        w->icon = HPOINTER(LONGFROMMP(mp1));
        updateTaskEntry(w);
        return MRFROMLONG(TRUE);
    case WM_QUERYICON:
        return MRFROMLONG(w->icon);
    case WM_SETWINDOWPARAMS: {
        MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
        // The default procedure has stored the text by now, so the title and the task entry both
        // get the new one.
        if ((w = peekWindow(hwnd)) && w->native) {
            core()->backend->setTitle(w->native, displayTitle(w->text));
            updateTaskEntry(w);
        }
        return r;
    }
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, 0, 0);
        return 0;
    case WM_DESTROY:
        if (w->taskEntry && w->native) core()->backend->removeTaskEntry(w->native);
        w->taskEntry = false;
        if (w->ownedIcon) {
            HPOINTER icon = w->ownedIcon;
            // The fields let go of the handle before it is destroyed; w->icon is cleared only if
            // it still shows the owned icon, not one set by WM_SETICON.
            w->ownedIcon = NULLHANDLE;
            if (w->icon == icon) w->icon = NULLHANDLE;
            WinDestroyPointer(icon);
        }
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
} // namespace

bool isFrameClass(const WindowClass& cls) {
    return cls.name == "#1";
}

// A dialog frame needs the frame class, its control data and at least one of FCF_TITLEBAR and
// FCF_DLGBORDER; everything else is plain.
NativeKind frameNativeKind(const WindowClass& cls, const void* ctlData) {
    if (!isFrameClass(cls) || !ctlData) return NativeKind::Plain;
    auto* fcd = static_cast<const FRAMECDATA*>(ctlData);
    return (fcd->flCreateFlags & (FCF_TITLEBAR | FCF_DLGBORDER)) ? NativeKind::DialogFrame
                                                                 : NativeKind::Plain;
}

void registerSystemClasses() {
    // Used without a null check: coreStart creates the Core before it calls this.
    Core* c = core();
    auto frame = std::make_shared<WindowClass>();
    frame->name = "#1";
    frame->proc = frameWndProc;
    frame->style = CS_FRAME;
    frame->cbWindowData = 4; // QWL_USER
    c->classes[frame->name] = frame;
}
} // namespace pm
