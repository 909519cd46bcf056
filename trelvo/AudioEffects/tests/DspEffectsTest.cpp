// The effects that run in DSP engines (236 dynamics, 235 multiband stereo
// enhancer), the master wrappers' bases and editor, and the master chain
// that holds them with the spectral compound, pulled as the mix engine
// pulls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <cstring>
#include <cstddef>
#include <memory>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/AudioEffects/MasterEffects.h"
#include "trelvo/AudioEffects/MasterFxSwitch.h"
#include "trelvo/AudioEffects/ProjectChains.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/AudioEffects/tests/EffectTestSupport.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/DynamicsKernel.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

using fxtest::RampSource;

TEST(OldDynamics, Definition) {
  CAudioEffect* e = CreateAudioEffect(236);
  ASSERT_TRUE(e);
  EXPECT_STREQ(e->GetTypeName(), "Dynamics");
  EXPECT_FALSE(e->CheckOn(0));
  EXPECT_FALSE(e->TestEffectFlags(EFFECT_CAN_SYNCH));
  EXPECT_EQ(e->GetParameterCount(), 9);
  EXPECT_EQ(e->GetParameterValueById(16), 0.0f);
  EXPECT_EQ(e->GetParameterValueById(6), 3.0f);
  e->SetParameterValueById(0, -6.0f, 1, 0);
  e->SetParameterValueById(1, 2.0f, 1, 0);
  EXPECT_EQ(e->UpdateCoefficients(-1), 1);
  EXPECT_FLOAT_EQ(static_cast<CVexOldDynamics*>(e)->CenterTimesTen(), -60.0f);
  EXPECT_FLOAT_EQ(static_cast<CVexOldDynamics*>(e)->RatioFactor(), std::pow(10.0f, 0.1f));
  std::vector<SHORT> buf(64, 5);
  EXPECT_EQ(e->CalcEffect(nullptr, 4), EFFECT_NULL_ARGUMENT);
  EXPECT_EQ(e->CalcEffect(buf.data(), 128), EFFECT_OK);  // off
  e->SwitchOn(1, 0, 0);
  EXPECT_EQ(e->CalcEffect(buf.data(), 128), EFFECT_NOT_POSSIBLE);
  e->CloseEffect();
}

TEST(OldDynamics, MonoPassesAndSynchronousRunsDoNothing) {
  CAudioEffect* e = CreateAudioEffect(236);
  e->SwitchOn(1, 0, 0);
  e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_MONO);
  std::vector<SHORT> mono(512, 30000);
  EXPECT_EQ(e->FillAudioBuffer(mono.data(), 1024), EFFECT_OK);
  EXPECT_EQ(mono, std::vector<SHORT>(512, 30000));
  ASSERT_TRUE(static_cast<CVexOldDynamics*>(e)->GetEngine());

  CAudioEffChain* chain = CreateAudioEffChain(nullptr, 0);
  if (!chain) chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
  CAudioEffect* d = CreateAudioEffect(236);
  d->SwitchOn(1, 0, 0);
  ASSERT_EQ(chain->AddEffect(d), EFFECT_OK);
  std::vector<SHORT> stereo(512, 32000);
  chain->DoEffect(stereo.data(), 1024);
  EXPECT_EQ(stereo, std::vector<SHORT>(512, 32000));
  chain->CloseEffect();
  e->CloseEffect();
}

TEST(OldDynamics, TheLimiterHoldsItsCentreOnTheAsynchronousPath) {
  CAudioEffect* e = CreateAudioEffect(236);
  e->SwitchOn(1, 0, 0);
  RampSource src;
  std::vector<float> out(2 * 2048);
  for (int b = 0; b < 4; ++b) {
    ASSERT_EQ(e->FillAudioBufferAsynchron(out.data(), static_cast<DWORD>(out.size() * 4), &src.pull, PULL_MIX_SOURCE, 0,
                                          FORMAT_FLOAT_STEREO, FORMAT_FLOAT_STEREO, RampSource::Fill),
              EFFECT_OK);
    const float centre = std::pow(10.0f, -0.2f / 20.0f);
    for (float v : out) ASSERT_LE(std::fabs(v), centre * 1.001f);
  }
  EXPECT_GT(src.calls, 0);
  e->GlobalPlayStop();
  e->CloseEffect();
}

// A stereo float source: silence for `silence` frames, then a 1 kHz sine
// of amplitude `level` (relative to full scale) on both channels.
struct SineSource {
  EffectPull pull{};
  double level = 0.5;
  LONGLONG silence = 0;
  LONGLONG next = 0;  // frames delivered
  static int Fill(EffectPull* request) {
    auto* s = reinterpret_cast<SineSource*>(request);
    auto* f = static_cast<float*>(request->ep_Buffer);
    for (LONG i = 0; i < request->ep_Bytes / 8; ++i, ++s->next) {
      const double v = s->next < s->silence ? 0.0 : s->level * std::sin(2.0 * M_PI * 1000.0 * s->next / 44100.0);
      f[2 * i] = f[2 * i + 1] = static_cast<float>(v);
    }
    return 1;
  }
};
static_assert(offsetof(SineSource, pull) == 0);

struct DynamicsRun {
  float typ, center, ratio, gate = -100.0f, attack = 2.0f, release = 20.0f, noLookAhead = 0.0f, volband = 0.0f;
};

// Runs the dynamics effect on a source for `frames` frames in 2048-frame
// buffers; returns the whole output (interleaved).
std::vector<float> RunDynamics(const DynamicsRun& r, SineSource& src, LONG frames) {
  CAudioEffect* e = CreateAudioEffect(236);
  e->SwitchOn(1, 0, 0);
  e->SetParameterValueById(6, r.typ, 1, 0);
  e->SetParameterValueById(0, r.center, 1, 0);
  e->SetParameterValueById(1, r.ratio, 1, 0);
  e->SetParameterValueById(2, r.gate, 1, 0);
  e->SetParameterValueById(4, r.attack, 1, 0);
  e->SetParameterValueById(5, r.release, 1, 0);
  e->SetParameterValueById(16, r.noLookAhead, 1, 0);
  e->SetParameterValueById(7, r.volband, 1, 0);
  std::vector<float> all;
  std::vector<float> out(2 * 2048);
  for (LONG done = 0; done < frames; done += 2048) {
    EXPECT_EQ(e->FillAudioBufferAsynchron(out.data(), static_cast<DWORD>(out.size() * 4), &src.pull, PULL_MIX_SOURCE, 0,
                                          FORMAT_FLOAT_STEREO, FORMAT_FLOAT_STEREO, SineSource::Fill),
              EFFECT_OK);
    all.insert(all.end(), out.begin(), out.end());
  }
  e->GlobalPlayStop();
  e->CloseEffect();
  return all;
}

