// Fonts and text: placeholders that fail cleanly until the font engine lands.
#include "gpi/objects.h"

#include "common/error.h"

using namespace pm;

LONG GpiCreateLogFont(HPS, const STR8*, LONG, const FATTRS*) { return GPI_ERROR; }
BOOL GpiDeleteSetId(HPS, LONG) { return FALSE; }
BOOL GpiSetCharSet(HPS, LONG) { return FALSE; }
LONG GpiQueryCharSet(HPS) { return GPI_ALTERROR; }
BOOL GpiSetCharBox(HPS hps, const SIZEF* box) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !box) return FALSE;
    ps->charBox = *box;
    return TRUE;
}
BOOL GpiQueryCharBox(HPS hps, PSIZEF box) {
    PresSpace* ps = lookupPS(hps);
    if (!ps || !box) return FALSE;
    *box = ps->charBox;
    return TRUE;
}
BOOL GpiSetCp(HPS hps, ULONG cp) {
    PresSpace* ps = lookupPS(hps);
    if (!ps) return FALSE;
    ps->codepage = cp;
    return TRUE;
}
ULONG GpiQueryCp(HPS hps) {
    PresSpace* ps = lookupPS(hps);
    return ps ? ps->codepage : 0;
}
LONG GpiCharStringAt(HPS, const POINTL*, LONG, PCSZ) { return GPI_ERROR; }
LONG GpiCharString(HPS, LONG, PCSZ) { return GPI_ERROR; }
BOOL GpiQueryTextBox(HPS, LONG, PCSZ, LONG, PPOINTL) { return FALSE; }
BOOL GpiQueryFontMetrics(HPS, LONG, PFONTMETRICS) { return FALSE; }
