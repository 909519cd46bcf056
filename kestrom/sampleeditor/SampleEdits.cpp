/*
 * Cuts, copies, clears, pastes and trims the samples of the file shown, and undoes and redoes
 * these steps. An edit that changes a file's length goes through MoveFilesData, which shifts the
 * data from one frame onward to another; a paste then fills the range through passes of
 * ProcessSample. Those passes take their range from the editor state's selection, so the selection
 * is set before each call and settled again afterwards. One shared undo record keeps the step's
 * type, start and lengths, and the old samples lie in the undo copy or, after a cut, in the
 * clipboard. A linked pair is edited together through the state's partner.
 */
#include "kestrom/sampleeditor/SampleEdits.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/sampleeditor/ChannelFiles.h"
#include "kestrom/sampleeditor/SampleFormats.h"
#include "kestrom/shell/AlertFormat.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

// Called by CutWholeFile once the user has agreed to delete the file; while it is null, that path
// returns 0 and nothing is removed.
int32_t (*gRemoveWholeFile)(SampleEditorState*, uint8_t*) = nullptr;

namespace {

// Bytes of one frame over all channels of an interleaved file: 2-byte samples in 2 channels give
// 4. A channel count below 1 counts as 1, so the result is not zeroed by an empty field.
int32_t FrameBytes(const uint8_t* file) {
  return BytesOfDepth(FileDepth(file)) * std::max<int>(1, AF16(file, AF::Channels));
}

// Gives a partner only when the state shows exactly this file; for a null state or another file it
// is null, and the callers then edit one file alone.
uint8_t* PartnerOf(SampleEditorState* s, uint8_t* file) { return s && s->file == file ? s->partner : nullptr; }
// True for one interleaved file as well as for a linked pair: both need two clipboard sides,
// though only the pair needs two files moved.
bool Stereo(SampleEditorState* s, uint8_t* file) { return IsInterleavedStereo(file) || PartnerOf(s, file); }

void Changed(SampleEditorState* s, uint8_t* file) {
  if (s && s->fileChanged) s->fileChanged(s, file);
  if (s && s->redraw) s->redraw(s, 0x2A00);
}

// Copies bytes between the audio file and the temp file in chunks.
int32_t CopyToTemp(uint8_t* file, int32_t at, int32_t tempAt, int32_t bytes) {
  // Chunks of 1 MiB bound the memory: 2.5 MiB take three rounds. The first error ends the copy and
  // is returned; zero bytes succeed at once.
  std::vector<uint8_t> chunk(1 << 20);
  for (int32_t done = 0; done < bytes;) {
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(chunk.size()), bytes - done);
    if (int32_t e = SampleReadAt(file, chunk.data(), at + done, n)) return e;
    if (int32_t e = WriteTemp(chunk.data(), tempAt + done, n)) return e;
    done += n;
  }
  return 0;
}

// The way back from the temp file. An error leaves the earlier chunks already written, so the
// caller has to restore the file, as MoveFilesData does.
int32_t CopyFromTemp(uint8_t* file, int32_t tempAt, int32_t at, int32_t bytes) {
  std::vector<uint8_t> chunk(1 << 20);
  for (int32_t done = 0; done < bytes;) {
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(chunk.size()), bytes - done);
    if (int32_t e = ReadTemp(chunk.data(), tempAt + done, n)) return e;
    if (int32_t e = gSampleWriteAt(file, chunk.data(), at + done, n)) return e;
    done += n;
  }
  return 0;
}

// Regions after a removed or inserted range move with the data; regions
// inside a removed range are shortened.
void AdjustRegions(uint8_t* file, int32_t at, int32_t delta) {
  // A positive delta means frames inserted at `at`, a negative one that -delta frames from `at` on
  // were removed. Call it once for each edit, after the data has moved.
  const int32_t count = AF32(file, AF::Count);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* r = RegionOf(file, i);
    int32_t start = AF32(r, RF::Start), length = AF32(r, RF::Length);
    if (delta > 0) {
      // With 50 frames inserted at 100, a region starting at 100 moves to 150, while one of
      // 50..150 spans the spot and grows from 100 to 150 frames.
      if (start >= at) start += delta;
      else if (start + length > at) length += delta;
    } else {
      // Start and end are mapped separately: positions past the cut move back, those inside it
      // fall to `at`. With 100..150 removed, a region of 120..200 becomes 100..150, and one of
      // 110..140 stays in the list with length 0.
      const int32_t cut = -delta, end = at + cut;
      const int32_t s2 = start >= end ? start - cut : std::min(start, at);
      int32_t e2 = start + length;
      e2 = e2 >= end ? e2 - cut : std::min(e2, at);
      start = s2;
      length = std::max(e2 - s2, 0);
    }
    SetAF32(r, RF::Start, start);
    SetAF32(r, RF::Length, length);
    // The anchor counts from the region's start, so one beyond the shortened length has no place
    // left and returns to the start.
    if (AF32(r, RF::Anchor) > length) SetAF32(r, RF::Anchor, 0);
  }
}

