/*
 * Reduces channel samples to peak values, one per side for every 128 frames, so a long recording
 * can be drawn without reading all of it. A channel's si_Overview is the first level and that
 * level's own si_Overview the second; both are filled by the same routine, which reads one level
 * and writes the next, so the first must be current before the second is built. Samples pass block
 * by block through a pair of pointers into one peak function per sample type. The running and
 * pause flags are shared with other code and polled after each value. Separate checks compare
 * stored values with fresh ones, or file times with each other, to decide whether a level can
 * still be used.
 */
#include "trelvo/store/Overview.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/engine/PeakThread.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/AiffFormat.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

// Polled after each stored value. Nonzero ends the current run early and makes
// BuildProjectSubSamples report an incomplete result.
volatile LONG g_OverviewPause = 0;
// Holds the last answer to the stale-data question as bits, so that later projects follow it
// without asking again.
DWORD g_GraphicDataAnswer = 0;
LONG g_GraphicDataNoQuestion = 0;

namespace {

constexpr const char* kSourceName = "SUBSAMPLE";
// Progress is shown from this many samples on.
constexpr LONGLONG kProgressThreshold = 2000000;
// A project file older than its sample file by more than this (100 ns units) is stale.
constexpr ULONGLONG kStaleMargin = 110000000ULL;
constexpr float kFloatPeakLimit = 8388607.0f;

// --- Peak values of one run --------------------------------------------------

LONG PeakInt8(const signed char* s, LONGLONG n, int stride) {
  // Both start at 0, so silence gives 0. The negated minimum is held to 127 because 128 does not
  // fit a signed char: samples -128 and 5 give max(5, min(128, 127)) = 127.
  LONG maximum = 0, minimum = 0;
  for (LONGLONG i = 0; i < n; ++i) {
    const LONG v = s[i * stride];
    maximum = std::max(maximum, v);
    minimum = std::min(minimum, v);
  }
  return std::max<LONG>(maximum, std::min<LONG>(-minimum, 127));
}

// Left and right peaks of `frames` interleaved 16-bit frames.
void PeakInt16Stereo(const SHORT* s, LONGLONG frames, SHORT* out) {
  // Needs at least one frame, since the start values are the opposite extremes and must be
  // replaced by real samples. LONG is used because -(-32768) does not fit a SHORT. A side ranging
  // from -300 to 100 yields 300.
  LONG maxL = -32768, minL = 32767, maxR = -32768, minR = 32767;
  LONGLONG i = 0;
#if defined(__SSE2__)
  if (frames >= 4) {
    __m128i vmax = _mm_set1_epi16(-32768);
    __m128i vmin = _mm_set1_epi16(32767);
    // Each register holds four frames as L R L R L R L R, so the lanes never mix sides. The load
    // is unaligned because a run may start anywhere in a block; up to three remaining frames go to
    // the plain loop below.
    for (; i + 4 <= frames; i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
      vmax = _mm_max_epi16(vmax, v);
      vmin = _mm_min_epi16(vmin, v);
    }
    alignas(16) SHORT hi[8], lo[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(hi), vmax);
    _mm_store_si128(reinterpret_cast<__m128i*>(lo), vmin);
    // Folds the eight lanes into two sides: even lanes are left, odd lanes are right.
    for (int k = 0; k < 8; k += 2) {
      maxL = std::max<LONG>(maxL, hi[k]);
      minL = std::min<LONG>(minL, lo[k]);
      maxR = std::max<LONG>(maxR, hi[k + 1]);
      minR = std::min<LONG>(minR, lo[k + 1]);
    }
  }
#endif
  for (; i < frames; ++i) {
    maxL = std::max<LONG>(maxL, s[2 * i]);
    minL = std::min<LONG>(minL, s[2 * i]);
    maxR = std::max<LONG>(maxR, s[2 * i + 1]);
    minR = std::min<LONG>(minR, s[2 * i + 1]);
  }
  // As GetPeakLevel16: the most negative sample gives the largest positive one.
  out[0] = static_cast<SHORT>(minL == -32768 ? 32767 : std::max(maxL, -minL));
  out[1] = static_cast<SHORT>(minR == -32768 ? 32767 : std::max(maxR, -minR));
}

// The limit applies to the negated minimum only. With `limited`, a run whose sole peak is -9000000
// gives 8388607, while a positive 9000000 passes unchanged. NaN samples fail both comparisons and
// are ignored.
float PeakFloat(const float* s, LONGLONG n, int stride, bool limited) {
  float maximum = 0.0f, minimum = 0.0f;
  for (LONGLONG i = 0; i < n; ++i) {
    const float v = s[i * stride];
    if (v > maximum) maximum = v;
    if (v < minimum) minimum = v;
  }
  float magnitude = -minimum;
  if (limited && magnitude > kFloatPeakLimit) magnitude = kFloatPeakLimit;
  return std::max(maximum, magnitude);
}

// The peak of one run of `frames` frames: one value, or left and right for
// interleaved runs, in the samples' own type.
void PeakOfRun(const BYTE* run, LONG type, LONG interleave, LONGLONG frames, BYTE* out) {
  // `type` is the sample width in bytes and also picks the format: 1 is signed 8-bit, 2 is 16-bit,
  // 4 is float. Other widths leave `out` untouched, so callers filter with IsKernelShape first.
  switch (type) {
    case 1: {
      const auto* s = reinterpret_cast<const signed char*>(run);
      auto* o = reinterpret_cast<signed char*>(out);
      for (LONG side = 0; side < interleave; ++side)
        o[side] = static_cast<signed char>(PeakInt8(s + side, frames, interleave));
      break;
    }
    case 2: {
      const auto* s = reinterpret_cast<const SHORT*>(run);
      SHORT v[2];
      if (interleave == 2)
        PeakInt16Stereo(s, frames, v);
      else
        v[0] = static_cast<SHORT>(GetPeakLevel16(s, static_cast<LONG>(frames)));
      std::memcpy(out, v, sizeof(SHORT) * interleave);
      break;
    }
    case 4: {
      const auto* s = reinterpret_cast<const float*>(run);
      float v[2];
      for (LONG side = 0; side < interleave; ++side) v[side] = PeakFloat(s + side, frames, interleave, interleave == 2);
      std::memcpy(out, v, sizeof(float) * interleave);
      break;
    }
    default:
      break;
  }
}

bool IsKernelShape(LONG type, LONG interleave) {
  return (type == 1 || type == 2 || type == 4) && (interleave == 1 || interleave == 2);
}

// Lengths and positions of a SampleInfo count single samples, not frames, so they are divided or
// multiplied by this value. Only a channel count of 2 is treated as interleaved.
LONG InterleaveOf(const SampleInfo* si) { return si->si_Channels == 2 ? 2 : 1; }

// --- Walking a level through sample pointers ---------------------------------

// Bytes in sequence through a pointer, straight from its block's memory;
// a run that crosses a block edge is gathered into the caller's buffer.
class BlockWalker {
 public:
  explicit BlockWalker(VPointer* p) : p_(p) {}

