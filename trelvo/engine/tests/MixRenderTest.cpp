// The render of one play buffer of a virtual project: both mix
// resolutions, solo and mute, submix and AUX routing, ranges and loops,
// backward play and varispeed, meters, declick, master mono and recording
// of the master output, and no allocation after warm-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "trelvo/arrange/SoloStates.h"
#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/tests/MixFixture.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/skin/Visualisation.h"

namespace {

constexpr LONG kLen = 44100;

class MixRenderTest : public MixFixture {
 protected:
  // One stereo track per value, each with one object over the whole project.
  ProjektInfo* ConstantTracks(std::initializer_list<SHORT> values) {
    ProjektInfo* v = Vip(static_cast<LONG>(values.size()), kLen);
    if (!v) return nullptr;
    LONG n = 0;
    for (SHORT x : values) Object(TrackOf(v, n++), Constant(kLen, x, x), 0, kLen);
    return v;
  }
  // A stereo ramp source: frame f holds f (left) and -f (right).
  ProjektInfo* Ramp(LONG frames) {
    return Source(frames, 2, 16, [](LONG f, int c) { return c ? -(f % 30000) : f % 30000; });
  }
  static void SetSends(SampleInfo* track, std::initializer_list<SendEntry> sends) {
    void* table = MyGlobalAlloc(SendTableBytes(static_cast<LONG>(sends.size())), kSendTableMemType, 0);
    ASSERT_NE(table, nullptr);
    *static_cast<LONG*>(table) = static_cast<LONG>(sends.size());
    std::memcpy(static_cast<BYTE*>(table) + 4, sends.begin(), sends.size() * sizeof(SendEntry));
    FreeSendTable(&track->si_Effects.te_Sends);
    track->si_Effects.te_Sends = table;
  }
};

// 0.75 + 0.75 - 0.75 of full scale: the 16-bit mix saturates after the
// second track and counts it; the float mix holds 1.5 until the output.
TEST_F(MixRenderTest, SixteenBitMixSaturatesAndFloatMixClipsOnlyAtTheOutput) {
  ProjektInfo* v = ConstantTracks({24576, 24576, -24576});
  ASSERT_NE(v, nullptr);
  struct Case {
    LONG resolution;
    SHORT expect;
    bool overload;
  } cases[] = {{MIX_16BIT, 32767 - 24576, true}, {MIX_FLOAT, 24576, false}};
  for (const Case& c : cases) {
    g_MixResolution = c.resolution;
    AudioOutUnit* u = Open(v);
    std::vector<SHORT> out = Render(u);
    EXPECT_EQ(out[0], c.expect) << c.resolution;
    EXPECT_EQ(out[2 * kFrames - 1], c.expect) << c.resolution;
    LONG l = 0, r = 0;
    GetMasterPeaks(u, &l, &r);
    EXPECT_EQ(l == kOverloadPeak, c.overload) << c.resolution;
    EXPECT_EQ(r == kOverloadPeak, c.overload) << c.resolution;
  }
  // Two tracks at 0.75 each: the float mix of 1.5 clips at the output only.
  ProjektInfo* w = ConstantTracks({24576, 24576});
  g_MixResolution = MIX_FLOAT;
  std::vector<SHORT> out = RenderAt(w);
  EXPECT_EQ(out[0], 32767);
}

TEST_F(MixRenderTest, SoloBeatsMuteAndSilencesTheOthers) {
  ProjektInfo* v = ConstantTracks({100, 1000, 10000});
  ASSERT_NE(v, nullptr);
  struct Case {
    DWORD flags[3];
    SHORT expect;
  } cases[] = {
      {{0, 0, 0}, 11100},
      {{TF_MUTED, 0, 0}, 11000},
      {{TF_MUTED | TF_SOLO, 0, 0}, 100},
      {{TF_SOLO, TF_SOLO, TF_MUTED}, 1100},
  };
  for (const Case& c : cases) {
    for (LONG i = 0; i < 3; ++i) TrackOf(v, i)->si_TrackFlags = c.flags[i];
    UpdateTrackSoloStates(v);
    EXPECT_EQ(RenderAt(v)[0], c.expect) << c.flags[0] << " " << c.flags[1] << " " << c.flags[2];
  }
}

// Track 0 feeds the submix track 2, whose fader halves it; track 1 feeds a
// submix before itself, which receives nothing.
TEST_F(MixRenderTest, SubmixTracksReceiveOnlyFromTracksBeforeThem) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(3, kLen);
    ASSERT_NE(v, nullptr);
    SampleInfo* t0 = TrackOf(v, 0);
    SampleInfo* t1 = TrackOf(v, 1);
    SampleInfo* bus = TrackOf(v, 2);
    Object(t0, Constant(kLen, 8000, -8000), 0, kLen);
    Object(t1, Constant(kLen, 3000, 3000), 0, kLen);
    t0->si_TrackKind |= ROUTE_TO_SUBMIX;
    GetTrackRouting(t0)->tr_Target = 2;
    t1->si_TrackKind |= ROUTE_TO_SUBMIX;
    GetTrackRouting(t1)->tr_Target = 0;
    bus->si_TrackKind |= ROUTE_IS_SUBMIX;
    bus->si_Volume = 0;  // (0 + 32768) / 65535: just over half
    std::vector<SHORT> out = RenderAt(v);
    EXPECT_NEAR(out[0], 4000, 1) << resolution;
    EXPECT_NEAR(out[1], -4000, 1) << resolution;
    // The receive buffer holds the unit's buffer in the mix frame size.
    const TrackRouting* r = GetTrackRouting(bus);
    ASSERT_NE(r->tr_ReceiveBuffer, nullptr);
    EXPECT_GE(r->tr_ReceiveBytes, kFrames * (resolution == MIX_FLOAT ? 8 : 4));
    FreeTrackReceiveBuffers(v, nullptr);
  }
}

