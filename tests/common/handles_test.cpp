/*
 * Checks that a handle table finds an object only by the very handle it gave out, and returns null
 * for removed handles, those of another kind and made-up numbers.
 */
#include "common/handles.h"

#include <gtest/gtest.h>

namespace {
using pm::HandleKind;
using pm::HandleTable;

TEST(HandleTable, StaleHandleFailsAfterSlotIsReused) {
    HandleTable<int> t(HandleKind::Bitmap);
    LHANDLE a = t.add(std::make_unique<int>(1));
    ASSERT_NE(a, NULLHANDLE);
    EXPECT_TRUE(t.remove(a));
    LHANDLE b = t.add(std::make_unique<int>(2));
    // Were the two equal, a holder of the old handle would silently reach the new object.
    EXPECT_NE(a, b);                // same slot, new generation
    EXPECT_EQ(t.get(a), nullptr);   // the old handle is dead
    ASSERT_NE(t.get(b), nullptr);
    EXPECT_EQ(*t.get(b), 2);
    EXPECT_FALSE(t.remove(a));
}

TEST(HandleTable, ForeignKindAndGarbageFail) {
    HandleTable<int> bitmaps(HandleKind::Bitmap);
    HandleTable<int> windows(HandleKind::Window);
    LHANDLE w = windows.add(std::make_unique<int>(7));
    EXPECT_EQ(bitmaps.get(w), nullptr);
    for (LHANDLE junk : {LHANDLE(0), LHANDLE(1), LHANDLE(3), LHANDLE(0xFFFFFFFF), w + 1})
        EXPECT_EQ(bitmaps.get(junk), nullptr) << junk;
    EXPECT_EQ(bitmaps.size(), 0u);
    EXPECT_EQ(windows.size(), 1u);
}
} // namespace
