/*
 * Keeps the clipboard, undo and temp files open and creates, sizes, reads, writes and deletes
 * them. The clipboard and undo slots hold two references, and the plain calls work on the first,
 * the current channel. SwapChannelFiles exchanges the references together with the digit in the
 * names, so a function reaches the other channel by swapping, acting and swapping back. A mono
 * clipboard may stand in both places as one shared reference, which the delete functions must
 * recognise before they close anything.
 */
#include "kestrom/sampleeditor/ChannelFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/base/Errors.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/sampleeditor/SampleFormats.h"

int32_t (*gChannelFileSetEOF)(FileRef, int32_t) = SetEOF;

namespace {

// One spec serves both channels, so its name may be that of the other channel's file; it is
// written again before a file is created or deleted. A reference of 0 means no open file.
struct Slot {
  FileSpec spec{};
  FileRef refs[2] = {0, 0};  // current channel, other channel
};

Slot gClip, gUndo, gTemp;
char gClipName[9] = "VrsClip1", gUndoName[9] = "VrsUndo1";
const char kTempName[] = "VrsTemp1";
int gClipDepth = 16;

// Record folder first, else the Windows folder.
void ChooseFolder(FileSpec* spec, const char* name) {
  FileSpec folder{};
  if (!(gRecordFolderOfDevice && gRecordFolderOfDevice(&folder) && folder.folder[0])) WindowsFolderSpec(&folder);
  *spec = folder;
  std::snprintf(spec->name, sizeof spec->name, "%s", name);
}

// No open file and a failed query both give 0, the same as an empty file.
int32_t SizeOf(FileRef ref) {
  if (!ref) return 0;
  int32_t size = 0;
  return GetEOF(ref, &size) == 0 ? size : 0;
}

// Deletes by name even when nothing is open, which also removes a file left behind earlier. A
// folder already in the spec is kept, because the file lies where it was created, even if the
// record folder has changed since.
void CloseAndDelete(FileRef* ref, FileSpec* spec, const char* name) {
  if (*ref) FSClose(*ref);
  *ref = 0;
  if (!spec->folder[0]) ChooseFolder(spec, name);
  std::snprintf(spec->name, sizeof spec->name, "%s", name);
  FSpDelete(spec);
}

// An open file is kept and only resized; otherwise a leftover of the same name is deleted and a
// new file created and opened. Setting the full size at once lets a full disk show up before any
// samples are written. After a full disk the file is closed and deleted; after another sizing
// error it stays open, cut to nothing.
int32_t CreateChannelFile(FileRef* ref, FileSpec* spec, const char* name, int32_t size, bool isClipboard) {
  int32_t e = 0;
  if (*ref == 0) {
    ChooseFolder(spec, name);
    FSpDelete(spec);
    e = FSpCreate(spec);
    if (e == 0) e = FSpOpenRW(spec, ref);
    if (e != 0) {
      *ref = 0;
      FSpDelete(spec);
      ReportError(e);
      return e;
    }
  }
  e = gChannelFileSetEOF(*ref, std::max(size, 0));
  if (e == 0) return 0;
  // Gives back whatever space the failed sizing took, before the alert waits for the user.
  SetEOF(*ref, 0);
  // Both codes for a full disk become dskFulErr, so callers have one value to test.
  if (e == dskFulErr || e == static_cast<int32_t>(ERROR_DISK_FULL)) {
    e = dskFulErr;
    AlertDiskFull(spec->drive, isClipboard ? "to create Clipboardfile." : "to create Undofile.");
    FSClose(*ref);
    *ref = 0;
    FSpDelete(spec);
  } else {
    ReportError(e);
  }
  return e;
}

int32_t ReadAt(FileRef ref, void* buffer, int32_t offset, int32_t bytes) {
  if (!ref) return -1;
  return FSReadAt(ref, buffer, offset, bytes);
}

int32_t WriteAt(FileRef ref, const void* buffer, int32_t offset, int32_t bytes) {
  if (!ref) return -1;
  return FSWriteAt(ref, buffer, offset, bytes);
}

// The digit is the eighth and last character of names like "VrsClip1".
void ToggleLast(char* name) { name[7] = name[7] == '1' ? '2' : '1'; }

}  // namespace