  // Advances the pointer by `bytes`. `scratch` must hold that many, as a run over a block edge is
  // copied there: with 100 bytes left and 256 wanted, 100 come from this block and 156 from the
  // next. Otherwise the result points into the block itself, so it must be used before the pointer
  // moves on or is freed. Null means the data ran out or failed.
  const BYTE* Take(LONGLONG bytes, BYTE* scratch) {
    if (!Ready()) return nullptr;
    if (p_->vp_BlockEnd - p_->vp_Current >= bytes) {
      const BYTE* run = p_->vp_Current;
      p_->vp_Current += bytes;
      return run;
    }
    BYTE* to = scratch;
    while (bytes > 0) {
      if (!Ready()) return nullptr;
      const LONGLONG n = std::min<LONGLONG>(bytes, p_->vp_BlockEnd - p_->vp_Current);
      std::memcpy(to, p_->vp_Current, static_cast<size_t>(n));
      p_->vp_Current += n;
      to += n;
      bytes -= n;
    }
    return scratch;
  }

  bool Put(const BYTE* data, LONGLONG bytes) {
    while (bytes > 0) {
      if (!Ready()) return false;
      const LONGLONG n = std::min<LONGLONG>(bytes, p_->vp_BlockEnd - p_->vp_Current);
      std::memcpy(p_->vp_Current, data, static_cast<size_t>(n));
      p_->vp_Current += n;
      data += n;
      bytes -= n;
    }
    return true;
  }

 private:
  // The pointer stands inside a block it holds, entering the next block when
  // the current one is used up.
  bool Ready() {
    if (p_->vp_Failed) return false;
    if (p_->vp_Current < p_->vp_BlockEnd) return true;
    // The last test matters even after a successful page change: an empty block would give copies
    // of zero bytes, and the loops in Take and Put would not end.
    return NextPage(p_) == 1 && !p_->vp_Failed && p_->vp_Current < p_->vp_BlockEnd;
  }

