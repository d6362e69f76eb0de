// The command line's own jobs: the words that act instead of starting, the
// Exec value of the autostart entry, and unknown words named on stderr.
#include "app/cmdline.h"
#include "shared/paths.h"
#include "shared/places.h"
#include "shared/words.h"
#include "l10n/langchoice.h"
#include "l10n/langfile.h"

#include "../l10n/langdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct ActCase {
    std::vector<const char*> words;
    LONG help, version, autostart;
};

TEST(CommandWords, HelpVersionAndAutostart) {
    const ActCase cases[] = {
        {{}, 0, 0, AUTOSTART_NONE},
        {{"--help"}, 1, 0, AUTOSTART_NONE},
        {{"-H"}, 1, 0, AUTOSTART_NONE},
        {{"--VERSION", "ja"}, 0, 1, AUTOSTART_NONE},
        {{"--autostart", "on"}, 0, 0, AUTOSTART_ON},
        {{"--Autostart", "OFF", "idle"}, 0, 0, AUTOSTART_OFF},
        {{"--autostart"}, 0, 0, AUTOSTART_BAD},
        {{"--autostart", "maybe"}, 0, 0, AUTOSTART_BAD},
        // Only on or off is taken as the value; anything else is a word again.
        {{"--autostart", "--help"}, 1, 0, AUTOSTART_BAD},
        {{"help", "version", "-help", "--helps"}, 0, 0, AUTOSTART_NONE},
    };
    for (const ActCase& c : cases) {
        std::vector<const char*> argv = {"perchkin"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        showHelp = showVersion = 0;
        autostartWord = AUTOSTART_NONE;
        parseWords(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(showHelp, c.help);
        EXPECT_EQ(showVersion, c.version);
        EXPECT_EQ(autostartWord, c.autostart);
    }
    showHelp = showVersion = 0;
    autostartWord = AUTOSTART_NONE;
}

struct ExecCase {
    const char* path;
    const char* exec; // null: refused
};

// Quoted when the format reserves a character, escaped inside the quotes,
// then every backslash doubled as a string value's; '%' doubled.
TEST(AutostartEntry, ExecValueQuotesAndEscapes) {
    const ExecCase cases[] = {
        {"/usr/bin/perchkin", "/usr/bin/perchkin"},
        {"/opt/my games/perchkin", "\"/opt/my games/perchkin\""},
        {"/opt/a\"b/perchkin", "\"/opt/a\\\\\"b/perchkin\""},
        {"/opt/$HOME/`x`/perchkin", "\"/opt/\\\\$HOME/\\\\`x\\\\`/perchkin\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/perchkin", "/opt/100%%/perchkin"},
        {"/opt/ünï/perchkin", "/opt/ünï/perchkin"},
        {"/opt/new\nline", nullptr},
        {"/opt/tab\there", nullptr},
        {"/opt/bad\xff/perchkin", nullptr},
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(c.path);
        char out[256] = "unchanged";
        BOOL ok = cmdlineExecValue(c.path, out, sizeof out);
        EXPECT_EQ(ok, c.exec ? TRUE : FALSE);
        if (c.exec) {
            EXPECT_STREQ(out, c.exec);
        }
    }
    char tiny[8];
    EXPECT_FALSE(cmdlineExecValue("/usr/bin/perchkin", tiny, sizeof tiny));
}

// The entry is only ever a plain file of the user's, written beside itself:
// a link in its place, or at a name a writer might take for its temporary
// file, is never written through, and what such a link names stays as it
// was. A refusal is said on standard error.
TEST(AutostartEntry, IsNeverWrittenThroughALink) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/perchkin-autostart-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, folder = dir + "/cfg/autostart",
                      entry = folder + "/perchkin.desktop", target = dir + "/target";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    std::string saved = savedConfig ? savedConfig : "";
    setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    const std::string savedExe = placesRealExe;
    std::strcpy(appName, "perchkin");
    std::strcpy(placesRealExe, "/usr/bin/perchkin");
    struct Case {
        const char* what;
        const char* link; // made in the folder, naming the target
        int code;
        const char* said; // on standard error, "" for nothing
    } cases[] = {
        {"the entry a link to another file", "perchkin.desktop", 1, "symbolic link"},
        {"a link at the old temporary name", "perchkin.desktop.tmp", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir + "/cfg");
        fs::create_directories(folder);
        { std::ofstream(target) << "someone else's\n"; }
        if (geteuid() == 0) {
            ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(symlink(target.c_str(), (folder + "/" + c.link).c_str()), 0);
        autostartWord = AUTOSTART_ON;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(cmdlineAct(), c.code);
        ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        autostartWord = AUTOSTART_NONE;
        std::ifstream in(target);
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, "someone else's\n");
        EXPECT_TRUE(fs::is_symlink(folder + "/" + c.link)) << "the link was replaced";
        if (*c.said) {
            EXPECT_NE(err.find(c.said), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry)));
        }
    }
    savedConfig ? setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    std::strcpy(placesRealExe, savedExe.c_str());
    fs::remove_all(dir);
}

struct UnknownCase {
    std::vector<const char*> words;
    std::string err;
};

TEST(UnknownWords, EachIsNamedOnOneLine) {
    std::strcpy(appName, "perchkin");
    LangDir dir;
    // A file takes a place among the languages once it has a key.
    dir.write("en.txt", "LANG_NAME=English\n");
    dir.write("ja.txt", "LANG_NAME=Japanese\n");
    langLoad(dir.dir().c_str(), "", 0, nullptr);
    const UnknownCase cases[] = {
        {{"idle", "JA", "Part", "--autostart", "on"}, ""},
        {{"jp"}, "perchkin: no language \"jp\" here; found: en ja\n"},
        {{"pt_BR", "zh-tw"},
         "perchkin: no language \"pt_BR\" here; found: en ja\n"
         "perchkin: no language \"zh-tw\" here; found: en ja\n"},
        {{"frobnicate"},
         "perchkin: unknown word \"frobnicate\" passed over (perchkin --help lists the words)\n"},
        {{"--verbose"},
         "perchkin: unknown word \"--verbose\" passed over (perchkin --help lists the words)\n"},
        // What would upset a terminal is shown as '?'.
        {{"a\x1b[2Jb"},
         "perchkin: unknown word \"a?[2Jb\" passed over (perchkin --help lists the words)\n"},
    };
    for (const UnknownCase& c : cases) {
        std::vector<const char*> argv = {"perchkin"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(::testing::PrintToString(c.words));
        ::testing::internal::CaptureStderr();
        cmdlineWarnUnknown(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
    }
    langFreeEntries(langTable, langCount);
    langCount = 0;
}

} // namespace
