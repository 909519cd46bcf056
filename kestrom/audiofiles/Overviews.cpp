/*
 * Builds, patches, stores and draws waveform overviews: a header holding the frame count and a
 * second word, then two signed bytes for each 256 frames. LoadOverview chooses the source for a
 * record: a companion file, a supplied handle or a new background pass by CreateOverview. While
 * such a pass runs, the second header word holds its serial number, which lets the callbacks see
 * whether their handle is still the record's; in a finished overview that word is 0. Mono points
 * hold minimum and maximum, interleaved stereo points the negated right peak and the left peak.
 * RenderOverview turns a range of points into a one-bit picture.
 */
#include "kestrom/audiofiles/Overviews.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/kernel/Files.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/audiofiles/OverviewNames.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;

int32_t OverviewSizeFor(int32_t frames) {
  if (frames < 0) frames = 0;
  // A started point counts as a whole one: 1000 frames need 4 points, thus 8 bytes after the
  // header. The sum is made in 64 bits because rounding up could overflow for very long files.
  return kOverviewHeader + 2 * static_cast<int32_t>((int64_t{frames} + kFramesPerPoint - 1) / kFramesPerPoint);
}

int8_t OverviewByte(int32_t value) {
  value = std::clamp(value, -32768, 32767);
  // Both signs round towards zero: 255 and -255 give 0, -256 gives -1, and the limits give 127 and
  // -128. A plain shift would turn every small negative sample into -1.
  return static_cast<int8_t>(value < 0 ? (value + 255) >> 8 : value >> 8);
}

// ---- Building -------------------------------------------------------------------

namespace {

// The number of the latest overview pass, stored in the header of the handle that pass fills.
uint32_t gSerial = 0;

void StartPoint(OverviewBuilder* b) {
  b->left = b->perPoint;
  // Starting from 0 keeps the zero line inside every pair: the minimum is never above it and the
  // maximum never below.
  b->min = b->max = 0;
  b->run = 0;
}

void EndRun(OverviewBuilder* b) {
  if (b->run > 0 && b->clipCheck) {
    ++b->clippedRuns;
    // Slot 6 gathers all runs of six or more samples.
    ++b->runLengths[std::min(b->run, 6)];
  }
  b->run = 0;
}

void WritePoint(OverviewBuilder* b) {
  EndRun(b);
  // Points beyond the handle's end are dropped, so a pass that delivers more samples than
  // announced cannot write past it.
  if (b->out && b->offset + 2 <= b->capacity) {
    uint8_t* p = reinterpret_cast<uint8_t*>(b->out->data) + b->offset;
    p[0] = static_cast<uint8_t>(OverviewByte(b->min));
    p[1] = static_cast<uint8_t>(OverviewByte(b->max));
    b->offset += 2;
  }
  b->firstPoint = false;
}

}  // namespace

void InitOverviewBuilder(OverviewBuilder* b, int32_t frames, bool stereo, int32_t file, bool clipCheck,
                         Handle out) {
  std::memset(b, 0, sizeof *b);
  b->firstPoint = true;
  b->stereo = stereo;
  b->clipCheck = clipCheck;
  // Counted in samples, not frames: a stereo point takes 512 samples, so `left`, `done` and
  // `total` all count both channels.
  b->perPoint = stereo ? 2 * kFramesPerPoint : kFramesPerPoint;
  b->total = stereo ? 2 * frames : frames;
  b->file = file;
  b->out = out;
  b->capacity = out ? GetHandleSize(out) : 0;
  b->offset = kOverviewHeader;
  // Read back from the handle's header, so the caller must store the serial number there before
  // this call.
  b->serial = out && b->capacity >= kOverviewHeader ? GetU32(reinterpret_cast<uint8_t*>(out->data) + 4) : 0;
  StartPoint(b);
}

void OverviewBlock(OverviewBuilder* b, const int16_t* samples, int32_t count) {
  b->done += count;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = samples[i];
    // -32767 counts as full scale along with -32768, matching the positive limit.
    const bool full = s <= -32767 || s == 32767;
    if (full) ++b->run;
    else EndRun(b);
    if (b->stereo) {
      // Left samples come first in a frame; a point starts on a frame.
      const int32_t magnitude = std::min(std::abs(s), 32767);
      // `perPoint - left` is the number of samples already taken for this point, so an even value
      // means a left sample. The left peak goes up into the maximum and the right peak down into
      // the minimum. The cap at 32767 is for -32768, whose magnitude exceeds 16 bits.
      if (((b->perPoint - b->left) & 1) == 0) b->max = std::max(b->max, magnitude);
      else b->min = std::min(b->min, -magnitude);
    } else {
      b->min = std::min(b->min, s);
      b->max = std::max(b->max, s);
    }
    b->overallMin = std::min(b->overallMin, s);
    b->overallMax = std::max(b->overallMax, s);
    if (--b->left == 0) {
      WritePoint(b);
      StartPoint(b);
    }
  }
}

int32_t FinishOverview(OverviewBuilder* b) {
  // Only a point that has taken samples is written, so a length that is a multiple of 256 gets no
  // empty point at its end.
  if (b->left < b->perPoint) {
    WritePoint(b);
    StartPoint(b);
  }
  return b->offset;
}

