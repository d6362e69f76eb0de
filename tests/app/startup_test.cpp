// The real start-up on the virtual desktop: the order of profile, languages
// and pictures, the error path with its exit code, and a run that ends
// through Exit.
#include "app/host.h"
#include "app/paths.h"
#include "app/startup.h"
#include "app/words.h"
#include "character/perch.h"
#include "character/pictures.h"
#include "l10n/langchoice.h"
#include "l10n/langfile.h"

#include "dos/resources.h"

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
        fullRedraw = 1;
        idlePriority = 0;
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
        ::testing::internal::CaptureStderr();
        int rc = perchkinMain(static_cast<int>(words.size()), argv.data());
        stderr_ = ::testing::internal::GetCapturedStderr();
        return rc;
    }

    struct Hidden {
        ULONG id;
        const uint8_t* data;
        size_t size;
    };
    std::vector<Hidden> hidden_;
    fs::path root_;
    std::string exe_;
    std::string stderr_;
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
        EXPECT_EQ(run(c.words), EXIT_PICTURES);
        EXPECT_EQ(stderr_, std::string("perchkin: ") + c.text + "\n");
        // The languages were loaded, then let go again.
        EXPECT_EQ(langCount, 0);
        EXPECT_FALSE(picturesComplete());
        // Nothing of the window layer ever reached the desktop.
        EXPECT_EQ(vdTaskEntryCount(), 0u);
        EXPECT_EQ(vdBatchCount(), 0u);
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
    EXPECT_EQ(run({"Part"}), EXIT_NORMAL);
    EXPECT_EQ(stderr_, "");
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
