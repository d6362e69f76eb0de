// Flags taken from the command words.
#pragma once

#include <pm/base.h>

// 1: every face change repaints the whole picture ("full", the default);
// 0: only the face ("part").
extern LONG fullRedraw;
