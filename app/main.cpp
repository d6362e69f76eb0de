/*
 * Prints a notice with the version on standard error and exits with 0.
 */
#include "app/version.h"

#include <cstdio>

int main() {
    std::fprintf(stderr, "Perchkin %s: the desktop backend is not there yet.\n", perchkinVersion);
    return 0;
}
