/*
 * Runs block functions over the samples of an audio file and builds the editor's sample functions,
 * from normalizing to removing a DC offset, on top of that. A function reaches ProcessSample,
 * often through RunWithUndo; it settles whether one or two channels are due and has
 * ProcessSelection handle one at a time. ProcessSelection saves an undo copy if asked, then reads,
 * converts, hands over and writes back block by block; saving and restoring that copy are nested
 * passes of the same routine. The current editor, the single undo record and the nesting counters
 * are shared state, so an editor must be current before a sample function runs. Positive results
 * mean success; zero or negative ones mean the pass stopped early.
 */
#include "kestrom/sampleeditor/SampleEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestrom/platform/Preferences.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/sampleeditor/ChannelFiles.h"
#include "kestrom/sampleeditor/SampleFormats.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/PortState.h"

namespace AF = AudioFileField;

// May be null, which switches the Escape polling off; both places that poll test for it.
int16_t (*gSampleEscapeDown)() = EscapeDown;
// Called without a null test, so a replacement must be a real function. It returns 0 on success;
// any other value ends the pass as an error.
int32_t (*gSampleWriteAt)(const uint8_t*, const void*, int32_t, int32_t) = SampleWriteAt;

namespace {

SampleEditorState* gCurrent = nullptr;
SampleUndoRecord gUndo;
// Depth of running ProcessSample calls. Only the outermost one clears an old Escape, goes on to a
// second channel and removes undo files after an abort.
int gNesting = 0;
int gStatusNesting = 0;
int32_t gWorkFullScale = 0;
// Set once the user answers "No Mess" to the normalize question; nothing here resets it, so the
// question stays away until the program ends.
bool gNoMess = false;
std::string gUndoText = "Undo\tCtrl+Z", gRedoText = "Redo\tCtrl+Z";
DcStatistics gDc[2];

// The engine's work buffers of at most 1 MB, one per level of nested passes
// (a pass restoring its undo copy runs inside another).
constexpr int32_t kWorkBytes = 1048576;
// Rises while a pass holds its buffer and must fall again on the way out, or later passes drift to
// higher levels.
int gPassDepth = 0;
std::vector<uint8_t>& WorkBufferOfDepth(int level) {
  static std::vector<std::vector<uint8_t>> buffers(8);
  // Levels from 7 up share the last buffer, so deeper nesting would overwrite samples still in
  // use. The outer vector keeps its 8 entries, which keeps references held by outer passes valid
  // while inner ones allocate theirs.
  auto& b = buffers[std::min(level, 7)];
  if (b.empty()) b.resize(kWorkBytes + 16);
  return b;
}

std::string gStatusText;

void BeginSampleStatus() { ++gStatusNesting; }
void EndSampleStatus() {
  if (gStatusNesting > 0) --gStatusNesting;
}

bool Locked(const uint8_t* file) { return file && (file[AF::Flags] & 0x10); }

// Writes one channel's samples (file depth, memory form) into an interleaved file.
int32_t WriteChannel(uint8_t* file, const uint8_t* data, int32_t frame, int32_t count, int channel) {
  const int fb = BytesOfDepth(FileDepth(file));
  const int32_t at = AF32(file, AF::DataOffset) + frame * fb * 2;
  std::vector<uint8_t> frames(static_cast<size_t>(count) * fb * 2);
  // The frames are read back first because the other channel's samples lie between the ones being
  // replaced; writing without this read would destroy them.
  if (int32_t e = SampleReadAt(file, frames.data(), at, count * fb * 2)) return e;
  const bool swap = FileFormDiffers(file);
  // Incoming data is in memory form, so the frames are brought to the same form before the merge
  // and turned back to file form afterwards.
  if (swap) SwapSampleBytes(frames.data(), count * fb * 2, FileDepth(file));
  const int pick = channel == 2 ? 1 : 0;
  for (int32_t i = 0; i < count; ++i) std::memcpy(&frames[(2 * i + pick) * fb], data + i * fb, fb);
  if (swap) SwapSampleBytes(frames.data(), count * fb * 2, FileDepth(file));
  return gSampleWriteAt(file, frames.data(), at, count * fb * 2);
}

// The offset is a running byte position in the undo or clipboard file. It carries over from block
// to block, so each pass needs a fresh context.
struct SaveContext {
  int32_t offset = 0;
  int32_t error = 0;
  bool clipboard = false;
};

int32_t SaveUndoBlock(void* samples, int32_t count, void* context, int depth) {
  auto* c = static_cast<SaveContext*>(context);
  const int32_t bytes = BytesForFrames(count, depth);
  c->error = c->clipboard ? WriteClipboard(samples, c->offset, bytes) : WriteUndo(samples, c->offset, bytes);
  // A file error becomes -1 here, which makes ProcessSelection stop; the original code stays in
  // the context.
  if (c->error) return ReportUndoFileError(c->error, c->clipboard);
  c->offset += bytes;
  return 1;
}

int32_t RestoreUndoBlock(void* samples, int32_t count, void* context, int depth) {
  auto* c = static_cast<SaveContext*>(context);
  const int32_t bytes = BytesForFrames(count, depth);
  c->error = ReadUndo(samples, c->offset, bytes);
  if (c->error) return ReportUndoFileError(c->error, false);
  c->offset += bytes;
  return 1;
}

// The range flags of a pass carried over to its nested undo passes.
constexpr int32_t kRangeFlags = PF::WholeFile | PF::OneStream;

// Puts the undo copy of one channel back over the range of the pass.
int32_t RestoreChannel(uint8_t* file, int32_t flags, int channel) {
  SaveContext c;
  // The pass has no read flag, since the undo file supplies every sample, and it cannot be
  // aborted: an interrupted restore would leave the range half old and half new.
  return ProcessSelection(file, RestoreUndoBlock, &c, "Samples to insert:",
                          0xF0804 | PF::NoStatus | (flags & kRangeFlags), 0, channel);
}

// The undo copy of one channel of the pass's range, into the current undo file.
int32_t UndoCopyOfChannel(uint8_t* file, int32_t bytes, int32_t flags, int channel) {
  // Gives 1 when the copy is complete, 0 when the user agrees to go on without undo, and -1 when
  // the operation must stop. The question is put only if creating the file fails with -34; an
  // error while saving always gives -1.
  int32_t e = CreateUndoFile(bytes);
  if (e == 0) {
    SaveContext c;
    // The range flags are handed on so that the copy covers exactly what the outer pass will
    // change: the whole file or the selection, one channel or the interleaved stream.
    const int32_t r = ProcessSelection(file, SaveUndoBlock, &c, "Samples to save:",
                                       0xF0002 | PF::NoStatus | (flags & kRangeFlags), 0, channel);
    if (r > 0) return 1;
    e = c.error ? c.error : (r < 0 ? r : -1);
    ClearSampleUndo(FileRefOf(file));
    DeleteUndoFile();
    return -1;
  }
  ClearSampleUndo(0);
  if (e == -34) {
    if (AlertBox(1, "[2][Should ^P|continue the process|without aibility to Undo?][Cancel|Continue]") == 2) {
      DeleteUndoFile();
      return 0;
    }
    return -1;
  }
  ReportUndoFileError(e, false);
  return -1;
}

// Frames of the pass's range (0 when there is none).
void RangeOf(const uint8_t* file, int32_t flags, int32_t* start, int32_t* length) {
  const int32_t frames = FramesOf(file);
  if (flags & PF::WholeFile) {
    *start = 0;
    *length = frames;
    return;
  }
  // The selection comes from the current editor even when the file is its partner, so both files
  // of a pair are processed over the same frames. Without an editor the length is 0.
  const SampleEditorState* s = gCurrent;
  *start = s ? s->selStart : 0;
  // The end is clipped to the file. A reversed selection still gives a negative length, so callers
  // test for less than 1 rather than for 0.
  const int32_t end = s ? std::min(s->selEnd, frames) : 0;
  *length = *start >= frames ? 0 : end - *start;
}

}  // namespace

