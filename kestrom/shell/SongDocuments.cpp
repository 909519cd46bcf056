/*
 * Ties song blocks to documents by filling a document's callback slots and keeps the blocks'
 * memory in balance. A new or opened song follows one path: its handle is resized and locked,
 * SongLoad builds the song in it, SongMemoryBalance shares out the memory, and the arrange window
 * opens. The program holds raw pointers into these handles, so whatever resizes or disposes of a
 * block must also renew or drop the pointers to it. Switching songs goes through
 * MakeDocumentCurrent, which stands still while the screenset lock is set.
 */
#include "kestrom/shell/SongDocuments.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/audiofiles/LocateFiles.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DroppedFiles.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/SongImport.h"
#include "kestrom/song/SongName.h"
#include "kestrom/waveplayer/WavePlayer.h"

namespace {

bool gScreensetLock = false;
// The open fails with this code when a foreign-format import failed.
constexpr int32_t kImportFailed = -128;

uint8_t* BlockOf(Handle data) {
  return data && kestrom::IsValidHandle(data) ? reinterpret_cast<uint8_t*>(data->data) : nullptr;
}

// No song pointer of the program may outlive the block it points into.
void ForgetBlock(uint8_t* block) {
  if (!block) return;
  if (TopSong() == block) TopSong(nullptr);
  if (EngineSong() == block) SetEngineSong(nullptr);
  if (CurrentSong() == block) ClearCurrentSong();
}

// Common exit of a failed open: the song's data is given up and the code handed back, so callers
// can return the result directly. The magic word is overwritten and the song pointers dropped
// before the handle goes, while the block can still be written and compared. A handle under 4
// bytes has no room for the magic word and is only disposed of.
int32_t FailOpened(Handle doc, int32_t code) {
  DocumentRec* d = Doc(doc);
  if (uint8_t* block = BlockOf(d->data)) {
    if (GetHandleSize(d->data) >= 4) Put32(block, kClosedSongMagic);
    ForgetBlock(block);
    DisposeHandle(d->data);
  }
  d->data = nullptr;
  return code;
}

// The size is tested before the magic word is read, so a short or empty block counts as no song.
bool LiveSong(Handle data) {
  uint8_t* block = BlockOf(data);
  return block && GetHandleSize(data) >= kSongHeaderSize && GetU32(block) == kSongMagic;
}

}  // namespace

bool& ScreensetLock() { return gScreensetLock; }

Handle InstallDocCommands(Handle document) {
  DocumentRec* d = Doc(document);
  d->slots[kDocActivate] = SongActivate;
  d->slots[kDocDeactivate] = SongDeactivate;
  d->slots[kDocNew] = SongNewDoc;
  d->slots[kDocFileOpened] = SongOpened;
  d->slots[kDocClose] = SongClose;
  d->slots[kDocBeforeWrite] = PrepareSongForWrite;
  d->slots[kDocRevertBefore] = SongRevertBefore;
  // After a revert the file's data has to be built into a song just as after an open, so both
  // slots share one callback.
  d->slots[kDocRevertAfter] = SongOpened;
  d->slots[kDocWrite] = SongSave;
  return document;
}

// The block is attached with the handle's present size, as a balance may have changed it since the
// last activation. A document without a live song leaves no song current and gives -1.
int32_t SongActivate(intptr_t) {
  Handle doc = CurrentDocument();
  if (doc && LiveSong(Doc(doc)->data)) {
    uint8_t* block = BlockOf(Doc(doc)->data);
    AttachSongBlock(block, static_cast<uint32_t>(GetHandleSize(Doc(doc)->data)));
    RefreshSongCacheOf(block);
    return 0;
  }
  ClearCurrentSong();
  return -1;
}

int32_t SongDeactivate(intptr_t) {
  ClearCurrentSong();
  return 0;
}

