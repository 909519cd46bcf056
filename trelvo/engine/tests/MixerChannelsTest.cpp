/*
 * Checks the state behind the mixer: the defaults of EQ, dynamics, track and master records, the
 * values derived from them, and who owns the buffers they grow. Most tests create a virtual
 * project, reset its mixer, change settings in the track blocks or the master, then run a rebuild,
 * paste or playback reset and read the same structs back. The mix resolution, the selected mix
 * project, its master and the multiband work buffers are globals, so the order of select, reset,
 * free and delete matters. Leaks are found by comparing counts per memory type before and after.
 */
#include "trelvo/engine/MixerChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/dsp/MasterWorkBuffers.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

// Every test starts in the float resolution with the mixer defaults built. A test may switch the
// resolution freely, since TearDown puts the earlier value back.
class MixerChannelsTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    savedResolution_ = g_MixResolution;
    g_MixResolution = MIX_FLOAT;
    InitMixerDefaults();
  }
  void TearDown() override {
    // Deselecting comes first, while the defaults still exist; the base fixture goes last because
    // SetUp started it first.
    SelectMixProject(nullptr);
    FreeMixerDefaults();
    g_MixResolution = savedResolution_;
    ProjectFixture::TearDown();
  }

  // The project lasts ten seconds at any rate, as the length is rate * 10. A failed creation is
  // only recorded here and null is returned, so callers that go on need their own check.
  ProjektInfo* MakeVip(LONG tracks, LONG rate = 44100) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_VIP;
    p.pp_Channels = tracks;
    p.pp_Rate = rate;
    p.pp_Sample.sp_Length = rate * 10;
    p.pp_Sample.sp_Bits = 16;
    std::strcpy(p.pp_Name, "mix");
    ProjektInfo* project = CreateProjekt(&p);
    EXPECT_NE(project, nullptr);
    return project;
  }

  // Counts from 0 and yields null when the list has fewer than n + 1 entries; the callers stay
  // within the track count they created.
  static SampleInfo* Track(ProjektInfo* p, int n) {
    SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
    while (t && n-- > 0) t = NextEntry(t);
    return t;
  }

  // A send table: the count, then {flags, target, level} per entry.
  static void* MakeSends(std::initializer_list<LONG> targets) {
    // Entries are 12 bytes and start after the 4-byte count: for {2, 2} the first lies at byte 4
    // and the second at byte 16. The table is meant to be stored in a track's te_Sends, which then
    // owns it.
    LONG n = static_cast<LONG>(targets.size());
    BYTE* t = static_cast<BYTE*>(MyGlobalAlloc(SendTableBytes(n), kSendTableMemType));
    std::memcpy(t, &n, 4);
    LONG i = 0;
    for (LONG target : targets) {
      const DWORD flags = 0;
      const float level = 0.5f;
      std::memcpy(t + 4 + 12 * i, &flags, 4);
      std::memcpy(t + 8 + 12 * i, &target, 4);
      std::memcpy(t + 12 + 12 * i, &level, 4);
      ++i;
    }
    return t;
  }

  // Deletes a project after giving back its mixer state.
  static void Delete(ProjektInfo* p) {
    // The mixer state has to go while the project still exists, because its tracks and master are
    // what lead to the buffers.
    FreeProjectMixerState(p);
    DeleteProjekt(p);
  }

  LONG savedResolution_;
};

TEST_F(MixerChannelsTest, EqBandDefaults) {
  EqBand three[3];
  EXPECT_EQ(InitEqBands(three, 3), 3);
  EXPECT_FLOAT_EQ(three[0].eb_Frequency, 100.0f);
  EXPECT_FLOAT_EQ(three[1].eb_Frequency, 1000.0f);
  EXPECT_FLOAT_EQ(three[2].eb_Frequency, 10000.0f);
  EqBand four[4];
  EXPECT_EQ(InitEqBands(four, 4), 4);
  // The last band depends on the band count: 10000 Hz with three bands, 5000 Hz with four.
  EXPECT_FLOAT_EQ(four[3].eb_Frequency, 5000.0f);
  for (const EqBand& b : four) {
    EXPECT_EQ(b.eb_Gain, 0.0f);
    EXPECT_EQ(b.eb_Width, 1.0f);
    EXPECT_EQ(b.eb_Type, 0);
  }
}

