/*
 * Takes the buffers that a wave input device hands back during recording or input monitoring and
 * turns them into samples of take files. A device message goes through OnWimData, which finds the
 * owning unit and passes the buffer to RecBuf; while a take runs, that calls WriteRecordBuffer,
 * which may resample, asks the punch filter and hands the samples to the mono/interleaved or the
 * split writer. Both writers end in WriteSlot, which appends to the record cache or to RAM and
 * lets length and overview follow. RecBuf then queues the buffer again, so a zero result from the
 * writers is what ends a take. The running state (offsets, carry, peaks, counters) sits in the
 * AudioInUnit, while the resampling factors and the pause are shared by all units.
 */
#include "trelvo/engine/RecordBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Vexio35/Vexio35.h"
#include "host/kernel/Time.h"
#include "host/mm/Timer.h"
#include "host/user/Input.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/engine/RecordCache.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/skin/Visualisation.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr const char* kSource = "RECORD";
// Device frames per take frame. WriteRecordBuffer computes it anew from gRateFactor and the play
// speed for each buffer that is not paused, so a value set from outside lasts only until then;
// gRateFactor stays as set.
double gFactor = 1.0;
double gRateFactor = 1.0;
// Milliseconds spent in RecBuf, added up by the calls that run to its end.
DWORD gTimeSum = 0;
// While set, buffers are still measured and queued again, but nothing is written and ru_Frames
// stands still.
int gPause = 0;
RecordWindowStopProc gWindowStop = nullptr;

// The lowest 16-bit value has no positive counterpart in 16 bits, so it counts as 32767 and peaks
// stay within the SHORT range.
LONG Magnitude(LONG v) { return v == -32768 ? 32767 : (v < 0 ? -v : v); }
// Drops the lowest byte of a little-endian 24-bit sample without rounding: the bytes 56 34 12
// (hex) give 0x1234. The cast through SHORT restores the sign.
LONG Top16Of24(const BYTE* p) {
  return static_cast<SHORT>(static_cast<WORD>(p[1] | (p[2] << 8)));
}
// Bit 23 is the sign, so 2^24 is taken off when it is set: FF FF FF (hex) becomes 0xFFFFFF -
// 0x1000000 = -1.
LONG Signed24(const BYTE* p) {
  LONG v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v & 0x800000) ? v - 0x1000000 : v;
}

// The unit and buffer record that own `header`, found by identity among the
// units' own headers (a stale or foreign header matches none).
bool FindOwner(WAVEHDR* header, AudioInUnit** unitOut, RecordBufferRecord** recOut) {
  // Only the pointer is compared and the header itself is not read, so this can be asked before
  // anything in the header is relied on.
  for (int u = 0; u < kRecordUnitCount; ++u) {
    AudioInUnit* unit = &g_AudioInUnits[u];
    for (int i = 0; i < kRecordBufferSlots; ++i)
      if (unit->ru_Headers[i] == header) {
        *unitOut = unit;
        *recOut = unit->ru_BufRec[i];
        return true;
      }
  }
  return false;
}

// The time recorded by a unit: its device frames taken to the rate of its
// take (44100 when resampled) at the take project's rate.
LONG RecordedMilliseconds(AudioInUnit* unit) {
  // ru_Frames counts device frames, so dividing by the factor gives take frames: 48000 device
  // frames at 48000 / 44100 are 44100 take frames, one second at a take rate of 44100. Without a
  // take project the unit's rate is divided by gRateFactor instead.
  const double factor = gFactor > 0.0 ? gFactor : 1.0;
  const double frames = unit->ru_Frames / factor;
  ProjektInfo* take = unit->ru_Take[0] ? unit->ru_Take[0] : unit->ru_Take[1];
  if (take && take->pi_Rate > 0) return SamplesToMillisecondsExact(take, frames);
  return unit->ru_Rate > 0 ? static_cast<LONG>(frames * 1000.0 / (unit->ru_Rate / (gRateFactor > 0.0 ? gRateFactor : 1.0)))
                           : 0;
}

void EndTakeFromBuffer(AudioInUnit* unit) {
  // An open record window stops its own take; without one the recording project is stopped, or the
  // unit's virtual project if no project is noted as recording.
  if (gWindowStop)
    gWindowStop();
  else
    StopRecording(GetRecordingProject() ? GetRecordingProject() : unit->ru_Vip);
}