TEST_F(MixRenderTest, AuxSendsAddTheTapAtTheirLevelToLaterAuxTracks) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(3, kLen);
    ASSERT_NE(v, nullptr);
    SampleInfo* t0 = TrackOf(v, 0);
    SampleInfo* aux = TrackOf(v, 1);
    SampleInfo* t2 = TrackOf(v, 2);
    Object(t0, Constant(kLen, 8000, 8000), 0, kLen);
    Object(t2, Constant(kLen, 2000, 2000), 0, kLen);
    aux->si_TrackKind |= ROUTE_IS_AUX;
    SetSends(t0, {{0, 1, 0.5f}});
    // A send to a track before the sender is ignored.
    SetSends(t2, {{0, 1, 1.0f}});
    std::vector<SHORT> out = RenderAt(v);
    // Dry 8000 + aux 4000 + dry 2000.
    EXPECT_NEAR(out[0], 14000, 1) << resolution;
    EXPECT_NEAR(out[1], 14000, 1) << resolution;
    FreeTrackReceiveBuffers(v, nullptr);
  }
}

// A send reaches an AUX track only while the track's sender bound lies
// above the sender's index; the render bounds every AUX track by its own
// index.
TEST_F(MixRenderTest, SendsRespectTheReceiversSenderBound) {
  g_MixResolution = MIX_FLOAT;
  ProjektInfo* v = Vip(3, kLen);
  ASSERT_NE(v, nullptr);
  SampleInfo* t0 = TrackOf(v, 0);
  SampleInfo* aux = TrackOf(v, 2);
  aux->si_TrackKind |= ROUTE_IS_AUX;
  SetSends(t0, {{0, 2, 0.5f}});
  RenderAt(v);
  EXPECT_EQ(GetTrackRouting(aux)->tr_SenderBound, 2);
  std::vector<float> tap(2 * 64, 0.25f);
  for (LONG bound : {1, 0}) {
    GetTrackRouting(aux)->tr_SenderBound = bound;
    aux->si_TrackKind &= ~static_cast<DWORD>(ROUTE_RECEIVED);
    TrackStageContext c{};
    c.tc_Project = v;
    c.tc_Track = t0;
    c.tc_Buffer = tap.data();
    c.tc_Channels = 2;
    c.tc_Frames = 64;
    ApplyTrackSends(v, t0, 0, &c, 0);
    const bool received = (aux->si_TrackKind & ROUTE_RECEIVED) != 0;
    EXPECT_EQ(received, bound > 0) << bound;
    if (received) {
      EXPECT_FLOAT_EQ(reinterpret_cast<float*>(GetTrackRouting(aux)->tr_ReceiveBuffer)[5], 0.125f);
    }
  }
  FreeTrackReceiveBuffers(v, nullptr);
}

