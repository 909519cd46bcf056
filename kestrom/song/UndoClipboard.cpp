/*
 * Keeps one undo step and one clipboard, each as a small complete song in its own memory handle.
 * To fill one, its block is made the current song, the objects are copied in from the real song,
 * and the real song is made current again; if memory runs out inside the block, the copy starts
 * over at twice the size. Undo and paste copy the other way, from the scrap song into the current
 * one. MakeUndo has to run before the change it covers, since it saves the state it finds. The
 * slots used when saving and when restoring must agree.
 */
#include "kestrom/song/UndoClipboard.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kestrom/audiofiles/RegionUndo.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/ValueChange.h"

namespace {

UndoStateRec gUndo;
ClipboardStateRec gClip;
Handle gUndoHandle = nullptr;
Handle gClipHandle = nullptr;
// gLabel is the bare name of the operation, set before MakeUndo. gUndoText is the finished menu
// text built from it, with a tab and the key name at the end.
char gLabel[200] = {};
char gUndoText[200] = {};
std::string gKeyText = "Ctrl+Z";
bool gNoConfirm = false;
bool gMultiPaste = false;
bool gPasteOpens = false;
bool gTempoCacheStale = false;

uint8_t* BlockOf(Handle h) { return h && h->data ? reinterpret_cast<uint8_t*>(h->data) : nullptr; }

// Makes an existing, already anchored song current again.
void MakeCurrent(uint8_t* song) {
  if (song)
    AttachSongBlock(song, SongBlockSize(song));
  else
    ClearCurrentSong();
}

const char* TextOr(char k1, char k2, const char* fallback) {
  const char* t = LookupText(MakeTextId('G', k1, k2));
  return (!t || !std::strcmp(t, kTextNotFound)) ? fallback : t;
}

// A table entry may point to the song's null object, which stands for an empty entry. Both that
// and a missing entry become null here, so callers need only one test.
uint8_t* ObjectIn(uint8_t* song, int table, int32_t entry) {
  if (!song || entry < 0) return nullptr;
  uint8_t* o = SongTableEntryOrNullOf(song, table, entry);
  return o && o != NullObject(song) ? o : nullptr;
}

// Empties a list of the current song without the side effects of deleting
// (data blocks and the deleted-launch memory stay as they are).
void EmptyList(int table, int32_t entry) {
  uint8_t* o = ObjectIn(CurrentSong(), table, entry);
  if (!o) return;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) ClearEvent(e);
  CompactEvents(table, entry, false);
}

// Copies a slot of a scrap song into the current song; out of memory is noted.
void CopyBack(uint8_t* from, int table, int32_t slot, int32_t entry, int flags) {
  // A slot that was not filled when saving is no error; the target entry stays as the caller left
  // it.
  if (!ObjectIn(from, table, slot)) return;
  if (CopyEvents(from, table, slot, table, entry, 0, flags) == -1) OutOfMemoryFlag() = true;
}

// Takes the song's entry first and the scrap slot second, while CopyBack takes the slot first.
// Both only note a lack of memory in the shared flag, which the caller checks after the whole
// save.
void Save(uint8_t* from, int table, int32_t entry, int32_t slot, int flags) {
  if (!ObjectIn(from, table, entry)) return;
  if (CopyEvents(from, table, entry, table, slot, 0, flags | kCopyCreateEmpty) == -1) OutOfMemoryFlag() = true;
}

int32_t ObjectBytes(uint8_t* song, int table, int32_t entry) {
  uint8_t* o = ObjectIn(song, table, entry);
  return o ? ObjectLength(song, table, o) : 0;
}

// The bytes an undo or clipboard song of a type at least needs, to start
// the size search near it.
int64_t Estimate(uint8_t* song, int type, int32_t a, int32_t b) {
  // The result is only a starting size. Too low a value costs another round in MakeUndo or
  // CopyToClipboard, so the cases may count roughly, and falling through from one case to the next
  // only makes the first try larger.
  int64_t bytes = kSongHeaderSize + 3 * kEmptySequenceSize + 2048 + kInsertReserve + kSongSlack;
  bytes += static_cast<int64_t>(TableSizeOf(song, kSeqTable)) + 256;
  switch (type) {
    case kUndoTwoSeqs: bytes += ObjectBytes(song, kSeqTable, b); [[fallthrough]];
    case kUndoAudioConfig:
      // The audio configurations of table 14.
      for (int32_t n = 32; n <= 68; n += 4) bytes += ObjectBytes(song, 14, n);
      bytes += ObjectBytes(song, 14, 120);
      [[fallthrough]];
    case kUndoSeq: case kUndoAudioAndLaunches: case kUndoLaunches:
      bytes += ObjectBytes(song, kSeqTable, a);
      break;
    case kUndoLaunchesAndTempo: bytes += ObjectBytes(song, kSeqTable, a) + ObjectBytes(song, kTempoTable, 0); break;
    case kUndoTempo: bytes += ObjectBytes(song, kTempoTable, a); break;
    default: break;
  }
  return bytes;
}

