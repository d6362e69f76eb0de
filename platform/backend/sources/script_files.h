// The copies of the KWin script that Perchkin hands KWin, in the runtime
// folder. Each is named after the process that wrote it, so that those of
// Perchkins that no longer run (killed, or ended by a power cut) can be
// told and removed.
#pragma once

#include <string>

namespace pm {

// Writes `text` to a new file perchkin-kwin-PID-XXXXXX.js in `folder`; its
// path, or empty when it cannot.
std::string writeScriptFile(const std::string& folder, const std::string& text);

// Removes the script files in `folder` whose writer no longer runs: only
// plain files of this user's, never through a link. One named without a
// process (as older versions named them) is taken as stale when nothing
// touched it for a minute before this program started.
void removeStaleScriptFiles(const std::string& folder);

} // namespace pm