// A range shorter than a buffer is rendered once and copied forward.
TEST_F(MixRenderTest, ShortRangeLoopsInsideOneBuffer) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(1, kLen);
    ASSERT_NE(v, nullptr);
    Object(TrackOf(v, 0), Ramp(kLen), 0, kLen);
    v->pi_RangeInfo.ri_Left = 100;
    v->pi_RangeInfo.ri_Right = 400;
    AudioOutUnit* u = Open(v, 100);
    u->pu_PlayFlags = 0;
    std::vector<SHORT> out = Render(u);
    for (LONG f = 0; f < kFrames; f += 37) {
      ASSERT_EQ(out[2 * f], 100 + f % 300) << f;
      ASSERT_EQ(out[2 * f + 1], -(100 + f % 300)) << f;
    }
    EXPECT_EQ(u->pu_ReadPosition, 100 + kFrames % 300);
    // The next buffer goes on in the loop.
    out = Render(u);
    EXPECT_EQ(out[0], 100 + (kFrames % 300));
  }
}

// Play into the loop: a first pass from the position to the range end, then
// the range loops.
// A track's echo sounds on after its object ends, while the effect tail
// lasts: the buffer that holds only the echo is not taken for silence.
TEST_F(MixRenderTest, ATracksEchoRingsOnAfterItsObjectWhileTheTailLasts) {
  struct Case {
    LONG tailMillis;
    bool heard;
  } cases[] = {{5000, true}, {0, false}};
  for (const Case& c : cases) {
    for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
      g_MixResolution = resolution;
      g_EffectTailMillis = c.tailMillis;
      ProjektInfo* v = Vip(1, kLen);
      ASSERT_NE(v, nullptr);
      SampleInfo* t = TrackOf(v, 0);
      Object(t, Constant(512, 10000, 10000), 0, 512);
      TrackEffectBlock& b = t->si_Effects;
      b.te_Echo.es_Mode = ECHO_PLAIN;
      b.te_Echo.es_DelayMs = 50.0f;  // 2205 frames: into the third buffer
      UpdateEchoParameters(&b.te_Echo, &b.te_Reverb, 0.5f, 0);
      ASSERT_NE(b.te_Echo.es_Buffer, nullptr);
      b.te_Flags |= TE_ECHO_ON;
      AudioOutUnit* u = Open(v, 0);
      std::vector<SHORT> first = Render(u);
      EXPECT_NEAR(first[0], 10000, 2) << resolution;
      EXPECT_EQ(first[2 * 600], 0) << resolution;
      Render(u);
      std::vector<SHORT> third = Render(u);
      // The echo of the object: frames 2205 - 2048 = 157 on, at half level.
      const SHORT echo = third[2 * 300];
      if (c.heard)
        EXPECT_NEAR(echo, 5000, 3) << resolution;
      else
        EXPECT_EQ(echo, 0) << resolution;
      EXPECT_EQ(third[2 * 1000], 0) << resolution;
      CloseAllAudioOutUnits();
      FreeEchoBuffers(&b.te_Echo, &b.te_Reverb);
    }
  }
}

TEST_F(MixRenderTest, PlayIntoTheLoopRunsToTheRangeEndFirst) {
  ProjektInfo* v = Vip(1, kLen);
  ASSERT_NE(v, nullptr);
  Object(TrackOf(v, 0), Ramp(kLen), 0, kLen);
  v->pi_RangeInfo.ri_Left = 1000;
  v->pi_RangeInfo.ri_Right = 1300;
  AudioOutUnit* u = Open(v, 600);
  u->pu_PlayFlags = PF_INTO_LOOP;
  std::vector<SHORT> out = Render(u);
  EXPECT_EQ(out[0], 600);
  EXPECT_EQ(out[2 * 699], 1299);
  EXPECT_EQ(out[2 * 700], 1000);
  EXPECT_EQ(out[2 * 1000], 1000);
  EXPECT_EQ(u->pu_PlayFlags & PF_INTO_LOOP, 0u);
}