// Saves the objects of an undo type from `src` into the current (undo) song.
void SaveByType(uint8_t* src, int type, int32_t a, int32_t b) {
  // Sequence a goes to slot 4 and a second sequence to slot 0, the tempo list goes to slot 0, and
  // table 22 goes to slot 4. RestoreByType reads the same slots, so a change here needs the
  // matching change there.
  switch (type) {
    case kUndoTwoSeqs:
      if (a != b) Save(src, kSeqTable, b, 0, kCopyAll);
      [[fallthrough]];
    case kUndoSeq:
      Save(src, kSeqTable, a, 4, kCopyAll);
      break;
    case kUndoAudioConfig:
      Save(src, kSeqTable, a, 4, kCopyAll);
      // The same hook serves both directions: false saves from the source song into the current
      // undo song, true restores from the undo song.
      if (AudioConfigSnapshotHook()) AudioConfigSnapshotHook()(src, false);
      break;
    // Saves three lists of its own and then, by falling through, sequence a with its region files.
    // The restore therefore ends with SelectiveRestore and the region files too.
    case kUndoGlobal:
      Save(src, kTempoTable, 0, 0, kCopyAll);
      Save(src, kGlobalListTable, 0, 0, kCopyAll);
      Save(src, 22, 4, 4, kCopyAll);
      [[fallthrough]];
    case kUndoAudioAndLaunches:
      Save(src, kSeqTable, a, 4, kCopyRegionFiles | kCopyDeepSelected | kCopyAll);
      SaveRegionFilesForUndo(src, a);
      break;
    case kUndoLaunches:
      Save(src, kSeqTable, a, 4, kCopyDeepSelected | kCopyAll);
      break;
    case kUndoLaunchesAndTempo:
      Save(src, kSeqTable, a, 4, kCopyAll | kCopyDeep);
      Save(src, kTempoTable, 0, 0, kCopyAll);
      break;
    case kUndoTempo:
      Save(src, kTempoTable, a, 0, kCopyAll);
      break;
    case kUndoTable16:
      Save(src, 16, a, 0, kCopyAll);
      break;
    case kUndoTable22:
      Save(src, 22, a, 4, kCopyAll);
      break;
    case kUndoAudioWindow:
      SaveMarkedFilesForUndo(src);
      break;
    case kUndoTable15:
      if (ObjectIn(src, 15, b) && DuplicateSeqObject(src, 15, b, 15, 0, 0) < 0) OutOfMemoryFlag() = true;
      // Here a may be negative, meaning that only the table 15 object is saved. This is why
      // MakeUndo lets a negative a pass for this type alone.
      if (a >= 0) {
        Save(src, kSeqTable, a, 4, kCopyRegionFiles | kCopyDeepSelected | kCopyAll);
        SaveRegionFilesForUndo(src, a);
      }
      break;
    default:
      break;
  }
}

// A type belongs here only when both SaveByType and RestoreByType handle it. MakeUndo refuses the
// others, so no step is offered that would restore nothing.
bool HasRestorePath(int type) {
  switch (type) {
    case kUndoSeq: case kUndoTwoSeqs: case kUndoAudioAndLaunches: case kUndoLaunches: case kUndoLaunchesAndTempo:
    case kUndoTempo: case kUndoTable16: case kUndoGlobal: case kUndoTable22: case kUndoTable15: case kUndoAudioConfig:
    case kUndoAudioWindow:
      return true;
    default:
      return false;
  }
}

// Restores the launches of sequence a from the saved copy in slot 4.
void SelectiveRestore(uint8_t* undo, int32_t a) {
  // The saved list tells two kinds of launches apart. Those selected at save time had their
  // sequences copied along, so they are deleted here and brought back from the copy. Those not
  // selected still use the song's own sequences, so they stay and only get back one field. The
  // work also clears events in the saved list, so a saved step can be restored only once.
  uint8_t* song = CurrentSong();
  uint8_t* saved = ObjectIn(undo, kSeqTable, 4);
  uint8_t* cur = ObjectIn(song, kSeqTable, a);
  if (!saved || !cur) return;
  auto savedMatch = [&](int32_t seq) -> uint8_t* {
    // Walks cell by cell: negative cells continue an event and are skipped, and kEndCell ends the
    // list.
    for (uint8_t* s = ObjectEvents(ObjectIn(undo, kSeqTable, 4)); Get32(s) < kEndCell; s += kCellSize) {
      if (Get32(s) < 0 || !IsLaunchEvent(s)) continue;
      // A selected launch was saved with a copied sequence that has a new number, so its original
      // number at offset 10 is compared. An unselected launch still has the original number
      // itself.
      if (IsSelected(s) ? Get16(s + 10) == seq : GetLaunchSeq(s) == seq) return s;
    }
    return nullptr;
  };
  // The selection is used as a delete mark. Marked are events that are not launches, launches the
  // saved list does not know because they were added later, and launches whose sequence was saved
  // as a copy. What stays unmarked was unselected when saved.
  for (uint8_t* e = FirstHead(ObjectEvents(cur)); e; e = NextEvent(e)) {
    e[5] &= 0x7F;
    if (IsLaunchEvent(e)) {
      uint8_t* m = savedMatch(GetLaunchSeq(e));
      if (!m || IsSelected(m)) e[5] |= 0x80;
    } else {
      e[5] |= 0x80;
    }
  }
  DeleteWithLaunchedSeqs(a, false, false, false);
  bool incomplete = false;
  for (uint8_t* s = ObjectEvents(ObjectIn(undo, kSeqTable, 4)); Get32(s) < kEndCell; s += kCellSize) {
    if (Get32(s) < 0 || !IsLaunchEvent(s) || IsSelected(s)) continue;
    // A kept launch should still be in the song. If it was removed meanwhile, its sequence was not
    // saved, so it cannot be rebuilt and the undo is reported as incomplete.
    uint8_t* match = FindLaunchOfSeq(ObjectEvents(ObjectIn(song, kSeqTable, a)), GetLaunchSeq(s));
    if (!match) {
      incomplete = true;
    } else if (Get16(match + 14) != Get16(s + 14)) {
      Put16(match + 14, GetU16(s + 14));
    }
    // Takes the kept launch out of the saved list, or the copy back below would add it a second
    // time.
    ClearEvent(s);
  }
  if (incomplete) AlertBox(1, "[1][Warning!|Couldn't complete Undo][Exit]");
  PostUpdateEx(130, nullptr, a, nullptr, nullptr);
  CopyBack(undo, kSeqTable, 4, a, kCopyAtOrigin | kCopyDeepSelected | kCopyAll | kCopyPostWindow);
  CompactEvents(kSeqTable, a, false);
}

