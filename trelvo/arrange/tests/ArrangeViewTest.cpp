// The picture of a project window: object geometry and label line, handles
// and lock marks, header texts and faders, the title text, ruler markers,
// the time grid and scales, range commands and the scroll bar rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/gdi/tests/GdiTestSupport.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/tests/SkinTestSupport.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/NumberFormat.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/AudioEffects/ObjectEffects.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/engine/ObjectRender.h"
#include "trelvo/media/FilterGraphs.h"
#include "trelvo/store/Memory.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/FadeCurves.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/arrange/ObjectHandles.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/RulerMarks.h"
#include "trelvo/arrange/ScrollZoom.h"
#include "trelvo/arrange/TimeGrid.h"
#include "trelvo/arrange/TitleText.h"
#include "trelvo/arrange/TrackHeaders.h"
#include "trelvo/arrange/WaveformPainter.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/store/ViewMapping.h"

namespace {

class ArrangeViewTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    savedDef1_ = g_Settings.ObjectDef1;
  }
  void TearDown() override {
    g_Settings.ObjectDef1 = savedDef1_;
    DeriveObjectSizeSets();
    ArrangeFixture::TearDown();
  }
  void UseDrawMode(DWORD def1) {
    g_Settings.ObjectDef1 = def1;
    DeriveObjectSizeSets();
  }
  static DisplayInfo Lane(LONG left, LONG top, LONG width, LONG height, LONG first, LONG last) {
    DisplayInfo di{};
    di.di_Left = left;
    di.di_Top = top;
    di.di_Width = width;
    di.di_Height = height;
    di.di_TopValue = 32767;
    di.di_BottomValue = -32768;
    di.di_FirstSample = first;
    di.di_LastSample = last;
    return di;
  }
  // Pixels of a column (or row) that differ from white.
  static int Inked(const gditest::DibDC& c, LONG x0, LONG y0, LONG x1, LONG y1) {
    int n = 0;
    for (LONG x = x0; x < x1; ++x)
      for (LONG y = y0; y < y1; ++y) n += GetPixel(c.dc(), x, y) != RGB(255, 255, 255);
    return n;
  }
  static void White(gditest::DibDC& c, LONG w, LONG h) {
    RECT all{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(c.dc(), &all, b);
    DeleteObject(b);
  }
  DWORD savedDef1_ = 0;
};

// ---- Crossfade geometry ------------------------------------------------------------------------

TEST_F(ArrangeViewTest, CrossfadedObjectsCarryOverlapBitsAndPlainOverlapsNone) {
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* a = AddObject(t, 0, 50000);
  PlayListEntry* b = AddObject(t, 40000, 90000, 1000, OF_CROSSFADE);
  b->ple_FadeInLength = 10000;
  UpdateTrackOverlaps(vip, t);
  EXPECT_TRUE(a->ple_KindFlags & OV_OVERLAPPED_AT_END);
  EXPECT_TRUE(b->ple_KindFlags & OV_OVERLAPPED_AT_START);
  EXPECT_FALSE(a->ple_KindFlags & OV_OVERLAPPED_AT_START);
  EXPECT_EQ(a->ple_ObjectIndex, 1);
  EXPECT_EQ(b->ple_ObjectIndex, 0);
  // The same overlap without the shape flag: the first ends where the
  // second starts, no bits.
  b->ple_Flags &= ~static_cast<DWORD>(OF_CROSSFADE);
  UpdateTrackOverlaps(vip, t);
  EXPECT_EQ(a->ple_DrawEnd, 40000);
  EXPECT_FALSE(a->ple_KindFlags & OV_OVERLAPPED_AT_END);
  EXPECT_FALSE(b->ple_KindFlags & OV_OVERLAPPED_AT_START);
}

TEST_F(ArrangeViewTest, CrossfadeShowsBothFadeLinesInTheOverlap) {
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* a = AddObject(t, 0, 60000);
  PlayListEntry* b = AddObject(t, 40000, 100000, 1000, OF_CROSSFADE);
  a->ple_FadeOutLength = 20000;
  b->ple_FadeInLength = 20000;
  UpdateTrackOverlaps(vip, t);
  gditest::DibDC c(200, 100);
  White(c, 200, 100);
  DisplayInfo di = Lane(0, 0, 200, 80, 0, 100000);
  DrawObjectFades(vip, t, &di, c.dc(), a);
  DrawObjectFades(vip, t, &di, c.dc(), b);
  // In the middle of the overlap (x 100) the falling and the rising slope
  // cross: one dark column with ink in its upper and lower part; outside
  // the fades, no slope.
  const LONG top = GetObjectTopY(vip, t, &di, a), bottom = ValueToPixel(&di, -32768.0f);
  int upper = 0, lower = 0;
  for (LONG x = 82; x < 118; ++x) {
    upper += Inked(c, x, top + 2, x + 1, (top + bottom) / 2 - 4) > 0;
    lower += Inked(c, x, (top + bottom) / 2 + 4, x + 1, bottom) > 0;
  }
  EXPECT_GT(upper, 20);
  EXPECT_GT(lower, 20);
  EXPECT_EQ(Inked(c, 20, top + 2, 60, bottom), 0);
}

// ---- Label line --------------------------------------------------------------------------------

TEST_F(ArrangeViewTest, LabelPartsInOrderAndOnlyInLanesHigherThanTenPixels) {
  UseDrawMode(0x2 | 0x4 | 0x8);
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* o = AddObject(t, 0, 90000, 1000, OF_MUTE_LEFT | OF_NO_EFFECTS, 7);
  std::strcpy(o->ple_Name, "Take");
  o->ple_Pitch = 2.0f;
  const std::vector<ObjectLabelPart> parts = ObjectLabelParts(vip, o);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].text, " Take ");
  EXPECT_EQ(parts[0].background, 0xE1FFFFu);
  EXPECT_EQ(parts[1].text, std::string(" ") + wave_->pi_Name + " ");
  EXPECT_EQ(parts[2].text, " Pitch MuL NoFX ");
  EXPECT_EQ(parts[2].background, 0xFFF0F0u);
  EXPECT_EQ(parts[3].text, " Group7 ");
  EXPECT_EQ(parts[3].gap, 2);

  struct Case {
    LONG height;
    int drawn;
  } cases[] = {{10, 0}, {11, 2}, {40, 2}};
  UseDrawMode(0x2);
  for (const Case& k : cases) {
    gditest::DibDC c(400, 60);
    White(c, 400, 60);
    DisplayInfo di = Lane(0, 2, 400, k.height, 0, 100000);
    EXPECT_EQ(DrawObjectLabels(vip, t, &di, o, c.dc(), 90000, TRUE), k.drawn) << k.height;
    if (k.drawn && k.height == 40) {
      // The label's background row starts at lane bottom - 14.
      const LONG y = di.di_Top + di.di_Height - kLabelLineOffset;
      const LONG x = SampleToPixel(&di, 0) + HandleSize(vip) + 2;
      EXPECT_EQ(GetPixel(c.dc(), x, y), static_cast<COLORREF>(0xE1FFFF));
      EXPECT_NE(GetPixel(c.dc(), x, y - 1), static_cast<COLORREF>(0xE1FFFF));
    }
  }
  // A label on an object too narrow for it: nothing, and no endless
  // shortening of an empty text.
  gditest::DibDC c(400, 60);
  DisplayInfo di = Lane(0, 2, 400, 40, 0, 100000);
  EXPECT_EQ(DrawObjectLabels(vip, t, &di, o, c.dc(), 500, TRUE), 0);
  EXPECT_EQ(DrawLabelText(vip, c.dc(), 0, 0, "", 0, 0, 0, 0).cx, 0);
  EXPECT_EQ(DrawLabelText(vip, c.dc(), 0, 0, "Name", 0, 0, 0, 0).cx, 0);
}

// The property part names the object's working effects (by their short
// names, bypassed and switched-off ones left out, none with the effects
// disabled), a panorama away from neutral and a working plug-in chain.
TEST_F(ArrangeViewTest, PropertyLabelsNameEffectsPanoramaAndPlugIns) {
  UseDrawMode(0);
  ProjektInfo* vip = MakeVip(1);
  PlayListEntry* o = AddObject(Track(vip, 0), 0, 90000, 1000, 0);
  EXPECT_TRUE(ObjectLabelParts(vip, o).empty());
  static constexpr LONG kTypes[4] = {101, 81, 24, 192};
  o->ple_FXChainCount = 1;
  o->ple_FXChains = static_cast<CAudioEffChain**>(MyGlobalAlloc(sizeof(CAudioEffChain*), 27, 0));
  ASSERT_NE(o->ple_FXChains, nullptr);
  o->ple_FXChains[0] = CreateAudioEffChain(kTypes, 4);
  ASSERT_NE(o->ple_FXChains[0], nullptr);
  ASSERT_NE(o->ple_FXChains[0]->GetEffectAt(2), nullptr);
  // EQ and compressor on, the compressor bypassed; the reverb stays off
  // (as made), the volume stage has no short name.
  o->ple_FXChains[0]->GetEffectAt(0)->SwitchOn(TRUE, FALSE, FALSE);
  o->ple_FXChains[0]->GetEffectAt(1)->SwitchOn(TRUE, FALSE, FALSE);
  o->ple_FXChains[0]->GetEffectAt(1)->SwitchBypass(TRUE, FALSE, FALSE);
  auto properties = [&] {
    const std::vector<ObjectLabelPart> parts = ObjectLabelParts(vip, o);
    return parts.empty() ? std::string() : parts.back().text;
  };
  EXPECT_EQ(properties(), " EQ ");
  ASSERT_TRUE(SetObjectPanorama(o, 0.5f, 0.0f));
  EXPECT_EQ(properties(), " EQ Pan ");
  // In the two-channel mode neutral is -1 and +1.
  o->ple_Flags2 |= OBJ_CHANNEL_GAINS;
  ASSERT_TRUE(SetObjectPanorama(o, -1.0f, 1.0f));
  EXPECT_EQ(properties(), " EQ ");
  ASSERT_TRUE(SetObjectPanorama(o, -0.5f, 1.0f));
  EXPECT_EQ(properties(), " EQ Pan ");
  ASSERT_TRUE(SetObjectPanorama(o, -1.0f, 1.0f));
  FilterGraph graph;
  o->ple_FilterGraph = &graph;
  EXPECT_EQ(properties(), " EQ DirX ");
  o->ple_Flags2 |= OBJ_PLUGINS_BYPASSED;
  EXPECT_EQ(properties(), " EQ ");
  o->ple_FilterGraph = nullptr;
  o->ple_Flags |= OF_NO_EFFECTS;
  EXPECT_EQ(properties(), " NoFX ");
  FreeObjectFXChain(o);
}

