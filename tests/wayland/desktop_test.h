// The fixture of a test that runs the real executable on one desktop: the
// desktop skipped by name with its reason when it cannot run here, started,
// and on a failure what Perchkin and the compositor said, with a picture
// of the screen where the compositor gives one.
#pragma once

#include "compositor_session.h"
#include "program_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

namespace wtest {

class DesktopTest : public ::testing::Test {
  protected:
    virtual CompositorSession& desktop() = 0;
    // A test that starts the desktop in a way of its own says false.
    virtual bool startsInSetUp() const { return true; }

    void SetUp() override {
        std::string why = desktop().unavailable();
        if (!why.empty()) GTEST_SKIP() << sessionName(desktop().name()) << ": " << why;
        if (!startsInSetUp()) return;
        if (!desktop().start()) {
            if (desktop().cannotRunHere())
                GTEST_SKIP() << sessionName(desktop().name()) << " cannot run here: " << desktop().why();
            FAIL() << sessionName(desktop().name()) << " did not start: " << desktop().why();
        }
    }
    void TearDown() override {
        if (!HasFailure() || !desktop().why().empty()) return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string what = desktop().name() + "-" + info->name(); // a parameterised name has a '/'
        for (char& c : what)
            if (c == '/' || c == ' ') c = '-';
        std::string shot = "/tmp/perchkin-failed-" + what + ".png";
        if (desktop().screenshot(shot)) std::fprintf(stderr, "screen: %s\n", shot.c_str());
        std::fprintf(stderr, "perchkin said: %s\n", program.stderrText().c_str());
        std::string log = desktop().log();
        std::fprintf(stderr, "%s's log ends: %s\n", desktop().name().c_str(),
                     log.substr(log.size() > 3000 ? log.size() - 3000 : 0).c_str());
    }

    // The program ticks five times a second: these wait for what it shows.
    bool perches(const std::string& title) {
        return waitUntil([&] {
            auto f = desktop().frame(title);
            return f && desktop().characterOn(*f);
        }, 15000, 50);
    }
    // `last`: the frame it stood on before.
    bool hides(const CompositorSession::Frame& last) {
        return waitUntil([&] { return desktop().characterHidden(last); }, 15000, 50);
    }
    // Its exit code on TERM; -1 when it did not end in five seconds or was
    // ended by a signal.
    int endsOnTerm() {
        kill(program.pid(), SIGTERM);
        int status = program.waitExit(5000);
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // What the compositor reports of these windows, for a failed wait.
    std::string frames(std::initializer_list<const char*> titles) {
        std::string out;
        for (const char* t : titles)
            if (auto f = desktop().frame(t))
                out += std::string(t) + " " + std::to_string(f->x) + "," + std::to_string(f->y) + " " +
                       std::to_string(f->cx) + "x" + std::to_string(f->cy) + (f->active ? " active" : "") + "\n";
        return out;
    }

    ProgramInSession program;
};

// The fixture over one compositor's own session, for what only it has.
template <class Session>
class OnDesktop : public DesktopTest {
  protected:
    CompositorSession& desktop() override { return session; }
    Session session;
};

} // namespace wtest