// Counts only regions that lie wholly in the range, are in use and are not empty; one that is
// merely cut into does not count. Region 0 is passed over.
int UsedRegionsInside(uint8_t* file, int32_t from, int32_t to) {
  int n = 0;
  const int32_t count = AF32(file, AF::Count);
  for (int32_t i = 1; i < count; ++i) {
    uint8_t* r = RegionOf(file, i);
    const int32_t start = AF32(r, RF::Start), length = AF32(r, RF::Length);
    if (AF16(r, RF::Uses) > 0 && start >= from && start + length <= to && length > 0) ++n;
  }
  return n;
}

// Asks nothing and agrees when no used region would be lost. Otherwise only the alert's second
// button, Delete, gives true.
bool ConfirmUsedRegions(uint8_t* file, int32_t from, int32_t to) {
  const int n = UsedRegionsInside(file, from, to);
  if (n == 0) return true;
  if (n == 1) return AlertBox(1, "[1][Warning!|There is 1 used Region|to delete!][Cancel|Delete]") == 2;
  return AlertFormat(1, "[1][Warning!|There are %1 used Regions|to delete!][Cancel|Delete]", {n}) == 2;
}

// The running state of one channel's pass. ProcessSample hands over the samples in blocks, so the
// clipboard position and the fade index live here and carry on from block to block; left and right
// need a context each. The fade members matter only to CrossfadeBlock.
struct ClipContext {
  int32_t position;  // clipboard frame
  int32_t limit;     // clipboard frames that exist
  int32_t fadeLength, fadeIndex;
  bool fadeOut;
  int32_t error;
};

// Crossfades the file's samples with the clipboard's (float working format).
int32_t CrossfadeBlock(void* samples, int32_t count, void* context, int) {
  auto* c = static_cast<ClipContext*>(context);
  auto* x = static_cast<float*>(samples);
  std::vector<float> clip(static_cast<size_t>(count), 0.0f);
  // Frames past the clipboard's end stay zero: with a limit of 1000, a position of 900 and a block
  // of 256, 100 frames are read and 156 are silent.
  const int32_t have = std::clamp(c->limit - c->position, 0, count);
  if (have > 0 && (c->error = ReadClipboard(clip.data(), c->position, have, kFloatDepth)) != 0)
    return ReportUndoFileError(c->error, true);
  const float n = static_cast<float>(c->fadeLength);
  // For a fade of 4 frames the file's weight falls 3/4, 2/4, 1/4, 0 while the clipboard's rises 0,
  // 1/4, 2/4, 3/4. With fadeOut the two change places, and the clipboard gives way to the file.
  for (int32_t k = 0; k < count; ++k, ++c->fadeIndex) {
    const float i = static_cast<float>(c->fadeIndex), rest = n - i - 1.0f;
    x[k] = c->fadeOut ? (rest * clip[k] + i * x[k]) / n : (rest * x[k] + i * clip[k]) / n;
  }
  c->position += count;
  return 1;
}

// Replaces the samples instead of blending them. The block is cleared first, so a range longer
// than the clipboard ends in silence.
int32_t PasteBlock(void* samples, int32_t count, void* context, int depth) {
  auto* c = static_cast<ClipContext*>(context);
  const int b = BytesOfDepth(depth);
  std::memset(samples, 0, static_cast<size_t>(count) * b);
  const int32_t have = std::clamp(c->limit - c->position, 0, count);
  if (have > 0 && (c->error = ReadClipboard(samples, c->position, have, depth)) != 0)
    return ReportUndoFileError(c->error, true);
  c->position += count;
  return 1;
}

// Runs a pass over a range given in frames, restoring the selection afterwards.
int32_t PassOver(SampleEditorState* s, uint8_t* file, int32_t from, int32_t to, ProcessBlockFn fn, ClipContext* left,
                 ClipContext* right, int32_t flags) {
  // ProcessSample has no range argument; the range is lent to it through the selection, which
  // comes back whether or not the pass succeeds.
  const int32_t a = s->selStart, b = s->selEnd;
  s->selStart = from;
  s->selEnd = to;
  const int32_t r = ProcessSample(file, fn, left, right, "Samples to insert:", flags | PF::NoStatus, 0);
  s->selStart = a;
  s->selEnd = b;
  return r;
}

}  // namespace

