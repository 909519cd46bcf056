/*
 * Turns a foreign song file held by the current document into a song block that takes the file's
 * place there. ImportSongFile classifies the bytes, then RunSongImport attaches a new block as the
 * current song, fills in the default objects and runs the importer for that kind. An importer that
 * reports too little room has its attempt thrown away and run again from the start in a block
 * twice the size. After a failed read the song that was current before is attached again and the
 * document keeps the file's handle.
 */
#include "kestrom/song/SongImport.h"
#include "kestrom/shell/UpdateMessages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/KalvidImport.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SmfImport.h"
#include "kestrom/song/Sng4Import.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/HyperSets.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

// Block sizes in bytes tried by the latest RunSongImport, in order; a size that could not be
// allocated is not in it.
std::vector<int64_t> gAttempts;

// A new song in the current block: the header, the default objects and the
// root folder with the file kind's default tracks.
void InitImportSong(int tracks) {
  uint8_t* song = CurrentSong();
  StructLock();
  InitSongBlock();
  SetEngineSongDefaults(song);
  EnsureDefaultTempo();
  CreateTrashFolder();
  CompleteEnvironment();
  const int32_t root = CreateRootFolder(tracks, false);
  Put16(song + SongField::RecordTrack, static_cast<uint16_t>(GetTrackCount(root)));
  // SongEnd is a position and positions begin at kBar1, so the root's length is the difference of
  // the two.
  SetSeqLength(root, Get32(song + SongField::SongEnd) - kBar1);
  CreateDefaultHyperSets();
  StructUnlock();
}

// The importers are passed no block, so the target must already be attached and initialised as the
// current song. A negative result is one of the kSmf codes, whichever importer ran.
int RunImporter(ImportKind kind, const uint8_t* data, int64_t size) {
  switch (kind) {
    case ImportKind::kMidiFile:
      return ReadMidiFile(data, size);
    case ImportKind::kSng4:
      return ImportSng4(data, size);
    case ImportKind::kKalvid:
      return ImportKalvidSong(data, size);
    default:
      return kSmfNotMidi;
  }
}

// Out of memory and too many sequences never get here: RunSongImport handles both first, and they
// would otherwise read as an unknown error.
const char* ResultMessage(int result) {
  switch (result) {
    case kSmfNotMidi:
      return "[1][This is not a MIDI File][Exit]";
    case kSmfDataConflict:
      return "[1][Data Conflict in MIDI File][Exit]";
    case kSmfBadFormat:
      return "[1][Only format 0 or 1|can be read][Exit]";
    case kSmfTimeCode:
      return "[1][Can't read SMPTE format][Exit]";
    case kSmfNoTracks:
      return "[1][No tracks found][Exit]";
    default:
      return "[1][Unknown File Error][Exit]";
  }
}

// The name of the file being imported, for the first line of its alerts;
// empty when unknown.
std::string gImportName;

}  // namespace

// Puts the quoted file name in as the first text line, right after the four characters of the icon
// part. With the name "a|b.mid", "[1][No tracks found][Exit]" becomes "[1]["a_b.mid"|No tracks
// found][Exit]". Text of another shape comes back unchanged.
std::string ImportAlert(const char* alert) {
  if (gImportName.empty() || std::strlen(alert) < 4 || alert[0] != '[' || alert[2] != ']' || alert[3] != '[')
    return alert;
  // The alert's own separators cannot stand in the name.
  std::string name = gImportName;
  for (char& c : name)
    if (c == '|' || c == '[' || c == ']') c = '_';
  return std::string(alert, 4) + "\"" + name + "\"|" + (alert + 4);
}

std::string& ImportName() { return gImportName; }

const std::vector<int64_t>& LastImportAttempts() { return gAttempts; }

ImportKind ClassifyImportFile(const uint8_t* data, int64_t size) {
  if (!data || size < 2) return ImportKind::kNone;
  if (size >= 4 && std::memcmp(data, "MThd", 4) == 0) return ImportKind::kMidiFile;
  if (IsSng4(data, size)) return ImportKind::kSng4;
  if (IsKalvidFile(data, size)) return ImportKind::kKalvid;
  return ImportKind::kNone;
}

int ImportDefaultTracks(ImportKind kind) { return kind == ImportKind::kKalvid ? 4 : 16; }

int64_t FirstImportBlockSize(int64_t fileSize) { return std::max<int64_t>(2 * fileSize, kMinImportBlock); }

