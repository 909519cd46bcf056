/*
 * Changes the length and pitch of a range of audio in two stages. Each block, a scheduler
 * (ScheduleBeats in mode 0, ScheduleGrains otherwise) copies windowed pieces of input into free
 * segment slots, MixerProcessBlock sums them into `mix`, and ResampleStage carries `mix` through
 * an output ring to the caller's buffer. The state lives in a StretchUnit and carries over from
 * block to block, so InitStretchUnit must run before the first block of a run. StretchRange drives
 * this loop over a whole range into a destination; BeginStretchPreview and StretchPreviewRun drive
 * it one play buffer at a time, looping. In mode 1 both feed the beat detector ahead of the
 * scheduler.
 */
#include "trelvo/dsp/TimeStretch.h"

#include <algorithm>
#include <cmath>

#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/OfflineStretch.h"
#include "trelvo/dsp/TimeStretchObjects.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FloatBlocks.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace trelvo::dsp {

// StretchRange works on this same object that StretchPreviewBlock plays from, so an offline run
// replaces the preview's input and clears previewRun.
StretchUnit g_StretchUnit;

namespace {

// A segment over this length fails at once; one over kMaxSegmentBuffer fails only if its start is
// within the input limits and a slot is free.
constexpr int64_t kMaxSegmentLength = 1000000;
constexpr int64_t kMaxSegmentBuffer = 300000;
constexpr int kOfflineBlock = 8000;
constexpr int kLookAhead = 35000;

// Any channel count other than 2 is handled as mono; buffer sizes and strides here are frames
// times this value.
int K(const StretchUnit& u) { return u.input.channels == 2 ? 2 : 1; }

// Frames [start, start + count) of the input as interleaved floats;
// frames before 0 and from the range end on read as silence, so a read
// never reaches the output written behind the material.
void ReadFrames(StretchUnit& u, int64_t start, int64_t count, float* out, bool scaled) {
  const int k = K(u);
  const StretchInput& in = u.input;
  if (in.ringSource && in.ring) {
    // Through the object's ring: 16-bit material arrives in 16-bit scale,
    // float material in units of 1.0.
    ReadInputRing(in.ring, out, nullptr, start, count, in.ringState, in.ring->kind, 1);
    // Brings float ring material to 16-bit scale, the level at which the fixed thresholds in
    // CorrelationLag are applied.
    if (scaled && in.ring->kind != 1)
      for (int64_t i = 0; i < count * k; ++i) out[i] *= 32768.0f;
    return;
  }
  if (count <= 0) return;
  // Positions past the range end are not read: they stay silent.
  std::fill(out, out + count * k, 0.0f);
  if (!in.source[0]) return;
  FloatBlockRead r;
  r.first = in.source[0];
  r.second = in.source[1];
  r.lengthLimit = in.rangeEnd;
  r.endFrame = static_cast<LONG>(count);
  r.start = start;
  r.mono = k == 1;
  // Only float sources need the scale flag, and only when the caller asked for 16-bit scale.
  r.scaleFloatRecords = scaled && in.floatSource ? 1 : 0;
  ReadBlockToFloat(out, r);
}

// Frames at the write position; those before the destination start and at
// or after its end are dropped; 16-bit samples are clipped.
void WriteFrames(StretchUnit& u, int64_t at, int64_t count, const float* data) {
  const StretchInput& in = u.input;
  if (count <= 0 || !in.dest[0]) return;
  FloatBlockWrite w;
  w.first = in.dest[0];
  w.second = in.dest[1];
  w.writeStart = in.destStart;
  w.writeEnd = in.destEnd;
  w.endFrame = static_cast<LONG>(count);
  w.start = at;
  w.mono = K(u) == 1;
  w.dither = 0;
  WriteBlockFromFloat(data, w);
}

// An empty `samples` vector is what marks a slot as free, so both branches leave kMaxSegments
// slots with empty vectors.
void FreeSegments(StretchUnit& u) {
  if (!u.keepStorage) {
    u.segments.assign(kMaxSegments, StretchSegment{});
    return;
  }
  // The slots keep their storage for the next segments.
  u.segments.resize(kMaxSegments);
  for (StretchSegment& s : u.segments) {
    // The vector is moved out before the slot is reset and moved back after, because assigning a
    // fresh StretchSegment would release its capacity.
    std::vector<float> keep = std::move(s.samples);
    keep.clear();
    s = StretchSegment{};
    s.samples = std::move(keep);
  }
}

// The grain resampled by linear interpolation with the step 1 / factor,
// into `out`.
void InterpolateGrain(const std::vector<float>& in, int64_t length, int k, double factor, int64_t newLength,
                      std::vector<float>& out) {
  // `out` must not be the same vector as `in`, since it is cleared before `in` is read.
  out.assign(static_cast<size_t>(std::max<int64_t>(0, newLength) * k), 0.0f);
  const double step = 1.0 / factor;
  double fraction = 0.0;
  int64_t src = 0;
  for (int64_t o = 0; o < newLength; ++o) {
    // The position advances before each output, and the value lies between the frame before `src`
    // and `src` itself. With factor 2 the step is 0.5, so input 0, 10, 20 starts as 0, 0, 5, 10.
    fraction += step;
    while (fraction >= 1.0) {
      ++src;
      fraction -= 1.0;
    }
    const int64_t cur = std::min(src, length - 1), prev = std::max<int64_t>(0, cur - 1);
    for (int c = 0; c < k; ++c) {
      double p = in[static_cast<size_t>(prev * k + c)], q = in[static_cast<size_t>(cur * k + c)];
      if (k == 2) {
        if (p == 0.0) p = 1e-13;
        if (q == 0.0) q = 1e-13;
      }
      out[static_cast<size_t>(o * k + c)] = static_cast<float>(p + (q - p) * fraction);
    }
  }
}

// 0 when the segment failed; 1 when it was added or dropped.
int AddSegment(StretchUnit& u, int64_t inputStart, int64_t outputStart, int64_t length, double pitchFactor,
               int fadeIn, int fadeOut) {
  if (length < 0 || length > kMaxSegmentLength) return 0;
  StretchInput& in = u.input;
  // The unsigned casts turn a negative start into a huge number, so the same comparisons drop
  // starts before 0 and starts past the limits. A dropped segment counts as success and the
  // schedule moves on.
  if (static_cast<uint64_t>(inputStart) > static_cast<uint64_t>(in.inputLimit) ||
      static_cast<uint64_t>(inputStart) >= static_cast<uint64_t>(in.rangeEnd))
    return 1;
  auto slot = std::find_if(u.segments.begin(), u.segments.end(), [](const StretchSegment& s) { return s.samples.empty(); });
  // With every slot in use the segment is left out of the mix without reporting a failure.
  if (slot == u.segments.end()) return 1;
  if (u.keepStorage) {
    // A free slot whose storage holds the segment as it will be stored.
    const double grown = pitchFactor > 1.0 ? pitchFactor : 1.0;
    // Room for the larger of the two sizes the vector takes below, before and after the pitch
    // change: 1000 frames at pitch 1.5 ask for 1502. If no free slot is that large, the first free
    // one is used and its vector grows.
    const size_t need = static_cast<size_t>(static_cast<double>(length) * grown + 2) * static_cast<size_t>(K(u));
    auto fits = std::find_if(slot, u.segments.end(),
                             [need](const StretchSegment& s) { return s.samples.empty() && s.samples.capacity() >= need; });
    if (fits != u.segments.end()) slot = fits;
  }
  if (length > kMaxSegmentBuffer) return 0;
  if (length == 0) return 1;
  const int k = K(u);
  StretchSegment& s = *slot;
  s.inputStart = inputStart;
  s.inputEnd = inputStart + length;
  s.inputLength = s.length = length;
  s.outputStart = outputStart;
  s.outputEnd = outputStart + length;
  // Fades are cut to the segment length, so the ramps below stay inside `samples` for short
  // pieces.
  s.fadeIn = std::min<int64_t>(fadeIn, length);
  s.fadeOut = std::min<int64_t>(fadeOut, length);
  s.pitchFactor = static_cast<float>(pitchFactor);
  s.factor = static_cast<float>(u.params.segmentFactor);
  s.samples.assign(static_cast<size_t>(length * k), 0.0f);
  ReadFrames(u, inputStart, length, s.samples.data(), in.scaled);
  // The ramps run i / fadeIn upwards and (length - i) / fadeOut downwards. Where one segment's
  // fade-out overlaps the next one's fade-in of the same length, the gains add up to 1: 225 frames
  // into a 900-frame overlap they are 0.75 and 0.25.
  for (int64_t i = 0; i < s.fadeIn; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(s.fadeIn);
    for (int c = 0; c < k; ++c) s.samples[static_cast<size_t>(i * k + c)] *= g;
  }
  for (int64_t i = static_cast<int64_t>(length - s.fadeOut); s.fadeOut > 0 && i < length; ++i) {
    const float g = static_cast<float>(length - i) / static_cast<float>(s.fadeOut);
    for (int c = 0; c < k; ++c) s.samples[static_cast<size_t>(i * k + c)] *= g;
  }
  // The grain is resampled after its fades, so these stretch or shrink with it. Length and
  // outputEnd follow the new frame count, while inputEnd keeps describing the source piece.
  if (pitchFactor != 1.0 && pitchFactor > 0.0) {
    const int64_t n = static_cast<int64_t>(static_cast<double>(length) * pitchFactor);
    InterpolateGrain(s.samples, length, k, pitchFactor, n, u.grainScratch);
    // Copying from the scratch vector, rather than swapping with it, leaves each slot its own
    // reserved storage.
    s.samples.assign(u.grainScratch.begin(), u.grainScratch.end());
    s.length = n;
    s.outputEnd = outputStart + n;
    if (n == 0) s.samples.clear();
  }
  return 1;
}

// A mono grain in 16-bit scale followed by three grains' worth of zeros,
// into `g`.
void ReadGrain(StretchUnit& u, int64_t start, int n, std::vector<float>& g) {
  // Stereo is averaged to one channel, so both channels later share one splice lag and stay
  // aligned with each other.
  const int k = K(u);
  std::vector<float>& frames = u.grainFrames;
  frames.resize(static_cast<size_t>(n) * k);
  ReadFrames(u, start, n, frames.data(), true);
  // The zeros pad the grain for the transform in CorrelationLag, which works in place and needs
  // more room than the n input frames.
  g.assign(static_cast<size_t>(n) * 4 + 100, 0.0f);
  for (int i = 0; i < n; ++i)
    g[static_cast<size_t>(i)] = k == 2 ? (frames[static_cast<size_t>(2 * i)] + frames[static_cast<size_t>(2 * i + 1)]) * 0.5f
                                       : frames[static_cast<size_t>(i)];
}

// The input end reached: the rest of the input, then three copies of its
// last 2C frames so that the output runs out smoothly.
int EndSequence(StretchUnit& u, int64_t inputStart, int64_t outputStart, int C) {
  // Set before the segments are added: AddOrEnd then refuses a second end sequence, and
  // ScheduleGrains leaves its loop.
  u.ended = 1;
  const int64_t rest = u.input.rangeEnd - inputStart;
  int ok = AddSegment(u, inputStart, outputStart, rest, 1.0, C, C);
  const int64_t p = outputStart + rest;
  // The copies are 2C frames long with C-frame fades and start C apart, so their ramps overlap and
  // sum to 1. With C = 900 they start at p - 900, p and p + 900, and the sound has faded out by p
  // + 2700. A range shorter than 2C is repeated from its start.
  const int64_t tail = std::max<int64_t>(u.input.rangeStart, u.input.rangeEnd - 2 * C);
  for (int64_t at : {p - C, p, p + C})
    ok = AddSegment(u, tail, at, u.input.rangeEnd - tail, 1.0, C, C) && ok;
  u.restart = 1;
  u.endReached = 1;
  return ok;
}

// Adds a segment, or the end sequence when it reaches the input end.
int AddOrEnd(StretchUnit& u, int64_t inputStart, int64_t outputStart, int64_t length, double pitchFactor, int fadeIn,
             int C) {
  // A piece that would touch the input end is replaced, not shortened: EndSequence works out the
  // remaining length itself. The 0 returned once the end was handled stops the caller's loop.
  if (inputStart + length >= u.input.rangeEnd) return u.ended ? 0 : EndSequence(u, inputStart, outputStart, C);
  return AddSegment(u, inputStart, outputStart, length, pitchFactor, fadeIn, C);
}

// Emits one segment and chooses where the next one joins it. `a` is the length still to go in this
// hop, `b` the full grain length and `d` the input advance still to go. The cut is first moved
// away from a nearby transient, then a correlation finds the lag at which the following material
// fits best.
int SpliceWithCorrelation(StretchUnit& u, int64_t a, int64_t b, int C, int64_t d) {
  StretchInput& in = u.input;
  const double k = u.params.segmentFactor;
  const int64_t base = u.nextInput + in.spliceOffset + a;
  const int64_t o = k > 1.0 ? base - 2 * C : base - C;
  const int64_t w = k > 1.0 ? base : base + C;
  int64_t g = 0;
  if (o > 0)
    for (int i = 0; i < kBeatRingSize; ++i) {
      // A transient in the window pulls the cut back so that it comes before the attack. For a
      // factor above 1 with base 10000 and C = 900 the window is 8200 to 10000; a transient at
      // 9500 gives g = -750, which puts the cut at 9250, 250 frames ahead of it, before any lag.
      const int64_t t = u.beats.ring[(u.beats.ringIndex + i) % kBeatRingSize];
      if (t >= o && t <= w) {
        ++u.transientHits;
        g = std::max<int64_t>(t - w - 250, -3000);
        break;
      }
    }
  // Limits the pull so that the output still moves forward. With a = b = 2700 and C = 900, g stops
  // at -1700, leaving a segment of 1000 frames and an output advance of 100.
  g = std::max<int64_t>(g, -(b - C - 100));
  std::vector<float>& next = u.grainNext;
  std::vector<float>& tail = u.grainTail;
  // Both grains are read with the lag of the previous splice still in place. CorrelationLag
  // overwrites them, so they cannot be used as audio afterwards.
  ReadGrain(u, u.nextInput + a + g + in.spliceLag - C, C, next);
  ReadGrain(u, u.nextInput + a + g, C, tail);
  const int S = CorrelationLag(next.data(), tail.data(), C);
  const int64_t length = a + g;
  int64_t start = u.nextInput;
  // This segment starts where the previous splice decided, hence the old offset and lag; the new
  // values may be stored only after this. The sign of the lag depends on whether the material is
  // lengthened or shortened.
  if (!u.firstSchedule) start += in.spliceOffset + (k > 1.0 ? -in.spliceLag : in.spliceLag);
  const int ok = AddOrEnd(u, start, u.nextOutput, length, 1.0, u.firstSchedule ? 0 : C, C);
  // The next segment starts C frames before this one ends, which is the overlap the fades need.
  u.nextOutput += length - C;
  u.nextInput += d;
  in.spliceLag = S;
  in.lastSegmentLength = length;
  // The shift is carried over: the next segment starts g earlier and its `a` grows by the same
  // amount, so pulled cuts do not add up to a drift.
  in.spliceOffset = g;
  return ok;
}

// Adds grains until the output position passes the end of the block. Positions, offset, lag and
// pass distance persist in the unit, so one hop may spread over several blocks.
void ScheduleGrains(StretchUnit& u, int64_t end) {
  StretchInput& in = u.input;
  int C = u.crossfade > 0 ? u.crossfade : u.fallbackCrossfade;
  const double k = u.params.segmentFactor;
  double d = 0, f = 0;
  GrainHopAndLength(k, C, u.hopAtOne, &d, &f);
  if (u.firstSchedule) u.nextOutput = u.nextInput = in.rangeStart;
  if (u.nextOutput < u.blockPosition - 1000) u.restart = 1;
  // At most 100 grains are added per block, which bounds the loop even when the advance is tiny.
  for (int n = 0; n < 100 && !u.ended && u.nextOutput < end && u.nextOutput >= u.blockPosition; ++n) {
    int ok = 1;
    // With nothing to stretch, input and output advance by the same hop. The overlapping fades
    // then blend identical material, and no correlation is needed.
    if (k == 1.0) {
      const int64_t w = static_cast<int64_t>(f) + in.spliceOffset;
      int64_t start = u.nextInput;
      if (!u.firstSchedule) start += in.spliceOffset;
      ok = AddOrEnd(u, start, u.nextOutput, w, 1.0, u.firstSchedule ? 0 : C, C);
      u.nextOutput += w - C;
      u.nextInput += static_cast<int64_t>(d);
      // Near a factor of 1 the hop gets very long, and passing material through spares storing it
      // as one huge segment. With k = 1.015625 and C = 900, d is 57600 and f is 59400: 54 pieces
      // of 1000 frames go through, then a splice covers the remaining 5400 frames with 3600 of
      // input advance.
      in.spliceOffset = 0;
    } else if (in.spliceOffset + f - in.passDistance > 6000) {
      // Far from the next splice: pass the input through 1000 frames at a time.
      int64_t start = u.nextInput + in.spliceOffset;
      if (!u.firstSchedule) start += k > 1.0 ? -in.spliceLag : in.spliceLag;
      ok = AddOrEnd(u, start, u.nextOutput, C + 1000, 1.0, u.firstSchedule ? 0 : C, C);
      u.nextOutput += 1000;
      u.nextInput += 1000;
      in.passDistance += 1000;
    } else {
      // The pieces passed through have already moved nextInput and nextOutput, so their distance
      // is taken off both the length and the advance.
      ok = SpliceWithCorrelation(u, static_cast<int64_t>(f - in.passDistance - in.spliceOffset),
                                 static_cast<int64_t>(f), C, static_cast<int64_t>(d - in.passDistance));
      in.passDistance = 0;
    }
    u.firstSchedule = false;
    if (!ok) break;
  }
  u.lastOutput = u.nextOutput;
}

// Cuts the input at the beats and moves the pieces apart or together, each keeping its own speed
// unless a pitch factor is set. With T = 1.5, start 0 and beats at 10000 and 30000, the pieces
// start at 0, 15000 and 45000.
void ScheduleBeats(StretchUnit& u, int64_t end) {
  StretchInput& in = u.input;
  const double T = u.params.timeFactor;
  const double p = u.params.segmentPitchFactor;
  // A ring source finds its beats as it plays: they are the detector's.
  const bool live = in.ringSource != 0;
  const std::vector<int64_t>& b = live ? u.beats.positions : u.beatPositions;
  // The short fade-in keeps the attack at the start of each piece; the longer fade-out softens the
  // cut before the next beat.
  u.fadeOut = 600;
  u.fadeIn = 25;
  if (u.firstSchedule) {
    u.firstSchedule = false;
    u.nextOutput = u.nextInput = in.rangeStart;
    size_t i = 0;
    while (i < b.size() && b[i] <= u.blockPosition) ++i;
    if (i == b.size()) return;
    const int64_t piece = b[i] - u.blockPosition;
    // The material ahead of the first beat forms a piece of its own, so the output does not begin
    // with a gap.
    AddSegment(u, u.blockPosition, u.blockPosition, piece, p, u.fadeIn, u.fadeOut);
    u.nextOutput = static_cast<int64_t>(static_cast<double>(piece) * T + static_cast<double>(u.blockPosition));
    u.nextInput += piece;
    u.beatIndex = i;
  }
  while (u.nextOutput >= u.blockPosition && u.nextOutput < end && !u.endReached) {
    if (u.beatIndex + 1 >= b.size()) {
      // A live stream waits for the beats still to be found.
      if (!live) u.endReached = 1;
      break;
    }
    const int64_t from = b[u.beatIndex], to = b[u.beatIndex + 1];
    const int64_t length = to - from;
    // Duplicate or descending beat positions give no piece; stepping over them keeps the output
    // position unchanged.
    if (length < 1) {
      ++u.beatIndex;
      continue;
    }
    AddSegment(u, from, u.nextOutput, length, p, u.fadeIn, u.fadeOut);
    if (to >= in.rangeEnd) u.endReached = 1;
    u.nextInput = to;
    // The output advances by the stretched distance even if AddSegment dropped the piece, so later
    // beats keep their places.
    u.nextOutput += static_cast<int64_t>(static_cast<double>(length) * T);
    ++u.beatIndex;
  }
}

// Schedules first, then adds up the part of every stored segment that falls inside [blockPosition,
// end). A segment may reach over several blocks and holds its slot until its last frame has been
// mixed.
void MixerProcessBlock(StretchUnit& u, int64_t request) {
  const int k = K(u);
  const int64_t end = u.blockPosition + request;
  if (u.mode == 0)
    ScheduleBeats(u, end);
  else
    ScheduleGrains(u, end);
  u.mix.assign(static_cast<size_t>(request * k), 0.0f);
  for (StretchSegment& s : u.segments) {
    if (s.samples.empty()) continue;
    const int64_t a = std::max(u.blockPosition, s.outputStart), b = std::min(end, s.outputEnd);
    for (int64_t t = a; t < b; ++t)
      for (int c = 0; c < k; ++c)
        u.mix[static_cast<size_t>((t - u.blockPosition) * k + c)] += s.samples[static_cast<size_t>((t - s.outputStart) * k + c)];
    // Clearing `samples` frees the slot for AddSegment; the memory is given back only when storage
    // is not being kept.
    if (s.outputEnd <= end) {
      s.samples.clear();
      if (!u.keepStorage) s.samples.shrink_to_fit();
    }
  }
  u.blockPosition = end;
  u.restart = 0;
}

// One frame into the output ring; false when it is full (the frame is dropped).
inline bool RingPut(StretchUnit& u, int64_t cap, int k, const float* frame) {
  // ringWritten and ringRead are running totals that are not wrapped. Their difference is the fill
  // level, and the remainder by the capacity gives the slot.
  if (u.ringWritten - u.ringRead >= cap) return false;
  float* slot = u.ring.data() + (u.ringWritten % cap) * k;
  for (int c = 0; c < k; ++c) slot[c] = frame[c];
  ++u.ringWritten;
  return true;
}

void RingWrite(StretchUnit& u, const float* data, int64_t frames) {
  const int k = K(u);
  const int64_t cap = static_cast<int64_t>(u.ring.size()) / k;
  for (int64_t i = 0; i < frames; ++i) {
    if (u.ringWritten - u.ringRead >= cap) break;  // full: the rest is dropped
    const int64_t slot = u.ringWritten % cap;
    for (int c = 0; c < k; ++c) u.ring[static_cast<size_t>(slot * k + c)] = data[i * k + c];
    ++u.ringWritten;
  }
}

// The real-time test's filter choice in a preview, else the processing one.
int ActiveFilter(const StretchUnit& u) { return u.previewRun ? u.realtimeFilter : u.filter; }

// Converts `produced` mixed frames by the resample factor into the ring, then takes exactly
// `frames` out. The ring absorbs the difference between what a block yields and what the caller
// wants.
void ResampleStage(StretchUnit& u, int64_t produced, float* out, int frames) {
  const int k = K(u);
  const double rf = u.params.resampleFactor;
  if (rf == 1.0) {
    RingWrite(u, u.mix.data(), produced);
  } else if (ActiveFilter(u) == 24) {
    ResampleBlock(&u.converter, &u.converterBuffers, u.mix.data(), produced, k == 1 ? 1 : 0);
    int64_t skip = 0;
    if (u.skipDelay) {
      // Drops the start-up delay of the filter once per start, half of its 64 taps scaled by up /
      // down. For up 1 and down 2 that is 16 frames in stereo and 15 in mono.
      skip = std::min(u.converter.framesProduced,
                      static_cast<int64_t>(static_cast<double>(u.converter.up) / u.converter.down * 64 / 2) - (k == 1 ? 1 : 0));
      u.skipDelay = false;
    }
    RingWrite(u, u.converterBuffers.output.data() + skip * k, u.converter.framesProduced - skip);
  } else {
    // Linear interpolation with the step 1 / factor, straight into the
    // output ring (what does not fit is dropped, as by RingWrite).
    const double step = 1.0 / rf;
    const int64_t cap = static_cast<int64_t>(u.ring.size()) / k;
    const float* m = u.mix.data();
    float frame[2];
    for (int64_t i = 0; i < produced; ++i) {
      const float* cur = m + i * k;
      // interpIn and interpOut are positions in input frames that continue across blocks, and `x`
      // is the weight of the previous frame. With factor 2 the step is 0.5: frame 0 yields one
      // output, frame 1 yields the midpoint and then itself.
      while (u.interpOut <= u.interpIn) {
        const double x = u.interpIn - u.interpOut;
        for (int c = 0; c < k; ++c) frame[c] = static_cast<float>((1.0 - x) * cur[c] + x * u.interpPrevious[c]);
        RingPut(u, cap, k, frame);
        u.interpOut += step;
      }
      u.interpIn += 1.0;
      for (int c = 0; c < k; ++c) u.interpPrevious[c] = cur[c];
    }
  }
  const int64_t cap = static_cast<int64_t>(u.ring.size()) / k;
  for (int i = 0; i < frames; ++i) {
    // A short ring is filled up with silence and ringRead stays put, so the read position cannot
    // overtake the write position.
    const bool have = u.ringRead < u.ringWritten;
    const int64_t slot = u.ringRead % cap;
    for (int c = 0; c < k; ++c) out[i * k + c] = have ? u.ring[static_cast<size_t>(slot * k + c)] : 0.0f;
    if (have) ++u.ringRead;
  }
}

// Writes the adjusted factor back into the parameters, because the request size has to match the
// ratio the converter really runs at. The two rates only express that ratio; 44100 is not the
// material's rate. The converter's earlier state is discarded.
void SetupSincResampler(StretchUnit& u, int blockFrames) {
  int rate = 0;
  u.params.resampleFactor = SincResampleFactor(u.params.resampleFactor, &rate);
  u.converter = ResamplerState{};
  u.converter.tapsPerPhase = 64;
  u.converter.inputRate = 44100;
  u.converter.outputRate = rate;
  u.converterBuffers.blockFrames = blockFrames;
  InitResampler(&u.converter, &u.converterBuffers);
}

}  // namespace