int LongestClippedRun(const OverviewBuilder* b) {
  // Runs shorter than 4 samples are not reported and give 0; a result of 6 stands for six or more.
  for (int n = 6; n >= 4; --n)
    if (b->runLengths[n] > 0) return n;
  return 0;
}

namespace {

std::string RecordName(const uint8_t* record) {
  char name[kAudioFileNameChars + 1];
  std::memcpy(name, record + AF::Name, kAudioFileNameChars);
  name[kAudioFileNameChars] = 0;
  return name;
}

// Whether a pass still fills the record's overview: a replaced or freed
// handle (a later CreateOverview, the record deleted) ends it.
bool StillCurrent(const OverviewBuilder* b, const uint8_t* record) {
  if (!record || !b->out || AudioFileOverview(record) != b->out) return false;
  // Comparing handles is not enough, since a new handle may get the address of a freed one; the
  // serial number tells the two apart.
  return GetHandleSize(b->out) >= kOverviewHeader && GetU32(reinterpret_cast<uint8_t*>(b->out->data) + 4) == b->serial;
}

// Samples of a job's block as 16-bit values.
const int16_t* AsSixteen(const void* buffer, int32_t samples, int width, std::vector<int16_t>* work) {
  // 16-bit data is passed through without a copy, so the result points either into the job's
  // buffer or into `work` and lasts only as long as that does.
  if (width == 16) return static_cast<const int16_t*>(buffer);
  work->resize(static_cast<size_t>(samples));
  const auto* in = static_cast<const uint8_t*>(buffer);
  for (int32_t i = 0; i < samples; ++i) {
    int32_t v = 0;
    if (width == 8) {
      v = static_cast<int8_t>(in[i]) * 256;
    } else if (width == 24) {
      const uint8_t* p = in + 3 * i;
      // The three bytes, lowest first, are placed at the top of a 32-bit word, so the shift back
      // carries the sign: 00 00 80 gives -32768. The lowest byte falls away.
      v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                               static_cast<uint32_t>(p[2]) << 24) >> 16;
    } else if (width == -32) {
      float f;
      std::memcpy(&f, in + 4 * i, 4);
      // A float of 1.0 scales to 32768, one more than fits, and is clamped to 32767.
      v = static_cast<int32_t>(std::clamp(std::lrint(f * 32768.0f), -32768L, 32767L));
    } else if (width == 32) {
      int32_t w;
      std::memcpy(&w, in + 4 * i, 4);
      v = w >> 16;
    }
    (*work)[static_cast<size_t>(i)] = static_cast<int16_t>(v);
  }
  return work->data();
}

int32_t OverviewJobBlock(void* buffer, int32_t frames, void* data, int width) {
  auto* b = static_cast<OverviewBuilder*>(data);
  // Checked on each block, because the overview may be replaced or its record deleted while the
  // job is under way.
  if (!StillCurrent(b, GetAudioFile(b->file))) return 0;
  const int32_t samples = b->stereo ? 2 * frames : frames;
  std::vector<int16_t> work;
  OverviewBlock(b, AsSixteen(buffer, samples, width, &work), samples);
  SetProgressValues(b->done, b->total, nullptr, nullptr, false);
  return 1;
}

void OverviewCreated(void* data, uint8_t* record, int32_t error, int32_t code) {
  auto* b = static_cast<OverviewBuilder*>(data);
  // A pass whose handle was replaced or freed leaves the record alone.
  if (!StillCurrent(b, record)) return;
  // A pass that failed leaves no overview behind. Detaching comes before disposing, and nothing is
  // posted.
  if (error != 0 || code <= 0) {
    SetAudioFileOverview(record, nullptr, 0);
    DisposeHandle(b->out);
    return;
  }
  const int32_t written = FinishOverview(b);
  const int32_t frames = b->stereo ? b->total / 2 : b->total;
  uint8_t* head = reinterpret_cast<uint8_t*>(b->out->data);
  Put32(head, static_cast<uint32_t>(frames));
  // Clearing the serial number marks the overview as finished. From here on StillCurrent no longer
  // holds for this builder.
  Put32(head + 4, 0);
  SetHandleSize(b->out, written);
  const int32_t rule = OverviewSizeFor(frames);
  // One surplus point in the handle is not counted in the record's size.
  SetAF32(record, AF::OverviewSize, written == rule + 2 ? rule : written);
  // The companion keeps the overview for the next time the file is opened.
  FileSpec spec;
  AudioFileSpecOf(&spec, record);
  WriteOverviewFile(&spec, b->out, frames);
  record = GetAudioFile(b->file);
  // The warning needs the record's 0x08 flag, a pass that checks for clipping, a sample at full
  // scale and a run of at least four such samples. A single full peak is not reported.
  if (record && (record[AF::Flags] & 0x08) && b->clipCheck && (b->overallMax == 32767 || b->overallMin < -32766)) {
    if (const int longest = LongestClippedRun(b)) {
      const std::string name = RecordName(record);
      AlertFormat(1, "[1][Recording file|\"&\"|is probably clipped|(% contiguous samples).|][Continue]",
                  {name.c_str(), longest});
    }
  }
  updates::PostUpdateMessage(1070, nullptr, b->file, -1, nullptr, nullptr, 0);
}

}  // namespace