// Block peaks of one channel of 16-bit data: the take's peak and mean.
struct Levels {
  LONG peak = 0;
  LONG mean = 0;
};
// `stride` picks one side out of interleaved data: stereo is measured with stride 2, from `s` for
// the left and `s + 1` for the right. The divisor of the mean is one more than the number of
// blocks, so no data gives 0 instead of a division by zero; block peaks of 1000 and 2000 give 3000
// / 3 = 1000.
Levels MeasureChannel16(const SHORT* data, LONG frames, LONG stride) {
  Levels l;
  LONGLONG sum = 0;
  LONG blocks = 0;
  for (LONG f = 0; f < frames; f += kOverviewFactor) {
    LONG end = std::min(frames, f + static_cast<LONG>(kOverviewFactor));
    LONG lo = 0, hi = 0;
    for (LONG i = f; i < end; ++i) {
      LONG v = data[i * stride];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    LONG p = std::max(Magnitude(lo), Magnitude(hi));
    l.peak = std::max(l.peak, p);
    sum += p;
    ++blocks;
  }
  l.mean = static_cast<LONG>(sum / (blocks + 1));
  return l;
}

// The mean level of interleaved stereo: each block's left and right peaks
// averaged, summed over the blocks and divided by their number plus one.
LONG MeanOfSides(const SHORT* data, LONG frames) {
  // The sides are averaged within a block, before the sum: one block with peaks 1000 and 3000 adds
  // 2000 and yields 2000 / 2 = 1000.
  LONGLONG sum = 0;
  LONG blocks = 0;
  for (LONG f = 0; f < frames; f += kOverviewFactor) {
    const LONG end = std::min(frames, f + static_cast<LONG>(kOverviewFactor));
    LONG peak[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
      LONG lo = 0, hi = 0;
      for (LONG i = f; i < end; ++i) {
        lo = std::min<LONG>(lo, data[2 * i + c]);
        hi = std::max<LONG>(hi, data[2 * i + c]);
      }
      peak[c] = std::max(Magnitude(lo), Magnitude(hi));
    }
    sum += (peak[0] + peak[1]) / 2;
    ++blocks;
  }
  return static_cast<LONG>(sum / (blocks + 1));
}

// Appends samples to a RAM take channel.
bool AppendToRam(SampleInfo* si, const BYTE* data, LONG bytes, LONG bytesPerSample) {
  const LONGLONG samples = bytes / bytesPerSample;
  // si_Length counts samples over all channels, as `samples` does, so interleaved data is appended
  // as it lies. The old length is kept because it is the write position once the channel has
  // grown.
  const LONGLONG old = si->si_Length;
  if (!SetSampleSize(si, old + samples, 0, 0)) return false;
  VPointer* w = CreatePointer(si, old, VP_WRITE, kSource, __LINE__, 0);
  if (!w) return false;
  if (bytesPerSample == 4) {
    // Float input is scaled by 32768, so that it reaches WriteSample on the same scale as the
    // 16-bit branch.
    const float* in = reinterpret_cast<const float*>(data);
    for (LONGLONG i = 0; i < samples; ++i) WriteSample(w, in[i] * 32768.0f);
  } else {
    const SHORT* in = reinterpret_cast<const SHORT*>(data);
    for (LONGLONG i = 0; i < samples; ++i) WriteSample(w, static_cast<float>(in[i]));
  }
  FreeVPointer(w, kSource, __LINE__);
  return true;
}

bool ShouldExtendTakeLength(AudioInUnit* unit, int slot) {
  if (unit->ru_Mode & RM_ENCODED) return false;
  if (unit->ru_Vip && (unit->ru_Vip->pi_Status & PS_STANDS_FOR_WAVE)) return false;
  SampleInfo* si = unit->ru_SI[slot];
  if (!si) return false;
  // The step between two extensions grows with the number of armed tracks, which keeps them rare
  // when many files are written. With 8 armed tracks and a ru_Rate of 44100, 4 * 44100 = 176400
  // samples must be outstanding, which is 88200 frames of a stereo file.
  LONG tracks = std::max<LONG>(1, ArmedTrackCountOfTake() / 2);
  const LONG channels = si->si_Channels > 0 ? si->si_Channels : 1;
  return static_cast<LONGLONG>(unit->ru_Written[slot]) * channels - si->si_Length >=
         static_cast<LONGLONG>(tracks) * unit->ru_Rate;
}

// Whether the overview of a hard-disk take slot is written during the take.
bool WritesOverview(const AudioInUnit* unit, int slot) {
  // A carry of -1 is the mark that the overview of this slot was given up; ExtendTake and
  // AppendOverview both go by it.
  return (unit->ru_Mode & RM_HARD_DISK) && unit->ru_OverviewSI[slot] && unit->ru_OverviewCarry[slot] >= 0;
}

// Grows a hard-disk take channel to what the record cache has written, and
// with it its overview, as far as the overview values are on disk too; the
// next overview level is built over the new part.
void ExtendTake(AudioInUnit* unit, int slot) {
  SampleInfo* si = unit->ru_SI[slot];
  if (!ShouldExtendTakeLength(unit, slot)) {
    // Notes that samples were written beyond the length the take channel shows. The other early
    // ways out set it too.
    unit->ru_Flags |= RF_WRITTEN_UNEXTENDED;
    return;
  }
  const LONG channels = si->si_Channels > 0 ? si->si_Channels : 1;
  // The length follows what the cache reports as written, not ru_Written, which also counts
  // samples just handed to the cache.
  LONGLONG frames = RecordCacheWrittenFrames(si);
  if (frames < 0) {
    unit->ru_Flags |= RF_WRITTEN_UNEXTENDED;
    return;
  }
  SampleInfo* overview = unit->ru_OverviewSI[slot];
  const bool withOverview = WritesOverview(unit, slot);
  if (withOverview) {
    // Whole blocks whose value is on disk (values before the take were there).
    const LONGLONG values = std::max(RecordCacheWrittenFrames(overview), si->si_Length / channels / kOverviewFactor);
    // The take is not made longer than its overview covers: with 100000 frames and 700 overview
    // values per channel on disk, it grows to 700 * 128 = 89600 frames.
    frames = std::min(frames, values * kOverviewFactor);
  }
  // The length only grows here; an equal or smaller value leaves it alone.
  if (frames * channels <= si->si_Length) {
    unit->ru_Flags |= RF_WRITTEN_UNEXTENDED;
    return;
  }
  // Must be read before SetSampleSize, because the test below compares it with the overview's
  // length afterwards to see whether there is a new part to build over.
  const LONGLONG before = overview ? overview->si_Length : 0;
  SetSampleSize(si, frames * channels, 0, 1);
  if (ProjektInfo* take = unit->ru_Take[slot]) take->pi_Length = static_cast<LONG>(frames);
  if (!withOverview) {
    // Without overview values on disk it is built from the file at the end.
    unit->ru_Flags |= RF_WRITTEN_UNEXTENDED;
    return;
  }
  if (overview->si_Length > before) {
    // From the block of the last value made before: it held the tail that
    // now belongs to the blocks after it.
    const LONGLONG block = static_cast<LONGLONG>(kOverviewFactor) * channels;
    // Steps back one block from the last whole one: for stereo a block is 256 samples, so a former
    // length of 1000 gives (3 - 1) * 256 = 512. Below two whole blocks it starts at 0.
    const LONGLONG from = std::max<LONGLONG>(0, (before / block - 1) * block);
    BuildSubSample(overview, from, overview->si_Length - from, 0, nullptr);
    unit->ru_Flags |= RF_OVERVIEW_EXTENDED;
  }
  unit->ru_OverviewDone[slot] = static_cast<LONG>(frames);
}

// The overview values of what a hard-disk take slot wrote: one per whole
// block of 128 frames (the samples of a block that is not whole wait for the
// next buffer), appended to the overview file through the record cache. A
// refused write ends the overview of the take; it is built from the file at
// the end.
void AppendOverview(AudioInUnit* unit, int slot, const BYTE* data, LONG bytes, LONG bytesPerSample) {
  if (!WritesOverview(unit, slot) || !unit->ru_PeakData) return;
  const LONG channels = unit->ru_SI[slot]->si_Channels == 2 ? 2 : 1;
  const LONG frameBytes = bytesPerSample * channels;
  // ru_OverviewTail must be able to hold a whole block, for example 128 * 8 = 1024 bytes for
  // stereo float; a format that does not fit gets no values here.
  if (frameBytes * kOverviewFactor > kOverviewTailBytes) return;
  LONG frames = bytes / frameBytes;
  LONG& carry = unit->ru_OverviewCarry[slot];
  BYTE* tail = unit->ru_OverviewTail[slot];
  BYTE* out = unit->ru_PeakData;
  LONG made = 0;
  // The block left open by the last buffer is completed first, so that the values stay in order.
  // With a carry of 100 and 1000 new frames, 28 complete it and give the first value; the other
  // 972 make 7 whole blocks and a new carry of 76.
  if (carry > 0) {
    const LONG take = std::min(frames, kOverviewFactor - carry);
    std::memcpy(tail + static_cast<size_t>(carry) * frameBytes, data, static_cast<size_t>(take) * frameBytes);
    carry += take;
    data += static_cast<size_t>(take) * frameBytes;
    frames -= take;
    if (carry < kOverviewFactor) return;
    made += static_cast<LONG>(ComputeOverviewValues(tail, bytesPerSample, channels, kOverviewFactor * channels, out));
    carry = 0;
  }
  // `made` counts values over all channels, hence the division; the limit keeps the output within
  // ru_PeakBytes, less what the completed block already took.
  const LONG whole = std::min(frames / kOverviewFactor,
                              (unit->ru_PeakBytes / frameBytes - made / channels));
  if (whole > 0)
    made += static_cast<LONG>(ComputeOverviewValues(data, bytesPerSample, channels,
                                                    static_cast<LONGLONG>(whole) * kOverviewFactor * channels,
                                                    out + static_cast<size_t>(made) * bytesPerSample));
  carry = frames - whole * kOverviewFactor;
  if (carry >= kOverviewFactor) {
    carry = -1;  // more than the value buffer holds: not expected
    unit->ru_Flags |= RF_WRITTEN_UNEXTENDED;
    return;
  }
  std::memcpy(tail, data + static_cast<size_t>(whole) * kOverviewFactor * frameBytes,
              static_cast<size_t>(carry) * frameBytes);
  const LONG outBytes = made * bytesPerSample;
  // No block was completed, so there is nothing to write yet; the samples already wait in the
  // tail.
  if (outBytes <= 0) return;
  if (!WriteToRecordCache(unit->ru_OverviewSI[slot], out, outBytes, unit->ru_OverviewOffset[slot])) {
    carry = -1;
    unit->ru_Flags |= RF_WRITTEN_UNEXTENDED;
    return;
  }
  // Moves on only after an accepted write, so the values lie in the file without gaps.
  unit->ru_OverviewOffset[slot] += outBytes;
}

// The samples of the current buffer as the writers take them: the device's
// bytes (at most what it recorded), or their resampled form.
LONG RecordedBytes(const AudioInUnit* unit, const RecordBufferRecord* rec) {
  return static_cast<LONG>(std::min<DWORD>(rec->rb_Header->dwBytesRecorded, static_cast<DWORD>(unit->ru_BufBytes)));
}
const BYTE* CurrentData(const AudioInUnit* unit, const RecordBufferRecord* rec) {
  // ru_WriteData belongs to the buffer in hand: WriteRecordBuffer clears it and ResampleBuffer
  // sets it, so the current samples may only be asked for after that step.
  return unit->ru_WriteData ? unit->ru_WriteData : rec->rb_Data;
}
LONG CurrentBytes(const AudioInUnit* unit, const RecordBufferRecord* rec) {
  return unit->ru_WriteData ? unit->ru_WriteBytes : RecordedBytes(unit, rec);
}

// Linear resampling of 16-bit frames by `factor` (input frames per output
// frame): the last input frame is carried over to the next buffer, so the
// stream has no seams.
void ResampleBuffer(AudioInUnit* unit, const SHORT* in, LONG frames, double factor) {
  const LONG channels = unit->ru_DevChannels > 1 ? 2 : 1;
  auto at = [&](LONG i, LONG c) -> double {
    // With a carried frame, index 0 is that frame and the new buffer starts at index 1, so
    // interpolation runs across the buffer boundary.
    if (unit->ru_Carry) return i == 0 ? unit->ru_CarryFrame[c] : in[(i - 1) * channels + c];
    return in[i * channels + c];
  };
  const LONG n = frames + unit->ru_Carry;
  SHORT* out = unit->ru_Resampled;
  const LONG room = (unit->ru_ResampledBytes - 1000) / (2 * channels);
  LONG made = 0;
  double p = unit->ru_Phase;
  // Each output frame needs frame i and its successor, so the loop stops before the last input
  // frame. It also stops when the output buffer, less a reserve of 1000 bytes, is full.
  while (made < room && static_cast<LONG>(p) + 1 < n) {
    const LONG i = static_cast<LONG>(p);
    const double t = p - i;
    for (LONG c = 0; c < channels; ++c) {
      const double v = at(i, c) + (at(i + 1, c) - at(i, c)) * t;
      out[made * channels + c] = static_cast<SHORT>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    ++made;
    p += factor;
  }
  if (n > 0) {
    for (LONG c = 0; c < channels; ++c) unit->ru_CarryFrame[c] = static_cast<SHORT>(at(n - 1, c));
    unit->ru_Carry = 1;
    // The position is kept relative to the carried frame. With 4 frames, no carry and a factor of
    // 1.25, output is made at 0, 1.25 and 2.5; the next position 3.75 leaves a phase of 0.75,
    // which lies between the carried frame and the first frame of the next buffer.
    unit->ru_Phase = std::max(0.0, p - (n - 1));
  }
  unit->ru_WriteData = reinterpret_cast<const BYTE*>(out);
  unit->ru_WriteBytes = made * 2 * channels;
}

// Writes `bytes` of one take file's samples.
int WriteSlot(AudioInUnit* unit, int slot, const BYTE* data, LONG bytes) {
  SampleInfo* si = unit->ru_SI[slot];
  LONG bps = unit->ru_BytesPerSample;
  if (g_Settings.Flags & 0x1000000) {
    // 32-bit float takes.
    float* f = unit->ru_Float[slot];
    if (!f) return 0;
    // `bytes` still counts 16-bit data here, hence half of it as samples; a float takes twice the
    // space, so it is doubled afterwards for the file offset.
    Int16ToFloat(f, reinterpret_cast<const SHORT*>(data), bytes / 2);
    data = reinterpret_cast<const BYTE*>(f);
    bytes *= 2;
    bps = 4;
  }
  if (unit->ru_Mode & RM_HARD_DISK) {
    if (!WriteToRecordCache(si, data, bytes, unit->ru_WriteOffset[slot])) return 0;
  } else if (!AppendToRam(si, data, bytes, bps)) {
    return 0;
  }
  // Offset and frame count move on only after a successful write. 4096 bytes of 16-bit stereo
  // written as float advance the offset by 8192 and ru_Written by 8192 / 4 / 2 = 1024 frames.
  unit->ru_WriteOffset[slot] += bytes;
  const LONG channels = si->si_Channels > 0 ? si->si_Channels : 1;
  unit->ru_Written[slot] += bytes / bps / channels;
  if (unit->ru_Mode & RM_HARD_DISK) {
    // The length is settled before this buffer's overview values are appended, so those can count
    // at the next extension at the earliest.
    ExtendTake(unit, slot);
    AppendOverview(unit, slot, data, bytes, bps);
  }
  return 1;
}

}  // namespace

void SetRecordResampling(double factor, double rateFactor) {
  gFactor = factor;
  gRateFactor = rateFactor;
}
double GetRecordResampling() { return gFactor; }
void ResetRecordTimeSum() { gTimeSum = 0; }
DWORD GetRecordTimeSum() { return gTimeSum; }
void SetRecordPause(int on) { gPause = on; }
int IsRecordPaused() { return gPause; }
void SetRecordWindowStop(RecordWindowStopProc proc) { gWindowStop = proc; }

void Packed24ToFloat(float* out, const BYTE* in, LONG bytes) {
  if (!out || !in || bytes < 3) return;
  const LONG n = bytes / 3;
  // Scaled by 2^23 - 1, so the highest sample becomes 1.0 and the lowest lies a trifle below -1.0.
  // Packed24StereoToFloat divides by 2^23 instead, where the lowest is exactly -1.0 and the
  // highest stays just under 1.0.
  for (LONG i = 0; i < n; ++i) out[i] = static_cast<float>(Signed24(in + 3 * i)) * (1.0f / 8388607.0f);
}

void Int32ToFloat(float* out, const LONG* in, LONG bytes) {
  if (!out || !in) return;
  const LONG n = bytes / 4;
  // As a float 2147483647 rounds to 2^31, so the results stay within -1.0 and 1.0, both included.
  for (LONG i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]) * (1.0f / 2147483647.0f);
}

