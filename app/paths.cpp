/*
 * Holds the profile path and application name, both empty until filled in.
 */
#include "app/paths.h"

char profilePath[256];
char appName[256];
