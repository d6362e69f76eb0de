// The real start-up on the virtual desktop: the order of profile, languages
// and pictures, the error path with its exit code, and a run that ends
// through Exit.
#include "app/host.h"
#include "shared/paths.h"
#include "app/startup.h"
#include "shared/words.h"
#include "character/perch.h"
#include "character/pictures.h"
#include "l10n/langchoice.h"
#include "l10n/langfile.h"

#include "dos/resources.h"

#include <pm/dlg.h>
#include <pm/dos.h>
#include <pm/prf.h>
#include <pm/resdata.h>
#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "perchkin-start-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        root_ = tmpl;
        exe_ = (root_ / "perchkin").string();
        pmUseVirtualDesktop(1024, 768);
        pmDosSetProcessCp(850);
        wordsReset(); // each run reads its own words
    }
    void TearDown() override {
        for (const Hidden& h : hidden_)
            pmRegisterResource(RT_BITMAP, h.id, h.data, static_cast<ULONG>(h.size));
        pmDosSetProcessCp(0);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Takes a picture away until the end of the test.
    void hidePicture(ULONG id) {
        Hidden h{id, nullptr, 0};
        ASSERT_TRUE(pm::findResource(RT_BITMAP, id, h.data, h.size));
        pmUnregisterResource(RT_BITMAP, id);
        hidden_.push_back(h);
    }
    void writeProfileLang(const char* lang) {
        HAB hab = WinInitialize(0);
        HINI hini = PrfOpenProfile(hab, (root_ / "perchkin.ini").c_str());
        ASSERT_NE(hini, NULLHANDLE);
        PrfWriteProfileString(hini, "perchkin", "LANG", lang);
        PrfCloseProfile(hini);
        WinTerminate(hab);
    }
    int run(std::vector<const char*> words) {
        words.insert(words.begin(), exe_.c_str());
        std::vector<char*> argv;
        for (const char* w : words)
            argv.push_back(const_cast<char*>(w));
        argv.push_back(nullptr);
        return perchkinMain(static_cast<int>(words.size()), argv.data());
    }
    // Whatever box is open at ms: its caption and text, then Enter closes it.
    void readBoxAt(ULONG ms) {
        box_ = Box{};
        vdAt(
            ms,
            [](void* ctx) {
                Box* b = static_cast<Box*>(ctx);
                HWND ok = WinQueryFocus(HWND_DESKTOP);
                HWND box = WinQueryWindow(ok, QW_PARENT);
                char buf[128] = "";
                WinQueryWindowText(box, sizeof buf, buf);
                b->caption = buf;
                WinQueryWindowText(WinQueryWindow(box, QW_TOP), sizeof buf, buf);
                b->text = buf;
                b->shown++;
                vdKey(KC_VIRTUALKEY, 0, VK_ENTER);
            },
            &box_);
    }

    struct Hidden {
        ULONG id;
        const uint8_t* data;
        size_t size;
    };
    struct Box {
        int shown = 0;
        std::string caption, text;
    };
    Box box_;
    std::vector<Hidden> hidden_;
    fs::path root_;
    std::string exe_;
};

struct BoxCase {
    const char* profileLang; // null: no profile at all
    std::vector<const char*> words;
    const char* text;
};

TEST_F(Startup, MissingPictureShowsTheLocalisedBoxAndEndsWithOne) {
    hidePicture(23);
    const BoxCase cases[] = {
        {nullptr, {}, "failed to load Bitmaps"},
        {nullptr, {"idle", "DE"}, "Die Bilder konnten nicht geladen werden"},
        {"de", {}, "Die Bilder konnten nicht geladen werden"},
        {"de", {"en"}, "failed to load Bitmaps"},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        if (c.profileLang) writeProfileLang(c.profileLang);
        pmUseVirtualDesktop(1024, 768);
        readBoxAt(100);
        EXPECT_EQ(run(c.words), EXIT_PICTURES);
        EXPECT_EQ(box_.shown, 1);
        EXPECT_EQ(box_.caption, "perchkin");
        EXPECT_EQ(box_.text, c.text);
        // The languages were loaded, then let go again.
        EXPECT_EQ(langCount, 0);
        EXPECT_FALSE(picturesComplete());
        // None of the program's windows ever existed.
        EXPECT_EQ(vdTaskEntryCount(), 0u);
        EXPECT_EQ(hwndHost, NULLHANDLE);
    }
    EXPECT_EQ(idlePriority, 1); // read, but never applied on this path
}

