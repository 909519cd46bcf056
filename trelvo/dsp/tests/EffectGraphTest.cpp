// The effect graph of a spectral context: the frequency axes (linear and
// logarithmic, zoom and scroll), the level and filter-gain scales and their
// degenerate inputs, the change check, note names, curve strokes in the
// three edit modes, the zoom steps with the anchor kept at the left edge,
// and the drawing into a window (whole and strip).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/spectral/ContextSpectra.h"
#include "trelvo/dsp/spectral/EffectGraph.h"

namespace {

constexpr LONG kLeft = 60, kTop = 40, kWidth = 500, kHeight = 290;

class EffectGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = DspContextCreate(DSP_CONTEXT_DENOISE);
    ASSERT_TRUE(c_);
    ASSERT_TRUE(c_->EffectGraph);
    Size(2048);
    GraphLayout& l = g().Layout;
    l.left = kLeft, l.top = kTop, l.right = kLeft + kWidth, l.bottom = kTop + kHeight;
    Range(10.0f, 9900.0f);
    g().Scale.SampleRate = 44100;
    g().State.ArraysExist = 1;
  }
  void TearDown() override { DspContextFree(c_); }
  DspEffectGraph& g() { return *c_->EffectGraph; }
  EffectGraphSettings& s() { return g().Settings; }
  void Size(LONG n) {
    c_->FrameSetup->FftSize = n;
    g().State.FftSize = n;
    s().Resolution = n;
    ASSERT_TRUE(DspAllocSpectralSets(c_));
  }
  void Range(float lo, float hi) {
    c_->Params->DspSetSpectrumRange("SpektrMin", lo);
    c_->Params->DspSetSpectrumRange("SpektrMax", hi);
  }
  float* Array(int which) { return GraphModeArray(c_, which, nullptr); }
  LONG Floats(int which) {
    LONG n = 0;
    GraphModeArray(c_, which, &n);
    return n;
  }
  // A stroke as the editors run it: down, the moves, up.
  void Stroke(const std::vector<std::pair<LONG, LONG>>& points) {
    GraphButtonDown(c_, nullptr, points.front().first, points.front().second);
    for (const auto& p : points) GraphMouseMove(c_, nullptr, p.first, p.second);
    GraphButtonUp(c_, nullptr, points.back().first, points.back().second);
  }
  TDspEngineContext* c_ = nullptr;
};

TEST_F(EffectGraph, FrequencyAxesByZoomAndScroll) {
  const struct {
    SHORT axis, zoomx;
    float scrollx;
    float first, last;  // bins at the edges
  } cases[] = {
      {1, 0, 0, 0, 1024},                          // linear, all N/2 bins
      {1, 0, 1000, 0, 1024},                       // nothing to scroll
      {1, 1000, 0, 0, 51.2f},                      // 5 % of them
      {1, 1000, 1000, 1024 - 51.2f, 1024},         // scrolled to the top
      {1, 500, 500, 0.5f * (1024 - 537.6f), 0.5f * (1024 - 537.6f) + 537.6f},
      {2, 0, 0, 1.001f, 1024},                     // a Zoomx of 0 counts as 1
      {2, 1000, 0, 1.0f + 0.001f * 1024 / std::pow(2.0f, 0.5f), 0},  // 5 % of the octaves
      {2, 1000, 1000, 0, 1024},                    // scrolled to the top
  };
  for (const auto& k : cases) {
    s().Freq_lin_vs_log = k.axis;
    s().Zoomx = k.zoomx;
    s().Scrollx = k.scrollx;
    CalcGraphScale(c_);
    const GraphScale& sc = g().Scale;
    const std::string at = "axis " + std::to_string(k.axis) + " zoom " + std::to_string(k.zoomx) + " scroll " +
                           std::to_string(k.scrollx);
    if (k.first != 0.0f || k.axis == 1) {
      EXPECT_NEAR(sc.FirstBin, k.first, 0.01f * std::max(1.0f, k.first)) << at;
    }
    if (k.last != 0.0f) {
      EXPECT_NEAR(sc.LastBin, k.last, 0.01f * k.last) << at;
    }
    // The bins under the edges are those bins.
    EXPECT_NEAR(GraphBinUnderX(c_, kLeft), sc.FirstBin, 0.002f * std::max(1.0f, sc.FirstBin)) << at;
    EXPECT_NEAR(GraphBinUnderX(c_, kLeft + kWidth), sc.LastBin, 0.002f * sc.LastBin) << at;
    EXPECT_GE(sc.FirstBin, k.axis == 2 ? 1.0f : 0.0f) << at;
    EXPECT_LT(sc.ScreenBinSpan, 0.0f) << at;
  }
  EXPECT_EQ(s().Zoomx, 1000);
  s().Zoomx = 0;
  s().Freq_lin_vs_log = 2;
  CalcGraphScale(c_);
  EXPECT_EQ(s().Zoomx, 1) << "stored back";
  // Logarithmic: equal ratios of bins take equal widths.
  s().Zoomx = 1;
  s().Scrollx = 0;
  CalcGraphScale(c_);
  const float a = GraphBinUnderX(c_, kLeft + 100), b = GraphBinUnderX(c_, kLeft + 200), d = GraphBinUnderX(c_, kLeft + 300);
  EXPECT_NEAR(b / a, d / b, 1e-3f);
}