TEST_F(MixerChannelsTest, DynamicsDefaultsAndTheirDerivedValues) {
  DynamicsBlock comp, limiter;
  SetCompressorDefaults(&comp);
  SetLimiterDefaults(&limiter);
  const float c[5] = {50.0f, 150.0f, -10.0f, 1.0f, -100.0f}, l[5] = {2.0f, 6.0f, -0.2f, 1.0f, -100.0f};
  // Both blocks are read as five consecutive floats from db_Attack on, so the loop relies on these
  // fields staying adjacent and in this order.
  const float* cf = &comp.db_Attack;
  const float* lf = &limiter.db_Attack;
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(cf[i], c[i]) << i;
    EXPECT_FLOAT_EQ(lf[i], l[i]) << i;
  }
  EXPECT_EQ(comp.db_CurveKind, 0);
  EXPECT_EQ(comp.db_CurveParam, -20);
  EXPECT_EQ(comp.db_Mode, DYN_COMP_MAX);
  EXPECT_EQ(limiter.db_Mode, DYN_LIMITER);

  PrepareDynamicsState(&comp);  // no mix project: 44100
  // The sample counts are twice the plain time: 50 ms at 44100 Hz is 2205, expected as 4410, and
  // 150 ms is 6615, expected as 13230. The window takes the attack's count.
  EXPECT_FLOAT_EQ(comp.db_AttackSamples, 4410.0f);
  EXPECT_FLOAT_EQ(comp.db_ReleaseSamples, 13230.0f);
  EXPECT_EQ(comp.db_WindowLength, 4410);
  EXPECT_EQ(comp.db_SamplesLeft, 4410);
  EXPECT_FLOAT_EQ(comp.db_Gain, 1.0f);
  // Mode 1 at -10 dB and ratio 1: T = 0.316; knee output T, input T / ratio.
  const float t = static_cast<float>(std::pow(10.0, -0.5));
  EXPECT_NEAR(comp.db_ThresholdLevel, t, 1e-6);
  EXPECT_NEAR(comp.db_KneeOut, t, 1e-6);
  EXPECT_NEAR(comp.db_KneeIn, t, 1e-6);
  // The 0.00001 keeps the divisor above zero even for a threshold of full scale. Here the slope is
  // just under 1, so the offset is almost 0.
  EXPECT_NEAR(comp.db_Slope, (1 - t) / (1.00001 - t), 1e-5);
  EXPECT_NEAR(comp.db_Offset, 1 - comp.db_Slope, 1e-6);

  // The 16-bit engine works at a full scale of 32767.
  g_MixResolution = MIX_16BIT;
  // The limiter is prepared only after the switch, since the scale is applied when the levels are
  // derived. -0.2 dB gives 0.977 * 32767, about 32021, and the -100 dB gate gives 0.33.
  PrepareDynamicsState(&limiter);
  EXPECT_NEAR(limiter.db_ThresholdLevel, std::pow(10.0, -0.01) * 32767, 0.01);
  EXPECT_NEAR(limiter.db_GateLevel, 1e-5 * 32767, 1e-5);
}

TEST_F(MixerChannelsTest, DegenerateDynamicsSettingsStayFinite) {
  DynamicsBlock b;
  SetCompressorDefaults(&b);
  // Zero times would give an empty window and a zero ratio a division by zero in threshold /
  // ratio. The window must come out as at least one sample and the derived values finite.
  b.db_Attack = 0.0f;
  b.db_Release = 0.0f;
  b.db_Ratio = 0.0f;
  for (LONG mode : {DYN_COMP_MAX, DYN_EXPANDER, DYN_COMPRESSOR}) {
    b.db_Mode = mode;
    PrepareDynamicsState(&b);
    EXPECT_GE(b.db_WindowLength, 1) << mode;
    EXPECT_TRUE(std::isfinite(b.db_KneeIn) && std::isfinite(b.db_GainBelow) && std::isfinite(b.db_Slope)) << mode;
  }
}

