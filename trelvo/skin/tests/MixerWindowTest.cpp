// The mixer window's record of a virtual project: its strips and columns,
// scrolling, zoom, hidden sections, the strip controls' words and switches,
// the snapshots and what a meter step draws.
#include "trelvo/skin/MixerWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "trelvo/dsp/EqDesign.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/skin/MixerAutomation.h"
#include "trelvo/skin/MixerTables.h"
#include "trelvo/skin/SkinBitmaps.h"
#include "trelvo/skin/SkinLayout.h"
#include "trelvo/skin/tests/SkinTestSupport.h"
#include "host/base/Config.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Time.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/skin/tests/SkinTestSupport.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class MixerWindowTest : public ProjectFixture {
 protected:
  void TearDown() override {
    // The skin's start-up registered the framework's classes: gone again,
    // so that the framework's own tests register them afresh.
    FreeMixerSkin();
    UnregisterClass(kMixerEditClass, GetModuleHandle(nullptr));
    ProjectFixture::TearDown();
  }
  static ProjektInfo* Vip(int tracks) { return skintest::NewMixerVip(tracks); }
  static SampleInfo* TrackOf(ProjektInfo* v, int n) {
    SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels);
    while (t && n-- > 0) t = NextEntry(t);
    return t;
  }
  static SctrlControl* Control(ProjektInfo* v, int n, int id, int sub = -1) {
    return SctrlFind(GetStripGroup(v, n), id, n, sub);
  }
  static int Visible(ProjektInfo* v, int n) {
    SctrlControl* g = GetStripGroup(v, n);
    return g && (g->state & SCT_VISIBLE) ? 1 : 0;
  }
};

TEST_F(MixerWindowTest, FewTracksNarrowTheWindowAndManyScrollInPairs) {
  ProjektInfo* three = Vip(3);
  SctrlControl* w = GetMixerRoot(three);
  ASSERT_NE(w, nullptr);
  // No layout file beside these tests: the built-in width of 981.
  EXPECT_EQ(w->scrollRange, 3);
  EXPECT_EQ(w->columnsVisible, 4);
  EXPECT_EQ(w->width, 981 - 2 * 120);
  EXPECT_EQ(Visible(three, 0) + Visible(three, 1) + Visible(three, 2), 3);
  EXPECT_EQ(GetStripGroup(three, 2)->x, GetStripGroup(three, 0)->x + 120);

  ProjektInfo* eleven = Vip(11);
  SctrlControl* m = GetMixerRoot(eleven);
  EXPECT_EQ(m->columnsVisible, 8);
  SetMixerScrollPos(eleven, 100);
  EXPECT_EQ(m->scrollPos, 4);  // the last first strip, 3, made even
  SetMixerScrollPos(eleven, 0);
  SctrlControl* bar = SctrlFind(m, 502, -1, -1);
  ASSERT_NE(bar, nullptr);
  bar->onChange(bar, eleven, nullptr, bar->index, 0, 17.0f);  // a page to the right
  EXPECT_EQ(m->scrollPos, 4);
  EXPECT_FALSE(Visible(eleven, 3));
  EXPECT_TRUE(Visible(eleven, 4));
  EXPECT_TRUE(Visible(eleven, 10));

  ProjektInfo* ten = Vip(10);
  SctrlControl* t = GetMixerRoot(ten);
  t->columnsVisible = 4;
  t->scrollPos = 7;
  ArrangeMixerColumns(ten, 120, 0);
  EXPECT_EQ(t->scrollPos, 6);
  for (int n = 0; n < 10; ++n) EXPECT_EQ(Visible(ten, n), n >= 6 ? 1 : 0) << n;
  EXPECT_EQ(GetStripGroup(ten, 8)->x, GetStripGroup(ten, 6)->x + 120);
}

TEST_F(MixerWindowTest, TheHeightGivesTheZoomAndTheWidthTheColumns) {
  ProjektInfo* v = Vip(12);
  SctrlControl* w = GetMixerRoot(v);
  OnMixerResize(v, 400, 290);
  EXPECT_DOUBLE_EQ(w->zoomY, 0.5);
  OnMixerResize(v, 800, 575);
  EXPECT_DOUBLE_EQ(w->zoomY, 1.0);
  // A width that holds 3.4 strip pairs after the fixed parts: 3 pairs.
  const int fixed = 40 + 85 + 120;
  OnMixerResize(v, fixed + 408, 580);
  EXPECT_EQ(w->columnsVisible, 6);
}

TEST_F(MixerWindowTest, HidingASectionMovesTheLowerOnesUpAndShowingPutsThemBack) {
  ProjektInfo* v = Vip(2);
  SctrlControl* w = GetMixerRoot(v);
  SctrlControl* delay = Control(v, 0, 204);
  SctrlControl* fader = Control(v, 0, 200);
  SctrlControl* aux = Control(v, 0, 202, 0);
  const int delayY = delay->y, faderY = fader->y, height = w->height;
  w->editFlags |= MIX_HIDE_AUX;
  ToggleMixerSection(v, MIX_SECTION_AUX, 1);
  EXPECT_EQ(delay->y, delayY - 95);
  EXPECT_EQ(fader->y, faderY - 95);
  EXPECT_EQ(w->height, height - 95);
  EXPECT_FALSE(aux->state & SCT_VISIBLE);
  w->editFlags &= ~MIX_HIDE_AUX;
  ToggleMixerSection(v, MIX_SECTION_AUX, 0);
  EXPECT_EQ(delay->y, delayY);
  EXPECT_EQ(fader->y, faderY);
  EXPECT_EQ(w->height, height);
  EXPECT_TRUE(aux->state & SCT_VISIBLE);
  // With "eq_height" 0 the EQ knobs go with the effects.
  SctrlControl* eq = Control(v, 0, 203, 0);
  w->editFlags |= MIX_HIDE_FX;
  ToggleMixerSection(v, MIX_SECTION_FX, 1);
  EXPECT_FALSE(eq->state & SCT_VISIBLE);
}

TEST_F(MixerWindowTest, StripControlsStoreTheTracksWords) {
  ProjektInfo* v = Vip(2);
  SampleInfo* t = TrackOf(v, 0);
  SctrlControl* fader = Control(v, 0, 200);
  SctrlSetValue(fader, DbToFaderPos(0), SCTRL_NOTIFY);
  EXPECT_EQ(t->si_Volume, 32767);
  SctrlSetValue(fader, 0, SCTRL_NOTIFY);
  EXPECT_EQ(t->si_Volume, -32748);
  // Words just around 0 dB are caught at 0 dB, the bounds themselves not.
  const struct {
    LONG given, stored;
  } words[] = {{32600, 32767}, {33000, 33000}, {32500, 32500}, {32501, 32767}, {32999, 32767}, {-5, -5}};
  for (const auto& w : words) {
    SetTrackVolume(v, t, 0, w.given);
    EXPECT_EQ(t->si_Volume, w.stored) << w.given;
  }
  SctrlControl* pan = Control(v, 0, 201);
  const struct {
    double x;
    LONG word;
  } pans[] = {{0.5, 0}, {0.0, -32768}, {1.0, 32767}};
  for (const auto& p : pans) {
    SctrlSetValue(pan, p.x, SCTRL_NOTIFY);
    EXPECT_EQ(t->si_Pan, p.word) << p.x;
  }
  // The centre word shows the centre.
  t->si_Pan = 0;
  UpdateStripPan(v, t, 0);
  EXPECT_EQ(pan->value, 0.5);
  SctrlFormatValue(pan, 0);
  EXPECT_STREQ(pan->valueText, "0");
}

