#include "trelvo/engine/ObjectRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/base/Strings.h"

#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/arrange/FadeCurves.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/dsp/EqDesign.h"
#include "trelvo/dsp/TimeStretchObjects.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TrackEffects.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

LONG g_EffectTailMillis = 5000;
LONG g_ObjectResampling = 1;

LONG GetPlayBlockFrames() { return std::clamp<LONG>(g_Settings.StudioBuffer, 1, 0x400000); }

namespace {

// The order of the object's own stages after its render: the channel stage
// "K", its dynamics (0x04), its equalizer (0x02) and its plug-ins "F".
constexpr char kObjectCodes[] = {'K', 0x04, 'E', 0x02, 'F', 'G', 'I', 0};
// The highest object volume (65535 = unity) that a file or the editor
// stores; above unity the samples are boosted (and saturate).
constexpr LONG kMaxObjectVolume = 0x7FFF0000;

// The temporary buffer of float samples read for the 16-bit engine and of
// packed 24-bit samples (class 12), kept between reads.
BYTE* gTemp = nullptr;
LONG gTempBytes = 0;

BYTE* TempBuffer(LONG bytes) {
  if (bytes <= gTempBytes) return gTemp;
  if (gTemp) MyGlobalFree(gTemp, gTempBytes, kTempBufferClass);
  gTemp = static_cast<BYTE*>(MyGlobalAlloc(bytes, kTempBufferClass, 0));
  gTempBytes = gTemp ? bytes : 0;
  return gTemp;
}

LONG MixFormat() { return g_MixResolution == MIX_FLOAT ? FRAMES_FLOAT : FRAMES_INT16; }


LONG SourceChannels(const SampleInfo* s) { return s && s->si_Channels == 2 ? 2 : 1; }
LONGLONG SourceFrames(const SampleInfo* s) { return s ? s->si_Length / SourceChannels(s) : 0; }

// Mono samples at the start of the span become two equal channels.
template <typename T>
void Widen(T* p, LONG frames) {
  for (LONG i = frames - 1; i >= 0; --i) p[2 * i] = p[2 * i + 1] = p[i];
}

void ClearBytes(void* p, LONG frames, LONG frameBytes) {
  if (frames > 0) std::memset(p, 0, static_cast<size_t>(frames) * frameBytes);
}

ProjektInfo* ProjectOf(AudioOutUnit* unit) { return unit ? unit->pu_Project : nullptr; }

ObjectPullRecord* RecordOf(EffectPull* p) { return reinterpret_cast<ObjectPullRecord*>(p); }

// The object's source frame at an arrangement position.
LONGLONG SourceFrameAt(const PlayListEntry* o, LONG position) {
  const double f = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0f;
  const double at = (static_cast<double>(o->ple_SourceStart) + (static_cast<double>(position) - o->ple_StartZeit)) * f;
  // A factor read from a project file may be absurd: far outside any source
  // is silence, and the frame stays a number the reader can step from.
  constexpr double kFar = 4.0e18;
  return at >= kFar ? static_cast<LONGLONG>(kFar) : (at <= -kFar ? -static_cast<LONGLONG>(kFar) : static_cast<LONGLONG>(at));
}

bool ResamplerActive(const PlayListEntry* o) { return o->ple_PlayState.ops_ResampleMode != RESAMPLE_OFF; }
// Objects played by the time-stretch engine (every mode but off and 1).
bool Stretched(const PlayListEntry* o) {
  return o && ResamplerActive(o) && o->ple_PlayState.ops_ResampleMode != RESAMPLE_FIXED_RATIO;
}

// The stretcher's reader: the frames from the stream frame it asks for,
// counted from the source frame where the stream started.
int ReadStretchSource(trelvo::dsp::ObjectResampleState* st) {
  auto* r = static_cast<ObjectPullRecord*>(st->readerContext);
  if (!r) return 0;
  if (st->requestBytes <= 0 || !st->requestAddress) return 1;
  r->opr_SourcePosition = st->sourceBase + st->requestFrame;
  r->opr_PositionSet = 1;
  r->opr_Pull.ep_Buffer = st->requestAddress;
  r->opr_Pull.ep_Bytes = st->requestBytes;
  r->opr_Pull.ep_Format = st->sixteenBit ? FRAMES_INT16 : FRAMES_FLOAT;
  return ReadObjectFrames(&r->opr_Pull);
}

// `frames` frames of the object through its stretcher; a rewound stream
// starts at the record's position.
int RunObjectStretch(ObjectPullRecord* r, void* out, LONG frames, LONG format) {
  PlayListEntry* o = r->opr_Object;
  ObjectPlayState* state = &o->ple_PlayState;
  trelvo::dsp::ObjectResampleState* st = GetObjectStretchState(state);
  if (!st) return 0;
  const double rate = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
  if (!st->ring || st->ring->reset) {
    st->sourceBase = SourceFrameAt(o, r->opr_ObjectPosition);
    // The object's first source frame, for the beat check.
    st->objectStart = static_cast<int64_t>(static_cast<double>(o->ple_SourceStart) * rate) - st->sourceBase;
    st->objectSamples = 2 * static_cast<int64_t>(static_cast<double>(std::max<LONG>(0, o->ple_SourceEnd - o->ple_SourceStart)) * rate);
  }
  st->reader = ReadStretchSource;
  st->readerContext = r;
  st->output = out;
  st->outputBytes = frames * FrameBytes(format);
  st->mode = state->ops_ResampleMode;
  st->stretchFactor = static_cast<float>(rate);
  st->pitch = std::isfinite(o->ple_Pitch) ? o->ple_Pitch : 0.0f;
  st->ratePitch = static_cast<float>(12.0 * std::log2(ObjectSourceRateFactor(o)));
  st->sixteenBit = format == FRAMES_INT16;
  st->sampleRate = o->ple_PI && o->ple_PI->pi_Rate > 0 ? o->ple_PI->pi_Rate : 44100;
  st->beatFlags = &state->ops_BeatFlags;
  st->playBlockFrames = GetPlayBlockFrames();
  const int n = trelvo::dsp::ObjectStretchBlock(st);
  st->readerContext = nullptr;
  st->output = nullptr;
  return n == frames * 2;
}

// `frames` frames of `format` through the object's resampler, continuing
// where it stopped when it stands at the record's position.
int RunResampler(ObjectPullRecord* r, void* out, LONG frames, LONG format) {
  PlayListEntry* o = r->opr_Object;
  ObjectPlayState* state = &o->ple_PlayState;
  const double factor = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
  // Float sources keep float frames for the float engine; else 16-bit frames.
  const bool floatSource = o->ple_SI && o->ple_SI->si_BytesPerSample == 4;
  const LONG inner = (format == FRAMES_FLOAT && floatSource) ? FRAMES_FLOAT : FRAMES_INT16;
  ObjectResamplerState* s = GetObjectResampler(state);
  const bool stretch = Stretched(o);
  const LONGLONG need = ((static_cast<LONGLONG>(frames) * ResampleStep(factor) + 65535) >> 16) + 2;
  // A buffer prepared for another mode (the mode changed while playing) is
  // prepared again.
  const bool fits = s && s->ors_Mode == state->ops_ResampleMode && (stretch || need * 8 <= s->ors_InputBytes);
  if (!s || !s->ors_Started || s->ors_Position != r->opr_ObjectPosition || !fits) {
    if (!PrepareObjectResampler(state, frames, factor)) return 0;
    s = GetObjectResampler(state);
    s->ors_Position = r->opr_ObjectPosition;
    r->opr_PositionSet = 0;
  } else if (s->ors_SourceFrame >= 0) {
    r->opr_SourcePosition = s->ors_SourceFrame;
    r->opr_PositionSet = 1;
  }
  const EffectPull saved = r->opr_Pull;
  // The stretcher plays the object's pitch apart from its speed (and a
  // source at another rate at its own pitch).
  const int ok = stretch ? RunObjectStretch(r, out, frames, inner)
                         : RunObjectResampler(state, &r->opr_Pull, ReadObjectFrames, out, frames, inner, factor);
  r->opr_Pull = saved;
  if (!ok) return 0;
  // The stretcher goes on from here while the position follows.
  s->ors_Started = 1;
  s->ors_Position += frames;
  s->ors_SourceFrame = r->opr_PositionSet ? r->opr_SourcePosition : -1;
  r->opr_ObjectPosition += frames;
  if (format == FRAMES_FLOAT && inner == FRAMES_INT16)
    Int16ToFloat(static_cast<float*>(out), static_cast<const SHORT*>(out), frames * 2);
  return 1;
}

// The object volume (65535 unity) over stereo frames.
void ScaleByVolume(void* buffer, const PlayListEntry* o, LONG frames) {
  const LONG v = std::clamp<LONG>(o->ple_Volume, 0, kMaxObjectVolume);
  if (v == 65535 || frames < 1) return;
  if (g_MixResolution == MIX_16BIT)
    ScaleVolume16(static_cast<SHORT*>(buffer), frames * 2, static_cast<DWORD>((static_cast<uint64_t>(v) << 16) / 65535));
  else if (g_MixResolution == MIX_FLOAT)
    ScaleVolumeFloat(static_cast<float*>(buffer), frames * 2, static_cast<float>(v));
}

// Per-sample gains (units of 1.0) over interleaved samples; 16-bit
// products round to nearest and saturate, counted by channel.
template <typename Gain>
void ApplyGains(void* buffer, LONG samples, Gain gain) {
  if (g_MixResolution == MIX_16BIT) {
    SHORT* p = static_cast<SHORT*>(buffer);
    for (LONG i = 0; i < samples; ++i)
      p[i] = SaturateCounted(static_cast<int64_t>(std::nearbyint(p[i] * static_cast<double>(gain(i)))),
                      (i & 1) ? g_ClipCountRight : g_ClipCountLeft);
  } else if (g_MixResolution == MIX_FLOAT) {
    float* p = static_cast<float*>(buffer);
    for (LONG i = 0; i < samples; ++i) p[i] *= gain(i);
  }
}

// A curved fade from gain a to gain b (units of 1/65535 of unity) over the
// interleaved fade length l2, `samples` samples from position t0.
void CurvedFade(void* buffer, LONG samples, double t0, double l2, double a, double b, LONG curve, bool rising) {
  const double s = (b - a) / l2;
  const double k = rising ? curve : -curve;
  const double h = s * (k + 100.0) / 100.0;
  const double q = 2.0 * (s - h) / l2;
  const double gain = a + h * t0 + q * t0 * t0 / 2.0;
  const double slope = h + q * t0 + q / 2.0;
  if (g_MixResolution == MIX_FLOAT) {
    QuadraticRampFloat(static_cast<float*>(buffer), samples, gain, slope, q);
    return;
  }
  if (g_MixResolution != MIX_16BIT) return;
  // 16-bit gains in units of 1/65536.
  const double unit = 65536.0 / 65535.0;
  if (curve == 0) {
    const double from = gain * unit, to = (gain + slope * samples) * unit;
    GainRamp16(static_cast<SHORT*>(buffer), samples, static_cast<DWORD>(std::max(0.0, from)),
               static_cast<DWORD>(std::max(0.0, to)));
  } else {
    QuadraticRamp16(static_cast<SHORT*>(buffer), samples, gain * unit, slope * unit, q * unit);
  }
}

// Adds (or copies) the object's frames into the track: a stereo track takes
// both channels, a member of a linked pair its own side. The 16-bit engine
// shifts by the headroom and saturates with clip counting.
void MixIntoTrack(const void* object, void* track, LONG frames, SampleInfo* t, LONG headroom, BOOL copy) {
  if (frames < 1) return;
  const bool member = SourceChannels(t) == 1;
  if (!member) {
    if (g_MixResolution == MIX_16BIT)
      AddStereoBalanced16(static_cast<const SHORT*>(object), static_cast<SHORT*>(track), frames * 2, 0, headroom, copy);
    else if (g_MixResolution == MIX_FLOAT)
      AddStereoBalancedFloat(static_cast<const float*>(object), static_cast<float*>(track), frames * 2, 0, 0, copy);
    return;
  }
  const int side = (t->si_Flags & SI_RIGHT) ? 1 : 0;
  if (g_MixResolution == MIX_16BIT) {
    const int shift = std::clamp<LONG>(headroom, 0, 15);
    const SHORT* s = static_cast<const SHORT*>(object) + side;
    SHORT* d = static_cast<SHORT*>(track) + side;
    LONG& counter = side ? g_ClipCountRight : g_ClipCountLeft;
    for (LONG i = 0; i < frames; ++i) {
      const int32_t v = s[2 * i] >> shift;
      d[2 * i] = copy ? static_cast<SHORT>(v) : SaturateCounted(static_cast<int64_t>(d[2 * i]) + v, counter);
    }
  } else if (g_MixResolution == MIX_FLOAT) {
    const float* s = static_cast<const float*>(object) + side;
    float* d = static_cast<float*>(track) + side;
    for (LONG i = 0; i < frames; ++i) d[2 * i] = copy ? s[2 * i] : d[2 * i] + s[2 * i];
  }
}

// 16.16 factor of a gain, saturated to 32 bits.
LONG Factor16(double gain) {
  const double f = gain * 65536.0;
  if (!(f > 0.0)) return 0;
  return f > 2147483647.0 ? 0x7FFFFFFF : static_cast<LONG>(f);
}

// One channel scaled by a gain; 16-bit clips count on the channel's counter.
void ScaleSide(void* buffer, int side, LONG frames, double gain) {
  if (gain == 1.0) return;
  if (g_MixResolution == MIX_16BIT) {
    const LONG before = g_ClipCountThird;
    ScaleChannel16(static_cast<SHORT*>(buffer) + side, frames, Factor16(gain), 2);
    (side ? g_ClipCountRight : g_ClipCountLeft) += g_ClipCountThird - before;
    g_ClipCountThird = before;
  } else if (g_MixResolution == MIX_FLOAT) {
    ScaleChannelFloat(static_cast<float*>(buffer) + side, frames, static_cast<float>(gain), 2);
  }
}

void CrossFeed(void* buffer, LONG frames, double w) {
  if (w == 0.0) return;
  if (g_MixResolution == MIX_16BIT)
    CrossFeed16(static_cast<SHORT*>(buffer), frames, static_cast<LONG>(w * 32767.0), 2);
  else if (g_MixResolution == MIX_FLOAT)
    CrossFeedFloat(static_cast<float*>(buffer), frames, static_cast<float>(w * 100.0), 2);
}

double SharePlus(double v) { return v >= 0 ? 0.6 + 0.4 * v : 0.6 * (1.0 + v); }
double ShareMinus(double v) { return v >= 0 ? 0.6 * (1.0 - v) : 0.6 - 0.4 * v; }

void ChannelMatrix(void* buffer, LONG frames, double a, double b) {
  const double ll = ShareMinus(a), lr = ShareMinus(b), rl = SharePlus(a), rr = SharePlus(b);
  if (g_MixResolution == MIX_16BIT) {
    const int32_t kll = static_cast<int32_t>(ll * 32767), klr = static_cast<int32_t>(lr * 32767);
    const int32_t krl = static_cast<int32_t>(rl * 32767), krr = static_cast<int32_t>(rr * 32767);
    SHORT* p = static_cast<SHORT*>(buffer);
    for (LONG i = 0; i < frames; ++i) {
      const int64_t l = p[2 * i], r = p[2 * i + 1];
      p[2 * i] = SaturateCounted(((l * kll) >> 15) + ((r * klr) >> 15), g_ClipCountLeft);
      p[2 * i + 1] = SaturateCounted(((l * krl) >> 15) + ((r * krr) >> 15), g_ClipCountRight);
    }
  } else if (g_MixResolution == MIX_FLOAT) {
    float* p = static_cast<float*>(buffer);
    for (LONG i = 0; i < frames; ++i) {
      const float l = p[2 * i], r = p[2 * i + 1];
      p[2 * i] = static_cast<float>(ll * l + lr * r);
      p[2 * i + 1] = static_cast<float>(rl * l + rr * r);
    }
  }
}

void SwapChannels(void* buffer, LONG frames) {
  if (g_MixResolution == MIX_16BIT) {
    SHORT* p = static_cast<SHORT*>(buffer);
    for (LONG i = 0; i < frames; ++i) std::swap(p[2 * i], p[2 * i + 1]);
  } else if (g_MixResolution == MIX_FLOAT) {
    float* p = static_cast<float*>(buffer);
    for (LONG i = 0; i < frames; ++i) std::swap(p[2 * i], p[2 * i + 1]);
  }
}

// Whether [s, e) lies inside the object's body or fade-out region.
bool Covers(const PlayListEntry* o, LONG s, LONG e) {
  const LONG start = o->ple_StartZeit, end = ObjectAudibleEnd(o);
  const LONG fadeIn = std::clamp<LONG>(o->ple_FadeInLength, 0, std::max<LONG>(0, end - start));
  return s >= start + fadeIn && e <= end;
}

}  // namespace

