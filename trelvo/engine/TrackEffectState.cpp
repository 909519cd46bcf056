/*
 * Gives the effect records their defaults, derives the values the render needs from the user
 * settings, and copies and frees what the records own. A block starts from the default setters,
 * which leave its derived fields at zero; PrepareDynamicsState then turns decibels and
 * milliseconds into the levels, sample counts and knee line that DynamicsTargetGain reads. A raw
 * copy shares its pointers with the source, so RebuildTrackEffectRuntime has to run on the copy
 * before either side is freed. The mix rate and g_MixResolution go into the derived values, so a
 * change of either calls for deriving again.
 */
#include "trelvo/engine/TrackEffectState.h"

#include <cmath>
#include <cstring>

#include "trelvo/dsp/DynamicsCurve.h"
#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/media/FilterGraphs.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/SampleInfo.h"

DynamicsBlock g_ObjectDynamicsDefaults = {};

namespace {

// The processing order of a new track: 72, 75, 70, 4, 69, 2, 39, 74, 71, 38, 73.
constexpr BYTE kDefaultOrder[] = {72, 75, 70, 4, 69, 2, 39, 74, 71, 38, 73, 0};

// Clears the current gain as well, so the run-time state must be reset to gain 1 before the block
// processes audio. Ratio 1, gate -100 and output gain 0 together count as inactive in
// IsDynamicsActive without its limiter rule.
void SetDynamicsSettings(DynamicsBlock* block, float attack, float release, float threshold, LONG mode) {
  std::memset(block, 0, sizeof *block);
  block->db_Attack = attack;
  block->db_Release = release;
  block->db_Threshold = threshold;
  block->db_Ratio = 1.0f;
  block->db_Gate = -100.0f;
  block->db_CurveKind = 0;
  block->db_CurveParam = -20;
  block->db_Mode = mode;
  block->db_OutputGain = 0.0f;
}

float FullScale() { return g_MixResolution == MIX_16BIT ? 32767.0f : 1.0f; }

}  // namespace

