// Stand-in until the platform's message box lands: the text goes to the
// standard error stream, under the application's name.
#include "app/paths.h"
#include "app/startup.h"

#include <cstdio>

void errorBox(const char* text) {
    std::fprintf(stderr, "%s: %s\n", appName, text ? text : "");
}
