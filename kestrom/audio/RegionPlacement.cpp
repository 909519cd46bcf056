/*
 * Turns audio files and regions into launch events in a folder's sequence. A dropped file and an
 * insertion at the song position both go through PlaceRegionOnTrack, which makes the undo copy and
 * divides a linked pair over two tracks, and then through NewRegionEventEx, which writes the
 * cells. Recording regions share that writer but get their undo copy in InsertAudioRecordRegion.
 * PlaceRegionOnTrack does not test the kind of track, so its callers here ask IsAudioTrack first.
 * AddAudioFileToSong only builds a file record and places nothing.
 */
#include "kestrom/audio/RegionPlacement.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/audiofiles/LocateFiles.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Files.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

// The object number of a folder's track (0: none) and whether it is muted.
int32_t TrackObject(int32_t folder, int track, bool* muted) {
  uint8_t* entry = GetTrackEntry(folder, track);
  if (muted) *muted = entry && (entry[3] & 1);
  return entry ? GetU16(entry + 6) : 0;
}

}  // namespace

// Follows track entry, object number and environment object in turn; a missing track or object
// number 0 simply gives false.
bool IsAudioTrack(int32_t folder, int track) {
  const int32_t object = TrackObject(folder, track, nullptr);
  const uint8_t* env = object > 0 ? GetEnvObject(object) : nullptr;
  return env && env[EnvField::Type] == kAudioObjectType;
}

// Scans upwards from track 1 and ends at the first number without an entry, so the lowest matching
// track wins. Only the recorded channel is compared, not its partner; 0 means no track was found.
int AudioTrackOfChannel(int32_t folder, int channel) {
  for (int t = 1; t < 1000; ++t) {
    uint8_t* entry = GetTrackEntry(folder, t);
    if (!entry) break;
    const uint8_t* env = GetU16(entry + 6) > 0 ? GetEnvObject(GetU16(entry + 6)) : nullptr;
    int device = -1, recorded = -1, partner = -1;
    if (env && RecordChannelOfEnv(env, &device, &recorded, &partner) && recorded == channel) return t;
  }
  return 0;
}

// Returns the file number as given, which for a recording region is no real file; -4 is the
// failure result for a missing or null sequence, a track below 1 or cells that could not be
// inserted.
int32_t NewRegionEventEx(int32_t sequence, int32_t file, int32_t region, int32_t position, int track, bool selected,
                         int16_t extra) {
  uint8_t* seq = GetSeq(sequence);
  if (!seq || seq == NullObject(CurrentSong()) || track < 1) return -4;
  bool muted = false;
  const int32_t object = TrackObject(sequence, track, &muted);
  // The low byte of an event's first word holds its status, so the position loses its own low
  // byte: 0x12345 is stored as 0x12300 plus the status.
  uint8_t* e = InsertEventCells(seq, 6, (position & ~0xFF) | kStatusRegionLaunch, 0);
  if (!e) return -4;
  InitLaunchEvent(e, track, kAudioRegionLaunch, object);
  Put16(e + 12, static_cast<uint16_t>(file));
  Put16(e + 18, static_cast<uint16_t>(extra));
  Put16(e + 22, static_cast<uint16_t>(region));
  if (selected) e[5] |= 0x80;
  else e[5] &= 0x7F;
  // An event placed on a muted track starts out muted itself.
  if (muted) e[4] |= 0x10;
  PlayListStale() = true;
  return file;
}

int32_t NewRegionEvent(int32_t sequence, int32_t file, int32_t region, int32_t position, int track) {
  return NewRegionEventEx(sequence, file, region, position, track, true, 0);
}

bool IsRecordRegionLaunch(const uint8_t* event) {
  return event && event[0] == kStatusRegionLaunch && static_cast<int16_t>(Get16(event + 12)) == kRecordRegionFile;
}

// Both positions are compared without their low byte, as the writer stores them: 0x12301 and
// 0x123FF are the same place. The event keeps its track negated, hence the minus sign.
uint8_t* FindRecordRegionLaunch(int32_t folder, int track, int32_t position) {
  uint8_t* seq = GetSeq(folder);
  if (!seq || track < 1) return nullptr;
  for (uint8_t* e = FirstHead(ObjectEvents(seq)); e && !IsEndCell(e); e = NextEvent(e))
    if (IsRecordRegionLaunch(e) && -static_cast<int16_t>(Get16(e + 14)) == track &&
        (Get32(e) & ~0xFF) == (position & ~0xFF))
      return e;
  return nullptr;
}

int32_t CreateRecordRegionLaunch(int32_t folder, int32_t file, int32_t region, int32_t position, int track) {
  if (!IsAudioTrack(folder, track)) return -4;
  // The file may be none: only -4 is a failure.
  return NewRegionEventEx(folder, file, region, position, track, true, 0) == -4 ? -4 : 0;
}

uint8_t* InsertAudioRecordRegion(int32_t folder, int track, int32_t position) {
  if (!GetSeq(folder)) return nullptr;
  if (!IsAudioTrack(folder, track)) {
    AlertBox(1, "[1][Please select an Audio Track in an Arrange Window.][Cancel]");
    return nullptr;
  }
  // One recording region a place: a second click there selects the first.
  if (uint8_t* e = FindRecordRegionLaunch(folder, track, position)) {
    DeselectEvents(ObjectEvents(GetSeq(folder)));
    e[5] |= 0x80;
    return e;
  }
  SetUndoLabel("Insert");
  // The undo copy is made before the deselection and the insertion, so it still holds the earlier
  // events and selection. If it fails, nothing has been changed.
  if (MakeUndoOne(kUndoAudioAndLaunches, folder) != 0) return nullptr;
  DeselectEvents(ObjectEvents(GetSeq(folder)));
  if (CreateRecordRegionLaunch(folder, kRecordRegionFile, 0, position, track) < 0) return nullptr;
  // Creation reports only success, so the new event is looked up again by its place.
  return FindRecordRegionLaunch(folder, track, position);
}

