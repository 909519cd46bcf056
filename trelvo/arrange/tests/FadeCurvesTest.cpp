/*
 * Checks the gain of object fades, the crossfade operations on neighbouring objects and the
 * drawing of the fade curves. The gain and drawing tests build a PlayListEntry through MakeFaded
 * and fill its ple_Draw fields directly, so they need no project. The crossfade tests place
 * objects on the tracks of a project and compare an object's own end and fade-out with the
 * effective ple_Draw values, which UpdateTrackOverlaps has to bring up to date first. One test
 * takes its expected gains from a Python script, so it needs python3 under /usr/bin.
 */
#include "trelvo/arrange/FadeCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/tests/GdiTestSupport.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

// An object at [0, end) with the given effective fades.
PlayListEntry MakeFaded(LONG end, LONG fadeIn, LONG fadeOut, SHORT shape, bool cosine) {
  // Value-initialised, so ple_StartZeit is 0 and a sample position given to the gain functions
  // equals the distance from the object's start.
  PlayListEntry o{};
  o.ple_EndZeit = o.ple_DrawEnd = end;
  o.ple_DrawFadeIn = fadeIn;
  o.ple_DrawFadeOut = fadeOut;
  o.ple_FadeInShape = o.ple_FadeOutShape = shape;
  if (cosine) o.ple_Flags = OF_FADE_IN_COSINE | OF_FADE_OUT_COSINE;
  return o;
}

// With x as the fraction of the fade, parabolic +100 gives 2x - x*x (0.75 at half) and -100 gives
// x*x (0.25). Cosine +100 gives (1 - cos(pi*x))/2, which is 0.1464466 at a quarter; -100 mirrors
// that about the straight line, 2*0.25 - 0.1464466 = 0.3535534.
TEST(FadeCurves, TheShapesOfTheFamily) {
  struct Case {
    const char* name;
    SHORT shape;
    bool cosine;
    LONG offset;
    double in;   // FadeInGain of a 1000-sample fade-in
    double out;  // FadeOutGain the same distance before the end of a 1000-sample fade-out
  } cases[] = {
      {"parabolic +100 at half", 100, false, 500, 0.75, 0.75},
      {"parabolic -100 at half", -100, false, 500, 0.25, 0.25},
      {"cosine +100 at half", 100, true, 500, 0.5, 0.5},
      {"cosine +100 at a quarter", 100, true, 250, 0.1464466, 0.1464466},
      {"cosine -100 at a quarter", -100, true, 250, 0.3535534, 0.3535534},
      {"shape 0 with the cosine flag is linear", 0, true, 300, 0.3, 0.3},
      {"shape 0 parabolic is linear", 0, false, 700, 0.7, 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayListEntry o = MakeFaded(3000, 1000, 1000, c.shape, c.cosine);
    EXPECT_NEAR(static_cast<double>(FadeInGain(&o, c.offset)), c.in, 1e-6);
    // A fade-out is the mirror of a fade-in of the same shape: offset 250 asks for sample 2750, a
    // quarter of the fade before the end, and expects the same gain.
    EXPECT_NEAR(static_cast<double>(FadeOutGain(&o, 3000 - c.offset)), c.out, 1e-6);
  }
}

// The fade-in covers samples 0 to 800 and the fade-out 3800 to 5000. Gains at and beyond these
// ends must be exactly 0 or 1 for every shape listed, hence the exact comparisons.
TEST(FadeCurves, TheEndsOfTheFades) {
  for (bool cosine : {false, true}) {
    for (SHORT shape : {-100, -30, 0, 60, 100}) {
      SCOPED_TRACE(shape);
      PlayListEntry o = MakeFaded(5000, 800, 1200, shape, cosine);
      EXPECT_EQ(FadeInGain(&o, -1), 0.0L);
      EXPECT_EQ(FadeInGain(&o, 0), 0.0L);
      EXPECT_EQ(FadeInGain(&o, 800), 1.0L);
      EXPECT_EQ(FadeInGain(&o, 4000), 1.0L);
      EXPECT_EQ(FadeOutGain(&o, 3800), 1.0L);
      EXPECT_EQ(FadeOutGain(&o, 5000), 0.0L);
      EXPECT_EQ(FadeOutGain(&o, 6000), 0.0L);
      // One sample before the end the gain is small but need not be 0: a linear fade gives 1/1200,
      // about 0.0008, and parabolic +100 about twice that.
      EXPECT_NEAR(static_cast<double>(FadeOutGain(&o, 4999)), 0.0, 0.01);
    }
  }
  // Without fades the object plays at full level over its whole length.
  PlayListEntry flat = MakeFaded(5000, 0, 0, 50, false);
  EXPECT_EQ(FadeInGain(&flat, 0), 1.0L);
  EXPECT_EQ(FadeOutGain(&flat, 4999), 1.0L);
  // The end is exclusive: sample 4999 still plays in full, while sample 5000 is silent even
  // without a fade-out.
  EXPECT_EQ(FadeOutGain(&flat, 5000), 0.0L);
}

TEST(FadeCurves, TheGainsAgreeWithTheNumpyModel) {
  const std::string command = "/usr/bin/python3 " TEST_SOURCE_DIR "/fade_curves_model.py";
  FILE* f = popen(command.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char kind;
  int shape, cosine;
  long length, offset;
  double model;
  int rows = 0;
  double worst = 0;
  // A row holds the kind, shape, cosine flag, fade length, sample and expected gain. Reading stops
  // at the end of the output or at the first row that does not parse.
  while (std::fscanf(f, " %c %d %d %ld %ld %lf", &kind, &shape, &cosine, &length, &offset, &model) == 6) {
    PlayListEntry o = kind == 'I' ? MakeFaded(static_cast<LONG>(3 * length), static_cast<LONG>(length), 0,
                                              static_cast<SHORT>(shape), cosine != 0)
                                  : MakeFaded(static_cast<LONG>(3 * length), 0, static_cast<LONG>(length),
                                              static_cast<SHORT>(shape), cosine != 0);
    // The object is three fades long and the offset is a position from its start for both kinds,
    // so a fade-out of length 1000 runs from 2000 to 3000.
    const double ours = static_cast<double>(kind == 'I' ? FadeInGain(&o, static_cast<LONG>(offset))
                                                        : FadeOutGain(&o, static_cast<LONG>(offset)));
    EXPECT_NEAR(ours, model, 1e-6) << kind << " shape " << shape << " cosine " << cosine << " length " << length
                                   << " offset " << offset;
    worst = std::max(worst, std::abs(ours - model));
    ++rows;
  }
  // pclose gives the script's exit status, so a script that fails after printing some good rows
  // still fails the test.
  EXPECT_EQ(pclose(f), 0);
  // Without this a script that prints nothing and exits with 0 would pass, as the loop would
  // compare nothing.
  EXPECT_GT(rows, 0);
  RecordProperty("worst", std::to_string(worst));
}

class CrossfadeTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(2);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the tracks
    // without checking vip_ again.
    ASSERT_NE(vip_, nullptr);
    t0_ = Track(vip_, 0);
    t1_ = Track(vip_, 1);
  }
  ProjektInfo* vip_ = nullptr;
  SampleInfo* t0_ = nullptr;
  SampleInfo* t1_ = nullptr;
};

