// The objects of a virtual project drawn in their track lanes: each shows
// the waveform of its own source span at its own place, in its frame, and
// the colour rules of the draw mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/gdi/tests/GdiTestSupport.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/WaveformPainter.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/VPointer.h"

namespace {

// Small projects are laid out and drawn into in-memory bitmaps, and the results are judged by
// reading pixels back. The usual path is to build a project and its objects, choose a draw mode,
// reset the view, write a computed layout into the track's displays, draw, and turn arrangement
// frames into pixel columns with SampleToPixel. Settings and colours are process-wide globals, so
// what a test changes has to be put back, and the data derived from ObjectDef1 has to be refreshed
// after each change. A few tests call the colour functions, the line helpers or the scroll bar
// drawing directly.
constexpr COLORREF kWave = RGB(0, 0, 255);

// Because the source is loud up to frame 100000 and silent after it, the wave pixels in a column
// tell which part of the source was drawn there. An object that plays from source frame 0 for
// 80000 frames must be loud throughout, and one that plays from 120000 must be blank.
class ObjectDrawingTest : public ArrangeFixture {
 protected:
  // The globals are saved before the first change to them, so that TearDown can put back what was
  // there before the test.
  void SetUp() override {
    ArrangeFixture::SetUp();
    savedDef1_ = g_Settings.ObjectDef1;
    savedColors_ = g_Colors;
    g_Colors.ForeGround = kWave;
    // The source: loud (+-20000 on both sides) for its first 100000
    // frames, silent after.
    VPointer* w = CreatePointer(source_, 0, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
    ASSERT_NE(w, nullptr);
    // The index runs over single samples, two to a frame, so 200000 samples make 100000 frames.
    // Samples 0 and 1 are +20000, 2 and 3 are -20000, and so on: both channels agree and the sign
    // flips with each frame, which puts both peaks into any column that covers two or more loud
    // frames.
    for (LONGLONG i = 0; i < source_->si_Length; ++i)
      WriteSample(w, i < 200000 ? ((i / 2) % 2 ? -20000.0f : 20000.0f) : 0.0f);
    FreeVPointer(w, __FILE__, __LINE__);
    // The reduced data is built from the samples, so this has to come after they are written and
    // the write pointer is released.
    BuildProjectSubSamples(wave_, 0, kWaveLength);
  }
  // DeriveObjectSizeSets has to follow the restored ObjectDef1, or the next test would start with
  // data derived from this test's draw mode. MouseMode is not restored here; a test that changes
  // it puts it back itself.
  void TearDown() override {
    g_Settings.ObjectDef1 = savedDef1_;
    g_Colors = savedColors_;
    DeriveObjectSizeSets();
    ArrangeFixture::TearDown();
  }
  // Tests go through here instead of setting ObjectDef1 alone, because the drawing also depends on
  // what DeriveObjectSizeSets computes from it.
  void UseDrawMode(DWORD def1) {
    g_Settings.ObjectDef1 = def1;
    DeriveObjectSizeSets();
  }
  // Wave pixels in column x between rows from and to.
  static int WaveIn(const gditest::DibDC& c, LONG x, LONG from, LONG to) {
    // The row range is half open, and a pixel counts when it equals kWave exactly. The tests that
    // rely on this count give their objects ple_ForeColor 0, so that the wave appears in the
    // ForeGround colour that SetUp set to kWave.
    int n = 0;
    for (LONG y = from; y < to; ++y) n += GetPixel(c.dc(), x, y) == kWave;
    return n;
  }
  DWORD savedDef1_ = 0;
  DisplayColors savedColors_{};
};

TEST_F(ObjectDrawingTest, AnObjectShowsItsSourceSpanAtItsPlace) {
  ProjektInfo* vip = MakeVip(1, 400000);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = Track(vip, 0);
  // Loud source under the first object, silent source under the second.
  PlayListEntry* loud = AddObject(track, 40000, 120000, 0);
  PlayListEntry* quiet = AddObject(track, 200000, 280000, 120000);
  ASSERT_NE(loud, nullptr);
  ASSERT_NE(quiet, nullptr);
  loud->ple_ForeColor = quiet->ple_ForeColor = 0;
  // With these two bits cleared the lane holds one waveform about a single middle line, which is
  // what the height limits below assume.
  UseDrawMode(0x05063653 & ~static_cast<DWORD>(DMF_SEPARATE_STEREO | DMF_HALVE));
  ResetProjectView(vip);
  gditest::DibDC c(400, 200);
  // The view covers 400000 frames in a 400 pixel wide window, so a column stands for about 1000
  // frames: the loud object lies near columns 40 to 120 and the silent one near 200 to 280.
  const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0);
  LayoutProjectDisplays(vip, layout);
  EXPECT_EQ(DrawProject(vip, c.dc(), layout), 1);
  // LayoutProjectDisplays fills this entry, so the rectangle and the frame-to-column conversion
  // are valid only after that call.
  const DisplayInfo& di = track->si_Displays[0];
  const LONG top = di.di_Top, bottom = di.di_Top + di.di_Height;
  const LONG loudLeft = SampleToPixel(&di, 40000), loudRight = SampleToPixel(&di, 120000);
  const LONG quietLeft = SampleToPixel(&di, 200000), quietRight = SampleToPixel(&di, 280000);
  // The loud object's waveform fills most of its height about its middle;
  // the silent one shows none; no waveform outside the objects.
  for (LONG x = loudLeft + 2; x < loudRight - 2; x += 5) EXPECT_GT(WaveIn(c, x, top, bottom), di.di_Height / 3) << x;
  // One wave pixel per column is tolerated, since silence may still be drawn as a single row at
  // the middle. The margin of 2 columns at both ends keeps the frame's edges out of the count.
  for (LONG x = quietLeft + 2; x < quietRight - 2; x += 5) EXPECT_LE(WaveIn(c, x, top, bottom), 1) << x;
  // The probes lie before the first object, halfway through the gap (about column 160), just
  // behind the second object, and near the right border of the window.
  for (LONG x : {loudLeft - 5, (loudRight + quietLeft) / 2, quietRight + 5, LONG{395}})
    EXPECT_EQ(WaveIn(c, x, top, bottom), 0) << x;
  // The frame: white top edge, black right edge.
  EXPECT_EQ(GetPixel(c.dc(), (loudLeft + loudRight) / 2, top), RGB(255, 255, 255));
  // The right edge lies on the column of the object's end frame itself, not one before it.
  EXPECT_EQ(GetPixel(c.dc(), loudRight, (top + bottom) / 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc(), loudLeft, (top + bottom) / 2), RGB(255, 255, 255));
}

// Redraws of one size reuse their off-screen bitmaps: a redraw after the
// object moved shows nothing of the last picture, pixel for pixel the same
// as a redraw into a new bitmap (the kept ones pushed out by drawings of
// other sizes first), and no waveform where the object was.
TEST_F(ObjectDrawingTest, ARedrawShowsNothingOfTheLastPicture) {
  ProjektInfo* vip = MakeVip(1, 400000);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = Track(vip, 0);
  PlayListEntry* o = AddObject(track, 40000, 120000, 0);
  ASSERT_NE(o, nullptr);
  o->ple_ForeColor = 0;
  UseDrawMode(0x05063653 & ~static_cast<DWORD>(DMF_SEPARATE_STEREO | DMF_HALVE));
  ResetProjectView(vip);
  const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0);
  LayoutProjectDisplays(vip, layout);
  // The three bitmaps get different fill colours. A pixel that a draw left untouched would keep
  // its fill and make the snapshots of after and fresh differ, so their equality also proves that
  // the draws cover the whole bitmap.
  gditest::DibDC before(400, 200), after(400, 200), fresh(400, 200);
  before.Fill(0x123456);
  after.Fill(0x654321);
  fresh.Fill(0xABCDEF);
  DrawProject(vip, before.dc(), layout);
  // This is a reference into the track, so its fields change with each later layout. The values
  // needed across the layouts of other sizes are therefore copied into locals here.
  const DisplayInfo& di = track->si_Displays[0];
  const LONG top = di.di_Top, bottom = di.di_Top + di.di_Height;
  const LONG oldLeft = SampleToPixel(&di, 40000), oldRight = SampleToPixel(&di, 120000);
  // Without a waveform at the old place in the first picture, finding none there later would prove
  // nothing.
  ASSERT_GT(WaveIn(before, (oldLeft + oldRight) / 2, top, bottom), di.di_Height / 3);
  // Start and end both move by 160000 frames, so the object keeps its length of 80000 and its
  // source offset 0. The wave must show up at the new place just as loud as before.
  o->ple_StartZeit = 200000;
  o->ple_EndZeit = 280000;
  DrawProject(vip, after.dc(), layout);
  // Each height gives a drawing of another size, which is what pushes the kept 400 by 200 bitmap
  // out. The result goes into before, whose picture is no longer needed.
  for (LONG height : {150, 160, 170, 180, 190}) {
    const DisplayLayout other = ComputeDisplayLayout(RECT{0, 0, 400, height}, 1, 0);
    LayoutProjectDisplays(vip, other);
    DrawProject(vip, before.dc(), other);
  }
  // The loop left the displays laid out for a height of 190. They have to be set back to the first
  // layout, or fresh would be drawn with another lane rectangle and di would give wrong positions
  // below.
  LayoutProjectDisplays(vip, layout);
  DrawProject(vip, fresh.dc(), layout);
  // Both pictures show the same project state and layout; they differ in whether the off-screen
  // bitmap had been used for the object's old position.
  EXPECT_EQ(after.Snapshot(), fresh.Snapshot());
  for (LONG x = oldLeft + 2; x < oldRight - 2; x += 5) EXPECT_EQ(WaveIn(after, x, top, bottom), 0) << x;
  const LONG newMiddle = (SampleToPixel(&di, 200000) + SampleToPixel(&di, 280000)) / 2;
  EXPECT_GT(WaveIn(after, newMiddle, top, bottom), di.di_Height / 3);
}