TEST_F(MixerChannelsTest, ARunningPlaybackKeepsTheRuntimeState) {
  DynamicsBlock b;
  SetCompressorDefaults(&b);
  b.db_Gain = 0.5f;
  b.db_Peak = 7.0f;
  // The flag is global, so it is cleared right after the call and before the checks; later
  // preparations must see playback as stopped.
  g_MixPlaybackRunning = 1;
  PrepareDynamicsState(&b);
  g_MixPlaybackRunning = 0;
  EXPECT_FLOAT_EQ(b.db_Gain, 0.5f);
  EXPECT_FLOAT_EQ(b.db_Peak, 7.0f);
  // The same call without playback starts the gain at 1 again, so the flag alone made the
  // difference.
  PrepareDynamicsState(&b);
  EXPECT_FLOAT_EQ(b.db_Gain, 1.0f);
  ResetDynamicsRuntime(&b);
  EXPECT_FLOAT_EQ(b.db_Reserved, -1.0f);
  EXPECT_EQ(b.db_SamplesLeft, b.db_WindowLength);
}

TEST_F(MixerChannelsTest, TrackAndMasterRecordsStartWithTheirDefaults) {
  const TrackEffectBlock* t = GetDefaultTrackEffectBlock();
  // The order is compared byte by byte, so any added, removed or moved stage in the default order
  // shows up here.
  const BYTE order[12] = {72, 75, 70, 4, 69, 2, 39, 74, 71, 38, 73, 0};
  EXPECT_EQ(std::memcmp(t->te_Order, order, sizeof order), 0);
  EXPECT_EQ(t->te_Flags, static_cast<DWORD>(TE_EQ_BYPASSED));
  EXPECT_FLOAT_EQ(t->te_Echo.es_DelayMs, 250.0f);
  EXPECT_EQ(t->te_Echo.es_Mode, ECHO_FEEDBACK);
  EXPECT_EQ(t->te_Echo.es_Level, 0);
  EXPECT_FLOAT_EQ(t->te_Reverb.rs_Build1, 20.0f);
  EXPECT_FLOAT_EQ(t->te_Reverb.rs_Build2, 1500.0f);
  EXPECT_FLOAT_EQ(t->te_Reverb.rs_Damping, 0.75f);
  EXPECT_FLOAT_EQ(t->te_Dyn.db_Attack, 50.0f);

  MixerChannel m;
  // The two link values are mere markers and are never followed. They show that a reset leaves a
  // channel in its list, while the old device number 9 is overwritten.
  m.succ = reinterpret_cast<ListNode*>(0x10);
  m.pred = reinterpret_cast<ListNode*>(0x20);
  m.mc_Device = 9;
  InitMixerChannel(&m);
  EXPECT_EQ(m.succ, reinterpret_cast<ListNode*>(0x10));  // the links stay
  EXPECT_EQ(m.mc_Device, 0);
  EXPECT_EQ(m.mc_Flags, static_cast<DWORD>(MC_EQ_BYPASSED));
  EXPECT_FLOAT_EQ(m.mc_Volume[1], 1.0f);
  EXPECT_FLOAT_EQ(m.mc_Pan[0], 90.0f);
  EXPECT_EQ(m.mc_Limiter.db_Mode, DYN_LIMITER);
  EXPECT_EQ(m.mc_BandComp[3].db_Mode, DYN_COMP_MAX);
  // The block is an array of 32-bit words in which some hold the bits of a float. FloatAsWord puts
  // 15.0 into that form so that one memcmp covers all fifteen.
  const DWORD multiband[15] = {1, 700, 3000, 10000, FloatAsWord(15.0f), 2, 2, 0, 0, 2, 1, 0, 1, 1, 0};
  EXPECT_EQ(std::memcmp(m.mc_Multiband, multiband, sizeof multiband), 0);
  EXPECT_EQ(m.mc_Dehiss[1], 2048u);
  EXPECT_FLOAT_EQ(WordAsFloat(m.mc_Dehiss[7]), 1.0f);
  EXPECT_EQ(m.mc_Stereo[2], 11000u);
  EXPECT_FLOAT_EQ(WordAsFloat(m.mc_Stereo[3]), 15.0f);
  EXPECT_EQ(m.mc_Stereo[14], 100u);
  EXPECT_FLOAT_EQ(WordAsFloat(m.mc_Stereo[17]), 100.0f);
  EXPECT_EQ(g_ObjectDynamicsDefaults.db_Mode, DYN_COMP_MAX);
}

