// The cache of resolved faces: a fresh catalogue answers from it without
// fontconfig, gives the same faces fontconfig gives, and asks fontconfig again
// when what the answers depend on changed or the file cannot be believed.
#include "gpi/facecache.h"
#include "gpi/fontcat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using pm::FaceCache;
using pm::FaceRef;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Sets a file's modification time a minute into the past, as an edit would
// change it, without waiting.
void touchBack(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 60;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string fontName(const pm::FontFile* f) {
    if (!f) return "-";
    return fs::path(f->path).filename().string() + "#" + std::to_string(f->index);
}

// The questions the program asks: face names of each kind, the system font,
// characters the system font lacks.
struct FaceCase {
    const char* name;
    bool bold, italic;
    std::vector<const char*> files; // file#index of each face, in order
    const char* family;             // of the first face
};
const FaceCase kFaces[] = {
    {"DejaVu Sans", false, false, {"DejaVuSans.ttf#0"}, "DejaVu Sans"},
    // A full name names one face whatever the style asked.
    {"DejaVu Sans", true, false, {"DejaVuSans.ttf#0"}, "DejaVu Sans"},
    {"DejaVu Sans Bold", false, false, {"DejaVuSans-Bold.ttf#0"}, "DejaVu Sans"},
    {"FreeSerif Bold Italic", false, true, {"FreeSerifBoldItalic.ttf#0"}, "FreeSerif"},
    {"DejaVu Serif Condensed Bold",
     true,
     false,
     {"DejaVuSerifCondensed-Bold.ttf#0"},
     "DejaVu Serif"},
    // A second family name only.
    {"DejaVu Sans Light", false, false, {"DejaVuSans-ExtraLight.ttf#0"}, "DejaVu Sans"},
    // Two faces of one file share a full name: the one whose family it is.
    {"WenQuanYi Micro Hei", false, false, {"wqy-microhei.ttc#0"}, "WenQuanYi Micro Hei"},
    {"WenQuanYi Micro Hei Mono", false, false, {"wqy-microhei.ttc#1"}, "WenQuanYi Micro Hei Mono"},
    {"文泉驿微米黑", false, false, {"wqy-microhei.ttc#0"}, "WenQuanYi Micro Hei"},
    {"Times New Roman MT 30", false, false, {"FreeSerif.ttf#0", "DejaVuSerif.ttf#0"}, "FreeSerif"},
    {"Droid Sans Combined",
     true,
     false,
     {"wqy-microhei.ttc#0", "DroidSansFallbackFull.ttf#0", "DejaVuSans.ttf#0"},
     "WenQuanYi Micro Hei"},
    {"Monotype Sans Duospace WT J",
     false,
     false,
     {"wqy-microhei.ttc#1", "DroidSansFallbackFull.ttf#0", "DejaVuSansMono.ttf#0"},
     "WenQuanYi Micro Hei Mono"},
    {"Times New Roman WT J",
     false,
     true,
     {"wqy-microhei.ttc#0", "DroidSansFallbackFull.ttf#0", "DejaVuSerif.ttf#0"},
     "WenQuanYi Micro Hei"},
    {"dejavu sans", false, false, {}, nullptr},
    {"Helvetica", false, false, {}, nullptr},
    {"sans-serif", false, false, {}, nullptr},
    {"DejaVu\tSans\n\\", false, false, {}, nullptr},
};
struct CharCase {
    char32_t c;
    const char* file;
};
const CharCase kChars[] = {
    {U'A', "DejaVuSans.ttf#0"},          // the system font has it
    {U'\u0E01', "FreeSerif.ttf#0"},      // Thai
    {U'\u0905', "FreeSans.ttf#0"},       // Devanagari
    {U'\u4E00', "wqy-microhei.ttc#0"},   // CJK
    {U'\U0001F600', "DejaVuSans.ttf#0"}, // nobody has it: the system font
};

// Everything the catalogue answers to those questions, as text to compare.
std::string answers() {
    std::string out = "system " + fontName(pm::systemFontFile()) + "\n";
    for (const FaceCase& c : kFaces) {
        pm::FaceMatch m = pm::findFace(c.name, c.bold, c.italic);
        out += std::string(c.name) + (c.bold ? " bold" : "") + (c.italic ? " italic" : "") + ":";
        for (pm::FontFile* f : m.faces)
            out += " " + fontName(f) + " (" + f->family + " / " + f->fullName + ")";
        out += "\n";
    }
    for (const CharCase& c : kChars)
        out += "char " + std::to_string(c.c) + " " + fontName(pm::fallbackFor(c.c)) + "\n";
    return out;
}

class FaceCacheTest : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/perchkin-facecache-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        for (const char* name :
             {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "FONTCONFIG_FILE", "LANG"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        // The pinned fonts through a copy of their configuration, which the
        // tests may touch; the user's configuration in a folder of ours.
        const char* pinned = std::getenv("FONTCONFIG_FILE");
        ASSERT_NE(pinned, nullptr) << "tests run with the pinned fonts";
        conf_ = dir_ + "/fonts.conf";
        writeFile(conf_, readFile(pinned));
        setenv("FONTCONFIG_FILE", conf_.c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        cacheFile_ = dir_ + "/cache/perchkin/faces";
        pm::restartFontCatalogue();
    }
    void TearDown() override {
        pm::restartFontCatalogue();
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Answers from a new catalogue, as a new process would give them.
    std::string fresh() {
        pm::restartFontCatalogue();
        return answers();
    }

    // The answers fontconfig gives, and the cache they leave.
    std::string fromFontconfig() {
        std::string a = fresh();
        EXPECT_TRUE(pm::fontconfigStarted());
        pm::restartFontCatalogue();
        EXPECT_TRUE(fs::exists(cacheFile_));
        return a;
    }

    std::string dir_, conf_, cacheFile_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(FaceCacheTest, AnswersAreTheInstalledFacesFromFontconfigThenFromTheCache) {
    for (bool cached : {false, true}) {
        pm::restartFontCatalogue();
        ASSERT_EQ(fs::exists(cacheFile_), cached);
        EXPECT_EQ(fontName(pm::systemFontFile()), "DejaVuSans.ttf#0");
        for (const FaceCase& c : kFaces) {
            pm::FaceMatch m = pm::findFace(c.name, c.bold, c.italic);
            std::vector<std::string> got, want(c.files.begin(), c.files.end());
            for (pm::FontFile* f : m.faces)
                got.push_back(fontName(f));
            EXPECT_EQ(got, want) << c.name << " bold " << c.bold << " italic " << c.italic
                                 << (cached ? " (cached)" : "");
            if (c.family && !m.faces.empty()) {
                EXPECT_EQ(m.faces[0]->family, c.family) << c.name;
            }
        }
        for (const CharCase& c : kChars)
            EXPECT_EQ(fontName(pm::fallbackFor(c.c)), c.file) << std::hex << unsigned(c.c);
        EXPECT_EQ(pm::fontconfigStarted(), !cached);
    }
    // Faces served from the cache draw: FreeType opened them.
    pm::FaceMatch m = pm::findFace("DejaVu Sans Bold", false, false);
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_NE(pm::faceOf(*m.faces[0]), nullptr);
    EXPECT_TRUE(pm::setFaceSize(*m.faces[0], 20, 20));
}

// A question the cache does not hold goes to fontconfig, and its answer joins
// the others in the file.
TEST_F(FaceCacheTest, NewQuestionsAreLearnt) {
    pm::restartFontCatalogue();
    EXPECT_EQ(fontName(pm::findFace("FreeSerif", false, false).faces.at(0)), "FreeSerif.ttf#0");
    std::string first = fresh();
    EXPECT_TRUE(pm::fontconfigStarted()) << "the table's questions were not all known";
    EXPECT_EQ(fresh(), first);
    EXPECT_FALSE(pm::fontconfigStarted());
    EXPECT_EQ(fontName(pm::findFace("FreeSerif", false, false).faces.at(0)), "FreeSerif.ttf#0");
    EXPECT_FALSE(pm::fontconfigStarted());
}

// Releasing the faces lets fontconfig go once its answers are written; a
// question the cache cannot answer starts it again, with the same answers.
TEST_F(FaceCacheTest, FontconfigIsLetGoWithTheFacesAndStartedAgainWhenNeeded) {
    std::string expected = fromFontconfig();
    EXPECT_EQ(fontName(pm::findFace("FreeSerif", false, false).faces.at(0)), "FreeSerif.ttf#0");
    ASSERT_TRUE(pm::fontconfigStarted());
    pm::releaseFaces({});
    EXPECT_FALSE(pm::fontconfigStarted());
    EXPECT_EQ(fontName(pm::findFace("FreeSerif", false, false).faces.at(0)), "FreeSerif.ttf#0");
    EXPECT_FALSE(pm::fontconfigStarted()) << "the answer was written before it went";
    // A character no one asked about: the fallbacks are listed anew.
    EXPECT_EQ(fontName(pm::fallbackFor(U'\u4E8C')), "wqy-microhei.ttc#0");
    EXPECT_TRUE(pm::fontconfigStarted());
    pm::releaseFaces({});
    pm::releaseFaces({}); // twice: nothing to let go the second time
    EXPECT_FALSE(pm::fontconfigStarted());
    EXPECT_EQ(fresh(), expected);
    EXPECT_FALSE(pm::fontconfigStarted());
}

TEST_F(FaceCacheTest, ChangesToWhatFontconfigReadsMakeTheCacheStale) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir, const std::string& conf)> change;
    } cases[] = {
        {"the configuration file edited", [](auto&, auto& conf) { touchBack(conf); }},
        {"another configuration file",
         [](auto& dir, auto& conf) {
             std::string other = dir + "/other.conf";
             writeFile(other, readFile(conf));
             setenv("FONTCONFIG_FILE", other.c_str(), 1);
         }},
        {"another language", [](auto&, auto&) { setenv("LANG", "ja_JP.UTF-8", 1); }},
        {"a user configuration appears",
         [](auto& dir, auto&) {
             fs::create_directories(dir + "/config/fontconfig");
             writeFile(dir + "/config/fontconfig/fonts.conf", "<fontconfig/>\n");
         }},
    };
    std::string expected = fromFontconfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fresh(), expected);
        EXPECT_FALSE(pm::fontconfigStarted()) << "before the change";
        c.change(dir_, conf_);
        EXPECT_EQ(fresh(), expected);
        EXPECT_TRUE(pm::fontconfigStarted());
        // Written anew under the new state.
        EXPECT_EQ(fresh(), expected);
        EXPECT_FALSE(pm::fontconfigStarted());
    }
}

