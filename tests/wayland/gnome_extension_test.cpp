// The copy of the GNOME Shell extension that Perchkin writes into a user's
// extensions folder: the variant the Shell's version runs, marked as
// Perchkin's; a folder the user filled is left alone, and no link on the
// way is followed.
#include "backend/sources/gnome_extension.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace pm;
namespace fs = std::filesystem;

// A file that is missing reads as an empty string, without an error, and a link is followed to its
// target. The cases below rely on both.
std::string slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The parent folders come first because a stream does not make them. The temporary stream closes
// at the end of its statement, so the text is on disk when this returns.
void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A home of its own for each case, removed after.
struct FakeHome {
    FakeHome() {
        // The process id keeps test processes running side by side apart, the counter the homes
        // within one process.
        dir = fs::temp_directory_path() / ("perchkin-home-" + std::to_string(getpid()) + "-" + std::to_string(++n));
        // An earlier process with the same id may have ended without its destructor and left a
        // folder behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~FakeHome() { fs::remove_all(dir); }
    fs::path extension() const { return dir / ".local/share/gnome-shell/extensions/perchkin@perchkin"; }
    // Stands in for getenv: a variable that is empty or not listed gives null. The function
    // returned points into this home and its vars, so it must not outlive the home, and a later
    // call of env() replaces the values for the functions handed out before.
    std::function<const char*(const char*)> env(const std::string& dataHome = {}) {
        vars = {{"HOME", dir.string()}, {"XDG_DATA_HOME", dataHome}};
        return [this](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() || it->second.empty() ? nullptr : it->second.c_str();
        };
    }
    static inline int n = 0;
    fs::path dir;
    std::map<std::string, std::string> vars;
};

TEST(GnomeExtensionVariants, EachShellGetsTheVariantItsVersionRuns) {
    struct Case {
        const char* version;
        const char* marks; // a word only that variant has; null for none
    };
    // 40 to 44 get the script with imports.gi, 45 to 51 the one with an exported class; 39 and 52
    // lie just outside. The major number must end at a dot or at the end of the text, so 49.rc
    // counts as 49 while 48x is refused, as is a number too big for a 32-bit int.
    const Case cases[] = {
        {"40.0", "imports.gi"}, {"43.9", "imports.gi"}, {"44", "imports.gi"},
        {"45.0", "export default class"}, {"48.7", "export default class"}, {"51.0", "export default class"},
        {"49.rc", "export default class"}, {"39.2", nullptr}, {"52.0", nullptr}, {"", nullptr}, {"x48", nullptr},
        {"48x", nullptr}, {"99999999999", nullptr},
    };
    for (const Case& c : cases) {
        const GnomeExtensionVariant* v = gnomeExtensionVariantFor(gnomeShellMajor(c.version));
        // Ends the test on a mismatch, so that marks is not null where it is searched for below.
        ASSERT_EQ(v != nullptr, c.marks != nullptr) << c.version;
        if (v) {
            EXPECT_NE(std::string(v->script).find(c.marks), std::string::npos) << c.version;
        }
    }
    int oldest = 0, newest = 0;
    gnomeExtensionVersions(oldest, newest);
    EXPECT_EQ(oldest, 40);
    EXPECT_EQ(newest, 51);
}

TEST(GnomeExtensionCopy, WritesOnlyWhereItIsPerchkinsToWriteAndFollowsNoLink) {
    // Both are dereferenced unchecked, which holds while 48 and 43 are supported versions. They
    // must be different variants, or replacing an older copy would show nothing.
    const GnomeExtensionVariant& v45 = *gnomeExtensionVariantFor(48);
    const GnomeExtensionVariant& v40 = *gnomeExtensionVariantFor(43);
    // The right uuid but no mark of Perchkin's: the name alone does not make a copy ours.
    const std::string usersOwn = R"({"uuid":"perchkin@perchkin","shell-version":["48"]})";
    struct Case {
        const char* name;
        std::function<void(FakeHome&)> before;
        std::string dataHome; // relative to the home; empty for none
        GnomeCopy result;
        const char* why; // for Failed
    };
    const Case cases[] = {
        {"a fresh account: every folder is made", [](FakeHome&) {}, "", GnomeCopy::Written, ""},
        {"XDG_DATA_HOME is respected", [](FakeHome& h) { fs::create_directories(h.dir / "data"); }, "data",
         GnomeCopy::Written, ""},
        {"an empty folder is taken", [](FakeHome& h) { fs::create_directories(h.extension()); }, "",
         GnomeCopy::Written, ""},
        {"an older copy of ours is replaced",
         [&](FakeHome& h) {
             ASSERT_EQ(writeGnomeExtension(v40, h.env()).result, GnomeCopy::Written);
             // Shows that the older script is really there, so that finding the newer one
             // afterwards means it was replaced.
             EXPECT_NE(slurp(h.extension() / "extension.js").find("imports.gi"), std::string::npos);
         },
         "", GnomeCopy::Written, ""},
        {"a copy of ours whose script is a link: the link is replaced, not followed",
         [&](FakeHome& h) {
             // The marked metadata.json stays a plain file, so the folder still counts as ours and
             // only the script is a link.
             ASSERT_EQ(writeGnomeExtension(v40, h.env()).result, GnomeCopy::Written);
             put(h.dir / "elsewhere/kept.js", "kept");
             fs::remove(h.extension() / "extension.js");
             fs::create_symlink(h.dir / "elsewhere/kept.js", h.extension() / "extension.js");
         },
         "", GnomeCopy::Written, ""},
        {"the user's own copy is left alone", [&](FakeHome& h) { put(h.extension() / "metadata.json", usersOwn); },
         "", GnomeCopy::NotOurs, ""},
        {"a folder with something else in it is left alone",
         [&](FakeHome& h) { put(h.extension() / "notes.txt", "mine"); }, "", GnomeCopy::NotOurs, ""},
        {"a marked metadata.json reached through a link is not ours",
         [&](FakeHome& h) {
             ASSERT_EQ(writeGnomeExtension(v40, h.env()).result, GnomeCopy::Written);
             // The marked text can still be read through the link, so only the link itself can
             // make the result NotOurs.
             fs::rename(h.extension() / "metadata.json", h.dir / "marked.json");
             fs::create_symlink(h.dir / "marked.json", h.extension() / "metadata.json");
         },
         "", GnomeCopy::NotOurs, ""},
        {"the extension's folder is a link",
         [&](FakeHome& h) {
             fs::create_directories(h.dir / "elsewhere");
             // Only the parent is made: the link needs its own name free.
             fs::create_directories(h.extension().parent_path());
             fs::create_symlink(h.dir / "elsewhere", h.extension());
         },
         "", GnomeCopy::Failed, "perchkin@perchkin is a link"},
        {"the extensions folder is a link",
         [&](FakeHome& h) {
             fs::create_directories(h.dir / "elsewhere");
             fs::create_directories(h.extension().parent_path().parent_path());
             fs::create_symlink(h.dir / "elsewhere", h.extension().parent_path());
         },
         "", GnomeCopy::Failed, "extensions is a link"},
        {"a file where a folder goes",
         [&](FakeHome& h) { put(h.extension().parent_path().parent_path(), "x"); }, "", GnomeCopy::Failed,
         "gnome-shell is a link or not a folder"},
    };
    for (const Case& c : cases) {
        FakeHome home;
        c.before(home);
        // An ASSERT inside a before function returns from that function alone; this ends the test
        // as well.
        if (::testing::Test::HasFatalFailure()) return;
        std::string dataHome = c.dataHome.empty() ? std::string() : (home.dir / c.dataHome).string();
        // Taken after the case's preparation and before the write, to compare with when the folder
        // should be left alone.
        std::string usersBefore = slurp(home.extension() / "metadata.json");
        std::string scriptBefore = slurp(home.extension() / "extension.js");
        GnomeCopyResult r = writeGnomeExtension(v45, home.env(dataHome));
        // The path is expected in the result whatever the outcome, under the data home when one is
        // set and under .local/share otherwise.
        fs::path folder = dataHome.empty() ? home.extension() : fs::path(dataHome) / "gnome-shell/extensions/perchkin@perchkin";
        EXPECT_EQ(r.path, folder.string()) << c.name;
        EXPECT_EQ(int(r.result), int(c.result)) << c.name << ": " << r.why;
        // Cases that give no reason have an empty why, which is found in any text, so this checks
        // only the Failed ones.
        EXPECT_NE(r.why.find(c.why), std::string::npos) << c.name << ": " << r.why;
        if (c.result == GnomeCopy::Written) {
            EXPECT_EQ(slurp(folder / "extension.js"), v45.script) << c.name;
            std::string metadata = slurp(folder / "metadata.json");
            EXPECT_TRUE(gnomeMetadataIsOurs(metadata)) << c.name << ": " << metadata;
            // The metadata names the newest supported version too, although the variant was picked
            // for 48.
            EXPECT_NE(metadata.find("\"51\""), std::string::npos) << c.name;
            // Comparing the text is not enough: slurp follows links, so a script written through
            // one would read the same.
            EXPECT_FALSE(fs::is_symlink(folder / "extension.js")) << c.name;
            // The two are extension.js and metadata.json; a leftover temporary file would make a
            // third.
            int entries = 0;
            for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) ++entries;
            EXPECT_EQ(entries, 2) << c.name << ": nothing half written is left beside them";
        } else if (c.result == GnomeCopy::NotOurs) {
            // Where the user's folder has neither file, as with notes.txt, both sides are empty,
            // and a file written there would show as a difference.
            EXPECT_EQ(slurp(home.extension() / "metadata.json"), usersBefore) << c.name;
            EXPECT_EQ(slurp(home.extension() / "extension.js"), scriptBefore) << c.name;
        }
        // Nothing is written through a link.
        if (fs::exists(home.dir / "elsewhere")) {
            // Where a folder was the link, elsewhere starts out empty, so a file that arrived
            // through the link fails here; if it is still empty, the loop checks nothing.
            for (auto& e : fs::directory_iterator(home.dir / "elsewhere")) {
                EXPECT_EQ(e.path().filename(), "kept.js") << c.name;
            }
            if (fs::exists(home.dir / "elsewhere/kept.js")) {
                EXPECT_EQ(slurp(home.dir / "elsewhere/kept.js"), "kept") << c.name;
            }
        }
    }
}

TEST(GnomeExtensionCopy, OnlyAMarkedMetadataOfThisExtensionIsOurs) {
    struct Case {
        const char* text;
        bool ours;
    };
    // The mark must be the boolean true, not a string, and stand beside this uuid in a top-level
    // object. Text that does not parse, the empty one included, is simply not ours.
    const Case cases[] = {
        {R"({"uuid":"perchkin@perchkin","written-by-perchkin":true})", true},
        {R"({"uuid":"perchkin@perchkin"})", false},
        {R"({"uuid":"perchkin@perchkin","written-by-perchkin":"yes"})", false},
        {R"({"uuid":"other@example.org","written-by-perchkin":true})", false},
        {R"([{"uuid":"perchkin@perchkin","written-by-perchkin":true}])", false},
        {"{", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(gnomeMetadataIsOurs(c.text), c.ours) << c.text;
}

} // namespace