int32_t SongNewDoc(intptr_t) {
  Handle doc = CurrentDocument();
  if (!doc) return memFullErr;
  // MakeDocumentCurrent below returns at once while the lock is set, so it is cleared first.
  gScreensetLock = false;
  DocumentRec* d = Doc(doc);
  SetHandleSize(d->data, kNewSongBlockSize);
  if (MemError() != 0) {
    AlertBox(1, "[3][Not enough Memory|for a new song][Abort]");
    DisposeHandle(d->data);
    d->data = nullptr;
    return memFullErr;
  }
  HLock(d->data);
  SongLoad(BlockOf(d->data), kNewSongBlockSize, true, kNewSongBlockSize);
  SongMemoryBalance();
  // A nonzero result ends the callback with success and without opening the windows below.
  if (OpenLoadedSong() != 0) return 0;
  MakeDocumentCurrent(CurrentDocument());
  if (!OpenWindowByClass(kArrangeClassWord, -1)) return memFullErr;
  OpenOrRaiseWindow(kTransportClass, -1, 0x104);
  return 0;
}

void (*&LoadedSongWaveMap())() {
  static void (*hook)() = nullptr;
  return hook;
}

int32_t SongOpened(intptr_t) {
  Handle doc = CurrentDocument();
  if (!doc || !kestrom::IsValidHandle(Doc(doc)->data)) return memFullErr;
  Handle data = Doc(doc)->data;
  int32_t size = 0;
  int64_t newSize = 0;
  // Gives the file's data room to grow: a quarter of the free memory, at least 40000 bytes, and
  // never a block under 120000. With 1000000 bytes free a file of 50000 gets 250000 more, so
  // 300000; with 100000 free the quarter is too small, 40000 are added, and the 90000 are raised
  // to 120000. When the resize fails and the user chooses Retry, a balance first takes spare room
  // back from the other songs.
  for (;;) {
    // This belongs inside the loop: the balance before a retry leaves the handles it walks locked.
    if (HGetState(data) & kHandleLocked) HUnlock(data);
    size = GetHandleSize(data);
    const int32_t free = FreeMem(nullptr);
    if (free < kMinimumFreeForOpen) return FailOpened(doc, memFullErr);
    const int64_t grow = std::max<int64_t>(free / 4, kMinimumFreeForOpen);
    newSize = std::min<int64_t>(std::max<int64_t>(size + grow, kNewSongBlockSize), 0x7FFFFFFF);
    SetHandleSize(data, static_cast<int32_t>(newSize));
    if (MemError() == 0) break;
    if (AlertBox(1, "[1][Warning! Memory is short!][Retry|Cancel]") != 1) return FailOpened(doc, memFullErr);
    SongMemoryBalance();
  }
  HLock(data);
  // A file of a foreign format becomes a new song block in place of the data.
  if (ImportSongFile(size) != 0) return FailOpened(doc, kImportFailed);
  // The import may have put another handle into the document. The old sizes do not fit it, so both
  // are taken from the new one.
  if (Doc(doc)->data != data) {
    data = Doc(doc)->data;
    size = GetHandleSize(data);
    newSize = size;
  }
  // The first size is the data read, the last the whole room of the block.
  SongLoad(BlockOf(data), size, false, static_cast<uint32_t>(newSize));
  SongMemoryBalance();
  if (OpenLoadedSong() != 0) return 0;
  // The song's audio files found and their overviews read before it shows.
  CheckSongAudioFiles();
  // The regions' use counts hold from the open on, not from the first play.
  CountRegionUses();
  if (LoadedSongWaveMap()) LoadedSongWaveMap()();
  gScreensetLock = false;
  if (!OpenWindowByClass(kArrangeClassWord, -1)) return FailOpened(doc, memFullErr);
  return 0;
}

int32_t SongClose(intptr_t) {
  // The wave player holds the closing song's keys: it goes with them.
  WavePlayerExit();
  uint8_t* song = CurrentSong();
  if (song && GetU32(song) == kSongMagic) {
    unbuild_memory();
    // The balance is left to the job ring because the closing block still hangs on its document
    // here and is needed below.
    PostJob(SongMemoryBalanceJob, 0, 0, 0);
  } else {
    ClearCurrentSong();
  }
  if (Handle doc = CurrentDocument()) ForgetBlock(BlockOf(Doc(doc)->data));
  return 1;
}

