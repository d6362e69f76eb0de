// The Debian package, packed from this build with the project's CPack
// settings (scripts/package.sh makes the same from a release build): its
// name, its files, its dependencies, lintian's verdict, and the unpacked
// tree started on the test desktop.
#include "program_install.h"

#include <algorithm>
#include <set>

namespace {

using xtest::picture;
using xtest::Ran;
namespace fs = std::filesystem;

class Package : public xtest::InstalledTest {
  protected:
    static bool have(const char* tool) {
        return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string field(const fs::path& deb, const char* name) {
        Ran r = runToEnd({"dpkg-deb", {"-f", deb.string(), name}});
        return r.out;
    }
};

TEST_F(Package, HoldsTheInstalledProgramAndStartsUnpacked) {
    if (!have("dpkg-deb") || !have("dpkg-shlibdeps") || !fs::exists(PERCHKIN_CPACK_COMMAND))
        GTEST_SKIP() << "no dpkg-deb, dpkg-shlibdeps or cpack";
    Ran arch = runToEnd({"dpkg", {"--print-architecture"}});
    ASSERT_EQ(arch.code, 0);
    arch.out.erase(arch.out.find_last_not_of('\n') + 1);

    fs::path out = dir / "pkg";
    Ran packed = runToEnd({PERCHKIN_CPACK_COMMAND,
                           {"-G", "DEB", "--config", PERCHKIN_BUILD_DIR "/CPackConfig.cmake", "-B", out.string()}},
                          240000);
    ASSERT_EQ(packed.code, 0) << packed.out << packed.err;
    fs::path deb = out / ("perchkin_" PERCHKIN_VERSION_TEXT "_" + arch.out + ".deb");
    ASSERT_TRUE(fs::exists(deb)) << packed.out;

    // The file list: what an installed program needs, and no build or test tools.
    Ran list = runToEnd({"dpkg-deb", {"-c", deb.string()}});
    ASSERT_EQ(list.code, 0);
    std::set<std::string> files;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(" ./");
        if (at != std::string::npos) files.insert(line.substr(at + 2));
    }
    for (const char* want :
         {"/usr/games/perchkin", "/usr/share/perchkin/lang/en.txt", "/usr/share/perchkin/lang/zh_TW.txt",
          "/usr/share/applications/perchkin.desktop", "/usr/share/icons/hicolor/32x32/apps/perchkin.png",
          "/usr/share/icons/hicolor/256x256/apps/perchkin.png", "/usr/share/metainfo/org.example.perchkin.metainfo.xml",
          "/usr/share/man/man6/perchkin.6.gz", "/usr/share/doc/perchkin/copyright", "/usr/share/doc/perchkin/changelog.gz",
          "/usr/share/doc/perchkin/README.md", "/usr/share/doc/perchkin/language-files.md"})
        EXPECT_TRUE(files.count(want)) << want << " missing from:\n" << list.out;
    // Documentation lives under share/doc, not among the data.
    for (const std::string& f : files) {
        if (f.starts_with("/usr/share/perchkin/")) {
            EXPECT_TRUE(f.ends_with(".txt") || f.ends_with("/")) << f;
        }
    }
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const std::string& f) {
        return f.starts_with("/usr/lib/") && f.ends_with("/perchkin/UCONV.so");
    })) << list.out;
    for (const std::string& f : files)
        for (const char* never : {"test", "bench", "xshot", "rescomp", "artpreview", "iconpng", "fuzz"})
            EXPECT_EQ(f.find(never), std::string::npos) << f;

    // Dependencies from the libraries the program links, and those it loads at
    // the first text; the fonts it names, recommended.
    std::string depends = field(deb, "Depends");
    for (const char* lib : {"libc6", "libx11-6", "libfreetype6", "libfontconfig1"})
        EXPECT_NE(depends.find(lib), std::string::npos) << lib << " not in " << depends;
    EXPECT_NE(field(deb, "Recommends").find("fonts-dejavu-core"), std::string::npos);
    // A game, as the menu entry and the manual's section say.
    EXPECT_EQ(field(deb, "Section"), "games\n");

    // Lintian, when it is there (its verdict on a sanitized build says nothing
    // new): no error, and even in its pedantic run nothing of what Debian asks
    // of a hardened, stripped, well-filed package.
    if (have("lintian") && !PERCHKIN_SANITIZED) {
        Ran lint = runToEnd({"lintian", {"--no-tag-display-limit", "--pedantic", "--display-info", deb.string()}},
                            240000);
        std::istringstream tags(lint.out);
        for (std::string line; std::getline(tags, line);) {
            EXPECT_FALSE(line.starts_with("E: ")) << line;
            for (const char* tag : {"hardening-", "binary-has-unneeded-section",
                                    "package-contains-documentation-outside-usr-share-doc",
                                    "package-section-games-but"})
                EXPECT_EQ(line.find(tag), std::string::npos) << line;
        }
    }

    // Unpacked anywhere, it runs as installed: languages from its tree,
    // the profile in the user's XDG folder.
    fs::path root = dir / "unpacked";
    ASSERT_EQ(runToEnd({"dpkg-deb", {"-x", deb.string(), root.string()}}).code, 0);
    const std::string exe = (root / "usr/games/perchkin").string();
    Ran help = runToEnd({exe, {"--help"}, userEnv(), true});
    EXPECT_NE(help.out.find("  ja      Japanese"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Settings: " + userProfile().string() + "\n"), std::string::npos) << help.out;
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    auto place = startAndPerch(a, {exe, {}, userEnv(), true});
    EXPECT_TRUE(loadedModule().starts_with((root / "usr/lib/").string())) << loadedModule();
    ASSERT_TRUE(optionsOk(place));
    EXPECT_TRUE(until([&] { return fs::exists(userProfile()); }));
    EXPECT_EQ(terminate(), 0);
}

} // namespace
