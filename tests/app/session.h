// The real program on the virtual desktop: perchkinMain with scripted
// actions at virtual times, an editor window to perch on, and a profile in a
// temporary directory.
#pragma once

#include "app/host.h"
#include "app/startup.h"
#include "character/anime.h"
#include "character/perch.h"
#include "character/touch.h"
#include "l10n/menu.h"
#include "settings/profile.h"
#include "shapewin/shapewin.h"
#include "tests/support/program_state.h"

#include <pm/dos.h>
#include <pm/menu.h>
#include <pm/prf.h>
#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Session : public ::testing::Test {
  protected:
    static constexpr LONG EDITOR_X = 200, EDITOR_Y = 150, EDITOR_CX = 600, EDITOR_CY = 400;

    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "perchkin-session-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        root_ = tmpl;
        exe_ = root_ + "/perchkin";
        pmUseVirtualDesktop(1024, 768);
        pmDosSetProcessCp(850);
        // Each test is a new process as far as the program can tell.
        resetProgramState();
        ULONG editor = vdCreateForeign("Editor", EDITOR_X, EDITOR_Y, EDITOR_CX, EDITOR_CY);
        vdActivate(editor);
    }
    void TearDown() override {
        pmDosSetProcessCp(0);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Runs fn when the virtual clock reaches ms, inside whatever loop waits then.
    static void at(ULONG ms, std::function<void()> fn) {
        auto* heap = new std::function<void()>(std::move(fn));
        vdAt(
            ms,
            [](void* p) {
                std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
                (*f)();
            },
            heap);
    }
    // The program from start-up to exit code; Exit is chosen at exitAt.
    int run(ULONG exitAt, std::vector<const char*> words = {}) {
        // The previous run's WinTerminate took its window classes along.
        fRegionClass = FALSE;
        at(exitAt, [] { WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_EXIT), 0); });
        words.insert(words.begin(), exe_.c_str());
        std::vector<char*> argv;
        for (const char* w : words)
            argv.push_back(const_cast<char*>(w));
        argv.push_back(nullptr);
        return perchkinMain(static_cast<int>(words.size()), argv.data());
    }
    // The character's head on the desktop.
    static POINTL head() {
        SWP swp{};
        WinQueryWindowPos(hwndCharacter, &swp);
        return POINTL{swp.x + 32, swp.y + 105};
    }
    static POINTL itemCentre(HWND menu, USHORT id) {
        RECTL r{};
        WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), &r);
        SWP swp{};
        WinQueryWindowPos(menu, &swp);
        return POINTL{swp.x + (r.xLeft + r.xRight) / 2, swp.y + (r.yBottom + r.yTop) / 2};
    }
    static void clickItem(HWND menu, USHORT id) {
        POINTL p = itemCentre(menu, id);
        vdClick(p.x, p.y, 1);
    }
    std::string profileString(const char* key) {
        HAB hab = WinInitialize(0);
        HINI hini = PrfOpenProfile(hab, (root_ + "/perchkin.ini").c_str());
        char buf[64] = "";
        if (hini) PrfQueryProfileString(hini, "perchkin", key, "", buf, sizeof buf);
        if (hini) PrfCloseProfile(hini);
        WinTerminate(hab);
        return buf;
    }
    LONG profileLong(const char* key, LONG dflt) {
        HAB hab = WinInitialize(0);
        HINI hini = PrfOpenProfile(hab, (root_ + "/perchkin.ini").c_str());
        LONG value = dflt;
        ULONG cb = sizeof value;
        if (hini && !PrfQueryProfileData(hini, "perchkin", key, &value, &cb)) value = dflt;
        if (hini) PrfCloseProfile(hini);
        WinTerminate(hab);
        return value;
    }
    bool profileExists() const { return std::filesystem::exists(root_ + "/perchkin.ini"); }

    std::string root_;
    std::string exe_;
};