SampleEditorState*& CurrentSampleEditor() { return gCurrent; }
SampleUndoRecord& SampleUndo() { return gUndo; }
int32_t WorkFullScale() { return gWorkFullScale; }
uint8_t& SampleFunctionPrefs() { return PrefsBlock()[kPrefsSampleEdit]; }
const DcStatistics* LastDcStatistics() { return gDc; }

int32_t FramesOf(const uint8_t* file) { return file ? AF32(file, AF::Frames) : 0; }
bool IsInterleavedStereo(const uint8_t* file) { return file && AF16(file, AF::Channels) == 2; }
// Unlike its neighbours this one does not accept a null record.
int FileDepth(const uint8_t* file) { return AF16(file, AF::Bits); }
int16_t FileRefOf(const uint8_t* file) { return file ? AF16(file, AF::FileRef) : 0; }

// Both files of a linked pair are tested before anything is written; otherwise a locked right file
// would only show up after the left one had been changed.
int CheckFileWritable(uint8_t* file) {
  const uint8_t* partner = gCurrent && gCurrent->file == file ? gCurrent->partner : nullptr;
  if (!Locked(file) && !Locked(partner)) return 1;
  AlertBox(1, "[1][This audio file|can not be changed!|Volume or file is locked.][Cancel]");
  return 0;
}

// Returns the file to work on, or null when there is no editor, file or selection, or when the
// user cancels. A null command skips the question but keeps these tests, as ApplyChangeGain uses
// it.
uint8_t* ConfirmSampleFunction(const char* command, int32_t frames, bool) {
  SampleEditorState* s = gCurrent;
  if (!s || !s->file || frames < 1) return nullptr;
  if (command && !(SampleFunctionPrefs() & 0x4)) {
    char name[kAudioFileNameChars + 1];
    std::memcpy(name, s->file + AF::Name, kAudioFileNameChars);
    name[kAudioFileNameChars] = 0;
    // The question counts samples, not frames: 500 frames of a stereo pair are shown as 1000.
    const int32_t count = (s->partner || IsInterleavedStereo(s->file)) ? frames * 2 : frames;
    const char* text = command[0] == ' ' ? command + 1 : command;
    if (AlertFormat(2, "[2][&|to Selection in audio file|\"&\" ?|(%1 samples to process)|][Cancel|Process]",
                    {text, name, count}) != 2)
      return nullptr;
    if (s->redraw) s->redraw(s, 0);
  }
  return s->file;
}