TEST_F(EffectGraph, LevelScalesMapTheRangeOntoTheHeight) {
  const struct {
    float lo, hi, headroom;
    SHORT zoomy;
  } cases[] = {{10, 9900, 1.0f, 490}, {100, 920000, 1.1f, 490}, {0.5f, 4.0f, 1.0f, 490}, {10, 9900, 1.0f, 700}};
  s().dB_lin_vs_log = 2;
  for (const auto& k : cases) {
    Range(k.lo, k.hi);
    g().State.Headroom = k.headroom;
    s().Zoomy = k.zoomy;
    CalcGraphScale(c_);
    const float top = k.hi * k.headroom;
    for (float level : {k.lo, std::sqrt(k.lo * top), top}) {
      const float closed = kTop + kHeight - kHeight * (790.0f / (k.zoomy + 300.0f)) * std::log10(level / k.lo) /
                                                std::log10(top / k.lo);
      EXPECT_NEAR(LevelToY(c_, level, false), closed, 0.01f) << k.lo << " " << level;
      EXPECT_NEAR(GraphLevelUnderY(c_, closed) / level, 1.0f, 1e-3f) << k.lo << " " << level;
    }
  }
  Range(10, 9900);
  s().Zoomy = 490;
  CalcGraphScale(c_);
  EXPECT_NEAR(LevelToY(c_, 10, false), kTop + kHeight, 0.01f);
  EXPECT_NEAR(LevelToY(c_, 9900, false), kTop, 0.01f);
  EXPECT_EQ(LevelToY(c_, 0.0f, false), LevelToY(c_, 1.0f, false)) << "a level of 0 is drawn as 1";
  EXPECT_EQ(LevelToY(c_, 1e9f, true), kTop);
  EXPECT_EQ(LevelToY(c_, 1e-9f, true), kTop + kHeight);
  // Linear amplitude: y = bottom - (level - min) x 500 H / (max h) / (Zoomy + 1).
  s().dB_lin_vs_log = 1;
  s().Zoomy = 499;
  CalcGraphScale(c_);
  EXPECT_NEAR(LevelToY(c_, 10 + 9900, false), kTop + kHeight - kHeight, 0.01f);
  EXPECT_NEAR(GraphLevelUnderY(c_, kTop + kHeight * 0.5f), 10 + 4950, 0.1f);
  s().dB_lin_vs_log = 3;
  EXPECT_EQ(LevelToY(c_, 123.0f, true), 123.0f) << "another scale gives the level";
}

TEST_F(EffectGraph, FilterScalePlacesZeroDbAndGains) {
  const struct {
    SHORT maxR, minR;
    float zoom;
    float zeroY, perDb;
  } cases[] = {
      {30, -114, 0, kTop + std::floor(kHeight * 30.0f / 144 + 0.5f), std::floor(kHeight * 30.0f / 144 + 0.5f) / 30},
      {32, -91, 286, kTop + std::floor(kHeight * 32.0f / 123 + 0.5f),
       std::floor(kHeight * 32.0f / 123 + 0.5f) / 32 * 1.286f},
      {0, -60, 0, kTop, kHeight / 60.0f},  // 0 dB at the top edge
  };
  for (const auto& k : cases) {
    s().Max_Range = k.maxR, s().Min_Range = k.minR, s().Zoomy_Filter = k.zoom;
    CalcFilterScale(c_);
    EXPECT_EQ(g().Scale.ZeroDbY, k.zeroY) << k.maxR;
    EXPECT_NEAR(g().Scale.PixelsPerDb, k.perDb, 1e-4f) << k.maxR;
    EXPECT_NEAR(GraphGainUnderY(c_, k.zeroY), 1.0f, 1e-6f);
    EXPECT_NEAR(20 * std::log10(GraphGainUnderY(c_, k.zeroY + 6 * k.perDb)), -6.0f, 1e-3f);
  }
}

