// The track meters: segment layout, thresholds and colours, the level with
// its decay, hold and overload, drawing into the project window and reset.
#include <cmath>
#include <cstring>

#include "host/gdi/Shapes.h"
#include "host/user/Window.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TrackMeters.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/skin/Visualisation.h"

namespace {

class TrackMetersTest : public PlaybackFixture {
 protected:
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    g_MixResolution = savedResolution_;
    PlaybackFixture::TearDown();
  }

  // A project with one track whose window the meters draw into.
  ProjektInfo* WithWindow() {
    ProjektInfo* p = MakeRamProject(100, true, [](LONG) { return 0; });
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "MeterTestWindow";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    window_ = CreateWindowEx(0, "MeterTestWindow", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                             nullptr, nullptr, nullptr);
    p->pi_Window = window_;
    return p;
  }

  COLORREF PixelIn(const RECT& r) {
    HDC dc = GetDC(window_);
    COLORREF c = GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ReleaseDC(window_, dc);
    return c;
  }

  HWND window_ = nullptr;
  LONG savedResolution_ = g_MixResolution;
};

TEST_F(TrackMetersTest, SegmentsGetTheirThresholdsColoursAndLabels) {
  for (LONG resolution : {LONG{MIX_16BIT}, LONG{MIX_FLOAT}}) {
    g_MixResolution = resolution;
    TrackMeter m{};
    LayoutTrackMeter(nullptr, &m, 10, 20, 96, 8, 0);
    ASSERT_EQ(m.tm_SegmentCount, kMeterSegments);
    EXPECT_EQ(m.tm_Segments[47].ms_Threshold, 65534);
    EXPECT_EQ(m.tm_Segments[46].ms_Threshold, 65422);
    EXPECT_EQ(m.tm_Segments[39].ms_Threshold, 32845);
    EXPECT_EQ(m.tm_Segments[1].ms_Threshold, 10);
    for (int k = 2; k < kMeterSegments; ++k) EXPECT_GT(m.tm_Segments[k].ms_Threshold, m.tm_Segments[k - 1].ms_Threshold);
    EXPECT_EQ(m.tm_Segments[0].ms_Lit, RGB(0, 255, 0));
    EXPECT_EQ(m.tm_Segments[27].ms_Unlit, RGB(64, 64, 64));
    EXPECT_EQ(m.tm_Segments[28].ms_Lit, RGB(255, 255, 0));
    EXPECT_EQ(m.tm_Segments[45].ms_Unlit, RGB(128, 128, 128));
    EXPECT_EQ(m.tm_Segments[46].ms_Lit, resolution == MIX_16BIT ? RGB(255, 0, 0) : RGB(200, 0, 100));
    EXPECT_STREQ(m.tm_Segments[0].ms_Label, "-40");
    EXPECT_STREQ(m.tm_Segments[16].ms_Label, "-20");
    EXPECT_STREQ(m.tm_Segments[46].ms_Label, "0");
    EXPECT_STREQ(m.tm_Segments[45].ms_Label, "");
    // Two pixels per segment from 3 pixels left of the edge, inset at top and bottom.
    EXPECT_EQ(m.tm_Segments[0].ms_Rect.left, 7);
    EXPECT_EQ(m.tm_Segments[1].ms_Rect.left, 9);
    EXPECT_EQ(m.tm_Segments[0].ms_Rect.top, 21);
    EXPECT_EQ(m.tm_Segments[0].ms_Rect.bottom, 27);
  }
}

TEST_F(TrackMetersTest, TheLevelDecaysHoldsAndMarksAnOverload) {
  TrackMeter m{};
  LayoutTrackMeter(nullptr, &m, 0, 0, 96, 8, 0);
  UpdateMeterLevel(&m, 20000, 1000);
  EXPECT_EQ(m.tm_Level, 20000);
  EXPECT_EQ(m.tm_Flags & METER_OVERLOAD, 0u);
  // 100 ms later with no new peak: level x e^(-0.3).
  UpdateMeterLevel(&m, 0, 1100);
  EXPECT_EQ(m.tm_Level, static_cast<LONG>(20000 * std::exp(-0.003003003 * 100)));
  // The decay never falls below the new peak.
  UpdateMeterLevel(&m, 5000, 2100);
  EXPECT_EQ(m.tm_Level, 5000);
  // The overload value sets the flag; the hold is the highest threshold at or below the peak.
  UpdateMeterLevel(&m, 33000, 2200);
  EXPECT_NE(m.tm_Flags & METER_OVERLOAD, 0u);
  EXPECT_EQ(m.tm_Hold, 32845);
  // Raising only raises.
  RaiseMeterLevel(&m, 100, 2300);
  EXPECT_EQ(m.tm_Level, 33000);
  RaiseMeterLevel(&m, 40000, 2400);
  EXPECT_EQ(m.tm_Level, 40000);
}

