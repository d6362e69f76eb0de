// FreeType and fontconfig are loaded when text is first drawn, not before.
#include "gpi_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool mapped(const char* library) {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps))
        found = std::strstr(line, library) != nullptr;
    std::fclose(maps);
    return found;
}

// Run in a fresh process of its own: the exit code says which step went wrong.
[[noreturn]] void drawTheFirstText() {
    if (mapped("/libfreetype.so") || mapped("/libfontconfig.so")) std::_Exit(1);
    MemoryPS m(56, 56);
    m.fill(CLR_WHITE);
    if (mapped("/libfreetype.so")) std::_Exit(2); // drawing without text
    POINTL at{4, 12};
    GpiSetColor(m.hps, CLR_BLACK);
    if (GpiCharStringAt(m.hps, &at, 2, "Ab") != GPI_OK) std::_Exit(3);
    if (!mapped("/libfreetype.so")) std::_Exit(4);
    int dark = 0;
    for (LONG y = 0; y < 56; ++y)
        for (LONG x = 0; x < 56; ++x)
            dark += m.pel(x, y) != 0xFFFFFF;
    std::_Exit(dark > 0 ? 0 : 5);
}

TEST(FontLibraries, AreOpenedAtTheFirstText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawTheFirstText(), testing::ExitedWithCode(0), "");
}

// Of a 56 by 56 space.
int darkPels(MemoryPS& m) {
    int dark = 0;
    for (LONG y = 0; y < 56; ++y)
        for (LONG x = 0; x < 56; ++x)
            dark += m.pel(x, y) != 0xFFFFFF;
    return dark;
}

bool drawText(MemoryPS& m, const char* face) {
    m.fill(CLR_WHITE);
    FATTRS fa{};
    fa.usRecordLength = sizeof fa;
    std::strncpy(fa.szFacename, face, FACESIZE - 1);
    GpiDeleteSetId(m.hps, 1);
    if (GpiCreateLogFont(m.hps, nullptr, 1, &fa) != FONT_MATCH) return false;
    GpiSetCharSet(m.hps, 1);
    POINTL at{4, 12};
    GpiSetColor(m.hps, CLR_BLACK);
    return GpiCharStringAt(m.hps, &at, 2, "Ab") == GPI_OK && darkPels(m) > 0;
}

// In a fresh process with an empty face cache, so that fontconfig answers.
[[noreturn]] void releaseAndAskAgain() {
    char folder[] = "/tmp/perchkin-faces-XXXXXX";
    if (!mkdtemp(folder)) std::_Exit(10);
    setenv("XDG_CACHE_HOME", folder, 1);
    int step = 0;
    {
        MemoryPS m(56, 56);
        if (!drawText(m, "DejaVu Sans") || !mapped("/libfontconfig.so")) step = 1;
        pmGpiReleaseFonts();
        if (!step && mapped("/libfontconfig.so")) step = 2; // its answers are in the cache
        if (!step && (!drawText(m, "DejaVu Sans") || mapped("/libfontconfig.so"))) step = 3;
        if (!step && (!drawText(m, "FreeSerif") || !mapped("/libfontconfig.so"))) step = 4;
        pmGpiReleaseFonts();
        if (!step && (mapped("/libfontconfig.so") || !drawText(m, "FreeSerif"))) step = 5;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::_Exit(step);
}

// fontconfig is unloaded with the fonts once its answers are kept, and
// loaded again for a question they do not answer.
TEST(FontLibraries, FontconfigGoesWithTheFontsAndComesBackWhenAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(releaseAndAskAgain(), testing::ExitedWithCode(0), "");
}

} // namespace