// None of the scales divides by zero, whatever the settings hold.
TEST_F(EffectGraph, DegenerateScalesStayFinite) {
  const struct {
    const char* what;
    float lo, hi, headroom;
    SHORT maxR, minR, zoomy, db;
    float zoomFilter;
  } cases[] = {
      {"Max_Range 0", 10, 9900, 1, 0, -114, 490, 2, 0},
      {"equal range ends", 10, 9900, 1, -20, -20, 490, 2, 0},
      {"SpektrMin 0", 0, 9900, 1, 30, -114, 490, 2, 0},
      {"SpektrMin 1", 1, 9900, 1, 30, -114, 490, 2, 0},
      {"SpektrMin negative", -5, 9900, 1, 30, -114, 490, 2, 0},
      {"top at the floor", 10, 10, 1, 30, -114, 490, 2, 0},
      {"top below the floor", 100, 10, 0.5f, 30, -114, 490, 2, 0},
      {"no headroom", 10, 9900, 0, 30, -114, 490, 2, 0},
      {"Zoomy -300", 10, 9900, 1, 30, -114, -300, 2, 0},
      {"linear, no top", 10, 0, 1, 30, -114, 490, 1, 0},
      {"linear, Zoomy -1", 10, 9900, 1, 30, -114, -1, 1, 0},
      {"Zoomy_Filter -1000", 10, 9900, 1, 30, -114, 490, 2, -1000},
  };
  for (const auto& k : cases) {
    Range(k.lo, k.hi);
    g().State.Headroom = k.headroom;
    s().Max_Range = k.maxR, s().Min_Range = k.minR, s().Zoomy = k.zoomy, s().dB_lin_vs_log = k.db;
    s().Zoomy_Filter = k.zoomFilter;
    for (SHORT axis : {1, 2}) {
      s().Freq_lin_vs_log = axis;
      CalcGraphScale(c_);
      CalcFilterScale(c_);
      const GraphScale& sc = g().Scale;
      for (float v : {sc.LevelScale, sc.LevelOffset, sc.LevelCorrection, sc.LevelZoom, sc.PixelsPerDb, sc.ZeroDbY})
        EXPECT_TRUE(std::isfinite(v)) << k.what;
      EXPECT_NE(sc.PixelsPerDb, 0.0f) << k.what;
      EXPECT_NE(sc.LevelScale, 0.0f) << k.what;
      for (float level : {0.0f, 1.0f, 10.0f, 5000.0f}) {
        const float y = LevelToY(c_, level, false);
        EXPECT_TRUE(std::isfinite(y)) << k.what << " level " << level;
        EXPECT_TRUE(std::isfinite(GraphLevelUnderY(c_, y))) << k.what;
      }
      for (float y : {static_cast<float>(kTop), kTop + kHeight / 2.0f, static_cast<float>(kTop + kHeight)})
        EXPECT_TRUE(std::isfinite(GraphGainUnderY(c_, y))) << k.what;
    }
  }
}

// The frequency axes on sizes and scroll positions that leave no span.
TEST_F(EffectGraph, DegenerateAxesStayFinite) {
  const struct {
    const char* what;
    SHORT axis, zoomx;
    float scrollx;
    LONG n;
  } cases[] = {
      {"log, size 0", 2, 0, 0, 0},
      {"log, size 2", 2, 500, 0, 2},
      {"log, scrolled past the top", 2, 1000, 32000, 2048},
      {"linear, size 0", 1, 0, 0, 0},
      {"linear, all zoomed away", 1, 1000, 1000, 2},
  };
  for (const auto& k : cases) {
    s().Freq_lin_vs_log = k.axis, s().Zoomx = k.zoomx, s().Scrollx = k.scrollx;
    g().State.FftSize = k.n;
    CalcGraphScale(c_);
    const GraphScale& sc = g().Scale;
    for (float v : {sc.FirstBin, sc.LastBin, sc.VisibleBins, sc.LogZoom, sc.ScreenBinSpan})
      EXPECT_TRUE(std::isfinite(v)) << k.what;
    for (float x : {static_cast<float>(kLeft), kLeft + 10.0f, static_cast<float>(kLeft + kWidth)})
      EXPECT_TRUE(std::isfinite(GraphBinUnderX(c_, x))) << k.what;
  }
  g().State.FftSize = 0;
  s().Freq_lin_vs_log = 1;
  CalcGraphScale(c_);
  EXPECT_EQ(g().State.FftSize, 0) << "the linear axis leaves the size";
  s().Freq_lin_vs_log = 2;
  CalcGraphScale(c_);
  EXPECT_EQ(g().State.FftSize, 1) << "a size of 0 is stored back as 1";
  // Equal range ends: 0 dB in the middle.
  s().Max_Range = s().Min_Range = -20;
  CalcFilterScale(c_);
  EXPECT_EQ(g().Scale.ZeroDbY, kTop + kHeight / 2);
}

