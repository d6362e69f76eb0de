// FreeType and fontconfig, opened at the first text instead of at start-up:
// a character that is never touched maps neither, nor the libraries they load
// (libpng, zlib, brotli, expat). Every function of theirs the program calls is
// defined here under its own name and passes the call on to the library's.
// When a library cannot be opened, its functions fail as they would for a
// missing font: text is not drawn, and nothing else stops. fontconfig is
// needed only until its answers are in the face cache, and can be let go.
#include "gpi/fontcat.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

// The state every function below shares for one library. `tried` with a null `handle` means the
// opening failed; that answer stands until unloadFontconfig() resets it, which it does for
// fontconfig alone.
struct Library {
    const char* soname;
    void* handle = nullptr;
    bool tried = false;
    // Starts at 1 while Real::load starts at 0, so the first get() of each function finds a
    // difference and does its lookup.
    unsigned loads = 1; // functions looked up in an earlier load are stale
};

Library freetype{"libfreetype.so.6"};
Library fontconfig{"libfontconfig.so.1"};

// Gives null both when the library cannot be opened and when it lacks the name, so callers need
// only one test.
void* symbol(Library& lib, const char* name) {
    if (!lib.tried) {
        // Set before the attempt, so a missing library is searched for and reported once, not
        // again for each function that asks.
        lib.tried = true;
        // RTLD_LOCAL keeps the library's names out of the global scope. The lookup below goes
        // through the handle, so it finds the library's own function and not the one of the same
        // name defined in this file, which would call itself.
        lib.handle = dlopen(lib.soname, RTLD_LAZY | RTLD_LOCAL);
        if (!lib.handle) {
            const char* why = dlerror();
            // dlerror() may return null, which %s must not be given.
            std::fprintf(stderr, "perchkin: cannot load %s (%s): texts are not drawn\n", lib.soname,
                         why ? why : "not found");
        }
    }
    if (!lib.handle) return nullptr;
    void* fn = dlsym(lib.handle, name);
    if (!fn) std::fprintf(stderr, "perchkin: %s has no %s\n", lib.soname, name);
    return fn;
}

// A function of the library, looked up once per load of it.
template <class F> struct Real {
    // A null result is kept like any other: `load` is updated even when the lookup failed, so a
    // missing function is reported once per load and not at each call.
    F fn = nullptr;
    unsigned load = 0;
    F get(Library& lib, const char* name) {
        if (load != lib.loads) {
            fn = reinterpret_cast<F>(symbol(lib, name));
            load = lib.loads;
        }
        return fn;
    }
};

// The library's own function of this name; null if missing.
#define PM_REAL(lib, name)                                                                         \
    static Real<decltype(&::name)> found;                                                          \
    const auto real = found.get(lib, #name)

// The error FreeType gives for a font it cannot open.
constexpr FT_Error kNoFreeType = FT_Err_Cannot_Open_Resource;

} // namespace

// Everything obtained from fontconfig must be given back before this. Catalogue::stopFontconfig()
// keeps that order: it drops the character sets, calls FcFini(), then comes here. A later call of
// any Fc function opens the library afresh, with none of the earlier state to rely on.
void pm::unloadFontconfig() {
    if (fontconfig.handle) dlclose(fontconfig.handle);
    fontconfig.handle = nullptr;
    fontconfig.tried = false;
    // Makes every stored pointer stale at once. A function looked up in the first load holds load
    // 1; with `loads` now 2, its next get() looks it up again instead of jumping into a library
    // that may be unmapped.
    ++fontconfig.loads;
}

