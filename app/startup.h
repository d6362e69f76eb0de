// The program from start to end: start-up, the message loop, shutdown.
#pragma once

#include <pm/base.h>

#define EXIT_NORMAL 0   // the message loop ended
#define EXIT_PICTURES 1 // the character pictures could not all be loaded
#define EXIT_WINDOWS 2  // windows, drawing surfaces or the timer could not be made

// What main runs; returns the exit code.
int perchkinMain(int argc, char** argv);

// A start-up failure, told to the user: text in the process codepage, caption
// appName, OK only. Returns when the box is closed.
void errorBox(const char* text);
