/*
 * Holds the table of measured operations, each a pair of functions: prepare brings the scene to a
 * known state and run does the one thing to be measured. The tick operations set the animation
 * counter or the active window first and then let one timer period pass, while the others call the
 * language, balloon or mask code directly. The scene must be open before they run, because they
 * work on its windows and presentation spaces.
 */
#include "ops.h"

#include "scene.h"

#include "app/host.h"
#include "shared/words.h"
#include "balloon/balloon.h"
#include "character/pictures.h"
#include "l10n/langchoice.h"
#include "shapewin/shapewin.h"
#include "shapewin/span.h"

namespace bench {

namespace {

int blinkPhase = 0;
// Even phases close the eyes and odd ones open them. Both blink operations share the phase, so an
// odd number of runs in one makes the other begin with opening.
void armBlink() { (blinkPhase++ % 2 == 0) ? armBlinkClose() : armBlinkOpen(); }

// The size field has to be set before the query. The span is freed inside the measured run, so its
// release is part of the figure.
void parseOf(HPS hps, HBITMAP hbm) {
    BITMAPINFOHEADER2 hdr{};
    hdr.cbFix = sizeof hdr;
    GpiQueryBitmapInfoHeader(hbm, &hdr);
    freeSpan(parseMask(hps, &hdr));
}

LONG english() { return languageIndex("en"); }

const std::vector<Op> table = {
    {"idle-tick", "perch + animeTimer, perched, nothing changed, no blink", false,
     [] { armIdle(); }, [] { tick(); }},
    {"blink-full", "a tick that closes or opens the eyes, \"full\" redraw", false,
     [] {
         fullRedraw = 1;
         armBlink();
     },
     [] { tick(); }},
    {"blink-part", "a tick that closes or opens the eyes, \"part\" redraw", false,
     [] {
         fullRedraw = 0;
         armBlink();
     },
     [] { tick(); }},
    {"move", "a tick after another window became active: character and balloon move", false,
     [] {
         armIdle();
         switchActive();
     },
     [] { tick(); }},
    {"langswitch-ja", "langSwitch from English to Japanese (font choice)", true,
     [] { langSwitch(english()); }, [] { langSwitch(languageIndex("ja")); }},
    {"balloon-print", "balloonPrint of a stroke line in English, on an empty balloon", true,
     [] {
         langSwitch(english());
         balloonClear();
     },
     [] { balloonPrint(STR_B_NADE1); }},
    {"balloon-print-ja", "balloonPrint of a stroke line in Japanese, on an empty balloon", true,
     [] {
         langSwitch(languageIndex("ja"));
         balloonClear();
     },
     [] { balloonPrint(STR_B_NADE1); }},
    {"parsemask-character", "parseMask of the resting picture", false, [] {},
     [] { freeSpan(parseMask(characterPS(), characterHeader())); }},
    {"parsemask-balloon", "parseMask of the balloon canvas", false, [] {},
     [] { parseOf(hpsBalloon, hbmBalloon); }},
};

} // namespace

const std::vector<Op>& ops() { return table; }

// The pointer stays valid for the life of the program, since the table is constant; an unknown
// name gives nullptr.
const Op* findOp(const std::string& name) {
    for (const Op& op : table)
        if (name == op.name) return &op;
    return nullptr;
}

LONG languageIndex(const char* name) { return langIndexOf(name); }

unsigned long facePieces() {
    auto* shape = static_cast<PSHAPEINFO>(WinQueryWindowPtr(hwndCharacter, 0));
    unsigned long n = 0;
    for (ULONG i = 0; shape && i < shape->cRegion; ++i) {
        const RECTL& r = shape->aRegion[i].rcl;
        // Strict comparisons mean that rectangles which merely touch do not meet: a piece starting
        // at x 20 is not counted against a face ending at 20.
        if (r.xLeft < FACE_RECT.xRight && FACE_RECT.xLeft < r.xRight &&
            r.yBottom < FACE_RECT.yTop && FACE_RECT.yBottom < r.yTop)
            ++n;
    }
    return n;
}

unsigned long characterPieces() {
    auto* shape = static_cast<PSHAPEINFO>(WinQueryWindowPtr(hwndCharacter, 0));
    return shape ? shape->cRegion : 0;
}

} // namespace bench
