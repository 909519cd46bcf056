// The effect previews: what a dialog's preview button prepares and stops,
// the channels a live preview opens, and the rendered preview: the excerpt
// of the range processed in "Preview" and played once through the file
// device, its length, its refusals and the excerpt of a looped object.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/dsp/classicnr/ClassicNoiseReduction.h"
#include "trelvo/dsp/declip/Declip.h"
#include "trelvo/dsp/dehiss/DehissKernel.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/dsp/OfflineStretch.h"
#include "trelvo/dsp/TimeStretch.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/TrackMeters.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VipLinks.h"

namespace {

class EffectPreviewTest : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    if (HasFatalFailure()) return;
    g_Settings.PreViewTime = 4.0f;
    g_PreviewPlaying = 0;
    engineParams = SpectralParams{};
    engineState = SpectralState{};
    engineParams.Resolution = 512;
    engineParams.Filter_Precision = 3;
    g_Engine.enginePreview = 0;
    g_Curves.curvesFirstUse = 1;
    g_KeepRunning = 1;
    host::test::TakeMessageBoxRecords();
  }
  void TearDown() override {
    if (IsPlaying()) StopPlayback(3);
    CloseAllAudioOutUnits();
    g_PreviewPlaying = 0;
    if (ProjektInfo* preview = FindPreviewProject()) DeleteProjekt(preview);
    g_Curves.curvesFirstUse = 0;
    FreeFftFilterBuffers();
    g_Curves.curvesFirstUse = 1;
    PlaybackFixture::TearDown();
  }

  // The FFT filter with every gain at one half: the offline effect 32 that
  // halves a signal without content at Nyquist.
  static void HalvingFilter() {
    ASSERT_TRUE(PrepareSpectralCurves());
    for (int k = 0; k < engineState.curveSize / 2; ++k) g_Curves.filterGain[1][k] = 0.5f;
  }
  static int Tone(LONG i) { return static_cast<int>(std::lround(10000.0 * std::sin(0.05 * i))); }

  static std::vector<int16_t> Samples(ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    std::vector<int16_t> v(static_cast<size_t>(si->si_Length));
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (auto& x : v) x = static_cast<int16_t>(ReadSample(r));
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
};

// Every preview id: the first press prepares the play flags word (cleared
// for the equalizers, the enhancer and the stretch, its into-loop bit
// cleared for the spectral, dynamics, delay and echo previews) and asks
// for the start; the channels each effect opens for a mono project, an
// interleaved stereo one and one of two mono records.
TEST_F(EffectPreviewTest, PreviewButtonsPrepareTheFlagsAndChannelsOfEachEffect) {
  ProjektInfo* mono = MakeRamProject(1000, false, [](LONG) { return 0; });
  ProjektInfo* stereo = MakeRamProject(1000, true, [](LONG) { return 0; });
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 2;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 1000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  std::strcpy(params.pp_Name, "pair");
  ProjektInfo* pair = CreateProjekt(&params);
  ASSERT_TRUE(mono && stereo && pair);
  ASSERT_NE(NextEntry(FirstEntry<SampleInfo>(&pair->pi_Channels)), nullptr);
  const DWORD before = PF_INTO_LOOP | PF_BACKWARD;
  const struct {
    LONG id;
    DWORD flags;
    LONG monoChannels, stereoChannels, pairChannels;
  } kCases[] = {
      {1, before, 1, 2, 1},          {3, 0, 1, 2, 1},           {5, 0, 1, 2, 1},
      {7, PF_BACKWARD, 1, 2, 1},     {8, PF_BACKWARD, 1, 2, 2}, {9, before, 1, 2, 1},
      {30, PF_BACKWARD, 1, 2, 2},    {31, PF_BACKWARD, 1, 1, 1}, {32, PF_BACKWARD, 1, 2, 2},
      {34, PF_BACKWARD, 1, 2, 2},    {36, 0, 2, 2, 2},          {37, before, 1, 2, 1},
      {38, 0, 2, 2, 2},              {100, before, 1, 2, 1},    {101, PF_BACKWARD, 1, 2, 2},
  };
  for (const auto& c : kCases) {
    SetProjectPlayFlags(mono, before);
    EXPECT_EQ(PrepareEffectPreview(mono, c.id), 1) << c.id;
    EXPECT_EQ(GetProjectPlayFlags(mono), c.flags) << c.id;
    EXPECT_EQ(PreviewChannelsFor(mono, c.id), c.monoChannels) << c.id;
    EXPECT_EQ(PreviewChannelsFor(stereo, c.id), c.stereoChannels) << c.id;
    EXPECT_EQ(PreviewChannelsFor(pair, c.id), c.pairChannels) << c.id;
  }
  EXPECT_EQ(PrepareEffectPreview(nullptr, 32), 0);
  // The effects whose excerpt is copied into "Preview" and processed there.
  for (LONG effect = 0; effect <= 200; ++effect) {
    const bool copied = effect == 1 || effect == 5 || effect == 10 || (effect >= 30 && effect <= 32) || effect == 34 ||
                        effect == 35 || effect == 38 || effect == 39;
    EXPECT_EQ(PreviewCopiesFirst(effect), copied) << effect;
  }
  // The state a finished preview leaves is used up by the next press.
  g_PreviewPlaying = 2;
  EXPECT_EQ(PrepareEffectPreview(mono, 32), 0);
  EXPECT_EQ(g_PreviewPlaying, 0);
  EXPECT_EQ(PrepareEffectPreview(mono, 32), 1);
  Drop(mono);
  Drop(stereo);
  Drop(pair);
}

