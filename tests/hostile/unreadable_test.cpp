// Files the user may not touch: an unreadable language file, a read-only
// profile and a profile in a folder the user cannot write. Run as an
// unprivileged user even when the suite runs as root.
#include "shared/paths.h"
#include "l10n/langfile.h"
#include "settings/profile.h"

#include "child.h"

#include <pm/prf.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class Unprivileged : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/perchkin-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0); // the unprivileged user must reach it
        std::snprintf(appName, sizeof appName, "perchkin");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void own(const std::string& path) {
        ASSERT_EQ(chown(path.c_str(), hostile::testUser(), -1), 0);
    }
    // Runs body as the unprivileged user; its exit status must be 0.
    void expectAsUser(const std::function<int()>& body) {
        int rc = hostile::inChild([&] {
            int dropped = hostile::dropPrivileges();
            return dropped ? dropped : body();
        });
        if (rc == hostile::kSkipped) GTEST_SKIP() << "cannot become an unprivileged user";
        EXPECT_EQ(rc, 0) << "the child's first failed check";
    }
    std::string dir;
};

TEST_F(Unprivileged, UnreadableLanguageFileIsLeftOut) {
    std::string lang = dir + "/lang/";
    std::filesystem::create_directory(lang);
    std::ofstream(lang + "en.txt") << "LANG_NAME=English\n";
    std::ofstream(lang + "locked.txt") << "LANG_NAME=Locked\n";
    ASSERT_EQ(chmod((lang + "locked.txt").c_str(), 0), 0);
    expectAsUser([&] {
        LangEntry table[LANG_MAX] = {};
        LONG n = langScan(lang.c_str(), table, LANG_MAX);
        int rc = n != 1 ? 1 : std::strcmp(table[0].name, "en") != 0 ? 2 : 0;
        langFreeEntries(table, LANG_MAX);
        return rc;
    });
}

// A profile the user may read but not write: its settings load, saving
// reports failure, and the file stays as it was.
TEST_F(Unprivileged, ReadOnlyProfilesLoadAndRefuseToSave) {
    struct Case {
        const char* name;
        mode_t fileMode, dirMode;
    } cases[] = {
        {"read-only file in a writable folder", 0444, 0755},
        {"writable file in a read-only folder", 0644, 0555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sub = dir + "/" + std::to_string(c.fileMode);
        std::filesystem::create_directory(sub);
        std::snprintf(profilePath, sizeof profilePath, "%s/perchkin.ini", sub.c_str());
        posRatio = 75;
        useMsg = 0;
        ASSERT_TRUE(profileSave(0));
        const std::string before = readAll(profilePath);
        own(sub);
        own(profilePath);
        ASSERT_EQ(chmod(profilePath, c.fileMode), 0);
        ASSERT_EQ(chmod(sub.c_str(), c.dirMode), 0);
        expectAsUser([&] {
            posRatio = 20;
            useMsg = 1;
            if (!profileLoad(0)) return 1;
            if (posRatio != 75 || useMsg != 0) return 2;
            posRatio = 10;
            if (profileSave(0)) return 3;
            if (readAll(profilePath) != before) return 4;
            size_t files = 0;
            for (auto& e : std::filesystem::directory_iterator(sub))
                (void)e, files++;
            return files == 1 ? 0 : 5; // no temporary file left behind
        });
        chmod(sub.c_str(), 0755);
    }
}

} // namespace
