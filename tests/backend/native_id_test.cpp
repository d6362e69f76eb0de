// A native id says which kind of window it names: an X window, a piece of a
// picture or a compositor's own window, and never two of them.
#include <gtest/gtest.h>

#include "backend/backend.h"

namespace {

using pm::NativeId;

TEST(NativeId, EachIdIsOfOneKindAtMost) {
    struct Case {
        uint64_t id;
        bool x, piece, source;
    } cases[] = {
        {0, false, false, false},                            // none
        {0x200001, true, false, false},                      // an X window
        {0xFFFFFFFFu, true, false, false},                   // the last X id
        {NativeId::kFirstPiece, false, true, false},         // the first piece
        {NativeId::kFirstPiece + 57, false, true, false},
        {NativeId::kSourceBit | 1, false, false, true},      // a compositor's first window
        {NativeId::kSourceBit | 0x200001, false, false, true}, // never its X id
    };
    for (const Case& c : cases) {
        NativeId id(c.id);
        EXPECT_EQ(id.isXWindow(), c.x) << std::hex << c.id;
        EXPECT_EQ(id.isPiece(), c.piece) << std::hex << c.id;
        EXPECT_EQ(id.isSourceWindow(), c.source) << std::hex << c.id;
    }
    NativeId next(NativeId::kFirstPiece);
    NativeId first = next++;
    EXPECT_TRUE(first.isPiece());
    EXPECT_EQ(uint64_t(next), NativeId::kFirstPiece + 1);
}

} // namespace