// Returns as soon as the job is queued: the handle is already attached to the record but still has
// zeros where points have not arrived. Any earlier overview is dropped first, which also ends a
// pass still filling it.
Handle CreateOverview(int32_t file, bool clipCheck) {
  uint8_t* record = GetAudioFile(file);
  if (!record) return nullptr;
  if (Handle old = AudioFileOverview(record)) {
    SetAudioFileOverview(record, nullptr, 0);
    DisposeHandle(old);
  }
  const int32_t frames = AF32(record, AF::Frames);
  const bool stereo = AF16(record, AF::Channels) == 2;
  const int32_t size = OverviewSizeFor(frames);
  // The reserve check: the memory for the overview and some more must exist.
  Handle h = NewHandleClear(size + 32000);
  if (!h) return nullptr;
  SetHandleSize(h, size);
  uint8_t* head = reinterpret_cast<uint8_t*>(h->data);
  Put32(head, static_cast<uint32_t>(frames));
  // A counter that wraps to 0 is advanced once more, because 0 is the mark of a finished overview.
  Put32(head + 4, ++gSerial == 0 ? ++gSerial : gSerial);
  record = GetAudioFile(file);
  // The handle must be the record's before the job starts, since the first block already checks
  // for that.
  SetAudioFileOverview(record, h, size);
  OverviewBuilder b;
  InitOverviewBuilder(&b, frames, stereo, file, clipCheck, h);
  const int queued = QueueBackgroundJob(record, 0, frames, OverviewJobBlock, &b, sizeof b, "Creating Overview for",
                                        OverviewCreated, 0x6492, 0, "Creating Overview for", 0);
  record = GetAudioFile(file);
  if (!queued) {
    // With no job to fill it, the empty overview is taken back from the record and freed.
    if (record) SetAudioFileOverview(record, nullptr, 0);
    DisposeHandle(h);
    return nullptr;
  }
  return h;
}

void RefreshOverviews(int32_t file) {
  uint8_t* record = GetAudioFile(file);
  if (!record) return;
  // The partner's id is worked out before the first rebuild, while the record pointer is still the
  // one just fetched.
  const int32_t partner = GetLinkedPartner(record) ? AF32(record, AF::Partner) - 4 : -1;
  CreateOverview(file, false);
  if (partner >= 0) CreateOverview(partner, false);
}

// ---- Patching -------------------------------------------------------------------

bool& OverviewRebuildPending() {
  // One flag for the whole program, changed through the returned reference. While it is set,
  // PatchOverview does nothing.
  static bool pending = false;
  return pending;
}

void InitOverviewPatch(OverviewPatch* p, int32_t file, int32_t position, int channel) {
  // Leaves `started` false, so the first PatchOverview call collects what precedes `position` in
  // its point.
  std::memset(p, 0, sizeof *p);
  p->file = file;
  p->position = position;
  p->depth = 16;
  p->channel = channel;
}

namespace {

void PutPoint(uint8_t* record, int32_t index, int which, int8_t first, int8_t second) {
  Handle h = AudioFileOverview(record);
  if (!h) return;
  const int32_t at = kOverviewHeader + 2 * index;
  // Both the real size of the handle and the size noted in the record limit the write; a point
  // outside either is ignored.
  if (at + 2 > std::min(GetHandleSize(h), AF32(record, AF::OverviewSize))) return;
  uint8_t* p = reinterpret_cast<uint8_t*>(h->data) + at;
  // Bit 0 of `which` releases the first byte and bit 1 the second, so one channel of a stereo
  // point can change without touching the other.
  if (which & 1) p[0] = static_cast<uint8_t>(first);
  if (which & 2) p[1] = static_cast<uint8_t>(second);
}

// Frames of a file as 16-bit samples of one channel (1 left, 2 right) or
// both interleaved (0); false when they cannot be read.
bool ReadSixteen(uint8_t* record, int32_t frame, int32_t count, int channel, std::vector<int16_t>* out) {
  const bool stereo = AF16(record, AF::Channels) == 2;
  // Only a file opened here is closed here; one already open for another user stays open.
  const bool opened = Get16(record + AF::FileRef) == 0;
  if (opened && OpenAudioFileForRead(record) != 0) return false;
  int32_t e = 0;
  if (stereo && channel == 0) {
    std::vector<int16_t> l(static_cast<size_t>(count)), r(static_cast<size_t>(count));
    // The two channels are read one after the other and then interleaved, left first, the order in
    // which PatchOverview folds them.
    e = ReadFrames(record, l.data(), frame, count, 16, 1);
    if (e == 0) e = ReadFrames(record, r.data(), frame, count, 16, 2);
    out->resize(2 * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      (*out)[2 * static_cast<size_t>(i)] = l[static_cast<size_t>(i)];
      (*out)[2 * static_cast<size_t>(i) + 1] = r[static_cast<size_t>(i)];
    }
  } else {
    out->resize(static_cast<size_t>(count));
    e = ReadFrames(record, out->data(), frame, count, 16, stereo ? channel : 0);
  }
  if (opened) CloseAudioFile(record);
  return e == 0;
}

}  // namespace

