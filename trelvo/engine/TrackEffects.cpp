/*
 * Runs the effects of a track or the master over interleaved stereo buffers, in 16-bit or float
 * samples. WalkTrack follows the track's te_Order and passes the buffer from stage to stage:
 * equalizer, dynamics, echo and distortion are called directly, volume, sends and panorama through
 * g_TrackMixStages. Filter histories, gains and window counts live in the blocks passed in, so
 * consecutive buffers must arrive in order. Clipped samples go to global counters, with
 * g_ClipCountThird as an intermediate that the track and master stages move to the left or right
 * count.
 */
#include "trelvo/engine/TrackEffects.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "trelvo/dsp/EffectMeters.h"
#include "trelvo/dsp/RenderSwitches.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TrackReverb.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VectorKernels.h"

// Hooks for the stages done outside the walk; WalkTrack skips a stage whose entry is null.
TrackMixStages g_TrackMixStages = {nullptr, nullptr, nullptr};

namespace {

// Tells the sample types apart by size, which is enough for the two used here, SHORT and float.
template <typename T>
constexpr bool kIsFloat = sizeof(T) == sizeof(float);

// Keeps filter feedback from fading into denormals, which many processors handle slowly. The limit
// lies far above the denormal range, which ends near 1.2e-38.
inline float Flush(float v) { return std::fabs(v) <= 1e-30f ? 0.0f : v; }

// 16-bit results of the shelves and second-order sections: clamped and
// truncated toward zero, not counted.
inline SHORT ClampTruncate(float y) {
  if (y > 32767.0f) return 32767;
  if (y < -32768.0f) return -32768;
  return static_cast<SHORT>(y);
}

// 16-bit results of the peak bands: rounded to nearest, saturated, counted.
inline SHORT RoundSaturate(float y, LONG& counter) {
  // In the default rounding mode ties go to the even value, so 2.5 gives 2.
  float r = std::nearbyint(y);
  if (r > 32767.0f) {
    ++counter;
    return 32767;
  }
  if (r < -32768.0f) {
    ++counter;
    return -32768;
  }
  return static_cast<SHORT>(r);
}

// The filter forms a band can run as. Low-pass and high-pass share Section and differ only in
// their coefficients.
enum class Band { LowShelf, HighShelf, Section, Peak };

// One band of the plain path over one channel of the interleaved buffer
// (every second sample), with that channel's histories.
template <typename T>
void RunBandChannel(EqFilterState* s, Band kind, T* p, LONG frames, int right) {
  float* in = right ? s->efs_InRight : s->efs_InLeft;
  float* out = right ? s->efs_OutRight : s->efs_OutLeft;
  LONG& counter = right ? g_ClipCountRight : g_ClipCountLeft;
  // An input factor for shelves and peaks, but the coefficient b0 for a Section.
  const float g = s->efs_Gain;
  const float c1 = s->efs_Coef[0], c2 = s->efs_Coef[1], c3 = s->efs_Coef[2], c4 = s->efs_Coef[3],
              c5 = s->efs_Coef[4];
  switch (kind) {
    case Band::LowShelf:
    case Band::HighShelf: {
      // Both shelves add c2 / 2 times the input plus (low) or minus (high) its first-order
      // all-pass, folded into one recursion. With c1 = -0.9 and c2 = 1 the low shelf has b = 1.05
      // and a = -0.85: the gain at 0 Hz is (b + a) / (1 + c1) = 2, and at half the sample rate (b
      // - a) / (1 - c1) = 1.
      float a, b;
      if (kind == Band::LowShelf) {
        const float k = (c1 + 1) * c2 / 2;
        b = k + 1;
        a = c1 + k;
      } else {
        a = c1 + c2 * (c1 - 1) / 2;
        b = c2 * (1 - c1) / 2 + 1;
      }
      float x1 = in[0], y1 = out[0];
      for (LONG i = 0; i < frames; ++i) {
        T& v = p[2 * i];
        float u = g * static_cast<float>(v);
        float y = b * u + a * x1 - c1 * y1;
        x1 = u;
        // Only the value fed back is flushed; the sample written out keeps y.
        y1 = Flush(y);
        if constexpr (kIsFloat<T>)
          v = y;
        else
          v = ClampTruncate(y);
      }
      in[0] = x1;
      in[1] = 0.0f;  // the shelves clear the second input history after the block
      out[0] = y1;
      break;
    }
    case Band::Section: {
      // Direct form II: one history w serves both the recursion and the output, kept in the input
      // slots, so the output slots are not used.
      float w1 = in[0], w2 = in[1];
      for (LONG i = 0; i < frames; ++i) {
        T& v = p[2 * i];
        float w = static_cast<float>(v) - c4 * w1 - c5 * w2;
        float y = g * w + c1 * w1 + c2 * w2;
        // The shift has to run in this order, or w[n-1] would be lost.
        w2 = w1;
        w1 = w;
        if constexpr (kIsFloat<T>)
          v = y;
        else
          v = ClampTruncate(y);
      }
      in[0] = w1;
      in[1] = w2;
      break;
    }
    case Band::Peak: {
      // The output slots hold the all-pass result, not the band's output.
      float u1 = in[0], u2 = in[1], a1 = out[0], a2 = out[1];
      for (LONG i = 0; i < frames; ++i) {
        T& v = p[2 * i];
        float u = g * static_cast<float>(v);
        // Builds a second-order all-pass of the input from c2 and c3. The band then mixes input
        // and all-pass, so its phase shift turns into a boost or cut around one frequency.
        float a = u2 + c2 * u;
        a = a + c3 * u1;
        a = a - c3 * a1;
        a = a - c2 * a2;
        // With c4 = c5 = 0.5 the all-pass cancels out and y equals u, a flat band.
        float y = (u + a) * c4 + (u - a) * c5;
        u2 = u1;
        u1 = u;
        a2 = a1;
        a1 = Flush(a);
        if constexpr (kIsFloat<T>)
          v = y;
        else
          v = RoundSaturate(y, counter);
      }
      in[0] = u1;
      in[1] = u2;
      out[0] = a1;
      out[1] = a2;
      break;
    }
  }
}

template <typename T>
void RunBand(EqFilterState* s, Band kind, T* buffer, LONG frames, LONG channels) {
  RunBandChannel(s, kind, buffer, frames, 0);
  // Any other channel count runs one channel, at every second sample and with the left histories
  // and counter, even when the caller's buffer begins at the right channel.
  if (channels == 2) RunBandChannel(s, kind, buffer + 1, frames, 1);
}

template <typename T>
void VectorPair(EqFilterState* a, EqFilterState* b, T* buffer, LONG frames) {
  if constexpr (kIsFloat<T>)
    EqStereoFloat2(a, b, buffer, frames, 2, 2);
  else
    EqStereo16x2(a, b, buffer, frames, 2, 2);
}

template <typename T>
void VectorSingle(EqFilterState* a, T* buffer, LONG frames) {
  if constexpr (kIsFloat<T>)
    EqStereoFloat1(a, buffer, frames, 2, 2);
  else
    EqStereo16x1(a, buffer, frames, 2, 2);
}

inline bool IsSection(LONG type) { return type == EQ_LOW_PASS || type == EQ_HIGH_PASS; }

// Reads only type and gain from the bands; the coefficients in the states must have been derived
// beforehand. Sections and shelves run at once, and on the vector path the peaks follow them.
template <typename T>
void ProcessEqT(EqBand* bands, EqFilterState* states, T* buffer, LONG frames, LONG channels) {
  if (!bands || !states || !buffer || frames < 1) return;
  const bool meters = g_EqMetersOn && states[0].efs_Flag == 1;
  if (meters) ReportEffectInput(&g_EqLevels, buffer, frames, channels, kIsFloat<T>);
  // On the vector path the peak bands wait and then run in pairs.
  const bool vector = SimdActive() && frames > 2 && channels == 2;
  // Each band is deferred at most once, so four slots are enough.
  int deferred[4];
  int waiting = 0;
  auto peak = [&](int i) {
    if (vector)
      deferred[waiting++] = i;
    else
      RunBand(&states[i], Band::Peak, buffer, frames, channels);
  };
  // A section filters even at gain 0, so the type is tested before the gain.
  if (IsSection(bands[0].eb_Type))
    RunBand(&states[0], Band::Section, buffer, frames, channels);
  else if (bands[0].eb_Gain != 0.0f) {
    if (bands[0].eb_Type == EQ_LOW_SHELF)
      RunBand(&states[0], Band::LowShelf, buffer, frames, channels);
    else
      peak(0);
  }
  // The second and fourth bands run as peaks whatever their eb_Type.
  if (bands[1].eb_Gain != 0.0f) peak(1);
  if (IsSection(bands[2].eb_Type))
    RunBand(&states[2], Band::Section, buffer, frames, channels);
  else if (bands[2].eb_Gain != 0.0f) {
    if (bands[2].eb_Type == EQ_HIGH_SHELF)
      RunBand(&states[2], Band::HighShelf, buffer, frames, channels);
    else
      peak(2);
  }
  if (bands[3].eb_Gain != 0.0f) peak(3);
  int k = 0;
  // Three waiting bands run as one pair and one single.
  for (; k + 1 < waiting; k += 2) VectorPair(&states[deferred[k]], &states[deferred[k + 1]], buffer, frames);
  if (k < waiting) VectorSingle(&states[deferred[k]], buffer, frames);
  if (meters) ReportEffectOutput(&g_EqLevels, buffer, frames, channels, kIsFloat<T>);
}

// ---- Dynamics -----------------------------------------------------------------

// The output factor of an output gain in dB, 65535 for 0 dB.
LONG OutputFactor(float db) {
  // 0 dB gives 65535 and -6 dB gives 32845. The negated test below sends NaN to 0, and the upper
  // bound keeps the cast within LONG.
  double f = std::pow(10.0, db / 20.0) * 65535.1;
  if (!(f >= 0.0)) return 0;
  return f > 2147483647.0 ? 0x7FFFFFFF : static_cast<LONG>(f);
}

template <typename T, bool Stereo>
void DynamicsT(DynamicsBlock* block, T* buffer, LONG frames) {
  if (!block || !buffer || frames < 1) return;
  // Peaks, gain and window count advance in this copy and return to the block after the loop, so
  // the next buffer continues in the middle of a window.
  DynamicsBlock b = *block;
  const float full = kIsFloat<T> ? 1.0f : 32767.0f;
  const LONG channels = Stereo ? 2 : 1;
  const bool meters = g_DynamicsMetersOn && (b.db_MeterFlags & 1);
  if (meters) ReportEffectInput(&g_DynamicsLevels, buffer, frames, channels, kIsFloat<T>);
  const float knee = b.db_KneeIn;
  // Output bounds.
  float lo = -32768.0f, hi = 32767.0f;
  bool clampFloat = false;
  // The gain reacts only after a window has ended, so peaks in the meantime can pass the knee; the
  // bound cuts them there. DYN_LIMITER_100 gets no such bound, because its output factor lifts the
  // signal above the knee on purpose of its gain formula.
  if (b.db_Mode == DYN_LIMITER) {
    if constexpr (kIsFloat<T>) {
      clampFloat = true;
      lo = -knee;
      hi = knee;
    } else {
      // A threshold of -0.2 dB is a knee of 0.977 and gives bounds of 32021 and -32021.
      double c = std::trunc(32767.0 * knee);
      if (!(c <= 32767.0)) c = 32767.0;
      if (c < 0.0) c = 0.0;
      hi = static_cast<float>(c);
      lo = -hi < -32768.0f ? -32768.0f : -hi;
    }
  }
  LONG& counter = Stereo ? g_ClipCountThird : g_ClipCountLeft;
  // Blocks read from a file carry their derived values; they are held to
  // lengths of at least one sample so that no step divides by zero.
  const LONG window = b.db_WindowLength >= 1 ? b.db_WindowLength : 1;
  // A stored count outside 1 to window, as after a change of the window length, starts a full
  // window.
  LONG left = b.db_SamplesLeft >= 1 && b.db_SamplesLeft <= window ? b.db_SamplesLeft : window;
  const float attack = b.db_AttackSamples >= 1.0f ? b.db_AttackSamples : 1.0f;
  const float release = b.db_ReleaseSamples >= 1.0f ? b.db_ReleaseSamples : 1.0f;
  float peak = b.db_Peak, previous = b.db_PrevPeak, gain = b.db_Gain, step = b.db_GainStep;
  double targetSum = 0.0;
  LONG windows = 0;
  // Stereo runs through both channels as one series with a shared peak and gain, so a loud left
  // side turns the right side down too. Mono takes every second sample.
  const LONG samples = Stereo ? 2 * frames : frames;
  const LONG stride = Stereo ? 1 : 2;
  for (LONG i = 0; i < samples; ++i) {
    T& v = buffer[i * stride];
    const float x = static_cast<float>(v);
    const float ax = std::fabs(x);
    // The peak is taken before the gain is applied, so the gain does not influence its own target.
    if (ax > peak) peak = ax;
    float y = x * gain;
    if constexpr (kIsFloat<T>) {
      if (clampFloat) y = y > hi ? hi : (y < lo ? lo : y);
      v = y;
    } else {
      float r = std::nearbyint(y);
      if (r > hi) {
        r = hi;
        ++counter;
      } else if (r < lo) {
        r = lo;
        ++counter;
      }
      v = static_cast<T>(r);
    }
    gain += step;
    if (--left > 0) continue;
    // The end of a window: the gain heads for the target of its peak.
    left = window;
    const float level = peak / full;
    b.db_LastLevel = level;
    const float target = DynamicsTargetGain(b, level, peak);
    // A rising peak uses the attack length, an equal or falling one the release length. With a
    // window of 4410 and a release of 13230 samples the gain covers a third of the way to its
    // target before the step is worked out again.
    step = (target - gain) / (peak > previous ? attack : release);
    previous = peak;
    peak = 0.0f;
    targetSum += target;
    ++windows;
  }
  // Applied after the limiter's bound, so a positive output gain can lift samples above the knee.
  const LONG factor = OutputFactor(b.db_OutputGain);
  if constexpr (kIsFloat<T>) {
    // Divided by 65535 so that 0 dB is exactly 1.0.
    const float f = static_cast<float>(factor / 65535.0);
    for (LONG i = 0; i < samples; ++i) buffer[i * stride] *= f;
  } else if (Stereo) {
    ScaleVolume16(buffer, samples, static_cast<DWORD>(factor));
  } else {
    // ScaleChannel16 counts into the third counter; the new clips are moved to the left one and
    // the old third count is put back.
    const LONG before = g_ClipCountThird;
    ScaleChannel16(buffer, frames, factor, 2);
    g_ClipCountLeft += g_ClipCountThird - before;
    g_ClipCountThird = before;
  }
  b.db_Peak = peak;
  b.db_PrevPeak = previous;
  b.db_Gain = gain;
  b.db_GainStep = step;
  b.db_SamplesLeft = left;
  *block = b;
  if (meters) {
    // Reports the mean target gain: targets of 0.5 and 0.25 average 0.375, or about -8.5 dB. A
    // buffer that ends no window, or whose targets are all 0, has no logarithm to report.
    if (windows > 0 && targetSum > 0.0)
      ReportEffectReduction(&g_DynamicsLevels, static_cast<float>(20.0 * std::log10(targetSum / windows)));
    ReportEffectOutput(&g_DynamicsLevels, buffer, frames, channels, kIsFloat<T>);
  }
}

template <typename T>
void DistortionT(DynamicsBlock* block, T* buffer, LONG frames, LONG channels) {
  if (!block || !buffer || frames < 1) return;
  const bool meters = g_DistortionMetersOn && (block->db_MeterFlags & 2);
  if (meters) ReportEffectInput(&g_DistortionLevels, buffer, frames, channels, kIsFloat<T>);
  const SHORT* table = block->db_Curve;
  // A curve kind can be set while the table is still null; the samples then stay as they are.
  if (block->db_CurveKind != 0 && table) {
    const LONG samples = channels == 2 ? 2 * frames : frames;
    const LONG stride = channels == 2 ? 1 : 2;
    for (LONG i = 0; i < samples; ++i) {
      T& v = buffer[i * stride];
      if constexpr (kIsFloat<T>) {
        // The table has 32768 entries for magnitudes, and negative samples mirror them. 0.5
        // becomes 16383.5 and rounds to entry 16384. The bounds keep the index within 0 to 32767,
        // and fmin replaces a NaN by 32767.
        float f = std::nearbyint(std::fmax(std::fmin(v * 32767.0f, 32767.0f), -32767.0f));
        int32_t n = static_cast<int32_t>(f);
        v = n >= 0 ? table[n] / 32767.0f : -table[-n] / 32767.0f;
      } else {
        int32_t x = v;
        // -32768 has no entry of its own and uses 32767.
        int32_t y = x >= 0 ? table[x] : -static_cast<int32_t>(table[-x > 32767 ? 32767 : -x]);
        // Negating an entry of -32768 gives 32768, which does not fit a SHORT.
        v = static_cast<T>(y > 32767 ? 32767 : (y < -32768 ? -32768 : y));
      }
    }
  }
  if (meters) ReportEffectOutput(&g_DistortionLevels, buffer, frames, channels, kIsFloat<T>);
}

// ---- The track walk -----------------------------------------------------------

template <typename T>
void EchoStage(TrackEffectBlock& te, T* buffer, LONG frames, LONG channels) {
  if constexpr (kIsFloat<T>)
    ProcessEchoFloat(&te.te_Echo, buffer, frames, channels, &te.te_Reverb, 0);
  else
    ProcessEcho16(&te.te_Echo, buffer, frames, channels, &te.te_Reverb, 0);
}

template <typename T>
void DynamicsStage(DynamicsBlock* block, T* buffer, LONG frames, LONG channels) {
  if (channels == 2) {
    if constexpr (kIsFloat<T>)
      DynamicsT<float, true>(block, buffer, frames);
    else
      DynamicsT<SHORT, true>(block, buffer, frames);
    // One gain serves both channels, so stereo clips are booked on the left. Clearing the third
    // counter keeps a later stage from adding them twice.
    g_ClipCountLeft += g_ClipCountThird;
    g_ClipCountThird = 0;
  } else {
    if constexpr (kIsFloat<T>)
      DynamicsT<float, false>(block, buffer, frames);
    else
      DynamicsT<SHORT, false>(block, buffer, frames);
  }
}

template <typename T>
void WalkTrack(ProjektInfo* project, SampleInfo* track, LONG channelNumber, LONG channels, T* buffer, LONG frames,
               TrackStageContext* context) {
  MixerChannel* master = GetMixerChannel(project, 0);
  if (!master || !track || !buffer || frames < 1) return;
  // The master's bypass stops effects and sends; tc_NoEffects stops only the effects.
  const bool sendBypass = (master->mc_Flags & MC_EFFECTS_BYPASS) != 0;
  const bool bypass = sendBypass || (context && context->tc_NoEffects);
  const bool mono = channels != 2;
  // An odd channel number means the right half of a mono pair, which begins one sample into the
  // interleaved buffer.
  const bool right = mono && (channelNumber & 1);
  T* buf = buffer + (right ? 1 : 0);
  LONG savedLeft = 0;
  // A stereo walk starts the counts afresh, while a mono walk adds to them. Mono stages count on
  // the left, so for a right channel that count is set aside and cleared first.
  if (!mono) {
    g_ClipCountLeft = g_ClipCountRight = g_ClipCountThird = 0;
  } else if (right) {
    savedLeft = g_ClipCountLeft;
    g_ClipCountLeft = 0;
  }
  // The caller has to supply tc_TrackIndex, which the sends read; these fields are filled in here.
  if (context) {
    context->tc_Project = project;
    context->tc_Track = track;
    context->tc_Buffer = buf;
    context->tc_Channels = channels;
    context->tc_Frames = frames;
  }
  TrackEffectBlock& te = track->si_Effects;
  // Ends at a 0 or after 20 entries. A code listed twice runs twice, and an unknown code is
  // ignored.
  for (int i = 0; i < kTrackOrderBytes && te.te_Order[i] != 0; ++i) {
    switch (te.te_Order[i]) {
      case MIX_EQ:
        if (!bypass && !(te.te_Flags & TE_EQ_BYPASSED)) ProcessEqT(te.te_Eq, te.te_EqFilter, buf, frames, channels);
        break;
      case MIX_DYNAMICS:
        if (!bypass && (te.te_Flags & TE_DYNAMICS_ON) && IsDynamicsActive(&te.te_Dyn, 0))
          DynamicsStage(&te.te_Dyn, buf, frames, channels);
        break;
      case MIX_ECHO:
        if (!bypass && te.te_Echo.es_Level != 0 && (te.te_Flags & TE_ECHO_ON)) EchoStage(te, buf, frames, channels);
        break;
      case MIX_DISTORTION:
        if (!bypass && (te.te_Flags & TE_DISTORTION_ON) && IsDistortionActive(&te.te_Dyn))
          DistortionT(&te.te_Dyn, buf, frames, channels);
        break;
      case MIX_DX_PRE:
      case MIX_DX_POST:
        // Plug-in graphs: none can be built on this system, so the slots
        // are always empty and the stage passes.
        break;
      case MIX_VOLUME:
      case MIX_VOLUME2:
        if (context && g_TrackMixStages.volume) g_TrackMixStages.volume(context, te.te_Order[i] == MIX_VOLUME2);
        break;
      case MIX_SEND1:
      case MIX_SEND2:
        if (!sendBypass && context && g_TrackMixStages.sends)
          g_TrackMixStages.sends(project, track, context->tc_TrackIndex, context, te.te_Order[i] == MIX_SEND2);
        break;
      case MIX_PANORAMA:
        // A non-zero result means the context may now name another buffer and channel count, which
        // the stages after it must use. The frame count stays.
        if (context && g_TrackMixStages.panorama && g_TrackMixStages.panorama(context)) {
          buf = static_cast<T*>(context->tc_Buffer);
          channels = context->tc_Channels;
        }
        break;
      default:
        break;
    }
  }
  // If the left count was 3 and this channel clipped 5 samples, the right count grows by 5 and the
  // left returns to 3.
  if (right) {
    g_ClipCountRight += g_ClipCountLeft;
    g_ClipCountLeft = savedLeft;
  }
}

template <typename T>
void MasterMonoFold(ProjektInfo* project, T* buffer, LONG frames) {
  if (!project || !buffer || frames < 1) return;
  if (!(project->pi_Master.mc_Flags & MC_MONO_FOLD)) return;
  // During an export render only a project with PS_STANDS_FOR_WAVE is folded.
  if (g_ExportRenderActive && !(project->pi_Status & PS_STANDS_FOR_WAVE)) return;
  if constexpr (kIsFloat<T>)
    ExtractChannelsFloat(buffer, buffer, frames, EXTRACT_BOTH);
  else
    ExtractChannels16(buffer, buffer, frames, EXTRACT_BOTH);
}

template <typename T>
void MasterStage(MixerChannel* m, BYTE code, T* buffer, LONG frames) {
  switch (code) {
    case MIX_EQ:
      if (!(m->mc_Flags & (MC_EFFECTS_BYPASS | MC_EQ_BYPASSED))) ProcessEqT(m->mc_Eq, m->mc_EqFilter, buffer, frames, 2);
      break;
    case MIX_DISTORTION:
      // The master distortion uses the compressor block's curve table.
      if (!(m->mc_Flags & MC_EFFECTS_BYPASS) && (m->mc_Flags & MC_DISTORTION_ON) && IsDistortionActive(&m->mc_Comp))
        DistortionT(&m->mc_Comp, buffer, frames, 2);
      break;
    case MIX_VOLUME:
      // The volume applies even when the master's effects are bypassed.
      for (int c = 0; c < 2; ++c) {
        const float volume = m->mc_Volume[c];
        if (volume == 1.0f) continue;
        if constexpr (kIsFloat<T>) {
          ScaleChannelFloat(buffer + c, frames, volume, 2);
        } else {
          // 65536 stands for a volume of 1, so 0.5 becomes 32768. Negative values and NaN become
          // 0, and large ones stop at the LONG limit.
          double f = volume * 65536.0;
          ScaleChannel16(buffer + c, frames, !(f > 0.0) ? 0 : (f > 2147483647.0 ? 0x7FFFFFFF : static_cast<LONG>(f)), 2);
          (c == 0 ? g_ClipCountLeft : g_ClipCountRight) += g_ClipCountThird;
          g_ClipCountThird = 0;
        }
      }
      break;
    default:
      // 38 and 70, the master's plug-in slots: no graph exists here.
      break;
  }
}

}  // namespace