// Both the object's source offset and the section's start have to enter the calculation. The first
// visible frame, 120000, is source frame 60000 + 20000 = 80000, which leaves 20000 loud frames. If
// the distance between object start and section start were dropped, the loud part would run on to
// arrangement frame 160000 instead of 140000.
TEST_F(ObjectDrawingTest, AnObjectCutByTheSectionShowsTheSourceUnderTheSection) {
  ProjektInfo* vip = MakeVip(1, 400000);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = Track(vip, 0);
  // The object plays the source from frame 60000: loud for 40000 frames,
  // then silent. The section starts 20000 frames into the object.
  PlayListEntry* o = AddObject(track, 100000, 200000, 60000);
  ASSERT_NE(o, nullptr);
  o->ple_ForeColor = 0;
  UseDrawMode(0x05063653 & ~static_cast<DWORD>(DMF_SEPARATE_STEREO | DMF_HALVE));
  ResetProjectView(vip);
  gditest::DibDC c(400, 200);
  const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0);
  LayoutProjectDisplays(vip, layout);
  DisplayInfo& di = track->si_Displays[0];
  // The section is set after the layout, directly in the display that the drawing and
  // SampleToPixel both read. It spans 100000 frames, so in a lane 400 pixels wide a column stands
  // for 250 frames and the change to silence falls 80 columns into the lane.
  di.di_FirstSample = 120000;
  di.di_LastSample = 220000;
  DrawProject(vip, c.dc(), layout);
  const LONG top = di.di_Top, bottom = di.di_Top + di.di_Height;
  // Loud up to arrangement 140000 (source 100000), silent after.
  const LONG edge = SampleToPixel(&di, 140000);
  for (LONG x = di.di_Left + 2; x < edge - 3; x += 7) EXPECT_GT(WaveIn(c, x, top, bottom), di.di_Height / 3) << x;
  // The check stops at the object's end, frame 200000, because the section runs 20000 frames
  // further over empty lane. The 3 columns left out on both sides of the edge allow for a column
  // that mixes loud and silent frames.
  for (LONG x = edge + 3; x < SampleToPixel(&di, 200000) - 2; x += 7) EXPECT_LE(WaveIn(c, x, top, bottom), 1) << x;
}

