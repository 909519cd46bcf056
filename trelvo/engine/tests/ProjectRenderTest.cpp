// The mixdown render: its level against sox's mix of the same sources and
// gains, the peak message against sox's statistics, the progress display and
// the Escape question.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Threads.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/arrange/Bounce.h"
#include "trelvo/arrange/tests/WavFiles.h"
#include "trelvo/engine/ProjectRender.h"
#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/engine/tests/MixFixture.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/SampleFiles.h"

namespace {

bool HaveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

// One value of `sox FILE -n stat` ("Maximum amplitude", "RMS     amplitude").
double SoxStat(const std::string& file, const std::string& name) {
  std::string all;
  if (FILE* p = popen(("sox '" + file + "' -n stat 2>&1").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p)) all += line;
    pclose(p);
  }
  const size_t at = all.find(name);
  if (at == std::string::npos) return NAN;
  const size_t colon = all.find(':', at);
  return std::atof(all.c_str() + colon + 1);
}

// The 16-bit samples of a rendered wave project, from memory or its file.
std::vector<int16_t> WrittenSamples(ProjektInfo* w) {
  SampleInfo* ch = FirstEntry<SampleInfo>(&w->pi_Channels);
  EXPECT_EQ(ch->si_BytesPerSample, 2);
  std::vector<int16_t> out(static_cast<size_t>(ch->si_Length));
  if (ch->si_Flags & SI_FILE) {
    const LONG bytes = static_cast<LONG>(out.size() * 2);
    EXPECT_EQ(ReadSampleBytes(ch, out.data(), 0, bytes), bytes);
    return out;
  }
  size_t at = 0;
  for (auto* be = FirstEntry<BlockEntry>(&ch->si_Blocks); be && at < out.size(); be = NextEntry(be)) {
    const size_t n = std::min<size_t>(be->be_End - be->be_First, out.size() - at);
    std::memcpy(out.data() + at, be->be_Memory, n * 2);
    at += n;
  }
  return out;
}

class ProjectRenderTest : public MixFixture {
 protected:
  // Two stereo sources as WAV files and as RAM projects on two tracks of a
  // VIP, the second track's fader at `fader`.
  ProjektInfo* TwoTrackVip(LONG frames, LONG fader, double* gain) {
    std::vector<int16_t> a, b;
    for (LONG i = 0; i < frames; ++i) {
      a.push_back(static_cast<int16_t>(9000 * std::sin(i * 0.031)));
      a.push_back(static_cast<int16_t>(-7000 * std::sin(i * 0.017)));
      b.push_back(static_cast<int16_t>((i * 37 % 12000) - 6000));
      b.push_back(static_cast<int16_t>(5000 * std::cos(i * 0.05)));
    }
    wavfiles::WriteWav(dir_ + "/a.wav", a, 2);
    wavfiles::WriteWav(dir_ + "/b.wav", b, 2);
    ProjektInfo* v = Vip(2, frames);
    Object(TrackOf(v, 0), Source(frames, 2, 16, [&](LONG i, int c) { return a[2 * i + c]; }), 0, frames);
    Object(TrackOf(v, 1), Source(frames, 2, 16, [&](LONG i, int c) { return b[2 * i + c]; }), 0, frames);
    for (LONG t = 0; t < 2; ++t) UpdateTrackOverlaps(v, TrackOf(v, t));
    TrackOf(v, 1)->si_Volume = fader;
    *gain = (fader + 32768.0) / 65535.0;
    return v;
  }
};

