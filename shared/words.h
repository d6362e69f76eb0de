// Flags taken from the command words.
#pragma once

#include <pm/base.h>

// 1: every face change repaints the whole picture ("full", the default);
// 0: only the face ("part").
extern LONG fullRedraw;

// 1: the process runs at idle priority once its windows exist ("idle").
extern LONG idlePriority;

// Words that do something instead of starting: "--help" (or "-h"),
// "--version", and "--autostart" followed by "on" or "off".
extern LONG showHelp;
extern LONG showVersion;
#define AUTOSTART_NONE 0
#define AUTOSTART_ON 1
#define AUTOSTART_OFF 2
#define AUTOSTART_BAD 3 /* "--autostart" without "on" or "off" after it */
extern LONG autostartWord;

// The flags as they are before any word is read.
void wordsReset(void);

// Reads the words above from argv[1] on, ASCII case ignored; of "full" and
// "part" the last one wins. Other words are left to the language choice.
void parseWords(int argc, const char* const* argv);

// Whether argv[i] is one of the words above (or the value of "--autostart").
BOOL wordKnown(int argc, const char* const* argv, int i);