// The list is emptied first because CopyBack adds events to what is there. The header is copied
// separately, and only when both objects exist.
void RestoreSeq(uint8_t* undo, int32_t a, int32_t slot) {
  EmptyList(kSeqTable, a);
  CopyBack(undo, kSeqTable, slot, a, kCopyAll | kCopyPostWindow);
  if (ObjectIn(undo, kSeqTable, slot) && ObjectIn(CurrentSong(), kSeqTable, a))
    CopyObjectHeader(undo, kSeqTable, slot, kSeqTable, a);
}

void RestoreByType(uint8_t* undo, int type, int32_t a, int32_t b) {
  switch (type) {
    // The configuration goes back first, then the case falls through, because the save also put
    // sequence a in slot 4.
    case kUndoAudioConfig:
      if (AudioConfigSnapshotHook() && AudioConfigSnapshotHook()(undo, true) < 0) OutOfMemoryFlag() = true;
      [[fallthrough]];
    case kUndoSeq:
      RestoreSeq(undo, a, 4);
      PostUpdateEx(IsFolder(a) ? 135 : 129, nullptr, a, nullptr, nullptr);
      break;
    case kUndoTwoSeqs:
      RestoreSeq(undo, a, 4);
      // With a equal to b, emptying b would remove what was just restored. MakeUndo already turns
      // that case into kUndoSeq; the test here covers it again.
      if (a != b) {
        EmptyList(kSeqTable, b);
        CopyBack(undo, kSeqTable, 0, b, kCopyAll | kCopyPostWindow);
      }
      PostUpdateEx(135, nullptr, a, nullptr, nullptr);
      break;
    case kUndoAudioAndLaunches:
      SelectiveRestore(undo, a);
      RestoreRegionFilesFromUndo(undo);
      break;
    case kUndoLaunches:
      SelectiveRestore(undo, a);
      if (ObjectIn(undo, kSeqTable, 4) && ObjectIn(CurrentSong(), kSeqTable, a))
        CopyObjectHeader(undo, kSeqTable, 4, kSeqTable, a);
      PostUpdateEx(135, nullptr, a, nullptr, nullptr);
      break;
    case kUndoLaunchesAndTempo:
      // Marks every event, so the delete removes the whole content together with the launched
      // sequences. The saved list was copied deep and brings its own sequences back.
      if (uint8_t* o = ObjectIn(CurrentSong(), kSeqTable, a))
        for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) e[5] |= 0x80;
      DeleteWithLaunchedSeqs(a, false, true, false);
      CopyBack(undo, kSeqTable, 4, a, kCopyAtOrigin | kCopyAll | kCopyDeep | kCopyPostWindow);
      EmptyList(kTempoTable, 0);
      CopyBack(undo, kTempoTable, 0, 0, kCopyAll | kCopyPostWindow);
      gTempoCacheStale = true;
      break;
    case kUndoTempo:
      // The entry that was saved is the one restored.
      EmptyList(kTempoTable, a);
      CopyBack(undo, kTempoTable, 0, a, kCopyAll | kCopyPostWindow);
      gTempoCacheStale = true;
      break;
    case kUndoTable16:
      EmptyList(16, a);
      CopyBack(undo, 16, 0, a, kCopyAll);
      PostUpdateEx(1065, nullptr, a, nullptr, nullptr);
      break;
    case kUndoGlobal:
      EmptyList(kTempoTable, 0);
      CopyBack(undo, kTempoTable, 0, 0, kCopyAll | kCopyPostWindow);
      EmptyList(kGlobalListTable, 0);
      CopyBack(undo, kGlobalListTable, 0, 0, kCopyAll | kCopyPostWindow);
      EmptyList(22, 4);
      CopyBack(undo, 22, 4, 4, kCopyAll);
      SelectiveRestore(undo, a);
      RestoreRegionFilesFromUndo(undo);
      break;
    case kUndoAudioWindow:
      RestoreMarkedFilesFromUndo(undo);
      break;
    case kUndoTable22:
      EmptyList(22, a);
      CopyBack(undo, 22, 4, a, kCopyAll);
      PostUpdateEx(1073, nullptr, a, nullptr, nullptr);
      break;
    case kUndoTable15:
      // The present object is deleted only when a saved one exists to take its place.
      if (ObjectIn(undo, 15, 0)) {
        seqdelete(15, b);
        if (DuplicateSeqObject(undo, 15, 0, 15, b, 0) < 0) OutOfMemoryFlag() = true;
      }
      PostUpdateEx(133, nullptr, -1, nullptr, nullptr);
      if (a >= 0) {
        SelectiveRestore(undo, a);
        RestoreRegionFilesFromUndo(undo);
      }
      break;
    default:
      break;
  }
}

// Puts the undo word in front of the label, or behind it for language base 400, unless it is there
// already: \"Cut\" becomes \"Undo Cut\", while \"Undo Cut\" stays as it is. An empty label gives
// the word alone.
void ComposeLabel(std::string* out) {
  const char* word = TextOr('c', '0', "Undo");
  std::string label = gLabel;
  const std::string w = word;
  if (LanguageBase() == 400) {
    if (label.size() < w.size() || label.compare(label.size() - w.size(), w.size(), w) != 0)
      label = label.empty() ? w : label + " " + w;
  } else if (label.compare(0, w.size(), w) != 0) {
    label = label.empty() ? w : w + " " + label;
  }
  *out = label;
}

// Drops the step and frees its memory. With the type at kUndoNone and no block, PerformUndo
// returns without doing anything; the next MakeUndo makes a new handle.
void InvalidateUndo() {
  gUndo.type = kUndoNone;
  SetUndoText(TextOr('c', '2', "Can't Undo"));
  if (gUndoHandle) DisposeHandle(gUndoHandle);
  gUndoHandle = nullptr;
}