// ---- Object values ----------------------------------------------------------------------------

void GetObjectPanorama(const PlayListEntry* object, float* first, float* second) {
  if (first) *first = object ? object->ple_Pan : 0.0f;
  if (second) *second = object ? object->ple_Width : 0.0f;
}

int SetObjectPanorama(PlayListEntry* object, float first, float second) {
  if (!object) return 0;
  object->ple_Pan = first;
  object->ple_Width = second;
  return 1;
}

LONG ObjectAudibleEnd(const PlayListEntry* o) {
  if (!o) return 0;
  LONG end = o->ple_EndZeit;
  const auto* next = static_cast<const PlayListEntry*>(GetNextListEntry(const_cast<PlayListEntry*>(o)));
  if (next && !(next->ple_Flags & OF_CROSSFADE) && next->ple_StartZeit < end)
    end = std::max(next->ple_StartZeit, o->ple_StartZeit);
  return end;
}

void ResetObjectResamplerState(PlayListEntry* object) {
  if (!object) return;
  if (ObjectResamplerState* s = GetObjectResampler(&object->ple_PlayState)) {
    s->ors_Started = 0;
    s->ors_SourceFrame = -1;
  }
}

void FreeObjectRenderBuffers() {
  if (gTemp) MyGlobalFree(gTemp, gTempBytes, kTempBufferClass);
  gTemp = nullptr;
  gTempBytes = 0;
}