// A red end-mark object: its right edge in red and, where there is room, a
// white square at the top right corner holding a red disc.
TEST_F(ArrangeViewTest, InTheRatioHandlesModeAnOverlappedObjectKeepsItsRightEdge) {
  UseDrawMode(0);
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* a = AddObject(t, 0, 60000);
  AddObject(t, 40000, 100000);
  UpdateTrackOverlaps(vip, t);
  const DisplayInfo di = Lane(0, 0, 400, 80, 0, 100000);
  const LONG xb = SampleToPixel(&di, 60000);
  for (bool ratio : {false, true}) {
    SCOPED_TRACE(ratio);
    t->si_TrackFlags = ratio ? (t->si_TrackFlags | TF_RATIO_HANDLES) : (t->si_TrackFlags & ~TF_RATIO_HANDLES);
    gditest::DibDC c(400, 80);
    White(c, 400, 80);
    DrawObjectFrame(vip, t, &di, a, c.dc(), 0, 60000, 0, 32767);
    // The right edge's column between the top and bottom lines.
    EXPECT_EQ(GetPixel(c.dc(), xb, 40) == RGB(0, 0, 0), ratio);
  }
}

TEST_F(ArrangeViewTest, RedEndMarkObjects) {
  UseDrawMode(0x1);
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* o = AddObject(t, 0, 50000, 0, 0);
  o->ple_KindFlags |= OV_RED_END_MARK;
  gditest::DibDC c(200, 60);
  White(c, 200, 60);
  DisplayInfo di = Lane(0, 2, 200, 40, 0, 100000);
  DrawObjectFrame(vip, t, &di, o, c.dc(), 0, 50000, 0, 32767);
  DrawObjectLabels(vip, t, &di, o, c.dc(), 50000, FALSE);
  const LONG xr = SampleToPixel(&di, 50000);
  EXPECT_EQ(GetPixel(c.dc(), xr, di.di_Top + 20), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc(), xr - 6, di.di_Top + 6), RGB(255, 0, 0));  // the disc
  EXPECT_EQ(GetPixel(c.dc(), xr - 11, di.di_Top + 1), RGB(255, 255, 255));
  // The square needs more than 12 pixels besides the handle zones (two of
  // 5 pixels and 6 more): 24 pixels are enough, 23 are not.
  for (LONG pixels : {23, 24}) {
    White(c, 200, 60);
    PlayListEntry* narrow = AddObject(t, 60000, 60000 + pixels * 500, 0, 0);
    narrow->ple_KindFlags |= OV_RED_END_MARK;
    DrawObjectLabels(vip, t, &di, narrow, c.dc(), narrow->ple_EndZeit, FALSE);
    EXPECT_EQ(Inked(c, 0, 0, 200, 60) > 0, pixels == 24) << pixels;
  }
}

// A shaped fade is drawn along its curve, a plain one as a straight slope:
// the two pictures differ only over the fade.
TEST_F(ArrangeViewTest, ShapedFadesFollowTheirCurve) {
  UseDrawMode(0x1);
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* o = AddObject(t, 0, 80000, 0, 0);
  o->ple_FadeInLength = o->ple_DrawFadeIn = 40000;
  DisplayInfo di = Lane(0, 2, 200, 40, 0, 100000);
  auto draw = [&](SHORT shape) {
    o->ple_FadeInShape = shape;
    gditest::DibDC c(200, 60);
    White(c, 200, 60);
    DrawObjectFades(vip, t, &di, c.dc(), o);
    std::vector<COLORREF> pixels;
    for (LONG y = 0; y < 60; ++y)
      for (LONG x = 0; x < 200; ++x) pixels.push_back(GetPixel(c.dc(), x, y));
    return pixels;
  };
  const std::vector<COLORREF> plain = draw(0), shaped = draw(60);
  const LONG fadeEnd = SampleToPixel(&di, 40000);
  int differing = 0;
  for (LONG y = 0; y < 60; ++y) {
    for (LONG x = 0; x < 200; ++x) {
      const bool differs = plain[static_cast<size_t>(y * 200 + x)] != shaped[static_cast<size_t>(y * 200 + x)];
      if (x > fadeEnd + 1) {
        EXPECT_FALSE(differs) << x << "," << y;
      }
      differing += differs;
    }
  }
  EXPECT_GT(differing, 10);
  // The shaped picture holds the curve itself.
  gditest::DibDC c(200, 60);
  White(c, 200, 60);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(c.dc(), pen);
  o->ple_FadeInShape = 60;
  DrawFadeInCurve(vip, t, c.dc(), o, &di);
  SelectObject(c.dc(), old);
  DeleteObject(pen);
  int curve = 0, missing = 0;
  for (LONG y = 0; y < 60; ++y) {
    for (LONG x = 0; x < 200; ++x) {
      if (GetPixel(c.dc(), x, y) == RGB(255, 255, 255)) continue;
      ++curve;
      missing += shaped[static_cast<size_t>(y * 200 + x)] == RGB(255, 255, 255);
    }
  }
  EXPECT_GT(curve, 10);
  EXPECT_EQ(missing, 0);
}

// ---- Handles and lock marks --------------------------------------------------------------------

TEST_F(ArrangeViewTest, HandleSizesFollowLargeObjectHandles) {
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* o = AddObject(t, 10000, 90000);
  o->ple_FadeInLength = 10000;
  UpdateTrackOverlaps(vip, t);
  struct Case {
    DWORD mode;
    LONG size, height;
  } cases[] = {{0, 5, 7}, {0x80000, 8, 10}};
  for (const Case& k : cases) {
    UseDrawMode(k.mode);
    DisplayInfo di = Lane(0, 0, 400, 80, 0, 100000);
    ComputeObjectHandles(vip, t, o, &di, 0);
    const RECT fi = GetObjectHandle(o, 0, HK_FADE_IN);
    ASSERT_TRUE(IsHandlePresent(fi));
    EXPECT_EQ(fi.right - fi.left, k.size);
    EXPECT_EQ(fi.bottom - fi.top, k.height);
    EXPECT_EQ(fi.left, SampleToPixel(&di, 20000) + 1);
  }
}

TEST_F(ArrangeViewTest, NeutralHandlesAreHollowAndOverlappingFadeHandlesSitSideBySide) {
  UseDrawMode(0);
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* o = AddObject(t, 10000, 12000);
  o->ple_FadeInLength = 1000;
  o->ple_FadeOutLength = 1000;
  UpdateTrackOverlaps(vip, t);
  DisplayInfo di = Lane(0, 0, 400, 80, 0, 100000);
  ComputeObjectHandles(vip, t, o, &di, 0);
  const RECT fi = GetObjectHandle(o, 0, HK_FADE_IN), fo = GetObjectHandle(o, 0, HK_FADE_OUT);
  ASSERT_TRUE(IsHandlePresent(fi));
  ASSERT_TRUE(IsHandlePresent(fo));
  EXPECT_EQ(fo.left, fi.right);

  // Without fades the fade handles are hollow: inverted frame, white middle.
  PlayListEntry* plain = AddObject(t, 40000, 90000, 0);
  UpdateTrackOverlaps(vip, t);
  gditest::DibDC c(400, 80);
  White(c, 400, 80);
  DrawObjectHandles(vip, t, plain, &di, c.dc());
  const RECT h = GetObjectHandle(plain, 0, HK_FADE_IN);
  ASSERT_TRUE(IsHandlePresent(h));
  EXPECT_EQ(GetPixel(c.dc(), h.left, h.top), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc(), (h.left + h.right) / 2, (h.top + h.bottom) / 2), RGB(255, 255, 255));
  // A fade makes it solid.
  plain->ple_FadeInLength = 5000;
  UpdateTrackOverlaps(vip, t);
  White(c, 400, 80);
  DrawObjectHandles(vip, t, plain, &di, c.dc());
  const RECT s = GetObjectHandle(plain, 0, HK_FADE_IN);
  EXPECT_EQ(GetPixel(c.dc(), (s.left + s.right) / 2, (s.top + s.bottom) / 2), RGB(0, 0, 0));
}

TEST_F(ArrangeViewTest, SelectionWithoutBackgroundTogglesByInversion) {
  UseDrawMode(0);
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* o = AddObject(t, 10000, 90000);
  DisplayInfo& di = t->si_Displays[0];
  di = Lane(0, 0, 400, 80, 0, 100000);
  vip->pi_VisibleStartChannels[0] = 0;
  vip->pi_VisibleEndChannels[0] = 1;
  gditest::DibDC c(400, 80);
  White(c, 400, 80);
  o->ple_Flags |= OF_SELECTED;
  EXPECT_EQ(DrawObjectSelection(vip, c.dc()), 1);
  EXPECT_TRUE(o->ple_Flags & OF_SELECTION_DRAWN);
  EXPECT_GT(Inked(c, 0, 0, 400, 80), 0);
  EXPECT_EQ(DrawObjectSelection(vip, c.dc()), 0);  // in step: nothing to do
  o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  EXPECT_EQ(DrawObjectSelection(vip, c.dc()), 1);
  EXPECT_EQ(Inked(c, 0, 0, 400, 80), 0);
}