// During a take the armed and monitored tracks show their input peaks: a
// stereo track both, a track with mono input the larger on both meters, one
// channel of a linked pair its side; other tracks are left alone.
TEST_F(TrackMetersTest, RecordingMetersShowTheInputOfTheRecordedTracks) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = 5;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 44100;
  params.pp_Sample.sp_Bits = 16;
  params.pp_TemplateIndex = 6;
  std::snprintf(params.pp_Name, sizeof params.pp_Name, "meters");
  std::snprintf(params.pp_Folder, sizeof params.pp_Folder, "%s", dir_.c_str());
  ProjektInfo* v = CreateProjekt(&params);
  ASSERT_NE(v, nullptr);
  struct Case {
    DWORD trackFlags;
    LONG channels;
    DWORD side;  // SI_RIGHT for the right member of a pair
    LONG input;
    LONG peaks[2];
    LONG want[2];
  } cases[] = {
      {0x100, 2, 0, 4, {20000, 5000}, {20000, 5000}},
      {0x100, 2, 0, 8, {3000, 9000}, {9000, 9000}},
      {0, 2, 0, 4, {30000, 30000}, {0, 0}},
      {0x10000000, 1, SI_RIGHT, 2, {1000, 7000}, {7000, 7000}},
      {0x100, 1, 0, 1, {6000, 2000}, {6000, 6000}},
  };
  SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels);
  std::vector<SampleInfo*> tracks;
  for (const Case& c : cases) {
    ASSERT_NE(t, nullptr);
    t->si_TrackFlags = (t->si_TrackFlags & ~0x10000100u) | c.trackFlags;
    t->si_Channels = c.channels;
    t->si_Flags = (t->si_Flags & ~static_cast<DWORD>(SI_RIGHT)) | c.side;
    t->si_RecInput = c.input;
    t->si_InputPeak[0] = c.peaks[0];
    t->si_InputPeak[1] = c.peaks[1];
    ResetTrackMeter(&GetTrackMeters(t)[0], v, 1);
    ResetTrackMeter(&GetTrackMeters(t)[1], v, 1);
    tracks.push_back(t);
    t = NextEntry(t);
  }
  FeedRecordingMeters(v);
  for (size_t i = 0; i < tracks.size(); ++i) {
    EXPECT_EQ(GetTrackMeters(tracks[i])[0].tm_Level, cases[i].want[0]) << i;
    EXPECT_EQ(GetTrackMeters(tracks[i])[1].tm_Level, cases[i].want[1]) << i;
  }
  DeleteProjekt(v);
}

TEST_F(TrackMetersTest, DrawingLightsTheHeldSegmentAndWhilePlayingTheLevel) {
  ProjektInfo* p = WithWindow();
  ASSERT_NE(p, nullptr);
  SampleInfo* track = FirstEntry<SampleInfo>(&p->pi_Channels);
  TrackMeter* m = GetTrackMeters(track);
  LayoutTrackMeter(track, &m[0], 20, 20, 192, 10, 0);
  m[0].tm_Flags |= METER_SHOWN | METER_TICKS;
  UpdateMeterLevel(&m[0], 33000, 100);
  DrawTrackMeter(&m[0], p);
  EXPECT_EQ(PixelIn(m[0].tm_Segments[39].ms_Rect), RGB(255, 255, 0));
  EXPECT_EQ(PixelIn(m[0].tm_Segments[10].ms_Rect), RGB(64, 64, 64));
  EXPECT_EQ(PixelIn(m[0].tm_Segments[40].ms_Rect), RGB(128, 128, 128));
  EXPECT_EQ(m[0].tm_Segments[39].ms_Drawn, SEGMENT_LIT);
  // While playing every segment up to the level is lit.
  SetPlaying(1);
  DrawTrackMeter(&m[0], p);
  SetPlaying(0);
  EXPECT_EQ(PixelIn(m[0].tm_Segments[10].ms_Rect), RGB(0, 255, 0));
  EXPECT_EQ(PixelIn(m[0].tm_Segments[38].ms_Rect), RGB(255, 255, 0));
  EXPECT_EQ(PixelIn(m[0].tm_Segments[40].ms_Rect), RGB(128, 128, 128));
  // A reset that clears the overload redraws the meter unlit.
  const LONG resets = GetVisualisationResets();
  ResetTrackMeters(p, 1, 0, 0);
  EXPECT_EQ(m[0].tm_Level, 0);
  EXPECT_EQ(m[0].tm_Hold, 0);
  EXPECT_EQ(m[0].tm_Flags & METER_OVERLOAD, 0u);
  EXPECT_EQ(PixelIn(m[0].tm_Segments[39].ms_Rect), RGB(128, 128, 128));
  EXPECT_EQ(GetVisualisationResets(), resets + 1);
  // Feeding by track index reaches both meters.
  FeedTrackMeter(p, 0, 1000, 2000, 500);
  EXPECT_EQ(m[0].tm_Level, 1000);
  EXPECT_EQ(m[1].tm_Level, 2000);
  Drop(p);
}

}  // namespace