// The base length is given in frames at 44100 and scaled to the real rate: 900 becomes 979 at
// 48000. A base below 200 is replaced by 900.
int StretchCrossfade(int base, int rate) {
  if (base < 200) base = 900;
  return static_cast<int>(static_cast<double>(rate) * base / 44100.0);
}

// Chooses input hop d and grain length f so that the output advance f - C divided by d equals k.
// With C = 900, k = 1.5 gives d = 1800 and f = 3600, so 2700 / 1800; k = 0.5 gives d = f = 1800,
// so 900 / 1800. At k = 1 the formulas would divide by zero, hence the fixed hop.
void GrainHopAndLength(double k, double C, int hopAtOne, double* d, double* f) {
  if (k == 1.0) {
    *d = hopAtOne;
    *f = *d + C;
  } else if (k < 1.0) {
    *d = *f = C / (1.0 - k);
  } else {
    *d = C / (k - 1.0);
    *f = std::trunc(2.0 * C) + *d;
  }
}

double SincResampleFactor(double x, int* outputRate) {
  int out = static_cast<int>(x * 44100.0);
  // The quotient is the upsampling factor of the reduced ratio: 1.5 gives 66150 and a factor of 3.
  // While it is too large the ratio is nudged upwards in tiny steps, so the result is at or
  // slightly above the request.
  while (out > 0 && Lcm64(44100, out) / 44100 > kMaxSincFactor) {
    x *= 1.00001;
    out = static_cast<int>(x * 44100.0);
  }
  if (outputRate) *outputRate = out;
  return x;
}