TEST_F(ArrangeViewTest, LockedObjectInALowLaneShowsADiagonalLine) {
  UseDrawMode(0);
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* o = AddObject(t, 0, 100000, 1000, OF_LOCKED);
  gditest::DibDC c(200, 20);
  White(c, 200, 20);
  DisplayInfo di = Lane(0, 0, 200, 12, 0, 100000);
  DrawObjectLockMark(vip, t, o, &di, c.dc());
  EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc(), 100, 6), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc(), 100, 1), RGB(255, 255, 255));
}

// ---- Header texts and faders ------------------------------------------------------------------

TEST_F(ArrangeViewTest, VolumeAndPanTexts) {
  struct Case {
    LONG value;
    const char* volume;
  } volumes[] = {{-32768, "-90.0"}, {32767, "0 dB"}, {0, "-6.0"}};
  for (const Case& k : volumes) EXPECT_EQ(FormatVolumeText(k.value), k.volume) << k.value;
  EXPECT_EQ(FormatPanText(-32768), "-90.0");
  EXPECT_EQ(FormatPanText(16384), "-6.0");
  EXPECT_EQ(FormatPanText(-16384), "-6.0");
}

// Header peak meters on a 60 dB scale: silence and -60 dB show nothing,
// -6 dB nine tenths (yellow from there), full scale all of it in red.
TEST_F(ArrangeViewTest, HeaderPeakMeters) {
  struct Case {
    LONG peak, length;
    COLORREF last;  // the colour of the bar's last pixel
  } cases[] = {{0, 0, 0}, {33, 0, 0}, {16423, 90, RGB(0, 200, 0)}, {23170, 95, RGB(255, 220, 0)},
               {32767, 100, RGB(255, 0, 0)}, {40000, 100, RGB(255, 0, 0)}};
  ProjektInfo* vip = MakeVip(1);
  HeaderButton meter{};
  meter.hb_X = 10;
  meter.hb_Y = 2;
  meter.hb_Width = 100;
  meter.hb_Height = 4;
  for (const Case& k : cases) {
    EXPECT_EQ(PeakMeterLength(meter.hb_Width, k.peak), k.length) << k.peak;
    gditest::DibDC c(130, 10);
    White(c, 130, 10);
    DrawHeaderPeakMeter(vip, c.dc(), meter, k.peak);
    EXPECT_EQ(GetPixel(c.dc(), 10 + 99, 3), k.length == 100 ? k.last : RGB(0, 0, 0)) << k.peak;
    if (k.length > 0) {
      EXPECT_EQ(GetPixel(c.dc(), 10 + k.length - 1, 3), k.last) << k.peak;
    }
    EXPECT_EQ(GetPixel(c.dc(), 9, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc(), 10, 6), RGB(255, 255, 255));
  }
  // An absent meter draws nothing.
  gditest::DibDC c(130, 10);
  White(c, 130, 10);
  meter.hb_Height = 0;
  DrawHeaderPeakMeter(vip, c.dc(), meter, 32767);
  EXPECT_EQ(Inked(c, 0, 0, 130, 10), 0);
}

// With the skin's looks the meter lights 48 segments over the same 60 dB
// scale: part 1 up to the level, part 0 after it.
TEST_F(ArrangeViewTest, HeaderPeakMetersFromTheSkin) {
  char pattern[] = "/tmp/meterskinXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";
  const std::string savedSkin = g_Settings.VIPSkin;
  g_Settings.VIPSkin[0] = 0;
  const COLORREF dark = RGB(90, 90, 90), lit = RGB(0, 200, 0);
  skintest::WriteBmp(dir + "meter.bmp", 96, 4, [&](int x, int) { return x < 48 ? dark : lit; });
  {
    FILE* f = std::fopen((dir + "vip.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[PEAKMETER_UPPER]\nbbox=0,0,48,4\nbitmap0=meter.bmp,0,0,+48,+4\nbitmap1=meter.bmp,48,0,+48,+4\n",
               f);
    std::fclose(f);
  }
  ASSERT_NE(LoadArrangementSkin(dir.c_str()), 0);
  ProjektInfo* vip = MakeVip(1);
  HeaderButton meter{};
  meter.hb_X = 10, meter.hb_Y = 2, meter.hb_Width = 48, meter.hb_Height = 4, meter.hb_Element = SKIN_PEAKMETER_UPPER;
  struct Case {
    LONG peak, lit;
  } cases[] = {{0, 0}, {33, 0}, {1036, 24}, {16423, 43}, {32766, 47}, {32767, 48}};
  for (const Case& k : cases) {
    gditest::DibDC c(80, 10);
    White(c, 80, 10);
    DrawHeaderPeakMeter(vip, c.dc(), meter, k.peak);
    for (LONG x = 0; x < 48; ++x)
      ASSERT_EQ(GetPixel(c.dc(), 10 + x, 3), x < k.lit ? lit : dark) << k.peak << " column " << x;
    EXPECT_EQ(GetPixel(c.dc(), 9, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc(), 58, 3), RGB(255, 255, 255));
  }
  // Without a lit look the meter is drawn plainly.
  GetSkinElement(SKIN_PEAKMETER_UPPER, 0)->se_Bitmaps[1] = nullptr;
  gditest::DibDC plain(80, 10);
  White(plain, 80, 10);
  DrawHeaderPeakMeter(vip, plain.dc(), meter, 0);
  EXPECT_EQ(GetPixel(plain.dc(), 20, 3), RGB(0, 0, 0));
  LoadDefaultArrangementSkin();
  std::strcpy(g_Settings.VIPSkin, savedSkin.c_str());
  ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// A skin that draws the display frame draws its gap lines under each track
// of a project with wide gaps: the current track's first two lines, and the
// two lower lines above it, in the select colour.
TEST_F(ArrangeViewTest, SkinGapLinesUnderEachTrackMarkTheCurrentOne) {
  char pattern[] = "/tmp/gapskinXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";
  const std::string savedSkin = g_Settings.VIPSkin;
  g_Settings.VIPSkin[0] = 0;
  skintest::WriteBmp(dir + "frame.bmp", 16, 20, [](int, int) { return RGB(90, 90, 90); });
  {
    FILE* f = std::fopen((dir + "vip.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[dialog]\ntrackgapcolor0=5,5,5\ntrackgapcolor1=10,20,30\ntrackgapcolor2=40,50,60\ntrackgapcolor3=70,80,90\n"
               "trackselectcolor=255,0,0\n"
               "[TOP_MARKERTILE]\nbitmap0=frame.bmp,0,0,+16,+20\n[TOP_LEFTCORNER]\nbitmap0=frame.bmp,0,0,+16,+20\n",
               f);
    std::fclose(f);
  }
  ASSERT_NE(LoadArrangementSkin(dir.c_str()), 0);
  const COLORREF one = RGB(10, 20, 30), two = RGB(40, 50, 60), three = RGB(70, 80, 90), select = RGB(255, 0, 0);
  ProjektInfo* vip = MakeVip(3);
  vip->pi_CurrentTrack = 1;
  DWORD& mode = g_ObjectDefWords[ProjectDrawMode(vip)];
  const DWORD savedMode = mode;
  // A locked-range project marks no current track.
  struct Pass {
    const char* what;
    bool wide, locked;
  };
  for (const Pass& pass : {Pass{"wide gaps", true, false}, Pass{"narrow gaps", false, false},
                           Pass{"locked range", true, true}}) {
    SCOPED_TRACE(pass.what);
    const bool wide = pass.wide;
    mode = wide ? (savedMode | DMF_WIDE_GAPS) : (savedMode & ~static_cast<DWORD>(DMF_WIDE_GAPS));
    vip->pi_Flags = pass.locked ? (vip->pi_Flags | (1u << 26)) : (vip->pi_Flags & ~(1u << 26));
    const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 300}, 1, 0);
    LayoutProjectDisplays(vip, layout);
    gditest::DibDC c(400, 300);
    DrawProject(vip, c.dc(), layout);
    const COLORREF marked[3][3] = {{one, select, select}, {select, select, three}, {one, two, three}};
    const COLORREF plain[3][3] = {{one, two, three}, {one, two, three}, {one, two, three}};
    const auto& want = pass.locked ? plain : marked;
    // The first visible track has one more line above it.
    const DisplayInfo& top = FirstEntry<SampleInfo>(&vip->pi_Channels)->si_Displays[0];
    if (wide) {
      EXPECT_EQ(GetPixel(c.dc(), top.di_Left + 5, top.di_Top - 1), RGB(5, 5, 5));
    }
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t), ++index) {
      const DisplayInfo& di = t->si_Displays[0];
      const LONG b = di.di_Top + di.di_Height + 2, x = di.di_Left + di.di_Width / 2;
      SampleInfo* next = NextEntry(t);
      const LONG g = next ? next->si_Displays[0].di_Top : layout.displays[0].bottom;
      const LONG lines = g - b == 1 || g - b == 2 ? g - b : 3;
      for (LONG row = 0; row < lines; ++row) {
        const COLORREF got = GetPixel(c.dc(), x, b + row);
        if (wide)
          EXPECT_EQ(got, want[index][row]) << "track " << index << " line " << row;
        else
          EXPECT_NE(got, want[index][row]) << "track " << index << " line " << row;
      }
    }
  }
  mode = savedMode;
  vip->pi_Flags &= ~(1u << 26);
  LoadDefaultArrangementSkin();
  std::strcpy(g_Settings.VIPSkin, savedSkin.c_str());
  ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// A skin whose bottom tile has a picture gets a bottom bar under each
