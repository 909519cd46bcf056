/*
 * Drives the track and master effect walks, and the kernels beneath them, over small interleaved
 * stereo buffers and checks samples, clip counters and the order of calls. The fixture gives each
 * test a fresh project and track, puts recording functions in place of the volume, send and
 * panorama stages, and puts the shared mixer globals back afterwards. Tests of the walk fill
 * te_Order and call ProcessTrackStages16 or ProcessTrackStagesFloat, while many others hand a
 * block of their own straight to a kernel. The code reads g_MixResolution as a global, so it has
 * to match the sample type before state is prepared or a buffer is passed.
 */
#include "trelvo/engine/TrackEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "trelvo/dsp/DynamicsCurve.h"
#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/dsp/EqDesign.h"
#include "trelvo/dsp/RenderSwitches.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VectorKernels.h"

namespace {

// The stages the walk called, as letters: V volume, W second volume, S
// send, T second-tap send, P panorama.
std::string g_calls;
// While this is null, RecordPanorama returns 0 and leaves the context's buffer alone. A test that
// sets it makes the panorama stage hand the walk a different buffer.
void* g_otherBuffer = nullptr;

// The recorders append a letter and leave the samples alone, so a changed buffer in a walk test
// comes from the effect stages and not from these.
void RecordVolume(TrackStageContext*, int second) { g_calls += second ? 'W' : 'V'; }
void RecordSends(ProjektInfo*, SampleInfo*, LONG, TrackStageContext*, int second) { g_calls += second ? 'T' : 'S'; }
int RecordPanorama(TrackStageContext* c) {
  g_calls += 'P';
  if (!g_otherBuffer) return 0;
  c->tc_Buffer = g_otherBuffer;
  return 1;
}

// Owns the project and track of one test and the saved copies of the globals the tests overwrite.
// Tests share process-wide state, so a global newly changed by a test needs a matching line in
// SetUp or TearDown.
class TrackEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedResolution_ = g_MixResolution;
    savedRecord_ = g_ProcessorRecord;
    // The clip counters are zeroed here and not saved, which lets tests compare them with absolute
    // counts.
    g_ClipCountLeft = g_ClipCountRight = g_ClipCountThird = 0;
    project_ = std::make_unique<ProjektInfo>();
    track_ = std::make_unique<SampleInfo>();
    InitMixerChannel(&project_->pi_Master);
    InitTrackEffectBlock(&track_->si_Effects);
    g_calls.clear();
    g_otherBuffer = nullptr;
    // Has to be in place before a walk starts, because the walk reaches volume, sends and panorama
    // through this table. TearDown empties it again.
    g_TrackMixStages = TrackMixStages{RecordVolume, RecordSends, RecordPanorama};
  }
  void TearDown() override {
    g_TrackMixStages = TrackMixStages{};
    // The curve hangs off a raw pointer in the effect block, so it is freed while track_ still
    // exists.
    FreeDynamicsCurve(&track_->si_Effects.te_Dyn.db_Curve);
    g_MixResolution = savedResolution_;
    g_ProcessorRecord = savedRecord_;
    g_MixProject = nullptr;
    g_RenderWithoutMasterStages = 0;
    g_ExportRenderActive = 0;
  }

  // Sets both flags together, so the choice between the plain and the vector path does not depend
  // on the machine's own record. TearDown restores that record.
  static void SetSimd(bool on) {
    g_ProcessorRecord.sseUsable = on ? 1 : 0;
    g_ProcessorRecord.sseEnabled = on ? 1 : 0;
  }

  // Clears the whole order first, so the bytes after the last code are 0 and end the walk. The
  // codes must fit in kTrackOrderBytes, since the copy does not check.
  void SetOrder(std::initializer_list<BYTE> codes) {
    std::memset(track_->si_Effects.te_Order, 0, kTrackOrderBytes);
    int i = 0;
    for (BYTE c : codes) track_->si_Effects.te_Order[i++] = c;
  }

  // A peak band of `gain` dB at 1 kHz on band `n`, switched on.
  void SetPeak(TrackEffectBlock& b, int n, float gain) {
    b.te_Eq[n].eb_Gain = gain;
    b.te_Eq[n].eb_Frequency = 1000.0f;
    b.te_Eq[n].eb_Type = EQ_PEAK;
    // The filter state is derived from the band, so the design has to follow the changes to gain,
    // frequency and type. Clearing the bypass flag then lets the equalizer run.
    DesignEqBand(&b.te_Eq[n], &b.te_EqFilter[n], 44100);
    b.te_Flags &= ~static_cast<DWORD>(TE_EQ_BYPASSED);
  }

  // Returns 2 * frames samples with a sine on the left and a cosine on the right. Frame 0
  // therefore holds 0 on the left and the full amplitude on the right.
  static std::vector<float> Sine(LONG frames, double hz, double amplitude) {
    std::vector<float> v(2 * frames);
    for (LONG i = 0; i < frames; ++i) {
      v[2 * i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / 44100));
      v[2 * i + 1] = static_cast<float>(amplitude * std::cos(2 * M_PI * hz * i / 44100));
    }
    return v;
  }

  // `from` counts frames, not samples: from 441 on channel 0 starts at index 882 and steps by 2.
  // Starting late skips the time a filter or envelope needs to settle.
  static float Peak(const std::vector<float>& v, size_t from, int channel) {
    float p = 0;
    for (size_t i = from * 2 + channel; i < v.size(); i += 2) p = std::fmax(p, std::fabs(v[i]));
    return p;
  }

  LONG savedResolution_;
  ProcessorRecord savedRecord_;
  std::unique_ptr<ProjektInfo> project_;
  std::unique_ptr<SampleInfo> track_;
};