// Cross-correlates the two grains through the frequency domain and returns the chosen lag, or 0
// for missing input or too weak a match. Both buffers are overwritten and must hold N + 2 floats;
// the 4n + 100 of ReadGrain cover that.
int CorrelationLag(float* next, float* tail, int n) {
  if (!next || !tail || n <= 0) return 0;
  int h = 2;
  while (h < n && h < 32770) h *= 2;
  // Twice the power of two gives the zero padding that keeps the correlation from wrapping round.
  // For n = 900, h is 1024 and N is 2048.
  const int N = 2 * h;
  if (4 * n < N) return 0;
  RealFft(next, N);
  RealFft(tail, N);
  for (int b = 0; b <= h; ++b) {
    const float nr = next[2 * b], ni = next[2 * b + 1], tr = tail[2 * b], ti = tail[2 * b + 1];
    // One spectrum times the complex conjugate of the other, which is a correlation in the time
    // domain.
    next[2 * b] = nr * tr + ni * ti;
    next[2 * b + 1] = nr * ti - ni * tr;
  }
  CcsFftInverse(next, N);
  struct Peak {
    float value;
    int position;
  };
  Peak peaks[100];
  int count = 0;
  float previous = 0.0f, slope = 0.0f, best = 0.0f;
  int bestAt = 0;
  bool any = false;
  for (int t = 0; t < n; ++t) {
    const float v = next[t];
    const float s = v - previous;
    // A peak is noticed one step late, when the slope turns from rising to falling, so the
    // previous value and position are stored. Past 100 peaks the last entry is overwritten.
    if (slope > 0.0f && s < 0.0f && previous > 50.0f) {
      peaks[std::min(count, 99)] = {previous, t - 1};
      count = std::min(count + 1, 100);
    }
    if (!any || v > best) {
      best = v;
      bestAt = t;
      any = true;
    }
    slope = s;
    previous = v;
  }
  // A best value of 10 or less counts as no match, as in near silence, and leaves the splice
  // unshifted.
  int lag = best > 10.0f ? bestAt : 0;
  if (count > 0 && peaks[0].position < bestAt) {
    for (int i = 0; i < count && peaks[i].position < bestAt; ++i)
      if (peaks[i].value > 0.95f * best) {
        lag = peaks[i].value > 10.0f ? peaks[i].position : 0;
        break;
      }
  }
  // Lags in the upper half are folded to negative ones: with n = 900, 600 becomes -300.
  if (lag > n / 2) lag -= n;
  return lag;
}

