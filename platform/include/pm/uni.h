/* The Unicode conversion module UCONV (build/<x>/bin/UCONV.so), loaded at run
   time with DosLoadModule("UCONV") and DosQueryProcAddr by these names.
   C-compatible. */
#ifndef PM_UNI_H
#define PM_UNI_H

#include <pm/base.h>

PM_EXTERN_C_BEGIN

typedef uint16_t UniChar;  /* one UCS-2 code unit */
typedef ULONG UconvObject; /* 0 is never a valid object */

/* Result codes. */
#define ULS_SUCCESS 0
#define ULS_OTHER 1
#define ULS_ILLEGALSEQUENCE 2
#define ULS_NOMEMORY 13
#define ULS_INVALID 14
#define ULS_BADOBJECT 15
#define ULS_BUFFERFULL 18
#define ULS_UNSUPPORTED 20

/* The codeset is named "IBM-<codepage>" (for example u"IBM-943"), NUL-terminated. */
int UniCreateUconvObject(UniChar* code_set, UconvObject* uobj);

/* Converts UCS-2 to codepage bytes, one character at a time. The pointers and
   counts are advanced past what was converted. A character the codepage
   cannot show is written as "?" and counted in *nonidentical (may be NULL).
   Returns ULS_BUFFERFULL when the output has no room for the next character. */
int UniUconvFromUcs(UconvObject uobj, UniChar** ucsbuf, size_t* UniCharsleft, void** outbuf,
                    size_t* outbytesleft, size_t* nonidentical);

int UniFreeUconvObject(UconvObject uobj);

/* The entry points as DosQueryProcAddr gives them. */
typedef int (*PFN_UNICREATEUCONVOBJECT)(UniChar*, UconvObject*);
typedef int (*PFN_UNIUCONVFROMUCS)(UconvObject, UniChar**, size_t*, void**, size_t*, size_t*);
typedef int (*PFN_UNIFREEUCONVOBJECT)(UconvObject);

PM_EXTERN_C_END

#endif /* PM_UNI_H */