// Remembers the current song and its modified word while a scrap song takes its place. Restore
// must be called on each way out, since the destructor only ends the quiet state and does not
// switch the song back.
struct ScrapCopy {
  uint8_t* saved;
  uint16_t modified;
  ScrapCopy() : saved(CurrentSong()), modified(saved ? GetU16(saved + SongField::Modified) : 0) {
    ++QuietWord();
    CopyInProgress() = true;
  }
  void Restore() {
    MakeCurrent(saved);
    // Copying must not make the song look changed, so the word gets back the value it had before.
    if (saved) Put16(saved + SongField::Modified, modified);
  }
  ~ScrapCopy() {
    --QuietWord();
    CopyInProgress() = false;
  }
};

}  // namespace

UndoStateRec& UndoState() { return gUndo; }
ClipboardStateRec& ClipboardState() { return gClip; }
Handle& UndoHandle() { return gUndoHandle; }
Handle& ClipboardHandle() { return gClipHandle; }
std::string& UndoKeyText() { return gKeyText; }
bool& NoUndoConfirmation() { return gNoConfirm; }
bool& PasteOpensAudioFiles() { return gPasteOpens; }
bool& MultiplePasteRun() { return gMultiPaste; }

// First tries the size plus a reserve, then shrinks to the size wanted, so that success means
// about that much memory is still to be had. On failure the handle is emptied but stays valid.
// Returns 0 with the handle locked, or -1.
int SetScrapHandleSize(Handle h, int32_t length) {
  if (!h) return -1;
  // A locked block cannot move, which could keep it from growing. It is locked again at the end
  // because callers work with plain pointers into it.
  HUnlock(h);
  // Keeps the sum of length and reserve from overflowing 32 bits.
  if (length > 0x7FFFFFFF - kScrapReserve) return -1;
  SetHandleSize(h, length + kScrapReserve);
  if (MemError() != noErr) {
    SetHandleSize(h, 0);
    return -1;
  }
  SetHandleSize(h, length);
  if (MemError() != noErr) {
    SetHandleSize(h, 0);
    AlertBox(1, "[3][Not enough memory|to create clipboard/Undo!|Should never happen.][Abort]");
    return -1;
  }
  HLock(h);
  return 0;
}

// A length of 0 or less frees the handle and clears the variable. Otherwise the handle is made
// when needed and the block's address is returned; addresses from before the call may be out of
// date, since resizing can move the block.
uint8_t* ResizeBufferHandle(Handle* variable, int32_t length) {
  if (length <= 0) {
    if (*variable) DisposeHandle(*variable);
    *variable = nullptr;
    return nullptr;
  }
  if (!*variable) *variable = NewHandleClear(4);
  if (!*variable || SetScrapHandleSize(*variable, length) != 0) return nullptr;
  return BlockOf(*variable);
}

void SetUndoLabel(const char* text) {
  gLabel[0] = 0;
  if (!text) return;
  const char* t = ResolveText(text);
  if (!t) return;
  while (*t == ' ') ++t;
  // The label ends at the first \"|\", which separates lines in alert texts, or after 38
  // characters. \"Cut|Events\" gives \"Cut\".
  size_t n = 0;
  while (t[n] && t[n] != '|' && n < 38) ++n;
  std::memcpy(gLabel, t, n);
  gLabel[n] = 0;
}

const char* UndoLabel() { return gLabel; }

// Builds a blank, the text up to its first tab, a tab and the key name. PerformUndo relies on the
// tab to cut the key name off again.
void SetUndoText(const char* text) {
  std::string s = " ";
  const char* t = ResolveText(text);
  for (size_t i = 0; t && t[i] && t[i] != '\t' && i < 192; ++i) s += t[i];
  const std::string full = s + "\t" + gKeyText;
  // The end mark needs a byte too. With the key text \"Ctrl+Z\", 191 characters give 1 + 191 + 1 +
  // 6 = 199 and just fit, while 192 give 200 and are cut with an alert.
  if (full.size() >= sizeof gUndoText) {
    std::memcpy(gUndoText, full.data(), sizeof gUndoText - 1);
    gUndoText[sizeof gUndoText - 1] = 0;
    AlertBox(1, "[3][SetUndoText failed!][Please save your song.]");
    return;
  }
  std::memcpy(gUndoText, full.c_str(), full.size() + 1);
}

const char* CurrentUndoText() { return gUndoText; }

UndoStepHookFn& UndoStepMadeHook() {
  static UndoStepHookFn hook = nullptr;
  return hook;
}

UndoStepHookFn& UndoPerformedHook() {
  static UndoStepHookFn hook = nullptr;
  return hook;
}

