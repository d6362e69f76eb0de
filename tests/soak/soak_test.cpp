// A day of the whole program on the virtual desktop: windows come and go,
// move, maximise and minimise; the user strokes, pokes, opens the menu,
// switches languages and changes the options. Throughout, the reaction state
// stays consistent; after the first minute, memory and the handle tables stay
// flat. ctest runs half an hour (9,000 ticks of 200 ms); PERCHKIN_SOAK_TICKS
// asks for more, 432,000 for a day (see docs/soak.md).
#include "app/host.h"
#include "shared/paths.h"
#include "app/startup.h"
#include "character/anime.h"
#include "character/perch.h"
#include "character/touch.h"
#include "l10n/strings.h"
#include "settings/profile.h"
#include "shapewin/shapewin.h"

#include "core/core.h"
#include "gpi/objects.h"
#include "tests/support/program_state.h"

#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Runs the whole program through perchkinMain on the virtual desktop, driven by a chain of timed
// callbacks. Each step checks the invariants, takes a measurement, then either disturbs the
// foreign windows or plays the user, and schedules the next step. The global soak object carries
// the random generator, the deadline, the counts and the samples between callbacks. Once virtual
// time reaches the deadline, the step posts the exit command instead of scheduling another,
// perchkinMain returns, and the test judges what was collected.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

constexpr ULONG kMinute = 60 * 1000;

// Heap and rss are in bytes; the other fields count entries in the window manager's and the
// graphics tables.
struct Sample {
    size_t heap = 0, rss = 0;
    size_t windows = 0, pointers = 0, timers = 0, queue = 0, dcs = 0, pss = 0, bitmaps = 0;
};

// The sanitizer's function is declared weak, so its address is null when no sanitizer runtime is
// linked in. The C library's own count of allocated bytes is used then.
size_t heapInUse() {
    if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
    return mallinfo2().uordblks;
}

// The second number in statm is the resident set in pages, hence the multiplication by the page
// size. If the file cannot be read the result is 0.
size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

Sample sample() {
    Sample s;
    s.heap = heapInUse();
    s.rss = residentBytes();
    // Without a core the four counts below keep their zeros.
    if (pm::Core* c = pm::core()) {
        s.windows = c->windows.size();
        s.pointers = c->pointers.size();
        s.timers = c->timers.size();
        s.queue = c->queue.size();
    }
    s.dcs = pm::dcTable().size();
    s.pss = pm::psTable().size();
    s.bitmaps = pm::bitmapTable().size();
    return s;
}

struct Soak {
    // The fixed seed gives the same series of random numbers on every run, so a failure can be
    // reproduced.
    std::mt19937 rng{20261215};
    ULONG end = 0;
    std::vector<ULONG> foreign;
    // The baseline, the highest value of each field since then, and the newest sample. The peaks
    // of different fields may come from different moments.
    Sample atMinute, peakAfterMinute, last;
    bool minuteTaken = false;
    long steps = 0, strokes = 0, pokes = 0, menus = 0, switches = 0, options = 0;
    std::string broken; // the first invariant that failed, with the time

    // Gives 0 to n - 1; n must be above 0, as the remainder by zero is undefined.
    int pick(int n) { return int(rng() % unsigned(n)); }
} soak;

// Keeps the first failure only, since later ones may just follow from it. The run goes on, and the
// test looks at the text at the end.
void check(bool ok, const char* what) {
    if (!ok && soak.broken.empty())
        soak.broken = std::string(what) + " at " + std::to_string(vdNow()) + " ms";
}