// A live preview without a per-buffer routine (multiband dynamics) plays
// silence; the second press stops it and asks for nothing; while ordinary
// playback runs a press stops that instead.
TEST_F(EffectPreviewTest, ASecondPressStopsTheLivePreview) {
  const std::string out = UseFileDevice();
  ProjektInfo* p = MakeRamProject(200000, true, Tone);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(PrepareEffectPreview(p, PREVIEW_MULTIBAND_DYNAMICS), 1);
  ASSERT_EQ(StartEffectPreview(p, g_MainFrame->m_hWnd, PREVIEW_MULTIBAND_DYNAMICS, -1), 1);
  EXPECT_TRUE(IsPlaying());
  const std::string partial = out + ".partial";
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(partial) && std::filesystem::file_size(partial) > 32768; }));
  EXPECT_EQ(PrepareEffectPreview(p, PREVIEW_MULTIBAND_DYNAMICS), 0);
  EXPECT_EQ(g_PreviewPlaying, 0);
  EXPECT_FALSE(IsPlaying());
  SetProjectPlayFlags(p, PF_LOOP);
  ASSERT_TRUE(PreLoadPlay(p));
  StartPlayback(p);
  ASSERT_TRUE(IsPlaying());
  g_Engine.enginePreview = 1;
  SetSpaceKeyState(1);
  EXPECT_EQ(PrepareEffectPreview(p, PREVIEW_FFT_FILTER), 0);
  EXPECT_FALSE(IsPlaying());
  EXPECT_EQ(g_Engine.enginePreview, 0);
  EXPECT_EQ(GetSpaceKeyState(), 1) << "playback the space key started is only stopped";
  SetSpaceKeyState(0);
  // A VIP without a selected object has nothing to preview.
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = 2;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 10000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_TemplateIndex = 9;
  std::strcpy(params.pp_Name, "song.vip");
  ProjektInfo* vip = CreateProjekt(&params);
  ASSERT_NE(vip, nullptr);
  EXPECT_EQ(PrepareEffectPreview(vip, PREVIEW_FFT_FILTER), 0);
  EXPECT_EQ(StartEffectPreview(vip, g_MainFrame->m_hWnd, PREVIEW_FFT_FILTER, -1), 0);
  EXPECT_FALSE(IsPlaying());
  EXPECT_EQ(PreviewEffectOnRange(vip, 32, nullptr), 0);
  EXPECT_EQ(FindPreviewProject(), nullptr);
  EXPECT_EQ(PreparePreviewProject(vip, 1, 0, 100), nullptr);
  EXPECT_EQ(FindPreviewProject(), nullptr);
  DeleteProjekt(vip);
  Drop(p);
}