int32_t ProcessSample(uint8_t* file, ProcessBlockFn fn, void* context, void* rightContext, const char* status,
                      int32_t flags, int type) {
  if (!file) return -1;
  const bool outer = ++gNesting == 1;
  // Only an Escape pressed during the process asks: one query at its start
  // clears a press left from before (one that closed a menu).
  if (outer && !(flags & PF::NoAbort) && gSampleEscapeDown) gSampleEscapeDown();
  if (!(flags & PF::NoStatus)) BeginSampleStatus();
  int32_t result = -1;
  const bool interleaved = IsInterleavedStereo(file);
  uint8_t* partner = nullptr;
  // As one stream, a single pass already covers both channels of an interleaved file, so a second
  // one must not follow.
  if ((flags & PF::OneStream) && interleaved) flags |= PF::ThisFileOnly;
  // An interleaved file is its own partner: it is processed twice, as channel 1 and then 2. A
  // linked partner counts only if the file is the one shown in the current editor.
  if (!(flags & PF::ThisFileOnly))
    partner = interleaved ? file : (gCurrent && gCurrent->file == file ? gCurrent->partner : nullptr);
  if ((flags & PF::Write) && !CheckFileWritable(file)) goto done;
  // The previous undo step goes before the new copy is written. During a redo it has to stay,
  // because the redone function still takes its values from the record.
  if ((flags & PF::Undo) && !gUndo.redoRunning) ClearSampleUndo(gUndo.fileRef);
  if (!partner) {
    result = ProcessSelection(file, fn, context, status, flags, type, 0);
    // A single channel fills one undo file, so a second one left from an earlier stereo step is
    // removed.
    if (result > 0 && (flags & PF::Undo) && !gUndo.redoRunning) DeleteOtherUndoFile();
  } else {
    bool undo = (flags & PF::Undo) && !gUndo.redoRunning;
    if (outer && undo) {
      int32_t start, length;
      RangeOf(file, flags, &start, &length);
      // Both undo files are created at full size before the first channel is touched, so a lack of
      // space shows up while nothing has changed yet. Answer 0 drops undo for both channels alike.
      const int c = CheckUndoSpace(BytesForFrames(length, FileDepth(file)));
      if (c < 0) goto done;
      if (c == 0) {
        flags &= ~(PF::Undo | PF::Background);
        undo = false;
      }
    }
    result = ProcessSelection(file, fn, context, status, flags, type, 1);
    if (result > 0 && outer) {
      // Between the two swaps the undo calls work on the second channel's files. The swaps must
      // stay paired, or later undo data ends up with the wrong channel.
      SwapChannelFiles();
      // Without a right context the second channel goes on with the first one's context, including
      // any state it gathered. Functions that count along, such as the fades, therefore need two
      // contexts.
      result = ProcessSelection(partner, fn, rightContext ? rightContext : context, status, flags, type, 2);
      SwapChannelFiles();
      // Both channels stay equal: the first one goes back to its copy too.
      if (result == kAbortedByUser && undo) RestoreChannel(file, flags, 1);
    }
  }
  // The undo files may go only now, after the last restore has read from them.
  if (result == kAbortedByUser && (flags & PF::Undo) && !gUndo.redoRunning && outer) {
    ClearSampleUndo(0);
    DeleteUndoFile();
  }
  if ((flags & PF::Redraw) && gCurrent && gCurrent->redraw) gCurrent->redraw(gCurrent, 0x2200);
done:
  if (!(flags & PF::NoStatus)) EndSampleStatus();
  --gNesting;
  return result;
}