void Packed24To16(SHORT* out, const BYTE* in, LONG bytes) {
  if (!out || !in || bytes < 3) return;
  const LONG n = bytes / 3;
  for (LONG i = 0; i < n; ++i) out[i] = static_cast<SHORT>(Top16Of24(in + 3 * i));
}

void Packed24StereoToFloat(float* left, float* right, const BYTE* in, LONG bytes) {
  if (!left || !right || !in) return;
  // Whole frames only: a partial frame at the end is not read.
  const LONG frames = bytes / 6;
  const float scale = 1.0f / 8388608.0f;
  for (LONG f = 0; f < frames; ++f) {
    left[f] = static_cast<float>(Signed24(in + 6 * f)) * scale;
    right[f] = static_cast<float>(Signed24(in + 6 * f + 3)) * scale;
  }
}

void SplitStereo16(const SHORT* in, SHORT* left, SHORT* right, LONG bytes) {
  if (!in || !left || !right) return;
  // The count is in samples of both sides together, so 4096 bytes are passed as 2048.
  Deinterleave16(in, left, right, bytes / 2);
}

void MeasureUnitPeaks(AudioInUnit* unit, const BYTE* data, LONG bytes, LONG* left, LONG* right) {
  // Empty input reports zero peaks rather than leaving the results as they were. Format 4 is read
  // as packed 24-bit and anything else as 16-bit; a mono peak is reported for both sides.
  LONG l = 0, r = 0;
  if (unit && data && bytes > 0) {
    const LONG channels = unit->ru_DevChannels > 1 ? 2 : 1;
    if (unit->ru_InFormat == 4) {
      const LONG frames = bytes / (3 * channels);
      for (LONG f = 0; f < frames; ++f) {
        l = std::max(l, Magnitude(Top16Of24(data + 3 * channels * f)));
        if (channels == 2) r = std::max(r, Magnitude(Top16Of24(data + 3 * channels * f + 3)));
      }
    } else {
      const SHORT* s = reinterpret_cast<const SHORT*>(data);
      const LONG frames = bytes / (2 * channels);
      for (LONG f = 0; f < frames; ++f) {
        l = std::max(l, Magnitude(s[f * channels]));
        if (channels == 2) r = std::max(r, Magnitude(s[f * channels + 1]));
      }
    }
    if (channels == 1) r = l;
  }
  if (left) *left = l;
  if (right) *right = r;
}