// Each clipboard side holds a single channel, so the channel count does not enter: 4000 bytes of
// 2-byte samples are 2000 frames.
int32_t ClipboardFrames() { return ClipboardSize() / BytesOfDepth(ClipboardSampleSize()); }

namespace {

// One file's share of a move and what the temp file keeps of it.
struct MovePart {
  uint8_t* file;
  // In bytes: the file's length before the move, the first position the move can change, the count
  // from there to the file's end, and where those bytes start in the temp file shared by all
  // parts.
  int32_t size, low, saved, tempAt;
};

// Moves the data of every file given alike. The bytes each move overwrites
// are all kept in the temp file before any file changes, so when one move
// fails every file gets its bytes and length back: a linked pair is changed
// together or not at all.
int32_t MoveFilesData(SampleEditorState* state, std::initializer_list<uint8_t*> files, int32_t from, int32_t to) {
  // What starts at frame `from` lands at frame `to`: 300 to 100 removes 200 frames, 100 to 300
  // opens a gap of 200. The result is 0 on success and -1 on failure. Filling a gap is left to the
  // caller.
  if (from < 0 || to < 0) return -1;
  std::vector<MovePart> parts;
  int64_t total = 0;
  for (uint8_t* f : files) {
    // A null entry is skipped, so callers can pass a partner that may not exist.
    if (!f) continue;
    if (from > FramesOf(f)) return -1;
    MovePart p{f, 0, 0, 0, static_cast<int32_t>(total)};
    if (GetEOF(FileRefOf(f), &p.size) != 0) return -1;
    // Everything from the lower position to the end of the file is saved, including bytes behind
    // the audio data, which move along with the tail.
    p.low = AF32(f, AF::DataOffset) + std::min(from, to) * FrameBytes(f);
    p.saved = p.size - p.low;
    total += p.saved;
    parts.push_back(p);
  }
  if (from == to || parts.empty()) return 0;
  // Offsets in the temp file are 32-bit, like those of the audio files.
  if (total > 0x7FFFFFFF) {
    ReportError(dskFulErr);
    return -1;
  }
  int32_t e = CreateTempFile(static_cast<int32_t>(total));
  for (const MovePart& p : parts)
    if (e == 0) e = CopyToTemp(p.file, p.low, p.tempAt, p.saved);
  if (e != 0) {
    DeleteTempFile();
    ReportError(e);
    return -1;
  }
  bool alerted = false;
  size_t touched = 0;
  // The count goes up before the file is changed, so a file whose move fails halfway is among
  // those put back.
  while (e == 0 && touched < parts.size()) {
    const MovePart& p = parts[touched++];
    const int32_t fb = FrameBytes(p.file), data = AF32(p.file, AF::DataOffset);
    // With data at byte 44, 4-byte frames and a size of 4044, moving 300 to 100 gives a delta of
    // -800 and a tail of 2800 bytes, which goes from byte 1244 to 444.
    const int32_t delta = (to - from) * fb, tail = p.size - (data + from * fb);
    if (delta > 0 && (e = EnlargeAudioFile(p.file, delta)) != 0) {
      alerted = true;  // the enlarging has said why
      break;
    }
    // The tail is read from the temp file, so overlapping source and target ranges cannot spoil
    // each other. Growing must come before this write and shrinking after it, or the tail would
    // lack room or be cut off.
    e = CopyFromTemp(p.file, p.tempAt + data + from * fb - p.low, data + to * fb, tail);
    if (e == 0 && delta < 0) e = ShrinkAudioFile(p.file, -delta);
  }
  if (e != 0) {
    // Back to the bytes and the lengths the files had.
    for (size_t i = 0; i < touched; ++i) {
      CopyFromTemp(parts[i].file, parts[i].tempAt, parts[i].low, parts[i].saved);
      SetEOF(FileRefOf(parts[i].file), parts[i].size);
    }
    DeleteTempFile();
    if (!alerted) ReportError(e);
    return -1;
  }
  DeleteTempFile();
  for (const MovePart& p : parts) {
    uint8_t* file = p.file;
    // Read before the header update, so the new count is the old one plus the change, whatever the
    // update leaves in the field. Headers and counts are touched only after every file has moved.
    const int32_t frames = FramesOf(file);
    UpdateAudioFileHeader(file, (to - from) * FrameBytes(file));
    SetAF32(file, AF::Frames, frames + to - from);
    uint8_t* region0 = RegionOf(file, 0);
    int32_t loopStart = AF32(region0, RF::LoopStart), loopLength = AF32(region0, RF::LoopLength);
    // The loop follows the data and is trimmed to the new end: after moving 300 to 100 in a file
    // of 800 frames, a loop at 500 with length 400 starts at 300 and keeps 300 frames.
    if (loopLength > 0) {
      if (loopStart >= from) loopStart = std::max(loopStart + to - from, 0);
      const int32_t newFrames = FramesOf(file);
      if (loopStart + loopLength > newFrames) loopLength = std::max(newFrames - loopStart, 0);
      SetAF32(region0, RF::LoopStart, loopStart);
      SetAF32(region0, RF::LoopLength, loopLength);
    }
    if (state && state->fileChanged) state->fileChanged(state, file);
  }
  return 0;
}

// The file shown and, for a linked pair, its partner.
int32_t MovePairData(SampleEditorState* s, uint8_t* file, int32_t from, int32_t to) {
  return MoveFilesData(s, {file, PartnerOf(s, file)}, from, to);
}

}  // namespace

