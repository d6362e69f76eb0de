/* Graphics: device contexts, presentation spaces, bitmaps, drawing, colours,
   fonts and text. C-compatible. */
#ifndef PM_GPI_H
#define PM_GPI_H

#include <pm/base.h>

/* ---- Return values ---------------------------------------------------- */
#define GPI_ERROR 0L
/* Success is 1 and failure 0 here, the reverse of the calls in pm/dos.h, where 0 is NO_ERROR.
   GPI_ALTERROR is nonzero, so a plain truth test on a LONG result would take it for success. */
#define GPI_OK 1L
#define GPI_ALTERROR (-1L)
#define DEV_ERROR 0L
#define DEV_OK 1L
#define HBM_ERROR ((HBITMAP)-1)
/* Lies below every CLR_ and SYSCLR_ value and outside 0x00RRGGBB, so it cannot be mistaken for a
   colour. Black is 0 as RGB, so a test for zero is no error check. */
#define CLR_ERROR (-255L)

/* Errors left for WinGetLastError by failing graphics calls. */
#define PMERR_INV_HDC 0x207CUL
#define PMERR_INV_HPS 0x207FUL
#define PMERR_INV_HBITMAP 0x2064UL
#define PMERR_INV_PARAMETER_GPI 0x2091UL
#define PMERR_INV_LENGTH_OR_COUNT 0x2092UL
#define PMERR_INV_COLOR_ATTR 0x2093UL
#define PMERR_INV_INFO_TABLE 0x2094UL
#define PMERR_BITMAP_IS_SELECTED 0x2095UL
#define PMERR_DC_IS_ASSOCIATED 0x2096UL
#define PMERR_PS_IS_ASSOCIATED 0x2097UL
#define PMERR_INV_SETID 0x2098UL
#ifndef PMERR_RESOURCE_NOT_FOUND
/* A definition from a header included earlier wins, so the two values have to stay equal or the
   include order would decide the code. */
#define PMERR_RESOURCE_NOT_FOUND 0x2099UL /* shared with the window manager */
#endif
#define PMERR_INV_FONT_ATTRS 0x209AUL
#define PMERR_INSUFFICIENT_MEMORY_GPI 0x209BUL

/* ---- Device contexts ---------------------------------------------------- */
#define OD_QUEUED 2L
#define OD_DIRECT 5L
#define OD_INFO 6L
#define OD_METAFILE 7L
#define OD_MEMORY 8L

typedef PSZ* PDEVOPENDATA;

/* ---- Presentation spaces ------------------------------------------------ */
#define PU_ARBITRARY 0x0004UL
/* The page unit is one choice, not a set of bits, and it is ORed with one value of each group
   below: PU_PELS | GPIT_MICRO | GPIA_ASSOC is 0x5008. The popup flags in pm/menu.h share the PU_
   prefix and some values (PU_VCONSTRAIN is 0x0004 too), and the compiler cannot tell them apart. */
#define PU_PELS 0x0008UL
#define GPIF_DEFAULT 0UL
#define GPIT_NORMAL 0UL
#define GPIT_MICRO 0x1000UL
#define GPIA_NOASSOC 0UL
#define GPIA_ASSOC 0x4000UL

/* ---- Bitmaps ------------------------------------------------------------ */
#define CBM_INIT 0x0004UL
#define BCA_UNCOMP 0UL

#pragma pack(push, 1)
/* The fields add up to 12 + 4 + 24 + 8 + 16 = 64 bytes, each already on its natural boundary.
   Packing therefore moves nothing, but it lowers the alignment to 1, so the header may lie at an
   odd offset in a byte buffer. */
typedef struct _BITMAPINFOHEADER2 { /* 64 bytes */
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
} BITMAPINFOHEADER2, *PBITMAPINFOHEADER2;

/* Blue comes first, so on a little-endian machine the four bytes read as 0x00RRGGBB when fcOptions
   is 0: colour 0x00FF8000 is stored as 00 80 FF 00. */
typedef struct _RGB2 {
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
    BYTE fcOptions;
} RGB2, *PRGB2;