int MeasureUnitRms(AudioInUnit* unit, const BYTE* data, LONG bytes) {
  if (!unit) return 0;
  // The fields receive sums of squares, not roots: the reader still has to divide by ru_RmsFrames,
  // which is kept at 1 or more for that. Two frames at 16384 store 0.25 + 0.25 = 0.5 with a frame
  // count of 2.
  unit->ru_RmsLeft = unit->ru_RmsRight = 0.0f;
  unit->ru_RmsFrames = 1;
  if (!data || bytes <= 0) return 0;
  const LONG channels = unit->ru_DevChannels > 1 ? 2 : 1;
  const LONG width = unit->ru_InFormat == 4 ? 3 : 2;
  const LONG frames = bytes / (width * channels);
  double l = 0.0, r = 0.0;
  for (LONG f = 0; f < frames; ++f) {
    const BYTE* p = data + f * width * channels;
    double a = (width == 3 ? Top16Of24(p) : reinterpret_cast<const SHORT*>(p)[0]) / 32768.0;
    double b = channels == 2 ? (width == 3 ? Top16Of24(p + 3) : reinterpret_cast<const SHORT*>(p)[1]) / 32768.0 : a;
    l += a * a;
    r += b * b;
  }
  unit->ru_RmsLeft = static_cast<float>(l);
  unit->ru_RmsRight = static_cast<float>(r);
  unit->ru_RmsFrames = frames > 0 ? frames : 1;
  return 1;
}

