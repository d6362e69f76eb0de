// The whole program on a virtual desktop, from start-up to Exit, with the
// user doing a bit of everything in between; afterwards LeakSanitizer must
// find no block that nothing points to any more.
#include "app/host.h"
#include "app/startup.h"
#include "shapewin/shapewin.h"
#include "tests/support/program_state.h"

#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// Present when the binary runs under LeakSanitizer (alone or inside ASan).
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

// The character's place on the editor's title bar (as start-up perches it).
constexpr LONG X0 = 200 + (600 - 64) * 20 / 100, Y0 = 150 + 400 - 28;
ULONG editor = 0, other = 0;

void command(void* id) {
    WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(USHORT(reinterpret_cast<uintptr_t>(id))), 0);
}

struct Step {
    ULONG at;
    VDACTION fn;
    void* ctx;
};

const Step script[] = {
    {300, [](void*) { vdActivate(editor); }, nullptr},
    // A stroke on the head.
    {700, [](void*) { vdMovePointer(X0 + 32, Y0 + 105); }, nullptr},
    {710, [](void*) { vdPressButton(1); }, nullptr},
    {720, [](void*) { vdMovePointer(X0 + 40, Y0 + 108); }, nullptr},
    {900, [](void*) { vdReleaseButton(1); }, nullptr},
    // Pokes on the chest, enough to sulk.
    {1000, [](void*) { vdClick(X0 + 32, Y0 + 50, 1); }, nullptr},
    {1200, [](void*) { vdClick(X0 + 32, Y0 + 50, 1); }, nullptr},
    {1400, [](void*) { vdClick(X0 + 32, Y0 + 50, 1); }, nullptr},
    {1600, [](void*) { vdClick(X0 + 32, Y0 + 50, 1); }, nullptr},
    // The menu, closed again with Esc.
    {2000, [](void*) { vdClick(X0 + 32, Y0 + 80, 2); }, nullptr},
    {2100, [](void*) { vdKey(KC_VIRTUALKEY, 0, VK_ESC); }, nullptr},
    {2200, command, reinterpret_cast<void*>(uintptr_t(IDM_LANG_FIRST + 1))},
    {2300, command, reinterpret_cast<void*>(uintptr_t(IDM_OPTIONS))},
    {2400, command, reinterpret_cast<void*>(uintptr_t(IDM_ABOUT))},
    {2500, command, reinterpret_cast<void*>(uintptr_t(IDM_LANG_FIRST))},
    // The window it sits on goes away; another comes.
    {2600, [](void*) { vdDestroyForeign(editor); }, nullptr},
    {3000,
     [](void*) {
         other = vdCreateForeign("Other", 100, 100, 500, 300);
         vdActivate(other);
     },
     nullptr},
    {3600, command, reinterpret_cast<void*>(uintptr_t(IDM_EXIT))},
};

TEST(LeakCheck, StartUpToExitLeavesNoUnreachableMemory) {
    if (!__lsan_do_recoverable_leak_check) GTEST_SKIP() << "not built with LeakSanitizer";
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("perchkin-leak-" + std::to_string(getpid()));
    fs::create_directories(dir); // the language switches write a profile here

    pmUseVirtualDesktop(1024, 768);
    resetProgramState();
    editor = vdCreateForeign("Editor", 200, 150, 600, 400);
    for (const Step& s : script)
        vdAt(s.at, s.fn, s.ctx);
    std::string exe = (dir / "perchkin").string();
    std::vector<char> arg0(exe.begin(), exe.end());
    arg0.push_back('\0');
    char* argv[] = {arg0.data(), nullptr};
    EXPECT_EQ(perchkinMain(1, argv), EXIT_NORMAL);
    EXPECT_GE(vdNow(), 3600u) << "ended before Exit was chosen";
    EXPECT_EQ(hwndHost, NULLHANDLE);
    pmUseDisplay();
    fs::remove_all(dir);

    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
}

} // namespace