// display's scroll bar: the tracks end above the bar, the scroll bar sits on
// it, and the bar is the tile up to its right corner piece; without the
// picture the scroll bar is the bottom row.
TEST_F(ArrangeViewTest, ASkinsBottomBarTakesARowUnderTheScrollBar) {
  char pattern[] = "/tmp/bottomskinXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";
  const std::string savedSkin = g_Settings.VIPSkin;
  g_Settings.VIPSkin[0] = 0;
  const COLORREF tile = RGB(60, 50, 40), corner = RGB(10, 200, 10);
  skintest::WriteBmp(dir + "frame.bmp", 16, 20, [](int, int) { return RGB(90, 90, 90); });
  skintest::WriteBmp(dir + "tile.bmp", 16, 10, [&](int, int) { return tile; });
  skintest::WriteBmp(dir + "corner.bmp", 7, 10, [&](int, int) { return corner; });
  auto skin = [&](bool bottom) {
    FILE* f = std::fopen((dir + "vip.ini").c_str(), "w");
    if (!f) return false;
    std::fputs("[TOP_MARKERTILE]\nbitmap0=frame.bmp,0,0,+16,+20\n[TOP_LEFTCORNER]\nbitmap0=frame.bmp,0,0,+16,+20\n", f);
    if (bottom)
      std::fputs("[BOTTOM_TILE]\nbbox=0,0,16,10\nbitmap0=tile.bmp,0,0,+16,+10\n"
                 "[BOTTOM_RIGHTCORNER]\nbbox=0,0,7,10\nbitmap0=corner.bmp,0,0,+7,+10\n",
                 f);
    std::fclose(f);
    return LoadArrangementSkin(dir.c_str()) != 0;
  };
  ProjektInfo* vip = MakeVip(2);
  const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 300}, 1, 0);
  const RECT& r = layout.displays[0];
  struct Case {
    bool bottom;
    LONG bar;  // the bottom bar's height
  };
  for (const Case& k : {Case{true, 10}, Case{false, 0}}) {
    SCOPED_TRACE(k.bottom ? "with a bottom tile" : "without");
    ASSERT_TRUE(skin(k.bottom));
    EXPECT_EQ(BottomBarHeight(vip), k.bar);
    LayoutProjectDisplays(vip, layout);
    const RECT h = HScrollBarRectIn(vip, r, 0);
    EXPECT_EQ(h.bottom, r.bottom - k.bar);
    EXPECT_EQ(h.top, r.bottom - k.bar - kScrollBarHeight);
    EXPECT_EQ(VScrollBarRectIn(vip, r, 0).bottom, h.top);
    LONG lowest = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
      lowest = std::max(lowest, t->si_Displays[0].di_Top + t->si_Displays[0].di_Height);
    EXPECT_LE(lowest, h.top);
    EXPECT_GT(lowest, h.top - 12);
    gditest::DibDC c(400, 300);
    White(c, 400, 300);
    DrawProject(vip, c.dc(), layout);
    int tiled = 0, cornered = 0;
    for (LONG y = r.bottom - 10; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) {
        const COLORREF got = GetPixel(c.dc(), x, y);
        tiled += got == tile && x < r.right - 7;
        cornered += got == corner && x >= r.right - 7;
      }
    EXPECT_EQ(tiled, k.bottom ? (r.right - r.left - 7) * 10 : 0);
    EXPECT_EQ(cornered, k.bottom ? 7 * 10 : 0);
  }
  LoadDefaultArrangementSkin();
  std::strcpy(g_Settings.VIPSkin, savedSkin.c_str());
  ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST_F(ArrangeViewTest, FaderClicksAndFineDrag) {
  HeaderButton f{};
  f.hb_X = 10;
  f.hb_Width = 110;
  f.hb_Y = 0;
  f.hb_Height = 8;
  f.hb_HandleWidth = 10;
  f.hb_Minimum = 0;
  f.hb_Maximum = 1000;
  f.hb_Step = 10;
  f.hb_Value = 1000;
  // At the maximum the knob sits at the right end: a click right of it
  // leaves the value.
  f.hb_HandleWidth = 6;
  EXPECT_EQ(ClickSlider(&f, 120, 4), 2);
  EXPECT_EQ(f.hb_Value, 1000);
  EXPECT_EQ(ClickSlider(&f, 12, 4), 1);
  EXPECT_EQ(f.hb_Value, 990);
  EXPECT_EQ(ClickSlider(&f, 5, 4), 0);
  f.hb_HandleWidth = 10;
  f.hb_Value = 500;
  LONG left = 0, right = 0;
  SliderKnob(f, &left, &right);
  EXPECT_EQ(ClickSlider(&f, left + 2, 4), 3);
  MoveSliderTo(&f, left + 2 + 50, 0);
  EXPECT_EQ(f.hb_Value, 1000);
  f.hb_Value = 500;
  g_SliderDrag.sd_LastX = left + 2;
  MoveSliderTo(&f, left + 2 + 50, kFineKey);
  EXPECT_EQ(f.hb_Value, 550);
  EndSliderDrag();
  SliderKnob(f, &left, &right);
  EXPECT_EQ(ClickSlider(&f, left + 2, 4, true, 123), 3);
  EXPECT_EQ(f.hb_Value, 123);
  EXPECT_EQ(g_SliderDrag.sd_Fader, nullptr);
}

TEST_F(ArrangeViewTest, ButtonsOfThirteenPixelsOrLessShowNoLabel) {
  ProjektInfo* vip = MakeVip(1);
  for (LONG height : {13L, 16L}) {
    gditest::DibDC c(60, 30);
    White(c, 60, 30);
    HeaderButton b{};
    b.hb_X = 2;
    b.hb_Y = 2;
    b.hb_Width = 40;
    b.hb_Height = height;
    DrawTrackButton(vip, c.dc(), b, "MMMM");
    // Black ink inside the inner face, away from the frame, is the label.
    const int ink = [&] {
      int n = 0;
      for (LONG x = 8; x < 36; ++x)
        for (LONG y = 4; y < height - 1; ++y) n += GetPixel(c.dc(), x, y) == RGB(0, 0, 0);
      return n;
    }();
    if (height <= 13) EXPECT_EQ(ink, 0);
    else EXPECT_GT(ink, 0);
  }
}

// ---- Title text --------------------------------------------------------------------------------

TEST_F(ArrangeViewTest, TitleTextsByProjectKind) {
  ProjektInfo* w = MakeWave(44100);
  w->pi_Flags |= kStereoFormatBit;
  w->pi_Changes = 0;
  char length[64], memory[64];
  FormatPosition(w, 44100, length, TFF_DURATION, 1);
  FormatSampleCount64(176400, memory);
  EXPECT_EQ(BuildProjectTitleText(w),
            std::string("source  Stereo 16 Bit 44100 Hz L: ") + length + " M: " + memory + " - destructive");
  // Only the file-name part of a project in a folder.
  std::snprintf(w->pi_Folder, sizeof w->pi_Folder, "%s", "C:\\songs\\live");
  std::snprintf(w->pi_Name, sizeof w->pi_Name, "%s", "take.HDP");
  EXPECT_EQ(BuildProjectTitleText(w).rfind("take.HDP  Stereo 16 Bit", 0), 0u) << BuildProjectTitleText(w);
  w->pi_Changes = 1;
  EXPECT_NE(BuildProjectTitleText(w).find(std::string(memory) + " * - destructive"), std::string::npos);
  // Float samples show as such, 24-bit ones as 24 bits.
  SampleInfo* first = FirstEntry<SampleInfo>(&w->pi_Channels);
  first->si_Bits = 32;
  EXPECT_EQ(BuildProjectTitleText(w).rfind("take.HDP  Stereo 32 Bit (Float) 44100 Hz", 0), 0u) << BuildProjectTitleText(w);
  first->si_Bits = 24;
  EXPECT_EQ(BuildProjectTitleText(w).rfind("take.HDP  Stereo 24 Bit 44100 Hz", 0), 0u) << BuildProjectTitleText(w);
  first->si_Bits = 16;

  ProjektInfo* vip = MakeVip(2, 500000);
  char vipLength[64];
  FormatPosition(vip, 500000, vipLength, TFF_DURATION, 1);
  EXPECT_NE(BuildProjectTitleText(vip).find(std::string("44100 Hz L: ") + vipLength), std::string::npos);
  AddObject(Track(vip, 1), 1000, 123456);
  FormatPosition(vip, 123456, vipLength, TFF_DURATION, 1);
  EXPECT_NE(BuildProjectTitleText(vip).find(std::string("44100 Hz L: ") + vipLength), std::string::npos);
}

TEST_F(ArrangeViewTest, MemoryTextCountsBeyondThirtyTwoBits) {
  ProjektInfo* w = MakeWave(1000);
  // Stereo 16-bit: 4 bytes a frame; 600 million frames are 2.4 GB.
  w->pi_Length = 600000000;
  char expected[64];
  FormatSampleCount64(2400000000LL, expected);
  EXPECT_EQ(ProjectMemoryText(w), expected);
}

// ---- Ruler markers and range marks ----------------------------------------------------------

TEST_F(ArrangeViewTest, MarkerAtTheSectionEndIsDrawnOneBeyondIsNot) {
  ProjektInfo* vip = MakeVip(1);
  DisplayInfo di = Lane(0, 20, 300, 50, 0, 100000);
  const RECT ruler{0, 0, 300, 20};
  EntryDesc at{};
  at.ed_Start = at.ed_End = 100000;
  at.ed_Name = "End";
  ASSERT_NE(NewCursorEntry(vip, &at), nullptr);
  gditest::DibDC c(300, 20);
  EXPECT_EQ(DrawRulerMarkers(vip, &di, ruler, c.dc()), 1);
  EntryDesc beyond{};
  beyond.ed_Start = beyond.ed_End = 100001;
  beyond.ed_Name = "Past";
  ASSERT_NE(NewCursorEntry(vip, &beyond), nullptr);
  EXPECT_EQ(DrawRulerMarkers(vip, &di, ruler, c.dc()), 1);
}