TEST_F(MixerWindowTest, AFlatEqSwitchesItselfOffAndExclusiveSoloClearsTheOthers) {
  ProjektInfo* v = Vip(4);
  SampleInfo* t = TrackOf(v, 1);
  SctrlControl* band = Control(v, 1, 203, 2);
  SctrlControl* sw = Control(v, 1, 274);
  SctrlSetValue(band, 0.75, SCTRL_NOTIFY);
  EXPECT_FLOAT_EQ(t->si_Effects.te_Eq[2].eb_Gain, 10.0f);
  EXPECT_FALSE(t->si_Effects.te_Flags & (1u << 22));
  EXPECT_EQ(sw->buttonState, 1);
  SctrlSetValue(band, 0.5, SCTRL_NOTIFY);
  EXPECT_TRUE(t->si_Effects.te_Flags & (1u << 22));
  EXPECT_EQ(sw->buttonState, 0);

  SetTrackMixFlag(v, TrackOf(v, 0), 0, 1, 1u << 2, 0);
  SetTrackMixFlag(v, TrackOf(v, 3), 3, 1, 1u << 2, 0);
  EXPECT_EQ(Control(v, 0, 302)->buttonState, 1);
  SetTrackMixFlag(v, TrackOf(v, 2), 2, 1, 1u << 2, 1);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ((TrackOf(v, n)->si_Effects.te_Flags >> 2) & 1, n == 2 ? 1u : 0u) << n;
    EXPECT_EQ(Control(v, n, 302)->buttonState, n == 2 ? 1 : 0) << n;
  }
}

// Coefficient words 0..5 of a band record.
void ExpectSameCoefficients(const EqFilterState& got, const EqFilterState& want, int band) {
  for (int w = 0; w < 6; ++w) EXPECT_EQ(got.efs_Values[w], want.efs_Values[w]) << "band " << band << " word " << w;
}

TEST_F(MixerWindowTest, EqKnobsRedesignTheBandFiltersTheEngineRuns) {
  ProjektInfo* v = Vip(2);
  SelectMixProject(v);
  TrackEffectBlock& e = TrackOf(v, 0)->si_Effects;
  // A history the engine left in band 1: the redesign keeps it.
  e.te_EqFilter[1].efs_InLeft[0] = 0.25f;
  SctrlSetValue(Control(v, 0, 203, 1), 0.8, SCTRL_NOTIFY);
  ASSERT_FLOAT_EQ(e.te_Eq[1].eb_Gain, 12.0f);
  TrackEffectBlock want = e;
  ASSERT_TRUE(RefreshEqBlock(want.te_Eq, want.te_EqFilter, 44100, nullptr));
  for (int b = 0; b < 4; ++b) ExpectSameCoefficients(e.te_EqFilter[b], want.te_EqFilter[b], b);
  EXPECT_EQ(e.te_EqFilter[1].efs_InLeft[0], 0.25f);
  // 1 kHz comes out of the boosted band about 12 dB louder than 30 Hz.
  auto level = [&](double f) {
    EqFilterState r = e.te_EqFilter[1];
    for (float& h : r.efs_InLeft) h = 0;
    for (float& h : r.efs_OutLeft) h = 0;
    double sum = 0;
    for (int n = 0; n < 44100; ++n) {
      const float y = EqBandStep(&r, e.te_Eq[1].eb_Type, 0, static_cast<float>(std::sin(2 * M_PI * f * n / 44100)));
      if (n >= 22050) sum += double(y) * y;
    }
    return 10 * std::log10(sum);
  };
  EXPECT_NEAR(level(1000) - level(30), 12.0, 0.5);

  // The master's band knobs redesign the master's filters.
  MixerChannel& m = v->pi_Master;
  SctrlControl* masterBand = SctrlFind(GetMixerRoot(v), 212, -1, 2);
  ASSERT_NE(masterBand, nullptr);
  SctrlSetValue(masterBand, 0.25, SCTRL_NOTIFY);
  EXPECT_FLOAT_EQ(m.mc_Eq[2].eb_Gain, -10.0f);
  EXPECT_FALSE(m.mc_Flags & MC_EQ_BYPASSED);
  MixerChannel copy = m;
  ASSERT_TRUE(RefreshEqBlock(copy.mc_Eq, copy.mc_EqFilter, 44100, nullptr));
  for (int b = 0; b < 4; ++b) ExpectSameCoefficients(m.mc_EqFilter[b], copy.mc_EqFilter[b], b);
  SctrlSetValue(masterBand, 0.5, SCTRL_NOTIFY);
  EXPECT_TRUE(m.mc_Flags & MC_EQ_BYPASSED);  // flat again: off
  // The master's knobs and their boxes stay inside the master's width.
  SctrlControl* strip = masterBand->parent;
  for (int id : {212, 217}) {
    for (int k = 0; k < 4; ++k) {
      SctrlControl* knob = SctrlFind(strip, id, -1, k);
      ASSERT_NE(knob, nullptr);
      EXPECT_GE(knob->relX, 0) << id << "/" << k;
      EXPECT_LE(knob->relX + knob->width, strip->width) << id << "/" << k;
      if (k) {
        EXPECT_GE(knob->relX, SctrlFind(strip, id, -1, k - 1)->relX + knob->width - 6) << id << "/" << k;
      }
    }
  }
  SelectMixProject(nullptr);
}

TEST_F(MixerWindowTest, MetersFollowTheFedLevelsAndTheResetClearsThem) {
  ProjektInfo* v = Vip(2);
  // The meters fall with the clock: a feed and its drawing are taken within
  // one tick, so a busy machine does not lower what is read.
  auto feedAndDraw = [&](LONG n, LONG l, LONG r) {
    for (int tries = 0; tries < 1000; ++tries) {
      const DWORD before = GetTickCount();
      FeedMixerMeter(v, n, l, r);
      DrawMixerMeters(v, nullptr, 0, 0);
      if (GetTickCount() == before) return;
    }
    ADD_FAILURE() << "no feed and drawing within one tick";
  };
  feedAndDraw(0, 32767, 0);
  SctrlControl* left = Control(v, 0, 220, 0);
  SctrlControl* right = Control(v, 0, 220, 1);
  EXPECT_NEAR(left->level, 32.0 / 39, 1e-9);  // full scale lights up to segment 32
  EXPECT_EQ(right->level, left->level);       // a mono track shows its side on both
  feedAndDraw(-1, 40000, 100);
  EXPECT_TRUE(GetMasterMeter(v, 0)->flags & METER_STATE_OVER);
  EXPECT_GT(SctrlFind(GetMixerRoot(v), 221, -1, 0)->level, 0.8);
  ResetMixerMeters(v, 1);
  EXPECT_EQ(left->level, 0);
  EXPECT_EQ(left->peak, 0);
  EXPECT_FALSE(GetMasterMeter(v, 0)->flags & METER_STATE_OVER);
}