// Resets a unit for a new run. Mode, sample rate, base crossfade, parameters and blockFrames must
// be set before; blockFrames has to be positive, because the ring capacity derived from it is used
// as a divisor. A blockCounter of 0 makes the next StretchProcessBlock do the rest of the
// start-up.
void InitStretchUnit(StretchUnit* u) {
  u->blockCounter = 0;
  u->ringRead = u->ringWritten = 0;
  FreeSegments(*u);
  u->crossfade = StretchCrossfade(u->baseCrossfade, u->sampleRate);
  // Equals 900 frames at 44100, for the case that the regular crossfade comes out as 0.
  u->fallbackCrossfade = static_cast<int>(u->sampleRate * 0.020408163265306124);
  const bool flat = u->params.segmentPitchFactor == 1.0;
  u->fadeOut = flat ? 0 : 600;
  u->fadeIn = flat ? 0 : 25;
  u->restart = u->ended = u->endReached = u->restarted = 0;
  u->firstSchedule = true;
  u->beatIndex = 0;
  u->transientHits = 0;
  u->input.spliceOffset = u->input.spliceLag = u->input.lastSegmentLength = u->input.passDistance = 0;
  ResetBeatDetector(&u->beats, u->mode);
  u->ring.assign(static_cast<size_t>(u->blockFrames) * 2 * 2 * 4, 0.0f);
}