void checkInvariants() {
    check(animeMode >= MODE_IDLE && animeMode <= MODE_PSYU, "mode in range");
    // The lower bound lets a countdown overshoot zero by up to one tick.
    check(nadeLeft >= -TICK_MS && nadeLeft <= NADE_TIME, "nadeLeft in range");
    check(funiLeft >= -TICK_MS && funiLeft <= FUNI_TIME, "funiLeft in range");
    check(psyuLeft >= -TICK_MS && psyuLeft <= PSYU_TIME, "psyuLeft in range");
    check(nadeSkip >= 0 && nadeSkip <= NADE_SKIP, "nadeSkip in range");
    // Pokes from rest count without the limit check, so only the floor holds.
    check(funiCount >= 0, "funiCount not negative");
    // Stricter than the ranges above: a countdown may be below zero only when its mode is no
    // longer the current one. "Not in the mode, or time left" is how the implication is written
    // here and in the next two checks.
    check(animeMode != MODE_NADE || nadeLeft >= 0, "stroked with time left");
    check(animeMode != MODE_FUNI || funiLeft >= 0, "poked with time left");
    check(animeMode != MODE_PSYU || psyuLeft >= 0, "sulking with time left");
    check(!(headHeld && chestHeld), "head and chest not held at once");
    check(WinIsWindow(0, hwndHost) && WinIsWindow(0, hwndCharacter), "host and character exist");
    check(!perchShown || perchTarget != NULLHANDLE, "shown only on a window");
}

void measure() {
    Sample s = sample();
    soak.last = s;
    if (!soak.minuteTaken) {
        // The first sample at or after 60,000 ms becomes the baseline and the starting peak;
        // earlier ones, taken while the program is still warming up, do not count.
        if (vdNow() >= kMinute) {
            soak.atMinute = soak.peakAfterMinute = s;
            soak.minuteTaken = true;
        }
        return;
    }
    Sample& p = soak.peakAfterMinute;
    p.heap = std::max(p.heap, s.heap);
    p.rss = std::max(p.rss, s.rss);
    p.windows = std::max(p.windows, s.windows);
    p.pointers = std::max(p.pointers, s.pointers);
    p.timers = std::max(p.timers, s.timers);
    p.queue = std::max(p.queue, s.queue);
    p.dcs = std::max(p.dcs, s.dcs);
    p.pss = std::max(p.pss, s.pss);
    p.bitmaps = std::max(p.bitmaps, s.bitmaps);
}

// Where the character is now, on the desktop.
POINTL characterAt(LONG yInPicture) {
    // Window positions count upwards from the bottom left, so yInPicture is a height above the
    // host window's lower edge.
    SWP swp{};
    WinQueryWindowPos(hwndHost, &swp);
    return {swp.x + 32, swp.y + yInPicture};
}

void press1(void*) {
    vdPressButton(1);
}
void release1(void*) {
    vdReleaseButton(1);
}
// The offset travels in the pointer value itself, so there is nothing to allocate or free. The
// character's position is asked for anew on each call, because it may have moved since the stroke
// began.
void wiggle(void* dx) {
    POINTL p = characterAt(106);
    vdMovePointer(p.x + LONG(reinterpret_cast<intptr_t>(dx)), p.y);
}
void escape(void*) {
    vdKey(KC_VIRTUALKEY, 0, VK_ESC);
}

void step(void*);

// vdAt takes an absolute time; this takes a delay from now.
void schedule(ULONG in, VDACTION fn, void* ctx = nullptr) {
    vdAt(vdNow() + in, fn, ctx);
}

