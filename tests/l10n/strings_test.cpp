// The string table: built-in texts, fallbacks, the codepage cache, menu texts.
#include "l10n/strings.h"

#include "l10n/langchoice.h"
#include "l10n/langfile.h"
#include "text/utf8.h"

#include <pm/dos.h>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

// Fills the global language table by hand and checks which text each lookup then gives. The
// fixture empties the table around each test, add appends an entry, choose names the current
// language and the English one to fall back on, and text reads the UTF-8 form through langText.
// langTextCp gives the codepage form from a cache tied to langGeneration, so a text already
// converted follows a change in the table only once that counter moves.
class StringTable : public ::testing::Test {
  protected:
    void SetUp() override {
        uconvTerm(); // no conversion unless a test asks for it
        reset();
    }
    void TearDown() override {
        reset();
        uconvTerm();
        // Undoes the codepage a test may have set, which would otherwise carry over into the next
        // test.
        pmDosSetProcessCp(0);
    }
    static void reset() {
        // Must come before the memset, which wipes the pointers to the memory being freed.
        langFreeEntries(langTable, LANG_MAX);
        std::memset(langTable, 0, sizeof langTable);
        langCount = 0;
        langCurrent = -1;
        langEnglishIndex = -1;
        // Raised rather than set back to 0: a generation that came round again could match texts
        // cached by an earlier test.
        langGeneration++;
    }
    // Adds a loaded language built from key/value lines.
    static LONG add(const char* name,
                    std::initializer_list<std::pair<const char*, const char*>> pairs) {
        // Counts on the slot being zeroed by reset. The strncpy below leaves the last byte of the
        // name alone, so its terminator comes from there.
        LangEntry& e = langTable[langCount];
        std::strncpy(e.name, name, sizeof e.name - 1);
        for (auto& [k, v] : pairs) {
            langAddPair(&e, k, static_cast<LONG>(std::strlen(k)), v,
                        static_cast<LONG>(std::strlen(v)));
            if (std::strcmp(k, "LANG_NAME") == 0) {
                // Points into the pair just added and is no copy, so the name lives as long as the
                // pair does.
                e.langName = e.pairs[e.pairCount - 1].value;
                e.langNameLen = e.pairs[e.pairCount - 1].len;
            }
        }
        // Returns the index of the new entry, which is what choose expects. The entry is not
        // current until choose is called.
        return langCount++;
    }
    static void choose(LONG current, LONG english) {
        langCurrent = current;
        langEnglishIndex = english;
        langGeneration++;
    }
    static std::string text(StringId id) {
        // If langText left this unset, the cast below would turn it into a huge size and the
        // string's constructor would throw.
        LONG len = -1;
        const char* t = langText(id, &len);
        EXPECT_NE(t, nullptr);
        return std::string(t, static_cast<size_t>(len));
    }
};

TEST_F(StringTable, BuiltInTextsWithoutLanguages) {
    for (StringId id = 0; id < STRING_COUNT; id++) {
        EXPECT_EQ(text(id), stringDefaults[id]) << stringKeys[id];
        // Without a conversion every non-ASCII character becomes '?', so this also holds the
        // built-in texts to ASCII.
        EXPECT_STREQ(langTextCp(id), stringDefaults[id]) << stringKeys[id];
    }
    LONG len = 0;
    EXPECT_STREQ(langText(STR_MENU_OPTION, &len), "~Options...");
    // The marker is still in the text and counts: 1 + 7 + 3 bytes.
    EXPECT_EQ(len, 11);
    EXPECT_STREQ(langText(STR_MENU_OPTION, nullptr), "~Options...");
    EXPECT_STREQ(langTextCp(STR_ERR_BITMAPS), "failed to load Bitmaps");
    EXPECT_EQ(text(STR_ABOUT_TEXT),
              "Original character by Quillon\n  Artwork by the Perchkin developers");
    EXPECT_EQ(text(STR_B_FUNI2), std::string(6, '.'));
    EXPECT_EQ(text(STR_B_FUNI3), std::string(7, '.'));
    EXPECT_EQ(text(STR_B_FUNI4), std::string(8, '.'));
    EXPECT_STREQ(stringKeys[STR_MENU_OPTION], "MENU_OPTION");
    EXPECT_STREQ(stringKeys[STR_B_FUNI4], "B_FUNI4");
    EXPECT_STREQ(stringKeys[STR_ERR_SAVE], "ERR_SAVE");
    EXPECT_EQ(text(STR_ERR_SAVE), "The settings could not be saved.");
}