// Moves this one file and never its partner; callers who want a linked pair to stay equally long
// have to move both.
int32_t MoveFileData(SampleEditorState* state, uint8_t* file, int32_t from, int32_t to, bool) {
  return MoveFilesData(state, {file}, from, to);
}

// Removes the selection from the file and its partner and returns 1, or -1 when the user refuses
// or the move fails. The questions for both files come before any change. Type 22 skips them
// because TrimSelection has already asked for both of its ranges. The undo record is written only
// after the move has succeeded, and the selection shrinks to an insertion point.
int32_t DeleteSelectionData(SampleEditorState* s, uint8_t* file, int type, bool adjustRegions) {
  const int32_t start = s->selStart, end = std::min(s->selEnd, FramesOf(file));
  uint8_t* partner = PartnerOf(s, file);
  if (type != 22) {
    if (!ConfirmUsedRegions(file, start, end)) return -1;
    if (partner && !ConfirmUsedRegions(partner, start, end)) return -1;
  }
  if (MovePairData(s, file, end, start) != 0) return -1;
  SampleUndoRecord& u = SampleUndo();
  u.type = static_cast<int16_t>(type);
  u.fileRef = FileRefOf(file);
  u.redoState = 0;
  u.start = start;
  u.length = end - start;
  for (uint8_t* f : {file, partner})
    if (f && adjustRegions) AdjustRegions(f, start, start - end);
  s->selEnd = s->selStart = start;
  Changed(s, file);
  return 1;
}

// Keeps the samples in the file's own depth and records that depth, since later reads and
// ClipboardFrames depend on it. A stereo source gets two sides, each with its own write offset.
// Callers take a result above 0 as success.
int32_t CopySelectionToClipboard(SampleEditorState* s, uint8_t* file) {
  const int32_t frames = std::min(s->selEnd, FramesOf(file)) - s->selStart;
  if (frames <= 0) return -1;
  const int32_t bytes = BytesForFrames(frames, FileDepth(file));
  const int32_t e = CreateClipboardFiles(bytes, Stereo(s, file));
  if (e != 0) return ReportUndoFileError(e, true);
  ClipboardSampleSize() = FileDepth(file);
  struct {
    int32_t offset, error;
    bool clipboard;
  } left{0, 0, true}, right{0, 0, true};
  auto save = [](void* samples, int32_t count, void* context, int depth) -> int32_t {
    auto* c = static_cast<decltype(left)*>(context);
    const int32_t n = BytesForFrames(count, depth);
    if ((c->error = WriteClipboard(samples, c->offset, n)) != 0) return ReportUndoFileError(c->error, true);
    c->offset += n;
    return 1;
  };
  return ProcessSample(file, save, &left, &right, "Samples to save:", 0xF0002 | PF::NoStatus, 0);
}

// Returns 0 for a mono file, 1 when both sides can be pasted, and -1 when the sides differ in size
// or the user cancels, so callers test for a negative result.
int32_t CheckMonoClipboard(uint8_t* file) {
  SampleEditorState* s = CurrentSampleEditor();
  if (!Stereo(s, file)) return 0;
  if (CurrentClipboardRef() && OtherClipboardRef())
    return ClipboardSize() == OtherClipboardSize() ? 1 : -1;
  if (AlertBox(1, "[2][Only mono clipboard exists!|Paste these samples to|left and right audio file?][Cancel|Paste]") == 2) {
    ShareMonoClipboard();
    return 1;
  }
  return -1;
}