TEST_F(EffectGraph, ChangeCheckComparesTheDrawnSettings) {
  RememberDrawnSettings(c_);
  EXPECT_EQ(GraphSettingsChanged(c_), 0);
  struct Change {
    const char* what;
    void (*apply)(EffectGraphSettings&);
  };
  const Change changes[] = {
      {"Zoomx", [](EffectGraphSettings& x) { x.Zoomx = 7; }},
      {"Mode", [](EffectGraphSettings& x) { x.Mode = 2; }},
      {"Edit_Mode", [](EffectGraphSettings& x) { x.Edit_Mode = 3; }},
      {"Zoomy_Filter", [](EffectGraphSettings& x) { x.Zoomy_Filter = 0.5f; }},
      {"Vol", [](EffectGraphSettings& x) { x.Vol = 0.9f; }},
      {"LevelFigure", [](EffectGraphSettings& x) { x.LevelFigure = -3.0f; }},
      {"view selector", [](EffectGraphSettings& x) { x.ViewSelector = 3; }},
      {"Scrollx", [](EffectGraphSettings& x) { x.Scrollx = 12.0f; }},
      {"Resolution", [](EffectGraphSettings& x) { x.Resolution = 4096; }},
  };
  for (const Change& ch : changes) {
    const EffectGraphSettings before = s();
    ch.apply(s());
    EXPECT_EQ(GraphSettingsChanged(c_), 1) << ch.what;
    RememberDrawnSettings(c_);
    EXPECT_EQ(GraphSettingsChanged(c_), 0) << ch.what;
    s() = before;
    RememberDrawnSettings(c_);
  }
  s().Scrollx = 12.5f;
  RememberDrawnSettings(c_);
  EXPECT_EQ(GraphSettingsChanged(c_), 1) << "a fractional scroll position always counts as changed";
  EXPECT_EQ(g().Drawn.Scrollx, 12);
}

TEST(EffectGraphNotes, NamesOfSemitones) {
  const struct {
    int n;
    const char* name;
  } cases[] = {{0, "A5"}, {3, "C6"}, {-69, "C0"}, {-68, "C0#"}, {72, "A11"}, {-9, "C5"}, {-10, "B4"},
               {-70, "  "}, {-87, "  "}, {-88, ""}, {73, ""}, {1, "A5#"}, {-1, "G5#"}};
  for (const auto& k : cases) EXPECT_EQ(NoteNameOfSemitone(k.n), k.name) << k.n;
}

TEST_F(EffectGraph, ZoomLevelsGiveZoomx) {
  const struct {
    SHORT axis;
    float level;
    SHORT zoomx;
  } cases[] = {{2, 10, 1000}, {2, 0, 0}, {2, 1, 2}, {2, 5, 32}, {2, 9, 512}, {2, 40, 1000}, {2, -3, 0},
               {1, 10, 1000}, {1, 3, 300}, {1, 0, 0}, {1, 11, 1000}};
  for (const auto& k : cases) {
    s().Freq_lin_vs_log = k.axis;
    g().Scale.ZoomLevel = k.level;
    ApplyZoomLevel(c_);
    EXPECT_EQ(s().Zoomx, k.zoomx) << "axis " << k.axis << " level " << k.level;
  }
  // The buttons: in twice, "Max" and back, "All" and back, out.
  s().Freq_lin_vs_log = 2;
  g().Scale.ZoomLevel = 0;
  const struct {
    int button;
    float level;
    LONG toggle;
  } steps[] = {{1, 1, 0}, {1, 2, 0}, {10, 10, 1}, {10, 2, 0}, {0, 0, 1}, {0, 2, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, 0, 0}};
  for (const auto& st : steps) {
    GraphZoomButton(c_, nullptr, st.button);
    EXPECT_EQ(g().Scale.ZoomLevel, st.level) << st.button;
    EXPECT_EQ(g().Scale.ZoomToggle, st.toggle) << st.button;
  }
  g().Scale.ZoomLevel = 11;
  GraphZoomButton(c_, nullptr, 1);
  EXPECT_EQ(g().Scale.ZoomLevel, 10) << "11 or more is set back to 10";
}