TEST_F(MixerChannelsTest, MixerChannelsAreFoundByNumberAndDevice) {
  ProjektInfo* p = MakeVip(2);
  ASSERT_NE(p, nullptr);
  // This entry lives on the stack and is linked into the project's list, so it must be unlinked
  // before the project is deleted.
  MixerChannel second;
  InitMixerChannel(&second);
  second.mc_Device = 3;
  AddListTail(&p->pi_MixerChannels, &second, &p->pi_MixerChannelCount);
  // The master gets device 1 while the second channel has number 1 and device 3, so a lookup that
  // mixed up number and device would return the wrong channel.
  p->pi_Master.mc_Device = 1;
  EXPECT_EQ(GetMixerChannel(p, 0), &p->pi_Master);
  EXPECT_EQ(GetMixerChannel(p, 0xFFFF), &p->pi_Master);
  EXPECT_EQ(GetMixerChannel(p, 1), &second);
  EXPECT_EQ(GetMixerChannel(p, 2), nullptr);  // the list's count
  EXPECT_EQ(GetMixerChannel(p, -1), nullptr);
  EXPECT_EQ(GetMixerChannel(nullptr, 0), nullptr);
  EXPECT_EQ(FindMixerChannelByDevice(p, 3), &second);
  EXPECT_EQ(FindMixerChannelByDevice(p, 1), &p->pi_Master);
  EXPECT_EQ(FindMixerChannelByDevice(p, 2), nullptr);
  EXPECT_EQ(FindMixerChannelByDevice(p, -1), nullptr);
  LONG* count = nullptr;
  EXPECT_EQ(GetChannelEffectChains(p, 1, &count), &second.mc_Chains);
  EXPECT_EQ(count, &second.mc_ChainCount);
  // count still points at the second channel's counter here; a failed lookup must set it to null
  // and not leave the old pointer.
  EXPECT_EQ(GetChannelEffectChains(p, 5, &count), nullptr);
  EXPECT_EQ(count, nullptr);
  RemoveListEntry(&second, &p->pi_MixerChannelCount);
  Delete(p);
}

TEST_F(MixerChannelsTest, TheCreationResetSetsTracksAndMaster) {
  g_Settings.PlayDevice = 2;
  ProjektInfo* p = MakeVip(4);
  ASSERT_NE(p, nullptr);
  const LONG channels[4] = {2, 1, 1, 1};
  for (int i = 0; i < 4; ++i) Track(p, i)->si_Channels = channels[i];
  ResetProjectMixer(p);
  // The stereo track gets 1, and the mono tracks after it alternate between 2 and 0.
  const float pans[4] = {1.0f, 2.0f, 0.0f, 2.0f};
  for (int i = 0; i < 4; ++i) {
    const TrackEffectBlock& b = Track(p, i)->si_Effects;
    // The comparison is exact: a created track carries this flag alone, without the EQ bypass flag
    // of the default block.
    EXPECT_EQ(b.te_Flags, static_cast<DWORD>(TE_CREATED)) << i;
    EXPECT_FLOAT_EQ(b.te_Pan, pans[i]) << i;
    EXPECT_EQ(b.te_Sends, nullptr);
    EXPECT_EQ(b.te_Order[0], 72);
  }
  EXPECT_EQ(p->pi_Master.mc_Device, 2);
  EXPECT_EQ(p->pi_Master.mc_Flags, static_cast<DWORD>(MC_EQ_BYPASSED | MC_CREATED_STEREO));
  EXPECT_FLOAT_EQ(p->pi_Master.mc_FftCurve[1023], 1.0f);
  EXPECT_EQ(GetMixerChannel(p, 0), &p->pi_Master);  // still entry 0 of its list
  EXPECT_EQ(FirstEntry<MixerChannel>(&p->pi_MixerChannels), &p->pi_Master);
  EXPECT_EQ(g_MixMasterChanged, 1);
  // Now no track is stereo, and a second reset must take the stereo flag away again, not just
  // leave it from the first.
  Track(p, 0)->si_Channels = 1;
  ResetProjectMixer(p);
  EXPECT_EQ(p->pi_Master.mc_Flags & MC_CREATED_STEREO, 0u);
  Delete(p);
}