int& ClipboardSampleSize() { return gClipDepth; }
const char* ClipboardFileName() { return gClipName; }
const char* UndoFileName() { return gUndoName; }
const char* TempFileName() { return kTempName; }
const char* ChannelFileFolder() { return gUndo.spec.folder[0] ? gUndo.spec.folder : gClip.spec.folder; }

int32_t CreateUndoFile(int32_t size) { return CreateChannelFile(&gUndo.refs[0], &gUndo.spec, gUndoName, size, false); }

int32_t CreateClipboardFile(int32_t size) {
  // Creating resets the depth, so a caller storing another depth must set ClipboardSampleSize()
  // after this call, not before.
  gClipDepth = 16;
  // A slot shared with the other channel is given up before a new file.
  if (gClip.refs[0] && gClip.refs[0] == gClip.refs[1]) gClip.refs[1] = 0;
  return CreateChannelFile(&gClip.refs[0], &gClip.spec, gClipName, size, true);
}

int32_t CreateClipboardFiles(int32_t size, bool stereo) {
  int32_t e = CreateClipboardFile(size);
  // A mono clipboard, or a failed first file, must not leave an older right channel behind to be
  // paired with it.
  if (e != 0 || !stereo) {
    DeleteOtherClipboardFile();
    return e;
  }
  SwapChannelFiles();
  e = CreateChannelFile(&gClip.refs[0], &gClip.spec, gClipName, size, true);
  SwapChannelFiles();
  // When the right file fails, the left one is deleted as well, so it is not taken for a complete
  // clipboard.
  if (e != 0) DeleteClipboardFile();
  return e;
}

int32_t CreateTempFile(int32_t size) {
  // Unlike the clipboard and undo files, an open temp file is not reused: each one starts as a new
  // file.
  DeleteTempFile();
  return CreateChannelFile(&gTemp.refs[0], &gTemp.spec, kTempName, size, false);
}

void DeleteTempFile() {
  if (gTemp.refs[0]) CloseAndDelete(&gTemp.refs[0], &gTemp.spec, kTempName);
}

void DeleteClipboardFile() {
  // With a shared reference the second copy is dropped first, otherwise it would still name a file
  // that has been closed.
  if (gClip.refs[0] && gClip.refs[0] == gClip.refs[1]) {
    gClip.refs[1] = 0;
  }
  CloseAndDelete(&gClip.refs[0], &gClip.spec, gClipName);
}

void DeleteOtherClipboardFile() {
  // A shared file still belongs to the current channel, so only the second reference is forgotten
  // and nothing is closed.
  if (gClip.refs[1] && gClip.refs[1] == gClip.refs[0]) {
    gClip.refs[1] = 0;
    return;
  }
  SwapChannelFiles();
  CloseAndDelete(&gClip.refs[0], &gClip.spec, gClipName);
  SwapChannelFiles();
}

// Removes the undo files of both channels.
void DeleteUndoFile() {
  CloseAndDelete(&gUndo.refs[0], &gUndo.spec, gUndoName);
  DeleteOtherUndoFile();
}

void DeleteOtherUndoFile() {
  SwapChannelFiles();
  CloseAndDelete(&gUndo.refs[0], &gUndo.spec, gUndoName);
  SwapChannelFiles();
}

void DeleteAllChannelFiles() {
  DeleteClipboardFile();
  DeleteOtherClipboardFile();
  DeleteUndoFile();
  DeleteTempFile();
}