// A 2-track mixdown to WAV (the export) and to a wave project (the bounce)
// has the samples and the level of sox's mix of the same files and gains.
TEST_F(ProjectRenderTest, AMixdownHasTheLevelOfSoxsMixOfTheSameSourcesAndGains) {
  if (!HaveSox()) GTEST_SKIP() << "sox is missing";
  g_Settings.DitherFlags = 0;
  constexpr LONG kLength = 30000;
  double gain = 0.0;
  ProjektInfo* v = TwoTrackVip(kLength, -16384, &gain);
  const std::string reference = dir_ + "/ref.wav";
  char command[1024];
  std::snprintf(command, sizeof command, "sox -D -m -v 1 '%s/a.wav' -v %.9f '%s/b.wav' '%s'", dir_.c_str(), gain,
                dir_.c_str(), reference.c_str());
  ASSERT_EQ(std::system(command), 0);

  const std::string exported = dir_ + "/export.wav";
  ASSERT_EQ(ExportProjectAsWave(v, exported.c_str()), 1);
  BounceFormat format;
  format.masterStages = true;
  ProjektInfo* w = RenderVipSpanAs(v, 0, kLength, format, "bounce");
  ASSERT_NE(w, nullptr);
  waves_.push_back(w);
  // The bounce's samples as a WAV for sox.
  const std::vector<int16_t> bounced = WrittenSamples(w);
  ASSERT_EQ(bounced.size(), static_cast<size_t>(kLength) * 2);
  const std::string bounceWav = dir_ + "/bounce.wav";
  wavfiles::WriteWav(bounceWav, bounced, 2);

  const std::vector<int16_t> expected = wavfiles::WavSamples(reference);
  ASSERT_EQ(expected.size(), static_cast<size_t>(kLength) * 2);
  const double rms = SoxStat(reference, "RMS     amplitude");
  ASSERT_GT(rms, 0.05);
  for (const std::string& file : {exported, bounceWav}) {
    SCOPED_TRACE(file);
    std::vector<int16_t> got = wavfiles::WavSamples(file);
    // The export runs on after the sources by "StudioBuffer" frames of
    // silence; the bounce is the span alone.
    const size_t runOn = file == exported ? static_cast<size_t>(kFrames) * 2 : 0;
    ASSERT_EQ(got.size(), expected.size() + runOn);
    for (size_t i = expected.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0) << i;
    got.resize(expected.size());
    if (runOn) wavfiles::WriteWav(file, got, 2);
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[i]));
    EXPECT_LE(worst, 1) << "one step of rounding at most";
    EXPECT_NEAR(20 * std::log10(SoxStat(file, "RMS     amplitude") / rms), 0.0, 0.01);
  }
}

// A track's echo is in the exported file as it is in what plays: the echo of
// a short object 50 ms later at half its level, in the run-on of the
// profile's "StudioBuffer" (8000 frames) after the object's end.
TEST_F(ProjectRenderTest, AnExportHoldsTheTracksEcho) {
  g_Settings.DitherFlags = 0;
  g_Settings.StudioBuffer = 8000;
  g_EffectTailMillis = 5000;  // the program's own effect tail
  constexpr LONG kLength = 8000;
  ProjektInfo* v = Vip(1, kLength);
  ASSERT_NE(v, nullptr);
  SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels);
  Object(t, Constant(512, 10000, 10000), 0, 512);
  TrackEffectBlock& b = t->si_Effects;
  b.te_Echo.es_Mode = ECHO_PLAIN;
  b.te_Echo.es_DelayMs = 50.0f;  // 2205 frames
  b.te_Echo.es_Level = 16384;
  b.te_Flags |= TE_ECHO_ON;
  const std::string exported = dir_ + "/echo.wav";
  ASSERT_EQ(ExportProjectAsWave(v, exported.c_str()), 1);
  const std::vector<int16_t> got = wavfiles::WavSamples(exported);
  ASSERT_EQ(got.size(), static_cast<size_t>(512 + 8000) * 2);
  EXPECT_NEAR(got[2 * 100], 10000, 2);
  EXPECT_EQ(got[2 * 1000], 0);
  EXPECT_NEAR(got[2 * 2400], 5000, 3);
  EXPECT_EQ(got[2 * 4000], 0);
}