// The rendered preview of the FFT filter: "Preview" holds the first
// "PreViewTime" seconds of the range halved, the file device plays exactly
// those frames once, the project itself is untouched; a press while it
// plays stops it, and PlayPreviewProject plays the same excerpt again.
TEST_F(EffectPreviewTest, TheRenderedPreviewPlaysTheProcessedExcerptOnce) {
  const std::string out = UseFileDevice();
  ProjektInfo* p = MakeRamProject(100000, false, Tone);
  ASSERT_NE(p, nullptr);
  HalvingFilter();
  const std::vector<int16_t> original = Samples(p);
  g_Settings.PreViewTime = 0.5f;  // 22,050 frames of a 60,000-frame range
  p->pi_RangeInfo.ri_Left = 70000;
  p->pi_RangeInfo.ri_Right = 10000;
  SetPlaySpeed(-1.0);
  g_Link.ls_StartedByPeer = 1;
  ASSERT_EQ(PreviewEffectOnRange(p, 32, p), 1);
  EXPECT_EQ(GetPlaySpeed(), 1.0);
  EXPECT_EQ(g_Link.ls_StartedByPeer, 0);
  ProjektInfo* preview = FindPreviewProject();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->pi_Length, 22050);
  EXPECT_EQ(GetProjectPlayFlags(preview), static_cast<DWORD>(PF_ONCE));
  EXPECT_EQ(g_CurrentProject, p);
  ASSERT_TRUE(PumpUntil(PlaybackFinished, 20000));
  std::vector<int16_t> played = WavSamples(out);
  ASSERT_GE(played.size(), 22050u);
  // The excerpt is filtered on its own: its first and last frames have no
  // neighbours in the filter bank and may be a few steps off.
  for (size_t i = 0; i < 22050; ++i)
    ASSERT_NEAR(played[i], 0.5 * original[10000 + i], i < 512 || i >= 22050 - 512 ? 4.0 : 1.0) << i;
  EXPECT_TRUE(SilentFrom(played, 22050));
  EXPECT_EQ(Samples(p), original);
  // Again as it is: the same excerpt, nothing rendered anew.
  for (int k = 0; k < engineState.curveSize / 2; ++k) g_Curves.filterGain[1][k] = 1.0f;
  PlayPreviewProject(0);
  ASSERT_TRUE(IsPlaying());
  PlayPreviewProject(0);
  EXPECT_FALSE(IsPlaying());
  ASSERT_TRUE(PumpUntil(PlaybackFinished, 20000));
  PlayPreviewProject(0);
  ASSERT_TRUE(PumpUntil(PlaybackFinished, 20000));
  played = WavSamples(out);
  ASSERT_GE(played.size(), 22050u);
  for (size_t i = 0; i < 22050; ++i)
    ASSERT_NEAR(played[i], 0.5 * original[10000 + i], i < 512 || i >= 22050 - 512 ? 4.0 : 1.0) << i;
  // A press while the preview plays stops it and renders nothing.
  ASSERT_EQ(PreviewEffectOnRange(p, 32, p), 1);
  EXPECT_EQ(PreviewEffectOnRange(p, 32, p), 0);
  EXPECT_FALSE(IsPlaying());
  Drop(p);
}

// The length of a rendered preview and what is refused: the range when it
// is shorter than "PreViewTime", the whole project without a range,
// "Preview" made anew for a project of another layout, no playback for an
// effect without an apply step, message 21244 for "Preview" itself.
TEST_F(EffectPreviewTest, PreviewLengthsAndRefusals) {
  UseFileDevice();
  HalvingFilter();
  ProjektInfo* p = MakeRamProject(300000, true, Tone);
  ProjektInfo* m = MakeRamProject(50000, false, Tone);
  ASSERT_TRUE(p && m);
  const struct {
    ProjektInfo* project;
    float seconds;
    LONG left, right, start, length;
  } kCases[] = {
      {p, 4.0f, 1000, 101000, 1000, 100000},  // shorter than four seconds: the whole range
      {p, 4.0f, 0, 300000, 0, 176400},        // four seconds at 44.1 kHz
      {p, 1.0f, 250000, 290000, 250000, 40000},
      {m, 4.0f, 7000, 7000, 0, 50000},        // no range: the project
      {m, 0.1f, 40000, 45000, 40000, 4410},
  };
  for (const auto& c : kCases) {
    g_Settings.PreViewTime = c.seconds;
    c.project->pi_RangeInfo.ri_Left = c.left;
    c.project->pi_RangeInfo.ri_Right = c.right;
    ASSERT_EQ(PreviewEffectOnRange(c.project, 32, c.project), 1) << c.left;
    StopPlayback(3);
    ASSERT_TRUE(PumpUntil(PlaybackFinished));
    ProjektInfo* preview = FindPreviewProject();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->pi_Length, c.length) << c.left;
    EXPECT_EQ(preview->pi_RangeInfo.ri_Left, 0);
    EXPECT_EQ(preview->pi_RangeInfo.ri_Right, c.length);
    SampleInfo* a = FirstEntry<SampleInfo>(&preview->pi_Channels);
    SampleInfo* b = FirstEntry<SampleInfo>(&c.project->pi_Channels);
    EXPECT_EQ(a->si_Channels, b->si_Channels) << c.left;
    // Its first and last frames are the project's halved.
    const std::vector<int16_t> got = Samples(preview);
    const LONG per = b->si_Channels;
    for (LONG i : {LONG{600}, c.length * per - 601})
      EXPECT_NEAR(got[static_cast<size_t>(i)], 0.5 * Tone(c.start * per + i), 1.0) << c.left << " " << i;
  }
  // Effects without an apply step for a preview: "Preview" is made (the
  // excerpt copied for a copy-first effect), nothing plays.
  g_Settings.PreViewTime = 4.0f;
  m->pi_RangeInfo.ri_Left = 0;
  m->pi_RangeInfo.ri_Right = 1000;
  EXPECT_EQ(PreviewEffectOnRange(m, 2, nullptr), 0);
  EXPECT_FALSE(IsPlaying());
  ASSERT_NE(FindPreviewProject(), nullptr);
  EXPECT_EQ(FindPreviewProject()->pi_Length, 1000);
  m->pi_RangeInfo.ri_Left = 2000;
  m->pi_RangeInfo.ri_Right = 2500;
  EXPECT_EQ(PreviewEffectOnRange(m, 38, nullptr), 0);
  EXPECT_FALSE(IsPlaying());
  ASSERT_NE(FindPreviewProject(), nullptr);
  const std::vector<int16_t> copied = Samples(FindPreviewProject());
  ASSERT_EQ(copied.size(), 500u);
  EXPECT_EQ(copied[0], Tone(2000));
  EXPECT_EQ(copied[499], Tone(2499));
  EXPECT_EQ(PreparePreviewProject(nullptr, 1, 0, 10), nullptr);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  // "Preview" is no source of its own preview.
  EXPECT_EQ(PreviewEffectOnRange(FindPreviewProject(), 32, nullptr), 0);
  EXPECT_FALSE(IsPlaying());
  const auto said = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].text, "Cannot copy Clip into Clip");
  // Without "Preview" nothing is played again.
  DeleteProjekt(FindPreviewProject());
  PlayPreviewProject(0);
  EXPECT_FALSE(IsPlaying());
  EXPECT_EQ(PreviewEffectOnRange(nullptr, 32, nullptr), 0);
  Drop(p);
  Drop(m);
}