TEST_F(TrackEffectsTest, AnOrderThatStartsWithZeroLeavesTheTrackAlone) {
  TrackEffectBlock& b = track_->si_Effects;
  // The band is switched on with a strong gain, so a walk that ignored the empty order would
  // change the buffer and fail the comparison.
  SetPeak(b, 1, 12.0f);
  b.te_Order[0] = 0;
  std::vector<float> buf = Sine(64, 1000, 0.5), copy = buf;
  TrackStageContext ctx{};
  ProcessTrackStagesFloat(project_.get(), track_.get(), 0, 2, buf.data(), 64, &ctx);
  EXPECT_EQ(buf, copy);
  EXPECT_EQ(g_calls, "");
  // An order without its terminating 0 ends after its 20 bytes.
  std::memset(b.te_Order, 200, kTrackOrderBytes);
  ProcessTrackStagesFloat(project_.get(), track_.get(), 0, 2, buf.data(), 64, &ctx);
  EXPECT_EQ(buf, copy);
}

TEST_F(TrackEffectsTest, TheWalkRunsTheStagesInOrderAndTheMasterBypassKeepsVolumeAndPanorama) {
  g_MixResolution = MIX_FLOAT;
  TrackEffectBlock& b = track_->si_Effects;
  SetPeak(b, 1, 12.0f);
  // 33 adds no letter and does not stop the walk, because the panorama, send and volume behind it
  // are still expected.
  SetOrder({MIX_VOLUME2, MIX_SEND2, MIX_EQ, 33, MIX_PANORAMA, MIX_SEND1, MIX_VOLUME});
  struct Case {
    DWORD masterFlags;
    LONG noEffects;
    const char* calls;
    bool eqRuns;
  };
  // The master bypass drops both sends and the equalizer, which leaves W, P and V. tc_NoEffects
  // drops the equalizer but keeps the sends, so its letters equal those of the plain case.
  for (const Case& c : {Case{0, 0, "WTPSV", true}, Case{MC_EFFECTS_BYPASS, 0, "WPV", false},
                        Case{0, 1, "WTPSV", false}}) {
    // The recorders append, so letters from the previous case would otherwise stay in front.
    g_calls.clear();
    project_->pi_Master.mc_Flags = c.masterFlags;
    std::vector<float> buf = Sine(256, 1000, 0.25), copy = buf;
    TrackStageContext ctx{};
    ctx.tc_NoEffects = c.noEffects;
    ProcessTrackStagesFloat(project_.get(), track_.get(), 0, 2, buf.data(), 256, &ctx);
    EXPECT_EQ(g_calls, c.calls) << c.masterFlags << "/" << c.noEffects;
    EXPECT_EQ(buf != copy, c.eqRuns) << c.masterFlags << "/" << c.noEffects;
    // The context started zeroed, so the walk itself must have entered the track.
    EXPECT_EQ(ctx.tc_Track, track_.get());
  }
}