int32_t ProcessSelection(uint8_t* file, ProcessBlockFn fn, void* context, const char* status, int32_t flags, int type,
                         int channel, FinishFn finish) {
  int32_t start, length;
  RangeOf(file, flags, &start, &length);
  if (length <= 0) return -1;
  const bool interleaved = IsInterleavedStereo(file);
  if (!interleaved) flags &= ~PF::OneStream;
  const bool stream = interleaved && (flags & PF::OneStream);
  const bool perChannel = interleaved && !stream;
  // Channel 0 would mean mono, which an interleaved file handled per channel is not, so it falls
  // back to the first channel.
  if (perChannel && channel == 0) channel = 1;
  // From here on a stream is measured in single samples: frames 100 to 150 become start 200 and
  // length 100.
  if (stream) {
    start *= 2;
    length *= 2;
  }
  const int fileDepth = FileDepth(file);
  const int fb = BytesOfDepth(fileDepth);
  if (fb < 1) return -1;
  int32_t accepted = flags & 0x1F0000;
  if (!accepted) accepted = PF::Depth16;
  const int work = ChooseWorkDepth(accepted, fileDepth);
  // The width of right-aligned samples inside 32-bit integers, 24 or 16; 0 leaves them
  // left-aligned.
  const int shift = work == 32 ? ((flags & PF::Right24) ? 24 : (flags & PF::Right16) ? 16 : 0) : 0;
  const int wb = BytesOfDepth(work);
  if (!(flags & PF::NoStatus)) BeginSampleStatus();
  const int16_t ref = FileRefOf(file);
  bool madeUndo = false;
  if ((flags & PF::Undo) && !gUndo.redoRunning) {
    const int32_t bytes = (stream ? length : length) * fb;
    // The copy is taken before the first block is written and before this pass claims its buffer,
    // so it can use the same buffer level.
    const int32_t r = UndoCopyOfChannel(file, bytes, flags, channel);
    if (r < 0) {
      if (!(flags & PF::NoStatus)) EndSampleStatus();
      return r;
    }
    if (r == 0) flags &= ~(PF::Undo | PF::Background);
    madeUndo = r > 0;
  }
  std::vector<uint8_t>& buffer = WorkBufferOfDepth(gPassDepth++);
  const int32_t bufferBytes = kWorkBytes;
  // A block must fit the buffer in both forms, as read from the file and as converted. With 3-byte
  // interleaved samples and a 4-byte working format these limits are 1048576 / 6 = 174762 and
  // 1048576 / 4 = 262144 frames, so 174762 is used.
  int32_t u = std::min(bufferBytes / wb, bufferBytes / (perChannel ? 2 * fb : fb));
  // An even count keeps left and right samples together: 349525 samples of 3 bytes would become
  // 349524.
  if (stream) u &= ~1;
  if (work != fileDepth) flags |= PF::InPlace;
  {
    int32_t fs = FullScaleOfDepth(fileDepth);
    if (work == 8) fs >>= 24;
    else if (work == 16) fs >>= 16;
    else if (work == 24) fs >>= 8;
    else if (work == 32 && shift) fs >>= 32 - shift;
    // Set after the undo copy, because that nested pass stores its own value here. Brought to the
    // scale the block function sees: right-aligned 24-bit samples drop the low 8 bits.
    gWorkFullScale = fs;
  }
  const int32_t dataOffset = AF32(file, AF::DataOffset);
  const bool swap = FileFormDiffers(file);
  auto* info = static_cast<BlockInfo*>(context);
  int32_t position = start, remaining = length, result = -1;
  while (remaining > 0) {
    const int32_t n = std::min(u, remaining);
    gStatusText = status ? status : "Samples to process:";
    const int32_t at = dataOffset + position * fb * (perChannel ? 2 : 1);
    uint8_t* data = buffer.data();
    if (flags & PF::Read) {
      const int32_t bytes = n * fb * (perChannel ? 2 : 1);
      if (int32_t e = SampleReadAt(file, data, at, bytes)) {
        ReportError(e);
        // Read errors can be positive, but a positive result means success, so those are turned
        // into -1.
        result = e < 0 ? e : -1;
        break;
      }
      if (swap) SwapSampleBytes(data, bytes, fileDepth);
      if (perChannel) {
        const int pick = channel == 2 ? 1 : 0;
        // Packs one channel to the front in place. The source index 2 * i + pick is never below i,
        // so going upwards does not overwrite samples still to be moved.
        for (int32_t i = 0; i < n; ++i) std::memmove(data + i * fb, data + (2 * i + pick) * fb, fb);
      }
    } else {
      // A pass without reading hands over zeroed samples. The larger of the two sizes is cleared
      // because the conversion below runs in the same buffer.
      std::memset(data, 0, static_cast<size_t>(n) * std::max(wb, fb));
    }
    ConvertSampleFormat(data, data, n, work, fileDepth, shift);
    if (flags & PF::Partial) {
      info->count = n;
      info->last = n >= remaining;
      info->channel = channel;
    }
    const int32_t r = fn(data, n, context, work);
    // The block function stops the pass with 0 or less. Its current block is not written, but
    // earlier blocks already are.
    if (r <= 0) {
      result = r;
      break;
    }
    int32_t unconsumed = 0;
    // A block function may leave samples at the end of the block for the next one: of 1000 given,
    // a count of 10 writes 990 and starts the next block at those 10. A count of 0 or an untouched
    // count means all were consumed, so the pass moves on by at least one sample each time.
    if (flags & PF::Partial) unconsumed = info->count > 0 && info->count < n ? info->count : 0;
    const int32_t done = n - unconsumed;
    if (flags & PF::Write) {
      ConvertSampleFormat(data, data, done, fileDepth, work, shift);
      int32_t e;
      if (perChannel) {
        e = WriteChannel(file, data, position, done, channel);
      } else {
        if (swap) SwapSampleBytes(data, done * fb, fileDepth);
        e = gSampleWriteAt(file, data, at, done * fb);
        if (swap) SwapSampleBytes(data, done * fb, fileDepth);
      }
      if (e) {
        ReportError(e);
        result = e < 0 ? e : -1;
        break;
      }
    }
    position += done;
    remaining -= done;
    // Polled after the block is on disk, so even the last block can still be aborted. Without an
    // undo copy the blocks written so far stay changed.
    if (!(flags & PF::NoAbort) && gSampleEscapeDown && gSampleEscapeDown() &&
        AlertBox(1, "[2][Abort sample process?][Abort|Continue]") == 1) {
      // The caller deletes the undo files once every channel is back.
      if (madeUndo) {
        RestoreChannel(file, flags, channel);
        ClearSampleUndo(0);
      }
      result = kAbortedByUser;
      break;
    }
    if (remaining == 0) result = 1;
  }
  --gPassDepth;
  // Only a completed pass with a nonzero type becomes the undo step. A stream's length goes back
  // from samples to frames here.
  if (result > 0 && (flags & PF::Undo) && type) {
    gUndo.type = static_cast<int16_t>(type);
    gUndo.redoState = 0;
    gUndo.fileRef = ref;
    gUndo.start = gCurrent && !(flags & PF::WholeFile) ? gCurrent->selStart : 0;
    gUndo.length = stream ? length / 2 : length;
  }
  if ((flags & PF::Write) && gCurrent && gCurrent->fileChanged) gCurrent->fileChanged(gCurrent, file);
  if (!(flags & PF::NoStatus)) EndSampleStatus();
  // Called for success and failure once the blocks have started, but not after the early returns
  // above for an empty range or a refused undo copy; a caller must not rely on it for cleanup in
  // those cases.
  if (finish) finish(context, file, result <= 0, result);
  return result;
}