// Saves what the operation type is about to change; a and b name the entries. Returns 0 when the
// step can be undone. After -1 the operation cannot be undone, and apart from a refused index the
// earlier step is gone as well.
int MakeUndo(int type, int32_t a, int32_t b) {
  if (UndoStepMadeHook()) UndoStepMadeHook()();
  if (a < 0 && type != kUndoTable15) {
    AlertBox(1, "[1][MakeUndo: Illegal index][Abort]");
    return -1;
  }
  if (type == kUndoTwoSeqs && a == b) type = kUndoSeq;
  if (!gUndoHandle) gUndoHandle = NewHandleClear(4);
  std::string label;
  ComposeLabel(&label);
  // The menu text is set before it is known whether the save works. Each failure from here on goes
  // through InvalidateUndo, which replaces it.
  SetUndoText(label.c_str());
  if (!gUndoHandle || type == kUndoInvalid) {
    InvalidateUndo();
    return -1;
  }
  if (!HasRestorePath(type)) {
    // A step that could not be restored is not offered.
    if (type != kUndoLaunchesNoRestore && type != kUndoAudioWindow) AlertBox(1, "[3][Unknown Undo type][Abort]");
    InvalidateUndo();
    return -1;
  }
  uint8_t* source = CurrentSong();
  if (!source) {
    InvalidateUndo();
    return -1;
  }
  ScrapCopy scrap;
  // The field is 0 while the undo song is being built or restored, and 1 once that has ended, also
  // after a failure.
  gUndo.saving = 0;
  int64_t size = kScrapStartSize;
  const int64_t need = Estimate(source, type, a, b);
  while (size < need) size *= 2;
  // Each round starts with a fresh, empty song, because a save that ran out of memory leaves it
  // half filled. Sizes above 0x40000000 are not tried, which also keeps the value within an
  // int32_t.
  for (; size <= 0x40000000; size *= 2) {
    if (SetScrapHandleSize(gUndoHandle, static_cast<int32_t>(size)) != 0) break;
    AttachSongBlock(BlockOf(gUndoHandle), static_cast<uint32_t>(size));
    InitSongBlock();
    OutOfMemoryFlag() = false;
    SaveByType(source, type, a, b);
    if (!OutOfMemoryFlag()) {
      // The step is recorded only after a complete save. The numbers belong to the type, as
      // PerformUndo hands all three to RestoreByType.
      gUndo.first = a;
      gUndo.second = b;
      scrap.Restore();
      gUndo.type = type;
      gUndo.saving = 1;
      return 0;
    }
    // The next round resizes the handle, which may move its block, so the current song must not
    // lie in it at that moment.
    MakeCurrent(source);
  }
  scrap.Restore();
  gUndo.saving = 1;
  AlertBox(1, "[3][Warning! Not enough memory!|This operation cannot|be undone][Exit]");
  InvalidateUndo();
  return -1;
}

int MakeUndoOne(int type, int32_t a) { return MakeUndo(type, a, 0); }

AudioConfigSnapshotFn& AudioConfigSnapshotHook() {
  static AudioConfigSnapshotFn hook = nullptr;
  return hook;
}

// Asks for confirmation, restores the saved step and then discards it. There is one level and no
// redo: the last call drops the step, which SelectiveRestore may have partly cleared.
void PerformUndo() {
  uint8_t* undo = BlockOf(gUndoHandle);
  if (!undo && gUndo.type != kUndoInvalid) return;
  bool undone = false;
  if (gUndo.type == kUndoInvalid) {
    AlertBox(1, "[1][Sorry|Last operation can't be undone][Abort]");
  } else {
    if (!gNoConfirm && !gMultiPaste) {
      std::string text = gUndoText;
      text = text.substr(0, std::min(text.find('\t'), size_t{80}));
      size_t lineStart = 0;
      // Breaks the question into lines at the first blank at least 20 characters into the line, as
      // long as more than 30 remain. In \" Undo Delete Selected Events In Folder\" (38 characters)
      // the blank at 21 becomes \"|\", and the remaining 16 fit on the second line.
      while (text.size() - lineStart > 30) {
        size_t blank = text.find(' ', lineStart + 20);
        if (blank == std::string::npos) break;
        text[blank] = '|';
        lineStart = blank + 1;
      }
      const std::string question = "[2][" + text + "?][Cancel|Undo]";
      // Button 2 is Undo; any other answer leaves the step in place, so it can be undone later.
      if (AlertBox(1, question.c_str()) != 2) return;
    }
    gUndo.saving = 0;
    if (gUndo.type == kUndoNone) {
      AlertBox(1, "[1][Sorry|Undo not possible|Not enough memory][Abort]");
    } else {
      ++QuietWord();
      CopyInProgress() = true;
      OutOfMemoryFlag() = false;
      // The lock covers the whole restore, since the lists are for a while empty or half filled.
      StructLock();
      RestoreByType(undo, gUndo.type, gUndo.first, gUndo.second);
      StructUnlock();
      undone = true;
      CopyInProgress() = false;
      --QuietWord();
    }
  }
  // The restore may have changed the launches of the folder, so they are checked and then
  // refreshed.
  if (gUndo.first > 0 && gUndo.first % 4 == 0 && IsFolder(gUndo.first)) {
    CheckLaunches(gUndo.first);
    UpdateLaunches(gUndo.first);
  }
  gUndo.saving = 1;
  if (undone && UndoPerformedHook()) UndoPerformedHook()();
  // Goes through MakeUndo and not straight to InvalidateUndo, so the hook for a new step is called
  // as well.
  MakeUndo(kUndoInvalid, 0, 0);
}

namespace {

// Copies the selection of a saved list onto the current one, pair by pair;
// the sequences that saved launches copied are followed to their origins.
void ApplySavedSelection(uint8_t* undo, int32_t savedNumber, int32_t current, int depth) {
  // Pairs the two lists purely by order, so it fits only while the current list still has the same
  // events in the same order as when it was saved.
  uint8_t* saved = ObjectIn(undo, kSeqTable, savedNumber);
  uint8_t* cur = ObjectIn(CurrentSong(), kSeqTable, current);
  // The depth limit ends the recursion when folders launch each other in a circle.
  if (!saved || !cur || depth > 40) return;
  std::vector<std::pair<int32_t, int32_t>> nested;
  uint8_t* e = FirstHead(ObjectEvents(cur));
  for (uint8_t* s = ObjectEvents(saved); e && Get32(s) < kEndCell; s += kCellSize) {
    if (Get32(s) < 0) continue;
    // Only the selection bit is taken over; the other seven bits of the byte stay as they are in
    // the song.
    e[5] = static_cast<uint8_t>((e[5] & 0x7F) | (s[5] & 0x80));
    // A selected launch in a saved folder points to a copied sequence. Offset 12 holds the number
    // of the copy in the undo song, offset 10 that of the original in the current song.
    if (s[0] == kStatusLaunch && (saved[SeqField::FolderFlags] & kFolderBit) && IsSelected(s))
      nested.emplace_back(Get16(s + 12), Get16(s + 10));
    e = NextEvent(e);
  }
  for (const auto& [copy, origin] : nested)
    if (copy != savedNumber) ApplySavedSelection(undo, copy, origin, depth + 1);
}

}  // namespace