// The windows close while their song still exists; then the document is made current, because
// SongClose works on the current song and document. A zero argument stands for the current
// document.
int32_t SongRevertBefore(intptr_t document) {
  Handle doc = document ? reinterpret_cast<Handle>(document) : CurrentDocument();
  CloseDocumentWindows(doc);
  SetCurrentSong(doc);
  return SongClose(0);
}

int32_t SongModified(Handle document) {
  if (!document || !LiveSong(Doc(document)->data)) return 0;
  return BlockOf(Doc(document)->data)[SongField::Modified] & 1;
}

void SongMemoryBalanceJob(intptr_t, intptr_t, intptr_t) { SongMemoryBalance(); }

// Works in passes: each live song is cut to its used size plus 6000, the free memory is measured,
// every valid handle gets an equal share, and only then are the blocks locked and their addresses
// registered. Registering earlier would keep addresses that a later resize can move. Block
// pointers taken before a call must be fetched again after it. Without a current document nothing
// is balanced.
void SongMemoryBalance() {
  Handle remembered = CurrentDocument();
  // This run does the work of a waiting balance job, which would only repeat it.
  CancelJob(SongMemoryBalanceJob);
  if (!remembered || !DocumentList()) return;
  TopSong(nullptr);
  int count = 0;
  for (Handle h = DocumentList(); h; h = Doc(h)->next) {
    Handle data = Doc(h)->data;
    ++count;
    if (!data || !kestrom::IsValidHandle(data)) continue;
    HUnlock(data);
    if (!LiveSong(data)) continue;
    const int32_t used = GetTrueSongSize(BlockOf(data));
    // A used size of 0 leaves the handle as it is.
    if (used) SetHandleSize(data, static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(used) + kBalanceReserve, 0x7FFFFFFF)));
  }
  // The memory figure is the capped 32-bit one; the arithmetic stays in 64 bits.
  const int64_t free = FreeMem(nullptr);
  // Half of the free memory is divided among the documents, and of a share above 300000 only half
  // the excess is given. With 2000000 bytes free and two documents the share of 500000 becomes
  // 400000.
  int64_t share = (free / 2) / std::max(count, 1);
  if (share < kBalanceReserve)
    share = kBalanceReserve;
  else if (share > 300000)
    share = share - (share - 300000) / 2;
  for (Handle h = DocumentList(); h; h = Doc(h)->next) {
    Handle data = Doc(h)->data;
    if (!data || !kestrom::IsValidHandle(data)) continue;
    SetHandleSize(data, static_cast<int32_t>(std::min<int64_t>(GetHandleSize(data) + share, 0x7FFFFFFF)));
  }
  for (Handle h = DocumentList(); h; h = Doc(h)->next) {
    Handle data = Doc(h)->data;
    if (!data || !kestrom::IsValidHandle(data)) continue;
    HLock(data);
    if (LiveSong(data)) SetCurrentSongBlock(BlockOf(data), static_cast<uint32_t>(GetHandleSize(data)));
  }
  // The loop above leaves the last live song current, so the remembered document is put back.
  ClearCurrentSong();
  SetCurrentSong(nullptr);
  SetCurrentSong(remembered);
  if (CurrentSong()) TopSong(CurrentSong());
}

void MakeDocumentCurrent(Handle document) {
  if (gScreensetLock || !document || !kestrom::IsValidHandle(document)) return;
  uint8_t* block = BlockOf(Doc(document)->data);
  if (!block) return;
  // Remembered to tell a real switch from a call for the song already in use, which needs no new
  // cache.
  uint8_t* before = EngineSong();
  if (GetU32(block) == kSongMagic) TopSong(block);
  SetCurrentSong(document);
  if (EngineSong() != before) {
    RefreshSongCache();
    // The audio files' program-wide state belongs to the song left.
    if (before) AudioSongSwitched();
  }
}