// ---- Undo machinery shared with the edits --------------------------------------

int32_t CheckUndoSpace(int32_t bytes) {
  // Creates the undo files of both channels to see whether they fit. Gives 1 to go on, 0 to go on
  // without undo and -1 to stop; nothing to save counts as 1.
  if (bytes < 1) return 1;
  int32_t e = CreateUndoFile(bytes);
  if (e == 0) {
    SwapChannelFiles();
    e = CreateUndoFile(bytes);
    SwapChannelFiles();
  }
  if (e == 0) return 1;
  DeleteUndoFile();
  ClearSampleUndo(0);
  if (e == -34 &&
      AlertBox(1, "[2][Should ^P|continue the process|without aibility to Undo?][Cancel|Continue]") == 2)
    return 0;
  return -1;
}

int32_t CreateUndoCopy(SampleEditorState* state, uint8_t* file, bool oneChannel) {
  // An empty selection gives 0, the same value as a user who goes on without undo.
  if (!state || state->selEnd <= state->selStart) return 0;
  const int32_t frames = std::min(state->selEnd, FramesOf(file)) - state->selStart;
  if (frames <= 0) return 0;
  const int32_t bytes = BytesForFrames(frames, FileDepth(file));
  uint8_t* partner = IsInterleavedStereo(file) ? file : state->partner;
  int32_t r = UndoCopyOfChannel(file, bytes, 0, partner ? 1 : 0);
  if (r <= 0 || !partner || oneChannel) {
    if (r > 0 && !partner) DeleteOtherUndoFile();
    return r;
  }
  SwapChannelFiles();
  r = UndoCopyOfChannel(partner, bytes, 0, 2);
  SwapChannelFiles();
  // Half a stereo copy cannot be undone, so if the second channel fails or is declined the undo
  // copy is dropped.
  if (r <= 0) DeleteUndoFile();
  return r;
}

int32_t RestoreFromUndo(SampleEditorState* state, uint8_t* file, bool oneChannel) {
  const int fb = BytesOfDepth(FileDepth(file));
  const int32_t frames = UndoSize() / fb;
  uint8_t* partner = IsInterleavedStereo(file) ? file : state->partner;
  // Copies of different size cannot belong to the same stereo step; this is refused before either
  // channel is written.
  if (partner && !oneChannel && UndoSize() != OtherUndoSize()) return -1;
  // The restore pass takes its range from the selection, so that is first set to what the undo
  // file holds: 3000 bytes of 2-byte samples select 1500 frames. The pass is clipped at the end of
  // the file, so these frames must already exist.
  state->selEnd = state->selStart + frames;
  int32_t r = RestoreChannel(file, 0, partner ? 1 : 0);
  if (r > 0 && partner && !oneChannel) {
    SwapChannelFiles();
    r = RestoreChannel(partner, 0, 2);
    SwapChannelFiles();
  }
  return r;
}

// With 0 only the record is emptied and the undo file stays, which an abort needs until both
// channels are restored. With a file reference the step is dropped together with its file, but
// only if it belongs to that file. The stored gain is kept in either case.
void ClearSampleUndo(int16_t reference) {
  if (reference != 0) {
    if (reference != gUndo.fileRef) return;
    DeleteUndoFile();
  }
  gUndo.type = 0;
  gUndo.redoState = 0;
  gUndo.fileRef = 0;
  SetUndoMenuText("");
}

void SetUndoMenuText(const char* command) {
  std::string c = command ? command : "";
  if (!c.empty() && c[0] == ' ') c.erase(0, 1);
  auto make = [&](const char* word) {
    std::string t = c.empty() ? std::string(word) : std::string(word) + " " + c;
    std::string out;
    for (char ch : t) {
      // The text ends at a tab or bar so that the command's own shortcut is left out: "&Cut", a
      // tab and "Ctrl+X" become "Undo Cut", a tab and "Ctrl+Z".
      if (ch == '\t' || ch == '|') break;
      if (ch != '&') out += ch;
    }
    return out + "\tCtrl+Z";
  };
  gUndoText = make("Undo");
  gRedoText = make("Redo");
}

