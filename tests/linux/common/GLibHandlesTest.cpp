#include "linux/common/GLibHandles.h"

#include <gtest/gtest.h>

#include <utility>

namespace qb::linux_ {
namespace {

// Counts the references through a weak pointer: the object is gone exactly when the last
// handle lets go, never earlier, never later.
TEST(GObjectRef, AdoptRefCopyMoveAndRelease) {
  GObject* raw = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
  gpointer watch = raw;
  g_object_add_weak_pointer(raw, &watch);
  {
    auto owner = GObjectRef<GObject>::adopt(raw);
    auto borrowed = GObjectRef<GObject>::ref(owner.get());
    auto copy = borrowed;
    auto moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(raw->ref_count, 3u);
    owner.reset();
    borrowed = GObjectRef<GObject>();
    EXPECT_EQ(raw->ref_count, 1u);
    GObject* handedOut = moved.release();
    EXPECT_NE(watch, nullptr);
    moved = GObjectRef<GObject>::adopt(handedOut);
  }
  EXPECT_EQ(watch, nullptr);
}

}  // namespace
}  // namespace qb::linux_
