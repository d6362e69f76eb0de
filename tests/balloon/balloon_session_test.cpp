// The balloon on a virtual desktop: the character is stroked and speaks
// Japanese beside itself, in the face chosen for Japanese.
#include "tests/app/host_fixture.h"

#include "harness/harness.h"
#include "balloon/balloon.h"
#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "text/unifont.h"

#include <pm/virtual.h>

#include <fontconfig/fontconfig.h>

#include <sstream>
#include <string>

namespace {

// The first face of a language's FONT list that fontconfig has: the one the
// language is drawn in, whichever fonts the machine has.
std::string firstInstalledFace(const std::string& faces) {
    std::stringstream list(faces);
    for (std::string face; std::getline(list, face, ',');) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        bool installed = fonts && fonts->nfont > 0;
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        if (installed) return face;
    }
    return "";
}

class BalloonOnTheDesktop : public HostFixture {
  protected:
    void TearDown() override {
        HostFixture::TearDown();
        resetProgramState();
    }
};

TEST_F(BalloonOnTheDesktop, SpeaksJapaneseBesideTheCharacter) {
    langLoad((std::string(PERCHKIN_BIN_DIR) + "/lang/").c_str(), "ja", 0, nullptr);
    ASSERT_STREQ(langCurrentName(), "ja");
    // Not the first face of the list when that is missing (the test fonts
    // have no Noto CJK), but the first one installed.
    EXPECT_EQ(uniFaceName, firstInstalledFace(langTable[langCurrent].font));

    ULONG editor = vdCreateForeign("Editor", 200, 150, 600, 400);
    vdActivate(editor);
    vdRunFor(400);
    SWP ch{};
    WinQueryWindowPos(hwndCharacter, &ch);
    ASSERT_TRUE(piecesVisible(hwndCharacter));

    // Stroke the head until the fourth counted stroke adds its second line.
    vdMovePointer(ch.x + 32, ch.y + 105);
    vdPressButton(1);
    vdRunUntilIdle();
    for (int i = 0; i < 64 && cNade < 4; i++) {
        vdMovePointer(ch.x + 28 + (i % 2) * 8, ch.y + 104 + (i % 3));
        vdRunUntilIdle();
    }
    vdReleaseButton(1);
    vdRunFor(200);
    ASSERT_EQ(cNade, 4);
    ASSERT_TRUE(fBalloonShown);
    ASSERT_TRUE(piecesVisible(hwndBalloon));

    // Right of the character (it stands in the left half), tops level.
    SWP b{};
    WinQueryWindowPos(hwndBalloon, &b);
    EXPECT_EQ(b.x, ch.x + ch.cx);
    EXPECT_EQ(b.y, ch.y + 16);

    // The desktop shows the canvas where the balloon stands, with dark text
    // in the message area and the white box around it.
    pm::Surface desktop = pm::currentVirtualDesktop()->composite();
    int ink = 0, wrong = 0;
    for (LONG y = 0; y < BALLOON_CY; ++y)
        for (LONG x = 0; x < BALLOON_CX; ++x) {
            POINTL p{x, y};
            LONG want = GpiQueryPel(hpsBalloon, &p);
            if (want == 0x0000FF) continue; // cut away
            ULONG got = desktop.at(b.x + x, b.y + y);
            wrong += got != ULONG(want);
            bool inArea = x >= 6 && x < 154 && y >= 8 && y < 94;
            if (inArea && got != 0xFFFFFFu) ink++;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(ink, 200);
    EXPECT_TRUE(vdWritePng("balloon-ja.png"));
}

} // namespace