TEST_F(EffectGraph, ZoomKeepsTheLeftEdgeBin) {
  for (SHORT axis : {1, 2}) {
    for (float anchor : {1.5f, 40.0f, 300.0f}) {
      for (float level = 1; level <= 9; ++level) {
        s().Freq_lin_vs_log = axis;
        g().Scale.ZoomLevel = level;
        g().Scale.ZoomAnchor = anchor;
        ApplyZoomLevel(c_);
        CalcGraphScale(c_);
        ScrollToZoomAnchor(c_);
        if (s().Scrollx <= 0.0f || s().Scrollx >= 1000.0f) continue;  // the anchor is off the scroll range
        CalcGraphScale(c_);
        EXPECT_NEAR(g().Scale.FirstBin, anchor, 1e-3f * anchor) << "axis " << axis << " level " << level;
      }
    }
  }
  s().Freq_lin_vs_log = 1;
  s().Zoomx = 0;
  g().Scale.ZoomAnchor = 100;
  ScrollToZoomAnchor(c_);
  EXPECT_EQ(s().Scrollx, 0.0f) << "no zoom, no scroll";
}

TEST_F(EffectGraph, StrokesTakeOnlyInsidePointsAndFillTheGaps) {
  s().Edit_Mode = 2;
  g().Mouse.MouseDown = 1;
  g().State.StrokeActive = 0;
  ClearCurveStroke(c_);
  // The border is outside.
  for (auto p : {std::pair<LONG, LONG>{kLeft, 100}, {kLeft + kWidth, 100}, {200, kTop}, {200, kTop + kHeight}}) {
    g().State.CurveChanged = 0;
    TraceCurveStroke(c_, nullptr, p.second, p.first);
    EXPECT_EQ(g().State.CurveChanged, 0) << p.first << "," << p.second;
  }
  TraceCurveStroke(c_, nullptr, 100, 200);
  TraceCurveStroke(c_, nullptr, 140, 210);
  const float* col = g().Scale.Stroke;
  for (int x = 200; x <= 210; ++x) EXPECT_FLOAT_EQ(col[x], 100 + 4.0f * (x - 200)) << x;
  EXPECT_EQ(col[199], 0.0f);
  EXPECT_EQ(col[211], 0.0f);
  // Right to left as well.
  TraceCurveStroke(c_, nullptr, 100, 205);
  for (int x = 205; x <= 210; ++x) EXPECT_FLOAT_EQ(col[x], 100 + 8.0f * (x - 205)) << x;
  // After the columns were cleared, a stroke back to the left fills up to
  // the last point and gives that column its left neighbour's value.
  ClearCurveStroke(c_);
  TraceCurveStroke(c_, nullptr, 150, 190);
  for (int x = 190; x < 205; ++x) EXPECT_NEAR(col[x], 150 - 50.0f / 15 * (x - 190), 1e-3f) << x;
  EXPECT_FLOAT_EQ(col[205], col[204]);
  EXPECT_EQ(col[206], 0.0f);
  // A stroke begins inside: the change is noted, the columns start empty.
  g().State.CurveChanged = 0;
  BeginCurveStroke(c_, nullptr, 100, 300);
  EXPECT_EQ(g().State.CurveChanged, 1);
  EXPECT_EQ(col[190], 0.0f);
  // Without the button nothing is taken.
  g().Mouse.MouseDown = 0;
  TraceCurveStroke(c_, nullptr, 120, 300);
  EXPECT_EQ(col[300], 0.0f);
}