void SetStretchParams(StretchUnit* u, const StretchSettings& s, float factor) {
  u->baseCrossfade = s.FadeLength < 200 ? 900 : static_cast<int>(s.FadeLength);
  u->crossfade = StretchCrossfade(u->baseCrossfade, u->sampleRate);
  u->filter = s.FilterTaps == 24 ? 24 : 0;
  u->realtimeFilter = s.RealtimeFilterTaps == 24 ? 24 : 0;
  const double f = factor;
  StretchParams& p = u->params;
  if (u->mode == 1) {
    p.segmentPitchFactor = 1.0;
    p.timeFactor = f;
    // The two stages multiply to the requested length: for f = 2 and a resample factor of 1.5 the
    // segments supply 1.333. The resample factor must therefore be set before this call.
    p.segmentFactor = f / p.resampleFactor;
    p.factorCopy = f;
  }
  // Comes after the mode 1 block on purpose, as it overrides the split made there.
  if (p.resampleOnly == 1) {
    p.segmentPitchFactor = 1.0;
    p.resampleFactor = f;
    p.timeFactor = p.segmentFactor = p.factorCopy = f;
  }
  if (u->mode == 0) p.timeFactor = p.segmentFactor = p.factorCopy = f;
}

// Produces exactly `frames` output frames. The input request is estimated from the resample factor
// and then corrected from block to block through `slack`, according to how full the ring stays.
void StretchProcessBlock(StretchUnit* u, float* out, int frames) {
  StretchUnit& w = *u;
  const int k = K(w);
  const int filter = ActiveFilter(w);
  if (w.blockCounter == 0) {
    w.slack = 5;
    w.interpOut = w.interpIn = 0.0;
    w.interpPrevious[0] = w.interpPrevious[1] = 0.0;
    w.blockPosition = w.input.rangeStart;
    w.ringRead = w.ringWritten = 0;
    if (filter == 24 && w.params.resampleFactor != 1.0) SetupSincResampler(w, w.converterBlockFrames);
    w.sincDelay = filter == 24 && w.params.resampleFactor != 1.0
                      ? static_cast<int64_t>(static_cast<double>(w.converter.up) / w.converter.down * 64)
                      : 0;
    w.skipDelay = true;
  } else {
    w.sincDelay = 0;
    // A preview follows the dialog: a new pitch, or the real-time filter
    // switched on, sets the converter up again; switching between the
    // filter and the interpolator starts the new one cleanly.
    const bool switched = w.realtimeFilter != w.previousRealtimeFilter;
    // A changed mark rebuilds the converter with the new factor. The marks are made equal further
    // down, so one change triggers this once.
    if (w.params.changeMark != w.params.lastChangeMark || (switched && w.realtimeFilter == 24)) {
      if (w.realtimeFilter == 24 && w.params.resampleFactor != 1.0) SetupSincResampler(w, w.converterBlockFrames);
    }
    if (switched) {
      w.skipDelay = true;
      if (w.realtimeFilter == 0) w.interpOut = w.interpIn = 0.0;
    }
  }
  w.params.lastChangeMark = w.params.changeMark;
  w.previousRealtimeFilter = w.realtimeFilter;
  const double rf = w.params.resampleFactor;
  // With factor 2, the interpolator and the initial slack of 5, 8000 output frames request 4005.
  // The delay term is non-zero only in a first block with the filter, which has to fill its taps
  // as well.
  w.request = rf == 1.0 ? frames : static_cast<int64_t>(frames / rf + 2.0 * w.sincDelay + w.slack);
  w.request = std::max<int64_t>(0, w.request);
  // The resample stage alone does the work here, so the segments must pass through unstretched;
  // this has to precede the mixer, which reads the factor.
  if (w.params.resampleOnly == 1) w.params.segmentFactor = 1.0;
  MixerProcessBlock(w, w.request);
  ++w.blockCounter;
  ResampleStage(w, w.request, out, frames);
  (void)k;
  const int64_t m = filter == 24 && rf != 1.0 ? static_cast<int64_t>(static_cast<double>(w.converter.up) / w.converter.down * 64) : 0;
  const int64_t fill = w.ringWritten - w.ringRead;
  // Steers the ring towards a small reserve. Without filter delay a fill below 10 adds 3 frames to
  // later requests, 13 or more takes 1 away, and above 1000 another 100 go, down to a floor of -2.
  // At factor 1 the request ignores slack.
  if (fill < 2 * m + 10) w.slack += 3;
  if (fill > 2 * m + 12) w.slack -= 1;
  if (fill > 2 * m + 1000) w.slack -= 100;
  w.slack = std::max(w.slack, -2);
}