TEST_F(MixRenderTest, PlayOnceStopsAtTheRangeEnd) {
  ProjektInfo* v = Vip(1, kLen);
  ASSERT_NE(v, nullptr);
  Object(TrackOf(v, 0), Ramp(kLen), 0, kLen);
  v->pi_RangeInfo.ri_Left = 1000;
  v->pi_RangeInfo.ri_Right = 1500;
  AudioOutUnit* u = Open(v, 1000);
  u->pu_PlayFlags = PF_ONCE;
  std::vector<SHORT> out = Render(u);
  EXPECT_EQ(out[2 * 499], 1499);
  EXPECT_EQ(out[2 * 500], 0);  // after the end: silence
  EXPECT_EQ(GetUnitRenderState(u), RENDER_END);
  EXPECT_EQ(u->pu_EndReached, 1);
}

TEST_F(MixRenderTest, BackwardPlayReversesTheSpanBeforeThePosition) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(1, kLen);
    ASSERT_NE(v, nullptr);
    Object(TrackOf(v, 0), Ramp(kLen), 0, kLen);
    AudioOutUnit* u = Open(v, 5000);
    u->pu_UnitSpeed = -1.0;
    std::vector<SHORT> out = Render(u);
    EXPECT_EQ(out[0], 4999) << resolution;
    EXPECT_EQ(out[1], -4999) << resolution;
    EXPECT_EQ(out[2 * (kFrames - 1)], 5000 - kFrames) << resolution;
    EXPECT_EQ(u->pu_ReadPosition, 5000 - kFrames) << resolution;
  }
}

// Half speed through the unit's own resampler: the ramp advances by about
// half a step per frame; speed 1 +- 0.00001 leaves the resampler off.
TEST_F(MixRenderTest, VarispeedResamplesTheMixAndNearUnitySpeedDoesNot) {
  ProjektInfo* v = Vip(1, kLen);
  ASSERT_NE(v, nullptr);
  // Without a master chain the unit resamples on its own.
  FreeMasterFXChain(v);
  Object(TrackOf(v, 0), Ramp(kLen), 0, kLen);
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    AudioOutUnit* u = Open(v, 2000);
    u->pu_UnitSpeed = 0.5;
    Render(u);
    std::vector<SHORT> out = Render(u);
    ASSERT_NE(u->pu_Resampler, nullptr);
    EXPECT_NEAR((out[2 * 900] - out[2 * 100]) / 800.0, 0.5, 0.02) << resolution;
    EXPECT_NEAR((out[2 * 900 + 1] - out[2 * 100 + 1]) / 800.0, -0.5, 0.02) << resolution;
    ReleaseEffect(&u->pu_Resampler);
  }
  std::vector<SHORT> out;

  AudioOutUnit* w = Open(v, 2000);
  w->pu_UnitSpeed = 1.000005;
  out = Render(w);
  EXPECT_EQ(w->pu_Resampler, nullptr);
  EXPECT_EQ(out[0], 2000);
  EXPECT_EQ(out[2 * (kFrames - 1)], 2000 + kFrames - 1);
}

// With a master chain the mix is pulled through it: its volume stage acts,
// its resampler carries the varispeed and the unit makes none of its own.
TEST_F(MixRenderTest, MasterChainPullsTheMixAndCarriesTheVarispeed) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(1, kLen);
    ASSERT_NE(v, nullptr);
    Object(TrackOf(v, 0), Ramp(kLen), 0, kLen);
    ASSERT_EQ(InitMasterFXChain(v), 1);
    MixerChannel* master = GetMixerChannel(v, 0);
    master->mc_Volume[0] = 0.5f;
    std::vector<SHORT> out = RenderAt(v, 3000);
    EXPECT_NEAR(out[2 * 10], 1505, 1) << resolution;
    EXPECT_EQ(out[2 * 10 + 1], -3010) << resolution;
    master->mc_Volume[0] = 1.0f;
    AudioOutUnit* u = Open(v, 3000);
    u->pu_UnitSpeed = 0.5;
    Render(u);
    out = Render(u);
    EXPECT_EQ(u->pu_Resampler, nullptr);
    EXPECT_NEAR((out[2 * 900] - out[2 * 100]) / 800.0, 0.5, 0.02) << resolution;
    CloseAllAudioOutUnits();
    FreeMasterFXChain(v);
  }
}

