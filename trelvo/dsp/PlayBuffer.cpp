/*
 * Fills the buffers of an output unit from a wave project and keeps the play position.
 * FillPlayBuffer first has UpdatePlaySpan settle direction, loop and read position, then
 * FillForward or FillBackward read frames through ReadChannelsAt into one buffer per record, and
 * the result is muted, measured, interleaved, reversed, resampled and mixed to mono in that order.
 * The fills advance the read position while FillPlayBuffer advances the played offset;
 * UpdatePlaySpan compares the two to notice a jump. The loop window, the deferred restart and the
 * history of played positions are shared file state, and the history is used under the list lock.
 */
#include "trelvo/dsp/PlayBuffer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/skin/Visualisation.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"


LONG g_PreRollMillis = 0;
LONG g_PlayAll = 0;
// A one-shot request: UpdatePlaySpan clears it when it moves the read position to the start of the
// span, or to its end when playing backward.
LONG g_BackToStart = 0;
LONG g_PositionHistoryOff = 0;
LONG g_PlaybackEndReached = 0;

namespace {

// The modes in which FillForward ends at the end of the span instead of wrapping. FillBackward
// tests PF_ONCE alone.
constexpr DWORD kStopModeFlags = PF_ONCE | PF_FROM_CUT_START | PF_FROM_CUT_END | PF_TO_CUT_START | PF_TO_CUT_END;

LONG gLoopWindowStart = 0;
LONG gLoopWindowEnd = 0;
// Held while a restart waits. The project may be gone by then, so RunDeferredRestart checks it
// before use.
ProjektInfo* gDeferredRestart = nullptr;

// The position history: a fixed ring, so that the refill never allocates.
PlayedPosition gHistory[kPositionHistorySize];
LONG gHistoryHead = 0;
LONG gHistoryCount = 0;
// Counts output frames, not source frames: RecordPlayedSpan divides each part by the speed before
// adding it.
LONGLONG gHistoryClock = 0;

// The caller holds the list lock. When the ring is full the oldest entry gives way to the new one.
void AppendHistory(LONGLONG clock, LONG position) {
  if (gHistoryCount == kPositionHistorySize) {
    gHistoryHead = (gHistoryHead + 1) % kPositionHistorySize;
    --gHistoryCount;
  }
  gHistory[(gHistoryHead + gHistoryCount) % kPositionHistorySize] = PlayedPosition{clock, position};
  ++gHistoryCount;
}

bool Reversed(const AudioOutUnit* u) { return u->pu_Words && (u->pu_Words->pw_PlayFlags & PF_BACKWARD); }
DWORD ChannelWord(const AudioOutUnit* u) { return u->pu_Words ? u->pu_Words->pw_ChannelWord : 0; }

SampleInfo* RecordOf(AudioOutUnit* u, int i) {
  return u->pu_Readers[i] ? u->pu_Readers[i]->vp_SI : nullptr;
}

// A second reader implies a first: loops over the count use both entries without testing them for
// null.
int RecordCount(const AudioOutUnit* u) { return u->pu_Readers[1] ? 2 : (u->pu_Readers[0] ? 1 : 0); }

LONG Interleave(const SampleInfo* si) { return si && si->si_Channels == 2 ? 2 : 1; }

// Bytes of one sample in the unit's format: 3 packed 24-bit, else 2.
LONG SampleBytes(const AudioOutUnit* u) { return u->pu_OutputFormat == OUTPUT_PCM24 ? 3 : 2; }

// The frames a channel buffer holds (with its margin: a varispeed fill at
// twice the speed reads one frame more than two buffers).
LONG ChannelBufferFrames(const AudioOutUnit* u, int i, const SampleInfo* si) {
  return (u->pu_ChannelBufferBytes[i] + kBufferMargin) / (SampleBytes(u) * Interleave(si));
}

inline LONG Get24(const BYTE* p) {
  // The three bytes go to the top of the word so that the shift back down extends the sign: FF FF
  // FF gives -1.
  return static_cast<LONG>(static_cast<DWORD>(p[0]) << 8 | static_cast<DWORD>(p[1]) << 16 |
                           static_cast<DWORD>(p[2]) << 24) >>
         8;
}
inline void Put24(BYTE* p, LONG v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
}
// Sample i of a buffer in the unit's format, and its store.
inline LONG GetSampleAt(const BYTE* b, LONGLONG i, LONG size) {
  if (size == 3) return Get24(b + 3 * i);
  SHORT v;
  std::memcpy(&v, b + 2 * i, 2);
  return v;
}
inline void PutSampleAt(BYTE* b, LONGLONG i, LONG size, LONG v) {
  // Stores the low bytes without clipping, so the caller has to keep the value in the range of the
  // format.
  if (size == 3) {
    Put24(b + 3 * i, v);
    return;
  }
  const SHORT s = static_cast<SHORT>(v);
  std::memcpy(b + 2 * i, &s, 2);
}

// The speed as the fill uses it: cut down to a multiple of 1/65536 and held
// to the range the work buffers are made for.
double FillSpeed(const AudioOutUnit* u) {
  // A speed below 1/65536 becomes 0, which ResampleUnitFrames treats as standing still.
  double s = std::trunc(u->pu_UnitSpeed * 65536.0) / 65536.0;
  if (s > 2.0) s = 2.0;
  if (s < -2.0) s = -2.0;
  return s;
}

bool IsVarispeed(double s) {
  // After the cut to 1/65536 steps, exactly 1 and -1 pass as normal speed, since the next step
  // down is about 0.999985. Normal backward play needs no resampling, just the reversal.
  double a = std::fabs(s);
  return a < 0.99999 || a > 1.00001;
}

// The type is the number of bytes per sample. Fewer significant bits are shifted up to full scale:
// a 12-bit 1000 becomes 16000. 8-bit file data is unsigned around 128, so byte 200 gives 72 x 256
// = 18432, while 8-bit page data is signed already. Other types leave the target untouched.
void ConvertTo16(const BYTE* from, LONG type, LONG bits, SHORT* to, LONG count, bool fileData) {
  if (type == 2) {
    if (bits >= 16 || bits <= 0) {
      std::memcpy(to, from, static_cast<size_t>(count) * 2);
    } else {
      const SHORT* s = reinterpret_cast<const SHORT*>(from);
      for (LONG i = 0; i < count; ++i) to[i] = static_cast<SHORT>(s[i] << (16 - bits));
    }
  } else if (type == 1) {
    const int shift = bits > 0 && bits < 16 ? 16 - bits : 8;
    for (LONG i = 0; i < count; ++i) {
      LONG v = fileData ? static_cast<LONG>(from[i]) - 128 : static_cast<LONG>(static_cast<signed char>(from[i]));
      to[i] = static_cast<SHORT>(v * (1 << shift));
    }
  }
}

// 8-bit and 16-bit data into the unit's format: 16-bit samples as above; a
// packed 24-bit unit takes the 16-bit value with a zero low byte.
void ConvertToUnit(const BYTE* from, LONG type, LONG bits, BYTE* to, LONG count, bool fileData, LONG size) {
  if (size == 2) {
    ConvertTo16(from, type, bits, reinterpret_cast<SHORT*>(to), count, fileData);
    return;
  }
  if (type == 2 && (bits >= 16 || bits <= 0)) {
    Convert16To24Bit(to, reinterpret_cast<const SHORT*>(from), 0, 0, count);
    return;
  }
  // In steps that fit a small stack block, so the fill allocates nothing.
  constexpr LONG kBlock = 256;
  SHORT block[kBlock];
  for (LONG done = 0; done < count;) {
    const LONG n = count - done < kBlock ? count - done : kBlock;
    // The source advances by bytes, done x type, while the 24-bit conversion takes its target
    // offset in samples.
    ConvertTo16(from + static_cast<LONGLONG>(done) * type, type, bits, block, n, fileData);
    Convert16To24Bit(to, block, done, 0, n);
    done += n;
  }
}

// Reads `frames` frames at `position` of every played record into the
// channel buffers at frame `at`. 0 when a page is missing or the request
// does not fit.
int ReadChannelsAt(AudioOutUnit* u, LONG position, LONG frames, LONG at) {
  if (frames <= 0) return 1;
  const LONG ss = SampleBytes(u);
  for (int i = 0; i < RecordCount(u); ++i) {
    VPointer* p = u->pu_Readers[i];
    SampleInfo* si = p->vp_SI;
    const LONG c = Interleave(si);
    // Checked for each record, because an interleaved record holds half as many frames in the same
    // number of bytes.
    if (at < 0 || at + frames > ChannelBufferFrames(u, i, si)) return 0;
    const LONGLONG first = static_cast<LONGLONG>(position) * c;
    LONG samples = frames * c;
    if (position < 0 || first + samples > si->si_Length) return 0;
    BYTE* out = u->pu_ChannelBuffers[i] + static_cast<LONGLONG>(at) * c * ss;
    // These records are read from the file and not through the page pointer, so count and offset
    // are in bytes of the file's own sample size and the data then counts as file data in the
    // conversion.
    if (si->si_Flags2 & SF2_DIRECT_READ) {
      const LONG size = si->si_FileBytesPerSample > 0 ? si->si_FileBytesPerSample : si->si_BytesPerSample;
      if ((size != 1 && size != 2) || !u->pu_DirectBuffer || samples * size > u->pu_DirectBufferBytes) return 0;
      if (!ReadSampleData(si, u->pu_DirectBuffer, samples * size, first * size)) return 0;
      ConvertToUnit(u->pu_DirectBuffer, size, si->si_Bits, out, samples, true, ss);
      continue;
    }
    // pu_ReaderAt holds the sample at which the page pointer stands, or -1 when that is not known.
    // A read that continues the last one skips the move.
    if (u->pu_ReaderAt[i] != first) {
      if (!MovePointer(p, first)) {
        u->pu_ReaderAt[i] = -1;
        return 0;
      }
    }
    // Marked unknown while the pointer is in motion, so a return from the loop below forces a move
    // at the next read.
    u->pu_ReaderAt[i] = -1;
    const LONG type = p->vp_Type;
    while (samples > 0) {
      if (p->vp_Current >= p->vp_BlockEnd && !NextPage(p)) return 0;
      if (p->vp_Failed) return 0;
      // Takes what the current page still holds. For 1000 samples with 300 left in the page, 300
      // are copied, NextPage is called, and the other 700 follow from there if that page has them.
      LONG avail = static_cast<LONG>((p->vp_BlockEnd - p->vp_Current) / type);
      LONG k = avail < samples ? avail : samples;
      if (k <= 0) return 0;
      if (type == 4 && ss == 3) {
        FloatToPcm24Dither(out, reinterpret_cast<const float*>(p->vp_Current), 0, 0, k);
      } else if (type == 4) {
        FloatToPcm16Dither(reinterpret_cast<SHORT*>(out), reinterpret_cast<const float*>(p->vp_Current), k);
      } else {
        ConvertToUnit(p->vp_Current, type, si->si_Bits, out, k, false, ss);
      }
      out += static_cast<LONGLONG>(k) * ss;
      p->vp_Current += static_cast<LONGLONG>(k) * type;
      samples -= k;
    }
    u->pu_ReaderAt[i] = first + frames * c;
  }
  return 1;
}

void SilenceChannelsAt(AudioOutUnit* u, LONG at, LONG frames) {
  if (frames <= 0) return;
  const LONG ss = SampleBytes(u);
  for (int i = 0; i < RecordCount(u); ++i) {
    const LONG c = Interleave(RecordOf(u, i));
    std::memset(u->pu_ChannelBuffers[i] + static_cast<LONGLONG>(at) * c * ss, 0, static_cast<size_t>(frames) * c * ss);
  }
}

// What became audible: cut into parts and appended to the position history.
void RecordPlayedSpan(AudioOutUnit* u, LONG position, LONG frames) {
  if (!u->pu_Handle || frames < 5 || g_PositionHistoryOff) return;
  const double a = std::fabs(FillSpeed(u));
  const LONG direction = Reversed(u) ? -1 : 1;
  CListLock lock;
  if (!lock.IsHeld()) return;
  // Near standstill, or while the mouse tracks, a single entry is made at the current clock, which
  // also avoids dividing by a tiny speed.
  if (a <= 0.05 || IsViewMouseTracking()) {
    AppendHistory(gHistoryClock, position);
    return;
  }
  LONG parts = 1, recorded = 0;
  if (frames > 99) {
    parts = 16;
    // At low speeds only the first parts of the span are recorded. 1600 frames at speed 2 give 16
    // entries, 100 source frames and 50 clock frames apart; at speed 0.15 the first 8 are kept.
    recorded = a > 0.2 ? 16 : (a > 0.1 ? 8 : 4);
  } else {
    recorded = a > 0.2 ? 1 : 0;
  }
  const LONG part = frames / parts;
  for (LONG i = 0; i < recorded; ++i) {
    gHistoryClock += static_cast<LONGLONG>(part / a);
    position += direction * part;
    AppendHistory(gHistoryClock, position);
  }
}

// Reads at the read position and records the span.
int ReadAll(AudioOutUnit* u, LONG frames) {
  if (!ReadChannelsAt(u, u->pu_ReadPosition, frames, u->pu_WriteOffset)) return 0;
  RecordPlayedSpan(u, u->pu_ReadPosition, frames);
  // Only the write offset moves here. The caller advances the read position after the call,
  // because the history needs the old one.
  u->pu_WriteOffset += frames;
  return 1;
}

// Call it once the read position stands at the end, as that becomes pu_PlayEnd. An end state other
// than END_PLAYING is kept.
void MarkEnd(AudioOutUnit* u) {
  u->pu_EndReached = 1;
  g_PlaybackEndReached = 1;
  if (u->pu_EndState == END_PLAYING) u->pu_EndState = END_RENDERED;
  u->pu_PlayEnd = u->pu_ReadPosition;
}

// 0 failed, 1 done, 2 the fill stayed inside the loop.
int FillForward(AudioOutUnit* u) {
  for (;;) {
    const LONG rest = u->pu_FramesToRead - u->pu_WriteOffset;
    if (u->pu_EndReached) {
      SilenceChannelsAt(u, u->pu_WriteOffset, rest);
      u->pu_WriteOffset = u->pu_FramesToRead;
      return 1;
    }
    if (rest <= 0) return 1;
    // The whole rest lies inside the loop. Result 2 tells FillPlayBuffer that the read position
    // may be corrected by a plain add or subtract under varispeed.
    if (static_cast<LONGLONG>(u->pu_ReadPosition) + rest <= u->pu_LoopEnd) {
      if (!ReadAll(u, rest)) return 0;
      u->pu_ReadPosition += rest;
      return 2;
    }
    LONG upToEnd = u->pu_LoopEnd - u->pu_ReadPosition;
    if (upToEnd > 0) {
      if (!ReadAll(u, upToEnd)) return 0;
      u->pu_ReadPosition += upToEnd;
    }
    if (u->pu_PlayFlags & PF_INTO_LOOP) {
      // The lead-in is over. With the flag gone, UpdatePlaySpan computes the real loop, whose
      // bounds are used from here on.
      u->pu_PlayFlags &= ~static_cast<DWORD>(PF_INTO_LOOP);
      int restarted = 0;
      UpdatePlaySpan(u, &restarted);
    }
    if (u->pu_PlayFlags & PF_OVER_CUT) {
      // -1 lies outside every span, so UpdatePlaySpan puts the position at the start of the new
      // one, behind the cut. PF_FROM_CUT_END is a stop mode, so that piece then plays once.
      u->pu_ReadPosition = -1;
      u->pu_PlayFlags = PF_FROM_CUT_END;
      int restarted = 0;
      UpdatePlaySpan(u, &restarted);
      continue;
    }
    if (u->pu_PlayFlags & kStopModeFlags) {
      MarkEnd(u);
      // Goes round again so that the branch at the top pads the rest of the buffer with silence.
      continue;
    }
    const LONG loop = u->pu_LoopEnd - u->pu_LoopStart;
    // An empty loop would deliver no frames and keep this going forever, so it counts as the end.
    if (loop <= 0) {
      MarkEnd(u);
      continue;
    }
    u->pu_ReadPosition = u->pu_LoopStart;
    const LONG left = u->pu_FramesToRead - u->pu_WriteOffset;
    if (left >= loop) {
      // One pass is read, then copied forward onto itself until the buffer is full.
      const LONG from = u->pu_WriteOffset;
      if (!ReadAll(u, loop)) return 0;
      const LONG ss = SampleBytes(u);
      for (int i = 0; i < RecordCount(u); ++i) {
        const LONGLONG frameBytes = Interleave(RecordOf(u, i)) * ss;
        BYTE* b = u->pu_ChannelBuffers[i];
        const LONGLONG end = static_cast<LONGLONG>(u->pu_FramesToRead) * frameBytes;
        const LONGLONG back = static_cast<LONGLONG>(loop) * frameBytes;
        // The ascending byte copy relies on the overlap: each byte comes from one pass earlier,
        // which may itself just have been copied. A block copy would not repeat the pass.
        for (LONGLONG x = static_cast<LONGLONG>(from + loop) * frameBytes; x < end; ++x) b[x] = b[x - back];
      }
      const LONG loops = left / loop;
      // With a loop of 100 and 350 frames left, 3 whole passes fit and the next read starts 50
      // frames into the loop.
      u->pu_ReadPosition = u->pu_LoopStart + left - loops * loop;
      u->pu_WriteOffset = u->pu_FramesToRead;
      return 1;
    }
    if (!ReadAll(u, left)) return 0;
    u->pu_ReadPosition += left;
    return 1;
  }
}

// The buffer is filled in ascending order and reversed afterwards: the
// frames nearest the read position lie at its end.
int FillBackward(AudioOutUnit* u) {
  const LONG total = u->pu_FramesToRead;
  if (u->pu_EndReached) {
    SilenceChannelsAt(u, 0, total);
    u->pu_WriteOffset = total;
    return 1;
  }
  LONG P = u->pu_ReadPosition;
  if (P - u->pu_LoopStart >= total) {
    P -= total;
    if (!ReadChannelsAt(u, P, total, 0)) return 0;
    RecordPlayedSpan(u, u->pu_ReadPosition, total);
    u->pu_ReadPosition = P;
    u->pu_WriteOffset = total;
    return 2;
  }
  LONG r = total;
  // The frames left above the loop start go to the end of the buffer, which sounds first after the
  // reversal. For a loop of 0 to 1000, position 100 and 300 frames wanted, frames 0 to 99 land at
  // 200 to 299 and frames 800 to 999 at 0 to 199.
  LONG n = P - u->pu_LoopStart;
  if (n > 0) {
    if (!ReadChannelsAt(u, u->pu_LoopStart, n, r - n)) return 0;
    RecordPlayedSpan(u, P, n);
    r -= n;
  }
  P = u->pu_LoopStart;
  if (u->pu_PlayFlags & PF_ONCE) {
    u->pu_ReadPosition = P;
    MarkEnd(u);
    // Silence goes to the front of the buffer, since the reversal turns that into its end.
    SilenceChannelsAt(u, 0, r);
  } else {
    const LONG loop = u->pu_LoopEnd - u->pu_LoopStart;
    if (loop <= 0) {
      u->pu_ReadPosition = P;
      MarkEnd(u);
      SilenceChannelsAt(u, 0, r);
    } else {
      P = u->pu_LoopEnd;
      while (r > 0) {
        LONG k = P - u->pu_LoopStart < r ? P - u->pu_LoopStart : r;
        if (!ReadChannelsAt(u, P - k, k, r - k)) return 0;
        RecordPlayedSpan(u, P, k);
        r -= k;
        P -= k;
        // Going backward, the loop start and the loop end are the same point; taking the end makes
        // the next block non-empty.
        if (P <= u->pu_LoopStart) P = u->pu_LoopEnd;
      }
      u->pu_ReadPosition = P;
    }
  }
  u->pu_WriteOffset = total;
  if (u->pu_PlayFlags & PF_INTO_LOOP) {
    u->pu_PlayFlags &= ~static_cast<DWORD>(PF_INTO_LOOP);
    int restarted = 0;
    UpdatePlaySpan(u, &restarted);
  }
  return 1;
}

// Resamples `inFrames` read frames into `outFrames` output frames at the
// speed; the unit's stream keeps the fraction and the last frames between
// buffers. Returns the input frames consumed.
LONG ResampleUnitFrames(AudioOutUnit* u, BYTE* out, const BYTE* in, LONG outFrames, double speed, LONG channels) {
  const LinearResampler& r = u->pu_Resample;
  const LONG ss = SampleBytes(u);
  // The step is in 16.16 fixed point: speed 1.5 gives 98304.
  const LONG step = static_cast<LONG>(std::fabs(speed) * 65536.0);
  if (step <= 0) {
    // Standing still: the last frame is held.
    for (LONG f = 0; f < outFrames; ++f)
      for (LONG c = 0; c < channels; ++c) PutSampleAt(out, static_cast<LONGLONG>(f) * channels + c, ss, r.lr_Current[c]);
    return 0;
  }
  if (ss == 3) return ResampleUnit24(u, out, in, outFrames * channels, speed, channels);
  return ResampleUnit16(u, reinterpret_cast<SHORT*>(out), reinterpret_cast<const SHORT*>(in), outFrames * channels,
                        speed, channels);
}

}  // namespace

