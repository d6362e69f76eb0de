// Portable or installed, decided from what lies beside the real executable,
// and the XDG places an installed program uses.
#include "shared/paths.h"
#include "shared/places.h"
#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "settings/profile.h"

#include <pm/dos.h>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks what placesFor makes of an executable's path: portable or installed, the profile path,
// the ordered list of language folders and the error kept for a missing profile place. Each test
// lays out files under a fresh temporary root, sets the environment, calls placesFor and then
// reads the globals it filled. Those globals and the environment belong to the whole process, so
// the fixture saves three variables beforehand and puts them back afterwards, along with the
// portable defaults. The later tests carry the result on into the language loader and into
// profileSave, which depend on placesFor having run first.
class Places : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "perchkin-places-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        root_ = tmpl;
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(v);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so that
            // TearDown can unset it again rather than leave it empty.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        // A recognisable relative path: a test can tell whether placesFor left the profile alone
        // or replaced it.
        std::snprintf(profilePath, sizeof profilePath, "%s", "beside/perchkin.ini");
    }
    void TearDown() override {
        // The same order as the list in SetUp, because saved_ is matched to the names by index.
        const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
        for (size_t i = 0; i < 3; i++)
            if (saved_[i])
                setenv(names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        // Back to what every other test expects: the folders beside the binary.
        placesFor(nullptr);
        langUseDirectories(nullptr, 0);
        profilePath[0] = '\0';
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void env(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An executable file at root/rel, its folder made.
    std::string program(const std::string& rel) {
        fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "";
        return p.string();
    }
    // Copies the first placesLangCount entries in their order, so one comparison checks the count,
    // the paths and which folder comes first.
    std::vector<std::string> langDirs() {
        std::vector<std::string> out;
        for (LONG i = 0; i < placesLangCount; i++)
            out.emplace_back(placesLangDirs[i]);
        return out;
    }

    fs::path root_;
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(Places, ALangFolderOrAProfileBesideTheExecutableKeepsItPortable) {
    std::string built = program("build/bin/perchkin");
    // Only the lang folder is made here, no profile, so the folder alone has to decide.
    fs::create_directory(root_ / "build/bin/lang");
    placesFor(built.c_str());
    EXPECT_FALSE(placesInstalled);
    EXPECT_STREQ(profilePath, "beside/perchkin.ini"); // as initPaths made it
    EXPECT_EQ(langDirs(), std::vector<std::string>{(root_ / "build/bin/lang/").string()});

    // A profile alone is enough; its name follows the executable's.
    std::string copied = program("opt/pk/perchkin.bin");
    // For perchkin.bin the profile is perchkin.ini: the extension is replaced, not added to.
    std::ofstream(root_ / "opt/pk/perchkin.ini") << "";
    placesFor(copied.c_str());
    EXPECT_FALSE(placesInstalled);

    // A lang that is a file is no language folder.
    std::string odd = program("odd/perchkin");
    std::ofstream(root_ / "odd/lang") << "";
    // This case comes out as installed, where HOME matters, so it is pointed into the temporary
    // root.
    env("HOME", root_.c_str());
    placesFor(odd.c_str());
    EXPECT_TRUE(placesInstalled);
}

struct XdgCase {
    const char* what;
    const char* home;   // relative to root, or null: unset
    const char* config; // XDG_CONFIG_HOME as given ("@" for root), or null: unset
    const char* data;
    const char* profile; // expected, relative to root ("" for none)
    const char* userLang;
};

TEST_F(Places, InstalledUsesTheXdgFoldersOrTheirDefaults) {
    std::string exe = program("usr/bin/perchkin");
    fs::create_directories(root_ / "usr/share/perchkin/lang");
    const XdgCase cases[] = {
        {"variables set", "/home", "@/cfg", "@/data", "/cfg/perchkin/perchkin.ini",
         "/data/perchkin/lang/"},
        {"unset", "/home", nullptr, nullptr, "/home/.config/perchkin/perchkin.ini",
         "/home/.local/share/perchkin/lang/"},
        {"empty", "/home", "", "", "/home/.config/perchkin/perchkin.ini",
         "/home/.local/share/perchkin/lang/"},
        {"relative, so ignored", "/home", "cfg", "./data", "/home/.config/perchkin/perchkin.ini",
         "/home/.local/share/perchkin/lang/"},
        {"no home", nullptr, nullptr, nullptr, "", nullptr},
        {"no home, variables set", nullptr, "@/cfg", "@/data", "/cfg/perchkin/perchkin.ini",
         "/data/perchkin/lang/"},
    };
    for (const XdgCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Turns a table value into the variable's value. With the root /tmp/r, "@/cfg" becomes
        // "/tmp/r/cfg", while "cfg" and "" pass through unchanged, so that placesFor itself has to
        // reject them. Null stays nullopt, which means unset.
        auto at = [&](const char* v) -> std::optional<std::string> {
            if (!v) return std::nullopt;
            std::string s = v;
            if (s.rfind("@", 0) == 0) s = root_.string() + s.substr(1);
            return s;
        };
        env("HOME", c.home ? (root_.string() + c.home).c_str() : nullptr);
        // The strings made by at() live until the end of the whole statement, so the pointer stays
        // valid while env() hands it to setenv, which copies it.
        env("XDG_CONFIG_HOME", at(c.config) ? at(c.config)->c_str() : nullptr);
        env("XDG_DATA_HOME", at(c.data) ? at(c.data)->c_str() : nullptr);
        // Set again for each case; otherwise the path from the case before could pass for a fresh
        // result, and "no home" could not show that the path is cleared.
        std::snprintf(profilePath, sizeof profilePath, "%s", "beside/perchkin.ini");
        placesFor(exe.c_str());
        EXPECT_TRUE(placesInstalled);
        EXPECT_EQ(std::string(profilePath), *c.profile ? root_.string() + c.profile : "");
        // The user's folder, when there is one, comes before the installed one. The installed
        // folder is found from the executable: usr/bin/perchkin leads to usr/share/perchkin/lang/.
        std::vector<std::string> expected;
        if (c.userLang) expected.push_back(root_.string() + c.userLang);
        expected.push_back((root_ / "usr/share/perchkin/lang/").string());
        EXPECT_EQ(langDirs(), expected);
        // Without a home or XDG_CONFIG_HOME there is no place for a profile, and ENOENT is kept to
        // say so.
        EXPECT_EQ(placesProfileError, *c.profile ? 0 : ENOENT);
    }
}

// The user's own language wins over the installed one of the same name.
TEST_F(Places, TheLanguageChoiceReadsTheUsersFolderFirst) {
    std::string exe = program("usr/bin/perchkin");
    fs::create_directories(root_ / "usr/share/perchkin/lang");
    fs::create_directories(root_ / "data/perchkin/lang");
    // German is in both folders with different texts, English only in the installed one, so the
    // result shows both which file wins and that the other folder is still read.
    std::ofstream(root_ / "usr/share/perchkin/lang/de.txt") << "MENU_EXIT=Beenden\n";
    std::ofstream(root_ / "usr/share/perchkin/lang/en.txt") << "MENU_EXIT=Exit\n";
    std::ofstream(root_ / "data/perchkin/lang/de.txt") << "MENU_EXIT=Schluss\n";
    env("HOME", root_.c_str());
    env("XDG_DATA_HOME", (root_ / "data").c_str());
    placesFor(exe.c_str());
    const char* dirs[PLACES_LANG_MAX];
    for (LONG i = 0; i < placesLangCount; i++)
        dirs[i] = placesLangDirs[i];
    langLoadDirs(dirs, placesLangCount, "", 0, nullptr);
    // Two entries from three files: the second de.txt adds no entry of its own.
    ASSERT_EQ(langCount, 2);
    EXPECT_STREQ(langTable[0].name, "de");
    LONG len = 0;
    EXPECT_STREQ(langEntryValue(&langTable[0], "MENU_EXIT", &len), "Schluss");
    // The table is global, so it is freed and its count set to 0 to leave nothing for the next
    // test.
    langFreeEntries(langTable, langCount);
    langCount = 0;
}

// The first save makes the profile's folders, private to the user; what
// cannot be made is said through the save's error.
TEST_F(Places, TheFirstSaveMakesTheProfileFolder) {
    std::string exe = program("usr/bin/perchkin");
    env("XDG_CONFIG_HOME", (root_ / "new/cfg").c_str());
    placesFor(exe.c_str());
    ASSERT_TRUE(placesInstalled);
    // Deciding the places must not touch the disk; the folders appear only with the save below.
    EXPECT_FALSE(fs::exists(root_ / "new"));
    ASSERT_TRUE(profileSave(0)) << std::strerror(profileSaveError);
    EXPECT_TRUE(fs::is_regular_file(root_ / "new/cfg/perchkin/perchkin.ini"));
    // Each level that had to be made is checked, not just the last, since all three were missing.
    for (const char* made : {"new", "new/cfg", "new/cfg/perchkin"}) {
        struct stat st {};
        ASSERT_EQ(stat((root_ / made).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }

    // A file where a folder should be.
    std::ofstream(root_ / "blocked") << "";
    // The path runs through a regular file, so no folder can be made below it and the system's
    // ENOTDIR has to reach profileSaveError.
    env("XDG_CONFIG_HOME", (root_ / "blocked/cfg").c_str());
    placesFor(exe.c_str());
    EXPECT_FALSE(profileSave(0));
    EXPECT_EQ(profileSaveError, ENOTDIR);

    // No home at all.
    env("XDG_CONFIG_HOME", nullptr);
    // With both variables unset the profile path is empty, and the save must fail with ENOENT
    // instead of writing somewhere else.
    env("HOME", nullptr);
    placesFor(exe.c_str());
    EXPECT_FALSE(profileSave(0));
    EXPECT_EQ(profileSaveError, ENOENT);
}

} // namespace
