// The command words that tune the process.
#include "shared/words.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs argument lists through parseWords and reads idlePriority and fullRedraw. Both are globals
// that keep their value when no word matches, so each test first sets them to 0 and 1.
struct WordsCase {
    std::vector<const char*> words;
    LONG idle;
    LONG full;
};

TEST(ParseWords, OrderAndCase) {
    const WordsCase cases[] = {
        {{}, 0, 1},
        {{"part"}, 0, 0},
        {{"PART"}, 0, 0},
        {{"pArT"}, 0, 0},
        {{"part", "full"}, 0, 1},
        {{"full", "part"}, 0, 0},
        {{"Full", "PART", "fULL"}, 0, 1},
        {{"idle"}, 1, 1},
        {{"IDLE", "ja"}, 1, 1},
        {{"ja", "idle", "part"}, 1, 0},
        {{"parts", "idler", "ful", "", "-part"}, 0, 1},
    };
    for (const WordsCase& c : cases) {
        // The program's name goes first because parseWords skips argument zero.
        std::vector<const char*> argv = {"perchkin"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        idlePriority = 0;
        fullRedraw = 1;
        parseWords(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(idlePriority, c.idle);
        EXPECT_EQ(fullRedraw, c.full);
    }
}

TEST(ParseWords, ArgumentZeroIsNotAWord) {
    const char* argv[] = {"part", "idle"};
    idlePriority = 0;
    fullRedraw = 1;
    parseWords(1, argv);
    EXPECT_EQ(fullRedraw, 1);
    EXPECT_EQ(idlePriority, 0);
    // With a count of 0 the null argv must not be read.
    parseWords(0, nullptr);
    EXPECT_EQ(fullRedraw, 1);
}

} // namespace