// The normalize preview: the excerpt gets the gain the whole range gets
// (the peak of the range, not of the excerpt); a range shorter than
// "PreViewTime" is previewed whole; the project's process-only switch
// chooses the side, also right after a preview that processed both.
TEST_F(EffectPreviewTest, TheNormalizePreviewGivesTheExcerptTheGainOfTheRange) {
  const std::string out = UseFileDevice();
  // A stereo square wave at 4000 for 50,000 frames, then at 8000.
  auto level = [](LONG i) {
    const LONG frame = i / 2;
    const int a = frame < 50000 ? 4000 : 8000;
    return frame % 2 ? a : -a;
  };
  ProjektInfo* p = MakeRamProject(200000, true, level);
  ASSERT_NE(p, nullptr);
  // Long spans are measured on the overview, as the editor keeps it.
  ASSERT_EQ(BuildProjectSubSamples(p, 0, p->pi_Length), 1);
  const std::vector<int16_t> original = Samples(p);
  g_Settings.NormFaktor = 50.0f;
  g_Settings.PreViewTime = 0.5f;
  const struct {
    LONG left, right, start, length;
    DWORD only;
    double leftGain, rightGain;
  } kCases[] = {
      // 22,050 frames at 4000 from a range whose peak is 8000.
      {150000, 10000, 10000, 22050, 0, 0.5 * 32767 / 8000, 0.5 * 32767 / 8000},
      // Shorter than half a second: all of it.
      {60000, 70000, 60000, 10000, 0, 0.5 * 32767 / 8000, 0.5 * 32767 / 8000},
      {60000, 70000, 60000, 10000, PO_PROCESS_LEFT_ONLY, 0.5 * 32767 / 8000, 1.0},
      {20000, 30000, 20000, 10000, PO_PROCESS_RIGHT_ONLY, 1.0, 0.5 * 32767 / 4000},
  };
  for (const auto& c : kCases) {
    p->pi_RangeInfo.ri_Left = c.left;
    p->pi_RangeInfo.ri_Right = c.right;
    p->pi_Options = (p->pi_Options & ~static_cast<DWORD>(PO_PROCESS_LEFT_ONLY | PO_PROCESS_RIGHT_ONLY)) | c.only;
    ASSERT_EQ(PreviewEffectOnRange(p, 1, nullptr), 1) << c.left;
    ASSERT_NE(FindPreviewProject(), nullptr);
    EXPECT_EQ(FindPreviewProject()->pi_Length, c.length) << c.left;
    ASSERT_TRUE(PumpUntil(PlaybackFinished, 20000));
    const std::vector<int16_t> played = WavSamples(out);
    ASSERT_GE(played.size(), static_cast<size_t>(2 * c.length)) << c.left;
    for (size_t i = 0; i < static_cast<size_t>(2 * c.length); ++i) {
      const double gain = i % 2 ? c.rightGain : c.leftGain;
      ASSERT_NEAR(played[i], gain * original[static_cast<size_t>(2 * c.start) + i], 1.0) << c.left << " " << i;
    }
    EXPECT_TRUE(SilentFrom(played, static_cast<size_t>(2 * c.length))) << c.left;
  }
  EXPECT_EQ(Samples(p), original);
  Drop(p);
}