int32_t PasteIntoSelection(SampleEditorState* s, uint8_t* file, int type, int32_t length, int32_t f1, int32_t f2) {
  const int32_t own = ClipboardFrames();
  // A length of 0 means the whole clipboard; a longer one than the clipboard holds is filled up
  // with silence.
  const int32_t g = length > 0 ? length : own;
  const int32_t start = s->selStart;
  ClipContext left{0, own, f1, 0, false, 0}, right = left;
  int32_t r = 1;
  // Up to three passes cover the range. For 1000 frames with fades of 100, they write 0..99, then
  // 900..999, then 100..899 without blending. The contexts are rebuilt before each pass because
  // the previous one has advanced them.
  if (f1 > 0) {
    r = PassOver(s, file, start, start + f1, CrossfadeBlock, &left, &right, 0x100806);
    if (r <= 0) return r;
  }
  if (f2 > 0) {
    left = ClipContext{g - f2, own, f2, 0, true, 0};
    right = left;
    r = PassOver(s, file, start + g - f2, start + g, CrossfadeBlock, &left, &right, 0x100806);
    if (r <= 0) return r;
  }
  if (g - f1 - f2 > 0) {
    left = ClipContext{f1, own, 0, 0, false, 0};
    right = left;
    r = PassOver(s, file, start + f1, start + g - f2, PasteBlock, &left, &right, 0xF0804);
    if (r <= 0) return r;
  }
  // Only a clipboard paste of type 6 records its range here and leaves the insertion point behind
  // the new samples; the record's final type is set by the callers.
  if (type == 6) {
    SampleUndoRecord& u = SampleUndo();
    u.fileRef = FileRefOf(file);
    u.redoState = 0;
    u.start = start;
    u.length = g;
    s->selStart = s->selEnd = start + g;
  }
  Changed(s, file);
  return r;
}

// Replaces `sl` frames at the selection start by `c` frames, from the undo copy for type 1 and
// from the clipboard otherwise. Undo uses it with the two lengths exchanged.
int32_t InsertClipboard(SampleEditorState* s, uint8_t* file, int32_t sl, int32_t c, int type, bool adjustRegions,
                        bool keepStart, int32_t length, int32_t f1, int32_t f2) {
  const int32_t start = s->selStart;
  if (c != sl) {
    // The last f2 frames of the old selection travel with the tail, because the fade out blends
    // with them. For 1000 frames replaced by 1500 with f2 of 100, frame 900 moves to 1400, just
    // where that fade begins.
    if (MovePairData(s, file, start + sl - f2, start + c - f2) != 0) return -1;
    // Only the difference counts for the regions: 1000 to 1500 inserts 500 at offset 1000, and
    // 1500 to 1000 removes 500 from there.
    for (uint8_t* f : {file, PartnerOf(s, file)})
      if (f && adjustRegions) AdjustRegions(f, start + std::min(sl, c), c - sl);
  }
  if (type == 6) {
    SampleUndoRecord& u = SampleUndo();
    u.type = 1;
    u.start = start;
    u.length = sl;
    u.secondLength = sl;
  }
  int32_t r;
  if (type == 1) {
    r = RestoreFromUndo(s, file, false);
  } else {
    r = PasteIntoSelection(s, file, type, length, f1, f2);
  }
  if (keepStart) s->selStart = start;
  Changed(s, file);
  return r;
}

// Opens room at the selection start and fills it, from the undo copy for type 1 and from the
// clipboard for the others. The undo copy is measured in the file's depth, the clipboard in its
// own.
int32_t InsertGap(SampleEditorState* s, uint8_t* file, int type, bool adjustRegions) {
  const bool fromUndo = type == 1;
  const int depth = fromUndo ? FileDepth(file) : ClipboardSampleSize();
  const int32_t bytes = fromUndo ? UndoSize() : ClipboardSize();
  const int32_t frames = bytes / BytesOfDepth(depth);
  if (frames <= 0) return -1;
  uint8_t* partner = PartnerOf(s, file);
  if (Stereo(s, file)) {
    const int32_t other = fromUndo ? OtherUndoSize() : OtherClipboardSize();
    // Sides of different size are refused, unless both refs are the same clipboard file.
    if (other != bytes && !(!fromUndo && OtherClipboardRef() == CurrentClipboardRef())) return -1;
  }
  const int32_t at = s->selStart;
  if (partner) {
    // Both files are grown and shrunk first, so a full disk shows before anything moves.
    const int32_t need = BytesForFrames(frames, FileDepth(file));
    for (uint8_t* f : {file, partner}) {
      if (EnlargeAudioFile(f, need) != 0) return -1;
      ShrinkAudioFile(f, need);
    }
  }
  if (MovePairData(s, file, at, at + frames) != 0) return -1;
  for (uint8_t* f : {file, partner})
    if (f && adjustRegions) AdjustRegions(f, at, frames);
  // The selection must cover the gap before the fill.
  s->selEnd = at + frames;
  const int32_t r = fromUndo ? RestoreFromUndo(s, file, false) : PasteIntoSelection(s, file, type, 0, 0, 0);
  Changed(s, file);
  return r;
}