// Markers in a skin with marker looks: a plain marker is the stretched bar
// over its name (capped at the next marker), a punch marker its look on the
// transparent colour; without the looks the plain flag.
TEST_F(ArrangeViewTest, MarkersTakeTheSkinsLooks) {
  char pattern[] = "/tmp/markerskinXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";
  const std::string savedSkin = g_Settings.VIPSkin;
  g_Settings.VIPSkin[0] = 0;
  const COLORREF red = RGB(200, 0, 0), green = RGB(0, 200, 0), blue = RGB(0, 0, 200), key = RGB(255, 0, 255);
  const COLORREF white = RGB(255, 255, 255);
  skintest::WriteBmp(dir + "bar.bmp", 12, 13, [&](int x, int) { return x < 2 ? red : x >= 10 ? blue : green; });
  skintest::WriteBmp(dir + "punch.bmp", 9, 13, [&](int x, int) { return x == 0 ? green : key; });
  {
    FILE* f = std::fopen((dir + "vip.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[TOP_MARKERTILE]\nbbox=0,0,16,20\nbitmap0=bar.bmp,0,0,+4,+20\n"
               "[MARKER_NORMAL]\nbbox=0,7,12,20\nbitmap0=bar.bmp,0,0,+12,+13\n"
               "[MARKER_PUNCHIN]\nbbox=0,7,9,20\nbitmap0=punch.bmp,0,0,+9,+13\n",
               f);
    std::fclose(f);
  }
  ASSERT_NE(LoadArrangementSkin(dir.c_str()), 0);
  ProjektInfo* vip = MakeVip(1);
  DisplayInfo di = Lane(0, 20, 300, 50, 0, 100000);
  const RECT ruler{0, 0, 300, 20};
  auto add = [&](LONG at, const char* name, DWORD flags) {
    EntryDesc d{};
    d.ed_Start = d.ed_End = at;
    d.ed_Name = name;
    PlayListEntry* m = NewCursorEntry(vip, &d);
    if (m) m->ple_Flags |= flags;
    return m;
  };
  ASSERT_NE(add(10000, "Verse", 0), nullptr);
  ASSERT_NE(add(30000, "Long name", 0), nullptr);
  ASSERT_NE(add(32700, "Next", 0), nullptr);
  ASSERT_NE(add(60000, "In", MARKER_PUNCH_IN), nullptr);
  SIZE verse{0, 0};
  {
    gditest::DibDC probe(10, 10);
    SelectObject(probe.dc(), GetLabelFont(false));
    GetTextExtentPoint32(probe.dc(), "Verse", 5, &verse);
  }
  ASSERT_GT(verse.cx, 10);
  gditest::DibDC c(300, 20);
  White(c, 300, 20);
  EXPECT_EQ(DrawRulerMarkers(vip, &di, ruler, c.dc()), 4);
  auto column = [&](LONG x, COLORREF want) {
    for (LONG y = 7; y < 20; ++y)
      if (GetPixel(c.dc(), x, y) != want) return false;
    return GetPixel(c.dc(), x, 6) == white;
  };
  // "Verse": the name's width plus 4, its ends of two columns each.
  const LONG x = SampleToPixel(&di, 10000), w = verse.cx + 4;
  EXPECT_TRUE(column(x, red) && column(x + 1, red));
  int middle = 0;
  for (LONG at = x + 2; at < x + w - 2; ++at)
    for (LONG y = 7; y < 20; ++y) middle += GetPixel(c.dc(), at, y) == green;
  EXPECT_GT(middle, (w - 4) * 13 / 2);
  EXPECT_TRUE(column(x + w - 2, blue) && column(x + w - 1, blue)) << w;
  EXPECT_TRUE(column(x + w, white));
  EXPECT_TRUE(column(x - 1, white));
  // "Long name" has 8 pixels before "Next", room for its first letter, and
  // the letter's width plus 4 is more: the bar is cut to the 8, its right
  // end just before the next marker's.
  const LONG a = SampleToPixel(&di, 30000), b = SampleToPixel(&di, 32700);
  ASSERT_EQ(b - a, 8);
  EXPECT_TRUE(column(a, red) && column(a + 1, red));
  for (LONG y = 7; y < 11; ++y) {
    EXPECT_EQ(GetPixel(c.dc(), b - 2, y), blue) << y;
    EXPECT_EQ(GetPixel(c.dc(), b - 1, y), blue) << y;
  }
  EXPECT_TRUE(column(b, red));
  // The punch marker: its look's column, the rest transparent.
  const LONG p = SampleToPixel(&di, 60000);
  EXPECT_TRUE(column(p, green));
  for (LONG i = 1; i < 9; ++i) EXPECT_EQ(GetPixel(c.dc(), p + i, 18), white) << i;
  // The built-in skin has no marker looks: the plain flag.
  LoadDefaultArrangementSkin();
  gditest::DibDC plain(300, 20);
  White(plain, 300, 20);
  EXPECT_EQ(DrawRulerMarkers(vip, &di, ruler, plain.dc()), 4);
  EXPECT_EQ(GetPixel(plain.dc(), x + 2, 9), RGB(255, 255, 192));
  EXPECT_EQ(GetPixel(plain.dc(), p + 2, 9), RGB(192, 255, 192));
  std::strcpy(g_Settings.VIPSkin, savedSkin.c_str());
  ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// Each marker kind takes its own look, placed from the top of the marker
// bar (here 4 pixels below the ruler's top).
TEST_F(ArrangeViewTest, EachMarkerKindTakesItsOwnLook) {
  char pattern[] = "/tmp/markerkindsXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";
  const std::string savedSkin = g_Settings.VIPSkin;
  g_Settings.VIPSkin[0] = 0;
  const COLORREF green = RGB(0, 200, 0), key = RGB(255, 0, 255), white = RGB(255, 255, 255);
  skintest::WriteBmp(dir + "look.bmp", 9, 13, [&](int x, int) { return x == 0 ? green : key; });
  const struct {
    const char* section;
    DWORD flags;
  } kinds[] = {{"MARKER_PUNCHOUT", MARKER_PUNCH_OUT}, {"MARKER_PAUSE", MK_CD_PAUSE}, {"MARKER_PAUSE", MK_CD_OTHER},
               {"MARKER_INDEX", MK_CD_TRACK},         {"MARKER_SUBINDEX", MK_CD_INDEX}};
  for (const auto& k : kinds) {
    {
      FILE* f = std::fopen((dir + "vip.ini").c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fprintf(f, "[TOP_MARKERTILE]\nbbox=0,0,16,20\nbitmap0=look.bmp,0,0,+4,+20\n[%s]\nbbox=0,7,9,20\n"
                      "bitmap0=look.bmp,0,0,+9,+13\n", k.section);
      std::fclose(f);
    }
    ASSERT_NE(LoadArrangementSkin(dir.c_str()), 0);
    ProjektInfo* vip = MakeVip(1);
    DisplayInfo di = Lane(0, 24, 300, 50, 0, 100000);
    const RECT ruler{0, 0, 300, 24};
    EntryDesc d{};
    d.ed_Start = d.ed_End = 30000;
    d.ed_Name = "M";
    PlayListEntry* m = NewCursorEntry(vip, &d);
    ASSERT_NE(m, nullptr);
    m->ple_Flags |= k.flags;
    gditest::DibDC c(300, 24);
    White(c, 300, 24);
    EXPECT_EQ(DrawRulerMarkers(vip, &di, ruler, c.dc()), 1);
    const LONG x = SampleToPixel(&di, 30000);
    EXPECT_EQ(GetPixel(c.dc(), x, 10), white) << k.section << " " << k.flags;
    // Its first and last rows (a CD number's tag covers the ones between).
    for (LONG y : {11, 23}) EXPECT_EQ(GetPixel(c.dc(), x, y), green) << k.section << " " << k.flags << " " << y;
  }
  LoadDefaultArrangementSkin();
  std::strcpy(g_Settings.VIPSkin, savedSkin.c_str());
  ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// The label of one marker drawn alone on white; the marker's kinds and
// numbers as given.
struct LabelCanvas {
  explicit LabelCanvas(ProjektInfo* project, DWORD kinds, LONG upper, LONG lower, const char* name,
                       COLORREF colour = RGB(0, 0, 0))
      : c(120, 20) {
    RECT all{0, 0, 120, 20};
    HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(c.dc(), &all, b);
    DeleteObject(b);
    PlayListEntry m{};
    m.ple_Flags = kinds;
    m.ple_UpperBound = upper;
    m.ple_LowerBound = lower;
    m.ple_Group = 99;  // not the number shown
    DrawMarkerLabel(project, c.dc(), &m, 20, 118, 3, colour, name);
  }
  // The leftmost column holding the colour, -1 if none.
  LONG Leftmost(uint32_t colour) const {
    for (LONG x = 0; x < 120; ++x)
      for (LONG y = 0; y < 20; ++y)
        if (c.At(x, y) == colour) return x;
    return -1;
  }
  bool SameAs(const gditest::DibDC& o) const {
    for (LONG x = 0; x < 120; ++x)
      for (LONG y = 0; y < 20; ++y)
        if (c.At(x, y) != o.At(x, y)) return false;
    return true;
  }
  gditest::DibDC c;
};

TEST_F(ArrangeViewTest, CdPauseAndEndMarkersShowTheirLetterAndCdNumbersTheirTrackAndIndex) {
  ProjektInfo* vip = MakeVip(1);
  // A letter as DrawClippedText draws it three pixels left of the label's
  // text origin.
  auto letter = [&](const char* text, COLORREF colour) {
    auto canvas = std::make_unique<gditest::DibDC>(120, 20);
    RECT all{0, 0, 120, 20};
    HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(canvas->dc(), &all, b);
    DeleteObject(b);
    DrawClippedText(vip, canvas->dc(), 20 + 4 - 3, 3, text, 118 - 21, 0, colour, 0);
    return canvas;
  };
  // A pause marker shows "P" in its colour, an end marker "E" in black,
  // neither its name.
  const LabelCanvas pause(vip, MK_CD_PAUSE, 0, 0, "Pause", RGB(0, 128, 0));
  EXPECT_TRUE(pause.SameAs(*letter("P", RGB(0, 128, 0))));
  const LabelCanvas end(vip, MK_CD_OTHER, 0, 0, "Ende", RGB(0, 128, 0));
  EXPECT_TRUE(end.SameAs(*letter("E", RGB(0, 0, 0))));
  EXPECT_FALSE(end.SameAs(*letter("E", RGB(0, 128, 0))));
  // A track marker's number (its upper bound, white on a dark tag) stands
  // one pixel further right with one digit than with two; the name follows it.
  for (const auto& pair : {std::pair<LONG, LONG>{7, 17}, {9, 10}}) {
    const LabelCanvas one(vip, MK_CD_TRACK, pair.first, 0, "");
    const LabelCanvas two(vip, MK_CD_TRACK, pair.second, 0, "");
    ASSERT_GE(one.Leftmost(0x000080), 0);
    EXPECT_EQ(one.Leftmost(0x000080), two.Leftmost(0x000080) + 1) << pair.first << " and " << pair.second;
    EXPECT_GE(one.Leftmost(0xFFFFFF), 0) << "the number is white";
  }
  const LabelCanvas named(vip, MK_CD_TRACK, 7, 0, "Song");
  const LabelCanvas plain(vip, 0, 0, 0, "Song");
  EXPECT_EQ(named.Leftmost(0x000000), plain.Leftmost(0x000000) + 8);
  // An index marker shows its index + 1 in black where the number goes.
  const LabelCanvas index(vip, MK_CD_INDEX, 1, 2, "");
  EXPECT_TRUE(index.SameAs(*letter("3", RGB(0, 0, 0))));
  EXPECT_FALSE(index.SameAs(*letter("2", RGB(0, 0, 0))));
}

TEST_F(ArrangeViewTest, APunchOutMarkerBeforeThePunchInMarkerTakesItsRoleWhenTheRulersAreDrawn) {
  ProjektInfo* vip = MakeVip(1);
  EntryDesc out{};
  out.ed_Start = out.ed_End = 100000;
  out.ed_Name = "PO";
  PlayListEntry* first = NewCursorEntry(vip, &out);
  EntryDesc in{};
  in.ed_Start = in.ed_End = 600000;
  in.ed_Name = "PI";
  PlayListEntry* second = NewCursorEntry(vip, &in);
  ASSERT_TRUE(first && second);
  first->ple_Flags |= 0x4000;
  second->ple_Flags |= 0x2000;
  ResetProjectView(vip);
  const DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, 400, 200}, 1, 0);
  LayoutProjectDisplays(vip, layout);
  gditest::DibDC c(400, 200);
  DrawProject(vip, c.dc(), layout);
  EXPECT_STREQ(first->ple_Name, "PI");
  EXPECT_EQ(first->ple_Flags & 0x6000, 0x2000u);
  EXPECT_STREQ(second->ple_Name, "PO");
  EXPECT_EQ(second->ple_Flags & 0x6000, 0x4000u);
  // Punch markers are drawn in green.
  const DisplayInfo& di = FirstEntry<SampleInfo>(&vip->pi_Channels)->si_Displays[0];
  const LONG x = SampleToPixel(&di, 100000);
  EXPECT_EQ(c.At(x, di.di_Top - 2), 0x008000u);
}

TEST_F(ArrangeViewTest, RangeEdgeMoveInvertsOnlyTheChangedColumns) {
  const std::vector<RECT> strips = RangeChangeStrips(RECT{0, 0, 100, 50}, RECT{0, 0, 120, 50});
  ASSERT_EQ(strips.size(), 1u);
  EXPECT_EQ(strips[0].left, 101);
  EXPECT_EQ(strips[0].right, 120);
  const std::vector<RECT> left = RangeChangeStrips(RECT{30, 0, 100, 50}, RECT{10, 0, 100, 50});
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].left, 10);
  EXPECT_EQ(left[0].right, 29);
  EXPECT_EQ(RangeChangeStrips(RECT{0, 0, 100, 50}, RECT{10, 5, 120, 40}).size(), 2u);

  // On pixels: the old and the new mark differ only in 101..120.
  ProjektInfo* w = MakeWave(1000);
  gditest::DibDC c(300, 60);
  White(c, 300, 60);
  InvertArea(w, 0, 0, 100, 50, c.dc());
  InvertRangeChange(w, c.dc(), RECT{0, 0, 100, 50}, RECT{0, 0, 120, 50});
  EXPECT_EQ(GetPixel(c.dc(), 100, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc(), 120, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc(), 121, 10), RGB(255, 255, 255));
}

