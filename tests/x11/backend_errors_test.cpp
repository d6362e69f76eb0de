// The X error policy: errors on other applications' windows that vanished are
// expected; every other is counted and said once for each kind.
#include "backend_fixture.h"

#include "backend/x11/x11_internal.h"

using namespace backendtest;

namespace {

TEST(XErrorPolicy, OnlyVanishingForeignWindowsAreExpected) {
    struct Case {
        unsigned char code;
        bool onOurWindow;
        bool expected;
    } cases[] = {
        {BadWindow, false, true},  {BadDrawable, false, true}, {BadMatch, false, true},
        {BadWindow, true, false},  {BadMatch, true, false},    {BadValue, false, false},
        {BadAtom, false, false},   {BadAlloc, false, false},   {BadAccess, false, false},
        {BadLength, false, false},
    };
    for (const Case& c : cases) {
        XErrorEvent e{};
        e.error_code = c.code;
        EXPECT_EQ(pm::x11::expectedXError(e, c.onOurWindow), c.expected)
            << "error " << int(c.code) << (c.onOurWindow ? " on our window" : " on another's");
    }
}

TEST_F(X11Backend, AnErrorOfOurOwnIsCountedAndSaidOncePerKind) {
    XErrorEvent e{};
    e.type = 0;
    e.display = desk->dpy;
    e.resourceid = 0x1234567;
    e.error_code = BadValue;
    e.request_code = 2; // ChangeWindowAttributes
    unsigned long before = pm::x11Stats().unexpectedErrors;
    testing::internal::CaptureStderr();
    pm::x11::onXError(desk->dpy, &e);
    pm::x11::onXError(desk->dpy, &e);
    e.error_code = BadWindow; // expected: another's window that is gone
    pm::x11::onXError(desk->dpy, &e);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pm::x11Stats().unexpectedErrors, before + 2);
    EXPECT_NE(said.find("X error"), std::string::npos) << said;
    EXPECT_NE(said.find("request 2.0 on 0x1234567"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
    errorsBefore += 2; // made here on purpose
}

} // namespace