/* The header followed by the colour table (for 1 and 8 bits per pel). */
typedef struct _BITMAPINFO2 {
    /* The size of the fixed part without the colour table: 64 for the full header, whereas
       sizeof(BITMAPINFO2) is 68. The fields up to argbColor repeat BITMAPINFOHEADER2 in the same
       order, and the two have to change together. */
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;
    ULONG cbImage;
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
    /* Declared with one entry but used as a longer array, so the caller allocates the room: 64 + 2
       * 4 = 72 bytes for 1 bit per pel, 64 + 256 * 4 = 1088 for 8 bits. */
    RGB2 argbColor[1];
} BITMAPINFO2, *PBITMAPINFO2;
#pragma pack(pop)

/* ---- Bit-block transfers ---------------------------------------------- */
#define ROP_SRCCOPY 0xCCL
/* Each code is a truth table: bit number 4 * pattern + 2 * source + target holds the result. The
   pattern alone is thus 0xF0, the source 0xCC and the target 0xAA, and a code is computed from
   these: 0xCC | 0xAA gives 0xEE, the value here. */
#define ROP_SRCPAINT 0xEEL
#define ROP_SRCAND 0x88L
#define ROP_SRCINVERT 0x66L
#define ROP_SRCERASE 0x44L
#define ROP_NOTSRCCOPY 0x33L
#define ROP_NOTSRCERASE 0x11L
#define ROP_MERGEPAINT 0xBBL
#define ROP_PATCOPY 0xF0L
#define ROP_PATINVERT 0x5AL
/* This is ~0xAA, the target inverted. A code with two equal hex digits, like this one, does not
   depend on the pattern; PATCOPY, PATINVERT, DSTINVERT, ZERO and ONE do not depend on the source. */
#define ROP_DSTINVERT 0x55L
#define ROP_ZERO 0x00L
#define ROP_ONE 0xFFL

/* Being 0, this is what a caller gets by passing no option; BBO_IGNORE has to be asked for. */
#define BBO_OR 0L
#define BBO_AND 1L
#define BBO_IGNORE 2L

/* ---- Boxes -------------------------------------------------------------- */
#define DRO_FILL 1L
#define DRO_OUTLINE 2L
/* Equal to DRO_FILL | DRO_OUTLINE, so each part can be tested as a bit. */
#define DRO_OUTLINEFILL 3L

/* ---- Colours ------------------------------------------------------------ */
#define CLR_FALSE (-5L)
#define CLR_TRUE (-4L)
#define CLR_DEFAULT (-3L)
#define CLR_WHITE (-2L)
#define CLR_BLACK (-1L)
#define CLR_BACKGROUND 0L
/* The values from 0 to 15 are indices only while the colour table is indexed. After LCOLF_RGB the
   same 1 means 0x000001, nearly black, while the negative values stay outside the RGB range. */
#define CLR_BLUE 1L
#define CLR_RED 2L
#define CLR_PINK 3L
#define CLR_GREEN 4L
#define CLR_CYAN 5L
#define CLR_YELLOW 6L
#define CLR_NEUTRAL 7L
#define CLR_DARKGRAY 8L
#define CLR_DARKBLUE 9L
#define CLR_DARKRED 10L
#define CLR_DARKPINK 11L
#define CLR_DARKGREEN 12L
#define CLR_DARKCYAN 13L
#define CLR_BROWN 14L
#define CLR_PALEGRAY 15L

/* System colours: one theme, shared by every control. */
#define SYSCLR_HELPHILITE (-10L)
/* The values run from -10 to -50 without a gap, so -10 - colour gives 0 to 40; SYSCLR_WINDOW (-20)
   gives 10. */