// In a VIP the preview takes the selected object's source from where the
// range starts in the object: the source's samples there, halved.
TEST_F(EffectPreviewTest, TheRenderedPreviewOfAnObjectTakesItsSource) {
  UseFileDevice();
  HalvingFilter();
  g_Settings.PreViewTime = 0.25f;  // 11,025 frames
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = 2;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 500000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_TemplateIndex = 9;
  std::strcpy(params.pp_Name, "song.vip");
  ProjektInfo* vip = CreateProjekt(&params);
  ProjektInfo* wave = MakeRamProject(100000, false, Tone);
  ASSERT_TRUE(vip && wave);
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  wave->pi_RangeInfo.ri_Left = 0;
  wave->pi_RangeInfo.ri_Right = 100000;
  SampleInfo* track = nullptr;
  PlayListEntry* o = InsertWaveObjects(vip, 10000, 0, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0,
                                       &track, 1);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= OF_SELECTED;
  vip->pi_RangeInfo.ri_Left = 40000;
  vip->pi_RangeInfo.ri_Right = 30000;
  // The preview processes the channels the VIP's choice names, not its source's.
  vip->pi_Options |= PO_PROCESS_LEFT_ONLY;
  wave->pi_Options &= ~static_cast<DWORD>(PO_PROCESS_LEFT_ONLY | PO_PROCESS_RIGHT_ONLY);
  ASSERT_EQ(PreviewEffectOnRange(vip, 32, nullptr), 1);
  StopPlayback(3);
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  ProjektInfo* preview = FindPreviewProject();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->pi_Options & (PO_PROCESS_LEFT_ONLY | PO_PROCESS_RIGHT_ONLY), static_cast<DWORD>(PO_PROCESS_LEFT_ONLY));
  vip->pi_Options &= ~static_cast<DWORD>(PO_PROCESS_LEFT_ONLY);
  const std::vector<int16_t> got = Samples(preview);
  ASSERT_EQ(got.size(), 11025u);
  // Its first and last frames have no neighbours in the filter bank.
  for (size_t i = 0; i < 11025; ++i)
    ASSERT_NEAR(got[i], 0.5 * Tone(20000 + static_cast<LONG>(i)), i < 512 || i >= 11025 - 512 ? 4.0 : 1.0) << i;
  // Normalizing: the excerpt gets the gain of the object's whole span.
  ASSERT_EQ(BuildProjectSubSamples(wave, 0, wave->pi_Length), 1);
  int top = 0;
  for (LONG i = 0; i < 100000; ++i) top = std::max(top, std::abs(Tone(i)));
  g_Settings.NormFaktor = 50.0f;
  ASSERT_EQ(PreviewEffectOnRange(vip, 1, nullptr), 1);
  StopPlayback(3);
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  ASSERT_NE(FindPreviewProject(), nullptr);
  const std::vector<int16_t> normalized = Samples(FindPreviewProject());
  ASSERT_EQ(normalized.size(), 11025u);
  for (size_t i = 0; i < 11025; i += 97)
    ASSERT_NEAR(normalized[i], 0.5 * 32767 / top * Tone(20000 + static_cast<LONG>(i)), 1.0) << i;
  // An effect without a preview step renders nothing to play.
  EXPECT_EQ(PreviewEffectOnRange(vip, 2, nullptr), 0);
  EXPECT_FALSE(IsPlaying());
  DeleteProjekt(vip);
  Drop(wave);
}

