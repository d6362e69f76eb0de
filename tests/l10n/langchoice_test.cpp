// Choosing the current language at start-up and switching it later.
#include "l10n/langchoice.h"

#include "l10n/langfile.h"
#include "l10n/strings.h"
#include "langdir.h"
#include "text/utf8.h"

#include <pm/dos.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class LangChoice : public ::testing::Test {
  protected:
    void TearDown() override {
        langShutdown();
        pmDosSetProcessCp(0);
    }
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
        args.insert(args.begin(), "perchkin");
        langLoad(dir_->dir().c_str(), profile, static_cast<int>(args.size()), args.data());
    }
    static std::string current() {
        return langCurrent < 0 ? "(none)" : langTable[langCurrent].name;
    }

    std::unique_ptr<LangDir> dir_ = std::make_unique<LangDir>();
};

struct ChoiceCase {
    std::vector<std::string> files;
    std::vector<const char*> args;
    const char* profile;
    ULONG codepage;
    const char* expected;
};

TEST_F(LangChoice, CommandLineThenProfileThenCodepageThenEnglish) {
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
        EXPECT_EQ(langGeneration, generation + 1) << label;
        langShutdown();
    }
}

TEST_F(LangChoice, EnglishIndexAndNoCurrentLanguage) {
    setCodepage(437);
    load({"de"}, {}, "");
    EXPECT_EQ(langCount, 1);
    EXPECT_EQ(langEnglishIndex, -1);
    EXPECT_EQ(langCurrent, -1);
    EXPECT_STREQ(langText(STR_SET_MSG, nullptr), "show messages");
    EXPECT_STREQ(langCurrentName(), "en");
    EXPECT_STREQ(menuItemText(300, nullptr), "de");
}

TEST_F(LangChoice, IndexOfIgnoresCaseOnly) {
    load({"de", "en", "zh_TW"}, {}, "");
    EXPECT_EQ(langIndexOf("ZH_tw"), 2);
    EXPECT_EQ(langIndexOf("En"), 1);
    EXPECT_EQ(langIndexOf("zh"), -1);
    EXPECT_EQ(langIndexOf("zh_TW "), -1);
    EXPECT_EQ(langIndexOf(""), -1);
    EXPECT_EQ(langIndexOf(nullptr), -1);
}

TEST_F(LangChoice, SwitchOutOfRangeMeansEnglishElseTheFirst) {
    load({"de", "en", "ja"}, {}, "");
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
    load({"de", "fr", "ja"}, {}, "");
    langSwitch(5);
    EXPECT_EQ(current(), "de");
}

TEST_F(LangChoice, SwitchWithoutLanguagesDoesNothing) {
    load({}, {}, "");
    ULONG generation = langGeneration;
    langSwitch(0);
    EXPECT_EQ(langCurrent, -1);
    EXPECT_EQ(langGeneration, generation);
}

TEST_F(LangChoice, SwitchInvalidatesCodepageTexts) {
    dir_->write("en.txt", "BTN_CANCEL=Cancel it\n");
    dir_->write("de.txt", "BTN_CANCEL=Abbrechen\n");
    load({}, {"de"}, "");
    EXPECT_STREQ(langTextCp(STR_BTN_CANCEL), "Abbrechen");
    langSwitch(langIndexOf("en"));
    EXPECT_STREQ(langTextCp(STR_BTN_CANCEL), "Cancel it");
}

// The real start-up reads the languages shipped beside the executable.
TEST_F(LangChoice, InitLoadsTheShippedLanguagesBesideTheExecutable) {
    const char* argv[] = {"perchkin", "idle", "ja"};
    ULONG generation = langGeneration;
    langInit(NULLHANDLE, "", 3, argv);
    EXPECT_GE(langCount, 8);
    EXPECT_EQ(current(), "ja");
    EXPECT_EQ(langGeneration, generation + 1);
    EXPECT_GE(langEnglishIndex, 0);
    EXPECT_STREQ(langTable[langEnglishIndex].name, "en");

    langShutdown();
    EXPECT_EQ(langCount, 0);
    EXPECT_STREQ(langText(STR_MENU_OPTION, nullptr), "~Options...");
}

} // namespace