int WriteMonoOrInterleaved(AudioInUnit* unit, RecordBufferRecord* rec) {
  if (!unit->ru_SI[0]) {
    WriteCrashLog("Record Abort - RU->ru_SI[0]==0", 1);
    return 0;
  }
  const LONG bytes = CurrentBytes(unit, rec);
  const LONG channels = unit->ru_DevChannels > 1 ? 2 : 1;
  const LONG frames = bytes / (2 * channels);
  const SHORT* s = reinterpret_cast<const SHORT*>(CurrentData(unit, rec));
  // The byte count is rebuilt from whole frames, so an incomplete frame at the end of the buffer
  // is not written.
  if (frames > 0 && !WriteSlot(unit, 0, CurrentData(unit, rec), frames * 2 * channels)) return 0;
  Levels left = MeasureChannel16(s, frames, channels);
  Levels right = channels == 2 ? MeasureChannel16(s + 1, frames, 2) : left;
  // The mean of the per-block averages of both sides.
  const LONG mean = channels == 2 ? MeanOfSides(s, frames) : left.mean;
  const LONG peak = std::max(left.peak, right.peak);
  unit->ru_PeakLeft = left.peak;
  unit->ru_PeakRight = right.peak;
  unit->ru_HighPeak = std::max(unit->ru_HighPeak, peak);
  unit->ru_LowPeak = std::min(unit->ru_LowPeak, peak);
  // Silence counter: armed after 8 s of signal, then counts quiet frames.
  if (unit->ru_Silence < 0) {
    // ru_Silence has to start negative for this phase. Loud buffers count it down, and at a rate
    // of 44100 it must fall below -352800 before it jumps to 0; quiet buffers in between neither
    // add nor take back.
    if (mean > 500) {
      unit->ru_Silence -= frames;
      if (unit->ru_Silence < -8 * unit->ru_Rate) unit->ru_Silence = 0;
    }
  } else if (peak < 1400) {
    unit->ru_Silence += frames;
  } else {
    // One louder buffer starts the count of quiet frames again, so it measures unbroken silence.
    unit->ru_Silence = 0;
  }
  return 1;
}