int PlaySpeedStep(AudioOutUnit* unit, int* directionChanged) {
  if (directionChanged) *directionChanged = 0;
  if (!unit) return 0;
  if (unit->pu_IgnoreSpeed) return 1;
  auto sign = [](double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); };
  const double old = unit->pu_UnitSpeed;
  const double now = GetPlaySpeed();
  unit->pu_UnitSpeed = now;
  // Zero counts as a sign of its own, so stopping and starting again both raise the flag.
  // UpdatePlaySpan acts on it only when the new speed is not zero.
  if (sign(old) != sign(now)) {
    unit->pu_DirectionChange = 1;
    if (directionChanged) *directionChanged = 1;
  }
  return 1;
}

void ComputePlaySpan(ProjektInfo* project, LONG a, LONG b, DWORD flags, LONG* start, LONG* end) {
  if (!project || !start || !end) return;
  const LONG length = project->pi_Length;
  const LONG rate = project->pi_Rate > 0 ? project->pi_Rate : 44100;
  // Multiplied in 64 bits, as 60000 ms at 48000 already exceeds 32 bits. 2000 ms at 44100 give
  // 88200 frames.
  const LONG d = static_cast<LONG>(static_cast<LONGLONG>(g_PreRollMillis) * rate / 1000);
  const LONG lo = a < b ? a : b, hi = a < b ? b : a;
  auto limited = [&](LONG v) { return v > length ? length : v; };
  // Without a matching flag the span is the range itself. The tests below run in order of
  // precedence, and the first match decides. An empty range comes back as start equal to end,
  // which UpdatePlaySpan widens.
  LONG s = lo, e = hi;
  if ((flags & PF_INTO_LOOP) && (flags & PF_BACKWARD)) {
    s = hi;
    e = length;
  } else if (flags & PF_INTO_LOOP) {
    // Leads from the start of the loop window to the nearest range edge that is not before it. If
    // both edges lie before the window, it plays from 0 to the lower edge.
    s = gLoopWindowStart;
    if (lo >= s)
      e = lo;
    else if (hi >= s)
      e = hi;
    else {
      s = 0;
      e = lo;
    }
  } else if (flags & 0x1) {
    s = 0;
    e = length;
  } else if (flags & PF_FROM_CUT_START) {
    s = a;
    e = limited(a + d);
  } else if (flags & PF_FROM_CUT_END) {
    s = hi;
    e = limited(b + d);
  } else if (flags & (PF_TO_CUT_START | PF_OVER_CUT)) {
    // The pre-roll before the cut stops at frame 0: a cut at 44100 with 88200 frames of pre-roll
    // plays 0 to 44100.
    s = a - d < 0 ? 0 : a - d;
    e = lo;
  } else if (flags & PF_TO_CUT_END) {
    s = b - d < 0 ? 0 : b - d;
    e = b;
  } else if (flags & PF_LOOP_WINDOW) {
    s = limited(gLoopWindowStart < 0 ? 0 : gLoopWindowStart);
    e = gLoopWindowEnd < s ? s : gLoopWindowEnd;
    e = limited(e);
  }
  *start = s;
  *end = e;
}

