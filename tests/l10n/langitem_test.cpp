// The Language submenu's items: each language's name drawn in a face that
// has its characters, whatever face the current language uses.
#include "app/host.h"
#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "l10n/menu.h"
#include "text/unifont.h"
#include "text/unitext.h"

#include "../l10n/langdir.h"
#include "tests/support/program_state.h"
#include "virtual_session.h"

#include <pm/dos.h>
#include <pm/gpi.h>
#include <pm/menu.h>
#include <pm/virtual.h>
#include <pm/win.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const UNASSIGNED = "\xCD\xB8"; // U+0378: every face draws its missing-glyph box
const LONG WIN_CX = 300, WIN_CY = 60;
const LONG PREFILL = 0x00FF00FF; // a colour no menu uses

class LanguageItems : public VirtualSession {
  protected:
    LanguageItems() : VirtualSession(800, 600) {}
    void SetUp() override {
        pmDosSetProcessCp(850);
        VirtualSession::SetUp();
        owner = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "owner", 0, 0, 0, WIN_CX, WIN_CY,
                                NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ps = WinGetPS(owner);
        GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
        dir.write("el.txt",
                  "LANG_NAME=\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\n"
                  "FONT=DejaVu Sans\n"); // Ελληνικά
        dir.write("en.txt", "LANG_NAME=English\nFONT=DejaVu Sans\n");
        // The first name cannot be selected; the second draws Japanese.
        dir.write("ja.txt", "LANG_NAME=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n" // 日本語
                            "FONT=No Such Face,WenQuanYi Micro Hei\n");
        dir.write("ko.txt",
                  "LANG_NAME=\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\n"); // 한국어, built-in faces
        // U+3000 draws no pels in any face: nothing passes.
        dir.write("xx.txt", "LANG_NAME=\xE3\x80\x80\xE3\x80\x80\n");
        dir.write("zh_TW.txt",
                  "LANG_NAME=\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87\n" // 繁體中文
                  "FONT=Droid Sans Fallback\n");
        const char* argv[] = {"perchkin", "en"};
        langLoad(dir.dir().c_str(), "", 2, argv);
        ASSERT_STREQ(uniFaceName, "DejaVu Sans"); // no CJK in it
    }
    void TearDown() override {
        resetProgramState();
        pmDosSetProcessCp(0);
        WinReleasePS(ps);
        WinDestroyWindow(owner);
        VirtualSession::TearDown();
    }

    static LONG item(const char* lang) { return IDM_LANG_FIRST + langIndexOf(lang); }
    static const char* name(const char* lang) { return langTable[langIndexOf(lang)].langName; }

    OWNERITEM ownerItem(LONG id, const char* text, RECTL rcl) {
        OWNERITEM oi = {};
        oi.hwnd = owner;
        oi.idItem = id;
        oi.rclItem = rcl;
        oi.hItem = reinterpret_cast<uintptr_t>(text);
        return oi;
    }
    RECTL measure(LONG id, const char* text) {
        OWNERITEM oi = ownerItem(id, text, {});
        BOOL handled = FALSE;
        menuOwnerItem(WM_MEASUREITEM, &oi, &handled);
        EXPECT_TRUE(handled);
        return oi.rclItem;
    }
    // The whole window after drawing one item at the bottom left of it.
    std::vector<LONG> draw(LONG id, const char* text, RECTL rcl = {0, 0, WIN_CX, 30}) {
        RECTL all = {0, 0, WIN_CX, WIN_CY};
        WinFillRect(ps, &all, PREFILL);
        OWNERITEM oi = ownerItem(id, text, rcl);
        BOOL handled = FALSE;
        menuOwnerItem(WM_DRAWITEM, &oi, &handled);
        EXPECT_TRUE(handled);
        std::vector<LONG> pels;
        for (LONG y = 0; y < WIN_CY; y++)
            for (LONG x = 0; x < WIN_CX; x++)
                pels.push_back(pel(x, y));
        return pels;
    }
    LONG pel(LONG x, LONG y) {
        POINTL pt = {x, y};
        return GpiQueryPel(ps, &pt);
    }

    LangDir dir;
    HWND owner = NULLHANDLE;
    HPS ps = NULLHANDLE;
};