void ProcessTrackStages16(ProjektInfo* project, SampleInfo* track, LONG channelNumber, LONG channels, SHORT* buffer,
                          LONG frames, TrackStageContext* context) {
  WalkTrack(project, track, channelNumber, channels, buffer, frames, context);
}

void ProcessTrackStagesFloat(ProjektInfo* project, SampleInfo* track, LONG channelNumber, LONG channels,
                             float* buffer, LONG frames, TrackStageContext* context) {
  WalkTrack(project, track, channelNumber, channels, buffer, frames, context);
}

// Does nothing without a mix project, or when rendering without master stages is switched on.
void ProcessMasterStage(BYTE code, void* buffer, LONG bytes) {
  if (g_RenderWithoutMasterStages || !g_MixProject || !buffer) return;
  MixerChannel* master = GetMixerChannel(g_MixProject, 0);
  if (!master) return;
  // A stereo frame has 4 bytes in 16-bit and 8 in float, so 4096 bytes are 1024 or 512 frames. An
  // incomplete last frame is left alone.
  if (g_MixResolution == MIX_16BIT) {
    if (bytes / 4 > 0) MasterStage(master, code, static_cast<SHORT*>(buffer), bytes / 4);
  } else if (g_MixResolution == MIX_FLOAT) {
    if (bytes / 8 > 0) MasterStage(master, code, static_cast<float*>(buffer), bytes / 8);
  }
}

void ApplyMasterMonoFold16(ProjektInfo* project, SHORT* buffer, LONG frames) { MasterMonoFold(project, buffer, frames); }

void ApplyMasterMonoFoldFloat(ProjektInfo* project, float* buffer, LONG frames) {
  MasterMonoFold(project, buffer, frames);
}

// With a channel count other than 2 the buffer must still be interleaved, as every second sample
// is processed.
void ProcessEq16(EqBand* bands, EqFilterState* states, SHORT* buffer, LONG frames, LONG channels) {
  ProcessEqT(bands, states, buffer, frames, channels);
}

void ProcessEqFloat(EqBand* bands, EqFilterState* states, float* buffer, LONG frames, LONG channels) {
  ProcessEqT(bands, states, buffer, frames, channels);
}

// Clips during the gain loop stay in g_ClipCountThird for the caller to collect; only
// DynamicsStage moves them to the left count.
void ProcessDynamics16Stereo(DynamicsBlock* block, SHORT* buffer, LONG frames) {
  DynamicsT<SHORT, true>(block, buffer, frames);
}
// Works on every second sample and counts clips on the left.
void ProcessDynamics16Mono(DynamicsBlock* block, SHORT* buffer, LONG frames) {
  DynamicsT<SHORT, false>(block, buffer, frames);
}
void ProcessDynamicsFloatStereo(DynamicsBlock* block, float* buffer, LONG frames) {
  DynamicsT<float, true>(block, buffer, frames);
}
void ProcessDynamicsFloatMono(DynamicsBlock* block, float* buffer, LONG frames) {
  DynamicsT<float, false>(block, buffer, frames);
}

void ProcessDistortion16(DynamicsBlock* block, SHORT* buffer, LONG frames, LONG channels) {
  DistortionT(block, buffer, frames, channels);
}
void ProcessDistortionFloat(DynamicsBlock* block, float* buffer, LONG frames, LONG channels) {
  DistortionT(block, buffer, frames, channels);
}

int IsDynamicsActive(const DynamicsBlock* block, int limiterRule) {
  if (!block) return 0;
  // An open editor's meters keep the stage running even with neutral settings, since the levels
  // are reported from inside it.
  if (g_DynamicsMetersOn && (block->db_MeterFlags & 1)) return 1;
  // With the rule, limiter modes go by their threshold and the others by their ratio alone, so
  // gate and output gain do not count. Without it the mode is not looked at.
  if (limiterRule) {
    if (block->db_Mode == DYN_LIMITER || block->db_Mode == DYN_LIMITER_100) return block->db_Threshold != 0.0f;
    return block->db_Ratio != 1.0f;
  }
  return block->db_Ratio != 1.0f || block->db_Gate > -100.0f || std::fabs(block->db_OutputGain) > 0.0001f;
}

int IsDistortionActive(const DynamicsBlock* block) {
  if (!block) return 0;
  if (g_DistortionMetersOn && (block->db_MeterFlags & 2)) return 1;
  return block->db_CurveKind != 0;
}

// ---- Kernels ------------------------------------------------------------------

void CrossFeed16(SHORT* buffer, LONG frames, LONG factor, LONG stride) {
  // The factor is in units of 1 / 32768: 16384 adds half of the other channel. The bounds also
  // keep the 32-bit products from overflowing.
  factor = factor < -32768 ? -32768 : (factor > 32767 ? 32767 : factor);
  for (LONG i = 0; i < frames; ++i) {
    SHORT* f = buffer + static_cast<size_t>(i) * stride;
    const int32_t l = f[0], r = f[1];
    int32_t nl = l + ((r * factor) >> 15);
    // Uses the original left sample, not nl, so the feed is the same both ways.
    int32_t nr = r + ((l * factor) >> 15);
    if (nl > 32767 || nl < -32768) {
      nl = nl > 32767 ? 32767 : -32768;
      ++g_ClipCountLeft;
    }
    if (nr > 32767 || nr < -32768) {
      nr = nr > 32767 ? 32767 : -32768;
      ++g_ClipCountRight;
    }
    f[0] = static_cast<SHORT>(nl);
    f[1] = static_cast<SHORT>(nr);
  }
}

void CrossFeedFloat(float* buffer, LONG frames, float percent, LONG stride) {
  const float k = percent * 0.01f;
  for (LONG i = 0; i < frames; ++i) {
    float* f = buffer + static_cast<size_t>(i) * stride;
    // Saved because the right channel needs the left value from before the feed.
    const float l = f[0];
    f[0] = l + k * f[1];
    f[1] = f[1] + k * l;
  }
}

void ScaleChannel16(SHORT* buffer, LONG frames, LONG factor, LONG stride) {
  // 64 bits are needed: a sample of 32767 times a factor above 65538 no longer fits in 32.
  const int64_t k = factor;
  for (LONG i = 0; i < frames; ++i) {
    SHORT& s = buffer[static_cast<size_t>(i) * stride];
    int64_t y = (s * k) >> 16;
    if (y > 32767 || y < -32768) {
      y = y > 32767 ? 32767 : -32768;
      // Callers must move this count to the channel they are scaling, as this function does not
      // know it.
      ++g_ClipCountThird;
    }
    s = static_cast<SHORT>(y);
  }
}

void ScaleChannelFloat(float* buffer, LONG frames, float factor, LONG stride) {
  for (LONG i = 0; i < frames; ++i) buffer[static_cast<size_t>(i) * stride] *= factor;
}

// The stride is in bytes of the 16-bit layout and is doubled for float: 4 steps over one stereo
// frame in both resolutions.
void ClearChannel(void* buffer, LONG channel, LONG frames, LONG stride) {
  if (!buffer || frames < 1) return;
  if (g_MixResolution == MIX_16BIT) {
    BYTE* p = static_cast<BYTE*>(buffer) + channel * 2;
    for (LONG i = 0; i < frames; ++i) *reinterpret_cast<SHORT*>(p + static_cast<size_t>(i) * stride) = 0;
  } else if (g_MixResolution == MIX_FLOAT) {
    BYTE* p = static_cast<BYTE*>(buffer) + channel * 4;
    for (LONG i = 0; i < frames; ++i) *reinterpret_cast<float*>(p + static_cast<size_t>(i) * stride * 2) = 0.0f;
  }
}

// Peaks are only ever raised, so the caller sets the start values and can carry them over several
// buffers. extraBytes is a gap after each 16-bit frame; the float path takes its frames as
// adjacent.
void FindPeaks(const void* buffer, LONG frames, LONG* leftPeak, LONG* rightPeak, LONG extraBytes) {
  if (!buffer || !leftPeak || !rightPeak) return;
  if (g_MixResolution == MIX_16BIT) {
    LONG l = *leftPeak, r = *rightPeak;
    const BYTE* p = static_cast<const BYTE*>(buffer);
    for (LONG i = 0; i < frames; ++i, p += 4 + extraBytes) {
      const SHORT* f = reinterpret_cast<const SHORT*>(p);
      // -32768 is taken as 32767, so a 16-bit peak stays within the positive SHORT range.
      LONG a = f[0] == -32768 ? 32767 : (f[0] < 0 ? -f[0] : f[0]);
      LONG b = f[1] == -32768 ? 32767 : (f[1] < 0 ? -f[1] : f[1]);
      if (a > l) l = a;
      if (b > r) r = b;
    }
    *leftPeak = l;
    *rightPeak = r;
  } else if (g_MixResolution == MIX_FLOAT) {
    // A float buffer of a single frame leaves both peaks as they were.
    if (frames < 2) return;
    const float* f = static_cast<const float*>(buffer);
    float l = *leftPeak / 32768.0f, r = *rightPeak / 32768.0f;
    for (LONG i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c) {
        uint32_t bits;
        std::memcpy(&bits, &f[2 * i + c], sizeof bits);
        if (((bits >> 23) & 0xFF) == 0) continue;  // zero or denormal
        float a = std::fabs(f[2 * i + c]);
        float& peak = c == 0 ? l : r;
        if (a > peak) peak = a;
      }
    }
    auto toPeak = [](float v) -> LONG {
      // Float peaks can exceed the 16-bit range: 1.5 gives 49152. The negated test sends infinity
      // to the largest LONG.
      double p = v * 32768.0;
      return !(p < 2147483647.0) ? 0x7FFFFFFF : static_cast<LONG>(p);
    };
    *leftPeak = toPeak(l);
    *rightPeak = toPeak(r);
  }
}