void churn() {
    ULONG id;
    // Seven equally likely draws: moving or resizing has two of them, and 6 falls to the default,
    // which raises a window.
    switch (soak.pick(7)) {
    case 0: // a new window, usually activated
        // The cap of eight keeps the desktop from filling up over a long run, which would look
        // like growth in the samples.
        if (soak.foreign.size() < 8) {
            id = vdCreateForeign("Window", soak.pick(900), soak.pick(700), 50 + soak.pick(900),
                                 30 + soak.pick(700));
            soak.foreign.push_back(id);
            if (soak.pick(4)) vdActivate(id);
        }
        break;
    case 1: // one goes away
        if (!soak.foreign.empty()) {
            size_t i = size_t(soak.pick(int(soak.foreign.size())));
            vdDestroyForeign(soak.foreign[i]);
            // The id is dropped together with the window, so no later draw can name a destroyed
            // one.
            soak.foreign.erase(soak.foreign.begin() + long(i));
        }
        break;
    case 2:
    case 3: // moved or resized, sometimes off the screen or to fill it
        if (!soak.foreign.empty()) {
            id = soak.foreign[size_t(soak.pick(int(soak.foreign.size())))];
            // Half the draws move the window, to x from -200 to 1199 and y from -200 to 899 on a
            // desktop of 1024 by 768. A third resize it, and the remaining sixth make it cover the
            // whole desktop.
            if (soak.pick(2))
                vdMoveForeign(id, soak.pick(1400) - 200, soak.pick(1100) - 200);
            else if (soak.pick(3))
                vdSizeForeign(id, 10 + soak.pick(1100), 10 + soak.pick(800));
            else
                vdMoveForeign(id, 0, 0), vdSizeForeign(id, 1024, 768);
        }
        break;
    case 4: // activation changes, or none is active
        if (!soak.foreign.empty() && soak.pick(5))
            vdActivate(soak.foreign[size_t(soak.pick(int(soak.foreign.size())))]);
        else
            vdActivate(0);
        break;
    case 5:
        if (!soak.foreign.empty()) {
            id = soak.foreign[size_t(soak.pick(int(soak.foreign.size())))];
            vdMinimizeForeign(id, soak.pick(2));
        }
        break;
    default:
        if (!soak.foreign.empty())
            vdRaiseForeign(soak.foreign[size_t(soak.pick(int(soak.foreign.size())))]);
        break;
    }
}

void user() {
    POINTL p;
    switch (soak.pick(5)) {
    case 0: // a stroke: press on the head, move a few times, let go
        soak.strokes++;
        p = characterAt(106);
        vdMovePointer(p.x, p.y);
        // The press comes after 10 ms, the six moves from 40 to 190 ms, alternately 8 pixels right
        // and left of the centre, and the release at 250 ms. The next step is at least 300 ms
        // away, so the stroke is over before anything else is scripted.
        schedule(10, press1);
        for (int i = 1; i <= 6; i++)
            schedule(10 + 30 * ULONG(i), wiggle, reinterpret_cast<void*>(intptr_t(i % 2 ? 8 : -8)));
        schedule(250, release1);
        break;
    case 1: // pokes, sometimes enough to sulk
        soak.pokes++;
        p = characterAt(52);
        // Two times in three a single poke, otherwise 25 in a row.
        for (int i = soak.pick(3) ? 1 : 25; i > 0; i--)
            vdClick(p.x, p.y, 1);
        break;
    case 2: // the menu, closed again
        soak.menus++;
        p = characterAt(80);
        vdClick(p.x, p.y, 2);
        // Escape comes before the next step can, so the menu is not left open under the next
        // action.
        schedule(100, escape);
        break;
    case 3:
        // Without languages there is nothing to choose, and pick(0) would divide by zero.
        if (langGetCount() > 0) {
            soak.switches++;
            WinPostMsg(hwndHost, WM_COMMAND,
                       MPFROMSHORT(USHORT(IDM_LANG_FIRST + soak.pick(int(langGetCount())))), 0);
        }
        break;
    default: // new options, taken as the dialog takes them
        soak.options++;
        // The options are written straight into the program's globals, the ratio from 0 to 100.
        // The dialog is then opened and left with Escape, so that its windows are made and
        // destroyed during the run as well.
        posRatio = soak.pick(101);
        useMsg = soak.pick(2);
        WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(USHORT(IDM_OPTIONS)), 0);
        schedule(100, escape);
        break;
    }
}

void step(void*) {
    soak.steps++;
    checkInvariants();
    measure();
    // Returning without scheduling ends the chain; the posted command lets the program leave
    // through its own message loop.
    if (vdNow() >= soak.end) {
        WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(USHORT(IDM_EXIT)), 0);
        return;
    }
    if (soak.pick(2))
        churn();
    else
        user();
    // The next step follows 300 to 3299 ms later. The lower limit must stay above the 250 ms a
    // stroke takes.
    schedule(300 + ULONG(soak.pick(3000)), step);
}

