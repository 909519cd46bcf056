// The display queue and clients of every effect.
#include <gtest/gtest.h>

#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/store/Memory.h"

namespace {

struct Plain : CAudioEffect {
  Plain() : CAudioEffect(0, 3) {}
};

TEST(EffectDisplay, WithoutCountedClientsNothingActivates) {
  Plain e;
  const LONG id = e.AddQueueEntry(64, 0);
  EXPECT_EQ(e.ActivateQueueEntry(id), 0);
  EXPECT_FALSE(e.IsQueueEntryActive(id));
  LONG size = -1;
  EXPECT_EQ(e.GetQueueEntryBuffer(id, &size), nullptr);
  EXPECT_EQ(size, 0);
  // Counted, but its kind not enabled: refused and left idle.
  e.RaiseClientCount();
  EXPECT_EQ(e.ActivateQueueEntry(id), -2);
  EXPECT_FALSE(e.IsQueueEntryActive(id));
  e.SetEnabledKinds(4);
  EXPECT_EQ(e.ActivateQueueEntry(id), 0);
  EXPECT_TRUE(e.IsQueueEntryActive(id));
  const LONG before = GetMemTypeCount(27);
  EXPECT_NE(e.GetQueueEntryBuffer(id, &size), nullptr);
  EXPECT_EQ(size, 64);
  EXPECT_EQ(GetMemTypeCount(27), before + 64);
  EXPECT_EQ(e.DeactivateQueueEntry(id), 0);
  EXPECT_FALSE(e.IsQueueEntryActive(id));
  EXPECT_EQ(e.ActivateQueueEntry(99), -2);
  EXPECT_EQ(e.DeactivateQueueEntry(99), -2);
  // An entry without a buffer size hands out no buffer.
  const LONG none = e.AddQueueEntry(0, 0);
  EXPECT_EQ(e.GetQueueEntryBuffer(none, &size), nullptr);
  EXPECT_EQ(e.LowerClientCount(), 0);
  EXPECT_EQ(e.LowerClientCount(), 0);  // never below 0
  EXPECT_EQ(e.DeactivateQueueEntry(99), 0);  // uncounted: nothing to do
  // Without a counted display a close is not put off.
  EXPECT_EQ(e.MarkClosePending(), 0);
  EXPECT_FALSE(e.IsClosePending());
}

TEST(EffectDisplay, EntriesKeepTheirIdsWhenOthersGo) {
  Plain e;
  const LONG a = e.AddQueueEntry(16, 0), b = e.AddQueueEntry(16, 0), c = e.AddQueueEntry(16, 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(e.RemoveQueueEntry(5), -2);
  e.RaiseClientCount();
  e.SetEnabledKinds(4);
  ASSERT_EQ(e.RemoveQueueEntry(a), 0);
  // The entry made after the removed one is still found by its own id.
  EXPECT_EQ(e.ActivateQueueEntry(c), 0);
  EXPECT_TRUE(e.IsQueueEntryActive(c));
  EXPECT_FALSE(e.IsQueueEntryActive(b));
  EXPECT_EQ(e.RemoveQueueEntry(a), -2);
  EXPECT_EQ(e.GetQueueEntryCount(), 2);
  e.LowerClientCount();
}

TEST(EffectDisplay, ClientsAndTheirEntries) {
  Plain e;
  int key = 0;
  ASSERT_EQ(e.AttachDisplayClient(&key, 3, 2048), 0);
  EXPECT_EQ(e.GetClientFlags(&key), 1u);  // bits 1 and 2 exclude each other
  ASSERT_EQ(e.AttachDisplayClient(&key, 2, 2048), 0);
  EXPECT_EQ(e.GetDisplayClientCount(), 1);
  EXPECT_EQ(e.GetQueueEntryCount(), 1);
  EXPECT_EQ(e.GetClientFlags(&key), 2u);
  // Local playing activates the clients' entries, its stop idles them.
  e.RaiseClientCount();
  e.SetEnabledKinds(4);
  e.SetFormatProperty(PROPERTY_INPUT_FORMAT, 7);
  e.SetFormatProperty(PROPERTY_OUTPUT_FORMAT, 7);
  ASSERT_EQ(e.LocalPlayStart(), 0);
  EXPECT_TRUE(e.IsClientActive(&key));
  LONG size = 0;
  EXPECT_NE(e.GetClientBuffer(&key, &size), nullptr);
  EXPECT_EQ(size, 2048);
  e.LocalPlayStop();
  EXPECT_FALSE(e.IsClientActive(&key));
  EXPECT_EQ(e.DetachDisplayClient(&key), 0);
  EXPECT_EQ(e.DetachDisplayClient(&key), -2);
  EXPECT_EQ(e.GetQueueEntryCount(), 0);
  e.LowerClientCount();
}

// An effect closed while a display still counts is put off, and goes when
// the display lets go of it.
TEST(EffectDisplay, AClosePutOffByADisplayCompletesWhenItLetsGo) {
  const LONG before = GetMemTypeCount(27);
  auto* e = CreateAudioEffect(192);
  ASSERT_NE(e, nullptr);
  e->RaiseClientCount();
  EXPECT_EQ(e->CloseEffect(), 2);
  EXPECT_TRUE(e->IsClosePending());
  EXPECT_EQ(e->GetStateByte(), EFFECT_OPENED);
  int key = 0;
  e->AttachDisplayClient(&key, 0, 128);
  e->SetEnabledKinds(4);
  e->GetClientBuffer(&key, nullptr);
  EXPECT_GT(GetMemTypeCount(27), before);
  EXPECT_EQ(e->LowerClientCount(), 0);  // the effect is gone now
  EXPECT_EQ(GetMemTypeCount(27), before);
}

}  // namespace