// The fade-in runs from 900 to 1200, so the predecessor should end at 1200 with a fade-out of 300.
// With 1100 samples of source left it ends at 1100. In the last case its own fade-in of 950 plus
// 300 exceeds 1200, so the fade-out stays at 100.
TEST_F(CrossfadeTest, BuildingACrossfadeLengthensThePredecessorAndMatchesTheFades) {
  struct Case {
    const char* name;
    LONG predSourceStart;
    DWORD predFlags;
    LONG predFadeIn;
    LONG end, fadeOut;  // of the predecessor afterwards
  } cases[] = {
      {"lengthened to the end of the fade-in", 1000, 0, 0, 1200, 300},
      {"not beyond its source", kWaveLength - 1100, 0, 0, 1100, 300},
      {"a looped predecessor keeps its end", 1000, OF_LOOP, 0, 1000, 300},
      {"no fade change when it cannot be whole", 1000, 0, 950, 1200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayListEntry* p = AddObject(t0_, 0, 1000, c.predSourceStart, c.predFlags);
    p->ple_FadeOutLength = 100;
    p->ple_FadeInLength = c.predFadeIn;
    p->ple_FadeOutShare = 0.3;
    PlayListEntry* o = AddObject(t0_, 900, 2000, 5000, OF_CROSSFADE);
    o->ple_FadeInLength = 300;
    BuildCrossfade(o);
    EXPECT_EQ(p->ple_EndZeit, c.end);
    EXPECT_EQ(p->ple_SourceEnd - p->ple_SourceStart, c.end);
    EXPECT_EQ(p->ple_FadeOutLength, c.fadeOut);
    // The share comes back at float precision, about 0.300000012, even where the fade-out length
    // is unchanged, so a comparison with the double 0.3 would fail.
    EXPECT_EQ(p->ple_FadeOutShare, static_cast<double>(0.3f));
    // The next case places its objects at the same positions and must not find these as
    // neighbours.
    ClearTrack(t0_);
  }
}

TEST_F(CrossfadeTest, SwitchingACrossfadeOffEndsThePredecessorAtTheStart) {
  PlayListEntry* p = AddObject(t0_, 0, 1000, 1000);
  PlayListEntry* o = AddObject(t0_, 800, 2000, 5000, OF_SELECTED | OF_CROSSFADE);
  o->ple_FadeInLength = 200;
  // The same crossfade on the other track switches with it.
  PlayListEntry* p1 = AddObject(t1_, 0, 1000, 1000);
  PlayListEntry* o1 = AddObject(t1_, 800, 2000, 5000, OF_SELECTED | OF_CROSSFADE);
  o1->ple_FadeInLength = 900;
  // The effective ends and fade-outs have to be worked out before the toggle, since the
  // predecessor on the second track takes them over.
  UpdateTrackOverlaps(vip_, t0_);
  UpdateTrackOverlaps(vip_, t1_);
  EXPECT_EQ(p->ple_DrawEnd - p->ple_DrawFadeOut, 800);
  ToggleCrossfadeActive(vip_, o);
  EXPECT_FALSE(o->ple_Flags & OF_CROSSFADE);
  EXPECT_EQ(p->ple_EndZeit, 800);
  // The source end moves with the end: source start 1000 plus the new length 800.
  EXPECT_EQ(p->ple_SourceEnd, 1800);
  EXPECT_EQ(p->ple_FadeOutLength, 0);
  // Where the fade-in reaches before the predecessor's start + fade-in the
  // predecessor adopts its effective end and fade-out instead.
  EXPECT_FALSE(o1->ple_Flags & OF_CROSSFADE);
  EXPECT_EQ(p1->ple_EndZeit, 1000);
  // The overlap from 800 to 1000 sets the fade-out, not the fade-in length of 900.
  EXPECT_EQ(p1->ple_FadeOutLength, 200);
  ToggleCrossfadeActive(vip_, o);
  EXPECT_TRUE(o->ple_Flags & o1->ple_Flags & OF_CROSSFADE);
}

TEST_F(CrossfadeTest, AnAsymmetricCrossfadeLetsThePredecessorKeepItsFadeOut) {
  PlayListEntry* p = AddObject(t0_, 0, 1000, 1000);
  PlayListEntry* o = AddObject(t0_, 800, 2000, 5000, OF_SELECTED | OF_CROSSFADE);
  o->ple_FadeInLength = 100;
  UpdateTrackOverlaps(vip_, t0_);
  // The effective end is 800 + 100 = 900 although the object's own end is still 1000. Switching to
  // asymmetric then writes 900 into the own end, so nothing changes audibly at that moment.
  EXPECT_EQ(p->ple_DrawEnd, 900);
  ToggleCrossfadeAsymmetric(vip_, o);
  EXPECT_TRUE(o->ple_Flags & OF_ASYMMETRIC);
  EXPECT_EQ(p->ple_EndZeit, 900);
  EXPECT_EQ(p->ple_FadeOutLength, 100);
  EXPECT_EQ(p->ple_SourceEnd, 1900);
  // Now the predecessor's own end and fade-out count.
  EXPECT_EQ(p->ple_DrawEnd, 900);
  EXPECT_EQ(p->ple_DrawFadeOut, 100);
  ToggleCrossfadeAsymmetric(vip_, o);
  EXPECT_FALSE(o->ple_Flags & OF_ASYMMETRIC);
}

}  // namespace