#define SYSCLR_HELPTEXT (-11L)
#define SYSCLR_HELPBACKGROUND (-12L)
#define SYSCLR_APPWORKSPACE (-13L)
#define SYSCLR_INACTIVEBORDER (-14L)
#define SYSCLR_ACTIVEBORDER (-15L)
#define SYSCLR_TITLETEXT (-16L)
#define SYSCLR_WINDOWTEXT (-17L)
#define SYSCLR_MENUTEXT (-18L)
#define SYSCLR_WINDOWFRAME (-19L)
#define SYSCLR_WINDOW (-20L)
#define SYSCLR_MENU (-21L)
#define SYSCLR_INACTIVETITLE (-22L)
#define SYSCLR_ACTIVETITLE (-23L)
#define SYSCLR_BACKGROUND (-24L)
#define SYSCLR_SCROLLBAR (-25L)
#define SYSCLR_WINDOWSTATICTEXT (-26L)
#define SYSCLR_OUTPUTTEXT (-27L)
#define SYSCLR_ACTIVETITLETEXT (-28L)
#define SYSCLR_INACTIVETITLETEXT (-29L)
#define SYSCLR_ACTIVETITLETEXTBGND (-30L)
#define SYSCLR_INACTIVETITLETEXTBGND (-31L)
#define SYSCLR_HILITEBACKGROUND (-32L)
#define SYSCLR_HILITEFOREGROUND (-33L)
#define SYSCLR_DIALOGBACKGROUND (-34L)
#define SYSCLR_ICONTEXT (-35L)
#define SYSCLR_SHADOW (-36L)
#define SYSCLR_TITLEBOTTOM (-37L)
#define SYSCLR_BUTTONDEFAULT (-38L)
#define SYSCLR_BUTTONDARK (-39L)
#define SYSCLR_BUTTONMIDDLE (-40L)
#define SYSCLR_BUTTONLIGHT (-41L)
#define SYSCLR_FIELDBACKGROUND (-42L)
#define SYSCLR_PAGEBACKGROUND (-43L)
#define SYSCLR_MENUHILITEBGND (-44L)
#define SYSCLR_MENUHILITE (-45L)
#define SYSCLR_MENUDISABLEDTEXT (-46L)
#define SYSCLR_ENTRYFIELD (-47L)
#define SYSCLR_SHADOWTEXT (-48L)
#define SYSCLR_SHADOWHILITEFGND (-49L)
#define SYSCLR_SHADOWHILITEBGND (-50L)

/* Logical colour table: LCOLF_RGB makes colour values 0x00RRGGBB. */
#define LCOL_RESET 0x0001UL
#define LCOLF_DEFAULT 0L
/* LCOLF_INDRGB takes pairs of index and RGB value, so lCount is 4 for two colours. LCOLF_CONSECRGB
   takes RGB values alone, numbered from lStart. */
#define LCOLF_INDRGB 1L
#define LCOLF_CONSECRGB 2L
#define LCOLF_RGB 3L

/* ---- Fonts and text ----------------------------------------------------- */
#define FACESIZE 32
#define LCID_DEFAULT 0L
/* Also nonzero, so a truth test on GpiCreateLogFont does not show whether the requested font was
   found; compare with FONT_MATCH. */
#define FONT_DEFAULT 1L
#define FONT_MATCH 2L

#define FATTR_SEL_ITALIC 0x0001U
#define FATTR_SEL_UNDERSCORE 0x0002U
#define FATTR_SEL_STRIKEOUT 0x0010U
#define FATTR_SEL_BOLD 0x0020U
/* FONTUSE bits belong in fsFontUse and SEL bits in fsSelection. Their values overlap (0x0002 is
   underscore there, NOMIX here), so a mix-up compiles silently. */
#define FATTR_FONTUSE_NOMIX 0x0002U
#define FATTR_FONTUSE_OUTLINE 0x0004U
#define FATTR_FONTUSE_TRANSFORMABLE 0x0008U

typedef struct _FATTRS { /* 56 bytes */
    USHORT usRecordLength;
    USHORT fsSelection;
    LONG lMatch;
    /* Holds at most 31 bytes of name plus the terminating NUL. */
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;
    USHORT fsFontUse;
} FATTRS, *PFATTRS;

typedef struct _STR8 {
    CHAR str[8];
} STR8, *PSTR8;

/* FIXED is 16.16 fixed point: a box 12 units wide has cx = 12 * 65536 = 0x000C0000. A plain 12
   would be a tiny fraction of one unit. */
typedef struct _SIZEF {
    FIXED cx;
    FIXED cy;
} SIZEF, *PSIZEF;

typedef struct _PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
    BYTE fbPassedISO;
    BYTE fbFailedISO;
} PANOSE;

/* The sizes add up to 64 + 4 + 48 + 36 + 48 + 4 + 12 + 12 = 228 without padding. Adding or
   reordering a field changes what callers receive for the length they pass to GpiQueryFontMetrics. */
typedef struct _FONTMETRICS { /* 228 bytes */
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
    LONG FamilyNameAtom;
    LONG FaceNameAtom;
    PANOSE panose;
} FONTMETRICS, *PFONTMETRICS;

