// What a compositing manager makes of the character: its pixels exactly as
// drawn (one window, one shadow round it, none across it), and whole in every
// frame while it follows a moving window, never part here and part there.
#include "program_fixture.h"

namespace {

using xtest::picture;
using xtest::Picture;

class Compositing : public xtest::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        exactPixels = true;
    }
};

TEST_F(Compositing, TheCharacterIsExactAndWholeWhileItFollowsAMove) {
    Window a = desk.startTerminal("alpha", 100, 300, 72, 18);
    ASSERT_TRUE(a && desk.activate(a));
    launch();
    Picture idle = picture(BMP_IDLE);
    auto place = perchPlace(a);
    ASSERT_TRUE(shows(idle, place)) << mismatches(idle, place) << " pixels differ from the picture";
    // Frames taken while the window moves show the character whole at its old
    // place or at its new one. It may blink meanwhile: then the blink's
    // picture is whole.
    Picture blink = picture(BMP_BLINK);
    int frames = 0, whole = 0;
    for (int step = 1; step <= 6; ++step) {
        auto from = place;
        ASSERT_TRUE(desk.moveFrame(a, step % 2 ? 260 : 100, 300 - 20 * step));
        auto to = perchPlace(a);
        for (int shot = 0; shot < 8; ++shot, ++frames) {
            bool ok = false;
            for (auto at : {from, to})
                for (const Picture* p : {&idle, &blink})
                    ok = ok || mismatches(*p, at) == 0;
            whole += ok;
        }
        ASSERT_TRUE(shows(idle, to) || shows(blink, to)) << "not at its new place";
        place = to;
    }
    EXPECT_EQ(whole, frames) << "frames with the character in pieces";
}

} // namespace