TEST_F(ArrangeViewTest, VipRangeOverSomeTracksShowsBordersInTheOthers) {
  ProjektInfo* vip = MakeVip(3);
  RangeInfo r{};
  r.ri_Left = 20000;
  r.ri_Right = 60000;
  r.ri_StartChannel = 1;
  r.ri_EndChannel = 2;
  DisplayInfo di = Lane(0, 0, 100, 20, 0, 100000);
  for (LONG track : {0L, 1L}) {
    gditest::DibDC c(100, 20);
    White(c, 100, 20);
    DrawRangeMark(vip, track, &di, r, c.dc());
    const int inside = Inked(c, 25, 0, 55, 20);
    if (track == 0) EXPECT_EQ(inside, 0);
    else EXPECT_EQ(inside, 30 * 20);
    EXPECT_GT(Inked(c, SampleToPixel(&di, 20000), 0, SampleToPixel(&di, 20000) + 1, 20), 0);
  }
}

// ---- Time grid and scales -------------------------------------------------------------------

TEST_F(ArrangeViewTest, NiceIntervalsAndTickIntervals) {
  struct Case {
    LONGLONG n, nice;
  } cases[] = {{1999, 1000}, {4999, 2000}, {5000, 5000}, {0, 1}, {-3, 1}, {7, 5}};
  for (const Case& k : cases) EXPECT_EQ(NiceInterval(k.n), k.nice) << k.n;
  ProjektInfo* w = MakeWave(441000);
  w->pi_TimeFormat = TF_MILLISECONDS;
  DisplayInfo di = Lane(0, 20, 600, 100, 0, 441000);
  const GridTicks ticks = ComputeGridTicks(w, &di);
  ASSERT_GE(ticks.positions.size(), 2u);
  EXPECT_DOUBLE_EQ(ticks.positions[1] - ticks.positions[0], 88200.0);
  EXPECT_DOUBLE_EQ(ticks.positions[0], 88200.0);  // none at the section start
  // Feet and frames over a span of 2e9 samples: 510204 frames, 12755
  // feet of 16 mm film (10000 after rounding) or 31887 of 35 mm (20000).
  struct Feet {
    LONG unit;
    double frames;
  } feet[] = {{TF_FEET_16MM, 10000.0 * 40}, {TF_FEET_35MM, 20000.0 * 16}};
  for (const Feet& k : feet) {
    w->pi_TimeFormat = k.unit;
    EXPECT_DOUBLE_EQ(TickInterval(w, 2.0e9), std::floor(k.frames * 66.66666666666667 * 44100 * 0.001 + 0.5)) << k.unit;
  }
}

TEST_F(ArrangeViewTest, BeatTicksDoubleWhenTheyCrowd) {
  ProjektInfo* w = MakeWave(2646000);
  w->pi_TimeFormat = TF_BARS_BEATS;
  w->pi_Tempo = 120.0;
  struct Case {
    LONG width;
    double step;
  } cases[] = {{600, 22050.0}, {300, 44100.0}};
  for (const Case& k : cases) {
    DisplayInfo di = Lane(0, 20, k.width, 100, 0, 2646000);
    const GridTicks ticks = ComputeGridTicks(w, &di);
    ASSERT_GE(ticks.positions.size(), 2u);
    EXPECT_TRUE(ticks.musical);
    EXPECT_DOUBLE_EQ(ticks.positions[1] - ticks.positions[0], k.step) << k.width;
  }
}

TEST_F(ArrangeViewTest, LevelLinesAndVolumeScale) {
  DisplayInfo di = Lane(0, 0, 600, 400, 0, 1000);
  const std::vector<double> v = LevelLineValues(&di);
  ASSERT_GE(v.size(), 3u);
  EXPECT_DOUBLE_EQ(v[0], 0.0);
  EXPECT_DOUBLE_EQ(v[1], 6553.0);
  EXPECT_EQ(LevelLineLabel(0, 16), "");
  EXPECT_EQ(LevelLineLabel(16384, 16), "-6.0 dB");
  EXPECT_EQ(VolumeScaleLabel(0), "-  6");
  EXPECT_EQ(VolumeScaleLabel(32767), "   0");
  EXPECT_EQ(VolumeScaleLabel(-32768), "");
}