// Rewrites the cache with answers that name a file no longer there, keeping
// the rest valid.
// The catalogue's rules, as its file records them.
std::string rulesIn(const std::string& cacheFile) {
    std::string s = readFile(cacheFile);
    size_t at = s.find("\nrules\t");
    if (at == std::string::npos) return "";
    at += 7;
    return s.substr(at, s.find('\n', at) - at);
}

void nameFile(const std::string& cacheFile, const std::string& conf, const char* which,
              const std::string& path) {
    FaceCache c(rulesIn(cacheFile));
    c.load(cacheFile);
    ASSERT_FALSE(c.empty());
    FaceRef named{path, 0, "DejaVu Sans", "DejaVu Sans"};
    if (std::string(which) == "face") c.putFace("DejaVu Sans Bold", false, false, {named});
    if (std::string(which) == "system") c.putSystem(named);
    if (std::string(which) == "char") c.putFallback(U'\u4E00', named);
    ASSERT_TRUE(c.save(cacheFile, {{conf}, 1}));
    FaceCache back(rulesIn(cacheFile));
    back.load(cacheFile);
    ASSERT_FALSE(back.empty());
}

void nameMissingFile(const std::string& cacheFile, const std::string& conf, const char* which) {
    nameFile(cacheFile, conf, which, "/nonexistent/perchkin-test/Gone.ttf");
}

