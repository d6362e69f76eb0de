// Which loaded language is current: chosen at start-up from the command
// line, the profile or the process codepage, changed from the menu.
#pragma once

#include <pm/base.h>

extern LONG langCurrent;      // index into langTable, -1 when none
extern LONG langEnglishIndex; // index of "en", -1 when not loaded
extern ULONG langGeneration;  // raised on every choice; starts at 1

#define LANG_DIRS_MAX 4

// Start-up: conversion set-up, the languages (of the directories given with
// langUseDirectories, else of `lang` beside the executable), the choice
// (first argv word naming a language, else profileLang, else codepage).
BOOL langInit(HAB hab, const char* profileLang, int argc, const char* const* argv);

// The directories langInit reads, each ending in '/', the first one's files
// winning over files of the same name in the later ones; count 0 returns to
// the executable's `lang` folder.
void langUseDirectories(const char* const* directories, LONG count);

// langInit's loading and choosing, for a given language directory.
void langLoad(const char* directory, const char* profileLang, int argc, const char* const* argv);

// The same over several directories (as langScanDirs).
void langLoadDirs(const char* const* directories, LONG count, const char* profileLang, int argc,
                  const char* const* argv);

// Makes language index current; out of range means English, else the first.
void langSwitch(LONG index);

// Frees the language table and the Unicode and conversion state.
void langShutdown(void);

// First loaded language named name, ASCII case ignored; -1 if none.
LONG langIndexOf(const char* name);

// The language that suits the process codepage, else English, else -1.
// The language the locale asks for (LC_ALL, LC_MESSAGES, LANG): the file
// named after its language and territory ("pt_BR"), else its language
// ("pt"); -1 when none is loaded or the locale is C or POSIX.
LONG langForLocale(void);
LONG langForCodepage(void);
