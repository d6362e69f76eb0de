// The reactions as scripts of strokes, pokes and ticks, each step with the
// pictures and balloon steps it must cause. Pictures and balloon are recorded
// here, so the scripts see exactly what the state machine asks for.
#include "balloon/balloon.h"
#include "character/anime.h"
#include "character/pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <ostream>

// A link seam: this binary links character/anime.cpp alone, and what it
// calls in the pictures and the balloon is defined here instead, recording.
// See docs/architecture.md.

// Picture handles that name their resource: 1000 + id.
HBITMAP pictures[PICTURE_COUNT];

namespace {
std::string calls;
void record(const std::string& s) {
    calls += (calls.empty() ? "" : " ") + s;
}
std::string pictureName(HBITMAP hbm) {
    return std::to_string(LONG(hbm) - 1000);
}
} // namespace

void showWhole(HBITMAP hbm) {
    record("W" + pictureName(hbm));
}
void showFace(HBITMAP hbm) {
    record("F" + pictureName(hbm));
}
void balloonNade(void) {
    record("n");
}
void balloonFuni(void) {
    record("f");
}
void balloonPsyu(void) {
    record("p");
}
void balloonReset(void) {
    record("r");
}

namespace {

constexpr LONG ANY = -1;

struct Step {
    char action; // S stroke step, P poke, T tick
    int times;
    const char* calls; // W whole, F face (picture id); n f p r balloon steps; nullptr: not checked
    LONG mode = ANY;
    LONG funi = ANY; // funiCount afterwards
    LONG skip = ANY; // nadeSkip afterwards
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

// Case names print the script's name, not the bytes of the struct.
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

std::string repeat(const char* token, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? " " : "") + std::string(token);
    return s;
}

const std::string nineteenPokes = repeat("f", 19);
const std::string psyuTalk = repeat("r", 49);

const std::vector<Script> scripts = {
    {"BlinksOnTicks0And1Then20And24",
     {{'T', 1, "F25", MODE_IDLE},
      {'T', 1, "F20"},
      {'T', 18, ""},
      {'T', 1, "F25"},
      {'T', 1, "F20"},
      {'T', 2, ""},
      {'T', 1, "F25"},
      {'T', 1, "F20"},
      {'T', 14, ""},
      {'T', 1, "F25"}}},
    {"ElevenMovesCountThreeStrokes",
     {{'S', 1, "n W23", MODE_NADE, ANY, 3},
      {'S', 3, ""},
      {'S', 1, "n"},
      {'S', 3, ""},
      {'S', 1, "n"},
      {'S', 2, "", MODE_NADE, ANY, 1}}},
    {"StrokingAlternatesTheFaceAndEndsOnThe41stTick",
     {{'S', 1, "n W23"},
      {'T', 1, "F24"},
      {'T', 1, "F23"},
      {'T', 38, nullptr, MODE_NADE},
      {'T', 1, "r W20", MODE_IDLE}}},
    {"PokingBlinksAndEndsOnThe41stTick",
     {{'P', 1, "f W21", MODE_FUNI, 1},
      {'T', 1, "F22"},
      {'T', 1, "F21"},
      {'T', 38, nullptr, MODE_FUNI},
      {'T', 1, "r W20", MODE_IDLE, 1}}},
    {"TwentyOnePokesStartPsyuWhichIgnoresTheMouseUntilTick81",
     {{'P', 1, "f W21", MODE_FUNI, 1},
      {'P', 19, nineteenPokes.c_str(), MODE_FUNI, 20},
      {'P', 1, "p W22", MODE_PSYU, 0},
      {'S', 8, "", MODE_PSYU},
      {'P', 5, "", MODE_PSYU, 0},
      {'T', 30, "", MODE_PSYU},
      {'T', 1, "r", MODE_PSYU},
      {'T', 49, psyuTalk.c_str(), MODE_PSYU},
      {'T', 1, "r W20", MODE_IDLE},
      {'P', 1, "f W21", MODE_FUNI, 1}}},
    {"PokesCountAcrossEpisodes",
     {{'P', 10, nullptr, MODE_FUNI, 10},
      {'T', 41, nullptr, MODE_IDLE, 10},
      {'P', 1, "f W21", MODE_FUNI, 11},
      {'P', 9, nullptr, MODE_FUNI, 20},
      {'P', 1, "p W22", MODE_PSYU, 0}}},
    {"StrokeAndPokeTakeOverFromEachOther",
     {{'P', 1, "f W21", MODE_FUNI},
      {'S', 1, "n W23", MODE_NADE},
      {'P', 1, "f W21", MODE_FUNI, 2},
      {'S', 3, "", MODE_FUNI},
      {'S', 1, "n W23", MODE_NADE}}},
    {"SkippedMovesCarryOverToTheNextGesture",
     {{'S', 2, "n W23", MODE_NADE, ANY, 2},
      {'T', 41, nullptr, MODE_IDLE},
      {'S', 2, "", MODE_IDLE, ANY, 0},
      {'S', 1, "n W23", MODE_NADE}}},
};

class Reactions : public ::testing::TestWithParam<Script> {
  protected:
    void SetUp() override {
        for (LONG i = 0; i < PICTURE_COUNT; ++i)
            pictures[i] = HBITMAP(1000 + BMP_IDLE + i);
        animeMode = MODE_IDLE;
        animeCount = 0;
        nadeSkip = nadeLeft = funiLeft = psyuLeft = funiCount = 0;
        calls.clear();
    }
};

TEST_P(Reactions, FollowTheScript) {
    const Script& script = GetParam();
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const Step& s = script.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + std::string(1, s.action) + " x" +
                     std::to_string(s.times));
        calls.clear();
        for (int n = 0; n < s.times; ++n) {
            if (s.action == 'S')
                nadeStroke();
            else if (s.action == 'P')
                funiPoke();
            else
                animeTimer();
        }
        if (s.calls) {

            EXPECT_EQ(calls, s.calls);
        }
        if (s.mode != ANY) {

            EXPECT_EQ(animeMode, s.mode);
        }
        if (s.funi != ANY) {

            EXPECT_EQ(funiCount, s.funi);
        }
        if (s.skip != ANY) {

            EXPECT_EQ(nadeSkip, s.skip);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Reactions, ::testing::ValuesIn(scripts),
                         [](const ::testing::TestParamInfo<Script>& info) {
                             return info.param.name;
                         });

TEST(AnimeCount, WrapsAroundWithoutMissingABlink) {
    for (LONG i = 0; i < PICTURE_COUNT; ++i)
        pictures[i] = HBITMAP(1000 + BMP_IDLE + i);
    calls.clear();
    animeMode = MODE_IDLE;
    animeCount = 0xFFFFFFFFu; // mod 20 = 15, mod 24 = 15
    animeTimer();
    EXPECT_EQ(calls, "");
    EXPECT_EQ(animeCount, 0u);
    animeTimer();
    EXPECT_EQ(calls, "F25");
}

} // namespace