// Called at the start of each wave fill and again inside a fill when a play mode ends. Returns 1
// when the loop has a length.
int UpdatePlaySpan(AudioOutUnit* u, int* restarted) {
  if (restarted) *restarted = 0;
  if (!u || !u->pu_Project) return 0;
  ProjektInfo* p = u->pu_Project;
  const LONG length = p->pi_Length;
  // 1. Speed and direction.
  PlaySpeedStep(u, nullptr);
  bool turned = false;
  if (u->pu_DirectionChange) {
    u->pu_DirectionChange = 0;
    if (u->pu_UnitSpeed != 0.0) {
      turned = true;
      // Turns round at pu_PlayPosition when that is set, because the read position already runs
      // ahead by the buffers filled so far.
      if (u->pu_PlayPosition >= 0) u->pu_ReadPosition = u->pu_PlayPosition;
      RangeInfo& r = p->pi_RangeInfo;
      if (r.ri_Left == r.ri_Right) r.ri_Left = r.ri_Right = u->pu_ReadPosition;
      if (u->pu_Words) {
        if (u->pu_UnitSpeed < 0.0)
          u->pu_Words->pw_PlayFlags |= PF_BACKWARD;
        else
          u->pu_Words->pw_PlayFlags &= ~static_cast<DWORD>(PF_BACKWARD);
      }
    }
  }
  const bool back = Reversed(u);
  // 2. The range.
  DWORD flags = u->pu_PlayFlags;
  if (!(flags & PF_INTO_LOOP)) flags &= ~static_cast<DWORD>(PF_BACKWARD);
  LONG a = 0, b = 0;
  ComputePlaySpan(p, p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right, flags, &a, &b);
  // 3. The loop.
  LONG ls, le;
  if (g_PlayAll) {
    ls = 0;
    le = length;
  } else if (b > a) {
    ls = a;
    le = b;
  } else if (!back) {
    // An empty range is a cursor: forward plays from it to the end, or from 0 when it stands at
    // the end. Backward plays from it down to 0, or over the whole length when it stands at 0.
    ls = a >= length ? 0 : a;
    le = length;
  } else {
    ls = 0;
    le = a <= 0 ? length : a;
  }
  if (ls < 0) ls = 0;
  if (le > length) le = length;
  if (ls > le) ls = le;
  u->pu_LoopStart = ls;
  u->pu_LoopEnd = le;
  // 4. The read position.
  const LONG loop = le - ls;
  if (u->pu_ReadPosition < ls || u->pu_ReadPosition > le) u->pu_ReadPosition = back ? le : ls;
  bool restart = turned;
  if (g_BackToStart) {
    g_BackToStart = 0;
    u->pu_ReadPosition = back ? le : ls;
    restart = true;
  }
  if (!restart && loop > 0) {
    LONGLONG expected = back ? static_cast<LONGLONG>(u->pu_SpanPosition) - u->pu_PlayedOffset
                             : static_cast<LONGLONG>(u->pu_SpanPosition) + u->pu_PlayedOffset;
    // A wrapped loop leaves the two positions a whole number of loops apart, so the remainder is
    // what counts. In a loop of 1000, start 200 plus 900 played gives 1100, which matches read
    // position 100; any other remainder means the position was moved.
    LONGLONG diff = (expected - u->pu_ReadPosition) % loop;
    if (diff != 0) restart = true;
  }
  if (restart) {
    // The new position becomes the anchor from which the played offset counts again.
    u->pu_SpanPosition = u->pu_ReadPosition;
    u->pu_PlayedOffset = 0;
    if (restarted) *restarted = 1;
  }
  return loop > 0 ? 1 : 0;
}