TEST_F(MixerChannelsTest, TheMultibandUpdateAllocatesOnlyForARatioOtherThanOne) {
  ProjektInfo* p = MakeVip(1, 48000);
  ResetProjectMixer(p);
  MixerChannel& m = p->pi_Master;
  // Freed first so that the count taken next holds no multiband buffers; the later differences
  // then belong to UpdateMultiband alone.
  FreeMultibandDynamicsBuffers();
  const LONG before = GetMemTypeCount(kWorkBufferMemType);
  UpdateMultiband(p, &m);
  EXPECT_EQ(GetMemTypeCount(kWorkBufferMemType), before);
  EXPECT_EQ(g_MultibandWorkBuffers.wb_Released, 1);
  // Edits go to band 2 only.
  m.mc_Comp.db_Ratio = 3.0f;
  // Word 13 chooses between editing all bands and one; word 12 names that one, counted from 1, so
  // 2 reaches mc_BandComp[1]. mc_Comp is the edited block whose values are copied to the bands.
  m.mc_Multiband[13] = 0;
  m.mc_Multiband[12] = 2;
  UpdateMultiband(p, &m);
  EXPECT_FLOAT_EQ(m.mc_BandComp[1].db_Ratio, 3.0f);
  EXPECT_FLOAT_EQ(m.mc_BandComp[0].db_Ratio, 1.0f);
  EXPECT_FLOAT_EQ(g_MultibandBandCopies[1].db_Ratio, 3.0f);
  EXPECT_EQ(g_MultibandWorkBuffers.wb_Released, 0);
  EXPECT_EQ(GetMemTypeCount(kWorkBufferMemType) - before, 12 * g_Settings.RamBuffer);
  // The update ran at 48000 with these very settings, so nothing is due; the same settings at
  // another rate ask for a rebuild.
  EXPECT_EQ(MultibandNeedsRebuild(48000, m.mc_Multiband), 0);
  EXPECT_EQ(MultibandNeedsRebuild(44100, m.mc_Multiband), 1);
  // Edits to all four bands.
  m.mc_Multiband[13] = 1;
  m.mc_Comp.db_Ratio = 2.0f;
  UpdateMultiband(p, &m);
  for (const DynamicsBlock& b : m.mc_BandComp) EXPECT_FLOAT_EQ(b.db_Ratio, 2.0f);
  FreeMultibandDynamicsBuffers();
  EXPECT_EQ(GetMemTypeCount(kWorkBufferMemType), before);
  Delete(p);
}

TEST_F(MixerChannelsTest, PastingKeepsTheTargetsSendsAndCopiesOwnBuffers) {
  ProjektInfo* p = MakeVip(3);
  SelectMixProject(p);
  SampleInfo* source = Track(p, 0);
  SampleInfo* target = Track(p, 1);
  ResetProjectMixer(p);
  // These values make the rebuild create every kind of owned memory the paste has to duplicate: a
  // level with the reverb mode gives the echo and reverb buffers, a curve kind other than 0 the
  // dynamics curve.
  source->si_Effects.te_Echo.es_Level = 16384;
  source->si_Effects.te_Echo.es_Mode = ECHO_REVERB;
  source->si_Effects.te_Eq[1].eb_Gain = 6.0f;
  source->si_Effects.te_Dyn.db_CurveKind = 40;
  RebuildTrackEffectRuntime(p, &source->si_Effects, 1);
  source->si_Effects.te_Sends = MakeSends({2});
  ASSERT_NE(source->si_Effects.te_Echo.es_Buffer, nullptr);
  ASSERT_NE(source->si_Effects.te_Dyn.db_Curve, nullptr);
  void* targetSends = MakeSends({2, 2});
  target->si_Effects.te_Sends = targetSends;

  // Pasting from an empty clipboard reports 0. The clipboard is not part of the project, so this
  // holds only if nothing before this test has left it filled.
  EXPECT_EQ(PasteTrackEffectSettings(p, target), 0);  // nothing copied yet
  ASSERT_EQ(CopyTrackEffectSettings(p, source), 1);
  EXPECT_TRUE(IsTrackEffectClipboardFilled());
  ASSERT_EQ(PasteTrackEffectSettings(p, target), 1);
  // A reference, not a copy: the checks after the reset below read the track's block as it is
  // then.
  const TrackEffectBlock& t = target->si_Effects;
  EXPECT_EQ(t.te_Sends, targetSends);
  EXPECT_EQ(SendTableCount(t.te_Sends), 2);
  EXPECT_FLOAT_EQ(t.te_Eq[1].eb_Gain, 6.0f);
  EXPECT_EQ(t.te_Echo.es_Level, 16384);
  // The target owns buffers and tables of its own.
  ASSERT_NE(t.te_Echo.es_Buffer, nullptr);
  // Pointers are compared, not contents. Two tracks sharing one buffer would both free it, and
  // would write their echoes into each other.
  EXPECT_NE(t.te_Echo.es_Buffer, source->si_Effects.te_Echo.es_Buffer);
  EXPECT_NE(t.te_Reverb.rs_Buffer, nullptr);
  EXPECT_NE(t.te_Reverb.rs_Buffer, source->si_Effects.te_Reverb.rs_Buffer);
  EXPECT_NE(t.te_Dyn.db_Curve, nullptr);
  EXPECT_NE(t.te_Dyn.db_Curve, source->si_Effects.te_Dyn.db_Curve);
  // The source is unchanged, and freeing it leaves the clipboard whole.
  EXPECT_EQ(SendTableCount(source->si_Effects.te_Sends), 1);
  // The clipboard must hold settings of its own, so the third track can still be filled once the
  // source's buffers are gone.
  FreeTrackEffectState(source);
  SampleInfo* third = Track(p, 2);
  ASSERT_EQ(PasteTrackEffectSettings(p, third), 1);
  EXPECT_EQ(third->si_Effects.te_Echo.es_Level, 16384);
  // The third track had no sends and stays without: the source's table is not carried along by the
  // clipboard.
  EXPECT_EQ(third->si_Effects.te_Sends, nullptr);

  ASSERT_EQ(ResetTrackEffectSettings(p, target), 1);
  EXPECT_EQ(t.te_Echo.es_Buffer, nullptr);
  EXPECT_EQ(t.te_Dyn.db_Curve, nullptr);
  EXPECT_EQ(t.te_Echo.es_Level, 0);
  EXPECT_EQ(t.te_Flags & (TE_ECHO_ON | TE_DYNAMICS_ON | TE_DISTORTION_ON), 0u);
  EXPECT_NE(t.te_Flags & TE_EQ_BYPASSED, 0u);
  EXPECT_FLOAT_EQ(t.te_Eq[1].eb_Gain, 0.0f);
  EXPECT_FLOAT_EQ(t.te_Reverb.rs_Dry, 30.0f);
  // Resetting spares the sends just as pasting does: the very same table is still attached.
  EXPECT_EQ(t.te_Sends, targetSends);
  Delete(p);
}