TEST_F(MixRenderTest, MasterMetersHoldTheBufferPeak) {
  ProjektInfo* v = Vip(1, kLen);
  ASSERT_NE(v, nullptr);
  Object(TrackOf(v, 0), Constant(kLen, 16384, -8192), 0, kLen);
  v->pi_Window = nullptr;
  g_MasterPeakHoldDb[0] = g_MasterPeakHoldDb[1] = -100.0f;
  AudioOutUnit* u = Open(v);
  Render(u);
  LONG l = 0, r = 0;
  GetMasterPeaks(u, &l, &r);
  EXPECT_EQ(l, 16384);
  EXPECT_EQ(r, 8192);
  EXPECT_NEAR(g_MasterPeakHoldDb[0], -6.02, 0.01);
  EXPECT_NEAR(g_MasterPeakHoldDb[1], -12.04, 0.01);
  EXPECT_GT(GetMeterEntryCount(), 0);
}

// The master's level entries carry their sums of squares and device to the
// display, which reports those of the visualised output to the playback
// visualisation: a master of 16384 left and -8192 right gives RMS 16384 and
// 8192; an entry of another device, or of a track, reports nothing.
TEST_F(MixRenderTest, MasterLevelReportsFeedTheVisualisedOutputsLevels) {
  ProjektInfo* v = Vip(1, kLen);
  ASSERT_NE(v, nullptr);
  Object(TrackOf(v, 0), Constant(kLen, 16384, -8192), 0, kLen);
  v->pi_Window = nullptr;
  AudioOutUnit* u = Open(v);
  u->pu_DeviceIndex = 2;
  TakeMeterEntries(0x7FFFFFFFFFFFFFFFLL);
  SetOsciRmsShown(true);
  Render(u);
  Render(u);
  SetOsciRmsShown(false);
  const LONG device = u->pu_DeviceIndex;
  const struct {
    LONG visualised;
    bool fed;
  } rows[] = {{-1, true}, {device, true}, {device + 1, false}, {0, false}};
  for (const auto& row : rows) {
    // The same entries again for each row: queued once, kept in a copy.
    static std::vector<MeterEntryValues> taken;
    if (taken.empty())
      TakeMeterEntriesWith(0x7FFFFFFFFFFFFFFFLL, [](const MeterEntryValues& e, void*) { taken.push_back(e); }, nullptr);
    ASSERT_FALSE(taken.empty());
    SetVisualizedDevice(row.visualised);
    OsciCollector* c = GetOsciCollector(OSCI_KIND_PLAYBACK);
    ResetOsciCollector(c, true);
    LONG frames = 0;
    for (const MeterEntryValues& e : taken) {
      EXPECT_EQ(e.target, -1);
      EXPECT_EQ(e.device, device);
      frames += e.frames;
      ReportTrackLevels(e);
    }
    EXPECT_EQ(frames, 2 * kFrames) << "every rendered frame has its sums";
    if (row.fed) {
      EXPECT_FLOAT_EQ(c->stats[0].hold, 16384.f) << row.visualised;
      EXPECT_NEAR(c->stats[0].rms, 16384.f, 1.f) << row.visualised;
      EXPECT_NEAR(c->stats[1].rms, 8192.f, 1.f) << row.visualised;
    } else {
      EXPECT_EQ(c->stats[0].hold, 0.f) << row.visualised;
      EXPECT_EQ(c->stats[0].rms, 0.f) << row.visualised;
    }
  }
  // A track's entry is the track meters' alone.
  SetVisualizedDevice(-1);
  ResetOsciCollector(GetOsciCollector(OSCI_KIND_PLAYBACK), true);
  ReportTrackLevels(MeterEntryValues{0, 20000, 20000, 0, 1 << 20, 1 << 20, 2048, device});
  EXPECT_EQ(GetOsciCollector(OSCI_KIND_PLAYBACK)->stats[0].hold, 0.f);
  // Without RMS shown the entries carry no sums and no frames.
  Render(u);
  LONG sums = 0;
  TakeMeterEntriesWith(
      0x7FFFFFFFFFFFFFFFLL, [](const MeterEntryValues& e, void* user) { *static_cast<LONG*>(user) += e.frames + e.sumsLeft; },
      &sums);
  EXPECT_EQ(sums, 0);
}