TEST_F(ArrangeViewTest, TheVolumeScaleLabelsAVipsLaneByItsHeight) {
  ProjektInfo* vip = MakeVip(1);
  ASSERT_NE(vip, nullptr);
  vip->pi_VolumeScale = 1;
  constexpr LONG kWidth = 300, kBox = kWidth - 4 - 30;
  // Ink only in the label box at the lane's right end, at each label's
  // height: 1/2 always, 1/4 and 3/4 above 50 pixels, the eighths above 100.
  const struct {
    LONG height;
    std::vector<double> labelled, free;  // shares of the height from the top
  } cases[] = {
      {30, {}, {0.5}},
      {31, {0.5}, {}},
      {40, {0.5}, {0.0, 0.9}},
      {50, {0.5}, {0.2}},
      {51, {0.25, 0.5, 0.75}, {}},
      {80, {0.25, 0.5, 0.75}, {0.0}},
      {100, {0.25, 0.5, 0.75}, {0.1}},
      {101, {0.125, 0.25, 0.5, 0.875}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.height);
    const DisplayInfo di = Lane(0, 0, kWidth, k.height, 0, 1000);
    gditest::DibDC c(kWidth, k.height);
    White(c, kWidth, k.height);
    DrawTimeGrid(vip, &di, c.dc(), FALSE, 0);
    EXPECT_EQ(Inked(c, 0, 0, kBox, k.height), 0);
    EXPECT_EQ(Inked(c, kWidth - 4, 0, kWidth, k.height), 0);
    for (double share : k.labelled) {
      const LONG y = static_cast<LONG>(share * k.height);
      EXPECT_GT(Inked(c, kBox, std::max<LONG>(0, y - 8), kWidth - 4, std::min(k.height, y + 4)), 0) << share;
    }
    for (double share : k.free) {
      const LONG y = static_cast<LONG>(share * k.height);
      EXPECT_EQ(Inked(c, kBox, y, kWidth, std::min(k.height, y + 2)), 0) << share;
    }
    if (k.labelled.empty()) {
      EXPECT_EQ(Inked(c, 0, 0, kWidth, k.height), 0);
    }
  }
  // Switched off, without levels, in the ruler, or in a VIP standing for
  // a wave project: no labels.
  const DisplayInfo di = Lane(0, 0, kWidth, 80, 0, 1000);
  const struct {
    LONG scale;
    DWORD status, flags;
  } off[] = {{0, 0, 0}, {1, 0, TG_NO_LEVELS}, {1, PS_STANDS_FOR_WAVE, 0}};
  for (const auto& k : off) {
    vip->pi_VolumeScale = k.scale;
    const DWORD status = vip->pi_Status;
    vip->pi_Status |= k.status;
    gditest::DibDC c(kWidth, 80);
    White(c, kWidth, 80);
    DrawTimeGrid(vip, &di, c.dc(), FALSE, k.flags);
    EXPECT_EQ(Inked(c, 0, 0, kWidth, 80), 0) << k.scale << " " << k.status << " " << k.flags;
    vip->pi_Status = status;
  }
}

TEST_F(ArrangeViewTest, RounderLabelsScoreLower) {
  ProjektInfo* w = MakeWave(1000);
  w->pi_TimeFormat = TF_SAMPLES;
  EXPECT_LT(LabelRoundness(w, "1000", false), LabelRoundness(w, "1300", false));
  EXPECT_LT(LabelRoundness(w, "5000", false), LabelRoundness(w, "7000", false));
  w->pi_TimeFormat = TF_BARS_BEATS;
  EXPECT_LT(LabelRoundness(w, "5.1.000", false), LabelRoundness(w, "5.3.000", false));
  w->pi_TimeFormat = 99;
  EXPECT_EQ(LabelRoundness(w, "1234", false), 0);
}

// ---- Range commands ------------------------------------------------------------------------

class RangeCommandsTest : public ArrangeViewTest {
 protected:
  ProjektInfo* Wave() {
    ProjektInfo* w = MakeWave(1000000);
    ResetProjectView(w);
    return w;
  }
  static void Set(ProjektInfo* p, LONG a, LONG b) {
    p->pi_RangeInfo.ri_Left = a;
    p->pi_RangeInfo.ri_Right = b;
  }
};

TEST_F(RangeCommandsTest, FlipIsRefusedPastTheProject) {
  ProjektInfo* w = Wave();
  Set(w, 100, 300);
  MoveRangeLeft(w, RM_FLIP, 0);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(w->pi_RangeInfo.ri_Right, 300);
  MoveRangeRight(w, RM_FLIP, 0);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 300);
  EXPECT_EQ(w->pi_RangeInfo.ri_Right, 500);
  Set(w, 999000, 999900);
  MoveRangeRight(w, RM_FLIP, 0);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 999000);
  Set(w, 50, 300);
  MoveRangeLeft(w, RM_PAGE_START, -60);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 0);
}

TEST_F(RangeCommandsTest, HistoryRecallsNewestFirstAndCycles) {
  ProjektInfo* w = Wave();
  const LONG ranges[3][2] = {{10, 20}, {30, 40}, {50, 60}};
  for (const auto& r : ranges) {
    Set(w, r[0], r[1]);
    PushRangeHistory(w);
  }
  Set(w, 70, 80);
  // The same ends again do not shift the history.
  RangeInfo before[5];
  std::copy(w->pi_RangeHistory, w->pi_RangeHistory + 5, before);
  Set(w, 50, 60);
  PushRangeHistory(w);
  EXPECT_EQ(w->pi_RangeHistory[1].ri_Left, before[1].ri_Left);
  Set(w, 70, 80);
  const LONG expected[4] = {50, 30, 10, 70};
  for (LONG e : expected) {
    RecallRange(w);
    EXPECT_EQ(w->pi_RangeInfo.ri_Left, e);
  }
  // A cursor is never remembered.
  Set(w, 5, 5);
  const RangeInfo head = w->pi_RangeHistory[0];
  PushRangeHistory(w);
  EXPECT_EQ(w->pi_RangeHistory[0].ri_Left, head.ri_Left);
}

TEST_F(RangeCommandsTest, NudgeStepsAndSetRangeFromTo) {
  ProjektInfo* w = Wave();
  SampleInfo* t = FirstEntry<SampleInfo>(&w->pi_Channels);
  t->si_Displays[0].di_Width = 1000;
  struct Case {
    LONG span, moved;
  } cases[] = {{300, 1}, {10000, 20}};
  for (const Case& k : cases) {
    t->si_Displays[0].di_FirstSample = 0;
    t->si_Displays[0].di_LastSample = k.span;
    Set(w, 100, 200);
    NudgeRangeBorder(w, 3);
    EXPECT_EQ(w->pi_RangeInfo.ri_Right, 200 + k.moved) << k.span;
  }
  SetRangeFromTo(w, 500, 200);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 500);
  EXPECT_EQ(w->pi_RangeInfo.ri_Right, 500);
  SetRangeFromTo(w, -5, 20);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(w->pi_RangeInfo.ri_Right, 20);
}

// The mouse setters on a display of 1000 pixels over 1000000 samples (1000
// samples a pixel): a start at or after the end, and a cursor, move the
// end along; an end at or before the start makes a cursor; a cursor takes
// an end only after it; outside the displays nothing changes.
TEST_F(RangeCommandsTest, RangeEndsAtTheMouse) {
  ProjektInfo* w = Wave();
  SampleInfo* t = FirstEntry<SampleInfo>(&w->pi_Channels);
  DisplayInfo& di = t->si_Displays[0];
  di.di_Left = 0;
  di.di_Top = 0;
  di.di_Width = 1000;
  di.di_Height = 100;
  di.di_FirstSample = 0;
  di.di_LastSample = 1000000;
  w->pi_VisibleStartChannels[0] = 0;
  w->pi_VisibleEndChannels[0] = 1;
  struct Case {
    bool end;
    LONG left, right, x;
    LONG wantLeft, wantRight;
  } cases[] = {
      {false, 100000, 300000, 200, 200000, 300000},  // start inside
      {false, 100000, 300000, 400, 400000, 400000},  // start past the end: a cursor
      {false, 100000, 100000, 50, 50000, 50000},     // a cursor moves
      {true, 100000, 300000, 500, 100000, 500000},   // end later
      {true, 100000, 300000, 50, 50000, 50000},      // end before the start: a cursor
      {true, 100000, 100000, 300, 100000, 300000},   // a cursor gets an end after it
      {true, 100000, 100000, 50, 100000, 100000},    // ... and none before it
      {false, 100000, 300000, 1500, 100000, 300000}, // outside the display
  };
  for (const Case& k : cases) {
    Set(w, k.left, k.right);
    g_RangeDragActive = true;
    if (k.end)
      SetRangeEndAtMouse(w, k.x, 50);
    else
      SetRangeStartAtMouse(w, k.x, 50);
    EXPECT_EQ(w->pi_RangeInfo.ri_Left, k.wantLeft) << k.end << " " << k.x;
    EXPECT_EQ(w->pi_RangeInfo.ri_Right, k.wantRight) << k.end << " " << k.x;
    EXPECT_TRUE(g_RangeDragActive);  // restored
  }
  g_RangeDragActive = false;
  // Not playing: the cursor stays, the newest history entry takes the range.
  Set(w, 1234, 5678);
  CursorToPlayPosition(w);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 1234);
  EXPECT_EQ(w->pi_RangeHistory[0].ri_Left, 1234);
  EXPECT_EQ(w->pi_RangeHistory[0].ri_Right, 5678);
}

// Markers at the cursor: a numbered one is made once and then moved (and
// sorted anew); -1 makes a new one under the first free number; asking for
// a name (-2) answers null, as does the play position while nothing plays.
TEST_F(RangeCommandsTest, MarkersAtTheCursor) {
  ProjektInfo* vip = MakeVip(1, 1000000);
  ResetProjectView(vip);
  Set(vip, 5000, 5000);
  const LONG changes = vip->pi_Changes;
  PlayListEntry* three = SetMarkerAtCursor(vip, 3, false);
  ASSERT_NE(three, nullptr);
  EXPECT_STREQ(three->ple_Name, "3");
  EXPECT_EQ(three->ple_StartZeit, 5000);
  EXPECT_EQ(vip->pi_Changes, changes + 1);
  PlayListEntry* one = SetMarkerAtCursor(vip, -1, false);
  ASSERT_NE(one, nullptr);
  EXPECT_STREQ(one->ple_Name, "1");
  Set(vip, 1000, 1000);
  PlayListEntry* two = SetMarkerAtCursor(vip, -1, false);
  ASSERT_NE(two, nullptr);
  EXPECT_STREQ(two->ple_Name, "2");
  EXPECT_EQ(vip->pi_MarkerCount, 3);
  // "3" moves before the others and becomes the current marker.
  Set(vip, 10, 10);
  EXPECT_EQ(SetMarkerAtCursor(vip, 3, false), three);
  EXPECT_EQ(vip->pi_MarkerCount, 3);
  EXPECT_EQ(three->ple_StartZeit, 10);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&vip->pi_Markers), three);
  EXPECT_EQ(vip->pi_CurrentMarker, three);
  // "1" (made by -1) is found by its number as well.
  Set(vip, 20, 20);
  EXPECT_EQ(SetMarkerAtCursor(vip, 1, false), one);
  EXPECT_EQ(one->ple_StartZeit, 20);
  EXPECT_EQ(vip->pi_MarkerCount, 3);
  EXPECT_EQ(SetMarkerAtCursor(vip, -2, false), nullptr);
  EXPECT_EQ(SetMarkerAtCursor(vip, 4, true), nullptr);
  EXPECT_EQ(vip->pi_MarkerCount, 3);
}