TEST(Soak, ADayOfVirtualTimeStaysFlat) {
    long ticks = 9000;
    // At least 600 ticks, which at 200 ms are two minutes, so the run gets past the first minute
    // and has samples to compare with it. Text that is not a number reads as 0 and also gives 600.
    if (const char* env = std::getenv("PERCHKIN_SOAK_TICKS"))
        ticks = std::max(600L, std::atol(env));
    soak.end = ULONG(ticks) * TICK_MS;

    namespace fs = std::filesystem;
    // The process id in the name keeps runs at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("perchkin-soak-" + std::to_string(getpid()));
    fs::create_directories(dir);
    pmUseVirtualDesktop(1024, 768);
    resetProgramState();
    ULONG first = vdCreateForeign("Editor", 200, 150, 600, 400);
    soak.foreign.push_back(first);
    // Activates the editor window before the first step at 500 ms, while it is still certain to be
    // the first in the list; later steps may remove it.
    vdAt(
        100, [](void*) { vdActivate(soak.foreign[0]); }, nullptr);
    vdAt(500, step, nullptr);
    std::string exe = (dir / "perchkin").string();
    // argv needs writable characters, so the path is copied into a vector and its terminating zero
    // added by hand.
    std::vector<char> arg0(exe.begin(), exe.end());
    arg0.push_back('\0');
    char* argv[] = {arg0.data(), nullptr};
    EXPECT_EQ(perchkinMain(1, argv), EXIT_NORMAL);
    // The virtual time is read before the real display is chosen again.
    const ULONG ended = vdNow();
    pmUseDisplay();
    fs::remove_all(dir);

    EXPECT_EQ(soak.broken, "");
    EXPECT_GE(ended, soak.end);
    // Stops here if no baseline was taken, because the limits below would then be measured from
    // zeros.
    ASSERT_TRUE(soak.minuteTaken);
    const Sample &m = soak.atMinute, &p = soak.peakAfterMinute, &l = soak.last;
    std::printf("soak: %ld ticks, %ld steps: %ld strokes, %ld pokes, %ld menus, %ld language "
                "switches, %ld option changes\n",
                ticks, soak.steps, soak.strokes, soak.pokes, soak.menus, soak.switches,
                soak.options);
    std::printf("soak: heap at 1 min %zu, peak after %zu, at the end %zu bytes\n", m.heap, p.heap,
                l.heap);
    // Resident memory is printed for the reader only; no limit below uses it.
    std::printf("soak: RSS at 1 min %zu, peak after %zu, at the end %zu bytes\n", m.rss, p.rss,
                l.rss);
    std::printf("soak: handles at 1 min / peak after: windows %zu/%zu, pointers %zu/%zu, "
                "timers %zu/%zu, DCs %zu/%zu, PSs %zu/%zu, bitmaps %zu/%zu, queue %zu/%zu\n",
                m.windows, p.windows, m.pointers, p.pointers, m.timers, p.timers, m.dcs, p.dcs,
                m.pss, p.pss, m.bitmaps, p.bitmaps, m.queue, p.queue);
    // Flat: what the first minute needed, plus room for one menu or window more.
    EXPECT_LE(p.heap, m.heap + (2u << 20));
    EXPECT_LE(p.windows, m.windows + 64);
    EXPECT_LE(p.pointers, m.pointers + 4);
    EXPECT_LE(p.timers, m.timers + 2);
    EXPECT_LE(p.dcs, m.dcs + 4);
    EXPECT_LE(p.pss, m.pss + 4);
    EXPECT_LE(p.bitmaps, m.bitmaps + 8);
    // The queue has a fixed limit, not one relative to the first minute.
    EXPECT_LE(p.queue, 256u);
}

} // namespace
