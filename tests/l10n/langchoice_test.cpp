// Choosing the current language at start-up and switching it later.
#include "l10n/langchoice.h"

#include "l10n/langfile.h"
#include "l10n/strings.h"
#include "langdir.h"
#include "text/utf8.h"
#include "tests/support/program_state.h"

#include <pm/dos.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The variables that name the user's locale; each test starts without them.
constexpr const char* kLocaleVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// The language table, the current language and the codepage are state of the whole process, so
// each test has to leave them as the next one expects to find them.
class LangChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* var : kLocaleVars) {
            const char* v = std::getenv(var);
            // Copied into a string because the unsetenv below may make the pointer from getenv
            // invalid. nullopt keeps "was not set" apart from "was set to nothing".
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(var);
        }
    }
    void TearDown() override {
        resetProgramState();
        pmDosSetProcessCp(0);
        // saved_ was filled in the order of kLocaleVars, so the same index names the variable and
        // its old value.
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kLocaleVars[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kLocaleVars[i]);
        }
    }
    std::vector<std::optional<std::string>> saved_;
    // The converter is closed before the codepage changes and opened again afterwards, so that it
    // is set up under the new one.
    static void setCodepage(ULONG cp) {
        uconvTerm();
        pmDosSetProcessCp(cp);
        uconvInit();
    }
    // Loads one file per name from a fresh directory.
    void load(const std::vector<std::string>& files, std::vector<const char*> args,
              const char* profile) {
        for (const std::string& f : files)
            dir_->write(f + ".txt", "LANG_NAME=" + f + "\n");
        // Takes the place of argv[0], so the case's own words start at index 1 as on a real
        // command line. args is a copy, and the insertion leaves the case table alone.
        args.insert(args.begin(), "perchkin");
        langLoad(dir_->dir().c_str(), profile, static_cast<int>(args.size()), args.data());
    }
    // langCurrent is -1 when no language is chosen, which must not be used as an index.
    static std::string current() {
        return langCurrent < 0 ? "(none)" : langTable[langCurrent].name;
    }

    // Held by pointer because a LangDir cannot be assigned. Replacing it gives the next case an
    // empty directory and removes the old one.
    std::unique_ptr<LangDir> dir_ = std::make_unique<LangDir>();
};

// The files are names without ".txt", which load() adds. The expected result is such a name, or
// "(none)" as current() gives it.
struct ChoiceCase {
    std::vector<std::string> files;
    std::vector<const char*> args;
    const char* profile;
    ULONG codepage;
    const char* expected;
};

TEST_F(LangChoice, CommandLineThenProfileThenCodepageThenEnglish) {
    // A word that names no loaded language is passed over, so "idle ja" gives ja, and of "de ja"
    // the first wins. Case is ignored, yet the result is spelled as the file is: "KO" gives ko. A
    // profile naming a language that is not there ("fr") falls through to the codepage. Codepage
    // 943 picks ja, but with only en loaded it ends at en, and without en nothing is chosen.
    const ChoiceCase cases[] = {
        {{"en", "ja"}, {"idle", "ja"}, "", 850, "ja"},
        {{"en", "ja"}, {"JA"}, "", 850, "ja"},
        {{"en", "ja", "de"}, {"de", "ja"}, "", 850, "de"},
        {{"en", "ja", "ko"}, {"en"}, "ko", 943, "en"},
        {{"en", "ja", "ko"}, {}, "ko", 943, "ko"},
        {{"en", "ja", "ko"}, {"idle", "full", "part"}, "KO", 850, "ko"},
        {{"en", "ja"}, {}, "", 943, "ja"},
        {{"en", "ja"}, {}, "", 932, "ja"},
        {{"en"}, {}, "", 943, "en"},
        {{"en", "ja"}, {}, "fr", 850, "en"},
        {{"en", "ru"}, {}, "", 866, "ru"},
        {{"en", "ru"}, {}, "", 855, "ru"},
        {{"en", "ru"}, {}, "", 1251, "en"},
        {{"en", "el", "ko", "zh_CN", "zh_TW"}, {}, "", 869, "el"},
        {{"en", "el", "ko", "zh_CN", "zh_TW"}, {}, "", 949, "ko"},
        {{"en", "el", "ko", "zh_CN", "zh_TW"}, {}, "", 936, "zh_CN"},
        {{"en", "el", "ko", "zh_CN", "zh_TW"}, {}, "", 950, "zh_TW"},
        {{"EN", "de"}, {}, nullptr, 437, "EN"},
        {{"de"}, {}, "", 437, "(none)"},
        {{}, {"en"}, "en", 850, "(none)"},
    };
    for (const ChoiceCase& c : cases) {
        dir_ = std::make_unique<LangDir>();
        setCodepage(c.codepage);
        ULONG generation = langGeneration;
        load(c.files, c.args, c.profile);
        std::string label =
            c.files.empty() ? "no files" : c.files[0] + "... cp " + std::to_string(c.codepage);
        EXPECT_EQ(current(), c.expected) << label;
        // One load counts as one change, even when it finds no files or chooses no language.
        EXPECT_EQ(langGeneration, generation + 1) << label;
        // Empties the table before the next case loads its own files.
        langShutdown();
    }
}

