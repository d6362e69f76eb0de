/*
 * Looks the character up as a client of the session would, and picks the reason a compositor
 * cannot run.
 */
#include "compositor_session.h"

#include "session_windows.h"

namespace wtest {

bool CompositorSession::characterOn(const Frame& f) { return wtest::characterOn(clientEnv(), f.x, f.y, f.cx); }

bool CompositorSession::characterHidden(const Frame&) { return wtest::characterHidden(clientEnv()); }

// The first reason that applies is the only one given: root, tools, then user.
std::string unavailableBecause(const std::string& missingTools) {
    if (!testRoot().why.empty()) return testRoot().why;
    if (!missingTools.empty()) return "not installed: " + missingTools;
    return testUser().why;
}

} // namespace wtest