TEST_F(LanguageItems, EachNameGetsAFaceThatDrawsItOrTheCurrentOne) {
    struct Case {
        const char* lang;
        const char* face; // null: the current face
    } const cases[] = {
        {"en", nullptr},
        {"el", nullptr}, // the current face draws Greek
        {"ja", "WenQuanYi Micro Hei"},
        {"zh_TW", "Droid Sans Fallback"},
        {"xx", nullptr}, // no face draws it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        const char* face = uniLangFace(langIndexOf(c.lang));
        if (c.face)
            EXPECT_STREQ(face, c.face);
        else
            EXPECT_EQ(face, uniFaceName);
    }
    EXPECT_NE(uniLangFace(langIndexOf("ko")), uniFaceName);
    EXPECT_EQ(uniLangFace(-1), uniFaceName);
    EXPECT_EQ(uniLangFace(langCount), uniFaceName);

    // With Japanese current, its own face draws the name: nothing else is needed.
    langSwitch(langIndexOf("ja"));
    EXPECT_EQ(uniLangFace(langIndexOf("ja")), uniFaceName);
}

TEST_F(LanguageItems, CjkNamesAreDrawnAsTheirCharactersNotAsBoxes) {
    for (const char* lang : {"ja", "ko", "zh_TW"}) {
        SCOPED_TRACE(lang);
        const char* text = name(lang);
        // As the current face alone draws it: the boxes, as many as characters.
        std::string boxes;
        for (size_t i = 0; i < std::strlen(text); i += 3)
            boxes += UNASSIGNED;
        ASSERT_EQ(draw(0, text), draw(0, boxes.c_str()));

        // The language's item: every character differs from the box of the
        // same face, and shows some pels.
        LONG id = item(lang);
        std::vector<LONG> box = draw(id, UNASSIGNED);
        for (size_t i = 0; i < std::strlen(text); i += 3) {
            SCOPED_TRACE(i);
            std::string one(text + i, 3);
            std::vector<LONG> drawn = draw(id, one.c_str());
            EXPECT_NE(drawn, box);
            EXPECT_NE(drawn, draw(id, ""));
        }
    }
}

TEST_F(LanguageItems, MeasuredSizeHoldsTheDrawnName) {
    for (const char* lang : {"ja", "ko", "zh_TW", "el"}) {
        SCOPED_TRACE(lang);
        LONG id = item(lang);
        RECTL m = measure(id, name(lang));
        ASSERT_GT(m.xRight, 30);
        ASSERT_LE(m.yTop, WIN_CY);
        // Drawn in exactly the measured rectangle, nothing spills out of it.
        std::vector<LONG> pels = draw(id, name(lang), m);
        LONG back = GpiQueryRGBColor(ps, 0, SYSCLR_MENU);
        LONG right = -1;
        for (LONG y = 0; y < WIN_CY; y++) {
            for (LONG x = 0; x < WIN_CX; x++) {
                LONG p = pels[size_t(y * WIN_CX + x)];
                bool inside = x < m.xRight && y < m.yTop;
                if (!inside)
                    ASSERT_EQ(p, PREFILL) << x << "," << y;
                else if (p != back && x > right)
                    right = x;
            }
        }
        // The text reaches near its measured end: the width is the name's own.
        EXPECT_GT(right, m.xRight - 30 + 24 - 8);
        EXPECT_LT(right, m.xRight - 30 + 24 + 1);
    }
}

TEST_F(LanguageItems, FacesAreProbedOncePerRun) {
    const char* langs[] = {"el", "en", "ja", "ko", "xx", "zh_TW"};
    ULONG before = probeCount;
    for (const char* lang : langs) {
        measure(item(lang), name(lang));
        draw(item(lang), name(lang));
    }
    EXPECT_GT(probeCount, before);
    // The menu opened again: measured and drawn without a probe.
    before = probeCount;
    for (const char* lang : langs) {
        measure(item(lang), name(lang));
        draw(item(lang), name(lang));
    }
    EXPECT_EQ(probeCount, before);

    // Another current face: only whether it draws each name is asked, once.
    langSwitch(langIndexOf("ja"));
    before = probeCount;
    for (const char* lang : langs)
        measure(item(lang), name(lang));
    EXPECT_EQ(probeCount, before + ULONG(std::size(langs)));
    before = probeCount;
    for (const char* lang : langs)
        draw(item(lang), name(lang));
    EXPECT_EQ(probeCount, before);
}

} // namespace