double PeakDb(const std::vector<float>& v, size_t from, size_t to) {
  double peak = 0.0;
  for (size_t i = from; i < to && i < v.size(); ++i) peak = std::max(peak, static_cast<double>(std::fabs(v[i])));
  return peak > 0.0 ? 20.0 * std::log10(peak) : -200.0;
}

TEST(OldDynamics, SteppedSinesFollowTheTransferCurve) {
  // The output level of a steady sine against the curve of the settings:
  // C the centre, R the ratio, levels relative to full scale.
  const struct {
    const char* mode;
    DynamicsRun run;
    double (*curve)(double in, double c, double r);
  } modes[] = {
      {"compressor", {7, -20, 4}, [](double l, double c, double r) { return l <= c ? l : c + (l - c) / ((1 - c) * r); }},
      {"compr. max", {1, -6, 2},
       [](double l, double c, double r) { return l <= c / r ? l * r : c + (l - c / r) * (1 - c) / (1 - c / r); }},
      {"limiter", {3, -12, 10}, [](double l, double c, double) { return std::min(l, c); }},
      {"expander", {2, -20, 2},
       [](double l, double c, double r) { return l <= c ? l / r : c / r + (l - c) * (1 - c / r) / (1 - c); }},
  };
  for (const auto& m : modes) {
    for (int db = -60; db <= 0; db += 6) {
      SCOPED_TRACE(testing::Message() << m.mode << " at " << db << " dB");
      SineSource src;
      src.level = std::pow(10.0, db / 20.0) * 0.99999;
      const std::vector<float> out = RunDynamics(m.run, src, 32768);
      const double c = std::pow(10.0, m.run.center / 20.0);
      const double expected = 20.0 * std::log10(m.curve(src.level, c, m.run.ratio));
      EXPECT_NEAR(PeakDb(out, out.size() - 8192, out.size()), expected, 0.5);
    }
  }
}

// The same stepped sines through `sox compand` given the compressor's and
// the limiter's curves: the settled levels agree within a dB or so.
TEST(OldDynamics, SteppedSinesAgainstSoxCompand) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is missing";
  const std::string folder = host::test::MakeTempFolder("compand");
  // Each mode's curve as sox's transfer points (every 2.5 dB above the
  // knee). sox's detector is an envelope that decays between the sine's
  // peaks, so above the knee it plays louder than the curve: up to 0.8 dB
  // for the compressor, 1.2 dB for the limiter, whose output ours holds at
  // the curve (the test above).
  const struct {
    const char* mode;
    DynamicsRun run;
    double (*curve)(double in, double c, double r);
    double tolerance;
  } modes[] = {
      {"compressor", {7, -20, 4}, [](double l, double c, double r) { return c + (l - c) / ((1 - c) * r); }, 1.0},
      {"limiter", {3, -12, 10}, [](double, double c, double) { return c; }, 1.25},
  };
  for (const auto& m : modes) {
    const double c = std::pow(10.0, m.run.center / 20.0), r = m.run.ratio;
    std::string points = "-90,-90," + std::to_string(m.run.center) + "," + std::to_string(m.run.center);
    for (double db = m.run.center + 2.5; db < 2.5; db += 2.5) {
      const double in = std::min(db, 0.0);  // the last point at full scale
      points += "," + std::to_string(in) + "," + std::to_string(20.0 * std::log10(m.curve(std::pow(10.0, in / 20.0), c, r)));
    }
    double worst = 0.0;
    for (int db = -60; db <= 0; db += 6) {
      SCOPED_TRACE(testing::Message() << m.mode << " at " << db << " dB");
      SineSource src;
      src.level = std::pow(10.0, db / 20.0) * 0.99999;
      const std::vector<float> ours = RunDynamics(m.run, src, 32768);
      const std::string raw = folder + "/out.raw";
      const std::string cmd = "sox -n -r 44100 -c 2 -b 32 -e floating-point -t raw " + raw + " synth 32768s sine 1000 vol " +
                              std::to_string(src.level) + " compand 0.002,0.02 " + points + " 2>/dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      const std::string bytes = host::test::ReadWholeFile(raw);
      std::vector<float> theirs(bytes.size() / 4);
      std::memcpy(theirs.data(), bytes.data(), theirs.size() * 4);
      ASSERT_GE(theirs.size(), 8192u);
      const double a = PeakDb(ours, ours.size() - 8192, ours.size());
      const double b = PeakDb(theirs, theirs.size() - 8192, theirs.size());
      worst = std::max(worst, std::fabs(a - b));
      EXPECT_NEAR(a, b, m.tolerance);
    }
    std::printf("%s %.0f dB, ratio %.0f: settled levels within %.3f dB of sox compand\n", m.mode, m.run.center, r, worst);
  }
  std::filesystem::remove_all(folder);
}

TEST(OldDynamics, OnlyTheCompressorAppliesTheOutputGain) {
  const struct {
    DynamicsRun run;
    double level, out;
  } cases[] = {
      {{7, -20, 4, -100, 2, 20, 0, 6}, -40, -34},  // below the knee, raised by the output gain
      {{3, -12, 10, -100, 2, 20, 0, 6}, -30, -30},  // a limiter leaves the output gain out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run.typ);
    SineSource src;
    src.level = std::pow(10.0, c.level / 20.0);
    const std::vector<float> out = RunDynamics(c.run, src, 16384);
    EXPECT_NEAR(PeakDb(out, out.size() - 4096, out.size()), c.out, 0.1);
  }
}

TEST(OldDynamics, TheRingHoldsTheLookAheadAndStaysNearItsLevel) {
  CAudioEffect* e = CreateAudioEffect(236);
  e->SwitchOn(1, 0, 0);
  SineSource src;
  std::vector<float> out(2 * 1024);
  auto fill = [&] {
    const LookAheadRing& r = static_cast<CVexOldDynamics*>(e)->GetEngine()->Context->DynamicsKernel->ring;
    return r.framesWritten - r.framesRead;
  };
  auto play = [&] {
    ASSERT_EQ(e->FillAudioBufferAsynchron(out.data(), static_cast<DWORD>(out.size() * 4), &src.pull, PULL_MIX_SOURCE, 0,
                                          FORMAT_FLOAT_STEREO, FORMAT_FLOAT_STEREO, SineSource::Fill),
              EFFECT_OK);
  };
  play();
  // The first call reads trunc((12000 + 1024) / 2048 + 1) blocks of 2048.
  EXPECT_EQ(fill(), 7 * 2048 - 1024);
  EXPECT_EQ(src.next, 7 * 2048);
  for (int i = 0; i < 40; ++i) {
    play();
    EXPECT_GT(fill(), 16000 - 2048) << i;
    if (i > 3) {
      EXPECT_LE(fill(), 16000 + 2048) << i;
    }
  }
  e->GlobalPlayStop();
  e->CloseEffect();
}