// Takes successive samples from the position onward and may be called repeatedly with the same
// patch, which carries the unfinished point between calls. Nothing happens without an overview or
// while a rebuild is pending. With both channels, `count` is in samples, two to a frame.
void PatchOverview(OverviewPatch* p, const int16_t* samples, int32_t count) {
  uint8_t* record = GetAudioFile(p->file);
  if (!record || !AudioFileOverview(record) || OverviewRebuildPending()) return;
  const bool stereo = AF16(record, AF::Channels) == 2;
  const bool both = stereo && p->channel == 0;
  auto fold = [&](int32_t s, bool right) {
    if (both) {
      const int32_t m = std::min(std::abs(s), 32767);
      if (right) p->min = std::min(p->min, -m);
      else p->max = std::max(p->max, m);
    } else {
      p->min = std::min(p->min, s);
      p->max = std::max(p->max, s);
    }
  };
  auto write = [&](int32_t index) {
    if (!stereo || both) {
      PutPoint(record, index, 3, OverviewByte(p->min), OverviewByte(p->max));
    } else if (p->channel == 2) {
      // A single channel folds its signed extremes, but a stereo point stores peaks. The larger
      // magnitude is therefore taken here: for the right channel, extremes of -3000 and 5000 are
      // stored as -5000.
      PutPoint(record, index, 1, OverviewByte(std::min(-p->max, p->min)), 0);
    } else {
      // The left channel's peak goes upward into the second byte, whichever sign it had.
      const int32_t m = std::max(std::abs(p->max), std::abs(p->min));
      PutPoint(record, index, 2, 0, OverviewByte(std::min(m, 32767)));
    }
  };
  if (!p->started) {
    p->started = true;
    p->min = p->max = 0;
    // At position 1000 the point began at frame 768, so 232 frames count as gathered and are read
    // from the file. Without them the point would show only its new part.
    p->gathered = p->position % kFramesPerPoint;
    // The earlier samples of the point are folded in first; a failed read
    // leaves the point to the new samples.
    std::vector<int16_t> before;
    if (p->gathered > 0 && ReadSixteen(record, p->position - p->gathered, p->gathered, p->channel, &before)) {
      record = GetAudioFile(p->file);
      if (!record) return;
      for (size_t i = 0; i < before.size(); ++i) fold(before[i], both && (i & 1));
    }
  }
  const int step = both ? 2 : 1;
  for (int32_t i = 0; i + step <= count; i += step) {
    fold(samples[i], false);
    if (both) fold(samples[i + 1], true);
    ++p->position;
    if (++p->gathered == kFramesPerPoint) {
      // The position already stands behind the last frame, hence the minus one: at 1024 the
      // finished point is 3, not 4.
      write((p->position - 1) / kFramesPerPoint);
      p->gathered = 0;
      p->min = p->max = 0;
    }
  }
  // A point cut short at the file's end is written as it stands.
  if (p->gathered > 0 && p->position >= AF32(record, AF::Frames)) write((p->position - 1) / kFramesPerPoint);
}

namespace {

struct UpdateJob {
  OverviewPatch patch;
  // The file named in the closing message, which for a linked pair is the left one even when the
  // right one is updated.
  int32_t reportFile;
};

int32_t UpdateOverviewBlock(void* buffer, int32_t frames, void* data, int width) {
  auto* u = static_cast<UpdateJob*>(data);
  uint8_t* record = GetAudioFile(u->patch.file);
  if (!record) return 0;
  // Must match how PatchOverview counts: two samples per frame only when both channels of a stereo
  // file arrive together.
  const int32_t samples = u->patch.channel == 0 && AF16(record, AF::Channels) == 2 ? 2 * frames : frames;
  std::vector<int16_t> work;
  PatchOverview(&u->patch, AsSixteen(buffer, samples, width, &work), samples);
  return 1;
}

void UpdateOverviewDone(void* data, uint8_t* record, int32_t error, int32_t code) {
  auto* u = static_cast<UpdateJob*>(data);
  // A failed update removes the overview altogether instead of leaving old and new points mixed.
  // The message goes out in either case, so the display can follow.
  if (record && (error != 0 || code <= 0)) {
    if (Handle h = AudioFileOverview(record)) {
      SetAudioFileOverview(record, nullptr, 0);
      DisposeHandle(h);
    }
  }
  updates::PostUpdateMessage(1070, nullptr, u->reportFile, -1, nullptr, nullptr, 0);
}

}  // namespace