int WriteSplitStereo(AudioInUnit* unit, RecordBufferRecord* rec, int) {
  const LONG bytes = CurrentBytes(unit, rec);
  const LONG frames = bytes / 4;
  if (!unit->ru_Split[0] || !unit->ru_Split[1]) return 0;
  // An empty buffer counts as a success, because 0 would end the take.
  if (frames <= 0) return 1;
  SplitStereo16(reinterpret_cast<const SHORT*>(CurrentData(unit, rec)), unit->ru_Split[0], unit->ru_Split[1],
                frames * 4);
  for (int slot = 0; slot < 2; ++slot) {
    // A side that is not recorded is skipped without an error, so a unit can write just its left
    // or just its right input to a file.
    if (!unit->ru_Used[slot]) continue;
    if (!unit->ru_SI[slot]) {
      WriteCrashLog(slot == 0 ? "Record Abort - RU->ru_SI[0]==0" : "Record Abort - RU->ru_SI[1]==0", 1);
      return 0;
    }
    if (!WriteSlot(unit, slot, reinterpret_cast<const BYTE*>(unit->ru_Split[slot]), frames * 2)) return 0;
    Levels l = MeasureChannel16(unit->ru_Split[slot], frames, 1);
    (slot == 0 ? unit->ru_PeakLeft : unit->ru_PeakRight) = l.peak;
    unit->ru_HighPeak = std::max(unit->ru_HighPeak, l.peak);
    unit->ru_LowPeak = std::min(unit->ru_LowPeak, l.peak);
  }
  return 1;
}