TEST_F(ObjectDrawingTest, TheColourRulesOfObjects) {
  // No project is needed: the colour follows from the object's group, its index, the default
  // colour and the style bits.
  PlayListEntry o{};
  o.ple_Group = 0;
  // COLORREF keeps red in its lowest byte, so 0xFF0000 is pure blue and 0x400040 a dark mix of red
  // and blue in equal parts. Group 0 means not grouped and falls back to the default, while group
  // 16 also gives 0 modulo 16 but still counts as a group and gets a group colour.
  struct Case {
    WORD group;
    LONG index;
    DWORD styles;
    COLORREF expected;
  } cases[] = {
      {0, 0, 0, kWave},                                                // no rule
      {0, 1, WP_RED_BLUE, kWave},                                      // without "Draw Samples"
      {0, 1, WP_DRAW_SAMPLES | WP_RED_BLUE, RGB(255, 0, 0)},           // odd index: red
      {0, 2, WP_DRAW_SAMPLES | WP_RED_BLUE, RGB(0, 0, 255)},           // even: blue
      {3, 1, WP_DRAW_SAMPLES | WP_GROUP_COLOURS, 0xFF0000},            // group 3
      {19, 1, WP_DRAW_SAMPLES | WP_GROUP_COLOURS, 0xFF0000},           // group 19 = 3 modulo 16
      {0, 1, WP_DRAW_SAMPLES | WP_GROUP_COLOURS, kWave},               // not grouped
      {16, 1, WP_DRAW_SAMPLES | WP_RED_BLUE | WP_GROUP_COLOURS, 0x400040},  // the group wins
  };
  for (const Case& k : cases) {
    o.ple_Group = k.group;
    EXPECT_EQ(ObjectWaveColour(&o, k.index, kWave, k.styles), k.expected) << k.group << " " << k.index;
  }
  // Red turns into the pale red 228, 165, 165 without the flag and into the neutral grey 200, 200,
  // 200 with it. The u suffix keeps the comparison unsigned, as COLORREF is.
  EXPECT_EQ(HighlightColour(RGB(255, 0, 0), false), 0xA5A5E4u);
  EXPECT_EQ(HighlightColour(RGB(255, 0, 0), true), 0xC8C8C8u);
}

