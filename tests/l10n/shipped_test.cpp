// The language files that ship with the program.
#include "l10n/langfile.h"
#include "l10n/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reads the shipped language files from the source tree, as raw bytes and through langParseFile.
// Each test fills a zeroed LangEntry with a name and a path, parses it, looks texts up with
// langEntryValue and gives the entry back through langFreeEntries. The string table's stringKeys
// say which texts a file must have, and stringDefaults what the English ones must say.
const char* const shipped[] = {"de", "el", "en", "ja", "ko", "ru", "zh_CN", "zh_TW"};

std::string langPath(const std::string& name) {
    return std::string(PERCHKIN_SOURCE_DIR) + "/lang/" + name + ".txt";
}

TEST(ShippedLanguages, EveryFileHasEveryTextAndNoRepairs) {
    for (const char* name : shipped) {
        SCOPED_TRACE(name);
        std::ifstream in(langPath(name), std::ios::binary);
        // Read in binary and apart from the parser, so that carriage returns and a byte order mark
        // in the file itself are seen.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find('\r'), std::string::npos);
        EXPECT_NE(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0);

        LangEntry e{};
        std::strcpy(e.name, name);
        std::strcpy(e.path, langPath(name).c_str());
        ASSERT_TRUE(langParseFile(&e));
        ASSERT_NE(e.langName, nullptr);
        EXPECT_GT(e.langNameLen, 0);
        // The English name has to be more than the file's own name, such as "de", repeated.
        EXPECT_STRNE(e.langEnglish, name);
        EXPECT_STRNE(e.font, "");
        for (StringId id = 0; id < STRING_COUNT; id++) {
            LONG len = 0;
            const char* v = langEntryValue(&e, stringKeys[id], &len);
            ASSERT_NE(v, nullptr) << stringKeys[id];
            EXPECT_GT(len, 0) << stringKeys[id];
            // These three bytes are U+FFFD, the character that stands in for bytes that could not
            // be decoded.
            EXPECT_EQ(std::string(v, static_cast<size_t>(len)).find("\xEF\xBF\xBD"),
                      std::string::npos)
                << stringKeys[id];
        }
        // A lookup gives one value for a key, so the checks above would not notice a second pair
        // with the same key.
        for (LONG i = 0; i < e.pairCount; i++) // each key once
            for (LONG j = i + 1; j < e.pairCount; j++)
                EXPECT_STRNE(e.pairs[i].key, e.pairs[j].key);
        langFreeEntries(&e, 1);
    }
}

TEST(ShippedLanguages, EnglishFileSaysWhatTheBuiltInTextsSay) {
    LangEntry e{};
    std::strcpy(e.name, "en");
    std::strcpy(e.path, langPath("en").c_str());
    ASSERT_TRUE(langParseFile(&e));
    for (StringId id = 0; id < STRING_COUNT; id++) {
        LONG len = 0;
        const char* v = langEntryValue(&e, stringKeys[id], &len);
        ASSERT_NE(v, nullptr);
        // Built from the reported length, so a wrong length fails here as well as a wrong word.
        EXPECT_EQ(std::string(v, static_cast<size_t>(len)), stringDefaults[id]) << stringKeys[id];
    }
    langFreeEntries(&e, 1);
}

// About names the program as it is: its platform, the build's version (put
// in for "{version}"), and on the text's second line who drew its pictures,
// with no placeholder address anywhere.
TEST(ShippedLanguages, AboutNamesThePlatformTheVersionAndTheArtworksAuthor) {
    for (const char* name : shipped) {
        SCOPED_TRACE(name);
        LangEntry e{};
        std::strcpy(e.name, name);
        std::strcpy(e.path, langPath(name).c_str());
        ASSERT_TRUE(langParseFile(&e));
        LONG len = 0;
        const char* v = langEntryValue(&e, "ABOUT_TITLE", &len);
        ASSERT_NE(v, nullptr);
        std::string title(v, size_t(len));
        v = langEntryValue(&e, "ABOUT_TEXT", &len);
        ASSERT_NE(v, nullptr);
        std::string text(v, size_t(len));
        // Both texts are copies by now, so the entry can go before the checks, and a failed
        // assertion below leaks nothing.
        langFreeEntries(&e, 1);

        // With position 0, rfind looks at the very start only, so the title must begin with this
        // word and a space.
        EXPECT_EQ(title.rfind("Perchkin ", 0), 0u) << title;
        EXPECT_NE(title.find("X11"), std::string::npos) << title;
        EXPECT_NE(title.find("{version}"), std::string::npos) << title;
        EXPECT_EQ(title.find("OS/2"), std::string::npos) << title;
        EXPECT_EQ(title.find("1.08"), std::string::npos) << title;
        size_t feed = text.find('\n');
        ASSERT_NE(feed, std::string::npos) << text;
        // All that follows the first line feed. A further one in it, even at the very end, would
        // make a third line.
        std::string second = text.substr(feed + 1);
        EXPECT_EQ(second.find('\n'), std::string::npos) << "two lines: " << text;
        EXPECT_NE(second.find("Perchkin"), std::string::npos) << second;
        for (const char* placeholder : {"://", "example", "www."})
            EXPECT_EQ(text.find(placeholder), std::string::npos) << text;
    }
}

} // namespace
