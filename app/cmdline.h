// The command line's other jobs: help, the version, the autostart entry, and
// a word on standard error for each word that means nothing here.
#pragma once

#include <pm/base.h>

#define CMDLINE_START (-1)

// "--help", "--version" or "--autostart on|off", done at once (no display
// needed); the exit code, or CMDLINE_START when the program is to start.
int cmdlineAct(void);

// One line on standard error for each word that is neither a command word
// nor the name of a loaded language; the start goes on. After langInit.
void cmdlineWarnUnknown(int argc, const char* const* argv);

// The Exec value of a desktop entry that starts the program at path: quoted
// and escaped as the format asks. FALSE when the path holds something a
// desktop entry cannot (control characters, invalid UTF-8) or out is short.
BOOL cmdlineExecValue(const char* path, char* out, ULONG cb);