// The pointer is valid only until the next SetUndoMenuText.
const char* UndoMenuText() { return gUndoText.c_str(); }
const char* RedoMenuText() { return gRedoText.c_str(); }

int ReportUndoFileError(int32_t error, bool isClipboard) {
  if (error == 0) return 1;
  // No message for -34: when an undo file cannot be created for that reason, the callers put their
  // own question.
  if (error != -34) AlertFormat(1, "[1][Error %1 occured|while trying to read or write|&][Abort]",
                                {error, isClipboard ? "Clipboardfile" : "Undofile"});
  return -1;
}

// ---- The functions ------------------------------------------------------------

namespace {

struct PeakContext {
  int32_t position = -1;
  bool reachedFull = false;
  int32_t fullScale = 0;
  int32_t best = 0;  // the most negative -|x| so far
  int32_t base = 0;
};

int32_t SearchPeakBlock(void* samples, int32_t count, void* context, int) {
  auto* c = static_cast<PeakContext*>(context);
  const auto* x = static_cast<const int32_t*>(samples);
  for (int32_t i = 0; i < count; ++i) {
    // Magnitudes are compared as negative numbers because INT32_MIN has no positive counterpart.
    // Samples 5, -9 and 3 give -5, -9 and -3, so the best is -9.
    const int32_t m = x[i] < 0 ? x[i] : -x[i];
    if (m < c->best) {
      c->best = m;
      c->position = c->base + i;
      if (m <= -c->fullScale) {
        c->reachedFull = true;
        // Nothing louder can matter once full scale is reached, so the search ends here; the 0
        // also keeps the second channel from being searched.
        return 0;
      }
    }
  }
  c->base += count;
  return 1;
}

// The peak magnitude of the selection (both channels), limited to full scale.
int32_t FindPeak(uint8_t* file, PeakContext* c) {
  c->fullScale = FullScaleOfDepth(FileDepth(file));
  // One context serves both channels, so the louder one decides. An interleaved file is searched
  // as one stream.
  const int32_t r = ProcessSample(file, SearchPeakBlock, c, c, "Samples to search for maximum:", 0x84002, 0);
  if (r < 0 && r != -1) return r;
  const int64_t peak = -static_cast<int64_t>(c->best);
  return static_cast<int32_t>(std::min<int64_t>(peak, c->fullScale));
}

struct ScaleContext {
  int32_t peak, fullScale;
};

int32_t ScalePeakBlock(void* samples, int32_t count, void* context, int depth) {
  auto* c = static_cast<ScaleContext*>(context);
  if (depth == 16) {
    auto* x = static_cast<int16_t*>(samples);
    // Only the ratio of full scale to peak counts, so both are reduced to 16-bit units here, while
    // the float branch can use them as they are.
    const int32_t f = c->fullScale / 65536, p = c->peak / 65536;
    for (int32_t i = 0; i < count; ++i) x[i] = static_cast<int16_t>(MulDivRem(x[i], f, p).quotient);
  } else {
    auto* x = static_cast<float*>(samples);
    const float f = static_cast<float>(c->fullScale), p = static_cast<float>(c->peak);
    for (int32_t i = 0; i < count; ++i) x[i] = x[i] * f / p;
  }
  return 1;
}

struct GainContext {
  int32_t gain;
};

int32_t GainBlock(void* samples, int32_t count, void* context, int) {
  // The gain is a change in hundredths of a percent: 5000 gives a factor of 15000, so a sample of
  // 1000 becomes 1500, while -10000 silences. The product is 64 bits wide and is clamped to full
  // scale.
  const int64_t g = static_cast<GainContext*>(context)->gain + 10000;
  const int64_t fs = gWorkFullScale;
  auto* x = static_cast<int32_t*>(samples);
  for (int32_t i = 0; i < count; ++i) x[i] = static_cast<int32_t>(std::clamp<int64_t>(x[i] * g / 10000, -fs, fs));
  return 1;
}

struct FadeContext {
  int32_t length, b, step;
};

int32_t FadeBlock(void* samples, int32_t count, void* context, int) {
  auto* c = static_cast<FadeContext*>(context);
  auto* x = static_cast<float*>(samples);
  const float inverse = 1.0f / static_cast<float>(c->length);
  for (int32_t i = 0; i < count; ++i) {
    // The counter b runs on across blocks. Over 4 frames a fade in multiplies by 0, 1/4, 2/4 and
    // 3/4, a fade out by 1, 3/4, 2/4 and 1/4.
    x[i] = x[i] * static_cast<float>(c->b) * inverse;
    c->b += c->step;
  }
  return 1;
}

int32_t SilenceBlock(void* samples, int32_t count, void*, int depth) {
  std::memset(samples, 0, static_cast<size_t>(BytesForFrames(count, depth)));
  return 1;
}

int32_t InvertBlock(void* samples, int32_t count, void*, int) {
  auto* x = static_cast<int32_t*>(samples);
  // Negating INT32_MIN would overflow, so it becomes the largest positive value.
  for (int32_t i = 0; i < count; ++i) x[i] = x[i] == INT32_MIN ? INT32_MAX : -x[i];
  return 1;
}

struct ReverseContext {
  int32_t offset;
};

int32_t ReverseBlock(void* samples, int32_t count, void* context, int depth) {
  auto* c = static_cast<ReverseContext*>(context);
  const int b = BytesOfDepth(depth);
  const int32_t bytes = count * b;
  // Reads the undo copy from its end towards its start while the pass writes forwards. With
  // samples A to E and blocks of 3 and 2, the first block reads C D E and becomes E D C, the
  // second reads A B and becomes B A.
  c->offset -= bytes;
  if (c->offset < 0 || ReportUndoFileError(ReadUndo(samples, c->offset, bytes), false) < 0) return 0;
  auto* p = static_cast<uint8_t*>(samples);
  uint8_t t[4];
  for (int32_t i = 0, j = count - 1; i < j; ++i, --j) {
    std::memcpy(t, p + i * b, b);
    std::memcpy(p + i * b, p + j * b, b);
    std::memcpy(p + j * b, t, b);
  }
  return 1;
}

int32_t DcStatisticsBlock(void* samples, int32_t count, void* context, int) {
  auto* s = static_cast<DcStatistics*>(context);
  const auto* x = static_cast<const int32_t*>(samples);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t v = x[i];
    s->sum += v;
    s->maximum = std::max(s->maximum, v);
    s->minimum = std::min(s->minimum, v);
    const int sign = v >= s->fullScale ? 1 : v <= -s->fullScale - 1 ? -1 : 0;
    // A run is a stretch of consecutive samples at or beyond full scale on one side, and it may
    // cross a block border because its state is in the context. With a full scale of 32767, the
    // samples 32767, 32767, 0, 32767 make two positive runs, the longest being 2.
    if (sign != s->runSign) {
      s->run = 0;
      s->runSign = sign;
      if (sign > 0) ++s->positiveRuns;
      if (sign < 0) ++s->negativeRuns;
    }
    if (sign) {
      ++s->run;
      if (sign > 0) s->longestPositive = std::max(s->longestPositive, s->run);
      else s->longestNegative = std::max(s->longestNegative, s->run);
    }
  }
  s->count += count;
  return 1;
}