// Returns 0 when the user cancels and -1 when the wanted clipboard copy fails; the copy has to
// come before the file is removed.
int32_t CutWholeFile(SampleEditorState* s, uint8_t* file, bool keep) {
  char name[kAudioFileNameChars + 1];
  std::memcpy(name, file + AF::Name, kAudioFileNameChars);
  // The copied name field gets its own terminator, as a name filling the whole field would have
  // none.
  name[kAudioFileNameChars] = 0;
  std::string names = name;
  if (uint8_t* p = PartnerOf(s, file)) {
    char other[kAudioFileNameChars + 1];
    std::memcpy(other, p + AF::Name, kAudioFileNameChars);
    other[kAudioFileNameChars] = 0;
    names += "\" and|\"" + std::string(other);
  }
  if (AlertFormat(1, "[1][Cut all? Better to delete|\"&\"|from disk and remove its|reference from Audio Window.][Cancel|Delete]",
                  {names.c_str()}) != 2)
    return 0;
  if (keep && CopySelectionToClipboard(s, file) <= 0) return -1;
  return gRemoveWholeFile ? gRemoveWholeFile(s, file) : 0;
}

// The clipboard copy must succeed first, since it is also the undo copy: a type 2 step is undone
// by pasting the clipboard back, and no other copy is made.
int32_t SampleCut() {
  SampleEditorState* s = CurrentSampleEditor();
  if (!s || !s->file || s->selEnd <= s->selStart || !CheckFileWritable(s->file)) return -1;
  if (s->selStart == 0 && s->selEnd >= FramesOf(s->file)) return CutWholeFile(s, s->file, true);
  if (CopySelectionToClipboard(s, s->file) <= 0) return -1;
  const int32_t r = DeleteSelectionData(s, s->file, 2, true);
  if (r > 0) SetUndoMenuText(" Cut");
  return r;
}

int32_t SampleCopy() {
  SampleEditorState* s = CurrentSampleEditor();
  if (!s || !s->file || s->selEnd <= s->selStart) return -1;
  const int32_t r = CopySelectionToClipboard(s, s->file);
  SampleUndoRecord& u = SampleUndo();
  // After a cut the clipboard holds the undo data. A new copy takes its place, so the step becomes
  // type 4, which SampleEditorUndoRedo does not undo.
  if (u.type == 2) {
    ClearSampleUndo(0);
    u.type = 4;
  }
  return r;
}

// Unlike a cut, this leaves the clipboard alone and therefore needs its own undo copy before the
// data goes.
int32_t SampleClear() {
  SampleEditorState* s = CurrentSampleEditor();
  if (!s || !s->file || s->selEnd <= s->selStart || !CheckFileWritable(s->file)) return -1;
  if (s->selStart == 0 && s->selEnd >= FramesOf(s->file)) return CutWholeFile(s, s->file, false);
  ClearSampleUndo(SampleUndo().fileRef);
  if (CreateUndoCopy(s, s->file, false) < 0) return -1;
  const int32_t r = DeleteSelectionData(s, s->file, 1, true);
  if (r > 0) SetUndoMenuText(" Clear");
  return r;
}