void UpdateOverviewRange(int32_t file, int32_t first, int32_t frames) {
  uint8_t* record = GetAudioFile(file);
  if (!record) return;
  const int32_t length = AF32(record, AF::Frames);
  // The range is widened to whole points, as PatchOverview writes only full points or the last one
  // of the file. Frames 300 to 399 become 256 to 512; at the file's end the length is the limit.
  const int32_t from = std::max(0, first) / kFramesPerPoint * kFramesPerPoint;
  const int64_t end = std::min<int64_t>(
      (int64_t{first} + frames + kFramesPerPoint - 1) / kFramesPerPoint * kFramesPerPoint, length);
  if (end <= from) return;
  const int32_t partner = GetLinkedPartner(record) ? AF32(record, AF::Partner) - 4 : -1;
  const int32_t left = partner >= 0 && record[AF::Side] == 1 ? partner : file;
  for (int32_t id : {partner, file}) {
    uint8_t* r = id >= 0 ? GetAudioFile(id) : nullptr;
    // Files without an overview are skipped; this call updates and does not create.
    if (!r || !AudioFileOverview(r)) continue;
    UpdateJob u{};
    InitOverviewPatch(&u.patch, id, from, 0);
    u.reportFile = left;
    // Two-channel files are requested in their stored layout, so one patch on channel 0 covers
    // both bytes of each point.
    const bool asStored = AF16(r, AF::Channels) == 2;
    QueueBackgroundJob(r, from, static_cast<int32_t>(end), UpdateOverviewBlock, &u, sizeof u, "Updating Overview:",
                       UpdateOverviewDone, 0x182 | (asStored ? kJobAsStored : 0), 0, "Updating Overview for", 0);
  }
}

// ---- Companion files ----------------------------------------------------------------

Handle ReadOverviewFile(const FileSpec* spec, int32_t frames) {
  FileSpec s = *spec;
  SetOverviewExtension(s.name);
  FileRef ref = 0;
  if (FSpOpenRead(&s, &ref) != 0) return nullptr;
  int32_t size = 0;
  Handle h = nullptr;
  bool mismatch = false;
  // One point more than the rule is tolerated. A shorter file passes the size test too; the frame
  // count in the header has to match in any case.
  if (GetEOF(ref, &size) == 0 && size >= kOverviewHeader && size <= OverviewSizeFor(frames) + 2 &&
      (h = NewHandle(size)) != nullptr) {
    // A read error gives no overview but keeps the file, since its content has not been shown to
    // be wrong.
    if (FSReadAt(ref, h->data, 0, size) != 0) {
      DisposeHandle(h);
      h = nullptr;
    } else {
      const uint8_t* head = reinterpret_cast<const uint8_t*>(h->data);
      // A second word other than 0 means the points come from a pass that had not finished.
      mismatch = Get32(head) != frames || Get32(head + 4) != 0;
    }
  } else {
    mismatch = true;
  }
  FSClose(ref);
  if (mismatch) {
    if (h) DisposeHandle(h);
    // A companion that does not fit the audio file is deleted after closing, so it is not tried
    // again at the next load.
    DeleteFileOfSpec(&s);
    return nullptr;
  }
  return h;
}

// Changes the header of the caller's handle as well as the file: the frame count is set and the
// serial word cleared. A missing or too small overview gives 0 with nothing written, so 0 alone
// does not prove that a file exists.
int32_t WriteOverviewFile(const FileSpec* spec, Handle overview, int32_t frames) {
  if (!overview || GetHandleSize(overview) < kOverviewHeader) return 0;
  const int32_t bytes = std::min(GetHandleSize(overview), OverviewSizeFor(frames));
  uint8_t* head = reinterpret_cast<uint8_t*>(overview->data);
  Put32(head, static_cast<uint32_t>(frames));
  Put32(head + 4, 0);
  FileSpec s = *spec;
  SetOverviewExtension(s.name);
  DeleteFileOfSpec(&s);
  int32_t e = FSpCreate(&s);
  FileRef ref = 0;
  if (e == 0) e = FSpOpenRW(&s, &ref);
  if (e != 0) return e;
  e = FSWriteAt(ref, overview->data, 0, bytes);
  if (e == 0) e = SetEOF(ref, bytes);
  FSClose(ref);
  // A companion cut short would be taken for a whole one later.
  if (e != 0) DeleteFileOfSpec(&s);
  return e;
}

std::string WavePlayerOverviewPath(const char* path) {
  if (!path) return "";
  std::string p = path;
  const size_t slash = p.find_last_of("\\/");
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  // The last four characters are replaced by count, without looking for a dot. "kick.wav" gives
  // "kick.OVM", while a name of just ".wav" has nothing in front of them and gives no path.
  if (p.size() - name < 5) return "";
  return p.substr(0, p.size() - 4) + ".OVM";
}

namespace {
constexpr DWORD kWaveOverviewChunk = 61440;
constexpr int32_t kIoError = -36;
}