// ---- Reading ------------------------------------------------------------------------------------

int ReadObjectSource(ProjektInfo* project, PlayListEntry* object, SampleInfo* track, SampleInfo* source, LONG samples,
                     void* buffer, LONGLONG position, LONG bufferOffset, LONG arrangementPosition, int toFloat) {
  if (!source || !buffer || samples < 1) return samples == 0;
  if (position < 0 || position + samples > source->si_Length) return 0;
  const LONG outSize = toFloat ? 4 : 2;
  BYTE* out = static_cast<BYTE*>(buffer) + static_cast<size_t>(bufferOffset) * outSize;
  const LONG type = source->si_BytesPerSample;
  if (type != 1 && type != 2 && type != 4) return 0;
  // Memory sources: block by block.
  if (!(source->si_Flags & SI_FILE)) {
    auto* be = FirstEntry<BlockEntry>(&source->si_Blocks);
    while (be && be->be_End <= position) be = NextEntry(be);
    LONG done = 0;
    while (done < samples) {
      if (!be || !be->be_Memory || position < be->be_First) return 0;
      const LONG n = static_cast<LONG>(std::min<LONGLONG>(samples - done, be->be_End - position));
      if (n <= 0) return 0;
      ConvertSourceSamples(source, out, be->be_Memory, n, done, static_cast<LONG>(position - be->be_First), 0,
                           toFloat ? 0 : 1);
      done += n;
      position += n;
      be = NextEntry(be);
    }
    return 1;
  }
  // File sources through the sample file, or the read-ahead: a source that
  // the running read-ahead serves is never read from its file here (this is
  // the playback thread), and what it has not read in time plays silence.
  const LONG fileType = source->si_FileBytesPerSample > 0 ? source->si_FileBytesPerSample : type;
  const LONGLONG at = position * fileType;
  const LONG channels = source->si_Channels == 2 ? 2 : 1;
  const bool served = object && object->ple_SI == source && ReadAheadServes(project, object);
  const bool whole = samples % channels == 0 && position / channels <= 0x7FFFFFFF;
  auto silence = [&] {
    std::memset(out, 0, static_cast<size_t>(samples) * outSize);
    WakeCacheThread();
    return 1;
  };
  if (fileType == 3 || (type == 4 && !toFloat)) {
    const LONG bytes = samples * fileType;
    BYTE* temp = TempBuffer(bytes);
    // Without the temporary buffer the piece is skipped.
    if (!temp) return 1;
    const bool cached = served && whole &&
                        ReadFromCache(project, track, source, static_cast<LONG>(position / channels),
                                      samples / channels, temp, arrangementPosition, CACHE_FORMAT_RAW);
    if (served && !cached) return silence();
    if (!cached && !ReadSampleData(source, temp, bytes, at)) return 0;
    if (fileType == 4) {
      FloatToPcm16Dither(reinterpret_cast<SHORT*>(out), reinterpret_cast<const float*>(temp), samples);
    } else {
      for (LONG i = 0; i < samples; ++i) {
        const BYTE* b = temp + 3 * static_cast<size_t>(i);
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) << 8 | static_cast<uint32_t>(b[1]) << 16 |
                                               static_cast<uint32_t>(b[2]) << 24) >> 8;
        if (toFloat)
          reinterpret_cast<float*>(out)[i] = v * (1.0f / 8388608.0f);
        else
          reinterpret_cast<SHORT*>(out)[i] = static_cast<SHORT>(v >> 8);
      }
    }
    return 1;
  }
  if (fileType != type) return 0;
  // Read straight into the span (from the read-ahead cache when it holds
  // every frame), then converted in place (backwards).
  // 16-bit samples for the float engine are converted as they leave the cache.
  const bool floats = toFloat && type == 2;
  const bool cached = project && project->pi_Type == PROJECT_VIP && whole &&
                      ReadFromCache(project, track, source, static_cast<LONG>(position / channels), samples / channels,
                                    out, arrangementPosition, floats ? CACHE_FORMAT_FLOAT : CACHE_FORMAT_RAW);
  if (cached && floats) return 1;
  if (served && !cached) return silence();
  if (!cached && !ReadSampleData(source, out, samples * type, at)) return 0;
  ConvertSourceSamples(source, out, out, samples, 0, 0, type == 1 ? 1 : 0, toFloat ? 0 : 1);
  return 1;
}