TEST_F(MixerChannelsTest, DeletingAProjectsMixerStateGivesBackEveryByte) {
  DeleteProjekt(MakeVip(2));  // the entry pools grow once
  std::vector<LONG> before;
  // One count per memory type, so that a leak in one type cannot be hidden by a surplus release in
  // another.
  for (int i = 0; i < kMemTypeCount; ++i) before.push_back(GetMemTypeCount(i));
  ProjektInfo* p = MakeVip(2);
  SelectMixProject(p);
  ResetProjectMixer(p);
  SampleInfo* t = Track(p, 0);
  // Each setting from here on calls up something that must be given back: echo and reverb buffers,
  // the track's curve, the send table, the master's curve and the multiband buffers.
  t->si_Effects.te_Echo.es_Level = 20000;
  t->si_Effects.te_Echo.es_Mode = ECHO_REVERB;
  t->si_Effects.te_Dyn.db_CurveKind = -50;
  t->si_Effects.te_Sends = MakeSends({1});
  p->pi_Master.mc_Comp.db_CurveKind = 30;
  p->pi_Master.mc_Flags |= MC_MULTIBAND_ON;
  p->pi_Master.mc_Comp.db_Ratio = 2.0f;
  RebuildProjectEffectStates(p, 0);
  EXPECT_NE(t->si_Effects.te_Reverb.rs_Buffer, nullptr);
  EXPECT_NE(p->pi_Master.mc_Comp.db_Curve, nullptr);
  EXPECT_EQ(g_MixMaster, &p->pi_Master);
  // The global master pointer leads into the project itself, so it has to be moved away before
  // DeleteProjekt releases that memory.
  FreeProjectMixerState(p);
  EXPECT_NE(g_MixMaster, &p->pi_Master);  // the stand-in took over
  EXPECT_EQ(g_MixProject, nullptr);
  DeleteProjekt(p);
  for (int i = 0; i < kMemTypeCount; ++i) EXPECT_EQ(GetMemTypeCount(i), before[i]) << "class " << i;
}