int FillPlayBuffer(AudioOutUnit* unit, int finalFlag, LONG bufferIndex, LONG* peak) {
  // 1. The buffer of the ring.
  if (!unit || !unit->pu_Project) return 0;
  ProjektInfo* p = unit->pu_Project;
  const LONG count = unit->pu_BufferCount > 0 ? unit->pu_BufferCount : 1;
  // An index outside the ring selects the buffer after the last one filled.
  if (bufferIndex < 0 || bufferIndex >= count) bufferIndex = unit->pu_NextBuffer % count;
  unit->pu_NextBuffer = (bufferIndex + 1) % count;
  unit->pu_CurrentBuffer = bufferIndex;
  // 2. Virtual projects go to the float mix render.
  if (p->pi_Type != PROJECT_WAVE) return p->pi_Type == PROJECT_VIP && finalFlag ? RenderVipBuffer(unit, unit->pu_Index) : 0;
  NoteOsciBufferSent(bufferIndex);
  int restarted = 0;
  UpdatePlaySpan(unit, &restarted);
  // Taken after the span update and before the fill, so it is the position this buffer starts
  // from. It is reported as pu_RenderPosition and is the base of the varispeed correction.
  const LONG remembered = unit->pu_ReadPosition;
  const LONG F = unit->pu_Frames;
  unit->pu_FramesToRead = F;
  unit->pu_WriteOffset = 0;
  // 3. The speed.
  const double s = FillSpeed(unit);
  const bool vari = IsVarispeed(s);
  if (vari) {
    const LONGLONG step = static_cast<LONGLONG>(std::fabs(s) * 65536.0);
    // The source frames the step covers, plus the carried fraction, plus one: 1000 output frames
    // at speed 1.5 with no fraction ask for 1501.
    unit->pu_FramesToRead = static_cast<LONG>((step * F + unit->pu_Resample.lr_Fraction) / 65536) + 1;
  }
  // 4. Forward or backward.
  const bool back = Reversed(unit);
  const int filled = back ? FillBackward(unit) : FillForward(unit);
  if (!filled) return 0;
  const LONG read = unit->pu_FramesToRead;
  // 5. A muted side.
  const DWORD word = ChannelWord(unit);
  SampleInfo* first = RecordOf(unit, 0);
  const int records = RecordCount(unit);
  const LONG ss = SampleBytes(unit);
  if (first && (word & (PW_MUTE_RIGHT | PW_MUTE_LEFT))) {
    if (Interleave(first) == 2) {
      BYTE* b = unit->pu_ChannelBuffers[0];
      const LONG side = (word & PW_MUTE_RIGHT) ? 1 : 0;
      for (LONG f = 0; f < read; ++f) std::memset(b + (2 * static_cast<LONGLONG>(f) + side) * ss, 0, static_cast<size_t>(ss));
    } else if (records == 2) {
      const int which = (word & PW_MUTE_RIGHT) ? 1 : 0;
      std::memset(unit->pu_ChannelBuffers[which], 0, static_cast<size_t>(read) * ss);
    }
  }
  // 6. Peaks (the meters read 16-bit magnitudes).
  LONG left = 0, right = 0;
  if (first) MeasureBufferPeaks(unit->pu_ChannelBuffers[0], read, ss * 8, Interleave(first), &left, &right);
  if (ss == 3) {
    // Brings 24-bit magnitudes to the 16-bit scale: 8388607 becomes 32767.
    left >>= 8;
    right >>= 8;
  }
  unit->pu_Peaks[0] = left;
  unit->pu_Peaks[1] = right;
  if (peak) *peak = right;
  unit->pu_RenderPosition = remembered;
  if (!unit->pu_EndReached) unit->pu_PlayEnd = unit->pu_LoopEnd;
  // Past the end every buffer marks it again (scrubbing clears the mark).
  if (unit->pu_EndReached && unit->pu_EndState == END_PLAYING) unit->pu_EndState = END_RENDERED;
  // 7. Into the output (or the work buffer under varispeed).
  if (!finalFlag) {
    unit->pu_PlayedOffset += read;
    return 1;
  }
  BYTE* output = unit->pu_Buffers[bufferIndex];
  if (!output || !first) return 0;
  BYTE* target = vari ? unit->pu_ConvBuffer : output;
  if (!target) return 0;
  const LONG channels = unit->pu_Channels;
  const LONG targetFrames = (vari ? unit->pu_ConvBufferBytes : GetUnitBufferBytes(unit) + kBufferMargin) / (ss * channels);
  // The read count may exceed the output frames under varispeed, so it is checked against the
  // buffer really written to before the copy starts.
  if (read > targetFrames) return 0;
  BYTE* t = target;
  const BYTE* c0 = unit->pu_ChannelBuffers[0];
  // Two records give one side each: the left of the first and the right of the second where they
  // are interleaved, otherwise their single side.
  if (records == 2 && channels == 2) {
    const BYTE* c1 = unit->pu_ChannelBuffers[1];
    const bool stereo0 = Interleave(first) == 2;
    const bool stereo1 = Interleave(RecordOf(unit, 1)) == 2;
    for (LONGLONG f = 0; f < read; ++f) {
      PutSampleAt(t, 2 * f, ss, GetSampleAt(c0, stereo0 ? 2 * f : f, ss));
      PutSampleAt(t, 2 * f + 1, ss, GetSampleAt(c1, stereo1 ? 2 * f + 1 : f, ss));
    }
  } else if (Interleave(first) == channels) {
    std::memcpy(t, c0, static_cast<size_t>(read) * channels * ss);
  } else if (channels == 2) {
    for (LONGLONG f = 0; f < read; ++f) {
      const LONG v = GetSampleAt(c0, f, ss);
      PutSampleAt(t, 2 * f, ss, v);
      PutSampleAt(t, 2 * f + 1, ss, v);
    }
  } else {
    // Each side is halved before the sum, so two full-scale samples still fit the format: 16383 +
    // 16383 = 32766.
    for (LONGLONG f = 0; f < read; ++f)
      PutSampleAt(t, f, ss, (GetSampleAt(c0, 2 * f, ss) >> 1) + (GetSampleAt(c0, 2 * f + 1, ss) >> 1));
  }
  // 8. Backward play.
  if (back) {
    // The reversal has to come before the resampling, which carries its fraction and last frames
    // from buffer to buffer in the order of play.
    if (ss == 3)
      channels == 2 ? ReverseStereo24(target, read) : ReverseMono24(target, read);
    else
      channels == 2 ? ReverseStereo16(target, read) : ReverseMono16(target, read);
  }
  // 9. Varispeed.
  LONG consumed = read;
  if (vari) {
    consumed = ResampleUnitFrames(unit, output, t, F, s, channels);
    // The fill advanced by all frames read, but the resampler may have used fewer, as in 1500 of
    // 1501. Starting again from the remembered position keeps the next buffer seamless; after a
    // wrap the position set by the fill stands.
    if (filled == 2) unit->pu_ReadPosition = back ? remembered - consumed : remembered + consumed;
    if (consumed != read) {
      char text[48];
      std::snprintf(text, sizeof text, "%ld %ld ", static_cast<long>(consumed), static_cast<long>(read));
      ReplacePlaybackStatusText(STATUS_SLOT_RESAMPLE, 0, text);
    }
  }
  // Counts source frames consumed, not output frames, to stay comparable with the read position in
  // UpdatePlaySpan.
  unit->pu_PlayedOffset += consumed;
  // 10. Mono.
  if ((word & PW_MONO) && channels == 2) {
    for (LONGLONG f = 0; f < F; ++f) {
      const LONG m = (GetSampleAt(output, 2 * f, ss) >> 1) + (GetSampleAt(output, 2 * f + 1, ss) >> 1);
      PutSampleAt(output, 2 * f, ss, m);
      PutSampleAt(output, 2 * f + 1, ss, m);
    }
  }
  return 1;
}