TEST_F(MixRenderTest, MeterListDropsTheOldestPast15000) {
  AudioOutUnit* u = &g_AudioOutUnits[0];
  TakeMeterEntries(0x7FFFFFFFFFFFFFFFLL);
  for (LONG i = 0; i < kMaxMeterEntries + 10; ++i) ASSERT_NE(QueueMeterEntry(u, i, 1, 1, -1, 0, 0, 0), nullptr);
  EXPECT_EQ(GetMeterEntryCount(), kMaxMeterEntries);
  // The first ten went; taking up to position 9 finds none.
  EXPECT_EQ(TakeMeterEntries(9), 0);
  EXPECT_EQ(TakeMeterEntries(10), 1);
}

// A jump fades the head of the next buffer in; the buffer already with the
// device is left alone.
TEST_F(MixRenderTest, JumpDeclickFadesOnlyTheBufferStillToBeSent) {
  ProjektInfo* v = ConstantTracks({20000});
  ASSERT_NE(v, nullptr);
  AudioOutUnit* u = Open(v, 1000);
  std::vector<SHORT> first = Render(u);
  EXPECT_EQ(first[0], 20000);
  const SHORT* sent = reinterpret_cast<const SHORT*>(u->pu_Buffers[0]);
  std::vector<SHORT> before(sent, sent + 2 * kFrames);
  RequestJumpDeclick(u);
  // The next buffer into slot 1; slot 0 stays as the device has it.
  u->pu_CurrentBuffer = 1;
  ASSERT_EQ(FillPlayBuffer(u, 1, 1, nullptr), 1);
  EXPECT_EQ(std::vector<SHORT>(sent, sent + 2 * kFrames), before);
  const SHORT* next = reinterpret_cast<const SHORT*>(u->pu_Buffers[1]);
  const LONG ramp = std::min<LONG>(kFrames / 8, 200);
  EXPECT_EQ(next[0], 0);
  EXPECT_LT(next[2 * (ramp / 2)], 12000);
  EXPECT_GT(next[2 * (ramp / 2)], 8000);
  EXPECT_EQ(next[2 * ramp + 2], 20000);
  EXPECT_EQ(GetJumpDeclickBits(u), 0u);
}

TEST_F(MixRenderTest, MasterMonoFoldsBothChannelsToTheirMean) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(1, kLen);
    ASSERT_NE(v, nullptr);
    Object(TrackOf(v, 0), Constant(kLen, 10000, 2000), 0, kLen);
    GetMixerChannel(v, 0)->mc_Flags |= MC_MONO_FOLD;
    std::vector<SHORT> out = RenderAt(v);
    EXPECT_EQ(out[0], 6000) << resolution;
    EXPECT_EQ(out[1], 6000) << resolution;
  }
}

TEST_F(MixRenderTest, MasterOutputIsRecordedIntoTheTakeProject) {
  ProjektInfo* v = ConstantTracks({1234});
  ASSERT_NE(v, nullptr);
  GetMixerChannel(v, 0)->mc_Flags |= MC_RECORD_OUTPUT;
  // The float mix goes to a float take.
  ProjektInfo* take = Source(0, 2, 32, [](LONG, int) { return 0.0; });
  ASSERT_NE(take, nullptr);
  AudioOutUnit* u = Open(v);
  u->pu_TakeProject = take;
  Render(u);
  Render(u);
  u->pu_TakeProject = nullptr;
  EXPECT_EQ(g_OutputRecordError, 0);
  SampleInfo* ch = FirstEntry<SampleInfo>(&take->pi_Channels);
  ASSERT_EQ(ch->si_Length, 2 * 2 * kFrames);
  EXPECT_EQ(take->pi_Length, 2 * kFrames);
  std::vector<float> got(4);
  auto* be = FirstEntry<BlockEntry>(&ch->si_Blocks);
  ASSERT_NE(be, nullptr);
  std::memcpy(got.data(), be->be_Memory, 16);
  EXPECT_FLOAT_EQ(got[0], 1234.0f / 32768.0f);
  EXPECT_FLOAT_EQ(got[3], 1234.0f / 32768.0f);

  // A take of the wrong sample size fails and says so.
  ProjektInfo* bad = Source(0, 2, 16, [](LONG, int) { return 0.0; });
  u->pu_TakeProject = bad;
  u->pu_CurrentBuffer = 0;
  EXPECT_EQ(FillPlayBuffer(u, 1, 0, nullptr), 0);
  u->pu_TakeProject = nullptr;
  EXPECT_EQ(g_OutputRecordError, 1);
}