TEST_F(ObjectDrawingTest, CrossfadesAreHighlightedOrInterleaved) {
  ProjektInfo* vip = MakeVip(1, 400000);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = Track(vip, 0);
  // B starts inside A with a crossfade: A is drawn on to B's fade-in end.
  PlayListEntry* a = AddObject(track, 40000, 120000, 0);
  PlayListEntry* b = AddObject(track, 100000, 180000, 0, OF_CROSSFADE);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The fade-in runs from 100000 to 120000, where A ends as well, so the crossfade is exactly the
  // 20000 frames that both objects cover.
  b->ple_FadeInLength = 20000;
  // Two different object colours make it possible to tell which object a wave pixel belongs to.
  a->ple_ForeColor = RGB(0, 0, 255);
  b->ple_ForeColor = RGB(255, 0, 0);
  // TearDown restores the whole colour set, so this change needs no restoring of its own.
  g_Colors.VipBackgroundCrossFade = RGB(250, 0, 250);
  // Both crossfade bits are cleared so that each case adds back just the one it tests.
  // DMF_NO_FADE_SCALING is set because the row read below lies 3 pixels from the middle, and the
  // waves must reach it over the whole crossfade.
  const DWORD base = (0x05063653 | DMF_NO_FADE_SCALING) &
                     ~static_cast<DWORD>(DMF_SEPARATE_STEREO | DMF_HALVE | DMF_INTERLEAVED | DMF_HIGHLIGHT_CROSSFADES);
  struct Case {
    DWORD extra;
    bool highlighted, interleaved;
  } cases[] = {{0, false, false}, {DMF_HIGHLIGHT_CROSSFADES, true, false}, {DMF_INTERLEAVED, false, true}};
  for (const Case& k : cases) {
    UseDrawMode(base | k.extra);
    ResetProjectView(vip);
    gditest::DibDC c(400, 200);
    const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0);
    LayoutProjectDisplays(vip, layout);
    DrawProject(vip, c.dc(), layout);
    const DisplayInfo& di = track->si_Displays[0];
    // The drawing itself fills in ple_DrawEnd, so it can be checked only after DrawProject.
    EXPECT_EQ(a->ple_DrawEnd, 120000);
    // At about 1000 frames a column this leaves columns 102 to 117, that is 16 of them.
    // Interleaved drawing should then give about 8 blue ones, and the plain modes none, with 2
    // columns of tolerance.
    const LONG from = SampleToPixel(&di, 100000) + 2, to = SampleToPixel(&di, 120000) - 2;
    int crossfade = 0, red = 0, blue = 0;
    for (LONG x = from; x < to; ++x) {
      // The row 3 pixels below the lane's top lies under the frame and above the waves, so it
      // shows the background. The count must be exact: all columns of the crossfade, or none.
      crossfade += GetPixel(c.dc(), x, di.di_Top + 3) == RGB(250, 0, 250);
      const COLORREF v = GetPixel(c.dc(), x, di.di_Top + di.di_Height / 2 - 3);
      red += v == RGB(255, 0, 0);
      blue += v == RGB(0, 0, 255);
    }
    EXPECT_EQ(crossfade, k.highlighted ? to - from : 0) << std::hex << k.extra;
    // B is drawn over A, on every second column when interleaved; the two
    // fade slopes of the crossfade cross the row.
    EXPECT_GE(red + blue, to - from - 2) << std::hex << k.extra;
    EXPECT_NEAR(blue, k.interleaved ? (to - from) / 2 : 0, 2) << std::hex << k.extra;
  }
}