LONG GetPlayUnitPosition(AudioOutUnit* unit) { return unit ? unit->pu_RenderPosition : 0; }

// Does nothing unless this is the mix project and it is playing. With defer, playback is stopped
// here and started later by RunDeferredRestart.
void RestartPlayback(ProjektInfo* project, int defer) {
  if (!project || project != g_MixProject || !IsPlaying()) return;
  ResetAllAudioOutUnits(project);
  StopPlayback(0);
  if (defer) {
    gDeferredRestart = project;
    return;
  }
  SetPlaySpeed(1.0);
  if (PreLoadPlay(project)) StartPlayback(project);
}

void RunDeferredRestart() {
  ProjektInfo* project = gDeferredRestart;
  // Cleared before the checks, so a request runs at most once.
  gDeferredRestart = nullptr;
  // The project may have been closed while the restart waited.
  if (!project || (!IsValidWaveProject(project) && !IsValidVip(project))) return;
  SetPlaySpeed(1.0);
  if (PreLoadPlay(project)) StartPlayback(project);
}

// A frame beyond the length is refused, a negative one becomes 0. The range collapses to the
// cursor, so an existing selection is lost.
int SetPlayPosition(ProjektInfo* project, LONG frame, DWORD flags) {
  if (!project || frame > project->pi_Length) return 0;
  if (frame < 0) frame = 0;
  project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = frame;
  if (flags & 1) RestartPlayback(project, 0);
  return 1;
}

