// FreeType and fontconfig are loaded when text is first drawn, not before.
#include "gpi_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

} // namespace