int ReadObjectFrames(EffectPull* pull) {
  ObjectPullRecord* r = RecordOf(pull);
  if (!r || !r->opr_Object) return 0;
  const LONG format = pull->ep_Format;
  const LONG frameBytes = FrameBytes(format);
  if (frameBytes == 0) return -1;
  const LONG frames = pull->ep_Bytes / frameBytes;
  BYTE* out = static_cast<BYTE*>(pull->ep_Buffer);
  if (!out || frames < 1) return 1;
  PlayListEntry* o = r->opr_Object;
  SampleInfo* src = o->ple_SI;
  // The "Beat" entries of the previous read go back to their pool.
  const bool beats = Stretched(o);
  if (beats) FreeBeatEntries(r);
  if (!r->opr_PositionSet) {
    r->opr_SourcePosition = SourceFrameAt(o, r->opr_ObjectPosition);
    r->opr_PositionSet = 1;
  }
  if (!src || !r->opr_ReadSource) {
    ClearBytes(out, frames, frameBytes);
    r->opr_SourcePosition += frames;
    return 1;
  }
  const bool toFloat = format == FRAMES_FLOAT;
  const LONG channels = SourceChannels(src);
  const LONGLONG end = SourceFrames(src);
  const bool loop = (o->ple_Flags & OF_LOOP) && o->ple_LoopEnd > o->ple_LoopStart && o->ple_LoopStart >= 0;
  const LONGLONG loopStart = o->ple_LoopStart, loopEnd = std::min<LONGLONG>(o->ple_LoopEnd, end);
  LONGLONG pos = r->opr_SourcePosition;
  LONG done = 0;
  while (done < frames) {
    const LONG left = frames - done;
    if (pos < 0) {
      // Before the source: silence.
      const LONG k = static_cast<LONG>(std::min<LONGLONG>(left, -pos));
      ClearBytes(out + static_cast<size_t>(done) * frameBytes, k, frameBytes);
      done += k;
      pos += k;
      continue;
    }
    LONGLONG limit = end;
    if (loop && loopEnd > loopStart) {
      if (pos >= loopStart) pos = loopStart + (pos - loopStart) % (loopEnd - loopStart);
      limit = pos < loopStart ? loopStart : loopEnd;
    }
    const LONG n = static_cast<LONG>(std::min<LONGLONG>(left, limit - pos));
    if (n <= 0) {
      // Past the end of the source: the rest is silence, and a beat where
      // the source ends.
      ClearBytes(out + static_cast<size_t>(done) * frameBytes, left, frameBytes);
      if (beats) AddBeatEntry(r, done);
      pos += left;
      break;
    }
    if (beats) CopyBeatMarkers(r, o->ple_PI, pos, n, done);
    BYTE* piece = out + static_cast<size_t>(done) * frameBytes;
    if (!ReadObjectSource(ProjectOf(r->opr_Unit), o, r->opr_Track, src, n * channels, piece, pos * channels, 0,
                          r->opr_ObjectPosition + done, toFloat))
      return 0;
    if (channels == 1) {
      if (toFloat)
        Widen(reinterpret_cast<float*>(piece), n);
      else
        Widen(reinterpret_cast<SHORT*>(piece), n);
    }
    done += n;
    pos += n;
  }
  r->opr_SourcePosition = pos;
  return 1;
}

