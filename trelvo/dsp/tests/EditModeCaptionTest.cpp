// The edit context in a processing dialog's title bar, and a level shown as
// the range's vertical edges of a wave project.
#include <gtest/gtest.h>

#include <string>

#include "trelvo/dsp/EditModeCaption.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Runs the call on a throwaway window titled "Dynamics" and returns the title as a string, so the
// window can be destroyed first.
std::string CaptionAfter(LONG context, LONG track) {
  HWND w = CreateWindowEx(0, "STATIC", "Dynamics", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  AppendEditModeToCaption(w, context, track);
  char text[300] = {};
  GetWindowText(w, text, sizeof text);
  DestroyWindow(w);
  return text;
}

// Tracks count from 0 but are shown from 1, so track 2 reads "Mixer Track 3"; -1 leaves the number
// out. Contexts 0 and 6 leave the title alone.
TEST(EditModeCaption, EachContextAppendsItsText) {
  const struct {
    LONG context, track;
    const char* caption;
  } cases[] = {
      {0, 0, "Dynamics"},
      {1, 0, "Dynamics - destructive"},
      {2, 5, "Dynamics - Object Editor"},
      {3, 2, "Dynamics - Mixer Track 3"},
      {3, 0, "Dynamics - Mixer Track 1"},
      {3, -1, "Dynamics - Mixer Track"},
      {4, 0, "Dynamics - Mixer Master"},
      {5, 0, "Dynamics - Mixer Surround"},
      {6, 0, "Dynamics"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionAfter(c.context, c.track), c.caption) << c.context << " " << c.track;
  AppendEditModeToCaption(nullptr, 1, 0);  // nothing to append to
}

// The existing title is not searched for an earlier suffix, so a caller should append only once
// per window.
TEST(EditModeCaption, CallingTwiceAppendsTwice) {
  HWND w = CreateWindowEx(0, "STATIC", "Distortion", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  AppendEditModeToCaption(w, 1, -1);
  AppendEditModeToCaption(w, 1, -1);
  char text[300] = {};
  GetWindowText(w, text, sizeof text);
  EXPECT_STREQ(text, "Distortion - destructive - destructive");
  DestroyWindow(w);
}

class MarkLevelTest : public PlaybackFixture {};

TEST_F(MarkLevelTest, TheLevelBecomesTheRangesVerticalEdges) {
  ProjektInfo* p = MakeRamProject(1000, false, [](LONG) { return 0; });
  ASSERT_TRUE(p);
  const LONG maximum = FirstEntry<SampleInfo>(&p->pi_Channels)->si_MaxValue;
  const struct {
    // The factor is 10^(-6/20), and the cast drops the fraction: a maximum of 32767 would give
    // 16422. At -100 dB the same maximum leaves about 0.33, hence an edge of 0.
    LONG db, top;
  } cases[] = {{0, maximum}, {-6, static_cast<LONG>(maximum * 0.5011872336272722)}, {-100, 0}};
  for (const auto& c : cases) {
    // Set anew for each case, to show that only the vertical edges move.
    p->pi_RangeInfo.ri_Left = 100;
    p->pi_RangeInfo.ri_Right = 400;
    MarkLevelInRange(p, c.db);
    EXPECT_EQ(p->pi_RangeInfo.ri_Top, c.top) << c.db;
    EXPECT_EQ(p->pi_RangeInfo.ri_Bottom, -c.top) << c.db;
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, 100);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, 400);
    // Slot 0 must hold the new range after each call, so the newest entry comes first.
    EXPECT_EQ(p->pi_RangeHistory[0].ri_Top, c.top) << "recorded in the history";
  }
  // A virtual project is left as it is.
  p->pi_RangeInfo.ri_Top = 77;
  p->pi_Type = PROJECT_VIP;
  // At -20 dB a wave project would get a tenth of its maximum as the top edge; the 77 staying put
  // shows that the project type is checked before anything is written.
  MarkLevelInRange(p, -20);
  EXPECT_EQ(p->pi_RangeInfo.ri_Top, 77);
  p->pi_Type = PROJECT_WAVE;
  Drop(p);
}

}  // namespace
