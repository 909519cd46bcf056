/*
 * Renders one block of a stretched or pitch-shifted object at a time, pulling its source through a
 * ring that also feeds beat detection. ObjectStretchBlock limits the requested values, picks a
 * mode, fills and analyses the ring ahead of need, then runs the stretch unit and converts the
 * result to the state's format. Ring position, unit and the counters of analysed and consumed
 * samples belong together, so a restart sets them back as one through the ring's reset mark. A
 * change of format or mode, or a finished beat check, discards stretcher and ring and builds both
 * anew.
 */
#include "trelvo/dsp/TimeStretchObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "trelvo/dsp/BeatDetector.h"
#include "trelvo/dsp/OfflineStretch.h"

namespace trelvo::dsp {

namespace {

// Mode bits and sample rate are not carried over: ObjectStretchBlock acts on the state's mode
// itself, and SetupObjectStretchUnit copies the rate into the unit.
StretchSettings AsSettings(const ObjectStretchSettings& o) {
  StretchSettings s;
  s.PitchSemitones = o.pitch;
  s.Algorithm = o.algorithm;
  s.TimeFactor = o.factor;
  s.FilterTaps = o.processingFilter;
  s.RealtimeFilterTaps = o.realtimeFilter;
  s.FadeLength = o.baseCrossfade;
  return s;
}

// One reader call for `frames` frames at frame `at` of the ring's buffer;
// a failed read leaves silence there and marks the state.
void ReadIntoRing(StretchInputRing* ring, ObjectResampleState* state, int64_t at, int64_t frames) {
  if (frames <= 0) return;
  void* address = ring->kind == 1 ? static_cast<void*>(ring->buffer16.data() + at * 2)
                                  : static_cast<void*>(ring->bufferFloat.data() + at * 2);
  const size_t bytes = static_cast<size_t>(frames) * (ring->kind == 1 ? 4 : 8);
  bool ok = false;
  if (state && state->reader) {
    state->requestAddress = address;
    state->requestBytes = static_cast<LONG>(bytes);
    // totalFrames still excludes this read, so it names the first stream frame wanted. The offset
    // is set only during the beat check.
    state->requestFrame = ring->totalFrames + state->requestOffset;
    ok = state->reader(state) > 0;
    state->requestAddress = nullptr;
    state->requestBytes = 0;
  }
  if (!ok) {
    std::memset(address, 0, bytes);
    if (state) state->readFailed = 1;
  }
  // Counted after a failed read too: the silence stands in for the lost frames, and stream frame f
  // keeps its slot at f % capacity.
  ring->totalFrames += frames;
  // The source's markers not handed over yet join the beat positions.
  if (state && state->stretcher) {
    // lastMarker moves on with each marker handed over, so none is added twice before a rewind;
    // once the list is full, the rest wait for a later read.
    std::vector<int64_t>& positions = state->stretcher->unit.beats.positions;
    for (; ring->lastMarker < state->markerCount && positions.size() < kBeatPositionCapacity; ++ring->lastMarker)
      positions.push_back(state->markers[ring->lastMarker] + state->markerOffset);
  }
}

// `frames` more stream frames into the ring (0 < frames < capacity): up to
// the buffer's end, then from its start.
void RefillInputRing(StretchInputRing* ring, ObjectResampleState* state, int64_t frames) {
  // With capacity 100, the write pointer at 90 and 30 frames to load, 10 go to the end and 20 to
  // the start, leaving the pointer at 20.
  const int64_t first = std::min(frames, ring->capacity - ring->writePointer);
  ReadIntoRing(ring, state, ring->writePointer, first);
  ring->writePointer += first;
  if (ring->writePointer >= ring->capacity) {
    ring->wrapped = 1;
    ring->writePointer = 0;
    ring->wrapOffset += ring->capacity;
  }
  const int64_t rest = frames - first;
  if (rest > 0) {
    ReadIntoRing(ring, state, 0, rest);
    ring->writePointer = rest;
  }
  ring->writeIndex = ring->writePointer;
}

// The old samples stay in the buffer, but with totalFrames at 0 none of them counts as held. The
// markers will be handed over again. Setting the reset mark is left to the caller.
void RewindRing(StretchInputRing* ring) {
  ring->writePointer = ring->readPointer = ring->beatReadPointer = 0;
  ring->totalFrames = ring->writeIndex = ring->wrapOffset = 0;
  ring->wrapped = 0;
  ring->lastMarker = 0;
}

// Beat detection (ring output) over `frames` stream frames from `start`,
// in 16-bit scale, a piece of the analysis buffer at a time.
void DetectRingBeats(ObjectStretcher* s, StretchInputRing* ring, ObjectResampleState* state, int64_t start,
                     int64_t frames, int64_t rangeEnd) {
  const int64_t piece = static_cast<int64_t>(s->analysis.size() / 2);
  if (piece <= 0) return;
  for (int64_t at = start; at < start + frames; at += piece) {
    // The analysis buffer holds two floats per frame and bounds the piece: at 65536 frames, a run
    // of 90000 is taken as 65536 and 24464.
    const int64_t n = std::min(piece, start + frames - at);
    ReadInputRing(ring, s->analysis.data(), nullptr, at, n, state, ring->kind, 1);
    if (ring->kind != 1)
      for (int64_t i = 0; i < 2 * n; ++i) s->analysis[static_cast<size_t>(i)] *= 32768.0f;
    BeatInput in;
    in.data = s->analysis.data();
    in.frames = n;
    in.chunkStart = at;
    in.rangeStart = 0;
    in.rangeEnd = rangeEnd;
    in.limit = rangeEnd;
    in.oneChannel = false;
    in.fillRing = true;
    DetectBeats(&s->unit.beats, in);
  }
}

}  // namespace

// Inverts the speed and drops its sign, so 2 and -2 both give 0.5. A result of 1.000005 is moved
// to 1.00001, and 0.9999995 to 0.999999. The factor must not be zero, which ObjectStretchBlock
// ensures before the call.
float ObjectStretchU(float stretchFactor, float pitch) {
  float u = 1.0f / std::fabs(stretchFactor);
  if (u != 1.0f || pitch == 1.0f) {
    if (u >= 1.0f && u <= 1.00001f)
      u = 1.00001f;
    else if (u >= 0.999999f && u < 1.00001f)
      u = 0.999999f;
  }
  return u;
}

void ReadInputRing(StretchInputRing* ring, float* floatOut, SHORT* shortOut, int64_t start, int64_t frames,
                   ObjectResampleState* state, int kind, int refill) {
  (void)kind;
  if (!ring || frames <= 0 || ring->capacity <= 0) return;
  const int64_t end = start + frames;
  if (refill && end > ring->totalFrames) {
    int64_t need = end - ring->totalFrames;
    if (need >= ring->capacity) {
      // Frames the ring could not keep anyway are passed over unread.
      const int64_t skip = need - (ring->capacity - 1);
      // Both move by the same count, which keeps writePointer equal to totalFrames % capacity; the
      // slot lookup below depends on that. If an empty ring of 100 frames is asked for frames up
      // to 250, 151 are passed over and 99 read.
      ring->totalFrames += skip;
      ring->writePointer = (ring->writePointer + skip) % ring->capacity;
      need = ring->capacity - 1;
    }
    RefillInputRing(ring, state, need);
  }
  // With both outputs null the call only fills the ring, which is how ObjectStretchBlock reads
  // ahead.
  if (!floatOut && !shortOut) return;
  const int64_t oldest = std::max<int64_t>(0, ring->totalFrames - ring->capacity);
  // Used for 16-bit output alone. floatOut receives the ring's own scale, so DetectRingBeats has
  // to scale float frames itself.
  const float scale = ring->kind == 1 ? 1.0f : 32768.0f;
  auto put = [&](int64_t i, float l, float r) {
    if (floatOut) {
      floatOut[2 * i] = l;
      floatOut[2 * i + 1] = r;
    }
    if (shortOut) {
      shortOut[2 * i] = static_cast<SHORT>(std::clamp(std::lrint(l * scale), -32768L, 32767L));
      shortOut[2 * i + 1] = static_cast<SHORT>(std::clamp(std::lrint(r * scale), -32768L, 32767L));
    }
  };
  // Silence before what the ring holds and after it; what it holds in at
  // most two runs of the buffer (before and after its end).
  const int64_t a = std::clamp(oldest, start, end), b = std::clamp(ring->totalFrames, a, end);
  // Example: capacity 100, 250 frames written, 20 wanted from frame 140. The oldest held is 150,
  // so a = 150 and b = 160: 10 silent frames, then 10 from slot 50 on.
  for (int64_t f = start; f < a; ++f) put(f - start, 0.0f, 0.0f);
  for (int64_t f = a; f < b;) {
    const int64_t slot = f % ring->capacity;
    const int64_t run = std::min(b - f, ring->capacity - slot);
    if (ring->kind == 1) {
      const SHORT* from = ring->buffer16.data() + slot * 2;
      for (int64_t i = 0; i < run; ++i) put(f - start + i, from[2 * i], from[2 * i + 1]);
    } else {
      const float* from = ring->bufferFloat.data() + slot * 2;
      for (int64_t i = 0; i < run; ++i) put(f - start + i, from[2 * i], from[2 * i + 1]);
    }
    f += run;
  }
  for (int64_t f = b; f < end; ++f) put(f - start, 0.0f, 0.0f);
}

// Hands stretcher and ring to the state only after all storage has been obtained; if memory runs
// out, both are deleted and the state keeps neither. An existing pair is accepted whatever its
// format or mode, so the caller has to compare those first.
int CreateObjectStretcher(ObjectResampleState* state) {
  if (!state) return 0;
  if (state->created) return 1;
  const LONG frameBytes = state->sixteenBit ? 4 : 8;
  // Without a play block size the length follows from the output request: 4096 bytes of 16-bit
  // stereo make 1024 frames.
  const LONG blockFrames = std::max<LONG>(1, state->playBlockFrames > 0 ? state->playBlockFrames : state->outputBytes / frameBytes);
  ObjectStretcher* s = new (std::nothrow) ObjectStretcher;
  StretchInputRing* ring = new (std::nothrow) StretchInputRing;
  if (!s || !ring) {
    delete s;
    delete ring;
    return 0;
  }
  try {
    ring->kind = state->sixteenBit ? 1 : 0;
    ring->capacity = blockFrames + kObjectRingExtraFrames;
    // Room to spare behind the last frame, as the reader may be handed it.
    if (ring->kind == 1)
      ring->buffer16.assign(static_cast<size_t>(ring->capacity) * 2 + 1000, 0);
    else
      ring->bufferFloat.assign(static_cast<size_t>(ring->capacity) * 2 + 1000, 0.0f);
    ring->reset = 1;
    s->blockFrames = blockFrames;
    s->settings.modeBits = state->mode;
    s->unit.blockFrames = 2 * blockFrames;
    // The longest segment: a splice beside a transient (12000 frames at
    // most), or in the beat modes the piece between two beats (at most
    // 39000 frames apart in usable material) at twice its length.
    const bool beats = (state->mode & (OBJECT_BEATS | OBJECT_BEATS_BY_MARKERS)) != 0;
    ReserveStretchStorage(&s->unit, blockFrames, beats ? 2 * 39001 : 12000);
    s->output.assign(static_cast<size_t>(blockFrames) * 2, 0.0f);
    s->analysis.assign(static_cast<size_t>(std::min<int64_t>(ring->capacity, 65536)) * 2, 0.0f);
    s->unit.ring.reserve(static_cast<size_t>(s->unit.blockFrames) * 2 * 2 * 4);
  } catch (const std::bad_alloc&) {
    delete s;
    delete ring;
    return 0;
  }
  state->stretcher = s;
  state->ring = ring;
  state->created = 1;
  // Compared with the state's mode at the next block, because the segment storage above was sized
  // for this mode.
  state->createdMode = state->mode;
  return 1;
}

// The unit is freed while the object holding it still exists. The nulled pointers and cleared mark
// let the next block create a new pair, and a second call finds nothing to free.
void DestroyObjectStretcher(ObjectResampleState* state) {
  if (!state) return;
  if (state->stretcher) FreeStretchUnit(&state->stretcher->unit);
  delete state->stretcher;
  delete state->ring;
  state->stretcher = nullptr;
  state->ring = nullptr;
  state->created = 0;
}

// Takes effect at the next block, where the mark leads to a fresh unit set-up and zeroed sample
// counters. Without a ring nothing is needed, as a new one starts with the mark set.
void ResetObjectStretchInput(ObjectResampleState* state) {
  if (!state || !state->ring) return;
  RewindRing(state->ring);
  state->ring->reset = 1;
}

void ApplyObjectStretchSettings(ObjectStretcher* s) {
  StretchUnit& u = s->unit;
  SetStretchParams(&u, AsSettings(s->settings), s->settings.factor);
  // Written after SetStretchParams, so that the factor in the settings is the one that stands.
  u.params.timeFactor = s->settings.factor;
  u.hopAtOne = 2 * s->blockFrames;
  u.blockFrames = 2 * s->blockFrames;
}

// Runs in the first block after a reset, once algorithm, factor and sample rate have been chosen.
// The settings go in before InitStretchUnit and again at the end, so that they hold whatever the
// initialisation does to them.
void SetupObjectStretchUnit(ObjectStretcher* s) {
  StretchUnit& u = s->unit;
  // Defaults: linear interpolation, a 900-frame base crossfade, input from
  // the ring, no loop, a threshold of 50.
  u.filter = 0;
  u.realtimeFilter = u.previousRealtimeFilter = 0;
  u.baseCrossfade = 900;
  u.input.ringSource = 1;
  u.loopMode = 0;
  u.previewRun = 0;
  u.beats.threshold = 50.0f;
  SetStretchParams(&u, AsSettings(s->settings), s->settings.factor);
  u.sampleRate = s->settings.sampleRate > 0 ? s->settings.sampleRate : 44100;
  u.mode = s->settings.algorithm == 3 ? 0 : 1;
  u.params.timeFactor = s->settings.factor;
  u.blockFrames = 2 * s->blockFrames;
  InitStretchUnit(&u);
  u.beats.positions.clear();
  u.beatPositions.clear();
  StretchInput& in = u.input;
  in.channels = 2;
  in.source[0] = in.source[1] = nullptr;
  in.rangeStart = 0;
  // To the unit a playing object is practically endless: this many frames last about 12.6 hours at
  // 44100 Hz.
  in.rangeEnd = in.inputLimit = kObjectInputLimit;
  in.floatSource = false;
  in.scaled = false;
  u.fallbackCrossfade = 900;
  u.beats.threshold = 50.0f;
  ApplyObjectStretchSettings(s);
}

// Runs the detector over the object and judges the spacing of the beats found. It borrows the
// playing ring and detector, so the stream position is lost and the caller must restart. Empty
// objects and those above 4000000 samples, about 45 seconds of stereo at 44100 Hz, are refused
// without reading.
bool CheckObjectBeats(ObjectStretcher* s, ObjectResampleState* state) {
  if (!s || !state || !state->ring) return false;
  if (state->objectSamples <= 0 || state->objectSamples > kObjectBeatCheckLimit) return false;
  StretchInputRing* ring = state->ring;
  StretchUnit& u = s->unit;
  ResetBeatDetector(&u.beats, 0);
  RewindRing(ring);
  // The whole object, from its first source frame.
  state->requestOffset = state->objectStart;
  const int64_t frames = state->objectSamples / 2;
  const int64_t chunk = std::max<int64_t>(1, ring->capacity - 1000);
  for (int64_t at = 0; at < frames; at += chunk)
    DetectRingBeats(s, ring, state, at, std::min(chunk, frames - at), frames);
  const bool ok = CheckBeatSpacing(u.beats.positions);
  // Must return to 0, or the requests made for playing would be shifted by the object's start.
  state->requestOffset = 0;
  RewindRing(ring);
  ResetBeatDetector(&u.beats, u.mode);
  return ok;
}

// Returns the number of samples written, or 0 without a state, without memory or after a failed
// read. In the last case the block is still rendered, with silence in place of the lost frames.
int ObjectStretchBlock(ObjectResampleState* st) {
  if (!st) return 0;
  // Limits.
  float& factor = st->stretchFactor;
  // Zero, infinite and NaN speeds become 1. Others keep their sign: 3 is limited to 2, and -0.1 to
  // -0.5. The reference writes the result back to the state.
  if (!std::isfinite(factor) || factor == 0.0f)
    factor = 1.0f;
  else
    factor = factor > 0.0f ? std::clamp(factor, 0.5f, 2.0f) : std::clamp(factor, -2.0f, -0.5f);
  st->pitch = std::isfinite(st->pitch) ? std::clamp(st->pitch, -12.0f, 12.0f) : 0.0f;
  // Added after the pitch limit, so the sum can reach 36 semitones either way. It stays local;
  // written back, it would add up from block to block.
  const float pitch = st->pitch + (std::isfinite(st->ratePitch) ? std::clamp(st->ratePitch, -24.0f, 24.0f) : 0.0f);
  if (factor == 1.0f && pitch == 0.0f) {
    // The eleventh neutral block in a row clears the active mark, but is itself still rendered.
    if (++st->idleBlocks > 10) st->active = 0;
  } else {
    st->idleBlocks = 0;
    st->active = 1;
  }
  // The second pass serves the beat check, which destroys the stretcher it used; with the examined
  // flag then set, that pass goes on to render.
  for (int pass = 0; pass < 2; ++pass) {
    // A stretcher made for another sample format or mode is made anew.
    if (st->created && (st->ring->kind != (st->sixteenBit ? 1 : 0) || st->createdMode != st->mode))
      DestroyObjectStretcher(st);
    if (!st->created && !CreateObjectStretcher(st)) return 0;
    st->readFailed = 0;
    ObjectStretcher* s = st->stretcher;
    StretchUnit& unit = s->unit;
    StretchInputRing* ring = st->ring;
    const int64_t samples = st->outputBytes / (st->sixteenBit ? 2 : 4);
    const int frames = static_cast<int>(samples / 2);
    unit.input.ringSource = 1;
    unit.input.ring = ring;
    unit.input.ringState = st;
    const float u = ObjectStretchU(factor, pitch);
    s->u = u;
    // Standard set-up first.
    ObjectStretchSettings& set = s->settings;
    set.pitch = pitch;
    set.algorithm = 1;
    set.factor = u;
    unit.mode = 1;
    unit.params.resampleOnly = 0;
    ApplyObjectStretchSettings(s);
    double I = std::trunc(static_cast<double>(samples) * unit.params.segmentFactor);
    // A call without a request, its result ignored. Mode and marker count are read after it, so
    // changes the reader makes to them count for this block.
    if (st->reader) {
      st->requestAddress = nullptr;
      st->requestBytes = 0;
      st->reader(st);
    }
    // Twelve semitones up give 0.5, twelve down give 2.
    const double pf = pitch != 0.0f ? 1.0 / std::exp2(pitch / 12.0) : 1.0;
    LONG mode = st->mode;
    const LONG n = st->markerCount;
    auto beatSetUp = [&] {
      set.algorithm = 3;
      unit.mode = 0;
      unit.params.resampleOnly = 0;
      unit.params.resampleFactor = 1.0;
      unit.params.segmentPitchFactor = unit.params.changeMark = pf;
      ApplyObjectStretchSettings(s);
      I = std::trunc(static_cast<double>(samples) / unit.params.segmentFactor);
    };
    // The order of these tests matters: a beat mode lacking beats changes the local mode to
    // standard, and the standard test further down picks that up. The state's own mode is
    // untouched, so the next block tries beats again.
    if (mode & OBJECT_BEATS_BY_MARKERS) {
      if (n > 1)
        beatSetUp();
      else
        mode = OBJECT_STANDARD;
    }
    if (mode & OBJECT_BEATS) {
      const DWORD flags = st->beatFlags ? *st->beatFlags : 0;
      if ((flags & (kObjectBeatsExamined | kObjectBeatsUsable)) == (kObjectBeatsExamined | kObjectBeatsUsable) || n > 1) {
        beatSetUp();
      } else {
        mode = OBJECT_STANDARD;
        s->beatCheck = 1;
      }
    }
    if (mode & OBJECT_STANDARD) {
      set.algorithm = 1;
      unit.mode = 1;
      unit.params.resampleFactor = unit.params.segmentPitchFactor = unit.params.changeMark = pf;
      ApplyObjectStretchSettings(s);
      I = std::trunc(static_cast<double>(samples) / unit.params.segmentFactor + 0.5);
    }
    if (mode & OBJECT_RESAMPLE_ONLY) {
      unit.params.resampleOnly = 1;
      set.algorithm = 1;
      unit.params.resampleFactor = unit.params.segmentPitchFactor = unit.params.changeMark = u;
      set.factor = u;
      unit.mode = 1;
      ApplyObjectStretchSettings(s);
      // Length and pitch change together here: at speed 2, u is 0.5 and 1024 output samples use
      // 2048 of input.
      I = std::trunc(static_cast<double>(samples) / u);
    }
    unit.blockFrames = 2 * s->blockFrames;
    // How far the ring is read (and analysed) ahead, in samples.
    double target;
    if (!ring->reset) {
      const double from = (mode & OBJECT_BEATS) ? static_cast<double>(s->consumed) : 2.0 * static_cast<double>(unit.nextInput);
      // Keeps the analysis 90000 samples, or 45000 frames, beyond this block's input. In beat mode
      // with I = 2048, the first block reads 92048 samples; the second has consumed 2048 and needs
      // 2048 - 92048 + 2048 + 90000 = 2048 more.
      target = from - static_cast<double>(s->analysed) + I + 2.0 * 45000;
    } else {
      ring->reset = 0;
      set.sampleRate = st->sampleRate > 0 ? st->sampleRate : 44100;
      SetupObjectStretchUnit(s);
      s->analysed = s->consumed = s->delivered = 0;
      BeatDetector& d = unit.beats;
      std::fill(std::begin(d.peakHistory), std::end(d.peakHistory), 0.0f);
      d.lastBeat = 0;
      std::fill(d.ring, d.ring + kBeatRingSize / 2, 0);
      d.positions.clear();
      target = I + 2.0 * 45000;
    }
    // Runs once per object, as the examined flag is set whatever the outcome. The check leaves
    // ring and detector out of step with playback, hence the new stretcher for the next pass.
    if (s->beatCheck && st->beatFlags && !(*st->beatFlags & kObjectBeatsExamined)) {
      const bool usable = CheckObjectBeats(s, st);
      if (usable)
        *st->beatFlags |= kObjectBeatsUsable;
      else
        *st->beatFlags &= ~kObjectBeatsUsable;
      *st->beatFlags |= kObjectBeatsExamined;
      ResetObjectStretchInput(st);
      DestroyObjectStretcher(st);
      continue;
    }
    s->beatCheck = 0;
    const int64_t ahead = static_cast<int64_t>(target) / 2;
    if (ahead > 0) {
      const int64_t from = s->analysed / 2;
      // Loads the frames without copying them out; DetectRingBeats then finds them in the ring.
      // The cap keeps the request below the capacity, so no frame is passed over unread.
      ReadInputRing(ring, nullptr, nullptr, from, std::min<int64_t>(ahead, ring->capacity - 1000), st, ring->kind, 1);
      DetectRingBeats(s, ring, st, from, std::min<int64_t>(ahead, ring->capacity - 1000), kObjectInputLimit);
      s->analysed += static_cast<int64_t>(target);
    }
    if (I > 0 && samples > 0) {
      unit.converterBlockFrames = static_cast<int>(unit.blockFrames * 4.0 + 10);
      if (s->output.size() < static_cast<size_t>(samples)) s->output.resize(static_cast<size_t>(samples));
      StretchProcessBlock(&unit, s->output.data(), frames);
      const float* from = s->output.data();
      if (st->sixteenBit) {
        SHORT* to = static_cast<SHORT*>(st->output);
        // Rounds and clips, since the mix can exceed the 16-bit range: 40000 becomes 32767.
        for (int64_t i = 0; i < samples; ++i) to[i] = static_cast<SHORT>(std::clamp(std::lrint(from[i]), -32768L, 32767L));
      } else {
        std::memcpy(st->output, from, static_cast<size_t>(samples) * sizeof(float));
      }
      s->delivered += samples;
      // In beat mode the next block's read-ahead starts from this count; the other modes use the
      // unit's nextInput.
      s->consumed += static_cast<int64_t>(I);
    } else if (samples > 0 && st->output) {
      std::memset(st->output, 0, static_cast<size_t>(samples) * (st->sixteenBit ? 2 : 4));
    }
    return st->readFailed ? 0 : static_cast<int>(samples);
  }
  return 0;
}

}  // namespace trelvo::dsp
