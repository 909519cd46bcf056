// The waveform painter, the project window's layout and drawing, and the
// pixel and sample mapping of track displays, on small projects whose
// waveform is known.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/tests/GdiTestSupport.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/WaveformPainter.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

// Paints small projects with known samples into memory bitmaps and reads pixels back, so that
// expected rows and columns follow from the sample values. Some tests hand PaintTrackSamples a
// lane made by hand; the window tests first call LayoutProjectDisplays, which fills the channel's
// si_Displays, and then DrawProject or a partial redraw. Colours and draw-mode words are global
// state: the wave colour is set before DrawProject is checked for it, and a changed ObjectDef word
// needs DeriveObjectSizeSets to take effect.
constexpr COLORREF kWave = RGB(0, 0, 255);
// Differs from the wave colour, so a grid line is not taken for a piece of waveform.
constexpr COLORREF kGrid = RGB(10, 200, 10);

// A memory canvas of the given size, white at the start.
struct Canvas {
  Canvas(int w, int h) {
    screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen, not the new memory DC: that one still holds its
    // one-pixel monochrome bitmap, and a match for it would have no colours.
    bmp = CreateCompatibleBitmap(screen, w, h);
    old = SelectObject(dc, bmp);
    RECT r{0, 0, w, h};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &r, white);
    DeleteObject(white);
  }
  ~Canvas() {
    // The old bitmap goes back in first, because GDI does not delete a bitmap that is still
    // selected into a DC. The screen DC came from GetDC and so is released, not deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
  // The colour must match exactly. A point outside the bitmap yields CLR_INVALID and so counts as
  // no wave, which means a probe with wrong coordinates can pass an EXPECT_FALSE.
  bool IsWave(int x, int y) const { return GetPixel(dc, x, y) == kWave; }
  HDC screen, dc;
  HBITMAP bmp;
  HGDIOBJ old;
};

class WaveformPainterTest : public ProjectFixture {
 protected:
  void TearDown() override {
    // The projects go before the base fixture is torn down, because deleting them still needs the
    // state it set up.
    for (ProjektInfo* p : projects_) DeleteProjekt(p);
    ProjectFixture::TearDown();
  }
  // A RAM wave project of one channel record whose samples `value` gives.
  ProjektInfo* Make(LONG frames, bool stereo, const std::function<float(LONGLONG)>& value) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = 1;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = frames;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = SI_RAM | (stereo ? SI_STEREO : SI_ONE_CHANNEL);
    std::strcpy(p.pp_Name, "known");
    ProjektInfo* project = CreateProjekt(&p);
    if (!project) return nullptr;
    // Listed before the samples are written, so TearDown deletes the project even if the test
    // stops early. A failed creation returns null, which callers have to check.
    projects_.push_back(project);
    SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
    // The index counts single values, not frames. In a stereo record even values of i are the left
    // side and odd ones the right, which the stereo tests use to give the sides different signs.
    for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(w, value(i));
    FreeVPointer(w, __FILE__, __LINE__);
    // The overview is built from the samples, so it has to follow the writing; wide sections are
    // drawn from it and not from the samples themselves.
    BuildProjectSubSamples(project, 0, frames);
    ResetProjectView(project);
    return project;
  }
  // The section runs from first up to but not including last, and the value range is that of
  // 16-bit samples. In a lane 40 high one row is worth about 1638, which puts the zero line at row
  // 19.
  static DisplayInfo Lane(LONG x, LONG y, LONG w, LONG h, LONG first, LONG last) {
    DisplayInfo di{};
    di.di_Left = x;
    di.di_Top = y;
    di.di_Width = w;
    di.di_Height = h;
    di.di_TopValue = 32767;
    di.di_BottomValue = -32768;
    di.di_FirstSample = first;
    di.di_LastSample = last;
    return di;
  }
  std::vector<ProjektInfo*> projects_;
};