TEST_F(MixerWindowTest, AMeterStepDrawsOnlyTheRowsItsLevelCrossed) {
  ProjektInfo* v = Vip(2);
  SctrlControl* c = Control(v, 0, 220, 0);
  ASSERT_TRUE(c && (c->state & SCT_VISIBLE));
  MeterState* m = GetTrackMeter(v, TrackOf(v, 0), 0);
  ASSERT_NE(m, nullptr);
  // Unlit and lit pictures of one colour each.
  const std::string folder = dir_ + "/";
  const COLORREF unlitColour = RGB(0, 0, 120), litColour = RGB(0, 220, 0), untouched = RGB(255, 0, 255);
  skintest::WriteBmp(folder + "off.bmp", c->width, c->height, [&](int, int) { return unlitColour; });
  skintest::WriteBmp(folder + "on.bmp", c->width, c->height, [&](int, int) { return litColour; });
  SkinBitmapList list{};
  InitSkinBitmapList(&list, folder.c_str());
  SkinBitmap* kept[2] = {c->bitmaps[0], c->bitmaps[1]};
  c->bitmaps[0] = LoadSkinBitmap(&list, "off.bmp", 0);
  c->bitmaps[1] = LoadSkinBitmap(&list, "on.bmp", 0);
  ASSERT_TRUE(c->bitmaps[0] && c->bitmaps[1]);
  skintest::Canvas canvas(c->x + c->width, c->y + c->height);
  c->level = c->peak = 0;
  DrawMeterBitmaps(c, canvas.dc(), 0);  // the whole meter, dark
  ASSERT_EQ(canvas.At(c->x + 1, c->y + c->height - 1), unlitColour);
  // Each step feeds a level (none: -1) at its moment: a rise, a level that
  // stays, falls below the held peak (whose 2-row mark stands above the
  // level), the fall to nothing and a rise under the mark. The meter is
  // painted over first, so that what is left of that paint is what the step
  // did not draw.
  const DWORD start = GetTickCount();
  const struct {
    LONG feed;
    DWORD at;  // ms after the start
    int changed;
  } steps[] = {{12000, 0, 1}, {-1, 0, 0}, {30000, 0, 1}, {30000, 0, 0}, {-1, 200, 1},
               {-1, 400, 1},  {-1, 400, 0}, {-1, 3000, 1}, {12000, 3000, 1}};
  int held = 0;  // the peak in rows
  for (const auto& st : steps) {
    SCOPED_TRACE(testing::Message() << st.feed << " at " << st.at);
    const DWORD now = start + st.at;
    const int before = static_cast<int>(c->level * c->height);
    FillRectColor(canvas.dc(), c->x, c->y, c->width, c->height, untouched);
    if (st.feed >= 0) FeedMeterState(m, st.feed, now);
    EXPECT_EQ(StepMixerMeter(m, c, canvas.dc(), now), st.changed);
    const int after = static_cast<int>(c->level * c->height);
    held = std::max(held, after);
    EXPECT_EQ(after != before, st.changed == 1) << before << " -> " << after;
    // Drawn: the rows between the old and the new level, counted from the
    // bottom (lit under the new level, unlit above it, the peak's mark lit
    // where it falls among them); every other row keeps the paint.
    int wrong = 0, crossed = 0;
    for (int y = 0; y < c->height; ++y) {
      const int fromBottom = c->height - 1 - y;
      const bool mark = held > after && fromBottom >= held - 2 && fromBottom < held;
      COLORREF want = untouched;
      if (fromBottom >= std::min(before, after) && fromBottom < std::max(before, after)) {
        want = fromBottom < after || mark ? litColour : unlitColour;
        ++crossed;
      }
      for (int x = 0; x < c->width; ++x) wrong += canvas.At(c->x + x, c->y + y) != want;
    }
    EXPECT_EQ(wrong, 0) << "pixels other than those of the crossed rows";
    if (st.changed) {
      EXPECT_GT(crossed, 0);
    }
  }
  // A whole drawing: lit under the level, the peak's mark, unlit above.
  ASSERT_GT(held, static_cast<int>(c->level * c->height) + 2);
  FillRectColor(canvas.dc(), c->x, c->y, c->width, c->height, untouched);
  DrawMeterBitmaps(c, canvas.dc(), 0);
  int wrong = 0;
  for (int y = 0; y < c->height; ++y) {
    const int fromBottom = c->height - 1 - y;
    const bool lit = fromBottom < static_cast<int>(c->level * c->height) || (fromBottom >= held - 2 && fromBottom < held);
    for (int x = 0; x < c->width; ++x) wrong += canvas.At(c->x + x, c->y + y) != (lit ? litColour : unlitColour);
  }
  EXPECT_EQ(wrong, 0) << "a whole drawing";
  c->bitmaps[0] = kept[0];
  c->bitmaps[1] = kept[1];
  FreeSkinBitmapList(&list);
}