namespace {

// The topmost lit row of column x (-1: none).
int LitRow(const gditest::DibDC& dib, int x) {
  for (int y = 0; y < dib.height(); ++y)
    if (dib.At(x, y) != 0) return y;
  return -1;
}

// A black DIB with a green pen selected, and a display record over all of it.
struct FadeCanvas {
  FadeCanvas(int width, int height, LONG first, LONG last) : dib(width, height) {
    dib.Fill(0);
    pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    old = SelectObject(dib.dc(), pen);
    display.di_Width = width;
    display.di_Height = height;
    display.di_FirstSample = first;
    display.di_LastSample = last;
  }
  ~FadeCanvas() {
    // A pen must not be deleted while it is selected into a DC. The dib member is destroyed after
    // this body, so its DC still exists here.
    SelectObject(dib.dc(), old);
    DeleteObject(pen);
  }
  gditest::DibDC dib;
  HPEN pen;
  HGDIOBJ old;
  DisplayInfo display{};
};

}  // namespace

// Row 0 is gain 1 and row 50 is gain 0, so the row is 50 * (1 - gain) rounded down: 0.75 gives
// 12.5 and row 12, 0.25 gives 37.5 and row 37. In the clipped case column 0 is sample 500, and the
// fade's end at sample 1000 falls on column 50, which is still lit.
TEST(FadeDrawing, TheLineFollowsTheCurveFromTheBottomToTheTopRow) {
  // 100 columns over samples [0, 1000), 51 rows: a column is 10 samples.
  struct Case {
    const char* name;
    bool fadeOut;
    SHORT shape;
    bool cosine;
    LONG first, last;  // visible samples
    int column, row;   // one point of the line
    int firstLit, lastLit;
  } cases[] = {
      {"linear fade-in", false, 0, false, 0, 1000, 50, 25, 0, 99},
      {"parabolic +100 is at 0.75 at half", false, 100, false, 0, 1000, 50, 12, 0, 99},
      {"parabolic -100 is at 0.25 at half", false, -100, false, 0, 1000, 50, 37, 0, 99},
      {"cosine +100 is at 0.5 at half", false, 100, true, 0, 1000, 50, 25, 0, 99},
      {"the fade-out falls from the top row", true, 0, false, 0, 1000, 50, 0, 50, 99},
      {"clipped to the visible samples", false, 0, false, 500, 1500, 0, 25, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FadeCanvas canvas(100, 51, c.first, c.last);
    PlayListEntry o = c.fadeOut ? MakeFaded(1000, 0, 500, c.shape, c.cosine) : MakeFaded(1000, 1000, 0, c.shape, c.cosine);
    if (c.fadeOut)
      DrawFadeOutCurve(nullptr, nullptr, canvas.dib.dc(), &o, &canvas.display);
    else
      DrawFadeInCurve(nullptr, nullptr, canvas.dib.dc(), &o, &canvas.display);
    const gditest::DibDC& dib = canvas.dib;
    EXPECT_EQ(LitRow(dib, c.column), c.row);
    int firstLit = -1, lastLit = -1;
    for (int x = 0; x < 100; ++x)
      if (LitRow(dib, x) >= 0) {
        if (firstLit < 0) firstLit = x;
        lastLit = x;
      }
    EXPECT_EQ(firstLit, c.firstLit);
    EXPECT_EQ(lastLit, c.lastLit);
  }
}

// A column is 10,000,000 samples wide, so the fade starts at column 100 and is half way up at
// column 150. Multiplying a sample offset of 1,000,000,000 by the width of 200 does not fit in 32
// bits.
TEST(FadeDrawing, LongProjectsMapWithoutOverflowAndEmptyFadesDrawNothing) {
  // A linear fade-in over the right half of a two-billion-sample view.
  FadeCanvas wide(200, 51, 0, 2000000000);
  PlayListEntry o = MakeFaded(2000000000, 1000000000, 0, 0, false);
  o.ple_StartZeit = 1000000000;
  DrawFadeInCurve(nullptr, nullptr, wide.dib.dc(), &o, &wide.display);
  EXPECT_EQ(LitRow(wide.dib, 99), -1);
  EXPECT_EQ(LitRow(wide.dib, 100), 50);
  EXPECT_EQ(LitRow(wide.dib, 150), 25);
  // No fade, no pixels; a display without samples, no drawing.
  FadeCanvas small(20, 10, 0, 1000);
  PlayListEntry none = MakeFaded(1000, 0, 0, 0, false);
  DrawFadeInCurve(nullptr, nullptr, small.dib.dc(), &none, &small.display);
  DrawFadeOutCurve(nullptr, nullptr, small.dib.dc(), &none, &small.display);
  PlayListEntry faded = MakeFaded(1000, 500, 500, 0, false);
  DisplayInfo flat = small.display;
  // The view keeps its size but spans no samples, so a mapping that divides by the span would
  // divide by zero.
  flat.di_LastSample = flat.di_FirstSample;
  DrawFadeInCurve(nullptr, nullptr, small.dib.dc(), &faded, &flat);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(LitRow(small.dib, x), -1) << x;
}
