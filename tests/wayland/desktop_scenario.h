// The scenario every desktop runs (desktop_scenario_e2e_test.cpp), over the
// sessions that each compositor's own test file instantiates it with:
//   INSTANTIATE_TEST_SUITE_P(Sway, DesktopScenario,
//                            ::testing::Values(desktop<SwaySession>("sway")), scenarioName);
#pragma once

#include "desktop_test.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace wtest {

struct DesktopUnderTest {
    std::string label; // the cases' last name part
    std::function<std::unique_ptr<CompositorSession>()> make;
};

template <class Session>
DesktopUnderTest desktop(const std::string& label) {
    return {label, [] { return std::make_unique<Session>(); }};
}

// GoogleTest prints a case's value into its name as ctest lists it: the
// label, not the bytes of the factory.
inline void PrintTo(const DesktopUnderTest& d, std::ostream* os) { *os << d.label; }

inline std::string scenarioName(const ::testing::TestParamInfo<DesktopUnderTest>& info) {
    return info.param.label;
}

class DesktopScenario : public DesktopTest, public ::testing::WithParamInterface<DesktopUnderTest> {
  protected:
    DesktopScenario() : session_(GetParam().make()) {}
    CompositorSession& desktop() override { return *session_; }

  private:
    std::unique_ptr<CompositorSession> session_;
};

} // namespace wtest