void SelectSong(Handle document) { MakeDocumentCurrent(document); }

// The test for a null block matters: a document without data also yields null and would otherwise
// match.
Handle DocumentOfSong(const uint8_t* block) {
  for (Handle h = DocumentList(); h; h = Doc(h)->next)
    if (block && BlockOf(Doc(h)->data) == block) return h;
  return nullptr;
}

uint8_t* SongPtr(Handle song) { return BlockOf(song); }

uint8_t* CurrentWindowSong() {
  WindowRec* w = CurrentWindow();
  return w && w->document && kestrom::IsValidHandle(w->document) ? BlockOf(Doc(w->document)->data) : nullptr;
}

// Borrows the ordinary open command by changing the application's file filter for one call. The
// three fields are saved and put back whatever the command returns, as other opens use them too.
int32_t ImportMidiFile(int flags) {
  AppRecord& app = TheApp();
  const char* filter = app.openFilter;
  const int16_t count = app.typeCount;
  const uint32_t first = app.defaultType;
  app.openFilter = "Standard MIDI Files";
  app.typeCount = 1;
  app.defaultType = 0x2E4D4944;
  int32_t r = CmdOpen(flags);
  app.openFilter = filter;
  app.typeCount = count;
  app.defaultType = first;
  return r;
}

void DetachConvertedSong() {
  Handle doc = CurrentDocument();
  if (!doc) return;
  DocumentRec* d = Doc(doc);
  if (d->file != INVALID_HANDLE_VALUE) {
    CloseDocumentFile(doc);
    d->readOnly = 1;
  }
  DetachDocumentFile(doc);
}

void NameRootFromDocument() {
  Handle doc = CurrentDocument();
  uint8_t* song = CurrentSong();
  if (!doc || !song) return;
  char name[kFileSpecField] = {};
  host::CopyBounded(name, sizeof name, Doc(doc)->fileSpec.name);
  StripExtension(name);
  uint8_t* root = GetSeq(Get32(song + SongField::RootFolder));
  // The null object stands in for a missing sequence and must not receive a name.
  if (!root || root == NullObject(song)) return;
  // The whole field is cleared and at most its length less one is copied, so a terminator remains
  // after a long name.
  std::memset(root + SeqField::Name, 0, kSeqNameLength);
  std::memcpy(root + SeqField::Name, name, std::min<size_t>(std::strlen(name), kSeqNameLength - 1));
  // The song's audio windows are titled with its name; a modified mark stays.
  const std::string title = AudioWindowTitle();
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) {
    if (w->document != doc || w->classNumber != kAudioWindowClass) continue;
    char old[256] = {};
    GetWindowTitle(w, old);
    SetWindowTitle(w, (title + (std::string(old).ends_with(" *") ? " *" : "")).c_str());
  }
}

void AfterSongSave() { IdleTasks(); }

// Reads a whole file and adds a zero byte, so the handle is one byte longer than the reported
// size: a file of 10 bytes gives a handle of 11 and a size of 10. An empty file counts as a
// failure. A length of 0x7FFFFFFF is refused because the extra byte would overflow. The size may
// be set even when the read fails, so the result decides.
int32_t ReadFileToHandle(Handle handle, const FileSpec* fileSpec, int32_t* size) {
  if (size) *size = 0;
  FileRef ref = 0;
  if (FSpOpenRW(fileSpec, &ref) != 0) return -1;
  int32_t length = 0;
  int32_t result = GetEOF(ref, &length);
  if (result == 0 && length > 0 && length < 0x7FFFFFFF) {
    SetHandleSize(handle, length + 1);
    if (MemError() == 0) {
      result = FSReadAt(ref, handle->data, 0, length);
      handle->data[length] = '\0';
      if (size) *size = length;
    } else {
      result = -1;
    }
  } else if (result == 0) {
    result = -1;
  }
  FSClose(ref);
  return result;
}