extern "C" {

// FreeType

FT_Error FT_Init_FreeType(FT_Library* library) {
    // The macro's static belongs to this function alone, so each one remembers its own pointer. On
    // failure `*library` is left untouched; the catalogue sets its own to null and then opens no
    // face.
    PM_REAL(freetype, FT_Init_FreeType);
    return real ? real(library) : kNoFreeType;
}
FT_Error FT_Done_FreeType(FT_Library library) {
    PM_REAL(freetype, FT_Done_FreeType);
    return real ? real(library) : kNoFreeType;
}
FT_Error FT_Open_Face(FT_Library library, const FT_Open_Args* args, FT_Long index, FT_Face* face) {
    PM_REAL(freetype, FT_Open_Face);
    // FreeType closes a caller's stream when opening fails, but the error given here leaves it
    // open. openFaceFile() tells the two apart by its `closed` flag and closes the descriptor
    // itself when that is still false.
    return real ? real(library, args, index, face) : kNoFreeType;
}
FT_Error FT_Done_Face(FT_Face face) {
    PM_REAL(freetype, FT_Done_Face);
    return real ? real(face) : kNoFreeType;
}
FT_Error FT_Select_Charmap(FT_Face face, FT_Encoding encoding) {
    PM_REAL(freetype, FT_Select_Charmap);
    return real ? real(face, encoding) : kNoFreeType;
}
FT_Error FT_Set_Pixel_Sizes(FT_Face face, FT_UInt width, FT_UInt height) {
    PM_REAL(freetype, FT_Set_Pixel_Sizes);
    return real ? real(face, width, height) : kNoFreeType;
}
FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong code) {
    PM_REAL(freetype, FT_Get_Char_Index);
    // Glyph 0 is the missing glyph, so the character counts as not covered.
    return real ? real(face, code) : 0;
}
FT_Error FT_Load_Glyph(FT_Face face, FT_UInt index, FT_Int32 flags) {
    PM_REAL(freetype, FT_Load_Glyph);
    return real ? real(face, index, flags) : kNoFreeType;
}
FT_Error FT_Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode mode) {
    PM_REAL(freetype, FT_Render_Glyph);
    return real ? real(slot, mode) : kNoFreeType;
}
void* FT_Get_Sfnt_Table(FT_Face face, FT_Sfnt_Tag tag) {
    PM_REAL(freetype, FT_Get_Sfnt_Table);
    return real ? real(face, tag) : nullptr;
}

// fontconfig