TEST_F(WaveformPainterTest, ZoomedInSamplesDrawStepsFromTheZeroLine) {
  // Eight samples up, eight down, over 64 pixels: each sample fills the
  // columns until the next one starts.
  ProjektInfo* p = Make(16, false, [](LONGLONG i) { return i < 8 ? 16384.0f : -16384.0f; });
  ASSERT_NE(p, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  Canvas c(64, 40);
  // 16 samples over 64 columns give four columns each, so the sign changes at column 32. The
  // probed columns 2, 10 and 25 lie before it, and 40, 50 and 62 behind it.
  DisplayInfo di = Lane(0, 0, 64, 40, 0, 16);
  PaintResult r = PaintTrackSamples(p, si, &di, c.dc, kWave, kGrid, 0, 0);
  EXPECT_EQ(r.level, 0);
  // Zero line at y 19; a value of 16384 reaches 10 pixels above it.
  for (int x : {2, 10, 25}) {
    EXPECT_TRUE(c.IsWave(x, 10)) << x;
    EXPECT_TRUE(c.IsWave(x, 18)) << x;
    EXPECT_FALSE(c.IsWave(x, 6)) << x;
    EXPECT_FALSE(c.IsWave(x, 25)) << x;
  }
  for (int x : {40, 50, 62}) {
    EXPECT_TRUE(c.IsWave(x, 28)) << x;
    EXPECT_TRUE(c.IsWave(x, 21)) << x;
    EXPECT_FALSE(c.IsWave(x, 12)) << x;
    EXPECT_FALSE(c.IsWave(x, 33)) << x;
  }
}

TEST_F(WaveformPainterTest, WideSectionsAreDrawnFromTheOverviewLevels) {
  // A loud first half and a quiet second half.
  const LONG frames = 3000000;
  ProjektInfo* p = Make(frames, false, [](LONGLONG i) {
    // The sign flips every 50 samples. The narrowest case has 100 samples per column, one whole
    // period, so a loud column reaches both peaks at each of the three zooms.
    const float a = i < 1500000 ? 24000.0f : 4000.0f;
    return (i % 100) < 50 ? a : -a;
  });
  ASSERT_NE(p, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  struct Case {
    LONG width, span;
    int level;
  } cases[] = {{64, 64 * 100, 0}, {64, 64 * 1000, 1}, {100, 3000000, 2}};
  for (const Case& k : cases) {
    Canvas c(k.width, 40);
    DisplayInfo di = Lane(0, 0, k.width, 40, 0, k.span);
    PaintResult r = PaintTrackSamples(p, si, &di, c.dc, kWave, kGrid, 0, 0);
    EXPECT_EQ(r.level, k.level) << k.span;
    // A loud column spans from about +24000 to -24000: rows 5 and 33.
    EXPECT_TRUE(c.IsWave(k.width / 8, 6)) << k.span;
    // An eighth of the width lies in the loud half even at the widest zoom: column 12 of 100
    // starts at sample 360000, well before 1500000.
    EXPECT_TRUE(c.IsWave(k.width / 8, 32)) << k.span;
  }
  // At the widest zoom the quiet half stays inside rows 16 to 22.
  Canvas c(100, 40);
  DisplayInfo di = Lane(0, 0, 100, 40, 0, frames);
  PaintTrackSamples(p, si, &di, c.dc, kWave, kGrid, 0, 0);
  // Column 80 of 100 starts at sample 2400000, in the quiet half. There 4000 reaches between two
  // and three rows from the zero line, while a loud column would cover rows 8 and 30.
  EXPECT_TRUE(c.IsWave(80, 19));
  EXPECT_FALSE(c.IsWave(80, 8));
  EXPECT_FALSE(c.IsWave(80, 30));
}

TEST_F(WaveformPainterTest, AutoScaleTreatsQuietPeaksAsAtLeast128) {
  ProjektInfo* quiet = Make(640, false, [](LONGLONG i) { return i % 2 ? 64.0f : -64.0f; });
  ProjektInfo* loud = Make(640, false, [](LONGLONG i) { return i % 2 ? 8192.0f : -8192.0f; });
  ASSERT_NE(quiet, nullptr);
  ASSERT_NE(loud, nullptr);
  Canvas c(64, 40);
  DisplayInfo a = Lane(0, 0, 64, 40, 0, 640);
  PaintResult q = PaintTrackSamples(quiet, FirstEntry<SampleInfo>(&quiet->pi_Channels), &a, c.dc, kWave, kGrid, 0,
                                    WP_AUTOSCALE);
  // The peak is 64, but the scale stops at 128, so a nearly silent track is not blown up to the
  // full lane. The lane's own range of 32767 to -32768 plays no part in the result.
  EXPECT_NEAR(q.topValue, 128.0f, 0.5f);
  EXPECT_NEAR(q.bottomValue, -128.0f, 0.5f);
  DisplayInfo b = Lane(0, 0, 64, 40, 0, 640);
  PaintResult l = PaintTrackSamples(loud, FirstEntry<SampleInfo>(&loud->pi_Channels), &b, c.dc, kWave, kGrid, 0,
                                    WP_AUTOSCALE);
  EXPECT_NEAR(l.topValue, 8192.0f, 1.0f);
  // The loud waveform now fills the lane to its edges.
  EXPECT_TRUE(c.IsWave(20, 1));
  EXPECT_TRUE(c.IsWave(20, 38));
}

TEST_F(WaveformPainterTest, EmptyChannelsTinyLanesAndTheValueGrid) {
  ProjektInfo* p = Make(64, false, [](LONGLONG) { return 30000.0f; });
  ASSERT_NE(p, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  {
    // A lane two pixels high gets its background only.
    Canvas c(64, 40);
    DisplayInfo di = Lane(0, 10, 64, 2, 0, 64);
    PaintTrackSamples(p, si, &di, c.dc, kWave, kGrid, 0, 0);
    // The whole column is searched, so a waveform drawn outside the tiny lane would be found too.
    // Samples of 30000 would show in a lane of normal height.
    for (int y = 0; y < 40; ++y) EXPECT_FALSE(c.IsWave(30, y)) << y;
  }
  {
    // A value span of 8 over 40 pixels: one line per integer step but 0.
    Canvas c(64, 40);
    DisplayInfo di = Lane(0, 0, 64, 40, 0, 64);
    di.di_TopValue = 4;
    di.di_BottomValue = -4;
    PaintResult r = PaintTrackSamples(p, si, &di, c.dc, kNoColour, kGrid, 0, 0);
    EXPECT_EQ(r.gridLines, 0);  // no waveform: no grid either
    r = PaintTrackSamples(p, si, &di, c.dc, kWave, kGrid, 0, WP_ENVELOPE_ONLY);
    // The count fits lines at 3, 2, 1, -1, -2 and -3: neither the zero line nor the edge values 4
    // and -4 are counted.
    EXPECT_EQ(r.gridLines, 6);
  }
  {
    // The channel still has its 64 samples; a project length of 0 is enough for the painter to
    // report an empty track.
    p->pi_Length = 0;
    Canvas c(64, 40);
    DisplayInfo di = Lane(0, 0, 64, 40, 0, 64);
    EXPECT_TRUE(PaintTrackSamples(p, si, &di, c.dc, kWave, kGrid, 0, 0).empty);
    p->pi_Length = 64;
  }
}

TEST_F(WaveformPainterTest, PixelsAndSamplesMapWithoutOverflowOnLongProjects) {
  // One pixel stands for 2000000 samples. Pixel 1099 is 999 columns in and gives 1998000000; the
  // product behind it, 999 times 2000000000, does not fit into 32 bits.
  DisplayInfo di = Lane(100, 0, 1000, 40, 0, 2000000000);
  EXPECT_EQ(PixelToSample(&di, 100), 0);
  EXPECT_EQ(PixelToSample(&di, 1099), 1998000000);
  EXPECT_EQ(PixelToSample(&di, 5000), 2000000000);  // clamped to the section
  EXPECT_EQ(PixelToSample(&di, -50), 0);
  EXPECT_EQ(SampleToPixel(&di, 1998000000), 1099);
  // 1000999 samples are 0.5005 of a pixel, which rounds up to column 101.
  EXPECT_EQ(SampleToPixel(&di, 1000999), 101);  // rounded to nearest
  EXPECT_EQ(SampleToPixel(&di, -5), 100);
  // The position is clamped to the section end, whose pixel 100 + 1000 is one past the lane's last
  // column.
  EXPECT_EQ(SampleToPixel(&di, 3000000000LL), 1100);
  EXPECT_FLOAT_EQ(PixelToValue(&di, 0), 32767.0f);
  EXPECT_FLOAT_EQ(PixelToValue(&di, 400), -32768.0f);
}

TEST_F(WaveformPainterTest, DisplaysAreLaidOutAndHitWithTheirMargins) {
  const RECT client{0, 0, 400, 300};
  DisplayLayout one = ComputeDisplayLayout(client, 1, 0);
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(one.displays[0].top, kRulerHeight);
  DisplayLayout three = ComputeDisplayLayout(client, 3, 0);
  EXPECT_EQ(three.displays[0].bottom, 150);
  EXPECT_EQ(three.displays[1].right, 200);
  EXPECT_EQ(three.displays[2].left, 200);
  EXPECT_EQ(three.displays[2].top, 150 + kRulerHeight);
  // A request for more displays than there can be is cut down to three.
  EXPECT_EQ(ComputeDisplayLayout(client, 7, 0).count, 3);
  for (LONG row : {30L, 15L, 4L}) EXPECT_EQ(InnerTrackHeight(row, false), row - 2);
  // With the flag set the margin is 6 rows instead of 2, but the height does not fall below 1, so
  // a row of 2 still gives 1.
  EXPECT_EQ(InnerTrackHeight(30, true), 24);
  EXPECT_EQ(InnerTrackHeight(2, true), 1);

  ProjektInfo* p = Make(1000, true, [](LONGLONG i) { return i % 2 ? -20000.0f : 20000.0f; });
  ASSERT_NE(p, nullptr);
  p->pi_Displays = 2;
  LayoutProjectDisplays(p, ComputeDisplayLayout(client, 2, 0));
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  const DisplayInfo& d0 = si->si_Displays[0];
  EXPECT_EQ(d0.di_Top, kRulerHeight);
  EXPECT_EQ(d0.di_Width, 400);
  // 3 pixels outside still hit, 4 do not; the ruler above counts for the
  // display test.
  EXPECT_EQ(TrackIndexAtPoint(p, 10, d0.di_Top + d0.di_Height + 2), 0);
  EXPECT_EQ(TrackIndexAtPoint(p, 10, d0.di_Top + d0.di_Height + 3), -1);
  EXPECT_EQ(TrackIndexAtPoint(p, 10, d0.di_Top - 4), -1);
  EXPECT_EQ(DisplayIndexAtPoint(p, 10, d0.di_Top - 15), 0);
  EXPECT_EQ(DisplayIndexAtPoint(p, 10, si->si_Displays[1].di_Top + 5), 1);
  // Indexes outside the project's displays change nothing: 5 leaves display 0 current, and -1
  // further down leaves display 1.
  SetActiveDisplay(p, 5);
  EXPECT_EQ(p->pi_CurrentDisplay, 0);
  SetActiveDisplay(p, 1);
  SetActiveDisplay(p, -1);
  EXPECT_EQ(p->pi_CurrentDisplay, 1);
  EXPECT_EQ(si->si_Displays[1].di_Flags & 1, 1);

  // The whole window: both sides of the stereo record in both displays.
  g_Colors.ForeGround = kWave;
  Canvas c(400, 300);
  DrawProject(p, c.dc, ComputeDisplayLayout(client, 2, 0));
  for (LONG d = 0; d < 2; ++d) {
    const DisplayInfo& di = si->si_Displays[d];
    const int x = 200;
    // Left +20000 above the upper band's zero line, right -20000 below the
    // lower band's.
    const int upperZero = di.di_Top + di.di_Height / 4, lowerZero = di.di_Top + di.di_Height * 3 / 4;
    EXPECT_TRUE(c.IsWave(x, upperZero - 10)) << d;
    EXPECT_FALSE(c.IsWave(x, upperZero + 10)) << d;
    EXPECT_TRUE(c.IsWave(x, lowerZero + 10)) << d;
    EXPECT_FALSE(c.IsWave(x, lowerZero - 10)) << d;
    // Drawing notes the section it has shown, so nothing counts as changed until di_LastSample is
    // moved below.
    EXPECT_FALSE(SectionChanged(&di)) << d;
  }
  si->si_Displays[0].di_LastSample = 500;
  EXPECT_TRUE(SectionChanged(&si->si_Displays[0]));
}

TEST_F(WaveformPainterTest, TheDrawModeDecidesHowAStereoRecordIsDrawn) {
  // Modes 2 and 3 keep only some bits of modes 0 and 1 and add their own.
  const DWORD saved1 = g_Settings.ObjectDef1, saved2 = g_Settings.ObjectDef2;
  // With all bits set in one word and none in the other, the derived words show the masks
  // directly: mode 2 has the bits it keeps from mode 0 plus its own, mode 3 just its own.
  g_Settings.ObjectDef1 = 0xFFFFFFFF;
  g_Settings.ObjectDef2 = 0;
  DeriveObjectSizeSets();
  EXPECT_EQ(g_ObjectDefWords[2], 0x1240B400u | 0x60010001u);
  EXPECT_EQ(g_ObjectDefWords[3], 0x60010001u);
  EXPECT_EQ(g_ObjectSizeSets[0][0], 8);
  EXPECT_EQ(g_ObjectSizeSets[1][0], 5);

  ProjektInfo* p = Make(1000, true, [](LONGLONG i) { return i % 2 ? -20000.0f : 20000.0f; });
  ASSERT_NE(p, nullptr);
  const RECT client{0, 0, 400, 200};
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  g_Colors.ForeGround = kWave;
  struct Case {
    DWORD def1;
    bool separate;
  } cases[] = {{0x05063653, true}, {0x05063653 & ~0x2000u, false}};
  // The two words differ in the bit 0x2000 alone, so any difference in the picture comes from that
  // bit.
  for (const Case& k : cases) {
    g_Settings.ObjectDef1 = k.def1;
    DeriveObjectSizeSets();
    p->pi_DrawMode = 0;
    EXPECT_EQ((PainterStyles(p) & WP_SEPARATE_STEREO) != 0, k.separate);
    Canvas c(400, 200);
    LayoutProjectDisplays(p, ComputeDisplayLayout(client, 1, 0));
    DrawProject(p, c.dc, ComputeDisplayLayout(client, 1, 0));
    const DisplayInfo& di = si->si_Displays[0];
    // The probe lies 10 rows above the lower zero line. In a lane this high that is still inside
    // the lower band, and also within reach of a single waveform about the middle of the lane.
    ASSERT_GT(di.di_Height, 100);
    // Just above the lower band's zero line: the right side (all negative)
    // leaves it empty; one waveform of both sides covers it.
    const int y = di.di_Top + di.di_Height * 3 / 4 - 10;
    EXPECT_EQ(c.IsWave(200, y), !k.separate) << std::hex << k.def1;
  }
  g_Settings.ObjectDef1 = saved1;
  g_Settings.ObjectDef2 = saved2;
  DeriveObjectSizeSets();
}

TEST_F(WaveformPainterTest, TheScrollThumbIsAtLeastSixteenPixelsAndStaysInTheBar) {
  struct Case {
    LONG start, end, length, left, right;
  } cases[] = {
      {0, 1000, 1000, 0, 400},       // the whole project: the whole bar
      {250, 750, 1000, 100, 300},    // half of it, in the middle
      {500, 501, 1000, 192, 208},    // one sample: 16 pixels about its place
      {999, 1000, 1000, 384, 400},   // at the end: kept inside the bar
      {0, 1, 1000, 0, 16},           // at the start
      {-50, 2000, 1000, 0, 400},     // a section beyond the project is clamped
  };
  for (const Case& k : cases) {
    // For 999 to 1000 the place is about column 400. A thumb of 16 pixels about it would be 392 to
    // 408, so it is moved left to 384 to 400 and keeps its width.
    const ScrollThumb t = ComputeScrollThumb(0, 400, k.start, k.end, k.length);
    EXPECT_EQ(t.left, k.left) << k.start << ".." << k.end;
    EXPECT_EQ(t.right, k.right) << k.start << ".." << k.end;
  }
  // The section length is written on the bar.
  ProjektInfo* p = Make(44100, false, [](LONGLONG) { return 0.0f; });
  ASSERT_NE(p, nullptr);
  Canvas c(400, 200);
  LayoutProjectDisplays(p, ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0));
  DrawProject(p, c.dc, ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0));
  int black = 0;
  // Only the rows of the bar are searched, so black text in the ruler does not count. The samples
  // are silent and add no black of their own.
  for (int y = 200 - kScrollBarHeight; y < 200; ++y)
    for (int x = 0; x < 400; ++x) black += GetPixel(c.dc, x, y) == RGB(0, 0, 0);
  EXPECT_GT(black, 10);
}

// The draw-mode word of mode 0 for the scope of a test.
class DrawModeScope {
 public:
  explicit DrawModeScope(DWORD def1) : saved_(g_Settings.ObjectDef1) {
    // The member initializer has already saved the old word. The derived words are computed from
    // the setting, so they have to be renewed after the change, and again in the destructor.
    g_Settings.ObjectDef1 = def1;
    DeriveObjectSizeSets();
  }
  ~DrawModeScope() {
    g_Settings.ObjectDef1 = saved_;
    DeriveObjectSizeSets();
  }

 private:
  DWORD saved_;
};

TEST_F(WaveformPainterTest, AVerticalLayoutDrawsTheSameWaveformTransposed) {
  // A mono channel whose loudness rises over the project.
  ProjektInfo* p = Make(30000, false, [](LONGLONG i) {
    // The loudness grows from 1000 to nearly 31000, so a picture mirrored along the time axis
    // would not match.
    const float a = 1000.0f + static_cast<float>(i);
    return (i % 40) < 20 ? a : -a;
  });
  ASSERT_NE(p, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  g_Colors.ForeGround = kWave;
  p->pi_DrawMode = 0;
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 12000;
  const DWORD plain = 0x05063653 & ~static_cast<DWORD>(DMF_VERTICAL);

  DisplayInfo lane{};
  std::vector<COLORREF> across;
  {
    DrawModeScope mode(plain);
    gditest::DibDC c(300, 160);
    const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 300, 160}, 1, 0);
    LayoutProjectDisplays(p, layout);
    EXPECT_EQ(DrawProject(p, c.dc(), layout), 1);
    // A copy is kept because the vertical layout below writes its lanes into the same si_Displays.
    lane = si->si_Displays[0];
    for (LONG y = lane.di_Top; y < lane.di_Top + lane.di_Height; ++y)
      for (LONG x = lane.di_Left; x < lane.di_Left + lane.di_Width; ++x) across.push_back(GetPixel(c.dc(), x, y));
  }
  int wave = 0;
  for (COLORREF v : across) wave += v == kWave;
  // Two blank pictures would compare equal as well, so the first one must really contain a
  // waveform.
  ASSERT_GT(wave, 1000);

  DrawModeScope mode(plain | DMF_VERTICAL);
  ASSERT_TRUE(IsVerticalLayout(p));
  gditest::DibDC c(160, 300);
  // The view's layout of its client: the drawing turns it itself.
  const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 160, 300}, 1, 0);
  LayoutProjectDisplays(p, layout);
  const DisplayInfo& down = si->si_Displays[0];
  // The stored lane stays unturned in the vertical mode: di_Left and di_Width still run along
  // time. Code that reads pixels has to swap x and y itself, as the loop below does.
  EXPECT_EQ(down.di_Left, lane.di_Left);
  EXPECT_EQ(down.di_Top, lane.di_Top);
  EXPECT_EQ(down.di_Width, lane.di_Width);
  EXPECT_EQ(down.di_Height, lane.di_Height);
  EXPECT_EQ(DrawProject(p, c.dc(), layout), 1);
  // The index i follows the order in which the first picture was recorded, rows outside and
  // columns inside; pixel (x, y) there is compared with (y, x) here.
  size_t i = 0, differ = 0;
  for (LONG y = lane.di_Top; y < lane.di_Top + lane.di_Height; ++y)
    for (LONG x = lane.di_Left; x < lane.di_Left + lane.di_Width; ++x) differ += GetPixel(c.dc(), y, x) != across[i++];
  EXPECT_EQ(differ, 0u);
  // The ruler runs down the left edge: its ticks are in the first columns.
  EXPECT_EQ(GetPixel(c.dc(), 5, 100), RGB(192, 192, 192));

  // One track redrawn alone in the vertical layout touches only its
  // column band (the lane and two more).
  c.Fill(0x010203);
  EXPECT_EQ(RedrawObject(p, si, c.dc()), 1);
  const RECT ink = c.Ink(0x010203);
  // The axes are swapped in the picture, so the lane's top is the left edge of the ink and its
  // left is the top edge.
  EXPECT_EQ(ink.left, down.di_Top);
  EXPECT_EQ(ink.right, down.di_Top + down.di_Height + 2);
  EXPECT_EQ(ink.top, down.di_Left);
  EXPECT_EQ(ink.bottom, down.di_Left + down.di_Width);
}