// Where a preview of a VIP object starts in its source: the range start
// converted to the source, folded into a loop after the loop start, the
// object start when the range starts outside the object, scaled by the
// object's speed; the VIP range mapped onto the source likewise.
TEST_F(EffectPreviewTest, TheExcerptOfAnObjectFoldsIntoItsLoop) {
  g_Settings.PreViewTime = 1.0f;
  PlayListEntry o{};
  o.ple_StartZeit = 10000;
  o.ple_EndZeit = 200000;
  o.ple_SourceStart = 5000;
  o.ple_SourceEnd = 195000;
  o.ple_LoopStart = 20000;
  o.ple_LoopEnd = 50000;
  o.ple_RateFactor = 1.0f;
  const struct {
    DWORD flags;
    float speed;
    LONG rangeStart, rangeEnd, start, length;
  } kCases[] = {
      {0, 1.0f, 30000, 40000, 25000, 44100},          // 30000 - 10000 + 5000
      {0, 1.0f, 40000, 30000, 25000, 44100},          // the smaller end
      {0, 1.0f, 500, 40000, 5000, 44100},             // before the object: its start
      {0, 1.0f, 190000, 199000, 185000, 10000},       // up to the source end
      {OF_LOOP, 1.0f, 30000, 40000, 25000, 25000},    // inside the first pass: to the loop end
      {OF_LOOP, 1.0f, 120000, 130000, 25000, 25000},  // 115000 folded by 3 loops of 30000
      {OF_LOOP, 1.0f, 12000, 13000, 7000, 44100},     // before the loop start: not folded
      {0, 0.5f, 30000, 40000, 12500, 22050},
      {0, 1.0f, 200000, 200000, 5000, 44100},         // at the object end: outside
  };
  for (const auto& c : kCases) {
    o.ple_Flags = c.flags;
    o.ple_RateFactor = c.speed;
    LONG start = -1, length = -1;
    PreviewExcerptOfObject(&o, c.rangeStart, c.rangeEnd, 44100, &start, &length);
    EXPECT_EQ(start, c.start) << c.rangeStart;
    EXPECT_EQ(length, c.length) << c.rangeStart;
  }
  ProjektInfo* source = MakeRamProject(200000, false, [](LONG) { return 0; });
  ProjektInfo* vip = MakeRamProject(10, false, [](LONG) { return 0; });
  ASSERT_TRUE(source && vip);
  const struct {
    DWORD flags;
    LONG left, right, a, b;
  } kRanges[] = {
      {0, 40000, 30000, 25000, 35000},                  // in order, converted
      {0, 30000, 30000, 25000, 195000},                 // a point: to the object end
      {0, 5000, 30000, 5000, 195000},                   // reaching outside: the whole object
      {OF_LOOP, 120000, 125000, 25000, 30000},          // folded by three loops
      {OF_LOOP, 20000, 120000, 15000, 50000},           // before the loop: held at its end
      {OF_LOOP, 120000, 160000, 25000, 50000},          // past the loop end after folding
      {0, 10000, 30000, 5000, 25000},                   // from the object start
      {0, 30000, 200000, 25000, 195000},                // to the object end
  };
  o.ple_RateFactor = 1.0f;
  for (const auto& c : kRanges) {
    o.ple_Flags = c.flags;
    vip->pi_RangeInfo.ri_Left = c.left;
    vip->pi_RangeInfo.ri_Right = c.right;
    MapVipRangeToObject(source, &o, vip);
    EXPECT_EQ(source->pi_RangeInfo.ri_Left, c.a) << c.left << " " << c.right;
    EXPECT_EQ(source->pi_RangeInfo.ri_Right, c.b) << c.left << " " << c.right;
  }
  // A loop of one frame folds everything onto it; an empty loop folds nothing.
  o.ple_Flags = OF_LOOP;
  o.ple_LoopEnd = 20001;
  vip->pi_RangeInfo.ri_Left = 30000;
  vip->pi_RangeInfo.ri_Right = 30005;
  MapVipRangeToObject(source, &o, vip);
  EXPECT_EQ(source->pi_RangeInfo.ri_Left, 20000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Right, 20001);
  o.ple_LoopEnd = 20000;
  MapVipRangeToObject(source, &o, vip);
  EXPECT_EQ(source->pi_RangeInfo.ri_Left, 25000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Right, 25005);
  Drop(source);
  Drop(vip);
}