// Returns 1 when the take may go on, also if the buffer was only measured, and 0 when RecBuf has
// to end it.
int WriteRecordBuffer(AudioInUnit* unit, RecordBufferRecord* rec) {
  if (gPause) {
    MeasureUnitPeaks(unit, rec->rb_Data, static_cast<LONG>(rec->rb_Header->dwBytesRecorded), &unit->ru_PeakLeft,
                     &unit->ru_PeakRight);
    return 1;
  }
  // A rate factor of 1.0 at play speed 0.5 gives 2.0, so two device frames make one take frame. A
  // speed of 0 is treated as 1.0.
  gFactor = gRateFactor / (GetPlaySpeed() != 0.0 ? GetPlaySpeed() : 1.0);
  unit->ru_WriteData = nullptr;
  // Factors practically equal to 1 skip the resampling, and so do those under one half: play speed
  // 2.0 with a rate factor of 1.0 gives 0.5 and is still resampled, speed 4.0 is not.
  if ((gFactor < 0.99999 || gFactor > 1.00001) && gFactor > 0.49999 && unit->ru_Resampled) {
    const LONG channels = unit->ru_DevChannels > 1 ? 2 : 1;
    ResampleBuffer(unit, reinterpret_cast<const SHORT*>(rec->rb_Data), RecordedBytes(unit, rec) / (2 * channels),
                   gFactor);
  } else {
    // Without resampling the carried frame is out of date; dropping it keeps it from being joined
    // to a later buffer that is not its neighbour.
    unit->ru_Carry = 0;
    unit->ru_Phase = 0.0;
  }
  // Punch recording keeps only the buffers of a punch; the others feed the meters.
  if (PunchFilter(unit, rec)) {
    MeasureUnitPeaks(unit, CurrentData(unit, rec), CurrentBytes(unit, rec), &unit->ru_PeakLeft, &unit->ru_PeakRight);
    return 1;
  }
  unit->ru_PeakLeft = unit->ru_PeakRight = 0;
  // Tested before writing, so the buffer that crosses the limit is still kept and the next one
  // ends the take.
  if (unit->ru_Written[0] > kMaxTakeFrames || unit->ru_Written[1] > kMaxTakeFrames) {
    WriteCrashLog("Record Abort - 2GB Size", 1);
    return 0;
  }
  // The take channel of the last used slot is marked as being written: its
  // transfers show no messages meanwhile (the take reports its own end).
  SampleInfo* marked = unit->ru_Used[1] && unit->ru_SI[1] ? unit->ru_SI[1] : unit->ru_SI[0];
  const DWORD wasMarked = marked ? marked->si_Flags2 & SF2_QUIET_IO : 0;
  if (marked) marked->si_Flags2 |= SF2_QUIET_IO;
  int result = unit->ru_Files == 1 ? WriteMonoOrInterleaved(unit, rec)
                                   : WriteSplitStereo(unit, rec, (g_Settings.Flags & 0x20c) != 0);
  // The mark is taken off only if it was not set before this call, so one set by someone else
  // survives.
  if (marked && !wasMarked) marked->si_Flags2 &= ~static_cast<DWORD>(SF2_QUIET_IO);
  // The take's objects in the virtual project follow what was written.
  if (result && unit->ru_Vip && ObjectsGrowDuringRecording()) GrowObjectsDuringRecording(unit->ru_Vip);
  // The buffer is already written at this point; 0 just ends the take, after more than 20 * 44100
  // = 882000 quiet frames at a rate of 44100.
  if ((g_Settings.Flags3 & 0x80000) && unit->ru_Silence > 20 * unit->ru_Rate) return 0;
  return result;
}

