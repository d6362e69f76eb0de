// The real executable under a real Hyprland, nested in a headless sway:
// the shared scenario (desktop_scenario_e2e_test.cpp) over foot terminals
// and xterms made floating by hyprctl. Hyprland renders with EGL on a GPU's
// render node: on a machine without one it cannot start, and its cases are
// skipped with Hyprland's own words.
#include "desktop_scenario.h"
#include "hyprland_session.h"

namespace {

using namespace wtest;

INSTANTIATE_TEST_SUITE_P(Hyprland, DesktopScenario, ::testing::Values(desktop<HyprlandSession>("hyprland")),
                         scenarioName);

} // namespace