// The whole-project export renders from 0 to the last object's end and runs
// on by "StudioBuffer" frames: an echo after the last object is in the file,
// also where the run-on passes the project's end (silence there otherwise,
// not the project's start again); an object of a muted track does not count.
TEST_F(ProjectRenderTest, TheExportRunsOnAfterTheLastObjectByTheStudioBuffer) {
  g_Settings.DitherFlags = 0;
  g_EffectTailMillis = 5000;
  struct Case {
    const char* name;
    LONG length, objectStart, objectEnd, studioBuffer;
    bool echo, mutedLater;  // a muted track with an object ending at 7000
    LONG frames;            // written
  } cases[] = {
      {"inside the project", 10000, 1000, 3000, 4000, true, false, 3000 + 4000},
      {"past the project's end", 4000, 0, 4000, 3000, true, false, 4000 + 3000},
      {"no echo: silence after", 4000, 0, 4000, 3000, false, false, 4000 + 3000},
      {"a muted track's object", 10000, 1000, 3000, 4000, true, true, 3000 + 4000},
      {"the shortest run-on", 10000, 1000, 3000, 16, true, false, 3000 + 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Settings.StudioBuffer = c.studioBuffer;
    ProjektInfo* v = Vip(2, c.length);
    ASSERT_NE(v, nullptr);
    SampleInfo* t = TrackOf(v, 0);
    Object(t, Constant(c.objectEnd - c.objectStart, 10000, -10000), c.objectStart, c.objectEnd);
    if (c.echo) {
      TrackEffectBlock& b = t->si_Effects;
      b.te_Echo.es_Mode = ECHO_PLAIN;
      b.te_Echo.es_DelayMs = 50.0f;  // 2205 frames
      b.te_Echo.es_Level = 16384;
      b.te_Flags |= TE_ECHO_ON;
    }
    if (c.mutedLater) {
      Object(TrackOf(v, 1), Constant(1000, 3000, 3000), 6000, 7000);
      TrackOf(v, 1)->si_TrackFlags |= TF_MUTED;
    }
    for (LONG k = 0; k < 2; ++k) UpdateTrackOverlaps(v, TrackOf(v, k));
    EXPECT_EQ(VipMixdownFrames(v), c.frames);
    const std::string exported = dir_ + "/runon.wav";
    ASSERT_EQ(ExportProjectAsWave(v, exported.c_str()), 1);
    const std::vector<int16_t> got = wavfiles::WavSamples(exported);
    ASSERT_EQ(got.size(), static_cast<size_t>(c.frames) * 2);
    EXPECT_NEAR(got[2 * (c.objectStart + 10)], 10000, 2);
    EXPECT_NEAR(got[2 * (c.objectStart + 10) + 1], -10000, 2);
    // After the object's end: its echo for 2205 frames, then silence.
    if (c.studioBuffer > 2600) {
      const int echo = c.echo ? 5000 : 0;
      EXPECT_NEAR(got[2 * (c.objectEnd + 1000)], echo, 3);
      EXPECT_NEAR(got[2 * (c.objectEnd + 2000) + 1], -echo, 3);
      EXPECT_EQ(got[2 * (c.objectEnd + 2600)], 0);
      EXPECT_EQ(got[2 * (c.frames - 1)], 0);
    }
  }
  // Without objects: the project's length and the run-on; a project with
  // neither objects nor length renders nothing.
  g_Settings.StudioBuffer = 500;
  ProjektInfo* bare = Vip(1, 5000);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(VipMixdownFrames(bare), 5500);
  bare->pi_Length = 0;
  EXPECT_EQ(VipMixdownFrames(bare), 0);
}

// The peak the bounce measures is the one sox finds in what it wrote, and
// the message gives it in dB; a silent render gives none.
TEST_F(ProjectRenderTest, ThePeakMessageMatchesSoxsStatistics) {
  if (!HaveSox()) GTEST_SKIP() << "sox is missing";
  g_Settings.DitherFlags = 0;
  double gain = 0.0;
  ProjektInfo* v = TwoTrackVip(20000, 0, &gain);
  BounceFormat format;
  format.limitPeak = true;
  double peak = 0.0;
  ProjektInfo* w = RenderVipSpanAs(v, 0, 20000, format, "peak", &peak);
  ASSERT_NE(w, nullptr);
  waves_.push_back(w);
  const std::vector<int16_t> samples = WrittenSamples(w);
  const std::string file = dir_ + "/peak.wav";
  wavfiles::WriteWav(file, samples, 2);
  const double soxPeak =
      std::max(std::fabs(SoxStat(file, "Maximum amplitude")), std::fabs(SoxStat(file, "Minimum amplitude")));
  ASSERT_GT(soxPeak, 0.1);
  char text[128];
  FormatPeakMessage(peak, text, sizeof text);
  double db = 0.0;
  ASSERT_EQ(std::sscanf(text, "Maximum amplitude is %lf dB.", &db), 1) << text;
  // sox gives six decimals of full scale.
  EXPECT_NEAR(db, 20 * std::log10(soxPeak), 1e-4) << text;
  EXPECT_LT(db, -1.0);
  FormatPeakMessage(0.0, text, sizeof text);
  EXPECT_STREQ(text, "") << "silence: no message";
}

// "Save in new Format" with the maximum amplitude option shows the message
// after the render; a silent project shows none.
TEST_F(ProjectRenderTest, SavingInANewFormatReportsThePeakOfALoudMixOnly) {
  struct Case {
    SHORT level;
    const char* message;
  } cases[] = {{16384, "Maximum amplitude is -6.0206 dB."}, {0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ProjektInfo* v = Vip(1, 3000);
    Object(TrackOf(v, 0), Constant(3000, c.level, static_cast<SHORT>(-c.level / 2)), 0, 3000);
    UpdateTrackOverlaps(v, TrackOf(v, 0));
    host::test::TakeMessageBoxRecords();
    BounceOptions options = InitialBounceOptions(v, 1);
    options.range = BOUNCE_RANGE_PROJECT;
    options.maxAmplitude = true;
    options.width = 16;
    ProjektInfo* w = RunSaveInNewFormat(v, options);
    ASSERT_NE(w, nullptr);
    waves_.push_back(w);
    std::vector<std::string> texts;
    for (const auto& r : host::test::TakeMessageBoxRecords()) texts.push_back(r.text);
    if (c.message)
      EXPECT_EQ(texts, std::vector<std::string>{c.message});
    else
      EXPECT_TRUE(texts.empty());
  }
}

// A track bounce and a mixdown onto the current track report the peak
// written once they are done when "calculate maximum amplitude" is on: not
// when it is off, not for silence.
TEST_F(ProjectRenderTest, BouncesReportThePeakOnlyWithTheMaximumAmplitudeSetting) {
  struct Case {
    bool setting;
    SHORT level;
    const char* message;
  } cases[] = {{true, 16384, "Maximum amplitude is -6.0206 dB."}, {true, 0, nullptr}, {false, 16384, nullptr}};
  const DWORD savedFlags = g_Settings.Flags;
  for (const Case& c : cases) {
    for (bool mixdown : {false, true}) {
      SCOPED_TRACE(std::to_string(c.level) + (c.setting ? " on" : " off") + (mixdown ? " mixdown" : " track"));
      g_Settings.Flags = c.setting ? (savedFlags | BOUNCE_FLAGS_MAX_AMPLITUDE)
                                   : (savedFlags & ~static_cast<DWORD>(BOUNCE_FLAGS_MAX_AMPLITUDE));
      ProjektInfo* v = Vip(1, 3000);
      Object(TrackOf(v, 0), Constant(3000, c.level, static_cast<SHORT>(-c.level / 2)), 0, 3000);
      UpdateTrackOverlaps(v, TrackOf(v, 0));
      v->pi_RangeInfo.ri_Left = 0;
      v->pi_RangeInfo.ri_Right = 3000;
      host::test::TakeMessageBoxRecords();
      const LONG track = 0;
      bool done = false;
      if (mixdown) {
        ProjektInfo* w = BounceRange(v, 0);
        done = w != nullptr;
        if (w) waves_.push_back(w);
      } else {
        done = BounceTracks(v, &track, 1, 0, 0) == 1;
        for (auto* o = FirstEntry<PlayListEntry>(&TrackOf(v, 0)->si_Objects); o; o = NextEntry(o))
          if (o->ple_PI && std::strstr(o->ple_PI->pi_Name, "_Bounce")) waves_.push_back(o->ple_PI);
      }
      EXPECT_TRUE(done);
      std::vector<std::string> texts;
      for (const auto& r : host::test::TakeMessageBoxRecords()) texts.push_back(r.text);
      if (c.message)
        EXPECT_EQ(texts, std::vector<std::string>{c.message});
      else
        EXPECT_TRUE(texts.empty()) << texts.front();
    }
  }
  g_Settings.Flags = savedFlags;
}

// The progress display comes from 80,001 frames on, with its text.
TEST_F(ProjectRenderTest, OnlyARenderOfMoreThan80000FramesShowsProgress) {
  for (LONG frames : {80000, 80001}) {
    SCOPED_TRACE(frames);
    ProjektInfo* v = Vip(1, frames);
    Object(TrackOf(v, 0), Constant(frames, 1000, 1000), 0, frames);
    UpdateTrackOverlaps(v, TrackOf(v, 0));
    MixdownRequest request;
    request.project = v;
    request.to = frames;
    request.progressText = kRenderTextBouncing;
    bool shown = false;
    LONG total = 0;
    EXPECT_EQ(RenderProject(request, [&](const RenderBlock& b) {
                shown = shown || IsProgressActive();
                total += b.frames;
                return true;
              }),
              RENDER_DONE);
    EXPECT_EQ(total, frames);
    EXPECT_EQ(shown, frames > 80000);
    EXPECT_FALSE(IsProgressActive()) << "ended with the render";
  }
}

// Escape during a render asks whether to abort: "Abort bouncing" stops it
// (and the range comes back), "Continue bouncing" renders the rest.
TEST_F(ProjectRenderTest, EscapeAsksAndAbortsOnlyWhenTheUserSaysSo) {
  struct Case {
    int button;
    int outcome;
  } cases[] = {{1, RENDER_ABORTED}, {2, RENDER_DONE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    constexpr LONG kLength = 50000;
    ProjektInfo* v = Vip(1, kLength);
    Object(TrackOf(v, 0), Constant(kLength, 1000, 1000), 0, kLength);
    UpdateTrackOverlaps(v, TrackOf(v, 0));
    v->pi_RangeInfo.ri_Left = 7;
    v->pi_RangeInfo.ri_Right = 9;
    SetForegroundWindow(g_MainFrame ? g_MainFrame->m_hWnd : nullptr);
    host::test::DialogAnswer answer;
    answer.button = c.button;
    host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, answer);
    host::test::TakeDialogRecords();
    MixdownRequest request;
    request.project = v;
    request.to = kLength;
    LONG total = 0, blocks = 0;
    // Escape goes down after the second buffer and up once the render saw it.
    std::thread releaser;
    const int outcome = RenderProject(request, [&](const RenderBlock& b) {
      if (++blocks == 2) {
        host::SetKeyState(VK_ESCAPE, true);
        releaser = std::thread([] {
          for (int i = 0; i < 1000 && !g_AbortAsking.load(); ++i) Sleep(5);
          host::SetKeyState(VK_ESCAPE, false);
        });
      }
      total += b.frames;
      return true;
    });
    if (releaser.joinable()) releaser.join();
    host::SetKeyState(VK_ESCAPE, false);
    EXPECT_EQ(g_AbortAsking.load(), 0);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(total == kLength, c.outcome == RENDER_DONE) << total;
    bool asked = false;
    for (const auto& d : host::test::TakeDialogRecords())
      for (const auto& control : d.controls)
        if (control.text == "Abort the bouncing process?") asked = true;
    EXPECT_TRUE(asked);
    EXPECT_EQ(v->pi_RangeInfo.ri_Left, 7);
    EXPECT_EQ(v->pi_RangeInfo.ri_Right, 9);
  }
}

}  // namespace