// Puts back the selection as it was at the last MakeUndo, for the two types that save sequence a
// in slot 4 with its selected launches. Other types leave the selection alone.
void RestoreUndoSelection() {
  if (gUndo.type != kUndoAudioAndLaunches && gUndo.type != kUndoLaunches) return;
  ApplySavedSelection(BlockOf(gUndoHandle), 4, gUndo.first, 0);
}

// ---- Clipboard -------------------------------------------------------------------------

namespace {

// Slots for appended copies go 8, 12, 16 and so on; slot 4 belongs to the plain, single copy.
// Copying and pasting both step with this counter, so pastes read the slots in the order they were
// filled.
int32_t NextAppendSlot() { return gClip.appendCounter < 4 ? 8 : gClip.appendCounter + 4; }

bool CopyByType(uint8_t* src, int type, int32_t a, int32_t slot) {
  switch (type) {
    case kClipEvents: {
      const int32_t r = CopyEvents(src, kSeqTable, a, kSeqTable, slot, 0, kCopyDeep | 0x10);
      if (r < 0) return false;
      const int32_t start = GetSeqStartOfSong(src, a);
      // Positions in a sequence count from its start. Adding that start makes them song positions,
      // which PasteFromClipboard turns back for the sequence it pastes into.
      if (uint8_t* o = ObjectIn(CurrentSong(), kSeqTable, slot))
        for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) ShiftEventPosition(e, start);
      // The files the copied regions play go along.
      CopyAudioRefsToClip(src, slot);
      return true;
    }
    case kClipAudio:
      // The audio window's selected files.
      CopyAudioSelectionToClip(src);
      return true;
    case kClipTempo:
      return CopyEvents(src, kTempoTable, a, kTempoTable, 4, 0, 0) >= 0;
    case kClipTable22:
      // Events of table 22 are kept in the clipboard's sequence table, so the paste has to read
      // them from kSeqTable as well.
      return CopyEvents(src, 22, a, kSeqTable, slot, 0, kCopyAll | kCopyCreateEmpty) >= 0;
    case kClipGlobal:
      return CopyEvents(src, kGlobalListTable, 0, kGlobalListTable, 0, 0, kCopyAll | kCopyCreateEmpty) >= 0;
    case kClipHyperSet: {
      // The set, header and all, into the clipboard's first entry.
      StructLock();
      const bool done = DuplicateSeqObject(src, kHyperSetTable, a, kHyperSetTable, 0, 0) >= 0;
      StructUnlock();
      return done;
    }
    default:
      return false;
  }
}

bool AnySelected(int table, int32_t a) {
  uint8_t* o = ObjectIn(CurrentSong(), table, a);
  return o && FindSelectedEvent(ObjectEvents(o), 0x8000) != nullptr;
}

void ClearClipboard() {
  if (gClipHandle) DisposeHandle(gClipHandle);
  gClipHandle = nullptr;
  gClip = ClipboardStateRec{};
}

}  // namespace

// Replaces the clipboard with the content chosen by type, or adds a slot to it while appending.
// Returns 0 on success. Once the copying has begun, a failure empties the clipboard, including
// slots appended earlier.
int CopyToClipboard(int type, int32_t a) {
  uint8_t* source = CurrentSong();
  if (!source) return -1;
  if (type == kClipEventsAlias) type = kClipEvents;
  // Hyper sets, the audio window and shell objects are their windows' own;
  // environment layers have no event lists here.
  if (type == kClipShellObject || type == kClipEnvironment) return -1;
  if (type == kClipHyperSet && !ObjectIn(source, kHyperSetTable, a)) return -1;
  const int storedType = type;
  // Appending needs a counter other than 0 and a clipboard that already holds events; otherwise
  // the copy starts a new clipboard and sets the counter back to 0.
  bool append = gClip.appendCounter && type == kClipEvents && gClip.type == kClipEvents && ScrapSongOfType(1);
  int32_t slot = 4;
  int64_t size = kScrapStartSize;
  if (append) {
    slot = NextAppendSlot();
    gClip.appendCounter = slot;
    // Starts at the present size, since a smaller one would cut off the slots already there.
    size = GetHandleSize(gClipHandle);
  } else {
    gClip.appendCounter = 0;
    // With nothing selected the old clipboard content goes too, so a later paste cannot bring in
    // something older than the user expects.
    if ((type == kClipEvents || type == kClipTempo) && !AnySelected(type == kClipEvents ? kSeqTable : kTempoTable, a)) {
      ClearClipboard();
      return -1;
    }
    const int64_t need = Estimate(source, kUndoSeq, a, 0);
    while (size < need) size *= 2;
  }
  if (!gClipHandle) gClipHandle = NewHandleClear(4);
  if (!gClipHandle) {
    AlertBox(1, "[3][Not enough memory|to create clipboard!][Abort]");
    gClip = ClipboardStateRec{};
    return -1;
  }
  ScrapCopy scrap;
  for (; size <= 0x40000000; size *= 2) {
    if (SetScrapHandleSize(gClipHandle, static_cast<int32_t>(size)) != 0) break;
    uint8_t* block = BlockOf(gClipHandle);
    if (append) {
      // When appending, the block keeps its song and only learns its new size. The other branch
      // starts an empty song in it.
      if (!SetCurrentSongBlock(block, static_cast<uint32_t>(size))) break;
    } else {
      AttachSongBlock(block, static_cast<uint32_t>(size));
      InitSongBlock();
    }
    OutOfMemoryFlag() = false;
    bool ok = CopyByType(source, type, a, slot);
    if (ok && !OutOfMemoryFlag()) {
      scrap.Restore();
      gClip.type = storedType;
      return 0;
    }
    // Removes the half-copied slot, so the next round does not add to it. A new clipboard needs no
    // such step, as it is set up afresh.
    if (append) seqdelete(kSeqTable, slot);
    MakeCurrent(source);
    // More memory does not help when the copy failed for another reason, so the loop ends.
    if (!ok && !OutOfMemoryFlag()) break;
  }
  scrap.Restore();
  ClearClipboard();
  return -1;
}