TEST_F(TrackEffectsTest, AfterThePanoramaReplacedTheBufferTheWalkGoesOnThere) {
  g_MixResolution = MIX_FLOAT;
  TrackEffectBlock& b = track_->si_Effects;
  SetPeak(b, 1, 12.0f);
  SetOrder({MIX_PANORAMA, MIX_EQ});
  std::vector<float> buf = Sine(128, 1000, 0.25), other = buf, copy = buf;
  // From here RecordPanorama stores this pointer in tc_Buffer and returns 1. The equalizer comes
  // after it in the order, so its result has to land in `other` while `buf` stays as it was.
  g_otherBuffer = other.data();
  TrackStageContext ctx{};
  ProcessTrackStagesFloat(project_.get(), track_.get(), 0, 2, buf.data(), 128, &ctx);
  EXPECT_EQ(buf, copy);
  EXPECT_NE(other, copy);
}

TEST_F(TrackEffectsTest, AMonoTrackOnTheRightChannelKeepsToItAndCountsThere) {
  g_MixResolution = MIX_16BIT;
  TrackEffectBlock& b = track_->si_Effects;
  SetPeak(b, 1, 20.0f);
  SetOrder({MIX_EQ});
  std::vector<SHORT> buf(2 * 512);
  // Odd indexes are the right channel. Its phase moves 2 * 0.0712 = 0.1424 per frame, about 1 kHz
  // at 44100 frames a second, so the 20 dB peak hits it fully and drives 30000 far past the SHORT
  // range.
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<SHORT>(i % 2 ? 30000 * std::sin(i * 0.0712) : 1234);
  // A nonzero start value shows a reset of the left counter as well as a count on the wrong side.
  g_ClipCountLeft = 7;
  ProcessTrackStages16(project_.get(), track_.get(), 3, 1, buf.data(), 512, nullptr);
  for (size_t i = 0; i < buf.size(); i += 2) ASSERT_EQ(buf[i], 1234) << i;  // the left channel is not the track's
  EXPECT_EQ(g_ClipCountLeft, 7);
  EXPECT_GT(g_ClipCountRight, 0);
}

// Buffers for the curve and the reverb are taken while preparing, ahead of the snapshot in
// `before`. Processing must then leave the count of each memory class unchanged, for both
// resolutions and for stereo and mono.
TEST_F(TrackEffectsTest, EveryStageRunsWithoutTakingMemory) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    TrackEffectBlock& b = track_->si_Effects;
    SetPeak(b, 1, 6.0f);
    SetPeak(b, 3, -3.0f);
    b.te_Eq[0] = EqBand{4.0f, 100.0f, 1.0f, EQ_LOW_SHELF};
    DesignEqBand(&b.te_Eq[0], &b.te_EqFilter[0], 44100);
    b.te_Flags |= TE_DYNAMICS_ON | TE_ECHO_ON | TE_DISTORTION_ON;
    b.te_Dyn.db_Ratio = 2.0f;
    b.te_Dyn.db_CurveKind = 30;
    PrepareDynamicsState(&b.te_Dyn);
    b.te_Echo.es_Mode = ECHO_REVERB;
    UpdateEchoParameters(&b.te_Echo, &b.te_Reverb, 0.4f, 0);
    ASSERT_NE(b.te_Reverb.rs_Buffer, nullptr);
    std::vector<LONG> before;
    for (int c = 0; c < kMemTypeCount; ++c) before.push_back(GetMemTypeCount(c));
    std::vector<float> f = Sine(4096, 440, 0.5);
    std::vector<SHORT> s(f.size());
    for (size_t i = 0; i < f.size(); ++i) s[i] = static_cast<SHORT>(f[i] * 32767);
    for (LONG channels : {2L, 1L}) {
      // Four blocks of 1024 frames at 2048 samples each cover exactly the 8192 samples of the
      // buffer.
      for (int block = 0; block < 4; ++block) {
        if (resolution == MIX_16BIT)
          ProcessTrackStages16(project_.get(), track_.get(), block, channels, s.data() + 2048 * block, 1024, nullptr);
        else
          ProcessTrackStagesFloat(project_.get(), track_.get(), block, channels, f.data() + 2048 * block, 1024, nullptr);
      }
    }
    for (int c = 0; c < kMemTypeCount; ++c) EXPECT_EQ(GetMemTypeCount(c), before[c]) << "class " << c;
    // The next resolution prepares the echo and the curve again, so this pass gives its own back
    // first.
    FreeEchoBuffers(&b.te_Echo, &b.te_Reverb);
    FreeDynamicsCurve(&b.te_Dyn.db_Curve);
  }
}

