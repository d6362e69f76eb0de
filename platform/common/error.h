// The last error of the calling thread (there is only one), for WinGetLastError.
#pragma once

#include <pm/base.h>

namespace pm {
void setLastError(ERRORID err);
ERRORID takeLastError(); // returns the error and clears it
} // namespace pm