// Position and length are in frames here, unlike the byte offsets of the other read and write
// calls. The buffer needs room for the frames at the depth asked for; if the clipboard's differs,
// its raw bytes go through a temporary buffer and are converted.
int32_t ReadClipboard(void* buffer, int32_t frame, int32_t frames, int depth) {
  const FileRef ref = gClip.refs[0];
  if (!ref) return -1;
  const int cb = BytesOfDepth(gClipDepth);
  if (depth == gClipDepth) return FSReadAt(ref, buffer, frame * cb, frames * cb);
  std::vector<uint8_t> raw(static_cast<size_t>(frames) * cb);
  if (int32_t e = FSReadAt(ref, raw.data(), frame * cb, frames * cb)) return e;
  return ConvertSampleFormat(buffer, raw.data(), frames, depth, gClipDepth, 0) ? 0 : paramErr;
}

int32_t WriteClipboard(const void* buffer, int32_t offset, int32_t bytes) { return WriteAt(gClip.refs[0], buffer, offset, bytes); }
int32_t WriteUndo(const void* buffer, int32_t offset, int32_t bytes) { return WriteAt(gUndo.refs[0], buffer, offset, bytes); }
int32_t ReadUndo(void* buffer, int32_t offset, int32_t bytes) { return ReadAt(gUndo.refs[0], buffer, offset, bytes); }
int32_t ReadTemp(void* buffer, int32_t offset, int32_t bytes) { return ReadAt(gTemp.refs[0], buffer, offset, bytes); }
int32_t WriteTemp(const void* buffer, int32_t offset, int32_t bytes) { return WriteAt(gTemp.refs[0], buffer, offset, bytes); }
int32_t SetTempSize(int32_t bytes) { return gTemp.refs[0] ? SetEOF(gTemp.refs[0], bytes) : -1; }

int32_t ClipboardSize() { return SizeOf(gClip.refs[0]); }
int32_t OtherClipboardSize() { return SizeOf(gClip.refs[1]); }
int32_t UndoSize() { return SizeOf(gUndo.refs[0]); }
int32_t OtherUndoSize() { return SizeOf(gUndo.refs[1]); }
FileRef CurrentClipboardRef() { return gClip.refs[0]; }
FileRef OtherClipboardRef() { return gClip.refs[1]; }
bool TempFileOpen() { return gTemp.refs[0] != 0; }

void ShareMonoClipboard() {
  // Lets a mono clipboard serve as both channels without a second file; an existing right channel
  // is left as it is.
  if (!gClip.refs[1]) gClip.refs[1] = gClip.refs[0];
}

FileRef TakeClipboardRef() {
  const FileRef r = gClip.refs[0];
  if (gClip.refs[1] == r) gClip.refs[1] = 0;
  return r;
}

// Sizes and tolerance are in bytes. With a tolerance of 4, 1000 and 1004 bytes are both made 1000,
// while 1000 and 1006 bring the alert and -1. If the cut fails, both files are deleted and 0 is
// still returned, so 0 does not promise that a clipboard exists.
int32_t EqualizeClipboardSizes(int32_t tolerance) {
  if (!gClip.refs[0] || !gClip.refs[1] || gClip.refs[0] == gClip.refs[1]) return 0;
  const int32_t a = ClipboardSize(), b = OtherClipboardSize();
  if (a == b) return 0;
  if (std::abs(a - b) > tolerance) {
    AlertBox(1, "[1][Sample Clipboards|with different sizes not|allowed for stereo file.][Cancel]");
    return -1;
  }
  const FileRef longer = a > b ? gClip.refs[0] : gClip.refs[1];
  if (SetEOF(longer, std::min(a, b)) != 0) {
    DeleteClipboardFile();
    DeleteOtherClipboardFile();
  }
  return 0;
}

// Calling it twice restores the first state, so each temporary swap needs its counterpart on every
// path. References and names must change together, since deletion goes by name. The temp file and
// the clipboard depth are not per channel and stay.
void SwapChannelFiles() {
  std::swap(gClip.refs[0], gClip.refs[1]);
  std::swap(gUndo.refs[0], gUndo.refs[1]);
  ToggleLast(gClipName);
  ToggleLast(gUndoName);
}