TEST_F(MixerChannelsTest, ResettingForPlaybackClearsHistoriesAndKeepsTheEchoLevel) {
  ProjektInfo* p = MakeVip(1);
  SelectMixProject(p);
  ResetProjectMixer(p);
  TrackEffectBlock& b = Track(p, 0)->si_Effects;
  b.te_Echo.es_Level = 32767;
  // Filter histories, running gains and one coefficient are set to values no reset would produce,
  // so the checks can tell what was cleared from what was kept.
  b.te_EqFilter[2].efs_OutLeft[0] = 5.0f;
  b.te_EqFilter[2].efs_InRight[1] = 3.0f;
  b.te_EqFilter[2].efs_Gain = 0.75f;
  b.te_Dyn.db_Gain = 0.2f;
  p->pi_Master.mc_EqFilter[0].efs_OutRight[1] = 1.0f;
  p->pi_Master.mc_Limiter.db_Gain = 0.3f;
  // Every start rebuilds the echo from its level: the level survives any
  // number of them.
  for (int i = 0; i < 5; ++i) ResetMixerForPlayback(p, 0);
  EXPECT_EQ(b.te_Echo.es_Level, 32767);
  ASSERT_NE(b.te_Echo.es_Buffer, nullptr);
  // The default delay of 250 ms is 11025 frames at 44100 Hz; with 8 bytes per float stereo frame
  // that makes 88200 bytes.
  EXPECT_EQ(b.te_Echo.es_BufferBytes, 22050 * 4);
  EXPECT_EQ(b.te_EqFilter[2].efs_OutLeft[0], 0.0f);
  EXPECT_EQ(b.te_EqFilter[2].efs_InRight[1], 0.0f);
  EXPECT_EQ(b.te_EqFilter[2].efs_Gain, 0.75f);  // coefficients stay
  EXPECT_FLOAT_EQ(b.te_Dyn.db_Gain, 1.0f);
  EXPECT_EQ(p->pi_Master.mc_EqFilter[0].efs_OutRight[1], 0.0f);
  EXPECT_FLOAT_EQ(p->pi_Master.mc_Limiter.db_Gain, 1.0f);
  Delete(p);
}

TEST_F(MixerChannelsTest, AChangeOfMasterFreesTheMasterWorkBuffers) {
  ProjektInfo* a = MakeVip(1);
  ProjektInfo* b = MakeVip(1);
  SelectMixProject(a);
  ASSERT_EQ(AllocMultibandDynamicsBuffers(), 1);
  ASSERT_EQ(AllocStereoEnhancerBuffers(), 1);
  // Any value other than 0 would do; it shows whether selecting a project reset the state.
  g_MultibandState = 5;
  // Selecting the current project again must not cost it its work buffers.
  SelectMixProject(a);  // the same master: nothing changes
  EXPECT_EQ(g_MultibandWorkBuffers.wb_Released, 0);
  EXPECT_EQ(g_MultibandState, 5);
  SelectMixProject(b);
  EXPECT_EQ(g_MixProject, b);
  EXPECT_EQ(g_MixMaster, &b->pi_Master);
  EXPECT_EQ(g_MultibandWorkBuffers.wb_Released, 1);
  EXPECT_EQ(g_EnhancerWorkBuffers.wb_Released, 1);
  EXPECT_EQ(g_MultibandState, 0);
  EXPECT_EQ(g_MixerStagesChanged, 1);
  Delete(a);
  Delete(b);
}

}  // namespace
TEST_F(MixerChannelsTest, ANewVipHasTheMasterChainAndAMixerResetKeepsIt) {
  ProjektInfo* p = MakeVip(2);
  CAudioEffChain* chain = FirstChain(p->pi_Master.mc_Chains, p->pi_Master.mc_ChainCount);
  ASSERT_NE(chain, nullptr);
  // The search for an effect is enclosed by BeginIteration and EndIteration; afterwards the
  // pointer is only compared with null.
  chain->BeginIteration();
  CAudioEffect* resampler = chain->FindFirstEff(EFFECT_RESAMPLER, 0);
  chain->EndIteration();
  EXPECT_NE(resampler, nullptr);
  ResetProjectMixer(p);
  // The same pointer is expected: the reset must keep the existing chain and not build an equal
  // one in its place.
  EXPECT_EQ(FirstChain(p->pi_Master.mc_Chains, p->pi_Master.mc_ChainCount), chain);
  DeleteProjekt(p);
}
