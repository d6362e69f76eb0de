/*
 * Defines the one version string, taken from the PERCHKIN_VERSION macro.
 */
#include "shared/version.h"

const char* const perchkinVersion = PERCHKIN_VERSION;