TEST_F(StringTable, IdsOutOfRangeGiveTheEmptyText) {
    for (StringId id : {StringId(-1), StringId(STRING_COUNT), StringId(1000), StringId(-100000)}) {
        // A stale value, which shows that an unknown id sets the length to 0 and does not just
        // leave it.
        LONG len = 99;
        EXPECT_STREQ(langText(id, &len), "");
        EXPECT_EQ(len, 0);
        EXPECT_STREQ(langTextCp(id), "");
    }
}

TEST_F(StringTable, CurrentThenEnglishFileThenBuiltIn) {
    LONG en = add("en", {{"SET_MSG", "messages, English file"}, {"BTN_OK", "Okay"}});
    LONG de = add("de", {{"BTN_OK", "Gut"}, {"SET_SND", "Klaenge"}});
    choose(de, en);
    // BTN_OK is in both files and the current one wins. SET_MSG is only in the English file, and
    // SET_POS is in neither, so it comes from the built-in texts.
    EXPECT_EQ(text(STR_BTN_OK), "Gut");
    EXPECT_EQ(text(STR_SET_MSG), "messages, English file");
    EXPECT_STREQ(langTextCp(STR_SET_MSG), "messages, English file");
    EXPECT_EQ(text(STR_SET_POS), "sitting position");
    EXPECT_STREQ(langTextCp(STR_SET_POS), "sitting position");

    LONG len = 77;
    // langLookup searches the loaded files and stops short of the built-in texts. A miss gives
    // null and leaves the length as it was.
    EXPECT_EQ(langLookup("SET_POS", &len), nullptr);
    EXPECT_EQ(len, 77);
    EXPECT_STREQ(langLookup("SET_SND", &len), "Klaenge");
    EXPECT_EQ(len, 7);
    EXPECT_EQ(langLookup(nullptr, &len), nullptr);

    choose(de, -1); // no English file
    EXPECT_EQ(text(STR_SET_MSG), "show messages");
    choose(-1, en); // nothing current: the English file still speaks
    EXPECT_EQ(text(STR_BTN_OK), "Okay");
}

TEST_F(StringTable, EmptyValueStaysEmpty) {
    // An empty value counts as found. Only a missing key sends the search on, so this English
    // wording is not used.
    LONG en = add("en", {{"BTN_OK", "OK from file"}});
    LONG ja = add("ja", {{"BTN_OK", ""}});
    choose(ja, en);
    EXPECT_EQ(text(STR_BTN_OK), "");
    EXPECT_STREQ(langTextCp(STR_BTN_OK), "");
}

TEST_F(StringTable, CodepageFormPrefersEnglishWordingOverQuestionMarks) {
    // No conversion is loaded, so no non-ASCII text fits the codepage.
    const char* happy = "\xE3\x81\x86\xE3\x82\x8C\xE3\x81\x97\xE3\x81\x84!"; // four kana and "!"
    LONG en = add("en", {{"B_NADE1", "glad (English file)"}});
    LONG ja = add("ja", {{"B_NADE1", happy}, {"B_NADE2", "\xE3\x82\x82\xE3\x81\xA3\xE3\x81\xA8"}});
    choose(ja, en);
    EXPECT_EQ(text(STR_B_NADE1), happy);
    EXPECT_STREQ(langTextCp(STR_B_NADE1), "glad (English file)");
    // English file without the key: the current text, one '?' per character.
    EXPECT_STREQ(langTextCp(STR_B_NADE2), "???");

    // Without an English file the current text is kept with question marks: four kana give four of
    // them, and the ASCII "!" survives.
    choose(ja, -1);
    EXPECT_STREQ(langTextCp(STR_B_NADE1), "????"
                                          "!");

    LONG en2 = add("en", {{"B_NADE1", "caf\xC3\xA9"}});
    choose(en2, en2); // English current: no other wording to prefer
    // The two bytes of the accented letter are one character and so give one '?'.
    EXPECT_STREQ(langTextCp(STR_B_NADE1), "caf?");
}

TEST_F(StringTable, CodepageFormKeepsTextTheCodepageCanShow) {
    pmDosSetProcessCp(943);
    ASSERT_TRUE(uconvInit()) << "the conversion module should lie beside the test";
    LONG en = add("en", {{"B_NADE1", "glad"}});
    LONG ja = add("ja", {{"B_NADE1", "\xE3\x81\x86\xE3\x82\x8C\xE3\x81\x97\xE3\x81\x84"}});
    choose(ja, en);
    // Four kana of three bytes each in UTF-8 become four of two bytes each. All of them fit the
    // codepage, so the English wording is passed over.
    EXPECT_STREQ(langTextCp(STR_B_NADE1), "\x82\xA4\x82\xEA\x82\xB5\x82\xA2"); // Shift-JIS
}