  // Not owned; the caller frees the pointer after the walker's last use.
  VPointer* p_;
};

// --- Stale overview files ----------------------------------------------------

bool LastWriteTime(const char* path, ULONGLONG* time) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(path, &data);
  // On failure `*time` keeps its old value, which CheckGraphicDataCurrent relies on for the sample
  // file.
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  *time = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  return true;
}

// `path` with its extension replaced by `extension` (which starts with '.').
void ReplaceExtension(const char* path, const char* extension, char* result, size_t size) {
  host::CopyBounded(result, size, path);
  char* name = result;
  for (char* c = result; *c; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') name = c + 1;
  // The dot is searched only behind the last separator. Otherwise "C:\a.b\song" would be cut
  // inside its folder name instead of becoming "C:\a.b\song.HDP".
  if (char* dot = std::strrchr(name, '.')) *dot = 0;
  const size_t used = std::strlen(result);
  if (used < size) host::CopyBounded(result + used, size - used, extension);
}

const char* ProjectFileExtension(DWORD kindFlags) {
  if (kindFlags & 0x80000000u) return ".HMP";
  if (kindFlags & SI_RAM) return ".RAP";
  return ".HDP";
}

// The extension of the project's sample file: that of the first channel's
// file, else the project's own extension text.
void SampleFileExtension(ProjektInfo* project, char* result, size_t size) {
  const char* from = project->pi_FileExt;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (first && first->si_Extension && first->si_Extension->sf_Name[0]) {
    const char* name = first->si_Extension->sf_Name;
    for (const char* c = name; *c; ++c)
      if (*c == '\\' || *c == '/' || *c == ':') name = c + 1;
    if (const char* dot = std::strrchr(name, '.')) from = dot;
  }
  // A channel file name without a dot falls back to the project's text, and an empty text to
  // ".WAV".
  host::CopyBounded(result, size, from && *from ? from : ".WAV");
}

bool OnCdRomDrive(const char* path) {
  const unsigned char letter = static_cast<unsigned char>(path[0]);
  // Only paths that begin with a drive letter are checked; a network path counts as not being on a
  // CD. The drive number starts at 0 for A, so "d:" gives 3.
  if (!std::isalpha(letter) || path[1] != ':') return false;
  return IsCdDrive(std::toupper(letter) - 'A') != FALSE;
}

}  // namespace

// Works on memory and, unlike BuildSubSample, gives a short tail its own value: 300 mono samples
// make runs of 128, 128 and 44, so three values. `out` needs room for that rounded-up number per
// side. The result counts values over both sides.
LONGLONG ComputeOverviewValues(const void* samples, LONG type, LONG interleave, LONGLONG sampleCount, void* out) {
  if (!samples || !out || sampleCount <= 0 || !IsKernelShape(type, interleave)) return 0;
  const auto* in = static_cast<const BYTE*>(samples);
  auto* to = static_cast<BYTE*>(out);
  const LONGLONG frames = sampleCount / interleave;
  const LONGLONG frameBytes = static_cast<LONGLONG>(type) * interleave;
  LONGLONG written = 0;
  for (LONGLONG f = 0; f < frames; f += kOverviewFactor) {
    const LONGLONG n = std::min<LONGLONG>(kOverviewFactor, frames - f);
    PeakOfRun(in + f * frameBytes, type, interleave, n, to + written * type);
    written += interleave;
  }
  return written;
}