TEST_F(MixRenderTest, NothingIsAllocatedAfterWarmUp) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(4, kLen);
    ASSERT_NE(v, nullptr);
    for (LONG i = 0; i < 3; ++i) Object(TrackOf(v, i), Ramp(kLen), 100 * i, kLen);
    SampleInfo* aux = TrackOf(v, 3);
    aux->si_TrackKind |= ROUTE_IS_AUX;
    SetSends(TrackOf(v, 0), {{0, 3, 0.5f}});
    TrackOf(v, 1)->si_Pan = 5000;
    AudioOutUnit* u = Open(v);
    // The display takes the meter entries after each buffer.
    auto play = [&] {
      Render(u);
      TakeMeterEntries(0x7FFFFFFFFFFFFFFFLL);
    };
    for (int i = 0; i < 3; ++i) play();
    const std::vector<LONG> before = MemoryCounts();
    for (int i = 0; i < 20; ++i) play();
    EXPECT_EQ(MemoryCounts(), before) << resolution;
    FreeTrackReceiveBuffers(v, nullptr);
  }
}

TEST_F(MixRenderTest, FrameRoutinesByResolution) {
  g_MixResolution = MIX_16BIT;
  SHORT a[4] = {30000, -30000, 5, -5};
  const SHORT b[4] = {10000, -10000, 7, 7};
  const LONG before = g_ClipCountThird;
  AddFrames(a, b, 0, 2, 0);
  EXPECT_EQ(a[0], 32767);
  EXPECT_EQ(a[1], -32768);
  EXPECT_EQ(a[2], 12);
  EXPECT_EQ(a[3], 2);
  EXPECT_EQ(g_ClipCountThird - before, 2);
  g_ClipCountThird = before;

  g_MixResolution = MIX_FLOAT;
  float f[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ReverseFrames(f, 1, 3, 8);
  const float rev[10] = {1, 2, 7, 8, 5, 6, 3, 4, 9, 10};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f[i], rev[i]) << i;
  float loop[12] = {1, -1, 2, -2, 0, 0, 0, 0, 0, 0, 0, 0};
  ReplicateLoop(loop, 6, 0, 2);
  const float want[12] = {1, -1, 2, -2, 1, -1, 2, -2, 1, -1, 2, -2};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(loop[i], want[i]) << i;
  float quiet[4] = {1e-10f, -1e-10f, 0.0f, 0.0f};
  EXPECT_TRUE(IsSilentBuffer(quiet, 2, 0, 2, 0));
  quiet[3] = 1e-6f;
  EXPECT_FALSE(IsSilentBuffer(quiet, 2, 0, 2, 0));
  EXPECT_FALSE(IsSilentBuffer(quiet, 1, 0, 2, 0));
  float inv[4] = {0.5f, 0.25f, -0.5f, 0.25f};
  InvertLeftChannel(inv, 0, 2);
  EXPECT_EQ(inv[0], -0.5f);
  EXPECT_EQ(inv[1], 0.25f);
  EXPECT_EQ(inv[2], 0.5f);
  g_MixResolution = 3;  // no resolution: nothing is done
  float none[2] = {1, 1};
  const float one[2] = {1, 1};
  AddFrames(none, one, 0, 1, 0);
  EXPECT_EQ(none[0], 1.0f);
}

}  // namespace