// Both halves of a linked pair use the same region number and position. The result is the left
// file's number, even when the right one was passed in.
int32_t PlaceRegionOnTrack(int32_t folder, int track, int32_t position, int32_t file, int32_t region,
                           bool addToSelection) {
  uint8_t* record = GetAudioFile(file);
  if (!record || region < 0 || region >= AF32(record, AF::Count)) return -50;
  int32_t left = file, right = -1;
  if (uint8_t* partner = GetLinkedPartner(record)) {
    // The partner field holds the file number plus 4. If file 7 is a right half (side 1) with 9 in
    // that field, the partner is 5, and the swap leaves left 5 and right 7.
    const int32_t partnerId = AF32(record, AF::Partner) - 4;
    // The left file goes to the track, the right one to the track below.
    if (record[AF::Side] == 1) std::swap(left, right = partnerId);
    else right = partnerId;
    (void)partner;
  }
  if (!addToSelection) DeselectSeq(folder, false);
  SetUndoLabel("Create");
  if (MakeUndoOne(kUndoSeq, folder) != 0) return -1;
  // The right half goes first, so a failure there leaves neither half placed.
  if (right >= 0 && NewRegionEvent(folder, right, region, position, track + 1) < 0) return -4;
  if (NewRegionEvent(folder, left, region, position, track) < 0) return -4;
  return left;
}

int32_t InsertRegionAtSongPosition(int32_t file, int32_t region) {
  uint8_t* song = CurrentSong();
  if (!song) return -1;
  const int32_t folder = Get16(song + SongField::RecordFolder);
  const int track = Get16(song + SongField::RecordTrack);
  if (!IsAudioTrack(folder, track)) {
    AlertBox(1, "[1][The current selected track is not an audio track.][Cancel]");
    return -1;
  }
  const int32_t position = Get32(song + EngineSongField::Position);
  // The song position in the folder's own time.
  const int32_t placed = PlaceRegionOnTrack(folder, track, LaunchPosition(folder, position), file, region, false);
  if (placed < 0) return placed;
  // While stopped, the song position moves on by the region's length, so repeated insertions lie
  // end to end. It advances from the song's own position, not the folder's converted one.
  if (!song[EngineSongField::PlayFlag])
    if (uint8_t* g = GetRegionAt(file, region))
      Put32(CurrentSong() + EngineSongField::Position,
            static_cast<uint32_t>(position + PosDeltaForSamplesSong(position, AF32(g, RF::Length))));
  return placed;
}

int32_t AddAudioFileToSong(const FileSpec* spec) {
  const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
  uint8_t* r = id >= 0 ? GetAudioFile(id) : nullptr;
  if (!r) return -108;
  std::memcpy(r + AF::Name, spec->name, std::min<size_t>(std::strlen(spec->name), kAudioFileNameChars));
  std::memcpy(r + AF::Folder, spec->folder, std::min<size_t>(std::strlen(spec->folder), kAudioFolderChars));
  SetAF16(r, AF::Drive, static_cast<int16_t>(spec->drive));
  int32_t e = OpenAudioFileForRead(r);
  // The header reader reports success as 1, turned here into the 0 that the checks below expect.
  if (e == 0) e = ReadAudioFileHeader(GetAudioFile(id), spec, 0) == 1 ? 0 : -50;
  r = GetAudioFile(id);
  CloseAudioFile(r);
  // A file that could not be opened or read leaves no record behind.
  if (e != 0) {
    DeleteAudioFileRec(r, id);
    return e;
  }
  r[AF::Found] = 1;
  uint8_t* g = RegionOf(r, 0);
  // Region 0 is named after the file, without its extension.
  if (!g[RF::Name]) {
    // The 4 extra characters keep the dot of a three-letter extension in view behind a name of
    // full length. "kick.wav" has its dot at 4 and gives "kick"; without a dot, the length limit
    // alone cuts the name.
    std::string base(spec->name, strnlen(spec->name, kRegionNameChars + 4));
    base = base.substr(0, std::min(base.rfind('.'), size_t{kRegionNameChars}));
    std::memcpy(g + RF::Name, base.c_str(), base.size());
  }
  // Region 0 spans the whole file, whose frame count is known only once the header has been read.
  SetAF32(g, RF::Start, 0);
  SetAF32(g, RF::Length, AF32(r, AF::Frames));
  r[AF::Flags] |= 0x01;
  AudioFilesChanged() = true;
  LoadOverview(r, spec, nullptr);
  return id;
}

// The track is tested before the file is added, so a refused drop adds no record to the song.
int32_t DropAudioFileOnTrack(const FileSpec* spec, int32_t folder, int track, int32_t position) {
  if (!IsAudioTrack(folder, track)) {
    AlertBox(1, "[1][The current selected track is not an audio track.][Cancel]");
    return -1;
  }
  // A file the song has already gets a region over the whole file instead
  // of a second record; a split file comes with its other half.
  int32_t region = -1;
  int32_t id = AddAudioFiles(spec, false, &region);
  if (id < 0 || region < 0) return id < 0 ? id : -1;
  // A pair is placed from its left file, the right one on the track below.
  if (const uint8_t* r = GetAudioFile(id); r && GetLinkedPartner(r) && r[AF::Side] == 1) id = AF32(r, AF::Partner) - 4;
  return PlaceRegionOnTrack(folder, track, position, id, region, false);
}