// Copies the bits, not the number; a pointer cast would break the aliasing rules.
float WordAsFloat(DWORD word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

DWORD FloatAsWord(float value) {
  DWORD w;
  std::memcpy(&w, &value, sizeof w);
  return w;
}

int InitEqBands(EqBand* bands, int n) {
  static const float kFrequencies[4] = {100.0f, 1000.0f, 10000.0f, 5000.0f};
  for (int i = 0; i < n; ++i) {
    bands[i].eb_Gain = 0.0f;
    bands[i].eb_Width = 1.0f;
    bands[i].eb_Type = 0;
    bands[i].eb_Frequency = i < 4 ? kFrequencies[i] : 0.0f;
  }
  return n;
}

void ClearEqFilterStates(EqFilterState* states, int n) {
  for (int i = 0; i < n; ++i) {
    EqFilterState& s = states[i];
    s.efs_InLeft[0] = s.efs_InLeft[1] = s.efs_InRight[0] = s.efs_InRight[1] = 0.0f;
    s.efs_OutLeft[0] = s.efs_OutLeft[1] = s.efs_OutRight[0] = s.efs_OutRight[1] = 0.0f;
  }
}

void SetCompressorDefaults(DynamicsBlock* block) { SetDynamicsSettings(block, 50.0f, 150.0f, -10.0f, DYN_COMP_MAX); }

void SetLimiterDefaults(DynamicsBlock* block) { SetDynamicsSettings(block, 2.0f, 6.0f, -0.2f, DYN_LIMITER); }

void SetEchoDefaults(EchoSettings* echo) {
  std::memset(echo, 0, sizeof *echo);
  echo->es_DelayMs = 250.0f;
  echo->es_Mode = ECHO_FEEDBACK;
}

float DynamicsTargetGain(const DynamicsBlock& b, float level, float peak) {
  const float knee = b.db_KneeIn;
  float target;
  if (level <= knee) {
    target = b.db_GainBelow;
  } else if (b.db_Mode == DYN_LIMITER || b.db_Mode == DYN_LIMITER_100) {
    // With a knee of 0.5, a level of 0.8 gets 0.5 / 0.8 = 0.625, which brings it back to 0.5.
    target = knee / level;
  } else if (b.db_Mode == DYN_COMPRESSOR) {
    // 1.00001 keeps the division finite at a knee of full scale, as in the
    // slope; a ratio of 0 or less is taken as 0.001.
    const float ratio = b.db_Ratio > 0.001f ? b.db_Ratio : 0.001f;
    // Knee 0.5, ratio 4 and level 1.0 give about 0.5 + 1 / 4 = 0.75.
    target = (knee + (level - knee) / (ratio * (1.00001f - knee))) / level;
  } else {
    // The output follows a line that reaches full scale at level 1, because db_Offset is 1 -
    // db_Slope; dividing by the level turns it into a gain.
    target = (b.db_Slope * level + b.db_Offset) / level;
  }
  if (b.db_Mode == DYN_LIMITER_100) target *= b.db_Mode5Factor;
  // Comes last so that a closed gate overrides every mode.
  if (b.db_Gate > -100.0f && peak < b.db_GateLevel) target = 0.0f;
  return target;
}

void PrepareDynamicsState(DynamicsBlock* block) {
  if (!block) return;
  if (block->db_CurveKind != 0) block->db_Curve = BuildDynamicsCurve(block->db_CurveKind, block->db_CurveParam, block->db_Curve);
  // During playback the peaks and the current gain carry on, so a changed setting does not make
  // the gain jump to 1.
  if (!g_MixPlaybackRunning) {
    block->db_PrevPeak = block->db_Peak = block->db_Reserved = 0.0f;
    block->db_SamplesLeft = block->db_WindowLength;
    block->db_Gain = 1.0f;
    block->db_GainStep = 0.0f;
  }
  const double rate = MixProjectRate();
  const double full = FullScale();
  // Attack and release count both interleaved channels. Times of 0 ms (a
  // stored block may hold them) would make the window empty and the gain
  // step infinite: the lengths are kept at one sample or more.
  double attack = rate * block->db_Attack * 2 * 0.001;
  double release = rate * block->db_Release * 2 * 0.001;
  // The negated test also turns NaN into one sample.
  if (!(attack >= 1.0)) attack = 1.0;
  if (!(release >= 1.0)) release = 1.0;
  block->db_AttackSamples = static_cast<float>(attack);
  block->db_ReleaseSamples = static_cast<float>(release);
  // The shorter time sets the window. At 44100 Hz, 50 ms and 150 ms give 4410 and 13230 samples,
  // hence a window of 4410 samples or 2205 stereo frames.
  double window = attack < release ? attack : release;
  if (window > 0x7FFFFFFF) window = 0x7FFFFFFF;
  block->db_WindowLength = static_cast<LONG>(window);
  // Also set during playback, as the old count could exceed the new window.
  block->db_SamplesLeft = block->db_WindowLength;

  const double level = std::pow(10.0, block->db_Threshold * 0.05) * full;
  block->db_ThresholdLevel = static_cast<float>(level);
  const double t = level / full;
  // A ratio of 0 or less would divide by zero below.
  const double ratio = block->db_Ratio > 0.001f ? block->db_Ratio : 0.001;
  double below = 1.0, kneeOut = 1.0, kneeIn = 1.0;
  // With a threshold level of 0.5 and a ratio of 2, DYN_COMP_MAX doubles levels up to 0.25 and
  // DYN_EXPANDER halves levels up to 0.5. Modes without a case keep both knees at 1 and so a gain
  // of 1 up to full scale.
  switch (block->db_Mode) {
    case DYN_COMP_MAX:
      below = ratio;
      kneeOut = t;
      kneeIn = t / ratio;
      break;
    case DYN_EXPANDER:
      below = 1.0 / ratio;
      kneeIn = t;
      kneeOut = t / ratio;
      break;
    case DYN_LIMITER:
    case DYN_COMPRESSOR:
    case DYN_LIMITER_100:
      below = 1.0;
      kneeOut = kneeIn = t;
      break;
    default:
      break;
  }
  // At -6 dB the factor is 10^(5.9 / 20), about 1.97, which lifts the limited level of 0.501 to
  // 0.989, or -0.1 dB.
  if (block->db_Mode == DYN_LIMITER_100)
    block->db_Mode5Factor = static_cast<float>(1.0 / std::pow(10.0, (block->db_Threshold + 0.1) * 0.05));
  block->db_GainBelow = static_cast<float>(below);
  block->db_KneeOut = static_cast<float>(kneeOut);
  block->db_KneeIn = static_cast<float>(kneeIn);
  // The extra 0.00001 keeps the divisor above zero when the knee lies at full scale.
  const double slope = (1.0 - kneeOut) / (1.00001 - kneeIn);
  block->db_Slope = static_cast<float>(slope);
  block->db_Offset = static_cast<float>(1.0 - slope);
  block->db_GateLevel = static_cast<float>(std::pow(10.0, block->db_Gate * 0.05) * full);
}

// Resets even during playback, unlike PrepareDynamicsState, and takes db_WindowLength as it
// stands, so the block has to be derived first.
void ResetDynamicsRuntime(DynamicsBlock* block) {
  if (!block) return;
  block->db_Peak = block->db_PrevPeak = 0.0f;
  block->db_SamplesLeft = block->db_WindowLength;
  block->db_Gain = 1.0f;
  block->db_GainStep = 0.0f;
  block->db_Reserved = -1.0f;
}

// Only for a block that owns nothing: its pointers are cleared without freeing what they refer to.
void InitTrackEffectBlock(TrackEffectBlock* block) {
  std::memset(block, 0, sizeof *block);
  InitEqBands(block->te_Eq, 4);
  block->te_Flags = TE_EQ_BYPASSED;
  SetCompressorDefaults(&block->te_Dyn);
  SetEchoDefaults(&block->te_Echo);
  // The parameter area is copied with the block and read by nothing; it
  // starts cleared.
  block->te_Reverb.rs_Build1 = 20.0f;
  block->te_Reverb.rs_Build2 = 1500.0f;
  block->te_Reverb.rs_Damping = 0.75f;
  // The closing 0 is copied too; it ends the walk over the order.
  std::memcpy(block->te_Order, kDefaultOrder, sizeof kDefaultOrder);
}

void InitMixerChannel(MixerChannel* channel) {
  // The links are put aside so that a channel already in a list stays linked.
  ListNode links = *channel;
  std::memset(static_cast<void*>(channel), 0, sizeof *channel);
  static_cast<ListNode&>(*channel) = links;
  channel->mc_Volume[0] = channel->mc_Volume[1] = 1.0f;
  channel->mc_Pan[0] = channel->mc_Pan[1] = 90.0f;
  InitEqBands(channel->mc_Eq, 4);
  channel->mc_Flags |= MC_EQ_BYPASSED;
  SetCompressorDefaults(&channel->mc_Comp);
  for (DynamicsBlock& b : channel->mc_BandComp) SetCompressorDefaults(&b);
  SetLimiterDefaults(&channel->mc_Limiter);
  // Floats go in by their bits; a plain 15 would read back through WordAsFloat as a value next to
  // zero.
  static const DWORD multiband[15] = {1, 700, 3000, 10000, FloatAsWord(15.0f), 2, 2, 0, 0, 2, 1, 0, 1, 1, 0};
  std::memcpy(channel->mc_Multiband, multiband, sizeof multiband);
  static const DWORD dehiss[10] = {20, 2048, 0, 0, 0, 0, 1, FloatAsWord(1.0f), 0, 0};
  std::memcpy(channel->mc_Dehiss, dehiss, sizeof dehiss);
  static const DWORD stereo[18] = {1,
                                   500,
                                   11000,
                                   FloatAsWord(15.0f),
                                   0,
                                   0,
                                   2,
                                   0,
                                   1,
                                   1,
                                   FloatAsWord(100.0f),
                                   FloatAsWord(100.0f),
                                   FloatAsWord(100.0f),
                                   FloatAsWord(100.0f),
                                   100,
                                   FloatAsWord(100.0f),
                                   FloatAsWord(100.0f),
                                   FloatAsWord(100.0f)};
  std::memcpy(channel->mc_Stereo, stereo, sizeof stereo);
}

// Frees nothing, because the pointers in a fresh copy belong to the source; on a block that owns
// its buffers this would lose them.
void RebuildTrackEffectRuntime(ProjektInfo*, TrackEffectBlock* block, int rebuild) {
  if (!block) return;
  block->te_Echo.es_BufferBytes = 0;
  block->te_Echo.es_Buffer = nullptr;
  block->te_Reverb.rs_Buffer = nullptr;
  block->te_Reverb.rs_BufferLength = 0;
  if (rebuild)
    UpdateEchoParameters(&block->te_Echo, &block->te_Reverb, block->te_Echo.es_Level / 32768.0f, 0);
  // Must precede PrepareDynamicsState, which would otherwise hand the source's table to
  // BuildDynamicsCurve.
  block->te_Dyn.db_Curve = nullptr;
  if (rebuild) PrepareDynamicsState(&block->te_Dyn);
  block->te_DxPre = block->te_DxPost = nullptr;
  block->te_Sends = nullptr;
}

void FreeTrackEffectState(SampleInfo* track) {
  if (!track) return;
  // The render reads the block under the effect lock.
  CEffectLock lock;
  // Without the lock nothing is freed and the track keeps its buffers.
  if (!lock.IsHeld()) return;
  TrackEffectBlock& b = track->si_Effects;
  FreeEchoBuffers(&b.te_Echo, &b.te_Reverb);
  FreeDynamicsCurve(&b.te_Dyn.db_Curve);
  DestroyFilterGraph(&b.te_DxPre, 1);
  DestroyFilterGraph(&b.te_DxPost, 1);
  FreeSendTable(&b.te_Sends);
}

void CopyMixerChannelSettings(ProjektInfo* project, SampleInfo* target, const SampleInfo* source, DWORD flags) {
  // Copying a track onto itself would drop its own pointers without freeing them.
  if (!target || !source || target == source) return;
  // Takes the equalizer histories and the raw pointers along; until the rebuild both tracks refer
  // to the same buffers.
  target->si_Effects = source->si_Effects;
  RebuildTrackEffectRuntime(project, &target->si_Effects, (flags & 2) ? 1 : 0);
  // Flag 1 asks for copies of the plug-in graphs; no graph of a plug-in can
  // be built on this system, so the target's slots stay empty.
  if (flags & 4) CopySendTable(&target->si_Effects.te_Sends, source->si_Effects.te_Sends);
}