// fontconfig scans the "fonts" folder of every XDG_DATA_DIRS entry: a font
// that only a folder added there holds is found on the next start, not hidden
// behind answers from before.
TEST_F(FaceCacheTest, AFontOnlyAnAddedDataFolderHoldsIsFoundOnTheNextStart) {
    // A face of a family no other folder has: a copy of an installed file
    // renamed as fontconfig scans it.
    const std::string data = dir_ + "/data", only = data + "/fonts/PerchkinOnly.ttf";
    fs::create_directories(data + "/fonts");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", only);
    std::string conf = readFile(conf_);
    size_t at = conf.find("<selectfont>");
    ASSERT_NE(at, std::string::npos);
    conf.insert(at, "<dir prefix=\"xdg\">fonts</dir>\n"
                    "<match target=\"scan\"><test name=\"file\"><string>" +
                        only +
                        "</string></test>"
                        "<edit name=\"family\" mode=\"assign\" binding=\"same\">"
                        "<string>Perchkin Only</string></edit>"
                        "<edit name=\"fullname\" mode=\"assign\" binding=\"same\">"
                        "<string>Perchkin Only</string></edit></match>\n");
    at = conf.find("<acceptfont>");
    ASSERT_NE(at, std::string::npos);
    conf.insert(at + 12, "<glob>" + data + "/fonts/*</glob>");
    writeFile(conf_, conf);
    unsetenv("XDG_DATA_DIRS");

    // As a new process: fontconfig, too, is started afresh and reads the
    // environment again.
    auto lookUp = [] {
        pm::releaseFaces({});
        pm::restartFontCatalogue();
        std::string out;
        for (pm::FontFile* f : pm::findFace("Perchkin Only", false, false).faces)
            out += fontName(f);
        return out;
    };
    EXPECT_EQ(lookUp(), "") << "found without its folder";
    EXPECT_TRUE(pm::fontconfigStarted());
    EXPECT_EQ(lookUp(), "");
    EXPECT_FALSE(pm::fontconfigStarted()) << "the answer was not kept";

    setenv("XDG_DATA_DIRS", (data + ":/usr/local/share:/usr/share").c_str(), 1);
    EXPECT_EQ(lookUp(), "PerchkinOnly.ttf#0");
    EXPECT_TRUE(pm::fontconfigStarted());
    EXPECT_EQ(lookUp(), "PerchkinOnly.ttf#0");
    EXPECT_FALSE(pm::fontconfigStarted()) << "the new answer was not kept";
}