TEST_F(TrackEffectsTest, SecondOrderBandsRunAtZeroGainAndPeakBandsDoNot) {
  g_MixResolution = MIX_FLOAT;
  TrackEffectBlock& b = track_->si_Effects;
  b.te_Flags &= ~static_cast<DWORD>(TE_EQ_BYPASSED);
  SetOrder({MIX_EQ});
  std::vector<float> buf = Sine(4410, 10000, 0.5), copy = buf;
  ProcessTrackStagesFloat(project_.get(), track_.get(), 0, 2, buf.data(), 4410, nullptr);
  EXPECT_EQ(buf, copy);  // four peak bands at 0 dB: nothing runs
  // The gain of this band is still 0 dB. A pass filter shapes the signal whatever its gain, so the
  // rule that skips flat peak bands must not apply to it.
  b.te_Eq[0].eb_Type = EQ_LOW_PASS;
  b.te_Eq[0].eb_Frequency = 1000.0f;
  DesignEqBand(&b.te_Eq[0], &b.te_EqFilter[0], 44100);
  ProcessTrackStagesFloat(project_.get(), track_.get(), 0, 2, buf.data(), 4410, nullptr);
  // Counting from frame 441 leaves out the first 10 ms, where the filter is still settling. A
  // second-order slope falls about 40 dB per decade, which brings 0.5 to around 0.005, under the
  // bound of 0.01.
  EXPECT_LT(Peak(buf, 441, 0), 0.5f * 0.02f);  // 10 kHz through a 1 kHz low-pass: below -34 dB
}

TEST_F(TrackEffectsTest, TheVectorPathGivesThePlainResultsInFloat) {
  EqBand bands[4];
  InitEqBands(bands, 4);
  const float gains[4] = {6.0f, -4.0f, 3.0f, 9.0f};
  for (int i = 0; i < 4; ++i) bands[i].eb_Gain = gains[i];
  bands[0].eb_Type = EQ_LOW_SHELF;
  EqFilterState plain[4] = {}, vector[4] = {};
  DesignEqBands(bands, plain, 4, 44100);
  // Processing keeps its history in the state, so each path needs its own copy, taken before the
  // first sample runs.
  std::memcpy(vector, plain, sizeof plain);
  std::vector<float> a = Sine(3000, 440, 0.3), v = a;
  SetSimd(false);
  ProcessEqFloat(bands, plain, a.data(), 1500, 2);
  // Index 3000 is frame 1500. Splitting the signal into two calls also checks that the filter
  // history carries over from one block to the next.
  ProcessEqFloat(bands, plain, a.data() + 3000, 1500, 2);
  SetSimd(true);
  ProcessEqFloat(bands, vector, v.data(), 1500, 2);
  ProcessEqFloat(bands, vector, v.data() + 3000, 1500, 2);
  // The peak bands run after the shelf on the vector path; the sums differ
  // only by float rounding.
  for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], v[i], 1e-5) << i;
}

TEST_F(TrackEffectsTest, SixteenBitBandsRoundOrTruncateAsTheirKindDoes) {
  g_MixResolution = MIX_16BIT;
  SetSimd(false);
  EqBand bands[4];
  InitEqBands(bands, 4);
  bands[1].eb_Gain = 12.0f;  // a peak band: rounds, saturates and counts
  EqFilterState states[4] = {};
  DesignEqBands(bands, states, 4, 44100);
  std::vector<SHORT> buf(2000);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<SHORT>(32000 * std::sin(i * 0.0712));
  ProcessEq16(bands, states, buf.data(), 1000, 2);
  EXPECT_GT(g_ClipCountLeft, 0);
  EXPECT_GT(g_ClipCountRight, 0);
  // A low-pass section clamps without counting.
  g_ClipCountLeft = g_ClipCountRight = 0;
  // Puts band 1 back to its flat default, so the high-pass is the section left to run and the
  // counters can speak for it alone.
  InitEqBands(bands, 4);
  bands[2].eb_Type = EQ_HIGH_PASS;
  bands[2].eb_Frequency = 20.0f;
  EqFilterState sos[4] = {};
  DesignEqBands(bands, sos, 4, 44100);
  std::vector<SHORT> step(2000, 32767);
  // The input jumps from -32768 to 32767 at frame 500. A 20 Hz high-pass lets that jump of 65535
  // through almost whole, so the output has to be clamped.
  for (size_t i = 0; i < 1000; ++i) step[i] = -32768;
  ProcessEq16(bands, sos, step.data(), 1000, 2);
  EXPECT_EQ(g_ClipCountLeft + g_ClipCountRight, 0);
}

