// How many device pixels stand for one logical pixel on this desktop: the
// program works in logical pixels, and a high-density screen shows each as a
// block of 2 x 2 or 3 x 3.
#pragma once

namespace pm {

constexpr int kMaxScale = 3;

// The factor from what the user and the desktop say, first that holds:
// PERCHKIN_SCALE (1, 2 or 3), then GDK_SCALE (a whole number; above 3 counts
// as 3, the most this program draws at), then
// Xft.dpi from the X resources (144 dpi and up: 2, 240 and up: 3), else 1.
// Each argument may be null (unset); a value that makes no sense is passed
// over quietly.
int chooseScale(const char* perchkinScale, const char* gdkScale, const char* xResources);

// The Xft.dpi value of an X resource database in text form (as
// XResourceManagerString gives it), or 0 when it is missing or not a number.
double xftDpi(const char* xResources);

// chooseScale with this process's environment.
int scaleFromEnvironment(const char* xResources);

} // namespace pm
