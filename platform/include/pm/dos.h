/* Kernel services: path search, priority, process and module information,
   directory search, codepage, dynamic modules and resources. C-compatible.
   Every call returns NO_ERROR (0) or one of the ERROR_* codes below. */
#ifndef PM_DOS_H
#define PM_DOS_H

#include <pm/base.h>

PM_EXTERN_C_BEGIN

/* Error codes. */
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_ACCESS 12
#define ERROR_NO_MORE_FILES 18
#define ERROR_INVALID_PARAMETER 87
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_INVALID_LEVEL 124
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_INVALID_ORDINAL 182
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_CPLIST_TOO_SMALL 473
#define ERROR_INVALID_PROCID 303
#define ERROR_INVALID_PCLASS 304
#define ERROR_RESOURCE_NOT_FOUND 1812

#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

/* DosSearchPath control flags. Without SEARCH_ENVIRONMENT the second argument
   is the directory list itself (directories separated by ':'). */
#define SEARCH_PATH 0x0000
#define SEARCH_CUR_DIRECTORY 0x0001
#define SEARCH_ENVIRONMENT 0x0002
#define SEARCH_IGNORENETERRS 0x0004

/* The full path of the first match, NUL-terminated, in pBuf. A match that
   does not fit cbBuf is ERROR_BUFFER_OVERFLOW; nothing is ever cut. */
APIRET APIENTRY DosSearchPath(ULONG flControl, PCSZ pszPathOrName, PCSZ pszFilename, PBYTE pBuf,
                              ULONG cbBuf);

/* Priority. */
#define PRTYS_PROCESS 0
#define PRTYS_PROCESSTREE 1
#define PRTYS_THREAD 2
#define PRTYC_NOCHANGE 0
#define PRTYC_IDLETIME 1
#define PRTYC_REGULAR 2
#define PRTYC_TIMECRITICAL 3
#define PRTYC_FOREGROUNDSERVER 4
#define PRTYD_MINIMUM (-31)
#define PRTYD_MAXIMUM 31

/* pid 0 is the current process, the only one that can be changed. */
APIRET APIENTRY DosSetPriority(ULONG ulScope, ULONG ulClass, LONG lDelta, ULONG ulPid);

/* Thread and process information blocks. */
typedef struct _TIB {
    ULONG tib_ordinal;  /* thread number: always 1 */
    ULONG tib_priority; /* reserved: 0 */
} TIB, *PTIB;

typedef struct _PIB {
    ULONG pib_ulpid;
    ULONG pib_ulppid;
    HMODULE pib_hmte; /* the executable's module handle */
    PCH pib_pchcmd;   /* reserved: NULL */
    PCH pib_pchenv;   /* reserved: NULL */
    ULONG pib_flstatus;
    ULONG pib_ultype;
} PIB, *PPIB;

/* Either pointer may be NULL. The blocks stay valid for the process's life. */
APIRET APIENTRY DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);

/* The module's full file name, NUL-terminated. A name that does not fit
   cbName is ERROR_BUFFER_OVERFLOW. */
APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCH pch);

/* Directory search. */
#define HDIR_SYSTEM 1
#define HDIR_CREATE ((HDIR)0xFFFFFFFFu)

#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002 /* names that start with '.' */
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

#define FIL_STANDARD 1

typedef struct _FDATE {
    USHORT date; /* day 0-4, month 5-8, year since 1980 9-15 */
} FDATE, *PFDATE;

typedef struct _FTIME {
    USHORT time; /* two-second steps 0-4, minutes 5-10, hours 11-15 */
} FTIME, *PFTIME;

typedef struct _FILEFINDBUF3 {
    ULONG oNextEntryOffset; /* 0: one entry per call */
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;

/* The pattern's last component may hold '*' and '?', matched without regard
   to the case of ASCII letters. Attribute FILE_NORMAL finds regular files
   only; FILE_DIRECTORY and FILE_HIDDEN add directories and dot files. Other
   kinds of entry (FIFOs, sockets, devices, dangling links) are never found.
   One entry per call: *pcFileNames is set to 1, or 0 at the end with
   ERROR_NO_MORE_FILES. A first call that finds nothing creates no handle. */
APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                             ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel);
APIRET APIENTRY DosFindNext(HDIR hdir, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames);
APIRET APIENTRY DosFindClose(HDIR hdir);

/* Codepages: the process codepage first. *pcbCP receives the bytes written. */
APIRET APIENTRY DosQueryCp(ULONG cb, PULONG arCP, PULONG pcbCP);

/* Dynamic modules. A bare name ("UCONV") is looked up only in the module
   directory (the executable's directory) as "<dir>/UCONV.so"; a name with a
   '/' is taken as a path. On failure pszName receives the module name. */
APIRET APIENTRY DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod);
/* By name only: ordinals are not supported. */
APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn);
APIRET APIENTRY DosFreeModule(HMODULE hmod);

/* Resources of the executable (hmod NULLHANDLE), see pm/resdata.h. */
APIRET APIENTRY DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PVOID* ppb);
APIRET APIENTRY DosFreeResource(PVOID pb);

/* Platform extensions for tests and embedding. */
/* Overrides the process codepage; 0 returns to the one of the locale. */
void pmDosSetProcessCp(ULONG cp);
/* The codepage that the locale variables give (LC_ALL, LC_CTYPE, LANG). */
ULONG pmDosLocaleCp(void);
/* Overrides the directory searched for bare module names; NULL restores the
   executable's directory. */
void pmDosSetModuleDir(PCSZ dir);
/* Number of modules currently loaded with DosLoadModule. */
ULONG pmDosLoadedModuleCount(void);

PM_EXTERN_C_END

#endif /* PM_DOS_H */