TEST_F(EffectGraph, StrokesInTheThreeEditModes) {
  s().Freq_lin_vs_log = 1;  // 500 px over 1024 bins
  s().Zoomx = 0;
  s().Threshold = -120;
  float* a = Array(0);
  for (int i = 0; i < 1024; ++i) a[i] = 1000.0f;
  a[300] = 0.0f;   // an empty bin
  a[310] = 0.5f;   // below the threshold level 10^((-60 + 120) / 20) set below
  CalcGraphScale(c_);
  CalcFilterScale(c_);
  const LONG yMinus12 = static_cast<LONG>(g().Scale.ZeroDbY + 12 * g().Scale.PixelsPerDb);
  const LONG x0 = kLeft + 100, x1 = kLeft + 200;  // bins ~205 ... ~410
  const std::vector<std::pair<LONG, LONG>> flat{{x0, yMinus12}, {x0 + 50, yMinus12}, {x1, yMinus12}};
  const float b0 = GraphBinUnderX(c_, x0 + 1), b1 = GraphBinUnderX(c_, x1 - 1);

  // Analyse: nothing written, but the change is noted.
  s().Edit_Mode = 1;
  g().State.CurveChanged = 0;
  Stroke(flat);
  EXPECT_EQ(g().State.CurveChanged, 1);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(Array(1)[i], 1.0f) << i;

  // Filter: the gain under the stroke, the filtered spectrum follows.
  s().Edit_Mode = 2;
  Stroke(flat);
  const float g12 = std::pow(10.0f, -12.0f / 20);
  for (int i = static_cast<int>(b0) + 1; i < static_cast<int>(b1); ++i) {
    ASSERT_NEAR(Array(1)[i], g12, 0.02f) << i;
    ASSERT_NEAR(Array(2)[i], a[i] * Array(1)[i], 1e-3f) << i;
  }
  EXPECT_EQ(Array(1)[100], 1.0f) << "outside the stroke";
  EXPECT_EQ(Array(1)[700], 1.0f) << "outside the stroke";

  // Direct/Match: the wanted level; bins below the threshold keep theirs,
  // an empty bin keeps gain 1.
  DspResetModeCurve(c_);
  s().Edit_Mode = 3;
  s().Threshold = -60;
  CalcGraphScale(c_);
  const LONG y = static_cast<LONG>(LevelToY(c_, 100.0f, false));
  Stroke({{x0, y}, {x0 + 50, y}, {x1, y}});
  for (int i = static_cast<int>(b0) + 1; i < static_cast<int>(b1); ++i) {
    const float c = Array(1)[i];
    ASSERT_TRUE(std::isfinite(c)) << i;
    if (i == 300) {
      EXPECT_EQ(c, 1.0f) << "an empty bin";
      EXPECT_EQ(Array(2)[i], 0.0f);
    } else if (i == 310) {
      EXPECT_EQ(c, 1.0f) << "below the threshold";
      EXPECT_EQ(Array(2)[i], 0.5f);
    } else {
      ASSERT_NEAR(Array(2)[i] / 100.0f, 1.0f, 0.05f) << i;
      ASSERT_NEAR(c, Array(2)[i] / 1000.0f, 1e-6f) << i;
    }
  }
}

// On an analysis that holds nothing (a new resolution, no run yet) a
// Direct/Match stroke leaves every gain at 1.
TEST_F(EffectGraph, DirectMatchOnAnEmptyAnalysisGivesGainOne) {
  Size(4096);
  s().Edit_Mode = 3;
  s().Threshold = -120;  // threshold level 1: an empty bin is below it
  for (SHORT axis : {1, 2}) {
    s().Freq_lin_vs_log = axis;
    CalcGraphScale(c_);
    Stroke({{kLeft + 5, kTop + 20}, {kLeft + 250, kTop + 30}, {kLeft + kWidth - 5, kTop + 40}});
    const LONG n = std::min<LONG>(Floats(1), 2049);
    for (LONG i = 0; i < n; ++i) {
      ASSERT_EQ(Array(1)[i], 1.0f) << "axis " << axis << " bin " << i;
      ASSERT_EQ(Array(2)[i], 0.0f) << "axis " << axis << " bin " << i;
    }
  }
}

// Near the top of a logarithmic axis one column holds many bins: each is
// written, and nothing above N/2.
TEST_F(EffectGraph, EveryBinUnderAColumnIsWritten) {
  Size(16384);
  s().Freq_lin_vs_log = 2;
  s().Edit_Mode = 2;
  CalcGraphScale(c_);
  CalcFilterScale(c_);
  const LONG y = static_cast<LONG>(g().Scale.ZeroDbY + 20 * g().Scale.PixelsPerDb);
  const LONG xa = kLeft + kWidth - 60, xb = kLeft + kWidth - 1;
  Stroke({{xa, y}, {xa + 30, y}, {xb, y}});
  const LONG first = static_cast<LONG>(GraphBinUnderX(c_, xa)) + 1, last = static_cast<LONG>(GraphBinUnderX(c_, xb)) - 1;
  ASSERT_GT(last - first, 1000) << "many bins per column";
  for (LONG i = first; i <= last; ++i) ASSERT_NEAR(Array(1)[i], 0.1f, 0.01f) << i;
  EXPECT_EQ(Array(1)[8192 + 1], 1.0f) << "nothing above N/2";
}