// `start` and `count` are in samples of `si`, both sides counted. The range is widened to whole
// values, because a peak cannot be corrected from part of its run.
void BuildSubSample(SampleInfo* si, LONGLONG start, LONGLONG count, int showProgress, ProgressTracker* tracker) {
  if (!si || si->si_Length < kOverviewFactor || !si->si_Overview) return;
  SampleInfo* next = si->si_Overview;
  const LONG type = si->si_BytesPerSample;
  const LONG interleave = InterleaveOf(si);
  if (!IsKernelShape(type, interleave) || next->si_BytesPerSample != type) return;

  // Values cover whole blocks of 128 frames; the tail behind the last whole
  // block belongs to the last value when the level holds every whole block.
  const LONGLONG frames = si->si_Length / interleave;
  const LONGLONG wholeBlocks = frames / kOverviewFactor;
  const LONGLONG values = std::min(next->si_Length / interleave, wholeBlocks);
  // With 300 mono frames there are 2 whole blocks. If the level holds 2 values, the last one
  // covers frames 128 to 299; if it holds only 1, reading stops at frame 128.
  const LONGLONG lastRunEnd = values == wholeBlocks ? frames : values * kOverviewFactor;
  // Cuts off the part before the beginning: start -50 with count 200 becomes 0 with 150.
  if (start < 0) {
    count += start;
    start = 0;
  }
  // The inner minimum keeps the remainder at 0 when `start` lies behind the end.
  count = std::min(count, si->si_Length - std::min(start, si->si_Length));
  const LONGLONG startFrame = start / interleave;
  const LONGLONG endFrame = std::min(frames, (start + std::max<LONGLONG>(count, 0) + interleave - 1) / interleave);
  LONGLONG first = startFrame / kOverviewFactor;
  // A change inside the tail alone would otherwise select no value. With 300 frames and a change
  // at 280, 280 / 128 is 2, which is past the 2 existing values, so value 1 is recalculated.
  if (values > 0 && first >= values && startFrame < lastRunEnd && endFrame > startFrame) first = values - 1;
  const LONGLONG last = count > 0 ? std::min(values, (endFrame + kOverviewFactor - 1) / kOverviewFactor) : first;

  if (first < last) {
    VPointer* reader = CreatePointer(si, first * kOverviewFactor * interleave, 0, kSourceName, __LINE__, 0);
    VPointer* writer = reader ? CreatePointer(next, first * interleave, VP_WRITE, kSourceName, __LINE__, 0) : nullptr;
    if (!reader || !writer) {
      // The reader may exist without the writer and is released here. This return leaves
      // SF2_PEAKS_PENDING set.
      if (reader) FreeVPointer(reader, kSourceName, __LINE__);
      return;
    }
    // A caller's tracker takes precedence over a new progress display, whose range is given in
    // samples of `si`.
    if (showProgress && count >= kProgressThreshold) {
      if (tracker)
        reader->vp_Tracker = tracker;
      else
        StartProgressFor(&reader->vp_Progress, first * kOverviewFactor * interleave,
                         (last == values ? lastRunEnd : last * kOverviewFactor) * interleave,
                         IDS_CALCULATING_GRAPHIC_DATA);
    }
    BlockWalker in(reader), out(writer);
    // The longest run: a last value with a tail of 127 frames.
    alignas(16) BYTE scratch[2 * kOverviewFactor * 2 * 4];
    BYTE value[8];
    const LONGLONG frameBytes = static_cast<LONGLONG>(type) * interleave;
    // Reader and writer are positioned once and then only move forward, so each pass must consume
    // exactly one run and store exactly one value per side to stay in step with `v`.
    for (LONGLONG v = first; v < last; ++v) {
      if (!g_OverviewKeepRunning.load()) break;
      const LONGLONG runFrames = v == values - 1 ? lastRunEnd - v * kOverviewFactor : kOverviewFactor;
      const BYTE* run = in.Take(runFrames * frameBytes, scratch);
      if (!run) break;
      PeakOfRun(run, type, interleave, runFrames, value);
      if (!out.Put(value, frameBytes)) break;
      // Tested after the store, so a paused run still completes the value in hand.
      if (g_OverviewPause) break;
    }
    FreeVPointer(writer, kSourceName, __LINE__);
    FreeVPointer(reader, kSourceName, __LINE__);
  }
  si->si_Flags2 &= ~static_cast<DWORD>(SF2_PEAKS_PENDING);
}

