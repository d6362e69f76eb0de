// The program as a user meets it on a Linux desktop: installed with
// `cmake --install` and started from there with the XDG places, through a
// symbolic link on PATH, with words on its command line, and a second time
// on the same display. (A folder it may not write: program_fault_test.cpp.)
#include "program_install.h"

namespace {

using xtest::picture;
using xtest::Ran;
using xtest::Start;
namespace fs = std::filesystem;

class Installed : public xtest::InstalledTest {};

// Installed into a private root (read-only, run as nobody): the languages
// come from the installed tree and the user's own folder (hers winning), the
// profile is made under XDG_CONFIG_HOME on the first save, the autostart
// entry comes and goes, and nothing in the installed tree changes.
TEST_F(Installed, RunsFromTheXdgPlacesAndLeavesItsTreeAlone) {
    fs::path root = dir / "root";
    ASSERT_TRUE(installInto(root));
    const std::string exe = (root / "usr/games/perchkin").string();
    for (const char* want : {"usr/games/perchkin", "usr/share/perchkin/lang/en.txt", "usr/share/perchkin/lang/ja.txt",
                             "usr/share/applications/perchkin.desktop", "usr/share/icons/hicolor/48x48/apps/perchkin.png",
                             "usr/share/metainfo/org.example.perchkin.metainfo.xml", "usr/share/man/man6/perchkin.6.gz",
                             "usr/share/doc/perchkin/README.md", "usr/share/doc/perchkin/copyright"})
        EXPECT_TRUE(fs::exists(root / want)) << want;
    std::ofstream(user / "data/perchkin/lang/xx.txt") << "LANG_ENGLISH=Extra\n";
    std::ofstream(user / "data/perchkin/lang/de.txt") << "LANG_ENGLISH=Mine\n";
    dropWriteBits(root);
    const auto before = snapshot(root);

    Ran help = runToEnd({exe, {"--help"}, userEnv(), true});
    EXPECT_EQ(help.code, 0) << help.err;
    for (const char* line : {"  xx      Extra\n", "  de      Mine\n", "  ja      Japanese", "  zh_TW   Chinese"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line << " in:\n" << help.out;
    EXPECT_NE(help.out.find("Settings: " + userProfile().string() + "\n"), std::string::npos) << help.out;

    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startAndPerch(a, {exe, {}, userEnv(), true});
    std::string module = loadedModule(); // lib/perchkin, or lib/<multiarch>/perchkin
    EXPECT_TRUE(module.starts_with((root / "usr/lib/").string()) && module.ends_with("/perchkin/UCONV.so")) << module;
    EXPECT_FALSE(fs::exists(user / "cfg")); // nothing is made before a save
    ASSERT_TRUE(optionsOk(place));
    EXPECT_TRUE(until([&] { return fs::exists(userProfile()); }));
    EXPECT_NE(xtest::readText(userProfile()).find("POS_RATIO="), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat((user / "cfg/perchkin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, xtest::kNobodyUid);
    EXPECT_EQ(terminate(), 0);

    // The autostart entry starts this very executable.
    fs::path entry = user / "cfg/autostart/perchkin.desktop";
    Ran on = runToEnd({exe, {"--autostart", "on"}, userEnv(), true});
    EXPECT_EQ(on.code, 0) << on.err;
    EXPECT_NE(xtest::readText(entry).find("\nExec=" + exe + "\n"), std::string::npos) << xtest::readText(entry);
    Ran off = runToEnd({exe, {"--AUTOSTART", "off"}, userEnv(), true});
    EXPECT_EQ(off.code, 0) << off.err;
    EXPECT_FALSE(fs::exists(entry));

    // Through a symbolic link elsewhere it is still the installed program.
    fs::create_directories(dir / "links");
    fs::create_symlink(exe, dir / "links/perchkin");
    auto env = userEnv();
    env["PATH"] = (dir / "links").string() + ":/usr/bin:/bin";
    Ran linked = runToEnd({"perchkin", {"--help"}, env, true});
    EXPECT_NE(linked.out.find("Settings: " + userProfile().string() + "\n"), std::string::npos) << linked.out;

    EXPECT_EQ(snapshot(root), before);
}

// Started through a symbolic link on PATH, the profile goes beside the real
// executable, not the link.
TEST_F(Installed, ASymlinkOnPathKeepsTheProfileBesideTheRealExecutable) {
    fs::create_directories(dir / "links");
    fs::create_symlink(dir / "perchkin", dir / "links/perchkin");
    xtest::Env env{{"PATH", (dir / "links").string() + ":/usr/bin:/bin"}};
    Ran help = runToEnd({"perchkin", {"--help"}, env});
    EXPECT_NE(help.out.find("Settings: " + (dir / "perchkin.ini").string() + "\n"), std::string::npos) << help.out;

    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startAndPerch(a, {"perchkin", {}, env});
    ASSERT_TRUE(optionsOk(place));
    EXPECT_TRUE(until([&] { return fs::exists(dir / "perchkin.ini"); }));
    EXPECT_FALSE(fs::exists(dir / "links/perchkin.ini"));
    EXPECT_EQ(terminate(), 0);
}

struct WordsCase {
    const char* what;
    std::vector<std::string> words;
    const char* display; // "" unset, null: the test desktop
    int code;            // -1: starts and runs
    std::vector<std::string> outHas;
    std::string errLine; // the one line expected on stderr, "" for none
};

TEST_F(Installed, CommandLineWordsAndNoDisplay) {
    const WordsCase cases[] = {
        {"help", {"--help"}, nullptr, 0,
         {"Usage: perchkin", "  idle ", "  part ", "--autostart on|off", "  de      German", "  zh_CN   Chinese"}, ""},
        {"version", {"--version"}, "", 0, {"perchkin " PERCHKIN_VERSION_TEXT "\n"}, ""},
        {"unknown word", {"idle", "frobnicate"}, nullptr, -1, {},
         "perchkin: unknown word \"frobnicate\" passed over (perchkin --help lists the words)\n"},
        {"unknown language", {"jp"}, nullptr, -1, {},
         "perchkin: no language \"jp\" here; found: de el en ja ko ru zh_CN zh_TW\n"},
        {"no display", {}, "", 2, {}, "perchkin: no display to run on (DISPLAY is not set)\n"},
        {"a display that is not there", {"ja"}, ":4711", 2, {}, "perchkin: cannot open the display \":4711\"\n"},
    };
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.what);
        Start s((dir / "perchkin").string(), c.words);
        if (c.display) s.env["DISPLAY"] = *c.display ? std::optional<std::string>(c.display) : std::nullopt;
        if (c.code >= 0) {
            Ran r = runToEnd(s);
            EXPECT_EQ(r.code, c.code);
            for (const std::string& part : c.outHas)
                EXPECT_NE(r.out.find(part), std::string::npos) << part << " in:\n" << r.out;
            EXPECT_EQ(r.err, c.errLine);
            if (c.code == 2) {
                EXPECT_EQ(r.out, "");
            }
            continue;
        }
        // It says what it passed over, once, and runs on.
        s.err = dir / "words-err";
        pid = xtest::startProgram(s);
        EXPECT_TRUE(shows(picture(BMP_IDLE), perchPlace(a)));
        EXPECT_EQ(xtest::readText(s.err), c.errLine);
        EXPECT_EQ(terminate(), 0);
    }
}

// One per display and user: a second start says so and ends with 0 while
// the first runs on; another user runs beside it; once the first is killed
// outright, nothing is left behind to stop the next start.
TEST_F(Installed, ASecondStartEndsWithZeroWhileTheFirstRunsOn) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    const std::string exe = (dir / "perchkin").string();
    auto place = startAndPerch(a, {exe});
    pid_t first = pid;

    Ran second = runToEnd({exe, {"idle"}}, 15000);
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.err, "perchkin: Perchkin is already running on this display\n");
    int status;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first one ended";
    EXPECT_TRUE(shows(picture(BMP_IDLE), place));

    // User nobody has a Perchkin of its own: its task entry comes up.
    pid_t other = xtest::startProgram({exe, {}, {}, true, "/dev/null", dir / "nobody-err"});
    Atom wmPid = XInternAtom(desk.dpy, "_NET_WM_PID", False);
    EXPECT_TRUE(until([&] {
        for (Window c : clients())
            for (long p : longs(c, wmPid))
                if (p == long(other)) return true;
        return false;
    })) << xtest::readText(dir / "nobody-err");
    EXPECT_EQ(waitpid(other, &status, WNOHANG), 0) << "nobody's ended";
    kill(other, SIGTERM);
    EXPECT_EQ(xtest::finish(other, 10000), 0);

    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    pid = 0;
    ASSERT_TRUE(gone(picture(BMP_IDLE), place));
    startAndPerch(a, {exe});
    EXPECT_EQ(terminate(), 0);
}

} // namespace