TEST(OldDynamics, TheGateSilencesAQuietSineAndSparesALoudOne) {
  SineSource quiet, loud;
  quiet.level = std::pow(10.0, -50 / 20.0);
  loud.level = std::pow(10.0, -30 / 20.0);
  const DynamicsRun gate{4, 0, 1, -40};
  const std::vector<float> q = RunDynamics(gate, quiet, 16384), l = RunDynamics(gate, loud, 16384);
  EXPECT_LT(PeakDb(q, q.size() - 4096, q.size()), -140.0);
  EXPECT_NEAR(PeakDb(l, l.size() - 4096, l.size()), -30.0, 0.1);
}

TEST(OldDynamics, TheLimiterSeesABurstComingUnlessTheLookAheadIsOff) {
  // Silence, then a sine at -1 dB into a limiter at -12 dB: with the
  // look-ahead the gain is already falling when the burst arrives, so its
  // first cycle stays near the limit; without it the first cycle passes.
  const double burst = std::pow(10.0, -1 / 20.0);
  for (float off : {0.0f, 1.0f}) {
    SCOPED_TRACE(off ? "look-ahead off" : "look-ahead on");
    SineSource src;
    src.level = burst;
    src.silence = 20000;
    const std::vector<float> out = RunDynamics({3, -12, 10, -100, 5, 50, off}, src, 24576);
    // The output is the input stream itself, not a delayed copy.
    EXPECT_LT(PeakDb(out, 0, 2 * 20000), -200.0 + 1);
    const double first = PeakDb(out, 2 * 20000, 2 * (20000 + 44));
    if (off) {
      EXPECT_GT(first, -2.5);
    } else {
      EXPECT_LT(first, -6.0);
    }
    EXPECT_NEAR(PeakDb(out, out.size() - 4096, out.size()), -12.0, 0.5);
  }
}

// A 16-bit stereo source: a 1 kHz sine of `amplitude` (16-bit units), or
// with `square` a full-scale square wave that reaches -32768.
struct Int16Source {
  EffectPull pull{};
  double amplitude = 16384;
  bool square = false;
  LONGLONG next = 0;
  static int Fill(EffectPull* request) {
    auto* s = reinterpret_cast<Int16Source*>(request);
    auto* v = static_cast<SHORT*>(request->ep_Buffer);
    for (LONG i = 0; i < request->ep_Bytes / 4; ++i, ++s->next) {
      const double x = std::sin(2.0 * M_PI * 1000.0 * s->next / 44100.0);
      const SHORT y = s->square ? (x >= 0 ? SHORT{32767} : SHORT{-32768}) : static_cast<SHORT>(s->amplitude * x);
      v[2 * i] = v[2 * i + 1] = y;
    }
    return 1;
  }
};
static_assert(offsetof(Int16Source, pull) == 0);

// The engine's context, made as by the effect's first buffer (a mono one,
// which passes untouched).
TDspEngineContext* ContextOf(CAudioEffect* e) {
  e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_MONO);
  SHORT mono[64] = {};
  e->FillAudioBuffer(mono, sizeof mono);
  TDynamicsEngine* engine = static_cast<CVexOldDynamics*>(e)->GetEngine();
  return engine ? engine->Context : nullptr;
}

// A setting changed while the stage runs, as the editor changes it: the
// loud sine settles at the new limit, without a restart of the stage.
TEST(OldDynamics, AChangedLimitActsOnTheRunningStage) {
  CAudioEffect* e = CreateAudioEffect(236);
  e->SwitchOn(1, 0, 0);
  TDspEngineContext* c = ContextOf(e);
  ASSERT_NE(c, nullptr);
  c->Params->DspSetDynamicsParam("typ", 3);
  c->Params->DspSetDynamicsParam("center", -6);
  SineSource src;
  src.level = std::pow(10.0, -1 / 20.0);
  std::vector<float> out(2 * 2048);
  auto play = [&](int buffers) {
    for (int b = 0; b < buffers; ++b)
      ASSERT_EQ(e->FillAudioBufferAsynchron(out.data(), static_cast<DWORD>(out.size() * 4), &src.pull, PULL_MIX_SOURCE,
                                            0, FORMAT_FLOAT_STEREO, FORMAT_FLOAT_STEREO, SineSource::Fill),
                EFFECT_OK);
  };
  play(8);
  EXPECT_NEAR(PeakDb(out, 0, out.size()), -6.0, 0.1);
  c->Params->DspSetDynamicsParam("center", -18);
  DynamicsParamsToBlock(c);
  EXPECT_EQ(c->Controls->DynamicsResetPending, 0);
  play(8);
  EXPECT_NEAR(PeakDb(out, 0, out.size()), -18.0, 0.1);
  e->GlobalPlayStop();
  e->CloseEffect();
}

// Runs the effect on 16-bit stereo in 2048-frame buffers, bypassed or not.
std::vector<SHORT> RunDynamics16(const DynamicsRun& r, Int16Source& src, LONG frames, bool bypass = false) {
  CAudioEffect* e = CreateAudioEffect(236);
  e->SwitchOn(1, 0, 0);
  e->SetParameterValueById(6, r.typ, 1, 0);
  e->SetParameterValueById(0, r.center, 1, 0);
  e->SetParameterValueById(1, r.ratio, 1, 0);
  e->SetParameterValueById(2, r.gate, 1, 0);
  e->SetParameterValueById(4, r.attack, 1, 0);
  e->SetParameterValueById(5, r.release, 1, 0);
  e->SetParameterValueById(16, r.noLookAhead, 1, 0);
  e->SetParameterValueById(7, r.volband, 1, 0);
  if (bypass) ContextOf(e)->Params->DspSetDynamicsParam("bypass", 1.0f);
  std::vector<SHORT> all, out(2 * 2048);
  for (LONG done = 0; done < frames; done += 2048) {
    EXPECT_EQ(e->FillAudioBufferAsynchron(out.data(), static_cast<DWORD>(out.size() * 2), &src.pull, PULL_MIX_SOURCE, 0,
                                          FORMAT_INT16_STEREO, FORMAT_INT16_STEREO, Int16Source::Fill),
              EFFECT_OK);
    all.insert(all.end(), out.begin(), out.end());
  }
  e->GlobalPlayStop();
  e->CloseEffect();
  return all;
}

