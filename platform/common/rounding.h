// Rounding to the nearest whole number, halves away from zero, as lround
// does. Written here because lround was all the program took from libm, and a
// library not mapped costs no memory.
#pragma once

namespace pm {
// For |v| below 2^52, where v minus its whole part is exact.
inline long roundToLong(double v) {
    long whole = long(v); // towards zero
    double rest = v - double(whole);
    if (rest >= 0.5) return whole + 1;
    if (rest <= -0.5) return whole - 1;
    return whole;
}
} // namespace pm