int PullObjectThroughEffects(EffectPull* pull) {
  ObjectPullRecord* r = RecordOf(pull);
  if (!r) return 0;
  const LONG format = pull->ep_Format;
  const LONG frameBytes = FrameBytes(format);
  if (frameBytes == 0) return -1;
  const LONG frames = pull->ep_Bytes / frameBytes;
  r->opr_Source16 = r->opr_Object && r->opr_Object->ple_SI && r->opr_Object->ple_SI->si_BytesPerSample <= 2;
  r->opr_FloatOutput = format == FRAMES_FLOAT;
  int result;
  if (r->opr_Object && ResamplerActive(r->opr_Object)) {
    result = RunResampler(r, pull->ep_Buffer, frames, format);
  } else {
    result = ReadObjectFrames(pull);
    r->opr_ObjectPosition += frames;
  }
  pull->ep_Format = format;
  return result;
}

// ---- Spans --------------------------------------------------------------------------------------

int RenderObjectSpan(AudioOutUnit* unit, RenderRequest* request, PlayListEntry* o, SampleInfo* track, void* buffer,
                     LONG frames, LONG position, int readSource) {
  ProjektInfo* project = ProjectOf(unit);
  if (!project || !o || !buffer || frames < 1) return project ? 1 : 0;
  const LONG format = MixFormat();
  const LONG frameBytes = FrameBytes(format);
  ObjectPullRecord rec{};
  InitBeatEntries(&rec);
  rec.opr_Unit = unit;
  rec.opr_Request = request;
  rec.opr_Object = o;
  rec.opr_Track = track;
  rec.opr_ObjectPosition = position;
  rec.opr_ReadSource = readSource;
  rec.opr_SourceEnd = SourceFrames(o->ple_SI);
  rec.opr_Pull.ep_Format = format;
  rec.opr_Pull.ep_Forward = 1;
  int ok = 1;
  CAudioEffChain* chain = AnyChainEffectOn(o->ple_FXChains, o->ple_FXChainCount) ? FirstChain(o->ple_FXChains, o->ple_FXChainCount)
                                                                               : nullptr;
  if (chain) {
    if (chain->FillAudioBufferAsynchron(buffer, static_cast<DWORD>(frames * frameBytes), &rec.opr_Pull, PULL_OBJECT_SOURCE,
                                        std::max<LONG>(position, 0), format, format, PullObjectThroughEffects) != 0)
      ok = 0;
  } else if (ResamplerActive(o)) {
    ok = RunResampler(&rec, buffer, frames, format);
  } else {
    rec.opr_Pull.ep_Buffer = buffer;
    rec.opr_Pull.ep_Bytes = frames * frameBytes;
    ok = ReadObjectFrames(&rec.opr_Pull) > 0;
  }
  FreeBeatEntries(&rec);
  if (!ok) return 0;
  // The channel stages.
  DWORD& state = o->ple_KindFlags;
  bool silent = IsSilentBuffer(buffer, 2, 0, frames, 0);
  if (!silent) state &= ~static_cast<DWORD>(OBJ_SILENT);
  const DWORD a = o->ple_Flags;
  if (!(a & OBJ_NO_CHANNEL_STAGES) && !silent) {
    if (((a & OF_MUTE_LEFT) && (a & OF_MUTE_RIGHT)) || (state & OBJ_MUTED)) {
      ClearBytes(buffer, frames, frameBytes);
    } else {
      // The project's channel mutes apply to a virtual project that stands for a wave project.
      DWORD word = 0;
      if ((project->pi_Status & PS_STANDS_FOR_WAVE) && unit && unit->pu_Words) word = unit->pu_Words->pw_ChannelWord;
      if ((a & OF_MUTE_LEFT) || (word & PW_MUTE_LEFT)) ClearChannel(buffer, 0, frames, 4);
      if ((a & OF_MUTE_RIGHT) || (word & PW_MUTE_RIGHT)) ClearChannel(buffer, 1, frames, 4);
      const LONG headroom = request ? request->rr_Headroom : 0;
      if (g_MixResolution == MIX_FLOAT && headroom != 0)
        ScaleVolumeFloat(static_cast<float*>(buffer), frames * 2,
                         static_cast<float>(65535.0 * std::pow(10.0, -0.3 * headroom)));
      ApplyObjectCodes(o, buffer, frames, 2, kObjectCodes);
    }
  }
  silent = IsSilentBuffer(buffer, 2, 0, frames, 0);
  if (silent)
    state |= OBJ_SILENT;
  else
    state &= ~static_cast<DWORD>(OBJ_SILENT);
  return 1;
}

