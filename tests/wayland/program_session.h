// The real executable in a Wayland session: a folder of its own, owned by
// the test user (it keeps its profile there), started as that user with the
// session's environment, its standard error kept.
#pragma once

#include "picture.h"
#include "user_session.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace wtest {

class ProgramInSession {
  public:
    ProgramInSession() : dir_("perchkin-wl-prog-") {
        namespace fs = std::filesystem;
        fs::path bin = PERCHKIN_BIN_DIR;
        fs::path dir = dir_.path();
        fs::copy_file(bin / "perchkin", dir / "perchkin");
        if (fs::exists(bin / "UCONV.so")) fs::copy_file(bin / "UCONV.so", dir / "UCONV.so");
        fs::copy(bin / "lang", dir / "lang", fs::copy_options::recursive);
        dir_.own(dir_.path());
    }
    ~ProgramInSession() { endProcess(pid_, SIGKILL); }

    bool launch(std::vector<std::string> env) {
        Spawn s;
        s.argv = {dir_.path() + "/perchkin"};
        s.env = std::move(env);
        s.err = dir_.path() + "/stderr.txt";
        s.dir = dir_.path();
        pid_ = spawnAs(s);
        return pid_ > 0;
    }
    // Its exit status as waitpid gives it, or -1 when it did not end in `ms`.
    int waitExit(int ms) {
        int status = waitChild(pid_, ms);
        if (status != -1) pid_ = 0;
        return status;
    }
    pid_t pid() const { return pid_; }
    std::string stderrText() const {
        std::ifstream f(dir_.path() + "/stderr.txt");
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    const std::string& dir() const { return dir_.path(); }

  private:
    UserDir dir_;
    pid_t pid_ = 0;
};

// Where the picture's top-left pixel goes on a window whose frame (title bar
// included) has its top-left at x, y: 20 % along, reaching 28 pixels down
// over the top edge.
inline std::pair<int, int> perchPlace(long x, long y, long cx) {
    return {int(x + (cx - 64) * 20 / 100), int(y - 92)};
}

} // namespace wtest