// ---- Scrolling and zoom ----------------------------------------------------------------------

TEST_F(ArrangeViewTest, NarrowThumbActsSixteenPixelsWithThreePixelEdges) {
  // 4 pixels of a 400-pixel bar: 1 % of the project.
  const HThumb t = ComputeHThumb(0, 400, 50000, 51000, 100000);
  EXPECT_EQ(t.rawWidth, 4);
  EXPECT_EQ(t.right - t.left, 16);
  EXPECT_EQ(t.edge, 3);
  EXPECT_EQ(t.tolerance, 5);
  EXPECT_EQ(ClassifyHBarPress(t, t.left + 1), HB_LEFT_EDGE);
  EXPECT_EQ(ClassifyHBarPress(t, t.right - 2), HB_RIGHT_EDGE);
  EXPECT_EQ(ClassifyHBarPress(t, t.left + 7), HB_MOVE);
  EXPECT_EQ(ClassifyHBarPress(t, t.left - 2), HB_PAGE_LEFT);
  EXPECT_EQ(ClassifyHBarPress(t, t.right + 6), HB_PAGE_RIGHT);
  const HThumb wide = ComputeHThumb(0, 400, 0, 50000, 100000);
  EXPECT_EQ(wide.edge, 5);
  EXPECT_EQ(wide.tolerance, 1);
}

// The right button: 3-pixel edge zones that move one edge alone, only on
// thumbs of at least 8 pixels; beside the thumb the object-border steps.
TEST_F(ArrangeViewTest, RightPressesGrabOneEdgeOfAThumbOfEightPixelsOrStepBeside) {
  const HThumb t = ComputeHThumb(0, 400, 25000, 50000, 100000);  // pixels 100..200
  ASSERT_EQ(t.left, 100);
  ASSERT_EQ(t.right, 200);
  const struct {
    LONG x, expected;
  } cases[] = {
      {97, HB_PAGE_LEFT},   {98, HB_PAGE_LEFT},    {99, HB_LEFT_ONLY}, {102, HB_LEFT_ONLY},
      {103, HB_NOTHING},    {150, HB_NOTHING},     {197, HB_NOTHING},  {198, HB_RIGHT_ONLY},
      {201, HB_RIGHT_ONLY}, {202, HB_PAGE_RIGHT},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyHBarRightPress(t, c.x), c.expected) << "x " << c.x;
  // 8 pixels wide grabs its edges, 7 pixels (shown 16 wide) does not.
  const HThumb eight = ComputeHThumb(0, 400, 25000, 27000, 100000);
  ASSERT_EQ(eight.rawWidth, 8);
  EXPECT_EQ(ClassifyHBarRightPress(eight, eight.left), HB_LEFT_ONLY);
  const HThumb seven = ComputeHThumb(0, 400, 25000, 26750, 100000);
  ASSERT_EQ(seven.rawWidth, 7);
  EXPECT_EQ(ClassifyHBarRightPress(seven, seven.left), HB_NOTHING);
  EXPECT_EQ(ClassifyHBarRightPress(seven, seven.left - 1), HB_PAGE_LEFT);
  EXPECT_EQ(ClassifyHBarRightPress(seven, seven.right), HB_NOTHING);
  EXPECT_EQ(ClassifyHBarRightPress(seven, seven.right + 1), HB_PAGE_RIGHT);
}

TEST_F(ArrangeViewTest, EdgeDragsZoomAboutTheCentre) {
  LONG s = 1000, e = 2000;
  // Right edge left of the centre: nothing.
  EXPECT_FALSE(DragSectionEdge(HB_RIGHT_EDGE, 1400, 1500, &s, &e));
  // Right past the start by less than 8 samples: held 8 after it.
  s = 1000, e = 2000;
  EXPECT_TRUE(DragSectionEdge(HB_RIGHT_EDGE, 1003, 1000, &s, &e));
  EXPECT_EQ(e, 1008);
  EXPECT_EQ(s, 992);
  // With Ctrl the centre is the range start.
  s = 1000, e = 2000;
  EXPECT_TRUE(DragSectionEdge(HB_LEFT_EDGE, 1100, 1200, &s, &e));
  EXPECT_EQ(s, 1100);
  EXPECT_EQ(e, 1300);
}

TEST_F(ArrangeViewTest, ScrollRepeatTiming) {
  StartScrollRepeat(nullptr, 2, 1000);
  EXPECT_FALSE(ScrollRepeatTick(nullptr, 1499));
  EXPECT_TRUE(ScrollRepeatTick(nullptr, 1500));
  EXPECT_FALSE(ScrollRepeatTick(nullptr, 1559));
  EXPECT_TRUE(ScrollRepeatTick(nullptr, 1560));
  EXPECT_TRUE(ScrollRepeatTick(nullptr, 1620));
  StopScrollRepeat();
  EXPECT_FALSE(ScrollRepeatTick(nullptr, 5000));
}

TEST_F(ArrangeViewTest, CenterSpanAndAutoscrollSteps) {
  ProjektInfo* w = MakeWave(1000000);
  w->pi_RangeInfo = RangeInfo{};
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 900000;
  DisplayInfo di = Lane(0, 0, 500, 50, 1000, 3000);
  CenterSectionSpan(w, &di, 1, -1);
  EXPECT_EQ(di.di_LastSample - di.di_FirstSample, 2);
  EXPECT_EQ(di.di_FirstSample, 1999);
  DisplayInfo at = Lane(0, 0, 500, 50, 1000, 3000);
  CenterSectionSpan(w, &at, 1000, 1500);
  EXPECT_EQ(at.di_FirstSample, 1250);
  EXPECT_EQ(at.di_LastSample, 2250);
  EXPECT_EQ(AutoScrollStep(10, 50000, 500, false), 2000);
  EXPECT_EQ(AutoScrollStep(10, 50000, 500, true), 1500);
  EXPECT_EQ(AutoScrollStep(0, 50000, 500, false), 0);
}

}  // namespace

namespace {

class GuideAndOutlineTest : public ArrangeViewTest {};

TEST_F(GuideAndOutlineTest, TheFadeInAnchorHasADottedGuideAndTheDragOutlineFollowsTheFades) {
  UseDrawMode(0);
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  PlayListEntry* o = AddObject(t, 10000, 90000);
  o->ple_FadeInLength = 20000;
  o->ple_FadeInShare = 0.5;
  UpdateTrackOverlaps(vip, t);
  UpdateObjectPositions(o, 0x10, OP_ARRANGEMENT);
  ASSERT_EQ(GetObjectPosition(o, OP_LEFT_BORDER, OP_ARRANGEMENT), 20000);
  const DisplayInfo di = Lane(0, 0, 400, 80, 0, 100000);
  gditest::DibDC c(400, 80);
  White(c, 400, 80);
  const LONG x = SampleToPixel(&di, 20000), top = GetObjectTopY(vip, t, &di, o);
  DrawObjectGuideMarks(vip, t, o, &di, c.dc());
  // Every second pixel of the anchor's column from the top line down.
  EXPECT_NE(GetPixel(c.dc(), x, top), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(c.dc(), x, top + 1), RGB(255, 255, 255));
  EXPECT_NE(GetPixel(c.dc(), x, top + 2), RGB(255, 255, 255));
  EXPECT_EQ(Inked(c, x, top, x + 1, 80), (80 - top + 1) / 2);
  EXPECT_EQ(Inked(c, 0, 0, x, 80) + Inked(c, x + 1, 0, 400, 80), 0);
  // Drawn again it is gone.
  DrawObjectGuideMarks(vip, t, o, &di, c.dc());
  EXPECT_EQ(Inked(c, 0, 0, 400, 80), 0);
  // Without a fade the anchor is the start: no guide.
  o->ple_FadeInLength = 0;
  UpdateObjectPositions(o, 0x10, OP_ARRANGEMENT);
  DrawObjectGuideMarks(vip, t, o, &di, c.dc());
  EXPECT_EQ(Inked(c, 0, 0, 400, 80), 0);

  // The drag outline: the bottom line, the top line after the fade-in and
  // the fade-in slope between them.
  o->ple_DrawFadeIn = 20000;
  o->ple_DrawFadeOut = 0;
  o->ple_DrawEnd = 90000;
  DrawObjectDragOutline(vip, t, &di, o, c.dc(), R2_NOT);
  const LONG bottom = ValueToPixel(&di, -32768.0f) + 1;
  EXPECT_NE(GetPixel(c.dc(), SampleToPixel(&di, 50000), bottom), RGB(255, 255, 255));
  EXPECT_NE(GetPixel(c.dc(), SampleToPixel(&di, 50000), top), RGB(255, 255, 255));
  const LONG xm = SampleToPixel(&di, 20000), ym = (top + bottom) / 2;
  EXPECT_GT(Inked(c, xm, ym - 2, xm + 1, ym + 3), 0) << "the slope runs through the fade's middle";
  EXPECT_EQ(Inked(c, SampleToPixel(&di, 50000), top + 2, SampleToPixel(&di, 50000) + 1, bottom - 1), 0);
  DrawObjectDragOutline(vip, t, &di, o, c.dc(), R2_NOT);
  EXPECT_EQ(Inked(c, 0, 0, 400, 80), 0);
  // Without fades the outline is a rectangle: the start's edge runs from
  // the bottom line up to the top line.
  o->ple_DrawFadeIn = 0;
  DrawObjectDragOutline(vip, t, &di, o, c.dc(), R2_NOT);
  const LONG xs = SampleToPixel(&di, 10000);
  EXPECT_EQ(Inked(c, xs, top + 1, xs + 1, bottom), bottom - top - 1);
}

}  // namespace