// ---- Fades and codes --------------------------------------------------------------------------------

void ApplyObjectFadeIn(void* buffer, const PlayListEntry* o, LONG fadeLength, LONG fadePosition, LONG frames) {
  if (!buffer || !o || fadeLength < 1 || frames < 1) return;
  const double g = std::clamp<LONG>(o->ple_Volume, 0, kMaxObjectVolume);
  const LONG k = std::clamp<LONG>(o->ple_FadeInShape, -100, 100);
  const double l2 = 2.0 * fadeLength, t0 = 2.0 * fadePosition;
  if (o->ple_Flags & OF_FADE_IN_COSINE) {
    const float pi = kFadePi;
    ApplyGains(buffer, frames * 2, [&](LONG i) {
      const double t = t0 + i;
      return static_cast<float>(g / 65535.0 *
                                ((k / 200.0) * (1.0 - std::cos(pi * t / l2)) + (1.0 - k / 100.0) * t / l2));
    });
    return;
  }
  CurvedFade(buffer, frames * 2, t0, l2, 0.0, g, k, true);
}

void ApplyObjectFadeOut(void* buffer, const PlayListEntry* o, LONG fadeLength, LONG fadePosition, LONG frames) {
  if (!buffer || !o || fadeLength < 1 || frames < 1) return;
  const double g = std::clamp<LONG>(o->ple_Volume, 0, kMaxObjectVolume);
  const LONG k = std::clamp<LONG>(o->ple_FadeOutShape, -100, 100);
  const double l2 = 2.0 * fadeLength, t0 = 2.0 * fadePosition;
  if (o->ple_Flags & OF_FADE_OUT_COSINE) {
    const float pi = kFadePi;
    ApplyGains(buffer, frames * 2, [&](LONG i) {
      const double t = t0 + i;
      return static_cast<float>(g / 65535.0 *
                                ((k / 200.0) * (1.0 + std::cos(pi * t / l2)) + (1.0 - k / 100.0) * (l2 - t) / l2));
    });
    return;
  }
  CurvedFade(buffer, frames * 2, t0, l2, g, 0.0, k, false);
}