double PeakDb16(const std::vector<SHORT>& v, size_t from, size_t to) {
  double peak = 0.0;
  for (size_t i = from; i < to && i < v.size(); ++i) peak = std::max(peak, std::fabs(static_cast<double>(v[i])));
  return peak > 0.0 ? 20.0 * std::log10(peak / 32767.0) : -200.0;
}

// The stage on 16-bit buffers: the limiter's settled peak, the gate, the
// clamp that never writes -32768, and bypass passing the stream as it came.
TEST(OldDynamics, SixteenBitLimiterGateClampAndBypass) {
  // attack 2 ms: 176.4 samples; the hold window trunc(min(176.4, 1764)) = 176.
  const size_t settle = 2 * (176 + 177);
  const struct {
    const char* what;
    DynamicsRun run;
    double amplitude;
    bool square, bypass;
    double peakDb;  // of the output after the settling time; -200 for silence
  } cases[] = {
      {"limiter -6 dB, full-scale sine", {3, -6, 10, -100, 2, 20}, 32767, false, false, -6.0206},
      {"gate -40 dB, sine at -50 dB", {4, 0, 1, -40, 2, 20}, 32767 * std::pow(10.0, -2.5), false, false, -200},
      {"gate -40 dB, sine at -30 dB", {4, 0, 1, -40, 2, 20}, 32767 * std::pow(10.0, -1.5), false, false, -30},
      {"compressor +20 dB, square reaching -32768", {7, -20, 1, -100, 2, 20, 0, 20}, 0, true, false, 0},
      {"bypassed limiter -20 dB", {3, -20, 10, -100, 2, 20}, 16384, false, true, 20 * std::log10(16384 / 32767.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Int16Source src;
    src.amplitude = c.amplitude;
    src.square = c.square;
    const std::vector<SHORT> out = RunDynamics16(c.run, src, 8 * 2048, c.bypass);
    EXPECT_NEAR(PeakDb16(out, settle, out.size()), c.peakDb, c.peakDb == -200 ? 0.0 : 0.05);
    const SHORT lowest = *std::min_element(out.begin(), out.end());
    if (c.square) {
      EXPECT_EQ(lowest, -32767) << "the clamp";
    }
    EXPECT_GT(lowest, -32768);
  }
}

// Bypassed, or a limiter at 0 dB under its knee, the stage hands on the
// stream it pulls sample for sample, in both formats, and writes no
// further than the caller's buffer.
TEST(OldDynamics, BypassPassesTheStreamSampleForSample) {
  for (bool bypass : {true, false})
  for (LONG format : {FORMAT_INT16_STEREO, FORMAT_FLOAT_STEREO}) {
    SCOPED_TRACE(testing::Message() << format << (bypass ? " bypassed" : " under the knee"));
    CAudioEffect* e = CreateAudioEffect(236);
    e->SwitchOn(1, 0, 0);
    TDspEngineContext* c = ContextOf(e);
    c->Params->DspSetDynamicsParam(bypass ? "bypass" : "center", bypass ? 1.0f : 0.0f);
    Int16Source shorts;
    SineSource floats;
    floats.level = 0.7;
    const size_t samples = 2 * 2048, bytes = format == FORMAT_INT16_STEREO ? 2 : 4;
    std::vector<unsigned char> buffer((samples + 2) * bytes, 0xA5);
    LONGLONG frame = 0;
    for (int b = 0; b < 6; ++b) {
      ASSERT_EQ(e->FillAudioBufferAsynchron(buffer.data(), static_cast<DWORD>(samples * bytes),
                                            format == FORMAT_INT16_STEREO ? &shorts.pull : &floats.pull, PULL_MIX_SOURCE, 0,
                                            format, format,
                                            format == FORMAT_INT16_STEREO ? Int16Source::Fill : SineSource::Fill),
                EFFECT_OK);
      for (size_t i = 0; i < samples; ++i) {
        const LONGLONG n = frame + static_cast<LONGLONG>(i / 2);
        const double x = std::sin(2.0 * M_PI * 1000.0 * n / 44100.0);
        if (format == FORMAT_INT16_STEREO) {
          SHORT v;
          std::memcpy(&v, &buffer[i * 2], 2);
          ASSERT_EQ(v, static_cast<SHORT>(shorts.amplitude * x)) << b << " " << i;
        } else {
          float v;
          std::memcpy(&v, &buffer[i * 4], 4);
          ASSERT_EQ(v, static_cast<float>(floats.level * x)) << b << " " << i;
        }
      }
      for (size_t i = samples * bytes; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xA5) << "past the buffer";
      frame += 2048;
    }
    e->GlobalPlayStop();
    e->CloseEffect();
  }
}

TEST(OldDynamics, RunTimeValuesOfTheBlock) {
  CAudioEffect* e = CreateAudioEffect(236);
  e->SwitchOn(1, 0, 0);
  TDspEngineContext* c = ContextOf(e);
  ASSERT_NE(c, nullptr);
  const struct {
    float attack, release;
    float attackSamples, releaseSamples;
    LONG hold;
  } cases[] = {{0.1f, 100, 8.82f, 8820, 8}, {2, 6, 176.4f, 529.2f, 176}, {20, 10, 1764, 882, 882}};
  for (const auto& k : cases) {
    c->Params->DspSetDynamicsParam("attack", k.attack);
    c->Params->DspSetDynamicsParam("release", k.release);
    DynamicsParamsToBlock(c);
    const DynamicsBlock& b = c->DynamicsKernel->block;
    EXPECT_NEAR(b.db_AttackSamples, k.attackSamples, 1e-3) << k.attack;
    EXPECT_NEAR(b.db_ReleaseSamples, k.releaseSamples, 1e-2) << k.release;
    EXPECT_EQ(b.db_WindowLength, k.hold) << k.attack;
  }
  e->CloseEffect();
}

// The engine takes 16-bit (code 6, 4 bytes a frame) and float stereo (7, 8
// bytes a frame); mono and other codes leave the buffer as it is.
TEST(OldDynamics, FormatCodesOfTheEngine) {
  CAudioEffect* e = CreateAudioEffect(236);
  e->SwitchOn(1, 0, 0);
  ASSERT_NE(ContextOf(e), nullptr);
  TDynamicsEngine* engine = static_cast<CVexOldDynamics*>(e)->GetEngine();
  const struct {
    LONG code;
    LONG framesRead;  // by the ring, -1 when the buffer is left alone
  } cases[] = {{4, -1}, {5, -1}, {0, -1}, {8, -1}, {6, 256}, {7, 128}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    engine->Context->Controls->DynamicsResetPending = 1;
    std::vector<SHORT> buffer(512, 1234);
    EXPECT_EQ(engine->Process(buffer.data(), 1024, e, k.code == 7 ? 2 : 1, k.code), 1);
    if (k.framesRead < 0) {
      EXPECT_EQ(buffer, std::vector<SHORT>(512, 1234));
    } else {
      EXPECT_EQ(engine->Context->DynamicsKernel->ring.framesRead, k.framesRead);
      EXPECT_EQ(engine->Context->Controls->DynamicsResetPending, 0);
    }
  }
  e->CloseEffect();
}

// While an editor window is set, the kernel posts the input and output
// peaks and the mean gain for its meters; without one it posts nothing.
TEST(OldDynamics, TheKernelFeedsTheEditorsMeters) {
  for (bool window : {false, true}) {
    SCOPED_TRACE(window ? "editor open" : "no editor");
    CAudioEffect* e = CreateAudioEffect(236);
    e->SwitchOn(1, 0, 0);
    TDspEngineContext* c = ContextOf(e);
    ASSERT_NE(c, nullptr);
    c->Params->DspSetDynamicsParam("typ", 3);
    c->Params->DspSetDynamicsParam("center", -12);
    ASSERT_TRUE(DynamicsKernelAlloc(c));
    DynamicsKernelState& k = *c->DynamicsKernel;
    if (window) k.meterWindow.store(reinterpret_cast<HWND>(1));
    SineSource src;
    src.level = 0.5;
    std::vector<float> out(2 * 2048);
    for (int b = 0; b < 6; ++b) {
      k.inputPeak.store(0.0f);
      k.outputPeak.store(0.0f);
      ASSERT_EQ(e->FillAudioBufferAsynchron(out.data(), static_cast<DWORD>(out.size() * 4), &src.pull, PULL_MIX_SOURCE, 0,
                                            FORMAT_FLOAT_STEREO, FORMAT_FLOAT_STEREO, SineSource::Fill),
                EFFECT_OK);
    }
    if (window) {
      EXPECT_EQ(k.meterReports.load(), 6);
      EXPECT_NEAR(20 * std::log10(k.inputPeak.load() / 32768.0), -6.02, 0.05);
      EXPECT_NEAR(20 * std::log10(k.outputPeak.load() / 32768.0), -12.0, 0.1);
      EXPECT_NEAR(k.meterGainDb.load(), -6.0, 0.1);
    } else {
      EXPECT_EQ(k.meterReports.load(), 0);
      EXPECT_EQ(k.inputPeak.load(), 0.0f);
    }
    k.meterWindow.store(nullptr);
    e->GlobalPlayStop();
    e->CloseEffect();
  }
}

TEST(MultibandEnhancer, DefinitionAndFormats) {
  CAudioEffect* e = CreateAudioEffect(235);
  ASSERT_TRUE(e);
  EXPECT_STREQ(e->GetTypeName(), "MB Stereo Enhancer");
  EXPECT_FALSE(e->CheckOn(0));
  EXPECT_EQ(e->GetParameterCount(), 21);
  EXPECT_EQ(e->GetParameterId(1), 3);  // defined in the order 0, 3, 1, 2, ...
  EXPECT_EQ(e->GetParameterValueById(51), 8.0f);
  EXPECT_EQ(e->GetParamBufferSize(1), 2000);
  EXPECT_EQ(e->UpdateCoefficients(-1), 0);  // no engine
  EXPECT_EQ(static_cast<CMultibandEnhancer*>(e)->GetEngine(), nullptr);
  std::vector<SHORT> buf(1024);
  // The switch-on makes the engine and its buffers, before any block.
  e->SwitchOn(1, 0, 0);
  TEnhancerEngine* engine = static_cast<CMultibandEnhancer*>(e)->GetEngine();
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine->Context->Controls->EnhancerBuffersReady, 1);
  EXPECT_EQ(e->UpdateCoefficients(-1), 1);
  EXPECT_EQ(e->CalcEffect(buf.data(), 2048), EFFECT_NOT_POSSIBLE);
  EXPECT_EQ(e->FillAudioBuffer(nullptr, 8), EFFECT_NULL_ARGUMENT);
  e->CloseEffect();
}

TEST(MultibandEnhancer, BandsAddUpAndTheWidthFolds) {
  CAudioEffect* e = CreateAudioEffect(235);
  e->SwitchOn(1, 0, 0);
  e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
  std::vector<SHORT> buf(2 * 4096);
  for (size_t i = 0; i < buf.size(); i += 2) {
    buf[i] = static_cast<SHORT>(8000.0 * std::sin(0.05 * static_cast<double>(i)));
    buf[i + 1] = static_cast<SHORT>(-3000.0 * std::sin(0.31 * static_cast<double>(i)));
  }
  std::vector<SHORT> out = buf;
  ASSERT_EQ(e->FillAudioBuffer(out.data(), static_cast<DWORD>(out.size() * 2)), EFFECT_OK);
  for (size_t i = 0; i < buf.size(); ++i) ASSERT_NEAR(out[i], buf[i], 1) << i;
  TEnhancerEngine* engine = static_cast<CMultibandEnhancer*>(e)->GetEngine();
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine->Context->Controls->EnhancerResetPending, 0);
  EXPECT_EQ(engine->Context->Controls->EnhancerBuffersReady, 1);
  // Every band mono: both channels carry the sum, level-compensated by 2/3.
  for (LONG id : {12L, 13L, 14L}) e->SetParameterValueById(id, 0.0f, 1, 0);
  EXPECT_EQ(engine->Context->EnhancerState->Params[13], 0.0f);
  out = buf;
  ASSERT_EQ(e->FillAudioBuffer(out.data(), static_cast<DWORD>(out.size() * 2)), EFFECT_OK);
  for (size_t i = 0; i < buf.size(); i += 2) {
    ASSERT_NEAR(out[i], out[i + 1], 1) << i;
    ASSERT_NEAR(out[i], (buf[i] + buf[i + 1]) * 2.0 / 3.0, 2) << i;
  }
  EXPECT_EQ(engine->UpdateParams(12), 1);
  EXPECT_EQ(engine->UpdateParams(18), 0);
  EXPECT_EQ(engine->Process(out.data(), 16, nullptr, 1, 6), 0);
  // A play stop keeps the buffers for the next start; switched off, the
  // effect keeps only the base buffers, switched on again it has them all.
  e->GlobalPlayStart();
  e->GlobalPlayStop();
  EXPECT_EQ(engine->Context->Controls->EnhancerBuffersReady, 1);
  e->SwitchOn(0, 0, 0);
  EXPECT_EQ(engine->Context->Controls->EnhancerBuffersReady, 0);
  EXPECT_TRUE(engine->Context->EnhancerState->Buffers.Coeff[0].data);
  e->SwitchOn(1, 0, 0);
  EXPECT_EQ(engine->Context->Controls->EnhancerBuffersReady, 1);
  e->CloseEffect();
}

