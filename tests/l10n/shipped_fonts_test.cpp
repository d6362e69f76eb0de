// The faces a shipped language file names must draw its texts on this machine.
#include "l10n/langfile.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The union of the character sets of every installed font of this family,
// or null when none is installed.
FcCharSet* familyCharset(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The listed patterns carry only the properties named here. Without FC_CHARSET the loop below
    // would find no set in them and skip every font.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcCharSet* all = nullptr;
    for (int i = 0; fonts && i < fonts->nfont; i++) {
        // This set belongs to the font's pattern and is not destroyed here. The first one goes
        // through FcCharSetCopy so that it outlives FcFontSetDestroy.
        FcCharSet* cs = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch) continue;
        FcCharSet* merged = all ? FcCharSetUnion(all, cs) : FcCharSetCopy(cs);
        // FcCharSetUnion returns a new set, so the former union has to be released at each step.
        if (all) FcCharSetDestroy(all);
        all = merged;
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // The caller owns this set and must destroy it.
    return all;
}

// Decodes the values of all pairs into one list, repeats included. Characters up to U+0020 are
// left out, as they need no glyph.
std::vector<FcChar32> codePoints(const LangEntry& e) {
    std::vector<FcChar32> out;
    for (LONG i = 0; i < e.pairCount; i++) {
        const FcChar8* p = reinterpret_cast<const FcChar8*>(e.pairs[i].value);
        int left = e.pairs[i].len;
        while (left > 0) {
            FcChar32 c = 0;
            int n = FcUtf8ToUcs4(p, &c, left);
            // Malformed UTF-8 ends this value only; the next pair is still decoded.
            if (n <= 0) break;
            if (c > 0x20) out.push_back(c);
            p += n;
            left -= n;
        }
    }
    return out;
}

TEST(ShippedLanguages, FirstInstalledFaceDrawsEveryCharacter) {
    ASSERT_TRUE(FcInit());
    for (const char* name : {"de", "el", "en", "ja", "ko", "ru", "zh_CN", "zh_TW"}) {
        SCOPED_TRACE(name);
        LangEntry e{};
        std::strcpy(e.name, name);
        std::strcpy(e.path, (std::string(PERCHKIN_SOURCE_DIR) + "/lang/" + name + ".txt").c_str());
        ASSERT_TRUE(langParseFile(&e));
        std::stringstream faces(e.font);
        std::string face, chosen;
        FcCharSet* cs = nullptr;
        // Tries the faces in the file's order and stops at the first one installed. Later faces do
        // not fill its gaps. Names are split at commas and not trimmed.
        while (!cs && std::getline(faces, face, ','))
            if ((cs = familyCharset(face))) chosen = face;
        ASSERT_NE(cs, nullptr) << "no face of \"" << e.font << "\" is installed";
        for (FcChar32 c : codePoints(e))
            EXPECT_TRUE(FcCharSetHasChar(cs, c)) << chosen << " lacks U+" << std::hex << c;
        FcCharSetDestroy(cs);
        langFreeEntries(&e, 1);
    }
    // No FcFini: the font catalogue of this process keeps using fontconfig.
}

} // namespace