void ApplyObjectCodes(PlayListEntry* o, void* buffer, LONG frames, LONG channels, const char* codes) {
  if (!o || !buffer || frames < 1 || !codes) return;
  const bool isFloat = g_MixResolution == MIX_FLOAT;
  for (const char* c = codes; *c; ++c) {
    if (*c == MIX_DYNAMICS) {
      // The object's own dynamics, while switched on and set to change the signal.
      DynamicsBlock* d = &o->ple_Dynamics;
      if (channels != 2 || !(o->ple_Flags2 & OBJECT_DYNAMICS_ON) || !IsDynamicsActive(d, 0)) continue;
      if (d->db_WindowLength < 1) PrepareDynamicsState(d);
      if (isFloat)
        ProcessDynamicsFloatStereo(d, static_cast<float*>(buffer), frames);
      else
        ProcessDynamics16Stereo(d, static_cast<SHORT*>(buffer), frames);
      continue;
    }
    if (*c == MIX_EQ) {
      // The object's own four-band equalizer while switched on.
      if (channels != 2 || !(o->ple_Flags2 & OBJECT_EQ_ON)) continue;
      EnsureObjectEqFilters(o, 0);
      if (isFloat)
        ProcessEqFloat(o->ple_Eq, o->ple_EqFilter, static_cast<float*>(buffer), frames, 2);
      else
        ProcessEq16(o->ple_Eq, o->ple_EqFilter, static_cast<SHORT*>(buffer), frames, 2);
      continue;
    }
    if (*c == 'F') {
      // The object's plug-in chain: no plug-in graph can be built on this
      // system, so an object never holds one to run.
      continue;
    }
    if (*c != 'K' || channels != 2) continue;
    const DWORD a = o->ple_Flags;
    if (a & OBJ_SWAP_CHANNELS) SwapChannels(buffer, frames);
    float x = 0.0f, w = 0.0f;
    GetObjectPanorama(o, &x, &w);
    if (a & OBJ_PAN_LAW) {
      ScaleSide(buffer, 0, frames, x >= 0 ? 0.6 * (1.0 - x) : 0.6 - 0.4 * x);
      ScaleSide(buffer, 1, frames, x >= 0 ? 0.6 + 0.4 * x : 0.6 * (1.0 + x));
      CrossFeed(buffer, frames, -w);
    } else if (a & OBJ_CHANNEL_MATRIX) {
      if (!(x == -1.0f && w == 1.0f)) ChannelMatrix(buffer, frames, x, w);
    } else if (o->ple_Flags2 & OBJ_CHANNEL_GAINS) {
      if (x != 0.0f) ScaleSide(buffer, 0, frames, 1.0 + x);
      if (w != 0.0f) ScaleSide(buffer, 1, frames, 1.0 + w);
    } else {
      CrossFeed(buffer, frames, w);
      if (x > 0.0f)
        ScaleSide(buffer, 0, frames, 1.0 - x);
      else if (x < 0.0f)
        ScaleSide(buffer, 1, frames, 1.0 + x);
    }
  }
}

// ---- The object over a span ---------------------------------------------------------------------------

int RenderObject(AudioOutUnit* unit, RenderRequest* request, PlayListEntry* o, SampleInfo* track, void* objectBuffer,
                 void* trackBuffer, LONG position, LONG frames, LONG offset) {
  if (!o || !track || !objectBuffer || !trackBuffer || frames < 1) return 1;
  ProjektInfo* project = ProjectOf(unit);
  if (!project) return 0;
  if (o->ple_KindFlags & OBJ_RECORD_TARGET) return 1;
  const bool active = AnyChainEffectOn(o->ple_FXChains, o->ple_FXChainCount) ||
                      (o->ple_FilterGraph && !(o->ple_Flags2 & OBJ_PLUGINS_BYPASSED));
  const LONG start = o->ple_StartZeit;
  const LONG end = ObjectAudibleEnd(o);
  if (end <= start) return 1;
  const bool forward = !request || request->rr_Speed > 0.0;
  LONG tail = 0;
  if (active && forward && g_EffectTailMillis > 0)
    tail = static_cast<LONG>(static_cast<LONGLONG>(project->pi_Rate) * g_EffectTailMillis / 1000);
  const LONG spanEnd = position + frames;
  const LONG fullEnd = end + tail;
  if (spanEnd <= start || position >= fullEnd) return 1;
  const LONG frameBytes = FrameBytes(MixFormat());
  BYTE* obj = static_cast<BYTE*>(objectBuffer) + static_cast<size_t>(offset) * frameBytes;
  BYTE* trk = static_cast<BYTE*>(trackBuffer) + static_cast<size_t>(offset) * frameBytes;
  auto at = [&](BYTE* base, LONG x) { return base + static_cast<size_t>(x - position) * frameBytes; };
  CEffectLock lock;
  const LONG headroom = request ? request->rr_Headroom : 0;
  const LONG a = std::max(start, position), b = std::min(end, spanEnd);
  const LONG length = end - start;
  const LONG fadeIn = std::clamp<LONG>(o->ple_FadeInLength, 0, length);
  const LONG fadeOut = std::clamp<LONG>(o->ple_FadeOutLength, 0, length - fadeIn);
  const LONG fadeInEnd = start + fadeIn, fadeOutStart = end - fadeOut;
  // An object whose one stage covers the whole span while the track takes
  // it in copy mode is rendered straight into the track buffer: the copy
  // would move every sample unchanged (the 16-bit engine shifts by the
  // headroom, so only without one).
  if (request && request->rr_CopyMode && SourceChannels(track) == 2 && a == position && b == spanEnd &&
      (g_MixResolution == MIX_FLOAT || headroom == 0) &&
      ((b <= fadeInEnd) || (a >= fadeInEnd && b <= fadeOutStart) || (a >= fadeOutStart)))
    obj = trk;
  // Into the track: the first segment overwrites it in copy mode when it
  // covers the whole span; otherwise the track span is cleared first.
  auto mix = [&](LONG x0, LONG x1) {
    BOOL copy = 0;
    if (request && request->rr_CopyMode) {
      request->rr_CopyMode = 0;
      if (x0 == position && x1 == spanEnd && SourceChannels(track) == 2) {
        copy = 1;
      } else if (SourceChannels(track) == 2) {
        ClearBytes(trk, frames, frameBytes);
      } else {
        ClearChannel(trk, (track->si_Flags & SI_RIGHT) ? 1 : 0, frames, 4);
      }
    }
    if (copy && obj == trk) return;
    MixIntoTrack(at(obj, x0), at(trk, x0), x1 - x0, track, headroom, copy);
  };
  // 1. The source part.
  if (a < b && !RenderObjectSpan(unit, request, o, track, at(obj, a), b - a, a, 1)) return 0;
  // 2. Fade-in, body, fade-out.
  const DWORD state = o->ple_KindFlags;
  const bool fadesOut = fadeOut != 0 && (track->si_TrackFlags & TF_FADE_OUTS) && !(state & OBJ_NO_FADE_OUT);
  auto clip = [&](LONG x0, LONG x1, LONG* c0, LONG* c1) {
    *c0 = std::max(x0, a);
    *c1 = std::min(x1, b);
    return *c0 < *c1;
  };
  LONG c0, c1;
  if (clip(start, fadeInEnd, &c0, &c1)) {
    if (state & OBJ_NO_FADE_IN)
      ScaleByVolume(at(obj, c0), o, c1 - c0);
    else
      ApplyObjectFadeIn(at(obj, c0), o, fadeIn, c0 - start, c1 - c0);
    mix(c0, c1);
  }
  if (clip(fadeInEnd, fadeOutStart, &c0, &c1)) {
    ScaleByVolume(at(obj, c0), o, c1 - c0);
    mix(c0, c1);
  }
  if (clip(fadeOutStart, end, &c0, &c1)) {
    if (fadesOut)
      ApplyObjectFadeOut(at(obj, c0), o, fadeOut, c0 - fadeOutStart, c1 - c0);
    else
      ScaleByVolume(at(obj, c0), o, c1 - c0);
    mix(c0, c1);
  }
  // 3. The effect tail: silence through the effects behind the end.
  if (tail > 0 && (fadeOut == 0 || !(track->si_TrackFlags & TF_FADE_OUTS))) {
    const LONG t0 = std::max(end, position), t1 = std::min(fullEnd, spanEnd);
    if (t0 < t1) {
      if (!RenderObjectSpan(unit, request, o, track, at(obj, t0), t1 - t0, t0, 0)) return 0;
      ScaleByVolume(at(obj, t0), o, t1 - t0);
      mix(t0, t1);
    }
  }
  // 4. At its end the object's resampler and chains start anew next time.
  if (spanEnd >= fullEnd) {
    ResetObjectResamplerState(o);
    StopChainsLocally(o->ple_FXChains, o->ple_FXChainCount);
  }
  return 1;
}