TEST(MasterWrappers, BasesAndEditor) {
  CVexWrapper w(EFFECT_CAN_SYNCH);
  EXPECT_EQ(w.GetEffectType(), 300);
  EXPECT_STREQ(w.GetTypeName(), "Vexiotone 6.0 wrapper basis class");
  CAudioEffect* eq = CreateAudioEffect(302);
  ASSERT_TRUE(eq);
  EXPECT_STREQ(eq->GetTypeName(), "Equalizer");
  EXPECT_EQ(eq->ShowEditor(nullptr), EFFECT_NOT_POSSIBLE);  // no current project
  eq->CloseEffect();
}

// A source of a float ramp on the 1.0 scale.
struct SlowRamp {
  EffectPull pull{};
  LONGLONG next = 0;
  static int Fill(EffectPull* r) {
    auto* s = reinterpret_cast<SlowRamp*>(r);
    auto* f = static_cast<float*>(r->ep_Buffer);
    for (LONG i = 0; i < r->ep_Bytes / 4; ++i) f[i] = static_cast<float>(std::sin(0.001 * static_cast<double>(s->next++)));
    return 1;
  }
};

TEST(MasterChain, HoldsTheDspEffectsOffAndRunsTheCompound) {
  auto project = std::make_unique<ProjektInfo>();
  ASSERT_EQ(InitMasterFXChain(project.get()), 1);
  CAudioEffChain* master = FirstChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  ASSERT_TRUE(master);
  master->BeginIteration();
  CAudioEffect* enhancer = master->FindFirstEff(235, 0);
  auto* compound = static_cast<CCompoundDenoisDehiss*>(master->FindFirstEff(203, 0));
  CAudioEffect* dynamics = master->FindFirstEff(236, 0);
  master->EndIteration();
  ASSERT_TRUE(enhancer && compound && dynamics);
  EXPECT_FALSE(enhancer->CheckOn(0));
  EXPECT_FALSE(dynamics->CheckOn(0));
  EXPECT_FALSE(compound->CheckActive());

  // The FFT filter on with a curve of 0.5: the mix comes out at half its
  // level, delayed by the frame engine's two windows and one hop.
  CAudioEffect* filter = compound->FindMember(202);
  filter->SwitchOn(1, 0, 0);
  ASSERT_TRUE(filter->CheckOn(0));
  auto* curve = static_cast<float*>(filter->GetParamBufferData(10, 0));
  for (int i = 0; i < 2048; ++i) curve[i] = 0.5f;
  SlowRamp src;
  std::vector<float> all;
  std::vector<float> out(2 * 1024);
  for (int b = 0; b < 10; ++b) {
    ASSERT_EQ(RunOutputEffect(master, out.data(), static_cast<DWORD>(out.size() * 4), &src.pull, SlowRamp::Fill,
                              FORMAT_FLOAT_STEREO, 0),
              EFFECT_OK);
    all.insert(all.end(), out.begin(), out.end());
  }
  const size_t delay = 2 * (4096 + 683);
  for (size_t i = delay; i < all.size(); ++i) {
    const double expected = 0.5 * std::sin(0.001 * static_cast<double>(i - delay));
    ASSERT_NEAR(all[i], expected, 2e-3) << i;
  }
  master->LocalPlayStop();
  master->GlobalPlayStop();
  FreeMasterFXChain(project.get());
}