void RecBuf(RecordBufferRecord* rec, WAVEHDR* header) {
  const DWORD start = timeGetTime();
  AudioInUnit* unit = rec ? rec->rb_Unit : nullptr;
  if (unit) unit->ru_LastBufferTime = start;
  if (IsRecordFlagSet() && rec && (rec->rb_Kind & RB_RECORD)) {
    if (!unit) {
      InternalFailure("No RU while WimData", kSource, 2300);
      return;
    }
    bool escape = false;
    // With this option the right mouse button does not stop a take, and Escape counts only while
    // some window is in the foreground.
    if (g_Settings.Flags & 0x20000000)
      escape = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) && GetForegroundWindow();
    else
      escape = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) || (GetAsyncKeyState(VK_RBUTTON) & 0x8000);
    if (escape) {
      // The record window stops its take; otherwise the buffer is dropped
      // (neither written nor given back).
      if (gWindowStop) gWindowStop();
      return;
    }
    if (!WriteRecordBuffer(unit, rec)) {
      EndTakeFromBuffer(unit);
      // The same limit as in WriteRecordBuffer is tested again to tell a full take, which gets a
      // message, from the other reasons for a zero result.
      if (unit->ru_Written[0] > kMaxTakeFrames || unit->ru_Written[1] > kMaxTakeFrames)
        MessageBoxText("The size of a  wave file must not be larger than 2.000.000.000 Samples. Processing is "
                       "stopped. Please copy your audio data to several smaller files!",
                       MB_OK);
      SetRecordFlag(0);
      return;
    }
    LONG returned = 0;
    // Counted before this buffer goes back to the device, so it includes itself; when the count
    // reaches ru_BufCount, the device had nothing left to fill.
    for (int i = 0; i < unit->ru_BufCount; ++i)
      if (unit->ru_Headers[i] && (unit->ru_Headers[i]->dwFlags & WHDR_DONE)) ++returned;
    AddRecordBuffer(header, unit->ru_BufBytes, RB_RECORD);
    if (!IsRecordFlagSet()) return;
    // Taken from the full buffer size, not from the bytes recorded: 16384 bytes of 16-bit stereo
    // are 16384 * 8 / 32 = 4096 frames.
    const LONG frames = unit->ru_BufBytes * 8 / (unit->ru_DevChannels * unit->ru_Bits);
    // A punch take of a virtual project counts only while it is armed.
    ProjektInfo* vip = unit->ru_Vip;
    const bool advances = !(vip && !(vip->pi_Status & PS_STANDS_FOR_WAVE) && IsPunchMode()) || IsVipRecordArmed(vip);
    if (advances && !gPause) unit->ru_Frames += frames;
    // One leading unit serves the dialogs and the length limit for the whole take, so they are not
    // handled once per unit.
    if (unit->ru_Leading) {
      MeasureUnitRms(unit, rec->rb_Data, static_cast<LONG>(header->dwBytesRecorded));
      // An open record dialog shows the take and decides when it ends.
      if (UpdateRecordDialogs(unit, gFactor)) {
        if (!IsRecordFlagSet()) return;
      } else if (vip && (GetRecordRuntimeFlags() & RR_RECORD_LENGTH) &&
                 RecordedMilliseconds(unit) >= g_Settings.RecordLengthTime) {
        EndTakeFromBuffer(unit);
        return;
      }
    }
    bool marked = false;
    if (returned == unit->ru_BufCount) {
      // Overrun: no buffer was left with the device.
      if (ProjektInfo* take = unit->ru_Take[0]) {
        char name[32];
        std::snprintf(name, sizeof name, "E%ld", static_cast<long>(unit->ru_MarkerNo));
        // This buffer is already in ru_Written, but the other returned ones still wait, and the
        // gap comes after them. With 8 buffers of 4096 frames and 100000 written, the marker goes
        // to 7 * 4096 + 100000 = 128672.
        NewCursorEntry(take, (unit->ru_BufCount - 1) * frames + unit->ru_Written[0], name);
      }
      ++unit->ru_MarkerNo;
      ++unit->ru_Errors;
      marked = true;
      SetStatusPaneText("Computer is overloaded - Please increase buffers or reduce realtime effects or track number!",
                        0, 0);
    }
    // The status text is renewed only when the count has changed or an overrun occurred, and not
    // during playback, which also leaves the noted maximum as it is.
    if (returned != unit->ru_LastQueued || marked) {
      if (!IsPlaying()) {
        unit->ru_MaxQueued = std::max(unit->ru_MaxQueued, returned);
        char text[128];
        std::snprintf(text, sizeof text, "RecBuf: %ld/%ld Max: %ld Err: %ld", static_cast<long>(returned),
                      static_cast<long>(unit->ru_BufCount), static_cast<long>(unit->ru_MaxQueued),
                      static_cast<long>(unit->ru_Errors));
        SetStatusPaneText(text, 1, 0x40001);
        unit->ru_LastQueued = returned;
      }
    }
  } else if ((IsInputMonitoring() || IsMonitoringOpen()) && rec && (rec->rb_Kind & RB_MONITOR) && unit) {
    // Outside a take a monitoring buffer is measured, passed to the monitor and queued again under
    // its own kind; nothing is written to a file.
    MeasureUnitPeaks(unit, rec->rb_Data, static_cast<LONG>(header->dwBytesRecorded), &unit->ru_PeakLeft,
                     &unit->ru_PeakRight);
    SetTrackInputPeaks(unit, unit->ru_PeakLeft, unit->ru_PeakRight);
    PushMonitorInput(unit, rec->rb_Data,
                     static_cast<LONG>(std::min<DWORD>(header->dwBytesRecorded, unit->ru_BufBytes)));
    if (unit->ru_Leading || unit->ru_Index == 0)
      MeasureUnitRms(unit, rec->rb_Data, static_cast<LONG>(header->dwBytesRecorded));
    AddRecordBuffer(header, unit->ru_BufBytes, RB_MONITOR);
  }
  gTimeSum += timeGetTime() - start;
}

LRESULT OnWimData(HWAVEIN device, WAVEHDR* header) {
  if (!device || !header) return 0;
  AudioInUnit* unit = nullptr;
  RecordBufferRecord* rec = nullptr;
  // Has to come before the header is read: an unknown pointer is dropped here, and only then is
  // dwUser compared with the record found in the unit.
  if (!FindOwner(header, &unit, &rec)) return 0;
  if (!rec || reinterpret_cast<RecordBufferRecord*>(header->dwUser) != rec) {
    InternalFailure("No WaveInstance while WimData", kSource, 2444);
    return 1;
  }
  if (rec->rb_Size != kRecordBufferRecordSize) return 0;
  if (!rec->rb_Unit) return 1;
  // Done for each accepted buffer before it can be queued again, and the pending count falls with
  // it even when the buffer is not processed below.
  DLLwaveInUnprepareHeader(unit, device, header, sizeof(WAVEHDR));
  --unit->ru_Pending;
  // In state 1024, or with another input format, the buffer is neither recorded nor queued again
  // from here.
  if (unit->ru_State != 1024 && (unit->ru_InFormat == 0 || unit->ru_InFormat == 4)) {
    // The record visualisation sees the buffer before it is queued again.
    FeedRecordOsci(unit, rec->rb_Data, static_cast<LONG>(header->dwBytesRecorded));
    RecBuf(rec, header);
  }
  return 1;
}

bool DispatchRecordMessage(const MSG& msg) {
  // True means that the message was a wave input message, even if OnWimData then ignored its
  // header.
  if (msg.message != VEX_MSG_WAVE_IN_DATA) return false;
  OnWimData(reinterpret_cast<HWAVEIN>(msg.wParam), reinterpret_cast<WAVEHDR*>(msg.lParam));
  return true;
}