Handle ReadWavePlayerOverview(const char* path, int32_t frames) {
  const std::string companion = WavePlayerOverviewPath(path);
  if (companion.empty()) return nullptr;
  HANDLE f = CreateFile(companion.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD size = GetFileSize(f, nullptr);
  Handle h = nullptr;
  if (size != INVALID_FILE_SIZE && size >= kOverviewHeader && size <= static_cast<DWORD>(OverviewSizeFor(frames)) &&
      (h = NewHandle(static_cast<int32_t>(size))) != nullptr) {
    DWORD done = 0;
    // Read in limited chunks until all bytes are in; an error or an empty read ends the loop
    // early, and the comparison below then discards the handle.
    while (done < size) {
      DWORD got = 0;
      if (!ReadFile(f, reinterpret_cast<uint8_t*>(h->data) + done, std::min(size - done, kWaveOverviewChunk), &got,
                    nullptr) ||
          got == 0)
        break;
      done += got;
    }
    // Unlike ReadOverviewFile, a mismatch here leaves the file on disk.
    if (done != size || Get32(reinterpret_cast<const uint8_t*>(h->data)) != frames) {
      DisposeHandle(h);
      h = nullptr;
    }
  }
  CloseHandle(f);
  return h;
}

int32_t WriteWavePlayerOverview(const char* path, Handle overview, int32_t frames) {
  const std::string companion = WavePlayerOverviewPath(path);
  if (companion.empty() || !overview) return paramErr;
  const int32_t bytes = OverviewSizeFor(frames);
  // An overview cut short by a read error carries a smaller frame count and is refused here before
  // the existing file is deleted.
  if (GetHandleSize(overview) < bytes || Get32(reinterpret_cast<const uint8_t*>(overview->data)) != frames)
    return paramErr;
  DeleteFile(companion.c_str());
  HANDLE f = CreateFile(companion.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (f == INVALID_HANDLE_VALUE) return kIoError;
  // Written with the second word 0, as every overview file holds it.
  std::vector<uint8_t> bytesOut(reinterpret_cast<const uint8_t*>(overview->data),
                                reinterpret_cast<const uint8_t*>(overview->data) + bytes);
  Put32(bytesOut.data() + 4, 0);
  DWORD done = 0;
  bool ok = true;
  while (ok && done < static_cast<DWORD>(bytes)) {
    DWORD put = 0;
    ok = WriteFile(f, bytesOut.data() + done, std::min(static_cast<DWORD>(bytes) - done, kWaveOverviewChunk), &put,
                   nullptr) &&
         put > 0;
    done += put;
  }
  CloseHandle(f);
  // The handle is closed first, then the incomplete file is removed.
  if (!ok) {
    DeleteFile(companion.c_str());
    return kIoError;
  }
  return 0;
}

// Works directly, without a background job. After a read error it still returns a handle: its
// header counts just the frames done, and the remaining points are zero.
Handle ComputeWavePlayerOverview(int32_t frames, const std::function<int(int64_t, int32_t, int16_t*)>& read,
                                 const std::function<void(int)>& report) {
  if (frames < 0 || !read) return nullptr;
  Handle h = NewHandleClear(OverviewSizeFor(frames));
  if (!h) return nullptr;
  std::vector<int16_t> buffer(32768);
  auto* out = reinterpret_cast<uint8_t*>(h->data);
  int32_t done = 0, point = 0;
  while (done < frames) {
    const int32_t count = std::min<int32_t>(32768, frames - done);
    if (const int e = read(done, count, buffer.data())) {
      if (report) report(e);
      break;
    }
    // Chunks are whole points (32768 = 128 x 256), so a point never spans two.
    for (int32_t at = 0; at < count; at += kFramesPerPoint, ++point) {
      const int32_t n = std::min<int32_t>(kFramesPerPoint, count - at);
      // Starts from the first sample and not from 0, so a point lying wholly above the zero line
      // keeps its lower bound: samples from 512 to 1024 give 2 and 4.
      int32_t lo = buffer[static_cast<size_t>(at)], hi = lo;
      for (int32_t i = 1; i < n; ++i) {
        lo = std::min<int32_t>(lo, buffer[static_cast<size_t>(at + i)]);
        hi = std::max<int32_t>(hi, buffer[static_cast<size_t>(at + i)]);
      }
      out[kOverviewHeader + 2 * point] = static_cast<uint8_t>(OverviewByte(lo));
      out[kOverviewHeader + 2 * point + 1] = static_cast<uint8_t>(OverviewByte(hi));
    }
    done += count;
    // Updated after each chunk, so the header always matches the points filled so far.
    Put32(out, static_cast<uint32_t>(done));
  }
  return h;
}

Handle CombineOverviews(const uint8_t* left, const uint8_t* right) {
  Handle l = left ? AudioFileOverview(left) : nullptr;
  Handle r = right ? AudioFileOverview(right) : nullptr;
  // With nothing to combine, the left file's own handle comes back, otherwise a new one. A caller
  // must compare the result with that handle before disposing of it.
  if (!l || !r || left == right || l == r) return l;
  const int32_t size = std::min(GetHandleSize(l), AF32(left, AF::OverviewSize));
  Handle h = NewHandle(size);
  if (!h) return l;
  std::memcpy(h->data, l->data, static_cast<size_t>(size));
  const int32_t rs = std::min(GetHandleSize(r), AF32(right, AF::OverviewSize));
  auto* out = reinterpret_cast<int8_t*>(h->data);
  const auto* in = reinterpret_cast<const int8_t*>(r->data);
  // Where the right overview is shorter, the remaining points keep the left file's values.
  for (int32_t at = kOverviewHeader; at + 1 < size && at + 1 < rs; at += 2) {
    out[at] = std::min(out[at], in[at]);
    out[at + 1] = std::max(out[at + 1], in[at + 1]);
  }
  return h;
}

void LoadOverview(uint8_t* record, const FileSpec* spec, Handle supplied) {
  // The number is taken first because CreateOverview at the end works by id.
  const int32_t id = FindAudioFileNumber(record);
  if (Handle old = AudioFileOverview(record)) {
    SetAudioFileOverview(record, nullptr, 0);
    DisposeHandle(old);
  }
  const int32_t frames = AF32(record, AF::Frames);
  const int32_t need = OverviewSizeFor(frames);
  // A matching companion file wins, and a supplied handle is then left as it is.
  if (Handle h = ReadOverviewFile(spec, frames)) {
    SetAudioFileOverview(record, h, std::min(GetHandleSize(h), need));
    return;
  }
  if (supplied) {
    int32_t size = GetHandleSize(supplied);
    // One missing point is made up with a zero pair, and surplus bytes are cut off.
    if (size == need - 2) {
      SetHandleSize(supplied, need);
      std::memset(reinterpret_cast<uint8_t*>(supplied->data) + need - 2, 0, 2);
      size = need;
    } else if (size > need) {
      SetHandleSize(supplied, need);
      size = need;
    }
    auto* p = reinterpret_cast<int8_t*>(supplied->data);
    for (int32_t at = kOverviewHeader; at + 1 < size; at += 2) {
      const int8_t a = p[at], b = p[at + 1];
      // Turns a pair with the maximum first into the order used here: (40, -35) becomes (-35, 40).
      // Both values are read beforehand, since the first byte is overwritten.
      p[at] = std::min(a, b);
      p[at + 1] = a;
    }
    SetAudioFileOverview(record, supplied, size);
    // Flag 0x20 marks an overview that has no companion file yet; WriteAllOverviews writes it out.
    record[AF::Flags] |= 0x20;
    return;
  }
  CreateOverview(id, true);
}

void WriteAllOverviews() {
  AudioWalk walk;
  ForEachAudioFile(&walk, [](AudioWalk* w) {
    // Jobs of the file end first, so none is still filling the handle that is written and freed
    // below. The record is then fetched anew.
    FinishJobsOf(w->record, w->id);
    uint8_t* r = GetAudioFile(w->id);
    if (!r) return;
    Handle h = AudioFileOverview(r);
    // Only overviews taken over from a supplied handle are written, and only at full size;
    // CreateOverview's passes write their own companion when they finish.
    if (h && (r[AF::Flags] & 0x20) && AF32(r, AF::OverviewSize) == OverviewSizeFor(AF32(r, AF::Frames))) {
      FileSpec spec;
      AudioFileSpecOf(&spec, r);
      WriteOverviewFile(&spec, h, AF32(r, AF::Frames));
    }
    r[AF::Flags] &= static_cast<uint8_t>(~0x20);
    // Every overview is released, written or not, so the records hold none after this call.
    if (h) {
      SetAudioFileOverview(r, nullptr, 0);
      DisposeHandle(h);
    }
  });
}

// ---- Rendering ----------------------------------------------------------------------

namespace {
OverviewPicture gKept;
std::vector<uint8_t> gKeptBits;

void SetPixel(OverviewPicture* pic, int x, int y) {
  if (x < 0 || y < 0 || y >= pic->rows || x >= pic->rowBytes * 8) return;
  // The leftmost pixel is the highest bit: x = 10 lies in byte 1 with mask 0x20.
  pic->bits[static_cast<size_t>(y) * pic->rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

// The top and bottom marks of a column from its (min, max) pair.
void MarkColumnPair(OverviewPicture* pic, int x, int half, int min, int max) {
  const int top = half - max * half / 128;
  // The bottom mark is at least one row below the top mark. If both fell on one pixel, the fill in
  // RenderOverview would see a single mark and run on to the last row. With half = 64, silence
  // gives rows 64 and 65.
  const int bottom = half - std::min(min * half / 128, max * half / 128 - 1);
  SetPixel(pic, x, top);
  SetPixel(pic, x, bottom);
}
}  // namespace

// The caller supplies `pic->bits`, cleared and large enough for the row bytes and rows worked out
// here. `pixels` is the width the whole range is spread over, `offset` how much of that is
// scrolled off to the left, and `width` what can be seen. Returns the columns drawn, 0 when there
// is nothing to show.
int RenderOverview(OverviewPicture* pic, int width, int height, int pixels, int offset, bool stretch,
                   const uint8_t* overview, int32_t size, int32_t first, int32_t frames) {
  pic->columns = 0;
  if (width <= 0 || !overview || (height & 0x8000) || height < 0 || size < kOverviewHeader) return 0;
  const int32_t at = kOverviewHeader + 2 * std::max(0, first / kFramesPerPoint);
  const int32_t available = (size - at) / 2;
  if (available <= 0) return 0;
  // The frame count is rounded to the nearest point, but at least one point is shown and never
  // more than exist.
  int32_t m = frames <= 0 ? available : std::clamp<int32_t>((frames + 128) / 256, 1, available);
  const int8_t* points = reinterpret_cast<const int8_t*>(overview) + at;
  // Rows are padded to 4 bytes: a width of 97 takes 16 bytes, one of 96 takes 12.
  pic->rowBytes = ((width + 31) / 8) & ~3;
  // Two spare rows take the lowest marks: with a height of 128, a pair of -128 and -128 marks rows
  // 128 and 129.
  pic->rows = height + 2;
  const int half = height / 2;
  int columns = 0;
  int e = std::max(pixels, 1);
  if (stretch && m < e) {
    // Each point covers e / m pixels; the remainder is spread by a 24-bit
    // fraction that starts at one half.
    const int whole = e / m;
    const int64_t fraction = (int64_t{e % m} << 24) / m;
    int64_t acc = 1 << 23;
    int x = -offset;
    for (int32_t i = 0; i < m && x < width; ++i) {
      int span = whole;
      acc += fraction;
      if (acc >= (1 << 24)) {
        acc -= 1 << 24;
        ++span;
      }
      for (int c = 0; c < span; ++c, ++x)
        if (x >= 0 && x < width) {
          MarkColumnPair(pic, x, half, points[2 * i], points[2 * i + 1]);
          columns = x + 1;
        }
    }
  } else {
    // Several points per column: the lowest first byte and the highest
    // second byte of the points it combines.
    if (m < e) e = m;
    const int whole = m / e;
    const int64_t fraction = (int64_t{m % e} << 24) / e;
    int64_t acc = 1 << 23;
    int32_t i = 0;
    for (int px = 0; px < e && px - offset < width && i < m; ++px) {
      const int x = px - offset;
      int n = whole;
      acc += fraction;
      if (acc >= (1 << 24)) {
        acc -= 1 << 24;
        ++n;
      }
      int lo = 127, hi = -128;
      for (int k = 0; k < n && i < m; ++k, ++i) {
        lo = std::min<int>(lo, points[2 * i]);
        hi = std::max<int>(hi, points[2 * i + 1]);
      }
      // Columns left of the visible part are skipped only after their points were consumed, so
      // scrolling does not change which points share a column.
      if (n == 0 || x < 0) continue;
      MarkColumnPair(pic, x, half, lo, hi);
      columns = x + 1;
    }
  }
  // Fill each column from its top mark to its bottom mark: an exclusive-or
  // running down the rows turns the pair of dots into a solid run.
  for (int byte = 0; byte < pic->rowBytes; ++byte) {
    uint8_t running = 0;
    for (int y = 0; y < pic->rows; ++y) {
      uint8_t& cell = pic->bits[static_cast<size_t>(y) * pic->rowBytes + byte];
      const uint8_t marks = cell;
      // With marks in rows 3 and 6, row 3 switches the run on and row 6 switches it off; the "or"
      // with the marks keeps row 6 itself set. Each byte handles eight columns at once.
      cell = static_cast<uint8_t>(running | marks);
      running ^= marks;
    }
  }
  // The centre line is drawn after the fill, where its pixels would have counted as marks.
  for (int x = 0; x < columns; ++x) SetPixel(pic, x, half);
  pic->columns = columns;
  return columns;
}

int DrawOverviewBitmap(int x, int y, int width, int height, int pixels, int offset, bool stretch, Handle overview,
                       int32_t size, int32_t first, int32_t frames, bool keep) {
  if (!overview || width <= 0 || (height & 0x8000)) return 0;
  OverviewPicture pic;
  // These two must agree with the layout RenderOverview works out, as the buffer is sized by them.
  pic.rowBytes = ((width + 31) / 8) & ~3;
  pic.rows = height + 2;
  std::vector<uint8_t> bits;
  try {
    bits.assign(static_cast<size_t>(pic.rowBytes) * pic.rows, 0);
  } catch (const std::bad_alloc&) {
    // When memory runs out, the area is cleared so that no old picture remains.
    EraseRect(x, y, width, height);
    return 0;
  }
  pic.bits = bits.data();
  const int columns = RenderOverview(&pic, width, height, pixels, offset, stretch,
                                     reinterpret_cast<const uint8_t*>(overview->data),
                                     std::min(size, GetHandleSize(overview)), first, frames);
  if (columns <= 0) return 0;
  // A kept picture is stored instead of drawn, replacing the one before. Its pointer is set anew
  // to the storage that now owns the bits.
  if (keep) {
    ReleaseOverviewBitmap();
    gKeptBits = std::move(bits);
    gKept = pic;
    gKept.bits = gKeptBits.data();
    return columns;
  }
  // One bits take the fore colour.
  DrawBitsInverse(x, y, columns, height, pic.rowBytes, pic.bits, 12);
  return columns;
}

// The picture's bits last until the next kept picture or ReleaseOverviewBitmap.
const OverviewPicture& KeptOverviewBitmap() { return gKept; }

void ReleaseOverviewBitmap() {
  gKeptBits.clear();
  gKeptBits.shrink_to_fit();
  // Resetting the picture along with the storage leaves no pointer to freed bits.
  gKept = OverviewPicture{};
}

// The edges lie outside the given rectangle: one pixel above and to the left, two to the right and
// below. The painted area is thus w + 3 by h + 3 pixels.
void DrawRaisedBox(int x, int y, int w, int h, int colour) {
  FillBox(x, y, w, h, colour & 0x0F);
  const COLORREF light = RGB(0xFF, 0xFF, 0xFF), dark = RGB(0x60, 0x60, 0x60);
  PaintRectInColor(x, y - 1, w, 1, light);
  PaintRectInColor(x - 1, y, 1, h, light);
  PaintRectInColor(x - 1, y - 1, 1, 1, light);
  PaintRectInColor(x + w, y - 1, 1, 1, light);
  PaintRectInColor(x + w, y, 2, h, dark);
  PaintRectInColor(x, y + h, w + 2, 2, dark);
  PaintRectInColor(x - 1, y + h, 1, 1, dark);
}