TEST_F(WaveformPainterTest, PartialRedrawsTouchOnlyTheirOwnLanes) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 2;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 4000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  std::strcpy(params.pp_Name, "two");
  ProjektInfo* p = CreateProjekt(&params);
  ASSERT_NE(p, nullptr);
  projects_.push_back(p);
  for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) {
    VPointer* w = CreatePointer(si, 0, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
    for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(w, i % 2 ? 12000.0f : -12000.0f);
    FreeVPointer(w, __FILE__, __LINE__);
  }
  ResetProjectView(p);
  g_Colors.ForeGround = kWave;
  DrawModeScope mode(0x05063653);
  gditest::DibDC c(200, 200);
  LayoutProjectDisplays(p, ComputeDisplayLayout(RECT{0, 0, 200, 200}, 1, 0));
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  SampleInfo* second = NextEntry(first);
  const DisplayInfo& d1 = second->si_Displays[0];
  EXPECT_TRUE(IsTrackInDisplay(p, second, 0));
  EXPECT_FALSE(IsTrackInDisplay(p, second, 1));  // one display only

  struct Case {
    const char* what;
    // A redraw returns the number of lanes it drew, which is compared with the lanes found changed
    // on the canvas.
    std::function<int()> redraw;
    int lanes;
    bool firstTouched, secondTouched;
  } cases[] = {
      {"one track", [&] { return RedrawObject(p, second, c.dc()); }, 1, false, true},
      {"span inside the section", [&] { return RedrawTracksInSpan(p, second, 0, 100, 200, c.dc()); }, 1, false, true},
      {"span behind the section", [&] { return RedrawTracksInSpan(p, second, 0, 4000, 5000, c.dc()); }, 0, false,
       false},
      {"span before the section", [&] { return RedrawTracksInSpan(p, second, 0, -500, 0, c.dc()); }, 0, false,
       false},
      {"every track of the span", [&] { return RedrawProjectSpan(p, 10, 20, c.dc()); }, 2, true, true},
  };
  // The section is 0 to 4000 with an open end. A span that starts at 4000 or ends at 0 merely
  // touches it, and so draws nothing.
  for (const Case& k : cases) {
    // The fill is a colour the drawing does not use, so the ink rectangle encloses exactly what
    // the redraw has touched.
    c.Fill(0x010203);
    EXPECT_EQ(k.redraw(), k.lanes) << k.what;
    const RECT ink = c.Ink(0x010203);
    const bool any = ink.right > ink.left;
    EXPECT_EQ(any, k.firstTouched || k.secondTouched) << k.what;
    if (!any) continue;
    // Lanes are drawn with the two rows below them, nothing else.
    EXPECT_EQ(ink.left, d1.di_Left) << k.what;
    EXPECT_EQ(ink.right, d1.di_Left + d1.di_Width) << k.what;
    EXPECT_EQ(ink.top, k.firstTouched ? first->si_Displays[0].di_Top : d1.di_Top) << k.what;
    // Each case that draws at all includes the second track, the lower one, so the bottom edge is
    // the same for them.
    EXPECT_EQ(ink.bottom, d1.di_Top + d1.di_Height + 2) << k.what;
  }
}