TEST_F(TrackEffectsTest, TheSixteenBitVectorKernelsTruncateLeftAndRoundRight) {
  g_MixResolution = MIX_16BIT;
  EqBand bands[4];
  InitEqBands(bands, 4);
  bands[1].eb_Gain = -3.0f;
  EqFilterState plain[4] = {}, vector[4] = {};
  DesignEqBands(bands, plain, 4, 44100);
  std::memcpy(vector, plain, sizeof plain);
  std::vector<SHORT> a(4000);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<SHORT>(20000 * std::sin(i * 0.05));
  std::vector<SHORT> v = a;
  SetSimd(false);
  ProcessEq16(bands, plain, a.data(), 2000, 2);
  SetSimd(true);
  ProcessEq16(bands, vector, v.data(), 2000, 2);
  int leftDiffers = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // Truncating and rounding the same sum differ by at most one unit, so a larger gap would mean
    // different filter results.
    ASSERT_LE(std::abs(a[i] - v[i]), 1) << i;
    if (i % 2 == 0 && a[i] != v[i]) ++leftDiffers;
    if (i % 2 == 1) {
      ASSERT_EQ(a[i], v[i]) << i;  // both round the right channel
    }
  }
  // Rounding and truncating disagree for roughly half of the 2000 left samples, so 100 is a loose
  // lower bound.
  EXPECT_GT(leftDiffers, 100);  // the kernel truncates the left channel
}

// -6 dB is a factor of 10^(-6/20) = 0.50119, and 0.50119 * 32767 = 16422.4, hence the bound of
// 16422.
TEST_F(TrackEffectsTest, ALimiterAtMinus6DbNeverExceeds16422) {
  DynamicsBlock b;
  SetLimiterDefaults(&b);
  b.db_Threshold = -6.0f;
  b.db_Attack = 0.1f;
  b.db_Release = 50.0f;
  g_MixResolution = MIX_16BIT;
  PrepareDynamicsState(&b);
  std::vector<SHORT> buf(2 * 20000);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<SHORT>(32767 * std::sin(i * 0.01));
  for (int block = 0; block < 4; ++block) ProcessDynamics16Stereo(&b, buf.data() + block * 10000, 5000);
  SHORT largest = 0;
  for (SHORT s : buf) largest = std::max<SHORT>(largest, static_cast<SHORT>(std::abs(s)));
  EXPECT_LE(largest, 16422);
  // Reaching 16000 shows that the limiter holds the signal near its threshold and does not simply
  // turn it down.
  EXPECT_GE(largest, 16000);
  EXPECT_GT(g_ClipCountThird, 0);  // the bound counts on the third counter
}

TEST_F(TrackEffectsTest, UnityDynamicsKeepSamplesWithinOneUnit) {
  DynamicsBlock b;
  SetCompressorDefaults(&b);
  g_MixResolution = MIX_16BIT;
  PrepareDynamicsState(&b);
  SHORT buf[6] = {1000, -1000, 32767, -32768, 1, 0};
  ProcessDynamics16Stereo(&b, buf, 3);
  // The right shift rounds towards minus infinity. 1000 * 65535 / 65536 = 999.98 becomes 999,
  // while -999.98 becomes -1000, so positive samples lose one unit and negative ones keep their
  // value.
  const SHORT expected[6] = {999, -1000, 32766, -32768, 0, 0};  // x 65535 >> 16
  for (int i = 0; i < 6; ++i) EXPECT_EQ(buf[i], expected[i]) << i;
  float f[2] = {0.5f, -0.25f};
  g_MixResolution = MIX_FLOAT;
  // The state is prepared again after the resolution changes and before the float kernel uses it.
  PrepareDynamicsState(&b);
  ProcessDynamicsFloatStereo(&b, f, 1);
  EXPECT_FLOAT_EQ(f[0], 0.5f);
  EXPECT_FLOAT_EQ(f[1], -0.25f);
}