// Stretches [start, end) into the destination from writePosition on and copies the parameters
// finally used back to `params`. The mode is taken from g_StretchUnit and must be set beforehand.
// The result is 0 only for an unsuitable destination; a run stopped through g_KeepRunning still
// returns 1.
int StretchRange(SampleInfo* sourceLeft, SampleInfo* sourceRight, SampleInfo* destLeft, SampleInfo* destRight,
                 int64_t start, int64_t end, int64_t writePosition, int64_t inputLength, int64_t destLength,
                 int channels, StretchParams* params) {
  if (!destLeft || (destLeft->si_BytesPerSample != 2 && destLeft->si_BytesPerSample != 4)) return 0;
  StretchUnit& u = g_StretchUnit;
  if (params != &u.params) u.params = *params;
  u.previewRun = 0;
  u.loopMode = 0;
  // Positions of an interleaved pair come in samples.
  const bool pair = channels == 2 && !sourceRight;
  if (pair) {
    // From here on everything counts in frames: 88200 samples of a pair become 44100.
    start /= 2;
    end /= 2;
    writePosition /= 2;
    inputLength /= 2;
    destLength /= 2;
  }
  StretchInput& in = u.input;
  in = StretchInput{};
  in.source[0] = sourceLeft;
  in.source[1] = sourceRight;
  in.dest[0] = destLeft;
  in.dest[1] = destRight;
  in.channels = channels == 2 ? 2 : 1;
  in.rangeStart = start;
  in.rangeEnd = end;
  in.writePosition = writePosition;
  in.destStart = writePosition;
  in.destEnd = destLength;
  in.floatSource = sourceLeft && sourceLeft->si_BytesPerSample == 4;
  u.blockFrames = 16000;
  u.sampleRate = sourceLeft && sourceLeft->si_Rate > 0 ? sourceLeft->si_Rate : 44100;
  const double factor = g_Settings.ResaFaktor;
  u.hopAtOne = static_cast<int>(16000 / factor);
  const double p = u.params.pitchRatio;
  if (u.mode == 1) {
    // Mode 1 gets its pitch from the resample stage and lets the segments make up the length; the
    // other mode resamples each piece and leaves the resample stage idle.
    u.params.resampleFactor = p;
  } else {
    u.params.segmentPitchFactor = p;
    u.params.resampleFactor = 1.0;
    u.params.changeMark = u.params.lastChangeMark = 1.0;
  }
  if (u.mode == 1 && u.params.resampleOnly != 1) u.params.segmentFactor = u.params.timeFactor / u.params.resampleFactor;
  // Resampling (length and pitch together): the resample stage alone
  // changes both by the time factor, as the parameters set it.
  if (u.params.resampleOnly == 1) {
    u.params.segmentPitchFactor = 1.0;
    u.params.resampleFactor = u.params.timeFactor;
    u.params.segmentFactor = u.params.factorCopy = u.params.timeFactor;
  }
  InitStretchUnit(&u);
  u.beatPositions = CollectBeatMarkers(u.project, start, end);
  const double T = u.params.factorCopy;
  const int64_t length = end - start;
  // Starts beyond this limit are dropped by AddSegment. A destination of 500000 frames, a length
  // of 100000 and T = 2 give 299999; the limit is then raised, if necessary, to the end of the
  // material.
  in.inputLimit = static_cast<int64_t>(static_cast<double>(destLength) - (static_cast<double>(length) * T + 1.0));
  if (u.pitchFlag) in.inputLimit -= length;
  in.inputLimit = std::max(in.inputLimit, std::min<int64_t>(end, inputLength));
  // The four extra blocks flush what is still in the segments and the ring; WriteFrames drops
  // frames past the destination end. 100000 frames at T = 2 give 29, and the loop runs 30 times.
  const int64_t blocks = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(length) * T / kOfflineBlock) + 4);
  const int k = in.channels;
  std::vector<float> out(static_cast<size_t>(kOfflineBlock) * k);
  std::vector<float> ahead;
  int64_t lookAt = start;
  StartProgress(0, blocks, 21302);
  for (int64_t block = 0; block <= blocks && g_KeepRunning.load(); ++block) {
    if (u.mode == 1) {
      const int64_t N = static_cast<int64_t>(kOfflineBlock / T);
      // Keeps the detector about kLookAhead frames beyond the input position, since a splice can
      // only avoid transients already in the beat ring. Detection therefore comes before
      // StretchProcessBlock. Near the range end the amount shrinks to 0 or less and the step is
      // skipped.
      int64_t amount = block == 0 ? N + kLookAhead : u.nextInput + (k == 1 ? N / 2 : N) + kLookAhead - lookAt;
      amount = std::min(amount, end - lookAt);
      if (amount > 0) {
        ahead.resize(static_cast<size_t>(amount * k));
        ReadFrames(u, lookAt, amount, ahead.data(), true);
        BeatInput bi;
        bi.data = ahead.data();
        bi.frames = amount;
        bi.chunkStart = lookAt;
        bi.rangeStart = start;
        bi.rangeEnd = end;
        bi.limit = length;
        bi.oneChannel = k == 1;
        bi.fillRing = true;
        DetectBeats(&u.beats, bi);
        lookAt += amount;
      }
    }
    StretchProcessBlock(&u, out.data(), kOfflineBlock);
    WriteFrames(u, in.writePosition, kOfflineBlock, out.data());
    in.writePosition += kOfflineBlock;
    SetProgress(block, 0);
  }
  StopProgress();
  *params = u.params;
  return 1;
}