// The restoration effects' rendered previews: the classic noise reduction
// (5, with its noise sample), the declipper (10) and the dehisser (35) play
// once what the offline effect with the same settings makes of the excerpt
// on its own, and that differs from the excerpt as it was.
TEST_F(EffectPreviewTest, TheRestorationPreviewsPlayWhatTheirOfflineEffectMakesOfTheExcerpt) {
  const std::string out = UseFileDevice();
  g_Settings.PreViewTime = 0.5f;
  constexpr LONG kStart = 10000, kLength = 22050;
  auto hiss = [](LONG i) {
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u;
    x ^= x >> 13;
    x *= 2246822519u;
    x ^= x >> 16;
    return static_cast<int>(x % 401) - 200;
  };
  auto toneWithHiss = [hiss](LONG i) { return static_cast<int>(std::lround(8000.0 * std::sin(0.0712 * i))) + hiss(i); };
  auto clipped = [](LONG i) {
    return static_cast<int>(std::clamp(std::lround(45000.0 * std::sin(0.01 * i)), -32767L, 32767L));
  };
  ProjektInfo* noise = MakeRamProject(40000, false, [hiss](LONG i) { return hiss(i + 777777); });
  ASSERT_NE(noise, nullptr);
  // The offline effect on the excerpt as a project of its own.
  auto offline = [&](LONG effect, ProjektInfo* excerpt) {
    switch (effect) {
      case 5: return ApplyClassicNoiseReduction(excerpt, noise, 0, kLength) == 1;
      case 10: return ApplyDeclip(excerpt, 0, kLength) >= 0;
      default:
        g_Engine.enginePreview = 0;
        RegisterDehisser();
        return ApplyFftFilter(excerpt, excerpt, 0, kLength, 2) != 0;
    }
  };
  const struct {
    LONG effect;
    std::function<int(LONG)> samples;
    void* settings;
  } kCases[] = {
      {5, toneWithHiss, noise},
      {10, clipped, nullptr},
      {10, toneWithHiss, nullptr},  // nothing clipped: only lowered, and still played
      {35, toneWithHiss, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.effect);
    engineParams.Resolution = 1024;
    engineParams.Filter_Precision = 8;
    engineParams.Vol = 100.0f;
    engineParams.Mix = 30.0f;
    FreeClassicNrProfiles();
    ProjektInfo* p = MakeRamProject(100000, false, c.samples);
    ProjektInfo* excerpt = MakeRamProject(kLength, false, [&c](LONG i) { return c.samples(kStart + i); });
    ASSERT_TRUE(p && excerpt);
    const std::vector<int16_t> before = Samples(excerpt);
    ASSERT_TRUE(offline(c.effect, excerpt));
    const std::vector<int16_t> want = Samples(excerpt);
    ASSERT_NE(want, before) << "the offline effect changed nothing";
    const std::vector<int16_t> original = Samples(p);
    FreeClassicNrProfiles();
    p->pi_RangeInfo.ri_Left = kStart;
    p->pi_RangeInfo.ri_Right = 90000;
    ASSERT_EQ(PreviewEffectOnRange(p, c.effect, c.settings), 1);
    ASSERT_TRUE(PumpUntil(PlaybackFinished, 20000));
    const std::vector<int16_t> played = WavSamples(out);
    ASSERT_GE(played.size(), static_cast<size_t>(kLength));
    EXPECT_EQ(FirstDifference(want, played), -1);
    EXPECT_TRUE(SilentFrom(played, kLength));
    EXPECT_EQ(Samples(p), original) << "the project stays as it was";
    Drop(excerpt);
    Drop(p);
  }
  // Without its noise sample the classic noise reduction renders nothing
  // that plays.
  ProjektInfo* p = MakeRamProject(50000, false, toneWithHiss);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(PreviewEffectOnRange(p, 5, nullptr), 0);
  EXPECT_FALSE(IsPlaying());
  FreeClassicNrProfiles();
  Drop(p);
  Drop(noise);
}

// The play-state announcement: only "stopped" (6) resets the project's
// level meters (their held peaks stay); "started" (5) and other values
// leave them.
TEST_F(EffectPreviewTest, OnlyTheStoppedStateResetsTheLevelMeters) {
  ProjektInfo* p = MakeRamProject(100, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  TrackMeter* m = GetTrackMeters(FirstEntry<SampleInfo>(&p->pi_Channels));
  const struct {
    LONG state;
    bool reset;
  } kStates[] = {{5, false}, {4, false}, {7, false}, {6, true}};
  for (const auto& c : kStates) {
    FeedTrackMeter(p, 0, 30000, 20000, 500);
    const LONG hold = m[0].tm_Hold;
    ASSERT_EQ(m[0].tm_Level, 30000);
    NotifyPlayState(p, c.state);
    EXPECT_EQ(m[0].tm_Level, c.reset ? 0 : 30000) << c.state;
    EXPECT_EQ(m[1].tm_Level, c.reset ? 0 : 20000) << c.state;
    EXPECT_EQ(m[0].tm_Hold, hold) << c.state;
  }
  NotifyPlayState(nullptr, 6);  // no project: the console and the rack only
  Drop(p);
}

// The resampling dialog's rendered preview: the excerpt stretched into
// "Preview" at the factor's length with its pitch kept, or pitch-shifted
// at its own length; played once through the file device.
TEST_F(EffectPreviewTest, StretchPreviewsTakeTheLengthAndPitchOfTheEffect) {
  const std::string out = UseFileDevice();
  ProjektInfo* p = MakeRamProject(100000, false, Tone);
  ASSERT_NE(p, nullptr);
  const std::vector<int16_t> original = Samples(p);
  g_Settings.PreViewTime = 0.5f;  // 22,050 frames of the range
  p->pi_RangeInfo.ri_Left = 10000;
  p->pi_RangeInfo.ri_Right = 70000;
  const StretchSettings kept = g_StretchSettings;
  const double keptFactor = g_Settings.ResaFaktor;
  // Zero crossings per second of the sounding frames a .. b.
  auto hz = [](const std::vector<int16_t>& v, size_t a, size_t b) {
    int n = 0;
    for (size_t i = a + 1; i < b; ++i) n += (v[i - 1] < 0) != (v[i] < 0);
    return n * 44100.0 / 2.0 / static_cast<double>(b - a);
  };
  const double tone = 0.05 * 44100.0 / (2.0 * 3.14159265358979);
  const struct {
    LONG effect, algorithm, operation;
    double factor;
    LONG length;
    double pitch;
  } kCases[] = {{15, 1, 3, 1.5, 33075, 1.0}, {15, 2, 3, 0.8, 17640, 1.0}, {16, 2, 2, 0.8, 22050, 1.25}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.effect) + " at " + std::to_string(c.factor));
    g_StretchSettings = StretchSettings{};
    g_StretchSettings.Algorithm = c.algorithm;
    g_StretchSettings.Operation = c.operation;
    g_Settings.ResaFaktor = c.factor;
    trelvo::dsp::g_StretchUnit.params = trelvo::dsp::StretchParams{};
    trelvo::dsp::g_StretchUnit.params.timeFactor = c.factor;
    ASSERT_EQ(PreviewEffectOnRange(p, c.effect, nullptr), 1);
    ProjektInfo* preview = FindPreviewProject();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->pi_Length, c.length);
    ASSERT_TRUE(PumpUntil(PlaybackFinished, 20000));
    const std::vector<int16_t> played = WavSamples(out);
    ASSERT_GE(played.size(), static_cast<size_t>(c.length));
    EXPECT_TRUE(SilentFrom(played, static_cast<size_t>(c.length)));
    EXPECT_NEAR(hz(played, 2000, static_cast<size_t>(c.length) - 2000), tone * c.pitch, tone * c.pitch * 0.02);
    trelvo::dsp::FreeStretchUnit(&trelvo::dsp::g_StretchUnit);
  }
  // The project itself is left as it was.
  EXPECT_EQ(Samples(p), original);
  g_StretchSettings = kept;
  g_Settings.ResaFaktor = keptFactor;
  Drop(p);
}

}  // namespace

