// Flags taken from the command words.
#pragma once

#include <pm/base.h>

// 1: every face change repaints the whole picture ("full", the default);
// 0: only the face ("part").
extern LONG fullRedraw;

// 1: the process runs at idle priority once its windows exist ("idle").
extern LONG idlePriority;

// Reads "idle", "full" and "part" from argv[1] on, ASCII case ignored; of
// "full" and "part" the last one wins. Other words are left to the language
// choice.
void parseWords(int argc, const char* const* argv);