// Stored as given. ComputePlaySpan limits the window to the project when it plays it under
// PF_LOOP_WINDOW.
void SetLoopWindow(LONG start, LONG end) {
  gLoopWindowStart = start;
  gLoopWindowEnd = end;
}

void MoveLoopWindowToRange(ProjektInfo* project) {
  if (!project || gLoopWindowEnd <= gLoopWindowStart) return;
  const LONG length = project->pi_Length;
  // The window keeps its length unless the project ends first: 1000 to 3000 moved to 9000 in a
  // project of 10000 becomes 9000 to 10000, and the shorter length is what the next move starts
  // from.
  const LONG span = gLoopWindowEnd - gLoopWindowStart;
  LONG start = project->pi_RangeInfo.ri_Left;
  if (start < 0) start = 0;
  if (start > length) start = length;
  LONG end = start + span;
  if (end > length) end = length;
  gLoopWindowStart = start;
  gLoopWindowEnd = end;
}

LONG GetLoopWindowStart() { return gLoopWindowStart; }
LONG GetLoopWindowEnd() { return gLoopWindowEnd; }

// Direct reads take their data from the file, so changes still held in pages have to be written
// out first. In a wave project the first channel decides for the whole project; otherwise each
// object on each track is tested on its own.
void FlushDirectReadChannels(ProjektInfo* project) {
  if (!project) return;
  if (project->pi_Type == PROJECT_WAVE) {
    SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
    if (si && (si->si_Flags2 & SF2_DIRECT_READ)) WriteAllPagesOfProject(project);
    return;
  }
  for (SampleInfo* track = FirstEntry<SampleInfo>(&project->pi_Channels); track; track = NextEntry(track))
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o))
      if (o->ple_SI && (o->ple_SI->si_Flags2 & SF2_DIRECT_READ)) WriteAllPagesForSI(o->ple_PI, o->ple_SI);
}