// True means that nothing speaks against the level, which includes shapes that cannot be
// recalculated here and levels without values. False means a differing value or a failed read.
// Values are compared bit for bit, so they must come from the same peak functions.
bool OverviewMatchesSamples(SampleInfo* si, SampleInfo* level1) {
  if (!si || !level1) return false;
  const LONG type = si->si_BytesPerSample;
  const LONG interleave = InterleaveOf(si);
  if (!IsKernelShape(type, interleave) || level1->si_BytesPerSample != type || (si->si_Flags & SI_FOREIGN_SOURCE))
    return true;
  const LONGLONG frames = si->si_Length / interleave;
  const LONGLONG values = std::min(level1->si_Length / interleave, frames / kOverviewFactor);
  if (values <= 0) return true;
  const LONGLONG frameBytes = static_cast<LONGLONG>(type) * interleave;
  // Files that hold the samples as they are kept (16 or 32 bits, as here)
  // are read for just the bytes a probe needs, not a page each.
  auto stored = [type](const SampleInfo* c) {
    // One-byte samples and files of another sample width go through pointers instead.
    return (c->si_Flags & SI_FILE) && c->si_Extension && type > 1 &&
           (c->si_FileBytesPerSample == type || c->si_FileBytesPerSample <= 0);
  };
  const bool direct = stored(si) && stored(level1);
  // A few values spread over the level, the first and the last among them.
  constexpr LONGLONG kProbes = 9;
  for (LONGLONG k = 0; k < kProbes; ++k) {
    // For 100 values this probes 0, 12, 24, 37, 49, 61, 74, 86 and 99. With fewer than 9 values
    // some are probed more than once.
    const LONGLONG v = values == 1 ? 0 : k * (values - 1) / (kProbes - 1);
    const LONGLONG runFrames = v == values - 1 ? frames - v * kOverviewFactor : kOverviewFactor;
    alignas(16) BYTE probe[2 * kOverviewFactor * 2 * 4];
    if (direct && runFrames * frameBytes <= static_cast<LONGLONG>(sizeof probe)) {
      BYTE want[8] = {}, have[8] = {};
      const LONG runBytes = static_cast<LONG>(runFrames * frameBytes);
      if (!ReadSampleData(si, probe, runBytes, v * kOverviewFactor * frameBytes) ||
          !ReadSampleData(level1, have, static_cast<LONG>(frameBytes), v * frameBytes))
        return false;
      PeakOfRun(probe, type, interleave, runFrames, want);
      if (std::memcmp(want, have, static_cast<size_t>(frameBytes)) != 0) return false;
      continue;
    }
    VPointer* reader = CreatePointer(si, v * kOverviewFactor * interleave, 0, kSourceName, __LINE__, 0);
    VPointer* stored = reader ? CreatePointer(level1, v * interleave, 0, kSourceName, __LINE__, 0) : nullptr;
    // Covers both failures, as `stored` is also null when the reader could not be created.
    if (!stored) {
      if (reader) FreeVPointer(reader, kSourceName, __LINE__);
      return false;
    }
    alignas(16) BYTE scratch[2 * kOverviewFactor * 2 * 4];
    BYTE want[8] = {}, have[8] = {}, tail[8];
    BlockWalker in(reader), out(stored);
    const BYTE* run = in.Take(runFrames * frameBytes, scratch);
    const BYTE* got = out.Take(frameBytes, tail);
    const bool read = run && got;
    if (read) {
      PeakOfRun(run, type, interleave, runFrames, want);
      // Copied out because `got` may point into a block held by the pointer, which is freed before
      // the comparison.
      std::memcpy(have, got, static_cast<size_t>(frameBytes));
    }
    FreeVPointer(stored, kSourceName, __LINE__);
    FreeVPointer(reader, kSourceName, __LINE__);
    if (!read || std::memcmp(want, have, static_cast<size_t>(frameBytes)) != 0) return false;
  }
  return true;
}

void BuildSubSubSample(SampleInfo* si, LONGLONG start, LONGLONG count, int showProgress) {
  if (!si || !si->si_Overview) return;
  SampleInfo* level1 = si->si_Overview;
  // A count of 0 means the whole level here, whereas BuildSubSample takes it as an empty range.
  if (count == 0) {
    BuildSubSample(level1, 0, level1->si_Length, showProgress, nullptr);
    return;
  }
  // Converts sample positions to first-level positions, rounding outward. Mono samples 20000 to
  // 20999 touch entries 156 to 164, which all fall under second-level value 1 (entries 128 to
  // 255).
  const LONGLONG first = start / kOverviewFactor;
  const LONGLONG end = (start + count + kOverviewFactor - 1) / kOverviewFactor;
  BuildSubSample(level1, first, end - first, showProgress, nullptr);
}

// Takes the range in frames and scales it for each channel. The first level must already be up to
// date.
void BuildProjectSubSubSamples(ProjektInfo* project, LONGLONG start, LONGLONG count, int showProgress) {
  if (!project) return;
  for (auto* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    const LONG interleave = InterleaveOf(si);
    BuildSubSubSample(si, start * interleave, count * interleave, showProgress);
  }
}