TEST_F(ObjectDrawingTest, TheArrangementAreasAreMarkedWhenTheMouseModeShowsThem) {
  ProjektInfo* vip = MakeVip(1, 400000);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = Track(vip, 0);
  // The object sits at the right, from about column 300, so it stays out of columns 10 to 199
  // where the hint texts are counted. It plays silent source.
  ASSERT_NE(AddObject(track, 300000, 380000, 120000), nullptr);
  UseDrawMode(0x05063653 & ~static_cast<DWORD>(DMF_SEPARATE_STEREO | DMF_HALVE));
  // Saved after the fatal checks above, so a failure there cannot leave a changed mouse mode
  // behind.
  const LONG savedMode = g_Settings.MouseMode;
  // The second pass with mode 0 is the counterpart: it shows that the border colour and the text
  // colour do not come from the ordinary lane drawing.
  for (LONG mode : {LONG{0x800}, LONG{0}}) {
    g_Settings.MouseMode = mode;
    ResetProjectView(vip);
    gditest::DibDC c(400, 200);
    const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0);
    LayoutProjectDisplays(vip, layout);
    DrawProject(vip, c.dc(), layout);
    const DisplayInfo& di = track->si_Displays[0];
    const LONG middle = di.di_Top + di.di_Height / 2;
    // The border between the areas runs across the lane (but for the
    // cursor's column at 0), over the object too; the hint texts are
    // written in the lane's left part.
    int border = 0;
    for (LONG x = di.di_Left + 1; x < di.di_Left + di.di_Width; ++x)
      border += GetPixel(c.dc(), x, middle) == RGB(160, 160, 160);
    // The count starts one column in, so a complete border gives di_Width - 1 pixels. A gap
    // anywhere, the object's columns included, would lower it.
    EXPECT_EQ(border, mode ? di.di_Width - 1 : 0) << mode;
    int text = 0;
    // The hint texts are expected in half the background's brightness, channel by channel: a
    // channel of 200 would give 100. An exact match is required.
    const COLORREF ink = RGB(GetRValue(g_Colors.BackGround) / 2, GetGValue(g_Colors.BackGround) / 2,
                             GetBValue(g_Colors.BackGround) / 2);
    for (LONG y = middle - 20; y < middle + 14; ++y)
      for (LONG x = di.di_Left + 10; x < di.di_Left + 200; ++x) text += GetPixel(c.dc(), x, y) == ink;
    if (mode) EXPECT_GT(text, 30);
    else EXPECT_EQ(text, 0);
  }
  g_Settings.MouseMode = savedMode;
}