TEST_F(TrackEffectsTest, ACompressorSettlesOnItsCurve) {
  g_MixResolution = MIX_FLOAT;
  DynamicsBlock b;
  SetCompressorDefaults(&b);
  b.db_Mode = DYN_COMPRESSOR;
  b.db_Threshold = -20.0f;
  b.db_Ratio = 4.0f;
  b.db_Attack = 5.0f;
  b.db_Release = 5.0f;
  PrepareDynamicsState(&b);
  // A full-scale square wave: every window peaks at 1.0, so the gain heads
  // for (T + (1 - T) / (ratio (1.00001 - T))) with T = 0.1.
  std::vector<float> buf(2 * 44100);
  // The index counts samples, so the sign flips every 100 samples, which is 50 frames.
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = (i / 100) % 2 ? 1.0f : -1.0f;
  ProcessDynamicsFloatStereo(&b, buf.data(), 44100);
  // Works out to 0.1 + 0.9 / 3.60004, about 0.35. The input peaks at 1.0, so the output peak
  // equals the gain.
  const double target = 0.1 + 0.9 / (4 * (1.00001 - 0.1));
  EXPECT_NEAR(Peak(buf, 40000, 0), target, 0.01);
  // With the threshold at full scale the curve stays finite.
  b.db_Threshold = 0.0f;
  PrepareDynamicsState(&b);
  std::vector<float> more(2 * 2000, 1.0f);
  ProcessDynamicsFloatStereo(&b, more.data(), 2000);
  for (float v : more) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(TrackEffectsTest, TheGateSilencesQuietPassagesOfAMonoTrack) {
  g_MixResolution = MIX_FLOAT;
  DynamicsBlock b;
  SetCompressorDefaults(&b);
  b.db_Mode = DYN_GATE;
  b.db_Gate = -40.0f;
  b.db_Attack = 1.0f;
  b.db_Release = 1.0f;
  PrepareDynamicsState(&b);
  std::vector<float> buf(2 * 4410);
  // -40 dB is 0.01, so the left value 0.001 lies below the gate and 0.5 above it. A detector that
  // also listened to the right channel would hold the gate open.
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = i % 2 ? 0.5f : 0.001f;  // left -60 dB, right loud
  ProcessDynamicsFloatMono(&b, buf.data(), 4410);
  EXPECT_LT(Peak(buf, 2000, 0), 1e-9f);
  EXPECT_FLOAT_EQ(Peak(buf, 0, 1), 0.5f);  // the other channel is not touched
}

TEST_F(TrackEffectsTest, DynamicsActivityRules) {
  // `plain` is the answer expected when the second argument of IsDynamicsActive is 0, `limiter`
  // the one for 1.
  struct Case {
    LONG mode;
    float threshold, ratio, gate, gain;
    int plain, limiter;
  };
  // In the first mode a threshold of -10 does nothing while the ratio is 1. A ratio of 2 counts
  // for both questions, but a raised gate or an output gain counts for the plain one alone. The
  // limiter modes answer only the limiter question, and a threshold of 0 dB makes DYN_LIMITER
  // inactive.
  const Case cases[] = {
      {DYN_COMP_MAX, -10, 1.0f, -100, 0, 0, 0},     {DYN_COMP_MAX, -10, 2.0f, -100, 0, 1, 1},
      {DYN_COMP_MAX, -10, 1.0f, -50, 0, 1, 0},      {DYN_COMP_MAX, -10, 1.0f, -100, 0.5f, 1, 0},
      {DYN_LIMITER, -0.2f, 1.0f, -100, 0, 0, 1},    {DYN_LIMITER, 0.0f, 1.0f, -100, 0, 0, 0},
      {DYN_LIMITER_100, -3, 1.0f, -100, 0, 0, 1},
  };
  for (const Case& c : cases) {
    DynamicsBlock b;
    SetCompressorDefaults(&b);
    b.db_Mode = c.mode;
    b.db_Threshold = c.threshold;
    b.db_Ratio = c.ratio;
    b.db_Gate = c.gate;
    b.db_OutputGain = c.gain;
    EXPECT_EQ(IsDynamicsActive(&b, 0), c.plain) << c.mode << " " << c.threshold;
    EXPECT_EQ(IsDynamicsActive(&b, 1), c.limiter) << c.mode << " " << c.threshold;
  }
  DynamicsBlock b;
  SetCompressorDefaults(&b);
  EXPECT_EQ(IsDistortionActive(&b), 0);
  b.db_CurveKind = 10;
  EXPECT_EQ(IsDistortionActive(&b), 1);
}

TEST_F(TrackEffectsTest, DistortionShapesThroughTheCurveTable) {
  DynamicsBlock b;
  SetCompressorDefaults(&b);
  b.db_CurveKind = 1;
  b.db_Curve = BuildDynamicsCurve(1, -20, nullptr);
  ASSERT_NE(b.db_Curve, nullptr);
  // Overwrites the built curve with known values, so the results do not depend on its shape. The
  // table is indexed by magnitude and the sign is put back afterwards: -100 reads entry 100, gets
  // 50 and becomes -50.
  for (LONG i = 0; i < kCurveTableEntries; ++i) b.db_Curve[i] = static_cast<SHORT>(i / 2);
  b.db_Curve[32767] = 12345;
  SHORT buf[6] = {-32768, 100, -100, 32767, 7, 8};
  ProcessDistortion16(&b, buf, 2, 1);  // mono: samples 0 and 2
  EXPECT_EQ(buf[0], -12345);           // -32768 uses entry 32767
  EXPECT_EQ(buf[1], 100);
  EXPECT_EQ(buf[2], -50);
  // Magnitudes above full scale use the last entry, so -2.0 gives the same size of result as 1.0
  // with the sign turned.
  float f[4] = {1.0f, 0.5f, -2.0f, 0.0f};
  ProcessDistortionFloat(&b, f, 2, 2);
  EXPECT_FLOAT_EQ(f[0], 12345 / 32767.0f);
  EXPECT_FLOAT_EQ(f[1], 8192 / 32767.0f);  // round(16383.5) = 16384 -> 8192
  EXPECT_FLOAT_EQ(f[2], -12345 / 32767.0f);
  EXPECT_FLOAT_EQ(f[3], 0.0f);
  FreeDynamicsCurve(&b.db_Curve);
}

TEST_F(TrackEffectsTest, SmallKernels) {
  SHORT x[4] = {20000, 20000, 100, -100};
  // 20000 + (20000 * 32767 >> 15) = 39999 passes the range on both sides, so each counter gets one
  // clip. In the second frame the left becomes 100 - 100 = 0 and the right -100 + 99 = -1; feeding
  // the new left value across would give -100 instead.
  CrossFeed16(x, 2, 32767, 2);
  EXPECT_EQ(x[0], 32767);
  EXPECT_EQ(x[1], 32767);
  EXPECT_EQ(x[2], 100 + ((-100 * 32767) >> 15));
  EXPECT_EQ(x[3], -100 + ((100 * 32767) >> 15));  // from the left value before the frame
  EXPECT_EQ(g_ClipCountLeft, 1);
  EXPECT_EQ(g_ClipCountRight, 1);
  float f[2] = {1.0f, 0.5f};
  // The amount is in percent: 1.0 + 0.5 * 0.5 = 1.25 on the left, and 0.5 + 1.0 * 0.5 = 1.0 on the
  // right, again from the old left value.
  CrossFeedFloat(f, 1, 50.0f, 2);
  EXPECT_FLOAT_EQ(f[0], 1.25f);
  EXPECT_FLOAT_EQ(f[1], 1.0f);

  SHORT s[4] = {20000, 5, -20000, 5};
  // The factor is two in 16.16 fixed point, so 20000 and -20000 grow to 40000 and -40000 and clamp
  // at the two ends of the range. Both land on the third counter, and the samples between them
  // stay 5.
  ScaleChannel16(s, 2, 2 * 65536, 2);
  EXPECT_EQ(s[0], 32767);
  EXPECT_EQ(s[2], -32768);
  EXPECT_EQ(s[1], 5);
  EXPECT_EQ(g_ClipCountThird, 2);

  g_MixResolution = MIX_16BIT;
  SHORT c[4] = {1, 2, 3, 4};
  ClearChannel(c, 1, 2, 4);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[3], 0);
  EXPECT_EQ(c[2], 3);
  // ClearChannel gets SHORT and float buffers alike and takes the sample width from this setting,
  // so it has to change before the float array is passed.
  g_MixResolution = MIX_FLOAT;
  float cf[4] = {1, 2, 3, 4};
  ClearChannel(cf, 0, 2, 4);
  EXPECT_EQ(cf[0], 0.0f);
  EXPECT_EQ(cf[2], 0.0f);
  EXPECT_EQ(cf[3], 4.0f);
}