FcBool FcInit(void) {
    PM_REAL(fontconfig, FcInit);
    return real ? real() : FcFalse;
}
void FcFini(void) {
    PM_REAL(fontconfig, FcFini);
    if (real) real();
}
FcPattern* FcPatternCreate(void) {
    PM_REAL(fontconfig, FcPatternCreate);
    return real ? real() : nullptr;
}
void FcPatternDestroy(FcPattern* p) {
    PM_REAL(fontconfig, FcPatternDestroy);
    if (real) real(p);
}
FcBool FcPatternAddBool(FcPattern* p, const char* object, FcBool b) {
    PM_REAL(fontconfig, FcPatternAddBool);
    return real ? real(p, object, b) : FcFalse;
}
FcBool FcPatternAddString(FcPattern* p, const char* object, const FcChar8* s) {
    PM_REAL(fontconfig, FcPatternAddString);
    return real ? real(p, object, s) : FcFalse;
}
FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s) {
    PM_REAL(fontconfig, FcPatternGetString);
    // `*s` is not written here, so callers may read it only after FcResultMatch.
    return real ? real(p, object, n, s) : FcResultNoMatch;
}
FcResult FcPatternGetInteger(const FcPattern* p, const char* object, int n, int* i) {
    PM_REAL(fontconfig, FcPatternGetInteger);
    // `*i` keeps the caller's value: an Entry stays regular, upright and of normal width unless
    // the pattern says otherwise.
    return real ? real(p, object, n, i) : FcResultNoMatch;
}
FcResult FcPatternGetBool(const FcPattern* p, const char* object, int n, FcBool* b) {
    PM_REAL(fontconfig, FcPatternGetBool);
    return real ? real(p, object, n, b) : FcResultNoMatch;
}
FcResult FcPatternGetCharSet(const FcPattern* p, const char* object, int n, FcCharSet** c) {
    PM_REAL(fontconfig, FcPatternGetCharSet);
    return real ? real(p, object, n, c) : FcResultNoMatch;
}
FcObjectSet* FcObjectSetCreate(void) {
    PM_REAL(fontconfig, FcObjectSetCreate);
    return real ? real() : nullptr;
}
FcBool FcObjectSetAdd(FcObjectSet* os, const char* object) {
    PM_REAL(fontconfig, FcObjectSetAdd);
    return real ? real(os, object) : FcFalse;
}
void FcObjectSetDestroy(FcObjectSet* os) {
    PM_REAL(fontconfig, FcObjectSetDestroy);
    if (real) real(os);
}
// A variadic call cannot be passed on, so the set is built here.
FcObjectSet* FcObjectSetBuild(const char* first, ...) {
    // Goes through the functions above, so a library that cannot be opened ends it here with null.
    FcObjectSet* os = FcObjectSetCreate();
    if (!os) return nullptr;
    va_list names;
    va_start(names, first);
    // The arguments must end with a null pointer, as nothing else marks the end of the list.
    for (const char* name = first; name; name = va_arg(names, const char*))
        if (!FcObjectSetAdd(os, name)) {
            // A set short of one name would change what a listing returns, so no set is given
            // rather than a partial one. The break still reaches va_end().
            FcObjectSetDestroy(os);
            os = nullptr;
            break;
        }
    va_end(names);
    return os;
}
FcFontSet* FcFontList(FcConfig* config, FcPattern* p, FcObjectSet* os) {
    PM_REAL(fontconfig, FcFontList);
    // Null is read by listNamed() as no faces at all.
    return real ? real(config, p, os) : nullptr;
}
FcFontSet* FcFontSort(FcConfig* config, FcPattern* p, FcBool trim, FcCharSet** csp,
                      FcResult* result) {
    PM_REAL(fontconfig, FcFontSort);
    if (real) return real(config, p, trim, csp, result);
    // Gives the caller a defined result beside the null set; `result` itself may be null.
    if (result) *result = FcResultNoMatch;
    return nullptr;
}
void FcFontSetDestroy(FcFontSet* s) {
    PM_REAL(fontconfig, FcFontSetDestroy);
    if (real) real(s);
}
FcPattern* FcNameParse(const FcChar8* name) {
    PM_REAL(fontconfig, FcNameParse);
    return real ? real(name) : nullptr;
}
FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind) {
    PM_REAL(fontconfig, FcConfigSubstitute);
    return real ? real(config, p, kind) : FcFalse;
}
void FcDefaultSubstitute(FcPattern* p) {
    PM_REAL(fontconfig, FcDefaultSubstitute);
    if (real) real(p);
}
FcCharSet* FcCharSetCopy(FcCharSet* c) {
    PM_REAL(fontconfig, FcCharSetCopy);
    // The copy is a reference of its own: it keeps a Fallback's character set alive after the
    // sorted font set is destroyed, and needs its own FcCharSetDestroy().
    return real ? real(c) : nullptr;
}
FcCharSet* FcCharSetUnion(const FcCharSet* a, const FcCharSet* b) {
    PM_REAL(fontconfig, FcCharSetUnion);
    return real ? real(a, b) : nullptr;
}
FcBool FcCharSetHasChar(const FcCharSet* c, FcChar32 ucs4) {
    PM_REAL(fontconfig, FcCharSetHasChar);
    return real ? real(c, ucs4) : FcFalse;
}
int FcUtf8ToUcs4(const FcChar8* src, FcChar32* dst, int len) {
    PM_REAL(fontconfig, FcUtf8ToUcs4);
    // Negative marks failure, while 0 could be taken for the end of the string.
    return real ? real(src, dst, len) : -1;
}
int FcGetVersion(void) {
    PM_REAL(fontconfig, FcGetVersion);
    return real ? real() : 0;
}
FcChar8* FcConfigFilename(const FcChar8* url) {
    PM_REAL(fontconfig, FcConfigFilename);
    return real ? real(url) : nullptr;
}
void FcStrFree(FcChar8* s) {
    PM_REAL(fontconfig, FcStrFree);
    if (real) real(s);
}
FcStrList* FcConfigGetConfigFiles(FcConfig* config) {
    PM_REAL(fontconfig, FcConfigGetConfigFiles);
    // addAll() takes a null list as nothing to add.
    return real ? real(config) : nullptr;
}
FcStrList* FcConfigGetConfigDirs(FcConfig* config) {
    PM_REAL(fontconfig, FcConfigGetConfigDirs);
    return real ? real(config) : nullptr;
}
FcStrList* FcConfigGetFontDirs(FcConfig* config) {
    PM_REAL(fontconfig, FcConfigGetFontDirs);
    return real ? real(config) : nullptr;
}
FcChar8* FcStrListNext(FcStrList* list) {
    PM_REAL(fontconfig, FcStrListNext);
    // Null also ends a normal walk, so a loop over the list stops in either case.
    return real ? real(list) : nullptr;
}
void FcStrListDone(FcStrList* list) {
    PM_REAL(fontconfig, FcStrListDone);
    if (real) real(list);
}
void FcCharSetDestroy(FcCharSet* c) {
    PM_REAL(fontconfig, FcCharSetDestroy);
    // Must run in the same load the set came from: after unloadFontconfig() this would open the
    // library again and hand it a pointer from the earlier one.
    if (real) real(c);
}

} // extern "C"
