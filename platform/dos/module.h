// The executable's own path, shared by the module and information calls.
#pragma once

#include <string>

namespace pm {
// Full path of the running executable; empty when the system does not say.
const std::string& executablePath();
} // namespace pm
