// Unicode text through codepage 1200: the face is taken only when it is
// installed under exactly that name, and text goes in 200-byte chunks so that
// its UTF-16 form fits a fixed area on the stack.
#include "text/unitext.h"

#include "text/utf8.h"

#include <pm/gpi.h>

#include <cstring>

BOOL uniSelectFont(HPS hps, const char* face, LONG size, ULONG* savedCp) {
    ULONG dummy;
    if (!savedCp) savedCp = &dummy;
    *savedCp = GpiQueryCp(hps);

    FATTRS fat;
    std::memset(&fat, 0, sizeof fat);
    fat.usRecordLength = sizeof fat;
    if (face) {
        size_t n = strnlen(face, FACESIZE - 1);
        std::memcpy(fat.szFacename, face, n);
    }
    fat.usCodePage = CP_UTF16;
    fat.fsFontUse = FATTR_FONTUSE_OUTLINE | FATTR_FONTUSE_TRANSFORMABLE;

    GpiDeleteSetId(hps, UNI_LCID);
    // A substitute would draw other glyphs than the ones chosen for.
    if (GpiCreateLogFont(hps, nullptr, UNI_LCID, &fat) != FONT_MATCH) return FALSE;
    GpiSetCharSet(hps, UNI_LCID);
    USHORT pels = (USHORT)size;
    FIXED side = (FIXED)((ULONG)pels << 16); // no signed overflow above 32767
    SIZEF box = {side, side};
    GpiSetCharBox(hps, &box);
    GpiSetCp(hps, CP_UTF16);
    return TRUE;
}

void uniReleaseFont(HPS hps, ULONG savedCp) {
    if (savedCp != 0) GpiSetCp(hps, savedCp);
    GpiSetCharSet(hps, LCID_DEFAULT);
    GpiDeleteSetId(hps, UNI_LCID);
}

LONG uniChunkLen(const char* text, LONG len) {
    return utf8ClipLen(text, len, len < UNI_CHUNK_BYTES ? len : UNI_CHUNK_BYTES);
}

// Width of units already converted; 0 when the query fails.
static LONG unitsWidth(HPS hps, const USHORT* units, LONG count) {
    POINTL box[TXTBOX_COUNT];
    if (!GpiQueryTextBox(hps, 2 * count, (PCSZ)units, TXTBOX_COUNT, box)) return 0;
    return box[TXTBOX_CONCAT].x - box[TXTBOX_BOTTOMLEFT].x;
}

LONG uniTextWidth(HPS hps, const char* text, LONG len) {
    USHORT units[UNI_CHUNK_UNITS];
    LONG total = 0;
    while (text && len > 0) {
        LONG chunk = uniChunkLen(text, len);
        LONG count = utf8ToUtf16(text, chunk, units, UNI_CHUNK_UNITS);
        if (count > 0) total += unitsWidth(hps, units, count);
        text += chunk;
        len -= chunk;
    }
    return total;
}

LONG uniLineHeight(HPS hps) {
    FONTMETRICS fm;
    LONG h = 0;
    if (GpiQueryFontMetrics(hps, sizeof fm, &fm)) h = fm.lMaxBaselineExt;
    SIZEF box;
    if (GpiQueryCharBox(hps, &box)) {
        LONG boxHeight = FIXEDINT(box.cy);
        // Faces that report a tight extent still need room between lines.
        if (boxHeight > h) return boxHeight + boxHeight / 4;
    }
    return h;
}

LONG uniDescender(HPS hps) {
    FONTMETRICS fm;
    if (!GpiQueryFontMetrics(hps, sizeof fm, &fm)) return 0;
    return fm.lMaxDescender;
}

void uniDrawText(HPS hps, LONG x, LONG y, const char* text, LONG len) {
    USHORT units[UNI_CHUNK_UNITS];
    POINTL at = {x, y};
    while (text && len > 0) {
        LONG chunk = uniChunkLen(text, len);
        LONG count = utf8ToUtf16(text, chunk, units, UNI_CHUNK_UNITS);
        if (count > 0) GpiCharStringAt(hps, &at, 2 * count, (PCSZ)units);
        text += chunk;
        len -= chunk;
        if (len > 0 && count > 0) at.x += unitsWidth(hps, units, count);
    }
}