TEST_F(StringTable, CodepageTextsConvertOncePerGeneration) {
    // This value and the two written over it below are six bytes each, so the stored length and
    // terminator stay right.
    LONG en = add("en", {{"SET_TITLE", "before"}});
    choose(en, en);
    const char* first = langTextCp(STR_SET_TITLE);
    EXPECT_STREQ(first, "before");

    // Changing the table behind the cache's back shows whether it converted again.
    std::memcpy(langTable[en].pairs[0].value, "after!", 6);
    // The pointers are compared: the caller gets the cache's own buffer, not a copy.
    EXPECT_EQ(langTextCp(STR_SET_TITLE), first);
    EXPECT_STREQ(first, "before");
    EXPECT_STREQ(langTextCp(STR_SET_MSG), "show messages"); // other slots are their own

    langGeneration++;
    // The slot is converted again in place. A pointer kept from an earlier call therefore changes
    // its text once the generation moves on and the text is asked for again.
    EXPECT_EQ(langTextCp(STR_SET_TITLE), first);
    EXPECT_STREQ(first, "after!");

    // Stamps keep 16 bits; a counter past them never passes for an old stamp.
    std::memcpy(langTable[en].pairs[0].value, "third!", 6);
    // Adding 0x10000 leaves the low 16 bits as they were. A slot judged by those bits alone would
    // pass as fresh and still say "after!".
    langGeneration += 0x10000;
    EXPECT_STREQ(langTextCp(STR_SET_TITLE), "third!");
}

TEST_F(StringTable, LongTextIsCutToTheSlot) {
    std::string lng(1000, 'x');
    LONG en = add("en", {{"ABOUT_TEXT", lng.c_str()}});
    choose(en, en);
    // One byte of the slot is kept for the terminator.
    EXPECT_EQ(std::string(langTextCp(STR_ABOUT_TEXT)), std::string(TEXT_CACHE_SLOT - 1, 'x'));
}

TEST_F(StringTable, MenuItemTexts) {
    LONG de = add("de", {{"LANG_NAME", "Deutsch"}, {"MENU_EXIT", "~Beenden"}});
    // An entry without LANG_NAME has no text for the menu, so command 301 below gives null
    // although the language is loaded.
    add("xx", {{"MENU_EXIT", "no name here"}});
    choose(de, -1);
    struct Case {
        // 32 to 35 are fixed items, and from 300 on the number less 300 is an index into the
        // loaded languages, so 302 is already past the two added here. Only the low 16 bits count:
        // 0x10000 + 300 is the same as 300.
        ULONG cmd;
        const char* text;
    } cases[] = {
        {32, "~Beenden"},
        {33, "~Options..."},
        {34, "~About..."},
        {35, "~Language"},
        {300, "Deutsch"},
        {301, nullptr},
        {302, nullptr},
        {331, nullptr},
        {332, nullptr},
        {36, nullptr},
        {0, nullptr},
        {299, nullptr},
        {0x10000 + 32, "~Beenden"},
        {0x10000 + 300, "Deutsch"},
    };
    for (const Case& c : cases) {
        // A command without a text must leave this value alone.
        LONG len = -5;
        const char* t = menuItemText(c.cmd, &len);
        if (!c.text) {
            EXPECT_EQ(t, nullptr) << c.cmd;
            EXPECT_EQ(len, -5) << c.cmd;
            continue;
        }
        ASSERT_NE(t, nullptr) << c.cmd;
        EXPECT_EQ(std::string(t, static_cast<size_t>(len)), c.text) << c.cmd;
    }
    // The menu gets the entry's own string, so it is good only until the entry is freed.
    EXPECT_EQ(menuItemText(300, nullptr), langTable[de].langName);
}

TEST_F(StringTable, CurrentNameAndCount) {
    // With nothing current the name is "en", even though no file is loaded.
    EXPECT_STREQ(langCurrentName(), "en");
    EXPECT_EQ(langGetCount(), 0);
    add("ja", {});
    LONG zh = add("zh_CN", {});
    choose(zh, -1);
    EXPECT_STREQ(langCurrentName(), "zh_CN");
    EXPECT_EQ(langGetCount(), 2);
}

} // namespace
