/*
 * Holds a single error slot: a later set overwrites an untaken one.
 */
#include "common/error.h"

namespace pm {
namespace {
ERRORID lastError = 0;
}
void setLastError(ERRORID err) { lastError = err; }
ERRORID takeLastError() {
    ERRORID e = lastError;
    lastError = 0;
    return e;
}
} // namespace pm