// Sets a unit up for looped playback and returns 0, leaving it untouched, for a missing source, an
// empty range or no buffer. Mode, parameters, project and blockFrames are not set here and must
// already be in the unit.
int BeginStretchPreview(StretchUnit* unit, SampleInfo* left, SampleInfo* right, int64_t start, int64_t end,
                        int channels, int bufferFrames) {
  if (!unit || !left || end <= start || bufferFrames <= 0) return 0;
  StretchUnit& u = *unit;
  StretchInput& in = u.input;
  in = StretchInput{};
  in.source[0] = left;
  in.source[1] = right;
  in.channels = channels == 2 ? 2 : 1;
  in.rangeStart = start;
  in.rangeEnd = end;
  in.inputLimit = end;
  in.floatSource = left->si_BytesPerSample == 4;
  in.scaled = true;  // the play buffer takes 16-bit values
  // Makes ActiveFilter use the real-time filter choice, and is also what StretchPreviewBlock
  // checks before it plays.
  u.previewRun = 1;
  u.loopMode = 1;
  u.sampleRate = left->si_Rate > 0 ? left->si_Rate : 44100;
  const double factor = u.params.timeFactor > 0.0 ? u.params.timeFactor : 1.0;
  u.hopAtOne = static_cast<int>(bufferFrames / factor);
  const double p = u.params.pitchRatio;
  if (u.mode == 1) {
    u.params.resampleFactor = p;
  } else {
    u.params.segmentPitchFactor = p;
    u.params.resampleFactor = 1.0;
    u.params.changeMark = u.params.lastChangeMark = 1.0;
  }
  if (u.mode == 1 && u.params.resampleOnly != 1) u.params.segmentFactor = u.params.timeFactor / u.params.resampleFactor;
  // Resampling (length and pitch together): the resample stage alone
  // changes both by the time factor, as the parameters set it.
  if (u.params.resampleOnly == 1) {
    u.params.segmentPitchFactor = 1.0;
    u.params.resampleFactor = u.params.timeFactor;
    u.params.segmentFactor = u.params.factorCopy = u.params.timeFactor;
  }
  InitStretchUnit(&u);
  u.beatPositions = CollectBeatMarkers(u.project, start, end);
  u.lookAhead = start;
  return 1;
}