int BuildProjectSubSamples(ProjektInfo* project, LONGLONG start, LONGLONG count) {
  if (!project) return 0;
  SampleInfo* firstChannel = FirstEntry<SampleInfo>(&project->pi_Channels);
  // The range comes in frames and is scaled once, by the first channel's layout, for all channels.
  if (firstChannel && InterleaveOf(firstChannel) == 2) {
    start *= 2;
    count *= 2;
  }
  // Escape asks in its overview mode; an abort clears only the overview flag.
  g_OverviewKeepRunning = 1;
  // The previous settings are put back at the end, so a calculation started inside another
  // operation does not change how that one handles Escape.
  const LONG oldCalculation = g_OverviewCalculation;
  const LONG oldArmed = g_AbortCheckArmed.load();
  g_OverviewCalculation = 1;
  g_AbortCheckArmed = 1;
  bool paused = false;
  for (auto* si = firstChannel; si && g_OverviewKeepRunning.load(); si = NextEntry(si)) {
    BuildSubSample(si, start, count, 1, nullptr);
    // Without this test an abort would go on to derive the second level from a half-filled first
    // one.
    if (!g_OverviewKeepRunning.load()) break;
    BuildSubSubSample(si, start, count, 1);
    if (g_OverviewPause) paused = true;
  }
  // Must be read before the running flag is set back to 1 below, which would hide an abort.
  const bool complete = g_OverviewKeepRunning.load() != 0 && !paused;
  // After an abort or a pause the status bit stays as it was; if set, it makes
  // CheckGraphicDataCurrent rebuild without asking.
  if (complete) project->pi_Status &= ~static_cast<DWORD>(PS_OVERVIEW_INCOMPLETE);
  // BuildProjectSubSubSamples does not set this flag itself, so a leftover 0 would stop its next
  // run before the first value.
  g_OverviewKeepRunning = 1;
  g_OverviewCalculation = oldCalculation;
  g_AbortCheckArmed = oldArmed;
  return complete ? 1 : 0;
}

void CheckGraphicDataCurrent(ProjektInfo* project, const char* path) {
  if (!project || !path || !*path) return;
  if (project->pi_Options & PO_PEAKS_REQUESTED) return;

  char projectFile[MAX_PATH];
  ReplaceExtension(path, ProjectFileExtension(project->pi_Flags), projectFile, sizeof projectFile);
  char extension[16];
  SampleFileExtension(project, extension, sizeof extension);
  char sampleFile[MAX_PATH];
  ReplaceExtension(path, extension, sampleFile, sizeof sampleFile);
  ULONGLONG projectTime = 0;
  // Without a project file there is no time to compare, and even an incomplete overview is left
  // alone.
  if (!LastWriteTime(projectFile, &projectTime)) return;
  // Preset to the project's time, so a sample file that cannot be found never looks newer.
  ULONGLONG sampleTime = projectTime;
  LastWriteTime(sampleFile, &sampleTime);

  const bool incomplete = (project->pi_Status & PS_OVERVIEW_INCOMPLETE) != 0;
  // The margin is 11 seconds: a sample file written 11 seconds after the project file still
  // passes, one written 12 seconds after it is stale. An incomplete overview skips the time test.
  if (!incomplete && !(projectTime + kStaleMargin < sampleTime)) return;
  if (OnCdRomDrive(path)) return;

  bool rebuild = true;
  // Only a stale project above the length limit can lead to a question; incomplete or shorter ones
  // are rebuilt directly.
  if (!incomplete && project->pi_Length > kForegroundOverviewLimit) {
    // Ignore is tested first and wins if both bits are set. With questions switched off and no
    // Ignore bit, the rebuild goes ahead.
    if (g_GraphicDataAnswer & GRAPHIC_ANSWER_IGNORE) {
      rebuild = false;
    } else if (!(g_GraphicDataAnswer & GRAPHIC_ANSWER_REBUILD) && !g_GraphicDataNoQuestion) {
      char format[kResStringSize], question[kResStringSize];
      LoadResString(IDS_GRAPHIC_DATA_STALE, format, sizeof format);
      wnsprintf(question, sizeof question, format, project->pi_Name[0] ? project->pi_Name : path);
      int showOption = 1;
      // Any result other than 1 counts as Ignore.
      rebuild = TwoReq(question, IDS_REBUILD_GRAPHIC, IDS_IGNORE_GRAPHIC, &showOption) == 1;
      g_GraphicDataAnswer |= rebuild ? GRAPHIC_ANSWER_REBUILD : GRAPHIC_ANSWER_IGNORE;
      if (showOption == 0) g_GraphicDataNoQuestion = 1;
    }
  }
  if (rebuild) RequestPeakCalculation(project, FirstEntry<SampleInfo>(&project->pi_Channels));
  // Reset after Ignore as well as after a rebuild request; the early returns above leave it
  // unchanged.
  project->pi_Changes = 0;
}