TEST_F(ObjectDrawingTest, ScrollBarsAreRedrawnAloneAndSpanTheObjectsInFixedWidth) {
  ProjektInfo* vip = MakeVip(1, 400000);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = Track(vip, 0);
  ASSERT_NE(AddObject(track, 0, 200000, 0), nullptr);
  ResetProjectView(vip);
  const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0);
  LayoutProjectDisplays(vip, layout);
  // The section becomes frames 0 to 100000 after the layout has been written, and the length of
  // the thumb is derived from it.
  track->si_Displays[0].di_LastSample = 100000;
  const DWORD plain = 0x05063653 & ~static_cast<DWORD>(DMF_FIXED_WIDTH);
  for (DWORD def : {plain, plain | DMF_FIXED_WIDTH}) {
    UseDrawMode(def);
    gditest::DibDC c(400, 200);
    // The fill is a colour the bar does not use. The bounding box of what differs from it then
    // shows that the bar, and nothing above it, was painted.
    c.Fill(0x010203);
    EXPECT_EQ(DrawScrollBars(vip, c.dc(), layout), 1);
    const RECT ink = c.Ink(0x010203);
    EXPECT_TRUE(gditest::SameRect(ink, RECT{0, 200 - kScrollBarHeight, 400, 200}));
    // The thumb: a quarter of the project, or half of the objects' extent.
    const LONG right = (def & DMF_FIXED_WIDTH) ? 200 : 100;
    EXPECT_EQ(GetPixel(c.dc(), right - 2, 200 - kScrollBarHeight + 1), RGB(128, 128, 128)) << def;
    EXPECT_EQ(GetPixel(c.dc(), right + 2, 200 - kScrollBarHeight + 1), RGB(224, 224, 224)) << def;
  }
}

TEST_F(ObjectDrawingTest, TheSectionLengthKeepsClearOfTheButtonsOnTheBar) {
  ResetProjectView(wave_);
  const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0);
  LayoutProjectDisplays(wave_, layout);
  // The section is set to the full length of the wave, which fixes the length text that the bar
  // has to show.
  source_->si_Displays[0].di_FirstSample = 0;
  source_->si_Displays[0].di_LastSample = kWaveLength;
  gditest::DibDC c(400, 200);
  c.Fill(0x010203);
  ASSERT_EQ(DrawScrollBars(wave_, c.dc(), layout), 1);
  const RECT& r = layout.displays[0];
  const LONG barTop = r.bottom - kScrollBarHeight;
  // Black pixels in the bar's rows stand for the text. The columns are clamped to the bitmap
  // because the ranges come from skin rectangles that need not end inside it.
  auto textIn = [&](LONG from, LONG to) {
    int n = 0;
    for (LONG x = std::max<LONG>(0, from); x < std::min<LONG>(400, to); ++x)
      for (LONG y = barTop; y < r.bottom; ++y) n += GetPixel(c.dc(), x, y) == RGB(0, 0, 0);
    return n;
  };
  // The channel buttons are placed from the lane's left end and the zoom button from its right
  // end, both at the bottom, so the text has to fit in between.
  RECT left{}, right{}, zoom{};
  GetSkinElementRect(SKIN_BYPASS_LEFT, &left, r.left, r.bottom, 0);
  GetSkinElementRect(SKIN_BYPASS_RIGHT, &right, r.left, r.bottom, 0);
  GetSkinElementRect(SKIN_HZOOMOUT_BUTTON, &zoom, r.right, r.bottom, 0);
  // If the button rectangles were empty, the check for text under them would pass without looking
  // at a single column.
  ASSERT_GT(right.right, left.left) << "a wave project has channel buttons on its bar";
  // Taking the larger right end, and the smaller left end below, makes the checks independent of
  // which channel button comes first.
  const LONG buttonsEnd = std::max(left.right, right.right);
  EXPECT_EQ(textIn(std::min(left.left, right.left), buttonsEnd), 0) << "no text under the channel buttons";
  EXPECT_EQ(textIn(zoom.left, r.right), 0) << "no text under the zoom buttons";
  EXPECT_GT(textIn(buttonsEnd, buttonsEnd + 70), 20) << "the length starts right after the buttons";
}