// A master chain makes no engine for the members it leaves off, however it
// is built (a new project, or completed after a file without one); the
// engine comes when the member is switched on for use, by its mix code.
TEST(MasterChain, MakesAnEngineOnlyForAMemberSwitchedOn) {
  for (bool completed : {false, true}) {
    SCOPED_TRACE(completed ? "completed" : "new");
    auto project = std::make_unique<ProjektInfo>();
    ASSERT_EQ(completed ? UpdateMasterFXChain(project.get()) : InitMasterFXChain(project.get()), 1);
    CAudioEffChain* master = FirstChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
    ASSERT_TRUE(master);
    master->BeginIteration();
    auto* enhancer = static_cast<CMultibandEnhancer*>(master->FindFirstEff(235, 0));
    auto* compound = static_cast<CCompoundDenoisDehiss*>(master->FindFirstEff(203, 0));
    auto* dynamics = static_cast<CVexOldDynamics*>(master->FindFirstEff(236, 0));
    CAudioEffect* volume = master->FindFirstEff(304, 0);
    master->EndIteration();
    ASSERT_TRUE(enhancer && compound && dynamics && volume);
    EXPECT_FALSE(enhancer->CheckOn(0));
    EXPECT_FALSE(dynamics->CheckOn(0));
    EXPECT_FALSE(compound->CheckActive());
    EXPECT_TRUE(volume->CheckOn(0));
    EXPECT_EQ(enhancer->GetEngine(), nullptr);
    EXPECT_EQ(dynamics->GetEngine(), nullptr);
    EXPECT_EQ(compound->GetEngine(), nullptr);
    ProjektInfo* p = project.get();
    EXPECT_EQ(SwitchMasterFx(p, 36, MASTER_FX_ON, 0), 1);
    ASSERT_NE(enhancer->GetEngine(), nullptr);
    EXPECT_EQ(enhancer->GetEngine()->Context->Controls->EnhancerBuffersReady, 1);
    EXPECT_EQ(dynamics->GetEngine(), nullptr);
    EXPECT_EQ(SwitchMasterFx(p, 4, MASTER_FX_ON, 0), 1);
    ASSERT_NE(dynamics->GetEngine(), nullptr);
    EXPECT_TRUE(dynamics->GetEngine()->Context->DynamicsWork->Frame[0].data);
    EXPECT_EQ(SwitchMasterFx(p, 4, MASTER_FX_OFF, 0), 0);
    EXPECT_EQ(dynamics->GetEngine()->Context->DynamicsWork->Frame[0].data, nullptr);
    FreeMasterFXChain(project.get());
  }
}