struct OffsetContext {
  int32_t offset;  // left-aligned
  int32_t fullScale;
};

int32_t RemoveOffsetBlock(void* samples, int32_t count, void* context, int) {
  auto* c = static_cast<OffsetContext*>(context);
  auto* x = static_cast<int32_t*>(samples);
  for (int32_t i = 0; i < count; ++i)
    x[i] = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(x[i]) - c->offset, INT32_MIN, c->fullScale));
  return 1;
}

int32_t SelectionFrames() { return gCurrent ? gCurrent->selEnd - gCurrent->selStart : 0; }

// Runs a writing function with undo, then sets the undo text.
int32_t RunWithUndo(ProcessBlockFn fn, void* left, void* right, int32_t flags, int type, const char* text) {
  uint8_t* file = gCurrent ? gCurrent->file : nullptr;
  if (!file) return -1;
  const int32_t r = ProcessSample(file, fn, left, right, nullptr, flags, type);
  if (r > 0 && (flags & PF::Undo)) SetUndoMenuText(text);
  return r;
}

}  // namespace

int32_t NormalizeSelection() {
  uint8_t* file = ConfirmSampleFunction(" Normalize", SelectionFrames(), false);
  if (!file) return -1;
  PeakContext pc;
  const int32_t peak = FindPeak(file, &pc);
  if (peak < 0) return peak;
  if (peak == 0) {
    AlertBox(1, "[1][Nothing to normalize!|(is silenced)][Ok]");
    return 0;
  }
  if (peak >= pc.fullScale) {
    AlertBox(1, "[1][Already normalized!][Ok]");
    return 0;
  }
  // Read, write, redraw and undo, with 16-bit or float samples accepted. The variant below lacks
  // undo and takes interleaved channels as one stream.
  int32_t flags = 0x12000F;
  if (SampleFunctionPrefs() & 0x10) {
    flags = 0x12400E;
    const bool part = gCurrent->selStart > 0 || gCurrent->selEnd < FramesOf(file);
    if (part && !gNoMess && !gUndo.redoRunning) {
      const int a = AlertBox(1, "[2][Create Undo file|before normalize selection?| ][Create|No Undo|No Mess]");
      if (a == 1) flags = 0x12000F;
      if (a == 3) gNoMess = true;
    }
  }
  // Both channels share one peak, so the balance between them is kept.
  ScaleContext sc{peak, pc.fullScale};
  const int32_t r = RunWithUndo(ScalePeakBlock, &sc, &sc, flags, 8, " Normalize");
  // An older undo step no longer fits the changed samples. ProcessSample clears it only for passes
  // with undo, so that is done here.
  if (r > 0 && !(flags & PF::Undo)) ClearSampleUndo(gUndo.fileRef);
  return r;
}

int32_t SearchPeak(int32_t* peak24) {
  *peak24 = -1;
  uint8_t* file = gCurrent ? gCurrent->file : nullptr;
  if (!file) return -1;
  PeakContext pc;
  const int32_t peak = FindPeak(file, &pc);
  if (peak < 0) return peak;
  *peak24 = peak >> 8;
  return 1;
}