namespace {
// N is the size of a whole frame, so the channels inside a frame keep their order. Pairs are
// swapped from both ends inward, and the middle frame of an odd count stays in place.
template <size_t N>
void ReverseFrames(BYTE* buffer, LONG count) {
  if (!buffer || count < 2) return;
  BYTE tmp[N];
  for (LONG i = 0, j = count - 1; i < j; ++i, --j) {
    std::memcpy(tmp, buffer + static_cast<size_t>(i) * N, N);
    std::memmove(buffer + static_cast<size_t>(i) * N, buffer + static_cast<size_t>(j) * N, N);
    std::memcpy(buffer + static_cast<size_t>(j) * N, tmp, N);
  }
}
}  // namespace

void ReverseMono16(BYTE* buffer, LONG count) { ReverseFrames<2>(buffer, count); }
void ReverseStereo16(BYTE* buffer, LONG count) { ReverseFrames<4>(buffer, count); }
void ReverseFrames8(BYTE* buffer, LONG count) { ReverseFrames<8>(buffer, count); }
void ReverseStereo24(BYTE* buffer, LONG count) { ReverseFrames<6>(buffer, count); }
void ReverseMono24(BYTE* buffer, LONG count) { ReverseFrames<3>(buffer, count); }

namespace {

// The largest and smallest value of each side of `n` samples; `Read`
// gives sample i. The sides alternate in stereo.
template <typename Read>
void SideExtremes(LONG n, LONG channels, LONG* maxv, LONG* minv, Read read) {
  if (channels == 2) {
    // The bound leaves out an odd last sample, which would have no partner.
    for (LONG i = 0; i + 1 < n; i += 2) {
      const LONG l = read(i), r = read(i + 1);
      maxv[0] = l > maxv[0] ? l : maxv[0];
      minv[0] = l < minv[0] ? l : minv[0];
      maxv[1] = r > maxv[1] ? r : maxv[1];
      minv[1] = r < minv[1] ? r : minv[1];
    }
    return;
  }
  for (LONG i = 0; i < n; ++i) {
    const LONG v = read(i);
    maxv[0] = v > maxv[0] ? v : maxv[0];
    minv[0] = v < minv[0] ? v : minv[0];
  }
}

}  // namespace

