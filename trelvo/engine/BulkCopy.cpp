#include "trelvo/engine/BulkCopy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "trelvo/store/Overview.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

LONG gLastSteps = 0;

LONG StoredWidth(const SampleInfo* si) { return si->si_FileBytesPerSample > 0 ? si->si_FileBytesPerSample : 1; }

bool HasOpenFile(const SampleInfo* si) {
  return si && (si->si_Flags & SI_FILE) && si->si_Extension && si->si_Extension->sf_Handle;
}

// Pages of a channel hold what the file held before the copy: dirty ones
// are written before it, and every page is let go so that it is read again.
void SettlePages(SampleInfo* si, bool writeFirst) {
  if (writeFirst) WriteAllPagesForSI(nullptr, si);
  FreeAllPagesForSI(si);
}

// The checks and the buffer both routines share.
struct CopyJob {
  SampleInfo* source;
  SampleInfo* target;
  LONG width;
  LONGLONG sourceByte;
  LONGLONG targetByte;
  LONGLONG bytes;
  std::unique_ptr<BYTE[]> buffer;
  std::unique_ptr<BYTE[]> kept;  // the target's own bytes (one-sided edits)
  int pump;

  bool Prepare(SampleInfo* s, SampleInfo* t, LONGLONG sourceStart, LONGLONG targetStart, LONGLONG count, int p) {
    source = s;
    target = t;
    pump = p;
    if (!HasOpenFile(s) || !HasOpenFile(t)) return false;
    width = StoredWidth(s);
    if (width != StoredWidth(t)) return false;
    if (sourceStart < 0 || targetStart < 0 || count < 0) return false;
    // Only what the source holds can be copied.
    if (sourceStart + count > s->si_Length) return false;
    sourceByte = sourceStart * width;
    targetByte = targetStart * width;
    bytes = count * width;
    buffer.reset(new (std::nothrow) BYTE[kBulkCopyStepBytes]);
    if (!buffer) return false;
    SettlePages(s, true);
    if (t != s) SettlePages(t, true);
    return true;
  }

  // One step of `n` bytes at the offset `at` of both spans.
  bool Step(LONGLONG at, LONG n, bool oneSided) {
    std::memset(buffer.get(), 0, static_cast<size_t>(n));
    if (!ReadSampleData(source, buffer.get(), n, sourceByte + at)) return false;
    if (pump) PumpRecordAndPaintMessages();
    if (oneSided) KeepProtectedSide(at, n);
    if (!WritePosition(target, buffer.get(), n, targetByte + at)) return false;
    if (pump) PumpRecordAndPaintMessages();
    UpdateOverview((targetByte + at) / width, n / width);
    return true;
  }

  // The level-1 overview of the copied samples: straight from the buffer
  // when the step covers whole overview blocks of the target, else read
  // back from the file through fresh pages.
  void UpdateOverview(LONGLONG first, LONGLONG count) {
    if (!target->si_Overview) return;
    const LONGLONG block = static_cast<LONGLONG>(kOverviewFactor) * (target->si_Channels == 2 ? 2 : 1);
    const bool wholeBlocks = first % block == 0 && (count % block == 0 || first + count >= target->si_Length);
    if (wholeBlocks && target->si_BytesPerSample == width && width > 1) {
      BuildOverviewBlock(target, first, count, buffer.get());
      return;
    }
    FreeAllPagesForSI(target);
    BuildSubSample(target, first, count, 0, nullptr);
  }

  // An interleaved source edited on one side only: the side that is not
  // edited keeps the target's own samples.
  void KeepProtectedSide(LONGLONG at, LONG n) {
    if (!kept) kept.reset(new (std::nothrow) BYTE[kBulkCopyStepBytes]);
    if (!kept) return;
    std::memset(kept.get(), 0, static_cast<size_t>(n));
    const DWORD quiet = target->si_Flags2 & SF2_QUIET_IO;
    target->si_Flags2 |= SF2_QUIET_IO;
    ReadSampleData(target, kept.get(), n, targetByte + at);
    target->si_Flags2 = (target->si_Flags2 & ~static_cast<DWORD>(SF2_QUIET_IO)) | quiet;
    const LONG side = (source->si_Flags2 & SF2_PROTECT_RIGHT) ? 1 : 0;
    // Sides follow the frame layout of the whole channel, not of the step.
    const LONGLONG firstSample = (targetByte + at) / width;
    for (LONG i = 0; i * width + width <= n; ++i)
      if (((firstSample + i) & 1) == side) std::memcpy(buffer.get() + i * width, kept.get() + i * width, width);
  }

  void Finish() {
    SettlePages(target, false);
    if (source != target) SettlePages(source, false);
  }
};

LONG StepBytes(LONG width) {
  // Whole samples per step (a 3-byte width does not divide 4 MB).
  return kBulkCopyStepBytes / width * width;
}

bool OneSided(const SampleInfo* si) {
  return si->si_Channels == 2 && (si->si_Flags2 & (SF2_PROTECT_RIGHT | SF2_PROTECT_LEFT)) != 0;
}

}  // namespace

LONG GetLastBulkCopySteps() { return gLastSteps; }

int CopySamplesForward(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart,
                       LONGLONG count, UINT textId, int pump) {
  gLastSteps = 0;
  CopyJob job;
  if (!job.Prepare(source, target, sourceStart, targetStart, count, pump)) return 0;
  const LONG step = StepBytes(job.width);
  StartProgress(0, job.bytes / 1024, textId);
  SetProgress(0, pump);
  int ok = 1;
  for (LONGLONG at = 0; at < job.bytes && g_KeepRunning.load(); at += step) {
    const LONG n = static_cast<LONG>(std::min<LONGLONG>(step, job.bytes - at));
    if (!job.Step(at, n, false)) {
      ok = 0;
      break;
    }
    ++gLastSteps;
    SetProgress((at + n) / 1024, pump);
    AbortCheckPlain();
  }
  StopProgress();
  job.Finish();
  return ok;
}

int CopySamplesBackward(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart,
                        LONGLONG count, UINT textId, int pump) {
  gLastSteps = 0;
  CopyJob job;
  if (!job.Prepare(source, target, sourceStart, targetStart, count, pump)) return 0;
  const LONG step = StepBytes(job.width);
  const bool oneSided = OneSided(source);
  StartProgress(0, job.bytes / 1024, textId);
  SetProgress(0, pump);
  int ok = 1;
  for (LONGLONG end = job.bytes; end > 0 && g_KeepRunning.load();) {
    const LONG n = static_cast<LONG>(std::min<LONGLONG>(step, end));
    end -= n;
    if (!job.Step(end, n, oneSided)) {
      ok = 0;
      break;
    }
    ++gLastSteps;
    SetProgress((job.bytes - end) / 1024, pump);
    AbortCheckPlain();
  }
  StopProgress();
  job.Finish();
  return ok;
}