void StretchPreviewRun(StretchUnit* unit, float* out, int frames) {
  StretchUnit& u = *unit;
  const StretchInput& in = u.input;
  const int k = K(u);
  const double T = u.params.factorCopy > 0.0 ? u.params.factorCopy : 1.0;
  // Past the end of the stretched range the schedule starts again at the
  // range start.
  const int64_t outputEnd = in.rangeStart + static_cast<int64_t>(static_cast<double>(in.rangeEnd - in.rangeStart) * T);
  // Waits for both conditions, because the schedule ends while stored segments are still sounding.
  if (u.loopMode && u.endReached && u.blockPosition >= outputEnd) {
    const int filter = u.realtimeFilter;
    InitStretchUnit(&u);
    // Equal current and previous values keep the restart from looking like a filter switch made in
    // the dialog.
    u.realtimeFilter = u.previousRealtimeFilter = filter;
    u.lookAhead = in.rangeStart;
    ++u.restarted;
  }
  // A pitch changed in the dialog reaches the resample stage.
  if (u.mode == 1 && u.params.resampleOnly != 1 && u.params.changeMark != u.params.lastChangeMark) {
    // Must run before StretchProcessBlock, which marks the change as handled. Recomputing the
    // segment factor keeps the overall length the same while the pitch moves.
    u.params.resampleFactor = u.params.pitchRatio;
    u.params.segmentFactor = u.params.timeFactor / u.params.resampleFactor;
  }
  if (u.mode == 1) {
    const int64_t N = static_cast<int64_t>(frames / T);
    int64_t amount = u.blockCounter == 0 ? N + kLookAhead : u.nextInput + (k == 1 ? N / 2 : N) + kLookAhead - u.lookAhead;
    amount = std::min(amount, in.rangeEnd - u.lookAhead);
    if (amount > 0) {
      // The buffer is a member, so its capacity is reused by later calls.
      u.aheadBuffer.resize(static_cast<size_t>(amount * k));
      ReadFrames(u, u.lookAhead, amount, u.aheadBuffer.data(), true);
      BeatInput bi;
      bi.data = u.aheadBuffer.data();
      bi.frames = amount;
      bi.chunkStart = u.lookAhead;
      bi.rangeStart = in.rangeStart;
      bi.rangeEnd = in.rangeEnd;
      bi.limit = in.rangeEnd - in.rangeStart;
      bi.oneChannel = k == 1;
      bi.fillRing = true;
      DetectBeats(&u.beats, bi);
      u.lookAhead += amount;
    }
  }
  StretchProcessBlock(&u, out, frames);
}

// Reserves memory ahead of playback so that ordinary blocks need not allocate. Sizes are for
// stereo, whatever the unit's current channel count.
void ReserveStretchStorage(StretchUnit* u, int frames, int64_t longest) {
  // Many slots for the usual segments (pass-through pieces and splices of
  // a few thousand frames), a few for the longest the schedule can make.
  constexpr int kSmallSlots = 40, kLargeSlots = 8;
  constexpr size_t kSmallFrames = 4096;
  const size_t k = 2;
  const size_t large = static_cast<size_t>(std::max<int64_t>(longest, 2 * static_cast<int64_t>(frames) + 4000)) + 4;
  // Makes FreeSegments and the mixer keep the capacity reserved here; without it the next
  // InitStretchUnit would throw it away.
  u->keepStorage = 1;
  u->segments.resize(kMaxSegments);
  for (int i = 0; i < kSmallSlots + kLargeSlots; ++i)
    u->segments[static_cast<size_t>(i)].samples.reserve((i < kSmallSlots ? kSmallFrames : large) * k);
  // The resample stage asks for up to 1 / 0.5 of the output frames, plus the slack.
  u->mix.reserve((static_cast<size_t>(frames) * 4 + 4096) * k);
  u->grainFrames.reserve(8192 * k);
  // Four grains plus 100, matching what ReadGrain assigns; a crossfade above 8192 frames would
  // still allocate.
  u->grainNext.reserve(8192 * 4 + 100);
  u->grainTail.reserve(8192 * 4 + 100);
  u->grainScratch.reserve(large * k);
  u->beats.positions.reserve(kBeatPositionCapacity);
  u->beatPositions.reserve(kBeatPositionCapacity);
}

// Clears previewRun first, so StretchPreviewBlock returns 0 from then on. The ring and the segment
// slots are gone afterwards, so InitStretchUnit must run before another block is processed.
void FreeStretchUnit(StretchUnit* u) {
  u->previewRun = 0;
  u->loopMode = 0;
  u->aheadBuffer.clear();
  u->ring.clear();
  u->ring.shrink_to_fit();
  u->segments.clear();
  u->segments.shrink_to_fit();
  u->mix.clear();
  u->beats.positions.clear();
  u->beatPositions.clear();
  FreeResampler(&u->converter, &u->converterBuffers);
}

}  // namespace trelvo::dsp