TEST_F(WaveformPainterTest, BuildingGraphicIsShownWhileTheOverviewIsBuilt) {
  ProjektInfo* p = Make(64000, false, [](LONGLONG i) { return i % 2 ? 20000.0f : -20000.0f; });
  ASSERT_NE(p, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  // Make has already built the overview. Setting the flag by hand puts the channel into the
  // waiting state without a real build running.
  si->si_Flags2 |= SF2_PEAKS_PENDING;
  struct Case {
    LONG span;
    int level;
  } cases[] = {{1000, 0}, {64000, 1}};  // zoomed in and at the overview
  for (const Case& k : cases) {
    gditest::DibDC c(200, 60);
    c.Fill(0xFFFFFF);
    DisplayInfo di = Lane(0, 0, 200, 60, 0, k.span);
    PaintResult r = PaintTrackSamples(p, si, &di, c.dc(), kWave, kGrid, 0, 0);
    EXPECT_TRUE(r.building) << k.span;
    // The level is chosen even though no waveform is drawn: 1000 samples over 200 columns are 5
    // each, level 0, and 64000 are 320 each, level 1.
    EXPECT_EQ(r.level, k.level) << k.span;
    // Dark text about the middle of the lane, no waveform.
    int wave = 0, dark = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) {
        const COLORREF v = GetPixel(c.dc(), x, y);
        wave += v == kWave;
        dark += v == RGB(0, 0, 0);
      }
    EXPECT_EQ(wave, 0) << k.span;
    EXPECT_GT(dark, 20) << k.span;
  }
  // Once built, the waveform is back.
  si->si_Flags2 &= ~static_cast<DWORD>(SF2_PEAKS_PENDING);
  gditest::DibDC c(200, 60);
  DisplayInfo di = Lane(0, 0, 200, 60, 0, 1000);
  PaintResult r = PaintTrackSamples(p, si, &di, c.dc(), kWave, kGrid, 0, 0);
  EXPECT_FALSE(r.building);
  // The zero line is near row 29 and 20000 reaches about 18 rows above it, so row 20 lies inside
  // the waveform.
  EXPECT_EQ(GetPixel(c.dc(), 100, 20), kWave);
}