void MeasureBufferPeaks(const BYTE* buffer, LONG frames, LONG bits, LONG channels, LONG* left, LONG* right) {
  LONG l = 0, r = 0;
  if (buffer && frames > 0 && (channels == 1 || channels == 2)) {
    // Start values that the first sample replaces; SideExtremes only widens what the caller hands
    // it.
    LONG maxv[2] = {-2147483647 - 1, -2147483647 - 1}, minv[2] = {2147483647, 2147483647};
    const LONG n = frames * channels;
    if (bits == 24) {
      SideExtremes(n, channels, maxv, minv, [buffer](LONG i) {
        const BYTE* b = buffer + static_cast<size_t>(i) * 3;
        return static_cast<LONG>(static_cast<DWORD>(b[0]) << 8 | static_cast<DWORD>(b[1]) << 16 |
                                 static_cast<DWORD>(b[2]) << 24) >>
               8;
      });
    } else if (bits == 32) {
      SideExtremes(n, channels, maxv, minv, [buffer](LONG i) {
        LONG v;
        std::memcpy(&v, buffer + static_cast<size_t>(i) * 4, 4);
        return v;
      });
    } else {
      SideExtremes(n, channels, maxv, minv, [buffer](LONG i) {
        SHORT v;
        std::memcpy(&v, buffer + static_cast<size_t>(i) * 2, 2);
        return static_cast<LONG>(v);
      });
    }
    auto mag = [](LONG mx, LONG mn) {
      // Negated in 64 bits, because the smallest 32-bit value has no positive counterpart; the
      // result is capped. A 16-bit -32768 gives 32768.
      LONGLONG neg = -static_cast<LONGLONG>(mn);
      LONGLONG m = mx > neg ? mx : neg;
      return static_cast<LONG>(m > 2147483647 ? 2147483647 : m);
    };
    l = mag(maxv[0], minv[0]);
    // A single channel reports the same peak on both sides. An empty or missing buffer leaves both
    // at 0.
    r = channels == 2 ? mag(maxv[1], minv[1]) : l;
  }
  if (left) *left = l;
  if (right) *right = r;
}

LONG GetPositionHistory(PlayedPosition* out, LONG max) {
  CListLock lock;
  if (!lock.IsHeld() || !out) return 0;
  // Entries come out oldest first, so a max below the stored count leaves out the newest ones.
  LONG n = gHistoryCount < max ? gHistoryCount : max;
  for (LONG i = 0; i < n; ++i) out[i] = gHistory[(gHistoryHead + i) % kPositionHistorySize];
  return n;
}

// The clock restarts at 0 together with the entries, so times read before and after a clear cannot
// be compared.
void ClearPositionHistory() {
  CListLock lock;
  gHistoryHead = gHistoryCount = 0;
  gHistoryClock = 0;
}