#define FM_DEFN_OUTLINE 0x0001U

#define TXTBOX_TOPLEFT 0L
#define TXTBOX_BOTTOMLEFT 1L
#define TXTBOX_TOPRIGHT 2L
#define TXTBOX_BOTTOMRIGHT 3L
/* Not a corner but the point where a following string would start. The five names index the array
   filled by GpiQueryTextBox, so an array of TXTBOX_COUNT points holds them all. */
#define TXTBOX_CONCAT 4L
#define TXTBOX_COUNT 5L

/* ASCII letters contain a zero byte in this encoding, so strlen cannot measure such text even
   though it is passed as PCSZ. */
#define CP_UTF16 1200 /* codepage value for UTF-16 text */

PM_EXTERN_C_BEGIN

/* Device contexts and presentation spaces */
HDC DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PDEVOPENDATA pdopData, HDC hdcComp);
LHANDLE DevCloseDC(HDC hdc); /* DEV_OK, or DEV_ERROR */
HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
BOOL GpiDestroyPS(HPS hps);
BOOL GpiAssociate(HPS hps, HDC hdc); /* hdc NULLHANDLE disassociates */
BOOL GpiQueryDeviceBitmapFormats(HPS hps, LONG lCount, PLONG alArray);

/* Bitmaps */
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmpNew, ULONG flOptions,
                        const BYTE* pbInitData, const BITMAPINFO2* pbmiInfoTable);
/* Returns the bitmap selected before, which the caller keeps in order to put it back; failure is
   HBM_ERROR, not 0. */
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
/* Deselect the bitmap first: one still selected in a presentation space is the case
   PMERR_BITMAP_IS_SELECTED stands for. */
BOOL GpiDeleteBitmap(HBITMAP hbm);
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);
LONG GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer,
                        PBITMAPINFO2 pbmiInfoTable);
LONG GpiSetBitmapBits(HPS hps, LONG lScanStart, LONG lScans, const BYTE* pbBuffer,
                      const BITMAPINFO2* pbmiInfoTable);
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG id, LONG lWidth, LONG lHeight);

/* Drawing */
LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, const POINTL* aptlPoints, LONG lRop,
               ULONG flOptions);
LONG GpiWCBitBlt(HPS hpsTarget, HBITMAP hbmSource, LONG lCount, const POINTL* aptlPoints, LONG lRop,
                 ULONG flOptions);
BOOL GpiMove(HPS hps, const POINTL* pptlPoint);
BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint);
/* Starts at the current position and leaves it at the end point, so one GpiMove followed by
   several calls draws a connected line. */
LONG GpiLine(HPS hps, const POINTL* pptlEndPoint);
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptlPoint, LONG lHRound, LONG lVRound);
LONG GpiSetPel(HPS hps, const POINTL* pptlPoint);
LONG GpiQueryPel(HPS hps, const POINTL* pptlPoint); /* 0x00RRGGBB, or CLR_ERROR */
BOOL GpiErase(HPS hps);

/* Colours */
BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG lColor);
LONG GpiQueryBackColor(HPS hps);
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            const LONG* alTable);
LONG GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColor);

/* Fonts and text */
LONG GpiCreateLogFont(HPS hps, const STR8* pName, LONG lLcid, const FATTRS* pfatAttrs);
BOOL GpiDeleteSetId(HPS hps, LONG lLcid);
/* Takes the lLcid given to GpiCreateLogFont. Select LCID_DEFAULT again before GpiDeleteSetId, so
   that the font is not deleted while in use. */
BOOL GpiSetCharSet(HPS hps, LONG llcid);
LONG GpiQueryCharSet(HPS hps);
BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox);
BOOL GpiQueryCharBox(HPS hps, PSIZEF psizfxSize);
BOOL GpiSetCp(HPS hps, ULONG ulCodePage);
ULONG GpiQueryCp(HPS hps);
LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCSZ pchString);
LONG GpiCharString(HPS hps, LONG lCount, PCSZ pchString);
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints);
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);

/* Platform extension: closes the font faces that no logical font of any
   presentation space uses now (the system font stays), drops their cached
   glyph images and gives the freed memory back to the system. A face is
   opened again when text next needs it; what is drawn does not change. */
void pmGpiReleaseFonts(void);

PM_EXTERN_C_END

#endif /* PM_GPI_H */