TEST_F(WaveformPainterTest, WhatLiesAboveFullScaleIsShaded) {
  // The shade of a white and of a black background.
  EXPECT_EQ(AboveFullScaleColour(0x00FFFFFF), 0x00BDC5FBu);
  EXPECT_EQ(AboveFullScaleColour(0), 0x0000083Eu);
  const COLORREF saved = g_Colors.BackGround;
  g_Colors.BackGround = RGB(200, 220, 240);
  const COLORREF shade = AboveFullScaleColour(g_Colors.BackGround);
  ProjektInfo* p = Make(100, false, [](LONGLONG) { return 0.0f; });
  ASSERT_NE(p, nullptr);
  struct Case {
    float top;
    LONG shadedRows;
  } cases[] = {{65536.0f, 20}, {32767.0f, 0}};
  for (const Case& k : cases) {
    gditest::DibDC c(100, 80);
    c.Fill(0xFFFFFF);
    DisplayInfo di = Lane(0, 10, 100, 60, 0, 100);
    di.di_TopValue = k.top;
    ShadeAboveFullScale(p, &di, c.dc());
    LONG rows = 0;
    for (int y = 0; y < 80; ++y) rows += GetPixel(c.dc(), 50, y) == shade;
    EXPECT_EQ(rows, k.shadedRows) << k.top;
    if (k.shadedRows) {
      EXPECT_EQ(GetPixel(c.dc(), 50, 10), shade);
      EXPECT_EQ(GetPixel(c.dc(), 99, 29), shade);
      EXPECT_NE(GetPixel(c.dc(), 50, 30), shade);
      EXPECT_NE(GetPixel(c.dc(), 50, 9), shade);
    }
  }
  g_Colors.BackGround = saved;
}