// A sloped stroke over columns of many bins: the bins follow the line
// inside each column, not only from one column to the next.
TEST_F(EffectGraph, BinsInsideAColumnFollowTheSlope) {
  Size(16384);  // 8192 bins over 500 columns
  s().Freq_lin_vs_log = 1;
  s().Zoomx = 0;
  s().Edit_Mode = 2;
  CalcGraphScale(c_);
  CalcFilterScale(c_);
  const LONG x0 = kLeft + 200, x1 = kLeft + 210, y0 = kTop + 100, y1 = kTop + 200;  // 10 px a column
  Stroke({{x0, y0}, {x0 + 1, y0 + 10}, {x1, y1}});
  const GraphScale& sc = g().Scale;
  const float perBin = kWidth / sc.VisibleBins;
  int checked = 0;
  for (LONG bin = static_cast<LONG>(GraphBinUnderX(c_, x0 + 1)) + 1; bin < GraphBinUnderX(c_, x1) - 1; ++bin) {
    const float x = kLeft + (bin + 0.5f - sc.FirstBin) * perBin;
    const float y = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    const float db = (sc.ZeroDbY - y) / sc.PixelsPerDb;
    ASSERT_NEAR(20 * std::log10(Array(1)[bin]), db, 0.5f) << bin;
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

class EffectGraphDrawing : public EffectGraph {
 protected:
  void SetUp() override {
    EffectGraph::SetUp();
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "EffectGraphTestWindow";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    window_ = CreateWindowEx(0, "EffectGraphTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    GraphLayout& l = g().Layout;
    l.background = RGB(0, 0, 0);
    l.staticFilter = RGB(255, 0, 0);
    l.staticAnalysis = RGB(255, 255, 0);
    l.staticFiltered = RGB(0, 255, 255);
    l.grid = RGB(0, 128, 0);
    CreateGraphGdiObjects(c_);
  }
  void TearDown() override {
    FreeGraphGdiObjects(c_);
    if (window_) DestroyWindow(window_);
    EffectGraph::TearDown();
  }
  COLORREF Pixel(LONG x, LONG y) {
    HDC dc = GetDC(window_);
    const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(window_, dc);
    return c;
  }
  // The rows of a column with the colour.
  std::vector<LONG> Rows(LONG x, COLORREF colour) {
    std::vector<LONG> rows;
    for (LONG y = kTop; y <= kTop + kHeight; ++y)
      if (Pixel(x, y) == colour) rows.push_back(y);
    return rows;
  }
  HWND window_ = nullptr;
};

// While the dialog holds the mouse capture, strokes neither begin nor take
// points; ending one releases the capture and forgets the segment.
TEST_F(EffectGraphDrawing, TheMouseCaptureHoldsStrokesOff) {
  g().Mouse.MouseDown = 1;
  TraceCurveStroke(c_, window_, 100, 200);
  ASSERT_EQ(g().Scale.Stroke[200], 100.0f);
  SetCapture(window_);
  ASSERT_EQ(GetCapture(), window_);
  BeginCurveStroke(c_, window_, 120, 250);
  EXPECT_EQ(g().Scale.Stroke[200], 100.0f) << "not cleared";
  TraceCurveStroke(c_, window_, 120, 260);
  EXPECT_EQ(g().Scale.Stroke[260], 0.0f) << "not taken";
  EndCurveStroke(c_, window_);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(g().State.StrokeLastX, 0);
  EXPECT_EQ(g().State.StrokeSegmentStart, 0);
  EXPECT_EQ(g().State.StrokeSegmentEnd, 0);
  BeginCurveStroke(c_, window_, 120, 250);
  EXPECT_EQ(g().Scale.Stroke[200], 0.0f) << "cleared once the capture is gone";
}

TEST_F(EffectGraphDrawing, CurvesMarginsAndStrips) {
  s().Freq_lin_vs_log = 1;
  s().Edit_Mode = 2;
  s().Number_Figures = 3;
  s().Gitter = 1;
  for (int i = 0; i < 1024; ++i) {
    Array(0)[i] = 1000.0f;
    Array(1)[i] = 0.5f;
    Array(2)[i] = 500.0f;
  }
  DrawEffectGraph(c_, window_, kLeft, kLeft + kWidth);
  CalcFilterScale(c_);
  const LONG gainY = static_cast<LONG>(g().Scale.ZeroDbY - 20 * std::log10(0.5f) * g().Scale.PixelsPerDb);
  const LONG levelY = static_cast<LONG>(LevelToY(c_, 1000.0f, true));
  const LONG filteredY = static_cast<LONG>(LevelToY(c_, 500.0f, true));
  const LONG x = kLeft + 250;
  EXPECT_EQ(Rows(x, RGB(255, 0, 0)), std::vector<LONG>{gainY}) << "the gain curve";
  EXPECT_EQ(Rows(x, RGB(255, 255, 0)), std::vector<LONG>{levelY}) << "the analysis";
  EXPECT_EQ(Rows(x, RGB(0, 255, 255)), std::vector<LONG>{filteredY}) << "the filtered spectrum";
  EXPECT_EQ(Pixel(x, kTop + 5), RGB(0, 0, 0)) << "the background";
  EXPECT_EQ(Pixel(kLeft + kWidth + 20, kTop + kHeight + 15), RGB(192, 192, 192)) << "the margin";
  EXPECT_EQ(GraphSettingsChanged(c_), 0) << "remembered";

  // A strip repaints only its columns: a curve changed everywhere shows
  // inside the strip only.
  for (int i = 0; i < 1024; ++i) Array(1)[i] = 0.25f;
  DrawEffectGraph(c_, window_, kLeft + 100, kLeft + 200);
  const LONG gain2 = static_cast<LONG>(g().Scale.ZeroDbY - 20 * std::log10(0.25f) * g().Scale.PixelsPerDb);
  EXPECT_EQ(Rows(kLeft + 150, RGB(255, 0, 0)), std::vector<LONG>{gain2});
  EXPECT_EQ(Rows(kLeft + 300, RGB(255, 0, 0)), std::vector<LONG>{gainY}) << "outside the strip";
  // No passes: neither axes nor curves.
  DrawEffectGraph(c_, window_, kLeft, kLeft + kWidth, 0);
  EXPECT_TRUE(Rows(x, RGB(255, 0, 0)).empty());
}

// The walk over the bins: each segment runs from the bin before to the bin
// (a ramp shows where), gains of 0 on both ends draw nothing, and bars
// stand on the bottom edge.
TEST_F(EffectGraphDrawing, CurveSegmentsGainsOfZeroAndBars) {
  s().Freq_lin_vs_log = 1;
  s().Edit_Mode = 2;
  s().Number_Figures = 3;
  s().Gitter = 1;
  float* gain = Array(1);
  for (int i = 0; i < 1024; ++i) {
    // 0 dB up to bin 500, then 2 dB less a bin down to -60 dB at 530; none in 700 ... 800.
    gain[i] = std::pow(10.0f, -2.0f * std::clamp(i - 500, 0, 30) / 20);
    if (i >= 700 && i <= 800) gain[i] = 0.0f;
    Array(0)[i] = 1000.0f;
    Array(2)[i] = 500.0f;
  }
  DrawEffectGraph(c_, window_, kLeft, kLeft + kWidth);
  CalcFilterScale(c_);
  auto yOf = [&](int bin) { return static_cast<LONG>(g().Scale.ZeroDbY - 20 * std::log10(gain[bin]) * g().Scale.PixelsPerDb); };
  // Column 250 is bin 512 of 1024 over 500 pixels.
  const std::vector<LONG> rows = Rows(kLeft + 250, RGB(255, 0, 0));
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(std::find(rows.begin(), rows.end(), yOf(512)), rows.end());
  for (LONG y : rows) {
    EXPECT_GE(y, yOf(511) - 1);
    EXPECT_LE(y, yOf(514) + 1);
  }
  EXPECT_TRUE(Rows(kLeft + 375, RGB(255, 0, 0)).empty()) << "bin 768: a gain of 0 on both ends";
  EXPECT_EQ(Rows(kLeft + 100, RGB(255, 255, 0)).size(), 1u) << "a line";
  s().Drawmode = 2;
  DrawEffectGraph(c_, window_, kLeft, kLeft + kWidth);
  // The filtered spectrum's bar stands over the lower part of the analysis's.
  const std::vector<LONG> bar = Rows(kLeft + 100, RGB(255, 255, 0)), lower = Rows(kLeft + 100, RGB(0, 255, 255));
  ASSERT_FALSE(bar.empty());
  ASSERT_FALSE(lower.empty());
  EXPECT_EQ(bar.front(), static_cast<LONG>(LevelToY(c_, 1000.0f, true)) + 1);
  EXPECT_EQ(bar.back() + 1, lower.front());
  EXPECT_EQ(lower.front(), static_cast<LONG>(LevelToY(c_, 500.0f, true)) + 1);
  EXPECT_EQ(lower.back(), kTop + kHeight) << "a bar from the bottom edge";
}

}  // namespace
