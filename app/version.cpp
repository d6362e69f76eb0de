/*
 * Turns the PERCHKIN_VERSION macro into one constant that other code links to.
 */
#include "app/version.h"

const char* const perchkinVersion = PERCHKIN_VERSION;