TEST_F(WaveformPainterTest, TheScannerFoldsEverySampleOrTheFirstOfEachPair) {
  // The values run 100, -9000, 300, -9000, 500, -9000 and so on, so a -9000 in the result shows
  // that second values of pairs were read.
  ProjektInfo* p = Make(8, true, [](LONGLONG i) { return i % 2 ? -9000.0f : static_cast<float>(100 * (i + 1)); });
  ASSERT_NE(p, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  struct Case {
    bool pairs;
    LONGLONG count;
    float min, max;
  } cases[] = {{false, 6, -9000.0f, 500.0f}, {true, 6, 0.0f, 500.0f}, {true, 5, 0.0f, 500.0f}, {true, 1, 0.0f, 100.0f}};
  for (const Case& k : cases) {
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    ASSERT_NE(r, nullptr);
    // The scanner widens the range it finds here, so it has to be reset for each case. This start
    // is also why the minimum is 0 and not 100 when only positive values are read.
    g_ScanMin = g_ScanMax = 0.0f;
    ScanMinMax(r, k.count, k.pairs);
    FreeVPointer(r, __FILE__, __LINE__);
    EXPECT_FLOAT_EQ(g_ScanMin, k.min) << k.pairs << " " << k.count;
    EXPECT_FLOAT_EQ(g_ScanMax, k.max) << k.pairs << " " << k.count;
  }
}

}  // namespace