// Returns 0 with the imported song current and its handle in newHandle, 1 after an alert, or -1
// when not even the first small handle could be made.
int RunSongImport(Handle* newHandle, Handle file, bool midi, bool kalvid) {
  gAttempts.clear();
  uint8_t* savedSong = CurrentSong();
  const uint32_t savedSongSize = savedSong ? SongBlockSize(savedSong) : 0;
  const int16_t savedQuiet = QuietWord();
  const size_t savedFill = UpdateQueue().size();
  const int savedPosted = updates::PostedBytes();
  const uint8_t* data = file ? reinterpret_cast<const uint8_t*>(file->data) : nullptr;
  const int64_t size = file ? GetHandleSize(file) : 0;
  ImportKind kind = midi ? ImportKind::kMidiFile : kalvid ? ImportKind::kKalvid : ClassifyImportFile(data, size);
  // The data outranks the caller's flags here: bytes recognised as Sng4 go to that importer even
  // when midi or kalvid is set.
  if (IsSng4(data, size)) kind = ImportKind::kSng4;

  Handle h = NewHandleClear(4);
  if (newHandle) *newHandle = h;
  if (!h) return -1;
  int64_t blockSize = FirstImportBlockSize(size);
  const char* failure = nullptr;
  for (;;) {
    // Goes up once per attempt, so three attempts leave it three higher. The failure path below
    // restores it; after a success that is left to ImportSongFile.
    ++QuietWord();
    FailedOperationWord() = 0;
    // Messages queued by the attempt before are cut off, down to the fill found on entry, since
    // they tell of a song that is about to be built anew.
    if (UpdateQueue().size() > savedFill) UpdateQueue().resize(savedFill);
    updates::DropPostedAfter(savedPosted);
    if (blockSize > kMaxImportBlock || SetScrapHandleSize(h, static_cast<int32_t>(blockSize)) != 0) {
      failure = "[1][Not enough memory|to create Song!][Abort]";
      break;
    }
    gAttempts.push_back(blockSize);
    AttachSongBlock(reinterpret_cast<uint8_t*>(h->data), static_cast<uint32_t>(blockSize));
    InitImportSong(ImportDefaultTracks(kind));
    const int result = RunImporter(kind, data, size);
    if (UpdateQueue().size() > savedFill) UpdateQueue().resize(savedFill);
    updates::DropPostedAfter(savedPosted);
    if (result >= 0) return 0;
    if (result == kSmfNoMemory) {
      // Doubling ends the loop at the latest when the size passes kMaxImportBlock, which the check
      // above reports as not enough memory.
      blockSize *= 2;
      continue;
    }
    // The song read so far is kept, so this counts as a success after its alert.
    if (result == kSmfTooManySequences) {
      AlertBox(1, ImportAlert("[1][Too many sequences. Not all sequences are read.][OK]").c_str());
      return 0;
    }
    failure = ResultMessage(result);
    break;
  }
  AlertBox(1, ImportAlert(failure).c_str());
  QuietWord() = savedQuiet;
  // The current song still points into h, so it is cleared before the handle is disposed.
  ClearCurrentSong();
  if (savedSong) AttachSongBlock(savedSong, savedSongSize);
  DisposeHandle(h);
  if (newHandle) *newHandle = nullptr;
  return 1;
}

// Returns 0 both after an import and when there is nothing to import, in which case the document
// is left as it was; 1 means the import failed.
int ImportSongFile(int64_t fileBytes) {
  Handle doc = CurrentDocument();
  if (!doc) return 0;
  DocumentRec* d = Doc(doc);
  Handle file = d->data;
  if (!kestrom::IsValidHandle(file)) return 0;
  const int64_t have = GetHandleSize(file);
  // A negative or too large fileBytes means the whole handle: with 65536 bytes held, 9000 gives
  // 9000 and -1 gives 65536.
  const int64_t size = fileBytes >= 0 && fileBytes < have ? fileBytes : have;
  const ImportKind kind = ClassifyImportFile(reinterpret_cast<const uint8_t*>(file->data), size);
  if (kind == ImportKind::kNone) return 0;
  // The import reads the file's bytes only, not the empty room behind them.
  if (size < have) SetHandleSize(file, static_cast<int32_t>(size));
  if (kind == ImportKind::kKalvid) ResetKalvidImport();
  const int16_t savedQuiet = QuietWord();
  Handle song = nullptr;
  gImportName = d->fileSpec.name;
  const int failed = RunSongImport(&song, file, kind == ImportKind::kMidiFile, kind == ImportKind::kKalvid);
  gImportName.clear();
  if (failed != 0) return 1;
  // Freed only now because the importers read from it through every attempt.
  DisposeHandle(file);
  Doc(doc)->data = song;
  char name[kFileSpecField + 8];
  std::snprintf(name, sizeof name, "From %s", Doc(doc)->fileSpec.name);
  NameDocument(doc, name, false);
  ClearDocumentFile(doc);
  AddSongMenuItem(doc);
  QuietWord() = savedQuiet;
  return 0;
}

// Returns the table offset of the first match, or -1. Entries are 4 bytes apart and the one at 0
// is passed over: a table size of 16 tries 4, 8 and 12.
int32_t FindChannelInstrument(int channel) {
  if (channel < 0 || channel >= 16) return -1;
  // The instruments of table 20 that play the channel; the environment's
  // job dispatcher has no search job for this.
  for (int32_t n = 4; n + 4 <= TableSize(kEnvTable); n += 4) {
    uint8_t* env = GetEnvObject(n);
    // The null object is no instrument, so its type and channel bytes must not count as a match.
    if (!env || env == NullObject(CurrentSong())) continue;
    if ((env[EnvField::Type] == 0 || env[EnvField::Type] == 5) && env[EnvField::Channel] == channel) return n;
  }
  return -1;
}