int32_t ApplyChangeGain(int32_t gain) {
  if (!ConfirmSampleFunction(nullptr, SelectionFrames(), false)) return -1;
  // A redo ignores the argument and uses the gain recorded after the last successful change.
  if (gUndo.redoRunning) gain = gUndo.gain;
  if (gain == 0) return 0;
  GainContext c{gain};
  const int32_t r = RunWithUndo(GainBlock, &c, &c, 0x28000F, 20, " Change Gain...");
  if (r > 0) gUndo.gain = static_cast<int16_t>(std::clamp(gain, -32768, 32767));
  return r;
}

namespace {
int32_t Fade(bool in) {
  const int32_t l = SelectionFrames();
  if (!ConfirmSampleFunction(in ? " Fade In" : " Fade Out", l, false)) return -1;
  // Each channel gets its own counter; with a shared one the second would start where the first
  // had ended.
  FadeContext left{l, in ? 0 : l, in ? 1 : -1}, right = left;
  return RunWithUndo(FadeBlock, &left, &right, 0x10000F, in ? 16 : 18, in ? " Fade In" : " Fade Out");
}
}  // namespace

int32_t FadeInSelection() { return Fade(true); }
int32_t FadeOutSelection() { return Fade(false); }

int32_t SilenceSelection() {
  if (!ConfirmSampleFunction(" Silence", SelectionFrames(), false)) return -1;
  return RunWithUndo(SilenceBlock, nullptr, nullptr, 0xF000F, 10, " Silence");
}

int32_t InvertSelection() {
  if (!ConfirmSampleFunction(" Invert", SelectionFrames(), false)) return -1;
  return RunWithUndo(InvertBlock, nullptr, nullptr, 0x8000F, 12, " Invert");
}

int32_t ReverseSelection() {
  if (SelectionFrames() < 2) return 0;
  if (!ConfirmSampleFunction(" Reverse", SelectionFrames(), false)) return -1;
  uint8_t* file = gCurrent->file;
  // Clipped to the file just like the pass, so that the offset starts exactly at the end of the
  // undo copy.
  const int32_t bytes = BytesForFrames(std::min(gCurrent->selEnd, FramesOf(file)) - gCurrent->selStart, FileDepth(file));
  ReverseContext left{bytes}, right{bytes};
  return RunWithUndo(ReverseBlock, &left, &right, 0xF000D, 14, " Reverse");
}

int32_t AnalyseDcOffset() {
  uint8_t* file = gCurrent ? gCurrent->file : nullptr;
  if (!file) return -1;
  // The statistics are kept in 16-bit units, matching the right-aligned samples this pass asks
  // for.
  const int32_t fs16 = FullScaleOfDepth(FileDepth(file)) >> 16;
  for (auto& s : gDc) {
    s = DcStatistics();
    s.fullScale = fs16;
  }
  const int32_t r = ProcessSample(file, DcStatisticsBlock, &gDc[0], &gDc[1], "Samples to analyse:", 0x480402, 0);
  if (r <= 0) return r;
  const bool stereo = gCurrent->partner || IsInterleavedStereo(file);
  int32_t largest = 0;
  for (int i = 0; i < (stereo ? 2 : 1); ++i) {
    DcStatistics& s = gDc[i];
    s.offset = s.count ? static_cast<int32_t>(s.sum / s.count) : 0;
    const int64_t high = static_cast<int64_t>(s.maximum) - s.offset, low = static_cast<int64_t>(s.minimum) - s.offset;
    // Worked example with fs16 32767, extremes 32000 and -32000 and offset -1000: the new extremes
    // are 33000 and -31000, so the overshoot is 33000 - 32767 = 233. Samples beyond full scale are
    // clipped by RemoveOffsetBlock.
    s.overshoot = static_cast<int32_t>(std::max<int64_t>({0, high - fs16, -fs16 - 1 - low}));
    largest = std::max(largest, std::abs(s.offset));
  }
  if (largest == 0) {
    AlertBox(1, "[1][No DC Offset found.][Ok]");
    return 0;
  }
  const int32_t fs = FullScaleOfDepth(FileDepth(file));
  // Back to left-aligned units for the 32-bit pass; the unsigned cast keeps the shift well defined
  // for negative offsets. Like the analysis, the removal covers the whole file, not the selection.
  OffsetContext left{static_cast<int32_t>(static_cast<uint32_t>(gDc[0].offset) << 16), fs};
  OffsetContext right{static_cast<int32_t>(static_cast<uint32_t>(gDc[1].offset) << 16), fs};
  return RunWithUndo(RemoveOffsetBlock, &left, stereo ? &right : &left, 0x8040F, 32, " Remove DC Offset");
}

// The numbers are the types the functions pass to RunWithUndo and thus what the undo record holds;
// the two must stay in step for a redo to find its function.
int32_t RunSampleFunction(int type) {
  switch (type) {
    case 8: return NormalizeSelection();
    case 10: return SilenceSelection();
    case 12: return InvertSelection();
    case 14: return ReverseSelection();
    case 16: return FadeInSelection();
    case 18: return FadeOutSelection();
    case 20: return ApplyChangeGain(gUndo.gain);
    case 32: return AnalyseDcOffset();
    default: return -1;
  }
}