// Before a project goes, the cache lets go of it and its busy bit is
// waited for: a bit that clears ends the wait, one that stays set ends it
// at the limit, and other modes or a project that is not open wait for
// nothing.
TEST_F(EffectPreviewTest, ReleasingAProjectWaitsForItsCacheBusyBitWithinALimit) {
  ProjektInfo* p = MakeRamProject(100, false, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  const DWORD limit = g_CacheBusyWaitMs;
  g_CacheBusyWaitMs = 400;
  auto elapsed = [](const std::function<bool()>& call, bool* result) {
    const auto t0 = std::chrono::steady_clock::now();
    *result = call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  };
  bool result = false;
  ProjektInfo closed{};
  closed.pi_Type = PROJECT_WAVE;
  GetProjectPlayWords(&closed)->pw_ChannelWord = kProjectCacheBusy;
  // The status bit of the same value is the comment's "show on start": it holds nothing.
  p->pi_Status |= 0x8;
  EXPECT_LT(elapsed([&] { return ReleaseProjectServices(p, 1); }, &result), 100);
  EXPECT_TRUE(result);
  const struct {
    ProjektInfo* project;
    LONG mode;
  } kNoWait[] = {{nullptr, 1}, {&closed, 1}, {p, 0}, {p, 2}};
  DWORD& word = GetProjectPlayWords(p)->pw_ChannelWord;
  word |= kProjectCacheBusy;
  for (const auto& c : kNoWait) {
    EXPECT_LT(elapsed([&] { return ReleaseProjectServices(c.project, c.mode); }, &result), 100) << c.mode;
    EXPECT_TRUE(result) << c.mode;
  }
  // Stays set: the wait ends at the limit, reported.
  EXPECT_GE(elapsed([&] { return ReleaseProjectServices(p, 1); }, &result), 400);
  EXPECT_FALSE(result);
  // Cleared by the cache's side while the deletion waits.
  std::atomic<bool> go{false};
  std::thread cache([&] {
    while (!go.load()) std::this_thread::yield();
    __atomic_fetch_and(&word, ~kProjectCacheBusy, __ATOMIC_RELEASE);
  });
  go = true;
  EXPECT_LT(elapsed([&] { return ReleaseProjectServices(p, 1); }, &result), 400);
  EXPECT_TRUE(result);
  cache.join();
  EXPECT_FALSE(word & kProjectCacheBusy);
  ForgetProjectPlayWords(&closed);
  // The cache reads ahead for a project only until it is released.
  ForwardCacheMode(p, 1);
  EXPECT_EQ(GetCachedProject(), p);
  ForwardCacheMode(nullptr, 0);
  EXPECT_EQ(GetCachedProject(), p) << "another project's 0 keeps it";
  ReleaseProjectServices(p, 1);
  EXPECT_EQ(GetCachedProject(), nullptr);
  ForwardCacheMode(p, 1);
  ForwardCacheMode(p, 0);
  EXPECT_EQ(GetCachedProject(), nullptr);
  g_CacheBusyWaitMs = limit;
  Drop(p);
}
