/* Private profiles: keyed values per application name, kept in a text file.
   C-compatible. A handle's writes are kept with it, and closing it stores
   them all in the file in one atomic replacement: the file holds all of them
   or, when that fails, none. A write that cannot be stored returns FALSE.
   The file is only ever a plain file of this user's: a symbolic link, a
   folder or a FIFO in its place is neither read nor replaced (said once on
   standard error). */
#ifndef PM_PRF_H
#define PM_PRF_H

#include <pm/base.h>

PM_EXTERN_C_BEGIN

/* Reads the file if there is one; opening never creates it. A path that
   exists but cannot be read as a profile (a directory, a symbolic link, an
   unreadable file) opens as an empty profile whose writes fail. NULLHANDLE
   for a NULL or empty path. */
HINI APIENTRY PrfOpenProfile(HAB hab, PCSZ pszFileName);

/* Stores the handle's writes over what the file holds by then (entries
   another handle or program wrote meanwhile are kept), in one replacement.
   TRUE when every write since opening reached the file. */
BOOL APIENTRY PrfCloseProfile(HINI hini);

/* *pulBufferMax in: the room in pBuffer; out: the bytes copied. A value larger
   than the room fills the room and returns FALSE. A string value comes with
   its terminating NUL. With pszKey NULL the buffer receives the application's
   key names, with pszApp NULL the application names, each NUL-terminated and
   the list ended by one more NUL. */
BOOL APIENTRY PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer,
                                  PULONG pulBufferMax);

/* The bytes PrfQueryProfileData would need. */
BOOL APIENTRY PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);

/* The value (or pszDefault when there is none) as a NUL-terminated string cut
   to cchBufferMax - 1 bytes. Returns the bytes written including the NUL. */
ULONG APIENTRY PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                                     PVOID pBuffer, ULONG cchBufferMax);

/* Stores cchDataLen bytes; pData NULL deletes the key, pszKey NULL the whole
   application. */
BOOL APIENTRY PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData,
                                  ULONG cchDataLen);

/* Stores a string; pszData NULL deletes the key, pszKey NULL the application. */
BOOL APIENTRY PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

/* Platform extension: the system error number (errno) that made the last
   failed open or write of a profile fail, for telling the user why; 0 while
   none has failed. */
ULONG pmPrfLastErrno(void);

/* Platform extension: writes a whole file of cb bytes the way a profile is
   written (a new file in its folder, renamed over the old one; only a plain
   file of this user's is replaced, never through a symbolic link). FALSE with
   errno set when it could not. */
BOOL pmPrfReplaceFile(PCSZ pszFileName, const void* pData, ULONG cb);

PM_EXTERN_C_END

#endif /* PM_PRF_H */
