// The profile's text form: what survives a round trip and what a damaged
// line takes with it.
#include "prf/store.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pm::prf::Store;
using pm::prf::Value;

// Serializes a store to text, parses it back and compares, then feeds parse hand-written damaged
// text. strValue and dataValue build the two kinds of value, which differ only in the isString
// flag, so an empty string and empty data still count as different. The expectations index the
// parsed map with operator[], which inserts what is missing, so sizes are asserted first.
Value strValue(const std::string& s) {
    return {true, s};
}
Value dataValue(const std::string& s) {
    return {false, s};
}

bool operator==(const Value& a, const Value& b) {
    return a.isString == b.isString && a.bytes == b.bytes;
}

TEST(ProfileText, OddNamesAndBytesRoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    // App and key names take bytes 1 to 255; the NUL byte appears only within the value.
    std::string noNul = all.substr(1);
    Store s;
    // The explicit length 4 keeps the NUL bytes, at which a plain C string would end.
    s["perchkin"]["POS_RATIO"] = dataValue(std::string("\x4b\0\0\0", 4));
    s["perchkin"]["LANG"] = strValue("ja");
    s["[weird] app=;\"<>%\n"]["key with = and ] and\r\n"] =
        strValue("line1\nline2 \"quoted\" 100% \xE6\x97\xA5");
    s[noNul][noNul] = dataValue(all);
    s["empty"][""] = dataValue("");
    s["empty"]["s"] = strValue("");
    Store back = pm::prf::parse(pm::prf::serialize(s));
    ASSERT_EQ(back.size(), s.size());
    for (const auto& [app, keys] : s) {
        ASSERT_TRUE(back.count(app)) << testing::PrintToString(app);
        ASSERT_EQ(back[app].size(), keys.size());
        for (const auto& [key, v] : keys)
            EXPECT_TRUE(back[app][key] == v) << testing::PrintToString(key);
    }
}

TEST(ProfileText, IsReadable) {
    Store s;
    s["perchkin"]["POS_RATIO"] = dataValue(std::string("\x4b\0\0\0", 4));
    s["perchkin"]["LANG"] = strValue("zh_CN");
    std::string text = pm::prf::serialize(s);
    EXPECT_NE(text.find("[perchkin]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("LANG=\"zh_CN\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("POS_RATIO=<4b000000>\n"), std::string::npos) << text;
}

// A faulty line costs only itself: odd digit count, non-hex digit, missing equals sign, bad
// escape, missing end. A faulty header also costs the lines under it: LOST joins neither "a" nor
// "b", so "a" keeps just two keys.
TEST(ProfileText, DamagedLinesAreDroppedAlone) {
    const char* text = "[a]\n"
                       "GOOD1=\"one\"\n"
                       "BROKEN_STRING=\"no end\n"
                       "BROKEN_HEX=<4b0>\n"
                       "BAD_DIGIT=<zz>\n"
                       "NO_EQUALS\n"
                       "BAD%ZZESCAPE=\"x\"\n"
                       "\x01\x02 binary junk \xFF\n"
                       "GOOD2=<0100>\r\n"
                       "[broken app\n"
                       "LOST=\"under a damaged header\"\n"
                       "[b]\n"
                       "GOOD3=\"three\"\n"
                       "CUT=<4b00";
    Store s = pm::prf::parse(text);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s["a"].size(), 2u);
    EXPECT_TRUE(s["a"]["GOOD1"] == strValue("one"));
    EXPECT_TRUE(s["a"]["GOOD2"] == dataValue(std::string("\x01\x00", 2)));
    EXPECT_EQ(s["b"].size(), 1u);
    EXPECT_TRUE(s["b"]["GOOD3"] == strValue("three"));
}

TEST(ProfileText, KeysBeforeAnyApplicationAndEmptyInputGiveNothing) {
    EXPECT_TRUE(pm::prf::parse("").empty());
    EXPECT_TRUE(pm::prf::parse("K=\"v\"\n; only a comment\n").empty());
    // Passed with its length; as a C string this would repeat the empty case.
    EXPECT_TRUE(pm::prf::parse(std::string("\0\0\0\0", 4)).empty());
}

} // namespace