namespace {

// A negative length pastes that many frames, and 0 the whole clipboard. A positive one is a
// tolerance: with 1010 frames on the clipboard, 1000 selected and a length of 20, exactly 1000 are
// pasted and the file keeps its length. Redo passes makeUndo as false.
int32_t PasteOverSelection(SampleEditorState* s, uint8_t* file, int32_t length, bool makeUndo) {
  int32_t g = ClipboardFrames();
  if (length < 0) g = -length;
  if (g <= 0 || CheckMonoClipboard(file) < 0) return -1;
  const int32_t frames = FramesOf(file);
  const int32_t sl = std::min(s->selEnd, frames) - s->selStart;
  if (makeUndo) {
    ClearSampleUndo(SampleUndo().fileRef);
    if (CreateUndoCopy(s, file, false) < 0) return -1;
  }
  // The fades take at most half of the shorter length, so they never overlap, and at most 10 ms,
  // which is 441 frames at 44100. At the file's start or end there is nothing to blend with, so
  // that fade is dropped.
  int32_t x = std::min(g, sl) / 2;
  x = std::min(x, AF32(file, AF::Rate) * 10 / 1000);
  const int32_t f1 = s->selStart > 0 ? x : 0;
  const int32_t f2 = s->selEnd < frames ? x : 0;
  int32_t c = g;
  if (length > 0 && std::abs(g - sl) <= length && sl < frames) c = sl;
  const int32_t r = InsertClipboard(s, file, sl, c, 6, true, false, c, f1, f2);
  if (r > 0) {
    // Type 7 keeps both lengths, the pasted one in length and the replaced one in secondLength, so
    // undo can exchange them.
    SampleUndoRecord& u = SampleUndo();
    u.type = 7;
    u.secondLength = sl;
  }
  return r;
}

}  // namespace

int32_t SamplePaste() {
  SampleEditorState* s = CurrentSampleEditor();
  if (!s || !s->file || !CurrentClipboardRef() || !CheckFileWritable(s->file)) return -1;
  int32_t r;
  // At an insertion point no samples are overwritten, so no undo copy is made; undo just deletes
  // the pasted range.
  if (s->selEnd <= s->selStart) {
    if (CheckMonoClipboard(s->file) < 0) return -1;
    ClearSampleUndo(SampleUndo().fileRef);
    r = InsertGap(s, s->file, 6, true);
    if (r > 0) {
      SampleUndo().type = 6;
      SetUndoMenuText(" Paste");
    }
  } else {
    r = PasteOverSelection(s, s->file, 0, true);
    if (r > 0) SetUndoMenuText(" Paste");
  }
  TakeClipboardRef();
  return r;
}

int32_t PasteClipboardAs(int type, int32_t length) {
  SampleEditorState* s = CurrentSampleEditor();
  if (!s || !s->file) return -1;
  const int32_t r = PasteOverSelection(s, s->file, length, true);
  // The step is recorded as type + 1: 24 becomes 25, which undo treats like a paste over a
  // selection.
  if (r > 0) SampleUndo().type = static_cast<int16_t>(type + 1);
  TakeClipboardRef();
  return r;
}

int32_t TrimSelection() {
  SampleEditorState* s = CurrentSampleEditor();
  if (!s || !s->file) return -1;
  uint8_t* file = s->file;
  const int32_t frames = FramesOf(file), start = s->selStart, end = std::min(s->selEnd, frames);
  if (end <= start || (start == 0 && end >= frames)) return -1;
  const bool redo = SampleUndo().redoRunning;
  if (!redo && !ConfirmSampleFunction(" Trim", frames - (end - start), false)) return -1;
  if (!CheckFileWritable(file)) return -1;
  uint8_t* partner = PartnerOf(s, file);
  for (uint8_t* f : {file, partner}) {
    if (f && !(ConfirmUsedRegions(f, 0, start) && ConfirmUsedRegions(f, end, frames))) return -1;
  }
  // The undo copy follows the selection, which is therefore widened to the whole file for the
  // moment. A redo still has the copy from the first run.
  if (!redo) {
    ClearSampleUndo(SampleUndo().fileRef);
    s->selStart = 0;
    s->selEnd = frames;
    const int32_t u = CreateUndoCopy(s, file, false);
    s->selStart = start;
    s->selEnd = end;
    if (u < 0) return -1;
  }
  const int32_t shown = s->selEnd;
  auto failed = [&] {
    s->selStart = start;
    s->selEnd = shown;
    return -1;
  };
  // The end goes first, so the start's frame numbers stay valid: keeping 200..700 of 1000 removes
  // 700..1000, then 0..200, and leaves 500 frames.
  s->selStart = end;
  s->selEnd = frames;
  if (end < frames && DeleteSelectionData(s, file, 22, true) <= 0) return failed();
  s->selStart = 0;
  s->selEnd = start;
  if (start > 0 && DeleteSelectionData(s, file, 22, true) <= 0) {
    // The end already went: the whole-file undo copy brings it back, so a
    // trim is done at both ends or not at all.
    if (end < frames && MovePairData(s, file, FramesOf(file), frames) == 0) {
      s->selStart = 0;
      RestoreFromUndo(s, file, false);
    }
    return failed();
  }
  // Each removal has written its own record; this one replaces them with the original selection,
  // which a redo needs in order to trim again.
  SampleUndoRecord& u = SampleUndo();
  u.type = 22;
  u.fileRef = FileRefOf(file);
  u.redoState = 0;
  u.start = start;
  u.length = end - start;
  s->selStart = 0;
  s->selEnd = end - start;
  SetUndoMenuText(" Trim");
  Changed(s, file);
  return 1;
}

