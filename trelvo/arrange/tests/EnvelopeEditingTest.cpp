// Envelope points of a virtual project's tracks edited by pixel as the mouse
// handling does: click tolerances of points and lines, selection spans,
// moves, deletion with its undo text, and the drawing of the curves.
#include "trelvo/arrange/EnvelopeEditing.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/gdi/tests/GdiTestSupport.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ViewMapping.h"

namespace {

// One display of 1000 pixels for 100000 samples (100 per pixel), 200 rows
// for the full 16-bit range.
constexpr LONG kWidth = 1000, kHeight = 200, kSpan = 100000;

// Drives the pixel-based envelope functions on a virtual project of two tracks, each with one
// display, and checks the result mostly by reading the track's point list back as position and
// value pairs. Put adds points by sample, while X and Y turn a sample and a value into the pixel
// to click, so a test gives its clicks as offsets from a known point. Hit tests use handle sizes
// derived from g_Settings.ObjectDef1, so a change of that word takes effect only after
// DeriveObjectSizeSets.
class EnvelopeEditingTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    savedDef1_ = g_Settings.ObjectDef1;
    DeriveObjectSizeSets();
    vip_ = MakeVip(2, kSpan);
    ASSERT_NE(vip_, nullptr);
    vip_->pi_Displays = 1;
    LONG i = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&vip_->pi_Channels); t; t = NextEntry(t), ++i) {
      DisplayInfo& d = t->si_Displays[0];
      d = DisplayInfo{};
      d.di_Left = 0;
      // Displays are stacked with 10 rows between them, the second from row 210. The larger value
      // is at the top, so a smaller y is a larger value, about 328 per row.
      d.di_Top = i * (kHeight + 10);
      d.di_Width = kWidth;
      d.di_Height = kHeight;
      d.di_TopValue = 32767;
      d.di_BottomValue = -32768;
      d.di_LastSample = kSpan;
      // Only volume is switched on here; the test of a kind that is off relies on panorama staying
      // off.
      t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
    }
    track_ = Track(vip_, 0);
    di_ = &track_->si_Displays[0];
  }
  void TearDown() override {
    g_Settings.ObjectDef1 = savedDef1_;
    DeriveObjectSizeSets();
    ArrangeFixture::TearDown();
  }
  std::vector<std::pair<LONG, LONG>> Volume(SampleInfo* t) const {
    std::vector<std::pair<LONG, LONG>> v;
    for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[ENV_VOLUME].er_Points); r; r = NextEntry(r))
      v.emplace_back(r->rle_Position, r->rle_Value);
    return v;
  }
  // The last two arguments are the volume kind and the force flag, which puts the point in even if
  // the envelope is off.
  RubberListEntry* Put(LONG position, LONG value) { return InsertRubberPoint(track_, position, value, 0, 0, 1); }
  LONG X(LONG position) const { return SampleToPixel(di_, position); }
  LONG Y(LONG value) const { return EnvelopeValueToPixel(di_, value, ENV_VOLUME); }

  DWORD savedDef1_ = 0;
  ProjektInfo* vip_ = nullptr;
  SampleInfo* track_ = nullptr;
  DisplayInfo* di_ = nullptr;
};

TEST_F(EnvelopeEditingTest, APointClickRemovesWithinItsBoxAndAddsOutsideIt) {
  // The box reaches from 4 pixels before the point to 3 after it in both directions, 8 by 8
  // pixels, so -4 and 3 hit while -5 and 4 miss.
  struct Case {
    LONG dx, dy;
    bool removes;
  } cases[] = {{-4, 0, true}, {3, 0, true}, {0, -4, true}, {0, 3, true},
               {4, 0, false}, {-5, 0, false}, {0, 4, false}, {0, -5, false}};
  for (const Case& c : cases) {
    // The case before may have left two points; taking the first until none is left empties the
    // list without stepping on from a removed entry.
    while (auto* r = FirstEntry<RubberListEntry>(&track_->si_Envelopes[0].er_Points))
      RemoveEnvelopePoint(&track_->si_Envelopes[0], r);
    Put(50000, 0);
    EXPECT_EQ(AddOrRemoveEnvelopePoint(vip_, track_, di_, X(50000) + c.dx, Y(0) + c.dy, ENV_VOLUME), 1);
    EXPECT_EQ(Volume(track_).size(), c.removes ? 0u : 2u) << c.dx << "," << c.dy;
    // Removing and adding record the same undo text.
    EXPECT_EQ(NewestUndoName(vip_), "New Rubber");
  }
}