// An object's default chain leaves every member off as built: the compound
// has no engine (and no FFT plans) until one of its members is switched on.
TEST(ObjectChain, TheDefaultListMakesNoEngineUntilAMemberIsSwitchedOn) {
  auto object = std::make_unique<PlayListEntry>();
  ASSERT_EQ(CreateObjectFXChain(object.get(), nullptr, -1), 1);
  CAudioEffChain* chain = FirstChain(object->ple_FXChains, object->ple_FXChainCount);
  ASSERT_TRUE(chain);
  chain->BeginIteration();
  auto* compound = static_cast<CCompoundDenoisDehiss*>(chain->FindFirstEff(203, 0));
  chain->EndIteration();
  ASSERT_TRUE(compound);
  EXPECT_FALSE(compound->CheckOn(0));
  EXPECT_FALSE(compound->CheckActive());
  EXPECT_EQ(compound->GetEngine(), nullptr);
  CAudioEffect* filter = compound->FindMember(202);
  ASSERT_TRUE(filter);
  filter->SwitchOn(1, 0, 0);
  EXPECT_TRUE(filter->CheckOn(0));
  EXPECT_NE(compound->GetEngine(), nullptr);
  FreeEffectChainArray(&object->ple_FXChains, &object->ple_FXChainCount);
}

TEST(MasterChain, SwitchesByMixCode) {
  auto project = std::make_unique<ProjektInfo>();
  ASSERT_EQ(InitMasterFXChain(project.get()), 1);
  MixerChannel& m = project->pi_Master;
  ProjektInfo* p = project.get();
  // The flags of the master section by mode; the equalizer's bit means off.
  m.mc_Flags = MC_EQ_BYPASSED;
  EXPECT_EQ(SwitchMasterFx(p, 2, MASTER_FX_QUERY, 0), 0);
  EXPECT_EQ(SwitchMasterFx(p, 2, MASTER_FX_ON, 0), 1);
  EXPECT_EQ(m.mc_Flags & MC_EQ_BYPASSED, 0u);
  EXPECT_EQ(SwitchMasterFx(p, 2, MASTER_FX_TOGGLE, 0), 0);
  EXPECT_TRUE(m.mc_Flags & MC_EQ_BYPASSED);
  EXPECT_EQ(SwitchMasterFx(p, 69, MASTER_FX_ON, 0), 1);
  EXPECT_TRUE(m.mc_Flags & MC_DISTORTION_ON);
  EXPECT_EQ(SwitchMasterFx(p, 69, MASTER_FX_OFF_UNLESS_IN_USE, 0), 1);  // always in use
  EXPECT_EQ(SwitchMasterFx(p, 38, MASTER_FX_ON, 0), 1);
  EXPECT_TRUE(m.mc_Flags & MC_DX_ACTIVE);
  EXPECT_EQ(SwitchMasterFx(p, 70, MASTER_FX_QUERY, 0), 1);  // the same bit
  EXPECT_EQ(SwitchMasterFx(p, 70, 7, 0), 1);               // an unknown mode asks
  for (LONG code : {0L, 3L, 39L, 71L, 72L, -1L}) EXPECT_EQ(SwitchMasterFx(p, code, MASTER_FX_ON, 0), -1) << code;
  EXPECT_EQ(SwitchMasterFx(nullptr, 2, MASTER_FX_QUERY, 0), -1);
  EXPECT_EQ(SwitchMasterFx(p, 2, MASTER_FX_QUERY, 3), -1);  // no such channel
  // The modes that ask whether the section is in use: the equalizer with an
  // active band (a gain, or a low- or high-pass), the plug-ins with a graph.
  struct UseCase {
    LONG code, mode;
    float gain;
    LONG type;
    DWORD before;
    LONG state;
  };
  const UseCase uses[] = {
      {2, MASTER_FX_IN_USE, 0.0f, EQ_PEAK, 0, 0},
      {2, MASTER_FX_IN_USE, 3.0f, EQ_PEAK, MC_EQ_BYPASSED, 1},
      {2, MASTER_FX_IN_USE, 0.0f, EQ_HIGH_PASS, MC_EQ_BYPASSED, 1},
      {2, MASTER_FX_OFF_UNLESS_IN_USE, 0.0f, EQ_PEAK, 0, 0},
      {2, MASTER_FX_OFF_UNLESS_IN_USE, -2.0f, EQ_PEAK, 0, 1},
      {2, MASTER_FX_ON_IF_IN_USE, 0.0f, EQ_PEAK, MC_EQ_BYPASSED, 0},
      {2, MASTER_FX_ON_IF_IN_USE, 0.0f, EQ_LOW_PASS, MC_EQ_BYPASSED, 1},
      {38, MASTER_FX_OFF_UNLESS_IN_USE, 0.0f, EQ_PEAK, MC_DX_ACTIVE, 0},
      {38, MASTER_FX_ON_IF_IN_USE, 0.0f, EQ_PEAK, 0, 0},
  };
  for (const UseCase& u : uses) {
    for (EqBand& b : m.mc_Eq) b.eb_Gain = 0.0f, b.eb_Type = EQ_PEAK;
    // The first and the last band count alike.
    for (int band : {0, 3}) {
      for (EqBand& b : m.mc_Eq) b.eb_Gain = 0.0f, b.eb_Type = EQ_PEAK;
      m.mc_Eq[band].eb_Gain = u.gain;
      m.mc_Eq[band].eb_Type = u.type;
      m.mc_Flags = u.before;
      EXPECT_EQ(SwitchMasterFx(p, u.code, u.mode, 0), u.state) << u.code << " " << u.mode << " " << band;
    }
    m.mc_Flags = u.before;
    EXPECT_EQ(SwitchMasterFx(p, u.code, u.mode, 0), u.state) << u.code << " " << u.mode << " " << u.gain;
    EXPECT_EQ(SwitchMasterFx(p, u.code, MASTER_FX_QUERY, 0), u.state) << u.code << " " << u.mode;
  }
  // The master chain's effects: on means on and not bypassed.
  const struct {
    LONG code, type;
  } kEffects[] = {{4, 236}, {32, 202}, {35, 201}, {36, 235}};
  CAudioEffChain* chain = FirstChain(m.mc_Chains, m.mc_ChainCount);
  for (const auto& k : kEffects) {
    chain->BeginIteration();
    CAudioEffect* e = chain->FindFirstEff(k.type, 0);
    chain->EndIteration();
    ASSERT_TRUE(e) << k.type;
    e->SwitchOn(1, 0, 0);
    e->SwitchBypass(1, 0, 0);
    EXPECT_EQ(SwitchMasterFx(p, k.code, MASTER_FX_QUERY, 0), 0) << k.code;
    EXPECT_EQ(SwitchMasterFx(p, k.code, MASTER_FX_ON, 0), 1) << k.code;
    EXPECT_TRUE(e->CheckOn(1) && !e->CheckBypass(1)) << k.code;
    EXPECT_EQ(SwitchMasterFx(p, k.code, MASTER_FX_OFF_UNLESS_IN_USE, 0), 1) << k.code;  // present: in use
    EXPECT_EQ(SwitchMasterFx(p, k.code, MASTER_FX_TOGGLE, 0), 0) << k.code;
    EXPECT_FALSE(e->CheckOn(1)) << k.code;
    EXPECT_EQ(SwitchMasterFx(p, k.code, MASTER_FX_IN_USE, 0), 1) << k.code;
    EXPECT_TRUE(e->CheckOn(1)) << k.code;
  }
  // Type 234 is not in the chain: the state asked for is answered, nothing
  // is switched, and a query finds it off again.
  EXPECT_EQ(SwitchMasterFx(p, 37, MASTER_FX_ON, 0), 1);
  EXPECT_EQ(SwitchMasterFx(p, 37, MASTER_FX_QUERY, 0), 0);
  EXPECT_EQ(SwitchMasterFx(p, 37, MASTER_FX_IN_USE, 0), 0);
  FreeMasterFXChain(p);
}