// A crafted cache (its check made right) names a FIFO as a face's file: it is
// not opened, since opening it would wait for a writer that never comes, and
// fontconfig answers instead. Run in a process of its own, with a deadline.
TEST_F(FaceCacheTest, AFaceFileThatIsNoRegularFileIsNotOpened) {
    // Made before the answers: the folder of the configuration file is part
    // of their key.
    fs::create_directories(dir_ + "/fonts");
    const std::string fifo = dir_ + "/fonts/fifo.ttf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string expected = fromFontconfig();
    for (const char* which : {"face", "system", "char"}) {
        SCOPED_TRACE(which);
        nameFile(cacheFile_, conf_, which, fifo);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(fresh() == expected ? 0 : 3);
        int status = 0;
        pid_t ended = 0;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             (ended = waitpid(child, &status, WNOHANG)) == 0 &&
             std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the catalogue hangs on a FIFO named by the cache";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wrong answers";
        pm::restartFontCatalogue();
        fs::remove(cacheFile_);
        fromFontconfig();
    }
}

TEST_F(FaceCacheTest, ADamagedCacheIsNotBelievedAndIsWrittenAnew) {
    struct Case {
        const char* what;
        std::function<void(const std::string& file, const std::string& conf)> damage;
    } cases[] = {
        {"empty", [](auto& f, auto&) { writeFile(f, ""); }},
        {"cut in half",
         [](auto& f, auto&) {
             std::string s = readFile(f);
             writeFile(f, s.substr(0, s.size() / 2));
         }},
        {"last byte lost",
         [](auto& f, auto&) {
             std::string s = readFile(f);
             writeFile(f, s.substr(0, s.size() - 1));
         }},
        {"a byte changed",
         [](auto& f, auto&) {
             std::string s = readFile(f);
             size_t at = s.find("DejaVuSans-Bold");
             ASSERT_NE(at, std::string::npos);
             s[at + 7] = 'M';
             writeFile(f, s);
         }},
        {"the check's line lost",
         [](auto& f, auto&) {
             std::string s = readFile(f);
             writeFile(f, s.substr(0, s.rfind("end\t")));
         }},
        {"binary noise",
         [](auto& f, auto&) {
             std::string s(4096, '\0');
             for (size_t i = 0; i < s.size(); ++i)
                 s[i] = char((i * 131 + 7) % 256);
             writeFile(f, s);
         }},
        {"a folder in its place",
         [](auto& f, auto&) {
             fs::remove(f);
             fs::create_directory(f);
         }},
        {"a face file gone", [](auto& f, auto& conf) { nameMissingFile(f, conf, "face"); }},
        {"the system font gone", [](auto& f, auto& conf) { nameMissingFile(f, conf, "system"); }},
        {"a fallback gone", [](auto& f, auto& conf) { nameMissingFile(f, conf, "char"); }},
    };
    std::string expected = fromFontconfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage(cacheFile_, conf_);
        EXPECT_EQ(fresh(), expected);
        EXPECT_TRUE(pm::fontconfigStarted());
        if (fs::is_directory(cacheFile_)) {
            // Nothing can be written there; the next start asks fontconfig too.
            EXPECT_EQ(fresh(), expected);
            EXPECT_TRUE(pm::fontconfigStarted());
            pm::restartFontCatalogue();
            fs::remove(cacheFile_);
            fromFontconfig();
            continue;
        }
        EXPECT_EQ(fresh(), expected);
        EXPECT_FALSE(pm::fontconfigStarted()) << "the cache was written anew";
    }
}