TEST_F(EnvelopeEditingTest, AKindThatIsOffOrAWaveProjectIsNotEdited) {
  EXPECT_EQ(AddOrRemoveEnvelopePoint(vip_, track_, di_, 100, 100, ENV_PANORAMA), 0);
  EXPECT_EQ(AddOrRemoveEnvelopePoint(wave_, source_, di_, 100, 100, ENV_VOLUME), 0);
  EXPECT_TRUE(Volume(track_).empty());
  EXPECT_TRUE(FirstEntry<RubberListEntry>(&track_->si_Envelopes[ENV_PANORAMA].er_Points) == nullptr);
}

TEST_F(EnvelopeEditingTest, ALineClickWithinThreePixelsAddsAPoint) {
  track_->si_Volume = 0;  // the reference line at value 0
  Put(20000, 0);
  Put(80000, 20000);
  // 50000 is halfway between the two points, so the line has the value 10000 there.
  const LONG x = X(50000), y = Y(10000);
  EXPECT_EQ(ClickOnEnvelopeLine(vip_, track_, di_, x, y + 4), 0);
  EXPECT_EQ(Volume(track_).size(), 2u);
  EXPECT_EQ(ClickOnEnvelopeLine(vip_, track_, di_, x, y - 3), 1);
  ASSERT_EQ(Volume(track_).size(), 3u);
  // The new point takes the clicked position and value, so it lies 3 rows above the line rather
  // than on it.
  EXPECT_EQ(Volume(track_)[1].first, PixelToSample(di_, x));
  EXPECT_EQ(Volume(track_)[1].second, EnvelopePixelToValue(di_, y - 3, ENV_VOLUME));
}

TEST_F(EnvelopeEditingTest, ALinkedPartnerGetsAndLosesTheSamePoint) {
  SampleInfo* right = Track(vip_, 1);
  track_->si_TrackFlags |= TF_LINKED_PAIR;
  track_->si_Flags |= SI_LEFT;
  right->si_TrackFlags |= TF_LINKED_PAIR;
  right->si_Flags |= SI_RIGHT;
  ASSERT_EQ(AddOrRemoveEnvelopePoint(vip_, track_, di_, X(30000), Y(1000), ENV_VOLUME), 1);
  EXPECT_EQ(Volume(right), Volume(track_));
  ASSERT_EQ(Volume(track_).size(), 1u);
  // The same pixel now hits the box of the point just added, so this click removes it from both
  // tracks.
  ASSERT_EQ(AddOrRemoveEnvelopePoint(vip_, track_, di_, X(30000), Y(1000), ENV_VOLUME), 1);
  EXPECT_TRUE(Volume(track_).empty());
  EXPECT_TRUE(Volume(right).empty());
}

TEST_F(EnvelopeEditingTest, TheHandleSizeOfTheDrawModeDecidesTheHitTest) {
  RubberListEntry* r = Put(50000, 0);
  LONG kind = -1;
  // Small handles: width 5, height 7 (x from -5 to 4, y from -7 to 6).
  EXPECT_EQ(HitTestEnvelopePoint(vip_, track_, di_, X(50000) + 4, Y(0) + 6, &kind), r);
  EXPECT_EQ(kind, ENV_VOLUME);
  EXPECT_EQ(HitTestEnvelopePoint(vip_, track_, di_, X(50000) + 5, Y(0), &kind), nullptr);
  g_Settings.ObjectDef1 |= 0x80000;
  // The hit test reads the derived sizes and not the word. The click at 7, 11 below lies outside
  // the small box and on the last pixel of the one 8 wide and 12 high.
  DeriveObjectSizeSets();
  EXPECT_EQ(EnvelopeHandleWidth(vip_), 8);
  EXPECT_EQ(EnvelopeHandleHeight(vip_), 12);
  EXPECT_EQ(HitTestEnvelopePoint(vip_, track_, di_, X(50000) + 7, Y(0) + 11, &kind), r);
}

TEST_F(EnvelopeEditingTest, AShiftClickSelectsEveryPointBetweenTheTwoClicks) {
  RubberListEntry* a = Put(10000, 0);
  RubberListEntry* b = Put(30000, 5000);
  RubberListEntry* c = Put(50000, -5000);
  RubberListEntry* d = Put(70000, 0);
  // A click without Shift selects this point and leaves it as the start of the span; the Shift
  // click then takes in b, which was not clicked.
  EXPECT_EQ(SelectEnvelopePointAt(vip_, track_, di_, X(10000), Y(0), 0), a);
  EXPECT_EQ(SelectEnvelopePointAt(vip_, track_, di_, X(50000), Y(-5000), MK_SHIFT), c);
  EXPECT_TRUE(a->rle_Flags & RP_SELECTED);
  EXPECT_TRUE(b->rle_Flags & RP_SELECTED);
  EXPECT_TRUE(c->rle_Flags & RP_SELECTED);
  EXPECT_FALSE(d->rle_Flags & RP_SELECTED);
  DeselectAllEnvelopePoints(vip_);
  for (auto* r : {a, b, c, d}) EXPECT_FALSE(r->rle_Flags & RP_SELECTED);
}