// The editors of the master chain's effects: the chain is made when the
// master has none, the effect is switched on and its editor opened.
TEST(MasterChain, EditorsOfTheMasterEffects) {
  auto project = std::make_unique<ProjektInfo>();
  ProjektInfo* p = project.get();
  ASSERT_EQ(FirstChain(p->pi_Master.mc_Chains, p->pi_Master.mc_ChainCount), nullptr);
  trelvo::test::SetFxRackResult(1);
  EXPECT_EQ(EditMasterFx(p, 35, 0, MASTER_FX_EDIT_SWITCH_ON), 1);
  EXPECT_EQ(trelvo::test::LastFxRackModules(), 1);  // the dehisser's rack module
  CAudioEffChain* chain = FirstChain(p->pi_Master.mc_Chains, p->pi_Master.mc_ChainCount);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(SwitchMasterFx(p, 35, MASTER_FX_QUERY, 0), 1);
  // The plug-ins and a missing channel open nothing here.
  EXPECT_EQ(EditMasterFx(p, 38, 0, 0), 0);
  EXPECT_EQ(EditMasterFx(p, 32, 4, 0), 0);
  EXPECT_EQ(EditMasterFx(nullptr, 32, 0, 0), 0);
  // The edit switches the effect on; the switch afterwards leaves an effect
  // that is in the chain (in use) as the edit left it.
  EXPECT_EQ(SwitchMasterFx(p, 32, MASTER_FX_OFF, 0), 0);
  EXPECT_EQ(EditMasterFx(p, 32, 0, MASTER_FX_EDIT_OFF_UNLESS_IN_USE), 1);
  EXPECT_EQ(SwitchMasterFx(p, 32, MASTER_FX_QUERY, 0), 1);
  // From a chain entry: only for an open virtual project.
  EXPECT_EQ(OpenMasterFxEditor(4, nullptr), -2);
  EXPECT_EQ(OpenMasterFxEditor(4, p), -2);
  trelvo::test::SetFxRackResult(-1);
  FreeMasterFXChain(p);
}

TEST(DspEditors, ResultsWithoutTheDialogs) {
  // Without a current project the dynamics and enhancer editors stay shut.
  CAudioEffect* dyn = CreateAudioEffect(236);
  EXPECT_EQ(dyn->ShowEditor(nullptr), 3);
  ASSERT_TRUE(static_cast<CVexOldDynamics*>(dyn)->GetEngine());
  dyn->CloseEffect();
  CAudioEffect* enh = CreateAudioEffect(235);
  EXPECT_EQ(enh->ShowEditor(nullptr), 3);
  enh->CloseEffect();
  // The denoiser and dehisser open the FX rack with their module.
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_EQ(c->EnsureEngine(), 1);
  trelvo::test::SetFxRackResult(1);
  EXPECT_EQ(c->FindMember(200)->ShowEditor(nullptr), 2);
  EXPECT_EQ(trelvo::test::LastFxRackModules(), 1);
  EXPECT_EQ(trelvo::test::LastFxRackModal(), 1);
  trelvo::test::SetFxRackResult(2);
  EXPECT_EQ(c->FindMember(201)->ShowEditor(nullptr), 3);
  EXPECT_EQ(c->GetEngine()->Context->RunState->EditorOrAnalysisActive, 0);
  trelvo::test::SetFxRackResult(-1);
  c->CloseEffect();
}

// The denoiser's and the dehisser's editors in a compound that never ran
// (no member was switched on, so no engine was made): the editor makes
// the engine and opens the FX rack with its module.
TEST(DspEditors, TheNoiseEditorsMakeTheEngineTheyNeed) {
  for (LONG type : {200L, 201L}) {
    SCOPED_TRACE(type);
    auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    ASSERT_TRUE(c);
    CAudioEffect* member = c->FindMember(type);
    ASSERT_TRUE(member);
    EXPECT_EQ(c->GetEngine(), nullptr);
    trelvo::test::SetFxRackResult(1);
    // The effect's own editor run: the dehisser starts no analysis first.
    // The denoiser's run would (which makes the engine anyway), so its
    // editor is asked directly.
    EXPECT_EQ(type == 201 ? RunEffectEditor(member, 0) : member->ShowEditor(nullptr), 2);
    EXPECT_EQ(trelvo::test::LastFxRackModules(), 1);
    EXPECT_EQ(trelvo::test::LastFxRackModal(), 1);
    EXPECT_NE(c->GetEngine(), nullptr);
    trelvo::test::SetFxRackResult(-1);
    c->CloseEffect();
  }
}

}  // namespace