int CopyEventsToClipboard(int32_t a) { return CopyToClipboard(kClipEvents, a); }

int CutToClipboard(int type, int32_t a) {
  // Nothing is deleted unless the copy succeeded, so a failed cut loses no data. No undo step is
  // made here; a caller that wants one calls MakeUndo first.
  if (CopyToClipboard(type, a) != 0) return -1;
  switch (type == kClipEventsAlias ? kClipEvents : type) {
    case kClipEvents:
      DeleteWithLaunchedSeqs(a, true, false, false);
      if (IsFolder(a)) UpdateLaunches(a);
      break;
    case kClipTempo:
      DeleteEvents(kTempoTable, a, 1);
      break;
    case kClipTable22:
      DeleteEvents(22, a, 1);
      PostUpdateEx(1073, nullptr, a, nullptr, nullptr);
      break;
    case kClipGlobal:
      DeleteEvents(kGlobalListTable, 0, 1);
      PostUpdateEx(1040, nullptr, -1, nullptr, nullptr);
      break;
    default:
      break;
  }
  return 0;
}

int CutEventsToClipboard(int32_t a) { return CutToClipboard(kClipEvents, a); }

// Pastes into entry a. A negative position keeps the events at the song positions they were copied
// from, and a track above 0 puts pasted launches on that track. Returns 0, or the number of the
// new set for hyper sets, and a negative value on failure.
int PasteFromClipboard(int type, int32_t a, int32_t position, int track) {
  uint8_t* clip = BlockOf(gClipHandle);
  uint8_t* song = CurrentSong();
  if (!clip || !song || gClip.type == 0) return -1;
  if (type == kClipEventsAlias) type = kClipEvents;
  if (type == kClipEnvironment) return -1;  // see CopyToClipboard
  const int wanted = type;
  if (wanted != gClip.type) {
    AlertBox(1, "[3][No matching data|on clipboard!][Abort]");
    return -1;
  }
  if (type == kClipAudio) {
    PasteAudioFiles(clip, gPasteOpens);
    return 0;
  }
  if (type == kClipHyperSet) {
    // Replaces set a (a new set when a names none).
    StructLock();
    // The old set is deleted first, so that its number is free for the copy.
    if (a >= 0 && ObjectIn(song, kHyperSetTable, a)) seqdelete(kHyperSetTable, a);
    const int32_t set = DuplicateSeqObject(clip, kHyperSetTable, 0, kHyperSetTable, a, 0);
    StructUnlock();
    if (set >= 0) PostUpdateEx(133, nullptr, -1, nullptr, nullptr);
    return set;
  }
  ++QuietWord();
  CopyInProgress() = true;
  int result = 0;
  if (type == kClipTable22 || type == kClipGlobal) {
    if (type == kClipGlobal) DeselectEvents(ObjectEvents(GetSeq(0)));
    const int table = type == kClipTable22 ? 22 : kGlobalListTable;
    StructLock();
    // Reads from where CopyByType put the events: slot 4 of the sequence table for table 22, entry
    // 0 of the global list otherwise.
    result = CopyEvents(clip, type == kClipGlobal ? kGlobalListTable : kSeqTable, type == kClipGlobal ? 0 : 4, table,
                        type == kClipGlobal ? 0 : a, 0, type == kClipTable22 ? 0 : 8) < 0
                 ? -1
                 : 0;
    StructUnlock();
    PostUpdateEx(type == kClipTable22 ? 1073 : 1040, nullptr, a, nullptr, nullptr);
  } else if (type == kClipTempo) {
    StructLock();
    if (uint8_t* o = ObjectIn(song, kTempoTable, a)) DeselectEvents(ObjectEvents(o));
    result = CopyEvents(clip, kTempoTable, 4, kTempoTable, a, 0, kCopyAll | 0x28) < 0 ? -1 : 0;
    StructUnlock();
    gTempoCacheStale = true;
  } else {
    int32_t slot = 4;
    if (gClip.appendCounter) {
      slot = NextAppendSlot();
      gClip.appendCounter = slot;
    }
    uint8_t* content = ObjectIn(clip, kSeqTable, slot);
    bool launches = false, plain = false;
    // Finds out whether the slot holds launches, other events or both. This decides below where
    // the content may go; an empty slot fails.
    for (uint8_t* s = content ? ObjectEvents(content) : nullptr; s && Get32(s) < kEndCell; s += kCellSize) {
      if (Get32(s) < 0) continue;
      (IsLaunchEvent(s) ? launches : plain) = true;
    }
    int32_t target = a;
    uint8_t* newLaunch = nullptr;
    int32_t newLaunchFolder = -1;
    if (!launches && !plain) {
      result = -1;
    } else if (IsFolder(a) && plain && !launches) {
      // Events that are not launches cannot go straight into a folder here. They go into the
      // sequence of the selected launch when that is not itself a folder, and otherwise into a new
      // sequence launched at the given position or at bar 1.
      uint8_t* l = FindSelectedSeqLaunch(ObjectEvents(GetSeq(a)));
      if (!l || l[0] != kStatusLaunch || IsFolder(Get16(l + 12))) {
        const int32_t at = position >= 0 ? QuantizeToGrid(position, 0) : kBar1;
        DeselectEvents(ObjectEvents(GetSeq(a)));
        newLaunch = InsertNewLaunch(a, at, -1, 0, false);
        if (!newLaunch) {
          result = -1;
        } else {
          newLaunch[5] |= 0x80;
          // From here on the paste works on the new sequence; the folder is kept aside for fitting
          // the launch length at the end.
          target = Get16(newLaunch + 12);
          newLaunchFolder = a;
        }
      } else {
        target = Get16(l + 12);
      }
    } else if (!IsFolder(a) && launches) {
      AlertBox(1, "[3][No matching data|on clipboard!][Abort]");
      result = -1;
    }
    if (result == 0) {
      StructLock();
      // Clears the old selection, so that afterwards the pasted events are the selected ones. The
      // shift and the track change below find them by that.
      if (uint8_t* o = ObjectIn(song, kSeqTable, target)) DeselectEvents(ObjectEvents(o));
      if (CopyEvents(clip, kSeqTable, slot, kSeqTable, target, 0, kCopyAll | 0x68) < 0) result = -1;
      StructUnlock();
      // The pasted regions play this song's records of their files.
      if (result == 0) TakeOverAudioRefs(clip, target);
    }
    if (result == 0) {
      uint8_t* list = ObjectEvents(GetSeq(target));
      int32_t amount;
      if (position < 0 || newLaunch) {
        // The pasted events hold song positions. Taking off the start of the target makes them
        // count from there, so they sound where they did before.
        amount = -GetSeqStart(target);
      } else {
        int32_t at = position;
        if (!IsFolder(target)) at = position - GetSeqStart(target);
        // Moves the first pasted event to the wanted place and the others by the same amount. With
        // position 0x5000, target start 0x2000 and first event 0x1000, at is 0x3000 and the amount
        // 0x2000, which is a shift of 0x20 ticks. Positions in a folder are used as given.
        amount = at - (FirstSelectedPos(list) & ~0xFF);
      }
      if (amount) SeqValueChange(target, amount >> 8, 1);
      RunPendingResort();
      if (track > 0 && IsFolder(target)) {
        int16_t on = 0;
        bool several = false;
        for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(target))); e; e = NextEvent(e)) {
          if (!IsLaunchEvent(e) || !IsSelected(e)) continue;
          // Launches from more than one track keep their tracks, so their arrangement is not lost.
          // Only when all come from the same track are they moved to the wanted one.
          if (on && Get16(e + 14) != on) several = true;
          on = Get16(e + 14);
        }
        uint8_t* t = GetTrackEntry(target, track);
        if (!several && t)
          for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(target))); e; e = NextEvent(e))
            if (IsLaunchEvent(e) && IsSelected(e)) {
              // The track is stored as a negative number in the launch; the next field is taken
              // from offset 6 of the track entry.
              Put16(e + 14, static_cast<uint16_t>(-track));
              Put16(e + 16, GetU16(t + 6));
            }
      }
      FitSeqLengthEx(Get32(song + SongField::RootFolder), 2, false);
      if (newLaunch) {
        // Looks the launch up again, because inserting and copying events can move the lists.
        // newLaunch serves only as a flag by now and must not be read.
        uint8_t* l = FindLaunchEvent(ObjectEvents(GetSeq(newLaunchFolder)), target);
        if (l) FitLaunchLength(newLaunchFolder, l, 0);
      }
      if (IsFolder(target)) {
        // The mode is changed only for the call below and must be put back. A multiple paste uses
        // 3 and a single one 1.
        const int savedMode = TrackQuestionMode();
        TrackQuestionMode() = gMultiPaste ? 3 : 1;
        // Only launches on tracks the folder lacks, or whose instrument its
        // track does not play, are given other tracks.
        SetFolderTrackCount(target, 0, -1);
        TrackQuestionMode() = savedMode;
        CheckLaunches(target);
        UpdateLaunches(target);
      }
    }
  }
  CopyInProgress() = false;
  --QuietWord();
  return result;
}