// Without a usable place for the cache every start asks fontconfig, as
// before there was one, with the same answers.
TEST_F(FaceCacheTest, WithoutAPlaceEveryStartAsksFontconfig) {
    std::string expected = fromFontconfig();
    writeFile(dir_ + "/file", "");
    for (const char* cache : {"relative/cache", "/FILE/under-a-file"}) {
        std::string value = cache;
        if (value.rfind("/FILE", 0) == 0) value = dir_ + "/file" + value.substr(5);
        setenv("XDG_CACHE_HOME", value.c_str(), 1);
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(fresh(), expected) << cache;
            EXPECT_TRUE(pm::fontconfigStarted()) << cache;
        }
    }
}

TEST(FaceCacheFile, LivesUnderTheUsersCacheFolder) {
    struct Case {
        const char* cache; // XDG_CACHE_HOME, null: unset
        const char* home;
        const char* file;
    } cases[] = {
        {"/c", "/h", "/c/perchkin/faces"},
        {nullptr, "/h", "/h/.cache/perchkin/faces"},
        {"", "/h", "/h/.cache/perchkin/faces"},
        {"relative", "/h", ""},
        {nullptr, "relative", ""},
        {nullptr, "/", ""},
        {nullptr, nullptr, ""},
    };
    std::optional<std::string> cache, home;
    if (const char* v = std::getenv("XDG_CACHE_HOME")) cache = v;
    if (const char* v = std::getenv("HOME")) home = v;
    for (const Case& c : cases) {
        c.cache ? setenv("XDG_CACHE_HOME", c.cache, 1) : unsetenv("XDG_CACHE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(FaceCache::location(), c.file)
            << (c.cache ? c.cache : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
    cache ? setenv("XDG_CACHE_HOME", cache->c_str(), 1) : unsetenv("XDG_CACHE_HOME");
    home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
}

class FaceCacheKey : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/perchkin-facekey-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ + "/fonts");
        writeFile(dir_ + "/fonts/a.ttf", "a");
        writeFile(dir_ + "/fonts.conf", "<fontconfig/>");
        file_ = dir_ + "/cache/faces";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Times of the past on what the cases change: file times are coarser
    // than the steps of a test, and a change must show.
    void settle() {
        for (const char* p : {"/fonts", "/fonts.conf", "/fonts/a.ttf"}) {
            std::string path = dir_ + p;
            timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    }
    pm::FontconfigState state() const {
        return {
            {dir_ + "/fonts.conf", dir_ + "/fonts", dir_ + "/fonts/a.ttf", dir_ + "/later.conf"},
            21401};
    }
    std::string dir_, file_;
};

// The answers hold while every recorded path is as it was, a missing one
// included; any change to one drops them all.
TEST_F(FaceCacheKey, AnyChangeToARecordedPathDropsTheAnswers) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> change;
    } cases[] = {
        {"nothing", [](auto&) {}},
        {"a file's time", [](auto& d) { touchBack(d + "/fonts.conf"); }},
        {"a file's size",
         [](auto& d) { writeFile(d + "/fonts.conf", "<fontconfig></fontconfig>"); }},
        {"a font added", [](auto& d) { writeFile(d + "/fonts/b.ttf", "b"); }},
        {"a font removed", [](auto& d) { fs::remove(d + "/fonts/a.ttf"); }},
        {"a file replaced",
         [](auto& d) {
             struct stat st {};
             stat((d + "/fonts.conf").c_str(), &st);
             writeFile(d + "/new", readFile(d + "/fonts.conf"));
             timespec times[2] = {st.st_atim, st.st_mtim};
             utimensat(AT_FDCWD, (d + "/new").c_str(), times, 0);
             fs::rename(d + "/new", d + "/fonts.conf");
         }},
        {"a missing file appears", [](auto& d) { writeFile(d + "/later.conf", ""); }},
        {"other rules", [](auto&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaceCache written;
        written.putFace("DejaVu Sans", false, false, {{"/f/DejaVuSans.ttf", 0, "DejaVu Sans", ""}});
        settle();
        ASSERT_TRUE(written.save(file_, state()));
        c.change(dir_);
        FaceCache read(std::string(c.what) == "other rules" ? "other" : "");
        read.load(file_);
        bool unchanged = std::string(c.what) == "nothing";
        EXPECT_EQ(read.empty(), !unchanged);
        fs::remove(dir_ + "/later.conf");
    }
}

// The cache lies in a place others may share: its file or its folder made a
// link by someone else, or things of another user's, are neither read nor
// written through, what they name stays as it was, and standard error says
// so once however often the cache is met.
TEST_F(FaceCacheKey, NoLinkIsFollowedAndNothingOfAnothersIsUsed) {
    const bool root = geteuid() == 0;
    FaceCache written;
    written.putFace("DejaVu Sans", false, false, {{"/f/DejaVuSans.ttf", 0, "DejaVu Sans", ""}});
    const std::string valid = dir_ + "/valid/faces";
    ASSERT_TRUE(written.save(valid, state()));
    // Each case in a folder of its own: a path is spoken of once a run.
    std::string cache, target, file;
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said;
        bool needsRoot;
    };
    auto linkTo = [&](const std::string& to) {
        fs::create_directories(cache);
        ASSERT_EQ(symlink(to.c_str(), file.c_str()), 0);
    };
    const std::vector<Case> cases = {
        {"the file a link to a cache of ours",
         [&] {
             fs::copy_file(valid, target);
             linkTo(target);
         },
         "symbolic link", false},
        {"the file a link to another user's file",
         [&] {
             fs::copy_file(valid, target);
             ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
             linkTo(target);
         },
         "symbolic link", true},
        {"the file a link to a FIFO",
         [&] {
             ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
             linkTo(target);
         },
         "symbolic link", false},
        {"the file a link to a folder",
         [&] {
             fs::create_directories(target);
             linkTo(target);
         },
         "symbolic link", false},
        {"the file a FIFO",
         [&] {
             fs::create_directories(cache);
             ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
         },
         "not a regular file", false},
        {"the file another user's",
         [&] {
             fs::create_directories(cache);
             fs::copy_file(valid, file);
             ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
         },
         "another user", true},
        {"the folder a link",
         [&] {
             fs::create_directories(target);
             fs::copy_file(valid, target + "/faces");
             ASSERT_EQ(symlink(target.c_str(), cache.c_str()), 0);
         },
         "symbolic link", false},
        {"the folder another user's",
         [&] {
             fs::create_directories(cache);
             fs::copy_file(valid, file);
             ASSERT_EQ(chown(cache.c_str(), 65534, 65534), 0);
         },
         "another user", true},
    };
    // Everything under the folder but the valid cache: kind, owner, inode,
    // what a link names, a file's bytes.
    auto snapshot = [&] {
        std::string out;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            std::string p = e.path().string();
            if (p.rfind(dir_ + "/valid", 0) == 0) continue;
            struct stat st {};
            if (lstat(p.c_str(), &st) != 0) continue;
            out += p + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                   std::to_string(st.st_ino);
            if (S_ISLNK(st.st_mode)) out += " -> " + fs::read_symlink(p).string();
            if (S_ISREG(st.st_mode)) out += " " + readFile(p);
            out += "\n";
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue; // only root can give a file away
        const std::string base = dir_ + "/" + std::to_string(&c - cases.data());
        cache = base + "/cache";
        target = base + "/target";
        file = cache + "/faces";
        fs::create_directories(base);
        c.make();
        std::string before = snapshot();
        testing::internal::CaptureStderr();
        for (int round = 0; round < 2; ++round) {
            FaceCache read;
            read.load(file);
            if (std::string(c.what) != "the file another user's") {
                EXPECT_TRUE(read.empty()) << "answers read through it";
            }
            EXPECT_FALSE(written.save(file, state()));
        }
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(snapshot(), before);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        size_t lines = std::count(said.begin(), said.end(), '\n');
        EXPECT_EQ(lines, 1u) << "said more or less than once: " << said;
    }
}

// Whatever a name holds reads back as written, and the file keeps a bounded
// number of characters.
TEST_F(FaceCacheKey, AnswersReadBackAsWritten) {
    FaceCache written;
    std::vector<FaceRef> faces = {{"/f/a b\tc\\d\ne.ttc", 3, "Fam\\ily\t", ""},
                                  {"/f/文泉驿.ttc", 65537, "", "Full"}};
    written.putFace("a\tname\\with\nall", true, false, faces);
    written.putFace("none", false, true, {});
    written.putSystem(std::nullopt);
    for (char32_t c = 0x100; c < 0x100 + FaceCache::kMaxChars + 10; ++c)
        written.putFallback(c, {"/f/x.ttf", 0, "dropped", "dropped"});
    ASSERT_TRUE(written.save(file_, state()));
    FaceCache read;
    read.load(file_);
    ASSERT_NE(read.face("a\tname\\with\nall", true, false), nullptr);
    EXPECT_EQ(*read.face("a\tname\\with\nall", true, false), faces);
    EXPECT_EQ(read.face("a\tname\\with\nall", false, false), nullptr);
    ASSERT_NE(read.face("none", false, true), nullptr);
    EXPECT_TRUE(read.face("none", false, true)->empty());
    ASSERT_NE(read.system(), nullptr);
    EXPECT_FALSE(*read.system());
    ASSERT_NE(read.fallback(0x100), nullptr);
    EXPECT_EQ(*read.fallback(0x100), (FaceRef{"/f/x.ttf", 0, "", ""}));
    EXPECT_EQ(read.fallback(0x100 + FaceCache::kMaxChars), nullptr) << "beyond the bound";
}

} // namespace