// One segment at zoom 1.0 and 0.5 fills its zoomed rectangle; below 0.5 it
// is the one pixel at its centre, in the pass's colour.
TEST_F(MixerWindowTest, AMeterSegmentFillsItsZoomedRectangleOrBelowHalfSizeOnePixel) {
  const RECT r{10, 20, 14, 26};
  const COLORREF fill = RGB(1, 2, 3), colour = RGB(0, 255, 0), pixel = RGB(255, 255, 0);
  const struct {
    double zoom;
    RECT painted;  // pixels in the colour (right and bottom outside)
    POINT dot;     // the single pixel (-1: none)
  } cases[] = {{1.0, {10, 20, 14, 26}, {-1, -1}}, {0.5, {5, 10, 7, 13}, {-1, -1}}, {0.4, {0, 0, 0, 0}, {4, 9}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.zoom);
    SctrlControl w;
    w.zoomX = w.zoomY = k.zoom;
    skintest::Canvas canvas(30, 30, fill);
    DrawMeterSegment(&w, canvas.dc(), r, colour, pixel);
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        const bool in = x >= k.painted.left && x < k.painted.right && y >= k.painted.top && y < k.painted.bottom;
        const COLORREF want = in ? colour : x == k.dot.x && y == k.dot.y ? pixel : fill;
        wrong += canvas.At(x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Below full size the meters are drawn as segments of the 20-segment
// scale on their controls' places: the pass lights those at or under the
// level in their colours, a fall puts out only those that went out (the
// held peak's stays lit), and the painter draws a meter dark but its peak.
TEST_F(MixerWindowTest, BelowFullSizeTheMetersAreDrawnAsSegments) {
  ProjektInfo* v = Vip(2);
  SctrlControl* w = GetMixerRoot(v);
  OnMixerResize(v, 400, 290);
  ASSERT_DOUBLE_EQ(w->zoomY, 0.5);
  SctrlControl* c = Control(v, 0, 220, 0);
  ASSERT_TRUE(c && (c->state & SCT_VISIBLE));
  MeterState* m = GetTrackMeter(v, TrackOf(v, 0), 0);
  const COLORREF untouched = RGB(1, 2, 3);
  const int canvasWidth = static_cast<int>(w->width * w->zoomX) + 10;
  const int canvasHeight = static_cast<int>(w->height * w->zoomY) + 10;
  skintest::Canvas canvas(canvasWidth, canvasHeight, untouched);
  // The colour at a segment's zoomed centre.
  auto shown = [&](int i) {
    const RECT& r = m->segments[i].rect;
    return canvas.At(static_cast<int>(w->zoomX * (r.left + r.right) / 2),
                     static_cast<int>(w->zoomY * (r.top + r.bottom) / 2));
  };
  for (int tries = 0; tries < 1000; ++tries) {
    const DWORD before = GetTickCount();
    FeedMixerMeter(v, 0, 32767, 0);
    FeedMixerMeter(v, -1, 32767, 32767);
    DrawMixerMeters(v, canvas.dc(), 0, 0);
    if (GetTickCount() == before) break;
  }
  ASSERT_EQ(m->count, 20);
  // The master's two meters the same way, its peak displays at 0 dB.
  for (int side = 0; side < 2; ++side) {
    const MeterState* master = GetMasterMeter(v, side);
    ASSERT_EQ(master->count, 20);
    const RECT& r = master->segments[16].rect;
    EXPECT_EQ(canvas.At(static_cast<int>(w->zoomX * (r.left + r.right) / 2),
                        static_cast<int>(w->zoomY * (r.top + r.bottom) / 2)),
              RGB(255, 128, 0))
        << "master side " << side;
    EXPECT_STREQ(SctrlFind(w, 223, -1, side)->text, "0.0");
  }
  EXPECT_EQ(m->segments[19].rect.left, c->x + 1);  // the scale stands on the control
  EXPECT_EQ(m->segments[0].rect.bottom, c->y + c->height - 1);
  std::string lit;
  for (int i = 0; i < 20; ++i) {
    const MeterStateSegment& g = m->segments[i];
    lit += shown(i) == g.lit ? 'L' : shown(i) == g.dark ? 'd' : '?';
  }
  EXPECT_EQ(lit, "LLLLLLLLLLLLLLLLLddd");  // full scale is segment 16
  EXPECT_EQ(shown(16), RGB(255, 128, 0));
  EXPECT_EQ(shown(12), RGB(255, 255, 0));
  EXPECT_EQ(shown(9), RGB(0, 255, 0));
  EXPECT_EQ(shown(3), RGB(150, 210, 240));
  // Down to nothing: only what went out is drawn, dark.
  FillRectColor(canvas.dc(), 0, 0, canvasWidth, canvasHeight, untouched);
  m->level = 0;
  DrawMixerMeters(v, canvas.dc(), 0, 0);
  std::string after;
  for (int i = 0; i < 20; ++i) after += shown(i) == m->segments[i].dark ? 'd' : shown(i) == untouched ? '-' : '?';
  EXPECT_EQ(after, "-ddddddddddddddd----");
  // Painted whole: dark but the held peak.
  FillRectColor(canvas.dc(), 0, 0, canvasWidth, canvasHeight, untouched);
  const double zx = g_SkinZoomX, zy = g_SkinZoomY;
  g_SkinZoomX = g_SkinZoomY = w->zoomY;
  PaintMeterSegments(c, canvas.dc());
  g_SkinZoomX = zx, g_SkinZoomY = zy;
  std::string painted;
  for (int i = 0; i < 20; ++i)
    painted += shown(i) == m->segments[i].lit ? 'L' : shown(i) == m->segments[i].dark ? 'd' : '?';
  EXPECT_EQ(painted, "ddddddddddddddddLddd");
}

TEST_F(MixerWindowTest, SnapshotsAreNamedStoredOverAndDeleted) {
  ProjektInfo* v = Vip(2);
  ASSERT_EQ(ClickMixerSnapshot(v, 3, 0), 1);  // an empty slot stores
  EXPECT_EQ(GetMixerSnapshotName(v, 3), "Snap 4");
  EXPECT_TRUE(GetProjectFileState(v)->pf_Slots[3].ms_Flags & 1);
  EXPECT_STREQ(SctrlFind(GetMixerRoot(v), 608, -1, 3)->text, "Snap 4");
  // A used slot restores; Shift stores over it.
  TrackOf(v, 0)->si_Volume = 1000;
  ASSERT_EQ(ClickMixerSnapshot(v, 3, 0), 1);
  EXPECT_EQ(TrackOf(v, 0)->si_Volume, 32767);
  TrackOf(v, 0)->si_Volume = 1000;
  ASSERT_EQ(ClickMixerSnapshot(v, 3, 1), 1);
  TrackOf(v, 0)->si_Volume = 5;
  ASSERT_EQ(ClickMixerSnapshot(v, 3, 0), 1);
  EXPECT_EQ(TrackOf(v, 0)->si_Volume, 1000);
  DeleteMixerSnapshot(v, 3, 0);
  EXPECT_EQ(GetMixerSnapshotName(v, 3), "");
  EXPECT_FALSE(GetProjectFileState(v)->pf_Slots[3].ms_Flags & 1);
  EXPECT_STREQ(SctrlFind(GetMixerRoot(v), 608, -1, 3)->text, "");
}

// Both places for the scratch file of a snapshot made unusable for as long
// as it lives: the temporary folder's own folder and the configuration's
// Temp are plain files, so that no file can be made in either (not even by
// the superuser).
class NoScratchFolder {
 public:
  NoScratchFolder() : tmp_(std::getenv("TMPDIR")), temp_(host::ConfigFolder("Temp")) {
    const std::filesystem::path blocked = std::filesystem::path(tmp_) / "blocked";
    std::filesystem::create_directories(blocked);
    std::ofstream(blocked / ("vexiotone-" + std::to_string(::geteuid()))) << "x";
    std::filesystem::rename(temp_, temp_ + ".aside");
    std::ofstream(temp_) << "x";
    ::setenv("TMPDIR", blocked.c_str(), 1);
  }
  ~NoScratchFolder() {
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    std::filesystem::remove(temp_);
    std::filesystem::rename(temp_ + ".aside", temp_);
  }

 private:
  std::string tmp_, temp_;
};

TEST_F(MixerWindowTest, ASnapshotThatCannotBeWrittenIsReportedAndChangesNothing) {
  ProjektInfo* v = Vip(2);
  // Slot 2 holds a snapshot of the volume 1000; slot 4 is empty.
  TrackOf(v, 0)->si_Volume = 1000;
  ASSERT_EQ(ClickMixerSnapshot(v, 1, 0), 1);
  const struct {
    int slot, shift;
    const char* name;
    bool used;
    const char* message;
  } cases[] = {{3, 0, "", false, "The mixer snapshot 4 could not be stored."},
               {1, 1, "Snap 2", true, "The mixer snapshot 2 could not be stored."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TrackOf(v, 0)->si_Volume = 5;
    host::test::TakeMessageBoxRecords();
    host::test::PushMessageBoxAnswer(IDOK);
    {
      NoScratchFolder blocked;
      EXPECT_EQ(ClickMixerSnapshot(v, c.slot, c.shift), 0);
    }
    const auto boxes = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    const MixerSetupSlot& slot = GetProjectFileState(v)->pf_Slots[c.slot];
    EXPECT_EQ(GetMixerSnapshotName(v, c.slot), c.name);
    EXPECT_EQ((slot.ms_Flags & 1) != 0, c.used);
    EXPECT_STREQ(SctrlFind(GetMixerRoot(v), 608, -1, c.slot)->text, c.name);
    EXPECT_EQ(TrackOf(v, 0)->si_Volume, 5);  // the tracks are as they were
  }
  // The used slot still restores what it held before the failed store.
  ASSERT_EQ(ClickMixerSnapshot(v, 1, 0), 1);
  EXPECT_EQ(TrackOf(v, 0)->si_Volume, 1000);
}

TEST_F(MixerWindowTest, TheAutomationSwitchTurnsOnTheTracksEnvelopes) {
  ProjektInfo* v = Vip(3);
  SetMixerVip(v);
  TrackOf(v, 0)->si_Channels = 1;
  TrackOf(v, 1)->si_Channels = 2;
  const DWORD envelopes = TF_VOLUME_ENVELOPE | TF_PAN_ENVELOPE;
  struct Case {
    int track;
    float click;
    DWORD flags;
  } cases[] = {
      {0, 1.0f, TF_VOLUME_ENVELOPE},  // one channel: volume only
      {1, 1.0f, envelopes},           // two channels: panorama too
      {2, 0.0f, 0},                   // switched off: nothing turned on
  };
  for (const Case& c : cases) {
    SctrlControl* automation = Control(v, c.track, 305);
    ASSERT_NE(automation, nullptr);
    automation->onChange(automation, v, nullptr, c.track, 0, c.click);
    EXPECT_EQ(TrackOf(v, c.track)->si_Effects.te_Flags & STRIP_AUTOMATION, c.click > 0.5f ? STRIP_AUTOMATION : 0u);
    EXPECT_EQ(TrackOf(v, c.track)->si_TrackFlags & envelopes, c.flags) << c.track;
  }
  // While playing, the volume fader of a track under automation leaves the
  // word alone and lights the recording display; the release darkens it.
  SctrlControl* fader = Control(v, 1, 200);
  SctrlControl* display = SctrlFind(GetMixerRoot(v), 426, -1, -1);
  ASSERT_TRUE(fader && display && fader->onRelease);
  const LONG word = TrackOf(v, 1)->si_Volume;
  SetPlaying(1);
  fader->onChange(fader, v, nullptr, 1, 0, 0.2f);
  EXPECT_EQ(TrackOf(v, 1)->si_Volume, word);
  EXPECT_EQ(display->buttonState, 1);
  fader->onRelease(fader, v, nullptr, 1, 0, 0.2f);
  EXPECT_EQ(display->buttonState, 0);
  SetPlaying(0);
  fader->onChange(fader, v, nullptr, 1, 0, 0.2f);
  EXPECT_NE(TrackOf(v, 1)->si_Volume, word);
  // Beyond the tracks or without a mixer project: nothing.
  StartTrackAutomation(3);
  SetMixerVip(nullptr);
  TrackOf(v, 2)->si_Effects.te_Flags |= STRIP_AUTOMATION;
  StartTrackAutomation(2);
  EXPECT_EQ(TrackOf(v, 2)->si_TrackFlags & envelopes, 0u);
}

// The output mode follows the devices of the tracks that feed no bus: one
// device keeps every track through the master (mode 1, that device; the
// default output and an inactive track name none), two
// give the tracks their own devices (mode 2, the master's output stage
// bypassed, its flags 0x600 cleared).
TEST_F(MixerWindowTest, TheOutputModeFollowsTheTracksDevices) {
  ProjektInfo* v = Vip(3);
  ASSERT_EQ(ToggleMixerWindow(v), 1);
  MixerChannel& m = v->pi_Master;
  const struct {
    LONG devices[3];
    bool bus;  // track 3 feeds a bus
    LONG result, mode;
  } rows[] = {{{0, 0, 0}, false, 0, 1},  {{0, 1, 0}, false, -1, 2}, {{2, 2, 2}, false, 2, 1},
              {{0, 0, 1}, true, 0, 1},   {{1, 0, 0}, false, -1, 2}, {{1, 1, 1}, false, 1, 1},
              {{-1, 3, -2}, false, 3, 1}, {{-1, -1, -1}, false, -1, 1}};  // default output, inactive
  for (const auto& r : rows) {
    SCOPED_TRACE(r.devices[0] * 100 + r.devices[1] * 10 + r.devices[2]);
    for (int n = 0; n < 3; ++n) GetTrackRouting(TrackOf(v, n))->tr_Target = r.devices[n];
    if (r.bus) TrackOf(v, 2)->si_TrackKind |= ROUTE_TO_SUBMIX;
    else TrackOf(v, 2)->si_TrackKind &= ~static_cast<DWORD>(ROUTE_TO_SUBMIX);
    m.mc_Flags |= 0x600;
    EXPECT_EQ(CheckMixerOutputMode(v), r.result);
    EXPECT_EQ(v->pi_PlayDeviceMode, r.mode);
    EXPECT_EQ((m.mc_Flags & MC_OUTPUT_BYPASS) != 0, r.mode == 2);
    if (r.mode == 2) {
      EXPECT_EQ(m.mc_Flags & 0x600u, 0u);
    }
  }
  TrackOf(v, 2)->si_TrackKind &= ~static_cast<DWORD>(ROUTE_TO_SUBMIX);
  // Set by hand: the same flags; single output shows the master.
  ChangeMixerOutputMode(v, 1);
  EXPECT_EQ(v->pi_PlayDeviceMode, 2);
  EXPECT_TRUE(m.mc_Flags & MC_OUTPUT_BYPASS);
  ChangeMixerOutputMode(v, 0);
  EXPECT_EQ(v->pi_PlayDeviceMode, 1);
  EXPECT_FALSE(m.mc_Flags & MC_OUTPUT_BYPASS);
  EXPECT_TRUE(SctrlFind(GetMixerRoot(v), 210, kSctrlNoTrack, 0)->state & SCT_VISIBLE);
  ToggleMixerWindow(v);
}

// The mode as the mixer shows it: the project's multi-output display bit
// with the Multicard lamp 424, and a surround group 705 (a skin's; the
// built-in layout has none) hidden with its button 425 at 0, the tail and
// the window closing the gap it leaves. Hiding the master hides it too.
TEST_F(MixerWindowTest, TheOutputModeLightsTheMulticardLampAndHidesTheSurroundGroup) {
  ProjektInfo* v = Vip(3);
  ASSERT_EQ(ToggleMixerWindow(v), 1);
  SctrlControl* root = GetMixerRoot(v);
  SctrlControl* tail = GetMixerPart(root, 703);
  SctrlControl* master = GetMixerPart(root, 702);
  SctrlControl* lamp = SctrlFind(root, 424, -1, -1);
  ASSERT_TRUE(tail && master && lamp);
  EXPECT_TRUE(lamp->state & SCT_VISIBLE);
  EXPECT_EQ(lamp->buttonFlags & 32, 32u) << "a click does not change it";
  // A surround group of 60 pixels between the master and the tail.
  constexpr int kSurround = 60;
  SctrlControl* surround = SctrlCreateChild(root, SCTRL_GROUP, tail->relX, 0, kSurround, 100);
  ASSERT_NE(surround, nullptr);
  SctrlSetId(surround, 705, kSctrlNoTrack, 0);
  surround->state |= SCT_SHOWN | SCT_VISIBLE;
  SctrlControl* button = SctrlCreateChild(surround, SCTRL_BUTTON, 5, 5, 20, 15);
  SctrlSetId(button, 425, kSctrlNoTrack, 0);
  SctrlMoveSection(tail, kSurround, 0, -1, 0);
  SctrlSetSize(root, root->width + kSurround, root->height);
  auto showSurround = [&] {
    if (surround->state & SCT_SHOWN) return;
    surround->state |= SCT_SHOWN;
    SctrlMoveSection(surround, kSurround, 0, 1, 0);
    SctrlMoveSection(tail, kSurround, 0, -1, 0);
    SctrlSetSize(root, root->width + kSurround, root->height);
  };
  const struct {
    const char* step;
    int multi;      // -1: the master hidden instead
    bool surround;  // the surround group shown before the step
    LONG mode, display;
    int shift;  // of the tail and the window's width
  } rows[] = {
      {"multi", 1, true, 2, 1, -kSurround},
      {"multi again", 1, false, 2, 1, 0},
      {"single", 0, true, 1, 0, -kSurround},
      {"single again", 0, false, 1, 0, 0},
      {"multi without surround", 1, false, 2, 1, 0},
      {"the master hidden", -1, true, 2, 1, -kSurround - master->width},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.step);
    if (r.surround) showSurround();
    button->buttonState = 1;
    const int tailX = tail->x, width = root->width;
    if (r.multi >= 0) ChangeMixerOutputMode(v, r.multi);
    else HideMixerMaster(v, 1);
    EXPECT_EQ(v->pi_PlayDeviceMode, r.mode);
    EXPECT_EQ(GetProjectFileState(v)->pf_MultiOutputDisplay, r.display);
    EXPECT_EQ(lamp->buttonState, r.display);
    EXPECT_FALSE(surround->state & (SCT_SHOWN | SCT_VISIBLE));
    EXPECT_EQ(button->buttonState, r.surround ? 0 : 1) << "425 set to 0 only where the group was hidden";
    EXPECT_EQ(tail->x - tailX, r.shift);
    EXPECT_EQ(root->width - width, r.shift);
    EXPECT_TRUE(r.multi < 0 || (master->state & SCT_SHOWN)) << "the output mode leaves a shown master";
  }
  ToggleMixerWindow(v);
}

// The mix record of a track by its number; a number past the tracks gives
// none and an entry in the crash log.
TEST_F(MixerWindowTest, ThePartGroupsAreFoundThroughTheProjectTheWindowShows) {
  ProjektInfo* v = Vip(4);
  SctrlControl* root = GetMixerRoot(v);
  ASSERT_NE(root, nullptr);
  const struct {
    int id, kind;  // kind 0: no part
  } rows[] = {{700, SCTRL_GROUP_NAV}, {701, SCTRL_GROUP_STRIPS}, {702, SCTRL_GROUP_NAV}, {703, SCTRL_GROUP_NAV},
              {699, 0},  {704, 0},  {707, 0},  {0, 0}};
  for (const auto& r : rows) {
    SctrlControl* part = GetMixerPart(root, r.id);
    if (!r.kind) {
      EXPECT_EQ(part, nullptr) << r.id;
      continue;
    }
    ASSERT_NE(part, nullptr) << r.id;
    EXPECT_EQ(part->id, r.id);
    EXPECT_EQ(part->kind, r.kind) << r.id;
    EXPECT_EQ(part->parent, root) << r.id;
    EXPECT_EQ(part, SctrlFind(root, r.id, -1, -1)) << r.id;
  }
  // Another window showing the same project reaches the same parts; a window
  // without a project, or whose virtual project has no mixer, none.
  SctrlControl* other = skintest::NewWindow(100, 100);
  other->projectSource = 1;
  other->project = v;
  EXPECT_EQ(GetMixerPart(other, 702), SctrlFind(root, 702, -1, -1));
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = 2;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Bits = 16;
  std::strcpy(params.pp_Name, "plain");
  ProjektInfo* bare = CreateProjekt(&params);
  ASSERT_NE(bare, nullptr);
  other->project = bare;
  EXPECT_EQ(GetMixerPart(other, 700), nullptr);
  other->projectSource = 0;
  other->project = v;
  EXPECT_EQ(GetMixerPart(other, 700), nullptr);
  EXPECT_EQ(GetMixerPart(nullptr, 700), nullptr);
  SctrlDestroy(other);
}

TEST_F(MixerWindowTest, ThePartsBackgroundIsDrawnFromTheMixerOfTheWindowsProject) {
  ProjektInfo* v = Vip(4);
  SctrlControl* root = GetMixerRoot(v);
  ASSERT_NE(root, nullptr);
  const std::string folder = dir_ + "/";
  skintest::WriteBmp(folder + "head.bmp", 10, 20, [](int, int) { return RGB(200, 0, 0); });
  skintest::WriteBmp(folder + "track.bmp", 10, 20, [](int, int) { return RGB(0, 200, 0); });
  SkinBitmapList list{};
  InitSkinBitmapList(&list, folder.c_str());
  SctrlControl* head = GetMixerPart(root, 700);
  SctrlControl* tracks = GetMixerPart(root, 701);
  ASSERT_TRUE(head && tracks);
  SkinBitmap* kept[2] = {head->bitmaps[0], tracks->bitmaps[0]};
  const DWORD states[2] = {head->state, tracks->state};
  head->bitmaps[0] = LoadSkinBitmap(&list, "head.bmp", 0);
  tracks->bitmaps[0] = LoadSkinBitmap(&list, "track.bmp", 0);
  ASSERT_TRUE(head->bitmaps[0] && tracks->bitmaps[0]);
  head->state |= SCT_SHOWN;
  tracks->state |= SCT_SHOWN;
  // A window of its own with no controls: what it draws is the background.
  SctrlControl* w = skintest::NewWindow(head->x + tracks->x + 4 * g_MixerGeometry.trackWidth, 40);
  w->backgroundMode = 3;
  w->columnsVisible = 4;  // two strip pairs
  const int trackWidth = g_MixerGeometry.trackWidth;
  const struct {
    int source;
    ProjektInfo* project;
    bool drawn;
  } rows[] = {{1, v, true}, {0, v, false}, {1, nullptr, false}};
  for (const auto& r : rows) {
    w->projectSource = r.source;
    w->project = r.project;
    skintest::Canvas c(w->width, 40);
    w->paintDC = c.dc();
    w->dirtyAll = 1;
    SctrlPaint(w);
    const COLORREF none = RGB(1, 2, 3);
    EXPECT_EQ(c.At(head->x + 1, head->y + 5), r.drawn ? RGB(200, 0, 0) : none) << r.source;
    EXPECT_EQ(c.At(tracks->x + 1, tracks->y + 5), r.drawn ? RGB(0, 200, 0) : none) << r.source;
    EXPECT_EQ(c.At(tracks->x + trackWidth + 1, tracks->y + 5), r.drawn ? RGB(0, 200, 0) : none) << r.source;
    EXPECT_EQ(c.At(tracks->x + 2 * trackWidth + 1, tracks->y + 5), none) << r.source;
    w->paintDC = nullptr;
  }
  SctrlDestroy(w);
  head->bitmaps[0] = kept[0];
  tracks->bitmaps[0] = kept[1];
  head->state = states[0];
  tracks->state = states[1];
  FreeSkinBitmapList(&list);
}

TEST_F(MixerWindowTest, ThePartsBackgroundDrawsEveryMasterColumnTheEmptyColumnsAndGradientBandsPerPart) {
  ProjektInfo* v = Vip(4);
  SctrlControl* root = GetMixerRoot(v);
  ASSERT_NE(root, nullptr);
  const std::string folder = dir_ + "/";
  skintest::WriteBmp(folder + "master.bmp", 10, 20, [](int, int) { return RGB(0, 0, 200); });
  skintest::WriteBmp(folder + "empty.bmp", 10, 20, [](int, int) { return RGB(200, 200, 0); });
  skintest::WriteBmp(folder + "half.bmp", 10, 20, [](int, int) { return RGB(200, 0, 200); });
  SkinBitmapList list{};
  InitSkinBitmapList(&list, folder.c_str());
  SctrlControl* head = GetMixerPart(root, 700);
  SctrlControl* tracks = GetMixerPart(root, 701);
  SctrlControl* master = GetMixerPart(root, 702);
  ASSERT_TRUE(head && tracks && master);
  SkinBitmap* kept[3] = {master->bitmaps[0], tracks->bitmaps[1], tracks->bitmaps[2]};
  master->bitmaps[0] = LoadSkinBitmap(&list, "master.bmp", 0);
  tracks->bitmaps[1] = LoadSkinBitmap(&list, "empty.bmp", 0);
  tracks->bitmaps[2] = LoadSkinBitmap(&list, "half.bmp", 0);
  ASSERT_TRUE(master->bitmaps[0] && tracks->bitmaps[1] && tracks->bitmaps[2]);
  const int trackWidth = g_MixerGeometry.trackWidth, masterWidth = g_MixerGeometry.masterWidth;
  const COLORREF none = RGB(1, 2, 3), black = RGB(0, 0, 0);
  // A window of its own with no controls: what it draws is the background.
  SctrlControl* w = skintest::NewWindow(master->x + 3 * masterWidth, 600);
  w->projectSource = 1;
  w->project = v;
  auto paint = [&](skintest::Canvas& c) {
    w->paintDC = c.dc();
    w->dirtyAll = 1;
    SctrlPaint(w);
    w->paintDC = nullptr;
  };
  // The master part once, and once more per further master column.
  w->backgroundMode = 3;
  {
    skintest::Canvas c(w->width, 600);
    paint(c);
    EXPECT_EQ(c.At(master->x + 1, master->y + 5), RGB(0, 0, 200));
    EXPECT_EQ(c.At(master->x + masterWidth + 1, master->y + 5), none);
  }
  SctrlControl* second = SctrlCreateChild(master, SCTRL_GROUP, 0, 0, masterWidth, 100);
  SctrlSetId(second, 707, 8193, 0);
  AddMasterColumns(v, 0);
  ASSERT_EQ(GetMixerMasterColumns(root), 2);
  {
    skintest::Canvas c(w->width, 600);
    paint(c);
    EXPECT_EQ(c.At(master->x + 1, master->y + 5), RGB(0, 0, 200));
    EXPECT_EQ(c.At(master->x + masterWidth + 1, master->y + 5), RGB(0, 0, 200));
    EXPECT_EQ(c.At(master->x + 2 * masterWidth + 1, master->y + 5), none);
  }
  // The empty columns of the mixer window in modes 0 and 2: slot 1 for each
  // pair without strips, slot 2 for the pair an odd count fills by half.
  const COLORREF E = RGB(200, 200, 0), H = RGB(200, 0, 200);
  SkinBitmap* emptyPicture = tracks->bitmaps[1];
  const struct {
    int mode, kind, strips, columns;
    bool empty;         // the track part has its empty column (slot 1)
    COLORREF pairs[4];  // the picture at each strip pair
  } rows[] = {
      {0, SCTRL_EMBEDDED_WINDOW, 3, 8, true, {black, H, E, E}},
      {2, SCTRL_EMBEDDED_WINDOW, 4, 8, true, {none, none, E, E}},
      {0, SCTRL_EMBEDDED_WINDOW, 1, 2, true, {H, black, black, black}},
      {0, SCTRL_EMBEDDED_WINDOW, 0, 4, true, {E, E, black, black}},
      {0, SCTRL_EMBEDDED_WINDOW, 8, 8, true, {black, black, black, black}},
      {0, SCTRL_EMBEDDED_WINDOW, 3, 8, false, {black, black, black, black}},
      {0, SCTRL_WINDOW, 3, 8, true, {black, black, black, black}},
      // Mode 3 draws no empty columns; the two master columns stand beside the strips.
      {3, SCTRL_EMBEDDED_WINDOW, 3, 8, true, {none, none, RGB(0, 0, 200), RGB(0, 0, 200)}},
  };
  for (const auto& r : rows) {
    w->backgroundMode = r.mode;
    w->kind = r.kind;
    w->scrollRange = r.strips;
    w->columnsVisible = r.columns;
    tracks->bitmaps[1] = r.empty ? emptyPicture : nullptr;
    skintest::Canvas c(w->width, 600);
    paint(c);
    for (int pair = 0; pair < 4; ++pair)
      EXPECT_EQ(c.At(tracks->x + pair * trackWidth, tracks->y + 6), r.pairs[pair])
          << "mode " << r.mode << ", " << r.strips << " strips of " << r.columns << ", pair " << pair;
    // One pixel to the left of the strips' origin and five below the part's top.
    if (r.pairs[1] == H) {
      EXPECT_EQ(c.At(tracks->x + trackWidth - 1, tracks->y + 5), H);
      EXPECT_NE(c.At(tracks->x + trackWidth - 2, tracks->y + 5), H);
      EXPECT_NE(c.At(tracks->x + trackWidth - 1, tracks->y + 4), H);
    }
  }
  tracks->bitmaps[1] = emptyPicture;
  w->kind = SCTRL_WINDOW;
  // The gradient: each part in its bands; hidden sections leave theirs out.
  w->backgroundMode = 8;
  const COLORREF aux = RGB(100, 0, 0), eq = RGB(0, 100, 0), vol = RGB(0, 0, 100), right = RGB(100, 100, 0);
  const COLORREF pairs[4] = {aux, eq, vol, right};
  for (int i = 0; i < 8; ++i) w->gradient[i] = pairs[i / 2];
  SctrlControl* tail = GetMixerPart(root, 703);
  ASSERT_NE(tail, nullptr);
  const struct {
    DWORD hidden;
    int source, columns;
    bool headShown;
    COLORREF headAt[3];    // at y 94, 325, 327: the last rows a band of 96 and one of 231 fill, the third band
    COLORREF masterAt[3];  // at y 10, 139, 386
    COLORREF trackEdge;    // 2 pixels left of the track part
    COLORREF tailAt;
  } grads[] = {
      {0, 1, 4, true, {aux, eq, vol}, {aux, eq, vol}, aux, right},
      {1, 1, 4, true, {aux, eq, vol}, {aux, eq, vol}, aux, right},
      {2, 1, 4, true, {eq, vol, vol}, {aux, eq, eq}, eq, right},
      {4, 1, 4, true, {aux, vol, vol}, {aux, eq, vol}, aux, right},
      {6, 1, 4, true, {vol, vol, vol}, {aux, eq, eq}, vol, right},
      {0, 1, 0, false, {none, none, none}, {aux, eq, vol}, none, right},
      {0, 1, 4, false, {none, none, none}, {aux, eq, vol}, aux, right},
      // A window that shows no mixer: the bands over its whole width.
      {6, 0, 4, true, {aux, eq, vol}, {aux, eq, vol}, aux, eq},
  };
  const DWORD headState = head->state;
  for (const auto& g : grads) {
    w->editFlags = g.hidden;
    w->projectSource = g.source;
    w->columnsVisible = g.columns;
    head->state = g.headShown ? (headState | SCT_SHOWN) : (headState & ~SCT_SHOWN);
    skintest::Canvas c(w->width, 600);
    paint(c);
    const int ys[3] = {94, 325, 327}, ms[3] = {10, 139, 386};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(c.At(head->x + 5, head->y + ys[i]), g.headAt[i]) << g.hidden << " " << g.source << " head " << i;
      EXPECT_EQ(c.At(master->x + 5, master->y + ms[i]), g.masterAt[i]) << g.hidden << " " << g.source << " master " << i;
    }
    EXPECT_EQ(c.At(tracks->x - 2, tracks->y + 10), g.trackEdge) << g.hidden << " " << g.columns << " " << g.headShown;
    EXPECT_EQ(c.At(tail->x + 5, tail->y + 300), g.tailAt) << g.hidden << " " << g.source;
  }
  head->state = headState;
  w->editFlags = 0;
  SctrlDestroy(w);
  SctrlDestroy(second);
  master->bitmaps[0] = kept[0];
  tracks->bitmaps[1] = kept[1];
  tracks->bitmaps[2] = kept[2];
  FreeSkinBitmapList(&list);
}

TEST_F(MixerWindowTest, MixRecordsAreFoundByTrackNumber) {
  ProjektInfo* v = Vip(3);
  ClearCrashLog();
  for (int n = 0; n < 3; ++n) EXPECT_EQ(GetMixTrackPtr(v, n), &TrackOf(v, n)->si_Effects) << n;
  EXPECT_EQ(CrashLog().find("GetMixTrackPtr"), std::string::npos);
  for (int n : {3, -1}) {
    ClearCrashLog();
    EXPECT_EQ(GetMixTrackPtr(v, n), nullptr) << n;
    EXPECT_NE(CrashLog().find("GetMixTrackPtr fails!"), std::string::npos) << n;
  }
  EXPECT_EQ(GetMixTrackPtr(nullptr, 0), nullptr);
}

TEST_F(MixerWindowTest, HeldFadersWriteTheirEnvelopesAndOthersFollowThem) {
  ProjektInfo* v = Vip(5);
  v->pi_Length = 100000;
  for (int n = 0; n < 5; ++n) {
    SampleInfo* t = TrackOf(v, n);
    t->si_Channels = 2;
    t->si_Volume = 0;  // -6 dB
    t->si_Pan = 0;
    // Track 3 has no automation, track 4 no envelopes.
    if (n != 4) t->si_TrackFlags |= TF_VOLUME_ENVELOPE | TF_PAN_ENVELOPE;
    if (n != 3) t->si_Effects.te_Flags |= STRIP_AUTOMATION;
  }
  AudioOutUnit unit{};
  unit.pu_Project = v;
  unit.pu_Frames = 1000;
  unit.pu_StartPosition = 0;
  unit.pu_PlayEnd = 100000;
  SctrlControl* fader0 = Control(v, 0, 200);
  SctrlControl* pan0 = Control(v, 0, 201);
  SctrlControl* fader1 = Control(v, 1, 200);
  SctrlControl* fader2 = Control(v, 2, 200);
  SctrlControl* fader3 = Control(v, 3, 200);
  // Left alone, the controls show the flat envelopes at the track's level:
  // -6 dB is step 72; the centre 0.5. Tracks 3 and 4 keep theirs.
  SctrlControl* fader4 = Control(v, 4, 200);
  SctrlControl* pan4 = Control(v, 4, 201);
  fader3->value = fader4->value = pan4->value = 0.125;
  FollowMixerAutomation(&unit, 1000);
  EXPECT_DOUBLE_EQ(fader0->value, 72 / 110.0);
  EXPECT_DOUBLE_EQ(pan0->value, 0.5);
  for (SctrlControl* c : {fader3, fader4, pan4}) EXPECT_DOUBLE_EQ(c->value, 0.125);
  // Track 0's fader pressed at step 62 (-8 dB) and its pan knob at 0.25;
  // track 1's fader in the link group of the captured fader; track 2's
  // selected while the window has a captured control.
  fader0->value = 62.5 / 110.0;
  fader0->state |= SCT_PRESSED;
  pan0->value = 0.25;
  pan0->state |= SCT_PRESSED;
  fader0->window->captured = fader0;
  fader0->linkGroup = fader1->linkGroup = 77;
  fader1->value = 90 / 110.0;
  fader2->value = 0.0;
  fader2->style |= SCS_SELECTED;
  FollowMixerAutomation(&unit, 2000);
  struct Case {
    int track;
    LONG kind, value;
  } written[] = {
      {0, ENV_VOLUME, -6679},     // step 62
      {0, ENV_PANORAMA, 16384},   // 32768 - 0.25 x 65536
      {1, ENV_VOLUME, 32767},     // step 90, 0 dB
      {2, ENV_VOLUME, -32748},    // step 0, -70 dB
  };
  for (const Case& c : written) {
    const LONG at = c.kind == ENV_VOLUME ? VolumeEnvelopeValueAt(v, TrackOf(v, c.track), 2000)
                                         : PanoramaEnvelopeValueAt(v, TrackOf(v, c.track), 2000);
    EXPECT_EQ(at, c.value) << c.track << " " << c.kind;
  }
  EXPECT_DOUBLE_EQ(fader0->value, 62.5 / 110.0);  // a held fader is not moved
  auto points = [&](int n, LONG kind) {
    int count = 0;
    for (auto* p = FirstEntry<RubberListEntry>(&TrackOf(v, n)->si_Envelopes[kind].er_Points); p; p = NextEntry(p))
      ++count;
    return count;
  };
  EXPECT_EQ(points(3, ENV_VOLUME), 0);
  EXPECT_EQ(points(1, ENV_PANORAMA), 0);  // not in the captured fader's link group
  // Let go: at the written point the controls follow the envelope again
  // (-6679 reads back as step 61: the two laws are not inverses).
  for (SctrlControl* c : {fader0, pan0, fader1, fader2}) c->state &= ~SCT_PRESSED, c->style &= ~SCS_SELECTED;
  fader0->window->captured = nullptr;
  FollowMixerAutomation(&unit, 2000);
  EXPECT_DOUBLE_EQ(fader0->value, 61 / 110.0);
  EXPECT_DOUBLE_EQ(pan0->value, 0.25);
  EXPECT_DOUBLE_EQ(fader1->value, 90 / 110.0);
  EXPECT_DOUBLE_EQ(fader2->value, 0.0);  // step -20 at most down to the fader's end
  // A captured control outside any link group holds no other control.
  fader1->linkGroup = 0;
  fader0->window->captured = Control(v, 3, 201);
  Control(v, 3, 201)->linkGroup = 0;
  FollowMixerAutomation(&unit, 3000);
  EXPECT_EQ(points(1, ENV_VOLUME), 1);
}

}  // namespace