int PasteEvents(int32_t a) { return PasteFromClipboard(kClipEvents, a, -1, 0); }
int CopyHyperSet(int32_t set) { return CopyToClipboard(kClipHyperSet, set); }
int32_t PasteHyperSet(int32_t set) { return PasteFromClipboard(kClipHyperSet, set, -1, 0); }

// Gives the clipboard song when it holds the given type; bit 0x8000 in type accepts any. The magic
// number is checked too, because a handle can exist before a song has been set up in it.
uint8_t* ScrapSongOfType(int type) {
  uint8_t* clip = BlockOf(gClipHandle);
  if (!clip || !(gClip.type == type || (type & 0x8000))) return nullptr;
  return GetU32(clip + SongField::Magic) == kSongMagic ? clip : nullptr;
}

int IsScrapSong(const uint8_t* song) {
  // The test for null comes first, since BlockOf gives null for a missing handle and a null song
  // would otherwise match it.
  return song && (song == BlockOf(gUndoHandle) || song == BlockOf(gClipHandle)) ? 1 : 0;
}

// Block addresses hold only while the handles are locked, so code that keeps pointers into a scrap
// song needs this first. Handles not yet made are skipped.
void LockScrapSongs() {
  for (Handle h : {gUndoHandle, gClipHandle})
    if (h) HLock(h);
}

void UnlockScrapSongs() {
  for (Handle h : {gUndoHandle, gClipHandle})
    if (h) HUnlock(h);
}

// Keeps the memory manager from throwing the blocks away when memory is short. This is separate
// from locking: the blocks may still move.
void KeepScrapSongs() {
  for (Handle h : {gUndoHandle, gClipHandle})
    if (h) HNoPurge(h);
}
