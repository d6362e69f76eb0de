/* Which loaded language is current: chosen at start-up from the command
   line, the profile or the process codepage, changed from the menu. */
#ifndef L10N_LANGCHOICE_H
#define L10N_LANGCHOICE_H

#include <pm/base.h>

extern LONG langCurrent;      /* index into langTable, -1 when none */
extern LONG langEnglishIndex; /* index of "en", -1 when not loaded */
extern ULONG langGeneration;  /* raised on every choice; starts at 1 */

/* Start-up: conversion set-up, languages beside the executable, the choice
   (first argv word naming a language, else profileLang, else codepage). */
BOOL langInit(HAB hab, const char* profileLang, int argc, const char* const* argv);

/* langInit's loading and choosing, for a given language directory. */
void langLoad(const char* directory, const char* profileLang, int argc, const char* const* argv);

/* Makes language index current; out of range means English, else the first. */
void langSwitch(LONG index);

/* Frees the language table and the Unicode and conversion state. */
void langShutdown(void);

/* First loaded language named name, ASCII case ignored; -1 if none. */
LONG langIndexOf(const char* name);

/* The language that suits the process codepage, else English, else -1. */
LONG langForCodepage(void);

#endif /* L10N_LANGCHOICE_H */