struct RunState {
    ULONG tasks = 0;
    char title[64] = "";
    BOOL characterShown = FALSE;
    LONG languages = 0;
    LONG fullRedraw = -1;
};

TEST_F(Startup, RunsUntilExitAndTearsEverythingDown) {
    RunState seen;
    vdAt(
        1000,
        [](void* ctx) {
            RunState* s = static_cast<RunState*>(ctx);
            s->tasks = vdTaskEntryCount();
            vdTaskEntryTitle(0, s->title, sizeof s->title);
            s->characterShown = perchShown;
            s->languages = langCount;
            s->fullRedraw = fullRedraw;
            WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_EXIT), 0);
        },
        &seen);
    ULONG foreign = vdCreateForeign("Editor", 200, 200, 400, 300);
    vdActivate(foreign);
    readBoxAt(1500);
    EXPECT_EQ(run({"Part"}), EXIT_NORMAL);
    EXPECT_EQ(box_.shown, 0);
    EXPECT_EQ(seen.tasks, 1u);
    EXPECT_STREQ(seen.title, "perchkin");
    EXPECT_TRUE(seen.characterShown);
    EXPECT_GE(seen.languages, 8);
    EXPECT_EQ(seen.fullRedraw, 0);
    // Shutdown released the windows, the pictures and the languages.
    EXPECT_EQ(hwndHost, NULLHANDLE);
    EXPECT_EQ(hwndCharacter, NULLHANDLE);
    EXPECT_EQ(hwndBalloon, NULLHANDLE);
    EXPECT_FALSE(picturesComplete());
    EXPECT_EQ(langCount, 0);
    EXPECT_EQ(vdTaskEntryCount(), 0u);
    // The settings are not written at shutdown.
    EXPECT_FALSE(fs::exists(root_ / "perchkin.ini"));
}

} // namespace

namespace {

// Another process of this user already holds the instance on this desktop:
// one line, code 0, and nothing of the program is made or read.
TEST_F(Startup, ASecondInstanceSaysSoAndEndsWithZero) {
    vdHoldInstance("PERCHKIN");
    readBoxAt(500);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run({"idle"}), EXIT_NORMAL);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "perchkin: Perchkin is already running on this display\n");
    EXPECT_EQ(box_.shown, 0);
    EXPECT_EQ(vdTaskEntryCount(), 0u);
    EXPECT_EQ(hwndHost, NULLHANDLE);
    EXPECT_EQ(langCount, 0);

    // The first one holds it for as long as it runs.
    pmUseVirtualDesktop(1024, 768);
    vdAt(500, [](void*) { WinPostMsg(hwndHost, WM_COMMAND, MPFROMSHORT(IDM_EXIT), 0); }, nullptr);
    EXPECT_EQ(run({}), EXIT_NORMAL);
    EXPECT_TRUE(vdInstanceClaimed("PERCHKIN"));
}

TEST_F(Startup, WithoutADisplayOneLineAndCodeTwo) {
    const char* display = std::getenv("DISPLAY");
    std::string saved = display ? display : "";
    pmUseDisplay();
    struct Case {
        const char* display;
        const char* line;
    } cases[] = {
        {nullptr, "perchkin: no display to run on (DISPLAY is not set)\n"},
        {":9999", "perchkin: cannot open the display \":9999\"\n"},
    };
    for (const Case& c : cases) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run({"idle"}), EXIT_WINDOWS);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    }
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace
