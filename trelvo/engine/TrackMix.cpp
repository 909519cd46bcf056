/*
 * Scales a track's buffer in place, pans it into a second buffer and adds it into the receive
 * buffers of other tracks. The stages share a TrackStageContext and choose 16-bit or float kernels
 * by g_MixResolution; after a pan the context points to the other buffer, so whatever runs next
 * reads the panned signal. Both envelopes go through WalkEnvelope, which cuts a time span into
 * linear pieces and hands each to a callback. Both ways of sending call PrepareSubmixBuffer first
 * and set ROUTE_RECEIVED last, because that flag decides whether the receiver's old content is
 * cleared or added to.
 */
#include "trelvo/engine/TrackMix.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// The start addresses are compared with the context's buffer to find out which of the two a track
// lies in. While they are null the panorama stage does nothing.
void* gPanBuffers[2] = {nullptr, nullptr};
// Lower limit for new receive buffers. At 0 a buffer gets just the size that the current send
// needs.
LONG gReceiveBytes = 0;

constexpr LONG kUnity = 65535;  // value + 32768 at unity gain


// One channel of interleaved frames (mono tracks), gain ramped linearly
// from g0 to g1 (unity 1.0) over the frames; 16-bit results saturate and
// count on the left counter (the walk moves it to the track's side).
template <typename T>
void RampChannel(T* p, LONG frames, double g0, double g1) {
  // Also keeps the division below from running with 0 frames.
  if (frames < 1) return;
  // The last frame stops one step short of g1, so that a following piece can start exactly on it:
  // 0 to 1 over 4 frames gives 0, 0.25, 0.5 and 0.75.
  const double step = (g1 - g0) / frames;
  double g = g0;
  for (LONG i = 0; i < frames; ++i, g += step) {
    T& v = p[static_cast<size_t>(i) * 2];
    // Float samples may exceed full scale here; only the 16-bit result is limited.
    if constexpr (sizeof(T) == sizeof(float))
      v = static_cast<T>(v * g);
    else
      v = SaturateCounted(static_cast<int64_t>(v * g), g_ClipCountLeft);
  }
}

// Scales by a fader value (unity 32767 does nothing).
void ScaleByValue(void* buffer, LONG channels, LONG frames, LONG value) {
  // Moves the value into the range 0 to 65535: -32768 becomes 0 (silence), 32767 becomes 65535
  // (unity).
  const LONG v = value + 32768;
  if (v == kUnity || frames < 1) return;
  // The stereo kernels take the number of samples, hence frames * 2, while RampChannel takes
  // frames and steps over the other channel itself. Equal start and end gains make its ramp a
  // constant factor.
  if (g_MixResolution == MIX_16BIT) {
    if (channels == 2)
      ScaleVolume16(static_cast<SHORT*>(buffer), frames * 2, static_cast<DWORD>(v < 0 ? 0 : v));
    else
      RampChannel(static_cast<SHORT*>(buffer), frames, v / 65535.0, v / 65535.0);
  } else if (g_MixResolution == MIX_FLOAT) {
    if (channels == 2)
      ScaleVolumeFloat(static_cast<float*>(buffer), frames * 2, static_cast<float>(v));
    else
      RampChannel(static_cast<float*>(buffer), frames, v / 65535.0, v / 65535.0);
  }
}

// The value at position `at` on the line from g at h to l at m. From 0 at position 0 to 100 at
// position 400, position 100 gives 100 * 100 / 400 = 25. The product is formed in 64 bits, since a
// value difference times a project position can exceed 32 bits.
LONG Interpolate(LONG g, LONG l, LONGLONG h, LONGLONG m, LONGLONG at) {
  // A piece without length has no slope; returning its end value avoids a division by 0.
  if (m <= h) return l;
  return static_cast<LONG>(g + (static_cast<LONGLONG>(l) - g) * (at - h) / (m - h));
}

// Calls visit(frameOffset, frames, startValue, endValue) for each piece of
// the span [s, e) between the envelope's points; before the first point the
// envelope starts at position 0 with `edge`, after the last it runs to the
// project length (or the span's end) and `edge`. Point values are held to
// [lo, hi].
template <typename Visit>
void WalkEnvelope(ProjektInfo* project, EnvelopeRecord& envelope, LONG edge, LONG lo, LONG hi, LONGLONG s,
                  LONGLONG e, Visit visit) {
  // h and g are the position and value of the last point passed, and so the left end of the next
  // piece.
  LONGLONG h = 0;
  LONG g = edge;
  // Cuts the piece to the span, but interpolates over its full length, so that a block starting in
  // the middle of a ramp continues at the right value. With a span of [100, 200) and a piece from
  // 0 to 400, visit gets offset 0, 100 frames and the values at 100 and 200.
  auto segment = [&](LONGLONG m, LONG l) {
    const LONGLONG a = std::max(h, s), b = std::min(m, e);
    if (a < b) visit(static_cast<LONG>(a - s), static_cast<LONG>(b - a), Interpolate(g, l, h, m, a), Interpolate(g, l, h, m, b));
  };
  for (auto* point = FirstEntry<RubberListEntry>(&envelope.er_Points); point; point = NextEntry(point)) {
    const LONG l = std::clamp(point->rle_Value, lo, hi);
    const LONGLONG m = point->rle_Position;
    // A second point at the same position yields no piece. It just replaces g, which makes the
    // envelope jump there.
    if (m > h) segment(m, l);
    if (m >= h) h = m;
    g = l;
    // The span is covered, so later points cannot matter. It also means that the code after the
    // loop runs only with h < e.
    if (h >= e) return;
  }
  // Taking at least e as the end makes the final piece cover the rest of the span, even with no
  // project or beyond its length. Without points both ends are `edge`, and the span gets a
  // constant value.
  const LONGLONG end = std::max<LONGLONG>(project ? project->pi_Length : 0, e);
  segment(end, edge);
}

// Both conditions count: the track's switch must be set and the envelope's point count must lie
// below the off mark.
bool EnvelopeOn(SampleInfo* track, DWORD flag, int kind) {
  return (track->si_TrackFlags & flag) && track->si_Envelopes[kind].er_Count < kEnvelopeOff;
}

// The entries follow directly after one leading LONG of the table.
SendEntry* SendTableEntries(void* table) {
  return reinterpret_cast<SendEntry*>(static_cast<BYTE*>(table) + sizeof(LONG));
}

// The frame size of the mix resolution (0 for another value).
LONG MixFrameBytes() { return g_MixResolution == MIX_16BIT ? 4 : (g_MixResolution == MIX_FLOAT ? 8 : 0); }

}  // namespace

void InstallTrackMixStages() {
  g_TrackMixStages.volume = ApplyTrackVolume;
  g_TrackMixStages.sends = ApplyTrackSends;
  g_TrackMixStages.panorama = ApplyTrackPanorama;
}

void SetPanoramaBuffers(void* first, void* second) {
  gPanBuffers[0] = first;
  gPanBuffers[1] = second;
}

void SetReceiveBufferBytes(LONG bytes) { gReceiveBytes = bytes > 0 ? bytes : 0; }

// Walks the list from its head, so the cost grows with n. An index past the last track ends the
// loop and gives null.
SampleInfo* GetVipTrack(ProjektInfo* project, LONG n) {
  if (!project || n < 0) return nullptr;
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i)
    if (i == n) return t;
  return nullptr;
}

// The second value is applied as a constant, without an envelope. Otherwise an active envelope
// takes the place of the fader, whose value then serves only as the envelope's level at its two
// outer ends.
void ApplyTrackVolume(TrackStageContext* c, int useSecondValue) {
  if (!c || !c->tc_Track || !c->tc_Buffer || c->tc_Frames < 1) return;
  SampleInfo* t = c->tc_Track;
  if (useSecondValue) {
    ScaleByValue(c->tc_Buffer, c->tc_Channels, c->tc_Frames, t->si_VolumeRef);
    return;
  }
  if (EnvelopeOn(t, TF_VOLUME_ENVELOPE, ENVELOPE_VOLUME))
    ApplyVolumeEnvelope(c->tc_Project, t, c->tc_Buffer, c->tc_Channels, c->tc_Frames, c->tc_Position,
                        c->tc_Position + c->tc_Frames);
  else
    ScaleByValue(c->tc_Buffer, c->tc_Channels, c->tc_Frames, t->si_Volume);
}

void ApplyVolumeEnvelope(ProjektInfo* project, SampleInfo* track, void* buffer, LONG channels, LONG frames,
                         LONGLONG spanStart, LONGLONG spanEnd) {
  if (!track || !buffer || frames < 1 || spanEnd <= spanStart) return;
  // A span longer than the buffer is shortened, because the offsets that WalkEnvelope reports
  // index straight into the buffer.
  if (spanEnd - spanStart > frames) spanEnd = spanStart + frames;
  const bool stereo = channels == 2;
  WalkEnvelope(project, track->si_Envelopes[ENVELOPE_VOLUME], track->si_Volume, -32768, 32767, spanStart, spanEnd,
               [&](LONG offset, LONG n, LONG a, LONG b) {
                 // Gains in units of 1/16384.
                 const DWORD ua = static_cast<DWORD>((a + 32768) / 4), ub = static_cast<DWORD>((b + 32768) / 4);
                 // ua and ub run from 0 to 16383: value 0 gives 32768 / 4 = 8192, half gain. The
                 // factor kUnity / 16384 then brings the constant case back to the fader's scale,
                 // 8192 becoming 32767.
                 if (g_MixResolution == MIX_16BIT) {
                   // Two samples per frame for a mono track too, as it lies in a two-channel
                   // buffer.
                   SHORT* p = static_cast<SHORT*>(buffer) + static_cast<size_t>(offset) * 2;
                   if (!stereo)
                     RampChannel(p, n, ua / 16384.0 * 65535.0 / 65536.0, ub / 16384.0 * 65535.0 / 65536.0);
                   else if (ua != ub)
                     GainRampScaled16(p, n * 2, ua, ub, kUnity);
                   else
                     ScaleVolume16(p, n * 2, static_cast<DWORD>(static_cast<uint64_t>(ua) * kUnity / 16384));
                 } else if (g_MixResolution == MIX_FLOAT) {
                   float* p = static_cast<float*>(buffer) + static_cast<size_t>(offset) * 2;
                   if (!stereo)
                     RampChannel(p, n, ua / 16384.0 * 65535.0 / 65536.0, ub / 16384.0 * 65535.0 / 65536.0);
                   else if (ua != ub)
                     GainRampFloat(p, n * 2, static_cast<float>(ua), static_cast<float>(ub), static_cast<float>(kUnity));
                   else
                     ScaleVolumeFloat(p, n * 2, static_cast<float>(ua * static_cast<double>(kUnity) / 16384.0));
                 }
               });
}

// Returns 1 when the signal now lies in the other buffer and tc_Buffer has been moved there, and 0
// when nothing was changed. The source buffer is only read.
int ApplyTrackPanorama(TrackStageContext* c) {
  if (!c || !c->tc_Track || !c->tc_Buffer || c->tc_Frames < 1 || c->tc_Channels != 2) return 0;
  SampleInfo* t = c->tc_Track;
  const LONG frameBytes = MixFrameBytes();
  if (frameBytes == 0) return 0;
  // The other panorama buffer at the same frame offset.
  BYTE* base = static_cast<BYTE*>(c->tc_Buffer) - static_cast<size_t>(c->tc_Offset) * frameBytes;
  void* other;
  // Only an exact match with a known start tells which buffer is the free one. With any other
  // address there is no target, and the track stays unpanned.
  if (base == gPanBuffers[0])
    other = gPanBuffers[1];
  else if (base == gPanBuffers[1])
    other = gPanBuffers[0];
  else
    return 0;
  if (!other) return 0;
  BYTE* target = static_cast<BYTE*>(other) + static_cast<size_t>(c->tc_Offset) * frameBytes;
  // An active envelope takes precedence over the fixed panorama value, which it uses for its outer
  // ends.
  if (EnvelopeOn(t, TF_PAN_ENVELOPE, ENVELOPE_PANORAMA)) {
    ApplyPanoramaEnvelope(c->tc_Project, t, c->tc_Buffer, target, c->tc_Frames, c->tc_Position,
                          c->tc_Position + c->tc_Frames);
  } else if (t->si_Pan != 0) {
    if (g_MixResolution == MIX_16BIT)
      AddStereoBalanced16(static_cast<const SHORT*>(c->tc_Buffer), reinterpret_cast<SHORT*>(target), c->tc_Frames * 2,
                          t->si_Pan, 0, 1);
    else
      AddStereoBalancedFloat(static_cast<const float*>(c->tc_Buffer), reinterpret_cast<float*>(target),
                             c->tc_Frames * 2, t->si_Pan, 0, 1);
  } else {
    // At the centre both sides stay at unity, so the copy is saved and the context keeps its
    // buffer.
    return 0;
  }
  c->tc_Buffer = target;
  return 1;
}

void ApplyPanoramaEnvelope(ProjektInfo* project, SampleInfo* track, const void* source, void* target, LONG frames,
                           LONGLONG spanStart, LONGLONG spanEnd) {
  if (!track || !source || !target || frames < 1 || spanEnd <= spanStart) return;
  if (spanEnd - spanStart > frames) spanEnd = spanStart + frames;
  const bool integer = g_MixResolution == MIX_16BIT;
  // Checked here as well, because the function can be called without going through the panorama
  // stage.
  if (!integer && g_MixResolution != MIX_FLOAT) return;
  // One side ramped from a to b (1/32768 units), the other at unity.
  auto ramp = [&](bool right, LONG offset, LONG n, LONG a, LONG b) {
    // The split at the centre below can leave one of its two parts empty.
    if (n < 1) return;
    if (integer) {
      const SHORT* s = static_cast<const SHORT*>(source) + static_cast<size_t>(offset) * 2;
      SHORT* d = static_cast<SHORT*>(target) + static_cast<size_t>(offset) * 2;
      (right ? AddRampedRight16 : AddRampedLeft16)(s, d, n, a, b, 0, 1);
    } else {
      const float* s = static_cast<const float*>(source) + static_cast<size_t>(offset) * 2;
      float* d = static_cast<float*>(target) + static_cast<size_t>(offset) * 2;
      (right ? AddRampedRightFloat : AddRampedLeftFloat)(s, d, n, a, b, 1);
    }
  };
  // The points are held to the track's bounds of envelope values.
  LONG lo = track->si_MinValue, hi = track->si_MaxValue;
  // Bounds that are equal or reversed are unusable for the clamp, so the full value range is
  // taken.
  if (lo >= hi) {
    lo = -32768;
    hi = 32767;
  }
  WalkEnvelope(project, track->si_Envelopes[ENVELOPE_PANORAMA], track->si_Pan, lo, hi, spanStart, spanEnd,
               [&](LONG offset, LONG n, LONG pa, LONG pb) {
                 // Applied negated: a value to the right attenuates the left side
                 // (fully left, -32768, silences the right side as -32767 does).
                 const LONG a = -std::max<LONG>(pa, -32767), b = -std::max<LONG>(pb, -32767);
                 // Both ends lie right of the centre, so only the left side is lowered. A value of
                 // 16383 gives a = -16383 and a left gain of 16384, about half; 32767 gives 0. The
                 // limit of -32767 above keeps 32767 - a from going below 0.
                 if (a < 0 && b < 0) {
                   ramp(false, offset, n, a + 32767, b + 32767);
                 } else if (a >= 0 && b >= 0) {
                   ramp(true, offset, n, 32767 - a, 32767 - b);
                 } else {
                   // The ramp passes the centre, so it is split at the frame where the value is 0.
                   // For a = 100, b = -300 and n = 400, k is 100 * 400 / 400 = 100. The signs
                   // differ, so a - b cannot be 0, and the quotient lies between 0 and n.
                   const LONG k = static_cast<LONG>(static_cast<LONGLONG>(a) * n / (a - b));
                   // From right to left: the left side first rises to unity, then the right side
                   // falls. The other branch is the mirror image. Both parts meet at 32767, so
                   // there is no step at the centre.
                   if (a < 0) {
                     ramp(false, offset, k, a + 32767, 32767);
                     ramp(true, offset + k, n - k, 32767, 32767 - b);
                   } else {
                     ramp(true, offset, k, 32767 - a, 32767);
                     ramp(false, offset + k, n - k, 32767, b + 32767);
                   }
                 }
               });
}

int PrepareSubmixBuffer(SampleInfo* track, LONG frames, LONG offset) {
  if (!track) return 0;
  TrackRouting* r = GetTrackRouting(track);
  const LONG frameBytes = MixFrameBytes();
  if (frameBytes == 0) return 0;
  // Bytes up to the end of this piece, not just its own size: offset 512 plus 512 frames of float
  // need 1024 * 8 = 8192.
  const LONGLONG need = static_cast<LONGLONG>(offset + frames) * frameBytes;
  // The size passed to MyGlobalFree is the one stored at allocation, so pointer and size must
  // change together.
  if (r->tr_ReceiveBuffer && r->tr_ReceiveBytes < need) {
    // Made for another resolution or buffer size.
    MyGlobalFree(r->tr_ReceiveBuffer, r->tr_ReceiveBytes, kUnitBufferClass);
    r->tr_ReceiveBuffer = nullptr;
    r->tr_ReceiveBytes = 0;
  }
  if (!r->tr_ReceiveBuffer) {
    // Taking the larger of the two sizes lets later pieces of the same buffer fit without a new
    // allocation.
    const LONG bytes = static_cast<LONG>(std::max<LONGLONG>(gReceiveBytes, need));
    r->tr_ReceiveBuffer = bytes > 0 ? static_cast<BYTE*>(MyGlobalAlloc(bytes, kUnitBufferClass, 0)) : nullptr;
    r->tr_ReceiveBytes = r->tr_ReceiveBuffer ? bytes : 0;
    if (!r->tr_ReceiveBuffer) return 0;
    std::memset(r->tr_ReceiveBuffer, 0, static_cast<size_t>(bytes));
  }
  // The first sender clears what is left from before; once the flag is set, further senders add to
  // the sum.
  if (!(track->si_TrackKind & ROUTE_RECEIVED))
    std::memset(r->tr_ReceiveBuffer + static_cast<size_t>(offset) * frameBytes, 0, static_cast<size_t>(frames) * frameBytes);
  return 1;
}

void SendToSubmix(ProjektInfo*, SampleInfo* target, const void* buffer, LONG offset, LONG frames) {
  if (!target || !buffer || frames < 1 || !(target->si_TrackKind & ROUTE_IS_SUBMIX)) return;
  if (!PrepareSubmixBuffer(target, frames, offset)) return;
  TrackRouting* r = GetTrackRouting(target);
  if (g_MixResolution == MIX_16BIT) {
    SHORT* d = reinterpret_cast<SHORT*>(r->tr_ReceiveBuffer) + static_cast<size_t>(offset) * 2;
    const SHORT* s = static_cast<const SHORT*>(buffer);
    // The sum is formed in 64 bits and then limited, so overlapping loud tracks clip instead of
    // wrapping round. Clips are counted apart from those of the left channel.
    for (LONG i = 0; i < frames * 2; ++i) d[i] = SaturateCounted(static_cast<int64_t>(d[i]) + s[i], g_ClipCountThird);
  } else {
    float* d = reinterpret_cast<float*>(r->tr_ReceiveBuffer) + static_cast<size_t>(offset) * 2;
    const float* s = static_cast<const float*>(buffer);
    for (LONG i = 0; i < frames * 2; ++i) d[i] += s[i];
  }
  // Set only after the adding, since PrepareSubmixBuffer reads the flag to decide about clearing.
  target->si_TrackKind |= ROUTE_RECEIVED;
}

// Called once per tap: each call handles only the entries whose flag bit 0 matches secondTap. An
// entry that fails a check is skipped, and the rest still run.
void ApplyTrackSends(ProjektInfo* project, SampleInfo* track, LONG trackIndex, TrackStageContext* c, int secondTap) {
  if (!project || !track || !c || c->tc_Frames < 1) return;
  void* table = track->si_Effects.te_Sends;
  const LONG count = SendTableCount(table);
  if (count <= 0) return;
  // Without a saved buffer the second tap falls back to the current one. With a saved one the
  // frame count is limited to what was saved.
  const void* tap = secondTap && c->tc_SavedBuffer ? c->tc_SavedBuffer : c->tc_Buffer;
  const LONG frames = secondTap && c->tc_SavedBuffer ? std::min(c->tc_SavedFrames, c->tc_Frames) : c->tc_Frames;
  if (!tap || frames < 1) return;
  const bool stereo = c->tc_Channels == 2;
  // A mono member adds its channel into the same side of the receiver.
  const LONG side = stereo ? 0 : (trackIndex & 1);
  SendEntry* entries = SendTableEntries(table);
  for (LONG i = 0; i < count; ++i) {
    const SendEntry& e = entries[i];
    if (((e.se_Flags & 1) != 0) != (secondTap != 0)) continue;
    // Sends go only to tracks further down the list, so no chain of sends can lead back to its
    // source.
    if (e.se_Target <= trackIndex) continue;
    // Level 0.5 becomes 16383. A level too small to reach 1 is skipped, in float resolution too.
    const LONG level = static_cast<LONG>(e.se_Level * 32767.0f);
    if (level == 0) continue;
    SampleInfo* target = GetVipTrack(project, e.se_Target);
    if (!target || !(target->si_TrackKind & ROUTE_IS_AUX)) continue;
    if (GetTrackRouting(target)->tr_SenderBound <= trackIndex) continue;
    if (!PrepareSubmixBuffer(target, frames, c->tc_Offset)) continue;
    TrackRouting* r = GetTrackRouting(target);
    // A mono track has one sample per frame at a distance of 2. Only the receiver pointer is
    // shifted by `side`; the tap is read from where it points.
    const LONG samples = stereo ? frames * 2 : frames;
    const LONG step = stereo ? 1 : 2;
    if (g_MixResolution == MIX_16BIT) {
      SHORT* d = reinterpret_cast<SHORT*>(r->tr_ReceiveBuffer) + static_cast<size_t>(c->tc_Offset) * 2 + side;
      const SHORT* s = static_cast<const SHORT*>(tap);
      for (LONG k = 0; k < samples; ++k) {
        // At level 16383 a sample of 10000 becomes 163830000 >> 15 = 4999.
        const int64_t v = (static_cast<int64_t>(level) * s[k * step]) >> 15;
        d[k * step] = SaturateCounted(d[k * step] + v, g_ClipCountThird);
      }
    } else {
      float* d = reinterpret_cast<float*>(r->tr_ReceiveBuffer) + static_cast<size_t>(c->tc_Offset) * 2 + side;
      const float* s = static_cast<const float*>(tap);
      for (LONG k = 0; k < samples; ++k) d[k * step] += s[k * step] * e.se_Level;
    }
    target->si_TrackKind |= ROUTE_RECEIVED;
  }
}