TEST_F(TrackEffectsTest, PeakFinders) {
  g_MixResolution = MIX_16BIT;
  // Frames of 4 + 2 extra bytes.
  SHORT b[6] = {-32768, 10, 99, 100, -200, 99};
  LONG l = 5, r = 5;
  // With 2 extra bytes a frame is three SHORTs wide, so both 99s are skipped. The magnitude of
  // -32768 does not fit a SHORT and is reported as 32767.
  FindPeaks(b, 2, &l, &r, 2);
  EXPECT_EQ(l, 32767);
  EXPECT_EQ(r, 200);
  g_MixResolution = MIX_FLOAT;
  float denormal;
  // Exponent bits of zero with a nonzero fraction make this a denormal float, far too small to
  // show up as a peak.
  const uint32_t bits = 0x00400000;
  std::memcpy(&denormal, &bits, sizeof bits);
  float f[4] = {0.5f, denormal, -0.75f, 0.0f};
  l = 16384, r = 0;
  FindPeaks(f, 1, &l, &r, 0);  // fewer than two frames: nothing
  EXPECT_EQ(l, 16384);
  FindPeaks(f, 2, &l, &r, 0);
  // Float peaks are reported on a scale of 32768: 0.75 * 32768 = 24576.
  EXPECT_EQ(l, 24576);
  EXPECT_EQ(r, 0);
}