int CheckObjectInSpan(const PlayListEntry* o, LONG start, LONG end, int copyMode) {
  if (!o || (o->ple_KindFlags & OBJ_SKIP)) return copyMode;
  const LONG s = o->ple_StartZeit, e = ObjectAudibleEnd(o);
  const LONG fadeIn = std::clamp<LONG>(o->ple_FadeInLength, 0, std::max<LONG>(0, e - s));
  // A fade-in or an effect tail in the span needs the track buffer summed.
  if (fadeIn > 0 && s < end && s + fadeIn > start) return 0;
  const bool active = AnyChainEffectOn(o->ple_FXChains, o->ple_FXChainCount) ||
                      (o->ple_FilterGraph && !(o->ple_Flags2 & OBJ_PLUGINS_BYPASSED));
  if (active && g_EffectTailMillis > 0 && e < end && e + 1 > start) return 0;
  if (!(o->ple_Flags & OF_ASYMMETRIC) && Covers(o, start, end)) return 1;
  return copyMode;
}

// ---- "Beat" entries ---------------------------------------------------------------------------

namespace {
bool IsBeatName(const char* name) { return name && host::EqualNoCase(name, "Beat"); }
}  // namespace

void InitBeatEntries(ObjectPullRecord* record) {
  if (record) InitList(&record->opr_Beats, &record->opr_BeatCount);
}

void FreeBeatEntries(ObjectPullRecord* record) {
  if (record && record->opr_BeatCount > 0) FreePlayListEntries(&record->opr_Beats, &record->opr_BeatCount);
}

LONG CountBeatMarkers(ProjektInfo* project) {
  if (!project) return 0;
  LONG n = 0;
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m))
    if (IsBeatName(m->ple_Name)) ++n;
  return n;
}

void AddBeatEntry(ObjectPullRecord* record, LONG position) {
  if (!record) return;
  PlayListEntry* e = CreatePlayListEntry("UniOutp", 3063);
  if (!e) return;
  e->ple_StartZeit = e->ple_EndZeit = position;
  host::CopyBounded(e->ple_Name, sizeof e->ple_Name, "Beat");
  AddListTail(&record->opr_Beats, e, &record->opr_BeatCount);
}

void CopyBeatMarkers(ObjectPullRecord* record, ProjektInfo* source, LONGLONG from, LONG count, LONG target) {
  if (!record || !source || count < 1) return;
  for (auto* m = FirstEntry<PlayListEntry>(&source->pi_Markers); m; m = NextEntry(m))
    if (IsBeatName(m->ple_Name) && m->ple_StartZeit >= from && m->ple_StartZeit < from + count)
      AddBeatEntry(record, static_cast<LONG>(m->ple_StartZeit - from) + target);
}
