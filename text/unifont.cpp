// Choosing the face for the current language: its own suggestions first, then
// the built-in faces; the first that draws the language's sample wins.
#include "text/unifont.h"

#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "l10n/strings.h"
#include "text/utf8.h"

#include <cstring>

#define UNI_DEFAULT_FACE "Times New Roman MT 30" // until a language chooses
char uniFaceName[UNI_FACE_SIZE] = UNI_DEFAULT_FACE;

static const char* const builtinFaces[] = {
    "Times New Roman MT 30",
    "Droid Sans Combined",
    "Monotype Sans Duospace WT J",
    "Times New Roman WT J",
};

static void copyFace(char* dst, const char* src, size_t len) {
    if (len > UNI_FACE_SIZE - 1) len = UNI_FACE_SIZE - 1;
    std::memcpy(dst, src, len);
    dst[len] = '\0';
}

LONG uniSplitFaces(const char* font, char names[][UNI_FACE_SIZE]) {
    LONG count = 0;
    const char* p = font;
    while (p && *p && count < UNI_FONT_NAMES) {
        while (*p == ',')
            p++;
        const char* end = p;
        while (*end && *end != ',')
            end++;
        const char* name = p;
        while (name < end && *name == ' ')
            name++;
        // Trailing blanks stay: a face name may end in one.
        if (name < end) copyFace(names[count++], name, (size_t)(end - name));
        p = end;
    }
    return count;
}

// Appends at most UNI_SAMPLE_PIECE bytes of piece, whole characters only,
// as long as they fit before the terminator.
static LONG appendPiece(char* sample, LONG used, LONG size, const char* piece, LONG len) {
    LONG room = size - 1 - used;
    LONG want = room < UNI_SAMPLE_PIECE ? room : UNI_SAMPLE_PIECE;
    if (!piece || len <= 0 || want <= 0) return used;
    LONG take = utf8ClipLen(piece, len, want);
    // utf8ClipLen keeps a first character even when it is longer than asked.
    if (take > want) return used;
    std::memcpy(sample + used, piece, (size_t)take);
    return used + take;
}

LONG uniBuildSample(char* sample, LONG size) {
    LONG used = 0;
    if (langCurrent >= 0 && langCurrent < langCount) {
        const LangEntry* e = &langTable[langCurrent];
        used = appendPiece(sample, used, size, e->langName, e->langNameLen);
    }
    static const StringId pieces[] = {STR_MENU_OPTION, STR_SET_MSG, STR_B_NADE1};
    for (StringId id : pieces) {
        LONG len = 0;
        const char* text = langText(id, &len);
        used = appendPiece(sample, used, size, text, len);
    }
    sample[used] = '\0';
    return used;
}

// The language's own FONT names, then the built-in faces; returns how many.
static LONG buildCandidates(const LangEntry* e, char candidates[][UNI_FACE_SIZE]) {
    LONG count = uniSplitFaces(e->font, candidates);
    for (const char* face : builtinFaces)
        copyFace(candidates[count++], face, std::strlen(face));
    return count;
}

static BOOL choicePending = FALSE;

void uniChooseFontLater(void) {
    choicePending = TRUE;
}

const char* uniFace(void) {
    if (choicePending) uniChooseFont();
    return uniFaceName;
}

void uniChooseFont(void) {
    choicePending = FALSE;
    if (langCurrent < 0 || langCurrent >= langCount) return;

    char candidates[UNI_CANDIDATES][UNI_FACE_SIZE];
    LONG count = buildCandidates(&langTable[langCurrent], candidates);

    char sample[UNI_SAMPLE_SIZE];
    LONG len = uniBuildSample(sample, sizeof sample);

    for (LONG i = 0; i < count; i++) {
        if (probeFace(candidates[i], sample, len)) {
            std::memcpy(uniFaceName, candidates[i], UNI_FACE_SIZE);
            return;
        }
    }
    std::memcpy(uniFaceName, candidates[0], UNI_FACE_SIZE);
}

// What probing found for one language's name; kept because the language
// table does not change after it is loaded.
struct LangFace {
    char tested[UNI_FACE_SIZE]; // the uniFaceName that currentDraws is about
    BOOL currentDraws;
    BOOL ownKnown;
    char own[UNI_FACE_SIZE]; // empty when no candidate draws the name
};
static LangFace langFaces[LANG_MAX];

void uniForgetLangFaces(void) {
    std::memset(langFaces, 0, sizeof langFaces);
}

void uniFaceReset(void) {
    std::strcpy(uniFaceName, UNI_DEFAULT_FACE);
    choicePending = FALSE;
    uniForgetLangFaces();
}

const char* uniLangFace(LONG n) {
    uniFace();
    if (n < 0 || n >= langCount || n >= LANG_MAX) return uniFaceName;
    const LangEntry* e = &langTable[n];
    if (!e->langName || e->langNameLen <= 0) return uniFaceName;
    LangFace* f = &langFaces[n];

    // The current face first, so that names it can draw look like the rest.
    if (std::strcmp(f->tested, uniFaceName) != 0) {
        std::memcpy(f->tested, uniFaceName, UNI_FACE_SIZE);
        f->tested[UNI_FACE_SIZE - 1] = '\0';
        f->currentDraws = probeFace(uniFaceName, e->langName, e->langNameLen);
    }
    if (f->currentDraws) return uniFaceName;

    if (!f->ownKnown) {
        f->ownKnown = TRUE;
        char candidates[UNI_CANDIDATES][UNI_FACE_SIZE];
        LONG count = buildCandidates(e, candidates);
        for (LONG i = 0; i < count; i++) {
            if (probeFace(candidates[i], e->langName, e->langNameLen)) {
                std::memcpy(f->own, candidates[i], UNI_FACE_SIZE);
                break;
            }
        }
    }
    return f->own[0] ? f->own : uniFaceName;
}