TEST_F(EnvelopeEditingTest, DeletingTheSelectedVolumeHandlesRecordsItsUndoText) {
  Put(10000, 0)->rle_Flags |= RP_SELECTED;
  Put(30000, 5000);
  Put(50000, 100)->rle_Flags |= RP_SELECTED;
  EXPECT_EQ(DeleteSelectedEnvelopePoints(vip_, ENV_PANORAMA), 0);
  // Read after the call for panorama, so the last check also shows that deleting nothing records
  // no step of this name.
  const std::string before = NewestUndoName(vip_);
  EXPECT_EQ(DeleteSelectedEnvelopePoints(vip_, ENV_VOLUME), 2);
  EXPECT_EQ(Volume(track_), (std::vector<std::pair<LONG, LONG>>{{30000, 5000}}));
  EXPECT_EQ(NewestUndoName(vip_), "Remove Rubberbands");
  EXPECT_NE(before, "Remove Rubberbands");
}

TEST_F(EnvelopeEditingTest, AGrabbedPointStopsAtItsNeighbour) {
  Put(10000, 0);
  RubberListEntry* moved = Put(30000, 0);
  Put(35000, 0);
  moved->rle_Flags |= RP_SELECTED;
  // 25000 to the left is limited by the point 20000 before it; 10000 to the
  // right by the point 5000 after it.
  EXPECT_EQ(MoveSelectedEnvelopePoints(vip_, 25000, 0, moved, 0, 0), 20000);
  EXPECT_EQ(moved->rle_Position, 10000);
  // Offsets are subtracted: 30000 - 20000 gave 10000. From there the next point is 25000 away, so
  // -40000 is cut to -25000, and the value becomes 0 - (-300) = 300.
  EXPECT_EQ(MoveSelectedEnvelopePoints(vip_, -40000, -300, moved, 0, 0), -25000);
  EXPECT_EQ(moved->rle_Position, 35000);
  EXPECT_EQ(moved->rle_Value, 300);
}

TEST_F(EnvelopeEditingTest, AFreeMoveSwallowsThePointsItPasses) {
  Put(10000, 0);
  Put(25000, 0);
  RubberListEntry* moved = Put(30000, 0);
  moved->rle_Flags |= RP_SELECTED;
  // Without a grabbed point no neighbour limits the move: 30000 - 8000 = 22000 passes the point at
  // 25000, which is deleted.
  EXPECT_EQ(MoveSelectedEnvelopePoints(vip_, 8000, 0, nullptr, 0, 0), 8000);
  EXPECT_EQ(Volume(track_), (std::vector<std::pair<LONG, LONG>>{{10000, 0}, {22000, 0}}));
  // Past the end the project grows to the moved point.
  EXPECT_EQ(MoveSelectedEnvelopePoints(vip_, -90000, 0, nullptr, 0, 0), -90000);
  // 22000 + 90000 = 112000, past the 100000 samples the project had.
  EXPECT_EQ(vip_->pi_Length, 112000);
}

TEST_F(EnvelopeEditingTest, TheCurveIsDrawnInItsColourAndAnInvertedBandErasesItself) {
  track_->si_Volume = 0;
  Put(50000, 16000);
  gditest::DibDC c(kWidth, kHeight + 20);
  RECT all{0, 0, kWidth, kHeight + 20};
  FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawEnvelopes(vip_, track_, di_, c.dc());
  const COLORREF colour = EnvelopeColour(track_, ENV_VOLUME);
  // The line from (0, reference 0) to the point passes the quarter mark at
  // value 8000.
  const LONG x = X(25000), y = Y(8000);
  bool found = false;
  for (LONG dy = -1; dy <= 1; ++dy) found = found || GetPixel(c.dc(), x, y + dy) == colour;
  EXPECT_TRUE(found);
  std::vector<COLORREF> before;
  for (LONG py = 0; py < kHeight; ++py)
    for (LONG px = 0; px < kWidth; px += 7) before.push_back(GetPixel(c.dc(), px, py));
  FirstEntry<RubberListEntry>(&track_->si_Envelopes[0].er_Points)->rle_Flags |= RP_SELECTED;
  auto picture = [&] {
    std::vector<COLORREF> v;
    for (LONG py = 0; py < kHeight; ++py)
      for (LONG px = 0; px < kWidth; px += 7) v.push_back(GetPixel(c.dc(), px, py));
    return v;
  };
  DrawRubberBand(vip_, track_, ENV_VOLUME, di_, c.dc());
  EXPECT_NE(picture(), before) << "the band is drawn";
  // Inverting the same pixels twice gives the old picture, so the erasing call must see the same
  // points and display as the drawing one.
  DrawRubberBand(vip_, track_, ENV_VOLUME, di_, c.dc());
  EXPECT_EQ(picture(), before);
}

}  // namespace