int32_t SampleEditorUndoRedo() {
  SampleEditorState* s = CurrentSampleEditor();
  SampleUndoRecord& u = SampleUndo();
  if (!s || !s->file || !u.type || u.fileRef != FileRefOf(s->file)) return 0;
  uint8_t* file = s->file;
  // Redoing a paste into stereo needs both clipboard sides; without them the step is dropped.
  if ((u.type == 6 || u.type == 7) && u.redoState == 1 && Stereo(s, file) && !(CurrentClipboardRef() && OtherClipboardRef())) {
    ClearSampleUndo(0);
    return 0;
  }
  // The functions called below write to the shared record, so the step is kept as a copy and put
  // back afterwards. A redoState of 1 means the next call is a redo, otherwise it undoes.
  const SampleUndoRecord step = u;
  s->selStart = step.start;
  s->selEnd = step.start + step.length;
  int32_t r = 1;
  if (step.redoState == 1) {
    u.redoRunning = 1;
    switch (step.type) {
      case 1:
      case 2: r = DeleteSelectionData(s, file, step.type, true); break;
      case 6:
        s->selEnd = s->selStart;
        r = InsertGap(s, file, 6, true);
        break;
      case 7:
        // The redo must cover what was selected before the paste, not the pasted length.
        s->selEnd = step.start + step.secondLength;
        r = PasteOverSelection(s, file, 0, false);
        break;
      case 22: r = TrimSelection(); break;
      default:
        if (step.type >= 8 && step.type <= 20) r = RunSampleFunction(step.type);
        else if (step.type == 32) r = RunSampleFunction(32);
        break;
    }
    u.redoRunning = 0;
    u = step;
    u.redoState = 0;
  } else {
    switch (step.type) {
      case 1: s->selEnd = s->selStart; r = InsertGap(s, file, 1, true); break;
      case 2: s->selEnd = s->selStart; r = InsertGap(s, file, 2, true); break;
      case 4: r = 0; break;
      case 6: r = DeleteSelectionData(s, file, 6, true); break;
      case 7:
      case 25:
      case 27: {
        if (step.type == 27 && step.previousRate > 0) {
          SetAudioFileRate(file, step.previousRate);
          if (uint8_t* p = PartnerOf(s, file)) SetAudioFileRate(p, step.previousRate);
        }
        // After 1000 frames were replaced by 1500, this shrinks the 1500 back to 1000 and writes
        // the undo copy over them.
        r = InsertClipboard(s, file, step.length, step.secondLength, 1, true, true, 0, 0, 0);
        break;
      }
      case 22: {
        // The whole file comes back: it grows to the copy's length, then the copy is written.
        const int32_t full = UndoSize() / BytesOfDepth(FileDepth(file));
        if (MovePairData(s, file, FramesOf(file), full) != 0) return -1;
        s->selStart = 0;
        r = RestoreFromUndo(s, file, false);
        break;
      }
      // Steps that kept the file's length need no move; the old samples are written back in place.
      default: r = RestoreFromUndo(s, file, false); break;
    }
    u = step;
    // Only a successful undo turns the step into a redo; after a failure the next call tries the
    // undo again.
    u.redoState = r > 0 ? 1 : 0;
  }
  s->selStart = step.start;
  // After undoing a paste over a selection, the selection covers the restored frames; after its
  // redo, the pasted ones.
  s->selEnd = step.start + (step.type == 7 && u.redoState == 1 ? step.secondLength : step.length);
  // A whole-file conversion selects the whole file, before and after.
  if (step.type == 27) {
    s->selStart = 0;
    s->selEnd = FramesOf(file);
  }
  // The step may have shortened the file, so both ends are held within it, the end first because
  // the start is limited by it.
  s->selEnd = std::min(s->selEnd, FramesOf(file));
  s->selStart = std::min(s->selStart, s->selEnd);
  Changed(s, file);
  return r;
}