// A null pointer leaves the variable unset, while "" sets it to an empty value; the cases need
// both.
struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::vector<std::string> files;
    std::vector<const char*> args;
    const char* profile;
    const char* expected;
};

// After the command line and the profile, the locale's language; the
// codepage's only when the locale names none that is loaded.
TEST_F(LangChoice, TheLocaleChoosesBeforeTheCodepage) {
    // Holds zh_CN and zh_TW but no plain zh, which the zh_HK case relies on.
    const std::vector<std::string> many = {"de", "en", "ja", "pt", "zh_CN", "zh_TW"};
    // The full name is tried before the language alone: pt_BR gives pt_BR where that file exists
    // and pt where it does not. Of the three variables the first that is not empty decides, so
    // LC_ALL's ja beats de and pt_BR.
    const LocaleCase cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", many, {}, "", "de"},
        {nullptr, nullptr, "de_AT@euro", many, {}, "", "de"},
        {nullptr, nullptr, "zh_TW.UTF-8", many, {}, "", "zh_TW"},
        {nullptr, nullptr, "zh_HK.UTF-8", many, {}, "", "en"}, // no zh file: codepage 850
        {nullptr, nullptr, "pt_BR.UTF-8", many, {}, "", "pt"},
        {nullptr, nullptr, "pt_BR.UTF-8", {"en", "pt", "pt_BR"}, {}, "", "pt_BR"},
        {"ja_JP.UTF-8", "de_DE.UTF-8", "pt_BR.UTF-8", many, {}, "", "ja"},
        {nullptr, "de_DE.UTF-8", "ja_JP.UTF-8", many, {}, "", "de"},
        {"", "", "ja_JP.UTF-8", many, {}, "", "ja"}, // empty means unset
        {nullptr, nullptr, "C.UTF-8", many, {}, "", "en"},
        {nullptr, nullptr, "POSIX", many, {}, "", "en"},
        {nullptr, nullptr, "fr_FR.UTF-8", many, {}, "", "en"},
        {nullptr, nullptr, "de_DE.UTF-8", many, {}, "ja", "ja"},    // the profile first
        {nullptr, nullptr, "de_DE.UTF-8", many, {"pt"}, "ja", "pt"}, // the command line first
        {nullptr, nullptr, "../../etc_X", many, {}, "", "en"},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " / " + (c.lcMessages ? c.lcMessages : "-") +
                     " / " + (c.lang ? c.lang : "-"));
        // In the order of kLocaleVars, as the loop pairs them by index.
        const char* values[] = {c.lcAll, c.lcMessages, c.lang};
        for (size_t i = 0; i < 3; ++i) {
            if (values[i])
                setenv(kLocaleVars[i], values[i], 1);
            else
                unsetenv(kLocaleVars[i]);
        }
        dir_ = std::make_unique<LangDir>();
        // Codepage 850 leads to en here, so any other result must come from the locale, the
        // profile or the command line.
        setCodepage(850);
        load(c.files, c.args, c.profile);
        EXPECT_EQ(current(), c.expected);
        langShutdown();
    }
}