TEST_F(ObjectDrawingTest, DottedAndDashedLines) {
  gditest::DibDC c(4, 20);
  c.Fill(0xFFFFFF);
  // The end row is exclusive and every second row is set: 2, 4, 6 and 8 are black, 9 is not
  // reached.
  DrawDottedVLine(c.dc(), 1, 2, 9);
  // Dashes are 4 rows long with gaps of 4, so rows 0 to 3, 8 to 11 and 16 to 19 are black.
  DrawDashedVLine(c.dc(), 2, 0, 20);
  for (int y = 0; y < 20; ++y) {
    EXPECT_EQ(c.At(1, y) == 0, y >= 2 && y < 9 && y % 2 == 0) << y;
    EXPECT_EQ(c.At(2, y) == 0, y % 8 < 4) << y;
  }
}

// The object is 120000 frames long and the loop 40000, so three passes are drawn, meeting at
// arrangement frames 80000 and 120000. The whole object has to stay loud.
TEST_F(ObjectDrawingTest, ALoopedObjectRepeatsItsLoopSpan) {
  ProjektInfo* vip = MakeVip(1, 400000);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = Track(vip, 0);
  // The loop is the last 40000 loud frames of the source; played on
  // without the loop the object would fall silent after its first third.
  PlayListEntry* o = AddObject(track, 40000, 160000, 60000, OF_LOOP);
  ASSERT_NE(o, nullptr);
  o->ple_LoopStart = 60000;
  o->ple_LoopEnd = 100000;
  o->ple_ForeColor = 0;
  // Interleaving is off here because the wave is checked in every single column, not in samples a
  // few columns apart.
  UseDrawMode(0x05063653 & ~static_cast<DWORD>(DMF_SEPARATE_STEREO | DMF_HALVE | DMF_INTERLEAVED));
  ResetProjectView(vip);
  gditest::DibDC c(400, 200);
  const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0);
  LayoutProjectDisplays(vip, layout);
  DrawProject(vip, c.dc(), layout);
  const DisplayInfo& di = track->si_Displays[0];
  const LONG top = di.di_Top, bottom = di.di_Top + di.di_Height;
  std::vector<LONG> lines;
  // These columns are left out of the wave check, since an inverted wave pixel no longer has the
  // colour kWave.
  for (LONG k = 1; k < 3; ++k) lines.push_back(SampleToPixel(&di, 40000 + k * 40000));
  for (LONG x = SampleToPixel(&di, 40000) + 2; x < SampleToPixel(&di, 160000) - 2; ++x) {
    if (std::find(lines.begin(), lines.end(), x) != lines.end()) continue;
    EXPECT_GT(WaveIn(c, x, top, bottom), di.di_Height / 3) << x;
  }
  // Two boundaries, drawn by inverting what lies under them.
  for (LONG x : lines) {
    // The pixel 2 columns to the left in the same row shows what the line covered. XOR with
    // 0xFFFFFF flips all three colour channels, which is how an inverted pixel is recognised.
    const COLORREF line = GetPixel(c.dc(), x, top + 3), beside = GetPixel(c.dc(), x - 2, top + 3);
    EXPECT_EQ(line, beside ^ 0xFFFFFF) << x;
  }
  int inverted = 0;
  // This pass over the whole object finds lines that should not be there. A column counts only if
  // both its neighbours agree and it is their inverse, so a plain change of colour is not taken
  // for a line.
  for (LONG x = SampleToPixel(&di, 40000) + 3; x < SampleToPixel(&di, 160000) - 3; ++x) {
    const COLORREF left = GetPixel(c.dc(), x - 2, top + 3), right = GetPixel(c.dc(), x + 2, top + 3);
    inverted += left == right && GetPixel(c.dc(), x, top + 3) == (left ^ 0xFFFFFF);
  }
  EXPECT_EQ(inverted, 2);
}

