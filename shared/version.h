// The program's version, from the build: --version prints it and the About
// box shows it in place of "{version}" in its title.
#pragma once

extern const char* const perchkinVersion;