TEST_F(TrackEffectsTest, MasterStagesAndTheMonoFold) {
  // ProcessMasterStage takes no project argument and finds the master channel through this global.
  g_MixProject = project_.get();
  MixerChannel& m = project_->pi_Master;
  SetPeak(track_->si_Effects, 1, 12.0f);
  // SetPeak works on a track block, so the band is designed there and then copied with its filter
  // state. Bands without their designed filters would not match.
  std::memcpy(m.mc_Eq, track_->si_Effects.te_Eq, sizeof m.mc_Eq);
  std::memcpy(m.mc_EqFilter, track_->si_Effects.te_EqFilter, sizeof m.mc_EqFilter);
  m.mc_Flags &= ~static_cast<DWORD>(MC_EQ_BYPASSED);
  m.mc_Volume[0] = 0.5f;
  g_MixResolution = MIX_FLOAT;
  std::vector<float> buf = Sine(256, 1000, 0.25), copy = buf;
  m.mc_Flags |= MC_EFFECTS_BYPASS;
  // The length is in bytes: one stereo float frame takes 8.
  ProcessMasterStage(MIX_EQ, buf.data(), 256 * 8);
  EXPECT_EQ(buf, copy);  // bypassed
  ProcessMasterStage(MIX_VOLUME, buf.data(), 256 * 8);
  // Frame 1 is used because the sine starts at 0 on the left, where halving would not show.
  EXPECT_FLOAT_EQ(buf[2], copy[2] * 0.5f);  // the volume still runs
  EXPECT_FLOAT_EQ(buf[3], copy[3]);
  m.mc_Flags &= ~static_cast<DWORD>(MC_EFFECTS_BYPASS);
  g_RenderWithoutMasterStages = 1;
  std::vector<float> before = buf;
  ProcessMasterStage(MIX_EQ, buf.data(), 256 * 8);
  EXPECT_EQ(buf, before);
  g_RenderWithoutMasterStages = 0;
  ProcessMasterStage(MIX_EQ, buf.data(), 256 * 8);
  EXPECT_NE(buf, before);

  g_MixResolution = MIX_16BIT;
  SHORT s[4] = {30000, 30000, -4, 4};
  m.mc_Volume[0] = 1.0f;
  m.mc_Volume[1] = 2.0f;
  // A 16-bit stereo frame takes 4 bytes, so 7 bytes hold one whole frame and the rest is ignored.
  // The first right sample doubles to 60000 and clamps with one count, while the second stays 4
  // and not 8.
  ProcessMasterStage(MIX_VOLUME, s, 7);  // one whole frame
  EXPECT_EQ(s[1], 32767);
  EXPECT_EQ(s[3], 4);
  EXPECT_EQ(g_ClipCountRight, 1);

  SHORT fold[4] = {-3, 0, 100, 50};
  ApplyMasterMonoFold16(project_.get(), fold, 2);
  EXPECT_EQ(fold[0], -3);  // the master's mono bit is clear
  m.mc_Flags |= MC_MONO_FOLD;
  g_ExportRenderActive = 1;
  ApplyMasterMonoFold16(project_.get(), fold, 2);
  EXPECT_EQ(fold[0], -3);  // an export folds only a project that stands for a wave project
  project_->pi_Status |= PS_STANDS_FOR_WAVE;
  ApplyMasterMonoFold16(project_.get(), fold, 2);
  // -3 and 0 average to -1.5, which is cut towards zero to -1; a plain right shift of the sum
  // would give -2. The second frame gives (100 + 50) / 2 = 75.
  EXPECT_EQ(fold[0], -1);
  EXPECT_EQ(fold[1], -1);
  EXPECT_EQ(fold[3], 75);
  g_ExportRenderActive = 0;
  float ff[2] = {1.0f, 0.0f};
  ApplyMasterMonoFoldFloat(project_.get(), ff, 1);
  EXPECT_FLOAT_EQ(ff[1], 0.5f);
}

}  // namespace