TEST_F(ObjectDrawingTest, ObjectsAreTransposedInTheVerticalLayoutAndLeftOutOfTinyLanes) {
  ProjektInfo* vip = MakeVip(1, 400000);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = Track(vip, 0);
  ASSERT_NE(AddObject(track, 40000, 120000, 0), nullptr);
  // The second object is selected and plays 50000 loud frames before it falls silent, so the
  // comparison also covers a selected object and a change within an object.
  ASSERT_NE(AddObject(track, 200000, 300000, 50000, OF_SELECTED), nullptr);
  const LONG savedMode = g_Settings.MouseMode;
  g_Settings.MouseMode = 0;  // no hint texts: text is not turned
  // No label line either: its text is not turned.
  const DWORD plain = (0x05063653 & ~static_cast<DWORD>(DMF_VERTICAL | DMF_OBJECT_NAME | DMF_PROJECT_NAME |
                                                        DMF_GROUP_NUMBER)) |
                      DMF_NO_PROPERTIES;
  // Holds the lane of the ordinary picture row by row. The comparison below has to walk rows and
  // columns in the same order, since it reads this list with one running index.
  std::vector<COLORREF> across;
  // A copy, not a reference: the vertical layout overwrites the track's display, while the
  // comparison still needs the rectangle of the first layout.
  DisplayInfo lane{};
  {
    UseDrawMode(plain);
    ResetProjectView(vip);
    gditest::DibDC c(400, 200);
    const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0);
    LayoutProjectDisplays(vip, layout);
    DrawProject(vip, c.dc(), layout);
    lane = track->si_Displays[0];
    for (LONG y = lane.di_Top; y < lane.di_Top + lane.di_Height; ++y)
      for (LONG x = lane.di_Left; x < lane.di_Left + lane.di_Width; ++x) across.push_back(GetPixel(c.dc(), x, y));
  }
  UseDrawMode(plain | DMF_VERTICAL);
  gditest::DibDC c(200, 400);
  // Width and height of the window are swapped as well, so that a pixel at (x, y) in the first
  // picture has its place at (y, x) in this one.
  const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 200, 400}, 1, 0);
  LayoutProjectDisplays(vip, layout);
  DrawProject(vip, c.dc(), layout);
  size_t i = 0, differ = 0, wave = 0;
  for (LONG y = lane.di_Top; y < lane.di_Top + lane.di_Height; ++y)
    for (LONG x = lane.di_Left; x < lane.di_Left + lane.di_Width; ++x) {
      wave += across[i] == kWave;
      // The index moves on here, after the line above has read the same entry.
      differ += GetPixel(c.dc(), y, x) != across[i++];
    }
  // Makes sure that the pictures compared contain waveform at all; two empty lanes would agree
  // too.
  EXPECT_GT(wave, 1000u);
  EXPECT_EQ(differ, 0u);

  // A lane 2 pixels high keeps its background and shows no objects.
  UseDrawMode(plain);
  gditest::DibDC tiny(400, 200);
  LayoutProjectDisplays(vip, ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0));
  DisplayInfo& di = track->si_Displays[0];
  // The height is cut after the layout, so the lane keeps its position and width.
  di.di_Height = 2;
  tiny.Fill(0x010203);
  EXPECT_EQ(RedrawObject(vip, track, tiny.dc()), 1);
  // Untouched pixels still have the fill colour. Exactly 4 rows of the lane's width are painted, 2
  // more than its height; in a lane 400 pixels wide that leaves 80000 - 1600 = 78400.
  EXPECT_EQ(tiny.Count(0x010203), 400 * 200 - di.di_Width * 4);
  for (LONG x = 0; x < 400; ++x)
    for (LONG y = di.di_Top; y < di.di_Top + 4; ++y) EXPECT_NE(GetPixel(tiny.dc(), x, y), kWave);
  g_Settings.MouseMode = savedMode;
}

}  // namespace