TEST_F(LangChoice, EnglishIndexAndNoCurrentLanguage) {
    setCodepage(437);
    load({"de"}, {}, "");
    EXPECT_EQ(langCount, 1);
    EXPECT_EQ(langEnglishIndex, -1);
    EXPECT_EQ(langCurrent, -1);
    // With no current language the texts are the built-in English ones and the name reported is
    // "en", although no such file is loaded. The menu still lists the one language that is, under
    // item 300.
    EXPECT_STREQ(langText(STR_SET_MSG, nullptr), "show messages");
    EXPECT_STREQ(langCurrentName(), "en");
    EXPECT_STREQ(menuItemText(300, nullptr), "de");
}

TEST_F(LangChoice, IndexOfIgnoresCaseOnly) {
    load({"de", "en", "zh_TW"}, {}, "");
    // The whole name has to match: "zh" is only a beginning of zh_TW, and a trailing blank makes a
    // different name.
    EXPECT_EQ(langIndexOf("ZH_tw"), 2);
    EXPECT_EQ(langIndexOf("En"), 1);
    EXPECT_EQ(langIndexOf("zh"), -1);
    EXPECT_EQ(langIndexOf("zh_TW "), -1);
    EXPECT_EQ(langIndexOf(""), -1);
    EXPECT_EQ(langIndexOf(nullptr), -1);
}

TEST_F(LangChoice, SwitchOutOfRangeMeansEnglishElseTheFirst) {
    load({"de", "en", "ja"}, {}, "");
    // The table has indexes 0 to 2, so 3 is the first past the end and -1 lies before the start.
    // Switching to 2 first makes sure that "en" is the result of the bad index and not what was
    // current already.
    for (LONG index : {5, 3, -1}) {
        langSwitch(2);
        ULONG generation = langGeneration;
        langSwitch(index);
        EXPECT_EQ(current(), "en") << index;
        EXPECT_EQ(langGeneration, generation + 1);
    }
    langSwitch(0);
    EXPECT_EQ(current(), "de");
    ULONG generation = langGeneration;
    langSwitch(0); // the same language again still counts as a choice
    EXPECT_EQ(langGeneration, generation + 1);

    langShutdown();
    dir_ = std::make_unique<LangDir>();
    // Without English the fallback is index 0, here de.
    load({"de", "fr", "ja"}, {}, "");
    langSwitch(5);
    EXPECT_EQ(current(), "de");
}

TEST_F(LangChoice, SwitchWithoutLanguagesDoesNothing) {
    load({}, {}, "");
    // With an empty table there is nothing to choose, so the generation must not move either.
    ULONG generation = langGeneration;
    langSwitch(0);
    EXPECT_EQ(langCurrent, -1);
    EXPECT_EQ(langGeneration, generation);
}

TEST_F(LangChoice, SwitchInvalidatesCodepageTexts) {
    // Written here because load() gives its files a LANG_NAME line only. It is then called with no
    // names and just reads the directory.
    dir_->write("en.txt", "BTN_CANCEL=Cancel it\n");
    dir_->write("de.txt", "BTN_CANCEL=Abbrechen\n");
    load({}, {"de"}, "");
    // Asked for once before the switch, so that a converted text kept from German would show up in
    // the second check.
    EXPECT_STREQ(langTextCp(STR_BTN_CANCEL), "Abbrechen");
    langSwitch(langIndexOf("en"));
    EXPECT_STREQ(langTextCp(STR_BTN_CANCEL), "Cancel it");
}

// The real start-up reads the languages shipped beside the executable.
TEST_F(LangChoice, InitLoadsTheShippedLanguagesBesideTheExecutable) {
    const char* argv[] = {"perchkin", "idle", "ja"};
    ULONG generation = langGeneration;
    // The count of 3 includes the program name. "idle" is no language, so "ja" decides.
    langInit(NULLHANDLE, "", 3, argv);
    EXPECT_GE(langCount, 8);
    EXPECT_EQ(current(), "ja");
    EXPECT_EQ(langGeneration, generation + 1);
    EXPECT_GE(langEnglishIndex, 0);
    EXPECT_STREQ(langTable[langEnglishIndex].name, "en");

    langShutdown();
    // After the shutdown the table is empty and texts come from the built-in English again.
    EXPECT_EQ(langCount, 0);
    EXPECT_STREQ(langText(STR_MENU_OPTION, nullptr), "~Options...");
}

} // namespace
