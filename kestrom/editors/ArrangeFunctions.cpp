/*
 * Carries out the commands of the arrange window: tracks are created and removed, selected objects
 * are merged, split, snapped and moved, and locators and tempo are derived from the selection.
 * Most of the handlers at the end go through OnArrange, which answers query flags without changing
 * anything and otherwise runs the command on the current view. A command takes its folder from
 * that view, many open an undo step before the first change, and update messages then tell the
 * windows. An object stores its track negated in the 16-bit word at offset 14, so inserting,
 * removing and comparing tracks all have to mind that sign. The record track is shared state: new
 * tracks go below it, and the step and move commands start from it.
 */
#include "kestrom/editors/ArrangeFunctions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/user/Window.h"
#include "kestrom/audiofiles/RegionOperations.h"
#include "kestrom/audiofiles/Demix.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/Mixdown.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/BarRuler.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/LaunchEdits.h"
#include "kestrom/song/LaunchProcessing.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongPosition.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

// Null when there is no valid song, so callers test the result before reading a song field.
uint8_t* Song() { return CurrentSongIfValid(); }

// Null for an unusable number. Loops that start from this list rely on the folder having been
// checked before, directly or by a track count above zero.
uint8_t* ListOfSeq(int32_t n) { return SeqUsable(n) ? ObjectEvents(GetSeq(n)) : nullptr; }

// The folder of the current window (the root folder without one).
EditorView* CurrentArrangeView() { return CommandView(); }
int32_t WindowFolder() {
  EditorView* v = CurrentArrangeView();
  return v ? ArrangeFolder(v) : kRootFolder;
}

// Without a song the record position falls back to track 1 of the root folder, so callers need no
// separate case for it.
int32_t RecordFolder() {
  uint8_t* s = Song();
  return s ? Get16(s + SongField::RecordFolder) : kRootFolder;
}
int RecordTrack() {
  uint8_t* s = Song();
  return s ? Get16(s + SongField::RecordTrack) : 1;
}

// The slot is checked before the object is fetched, so a negative or stale number simply counts as
// not audio. Type 17 is what NewTrackObject gives its audio objects.
bool IsAudioObject(int32_t number) {
  uint8_t* o = number >= 0 && CheckObjectSlot(number) == 0 ? GetEnvObject(number) : nullptr;
  return o && o[EnvField::Type] == 17;
}

// The instrument number is the unsigned word at offset 6 of the track entry. -1 means there is no
// such track, and IsAudioObject takes that as not audio.
int TrackInstrumentOf(int32_t folder, int track) {
  uint8_t* entry = GetTrackEntry(folder, track);
  return entry ? GetU16(entry + 6) : -1;
}

// Undo steps by the kinds the functions name: the song (its root folder
// with its tracks), a folder's launches, a folder with its tracks.
int UndoFolder(int32_t folder) { return MakeUndoOne(kUndoSeq, folder); }
// A non-zero result means the step could not be opened; the commands below then return 0 and leave
// the objects as they are.
int UndoLaunches(int32_t folder) { return MakeUndoOne(kUndoAudioAndLaunches, folder); }

// Bit 0x200 is tested first and gives 0, as these commands have no on/off state to report; bit
// 0x100 asks only whether a view and a song exist. Without either bit the command runs, and the
// scope on the view lasts until it returns. The low bits are left for the command's own argument.
template <typename F>
int OnArrange(int flags, F run) {
  if (flags & 0x200) return 0;
  EditorView* v = CurrentArrangeView();
  if (flags & 0x100) return v && Song() ? 1 : 0;
  if (!v || !Song()) return 0;
  ViewScope scope(v);
  return run(v);
}

// Folder -1 is passed by callers whose message names no single folder.
void PostForFolder(int code, int32_t folder, int16_t value = 0) {
  updates::PostUpdateMessage(code, CurrentArrangeView(), folder, value, nullptr, nullptr, 0);
}

}  // namespace

// ---- Tracks --------------------------------------------------------------------------------

int GetFolderTrackCount(int32_t folder) { return SeqUsable(folder) ? GetTrackCount(folder) : 0; }

// Only kMidiTrack is limited; audio types and kMidiTrackNoLimit pass at once. Every track whose
// instrument is not an audio object counts, including one without a valid instrument.
int TrackLimitReached(int32_t folder, int type, bool alert) {
  if (type != kMidiTrack) return 0;
  int midi = 0;
  const int n = GetFolderTrackCount(folder);
  for (int t = 1; t <= n; ++t)
    if (!IsAudioObject(TrackInstrumentOf(folder, t))) ++midi;
  if (midi < kMaxMidiTracks) return 0;
  if (alert) AlertBox(1, LookupText(MakeTextId('G', 'c', 'b')));
  return 1;
}

// Returns the number of the new track, or -1 for an unusable folder. Objects are renumbered inside
// the same lock as the insertion, so track list and objects change together.
int InsertTrackAt(int32_t folder, int position) {
  if (!SeqUsable(folder)) return -1;
  const int count = GetFolderTrackCount(folder);
  // Positions below 1 or past the end append: in a folder of 5 tracks, -1 and 9 both give 6.
  const int at = position < 1 || position > count ? count + 1 : position;
  StructLock();
  // The new track starts with the instrument of the track now at that place; when appending, the
  // index is clamped to the last existing track.
  const int made = InsertTrack(folder, at, TrackInstrumentOf(folder, std::max(1, std::min(at, count))));
  // Because tracks are stored negated, subtracting 1 raises the track number. With made = 3, an
  // object holding -3 becomes -4, while one holding -2 stays where it is.
  if (made > 0) {
    // The objects from the new track on move one track down.
    for (uint8_t* e = ListOfSeq(folder) ? FirstHead(ListOfSeq(folder)) : nullptr; e; e = NextEvent(e))
      if ((e[0] & 0xF0) == 0x20 && -Get16(e + 14) >= made)
        Put16(e + 14, static_cast<uint16_t>(Get16(e + 14) - 1));
  }
  StructUnlock();
  RefreshSongCache();
  PlayListStale() = true;
  return made;
}

// The track is deleted first, so that a refusal returns before any object has been renumbered.
// Then adding 1 to the negated word lowers the number: after track 3 goes, an object holding -4
// becomes -3.
int RemoveTrack(int32_t folder, int track) {
  const int count = GetFolderTrackCount(folder);
  if (track < 1 || track > count) return -1;
  if (DeleteTrack(folder, track) < 0) return -1;
  // The objects behind it move one track up.
  for (uint8_t* e = ListOfSeq(folder) ? FirstHead(ListOfSeq(folder)) : nullptr; e; e = NextEvent(e))
    if ((e[0] & 0xF0) == 0x20 && -Get16(e + 14) > track) Put16(e + 14, static_cast<uint16_t>(Get16(e + 14) + 1));
  RefreshSongCache();
  PlayListStale() = true;
  return 0;
}

namespace {

// The first channel 1 .. limit that no track of the root folder uses with
// an audio object, counted up from `from`.
int FreeAudioChannel(int from, int limit) {
  const int n = GetFolderTrackCount(kRootFolder);
  // The limit itself is not tried, so a limit of 25 gives channels 1 to 24. A start at or above
  // the limit goes straight to the result 0, meaning none is free.
  for (int c = std::max(1, from); c < limit; ++c) {
    bool used = false;
    for (int t = 1; t <= n && !used; ++t) {
      const int32_t o = TrackInstrumentOf(kRootFolder, t);
      if (IsAudioObject(o) && GetEnvObject(o)[EnvBody::Channel] == c) used = true;
    }
    if (!used) return c;
  }
  return 0;
}

// Counts in the whole environment, whether or not a track uses the object. Object numbers run in
// steps of 4, and the bound keeps the last slot wholly inside the table. The kind is the low half
// of TypeByte58.
int CountAudioObjects(int kindChannelBase) {
  int count = 0;
  for (int32_t n = 0; n + 4 <= TableSize(kEnvTable); n += 4)
    if (IsAudioObject(n) && (GetEnvObject(n)[EnvBody::TypeByte58] & 0x0F) == kindChannelBase) ++count;
  return count;
}

// All 31 bytes are cleared and at most 30 copied, so the name stays terminated and nothing of a
// longer earlier name remains.
void NameObject(uint8_t* object, const char* name) {
  char* field = reinterpret_cast<char*>(object + EnvField::Name);
  std::memset(field, 0, 31);
  std::memcpy(field, name, strnlen(name, 30));
}

}  // namespace

// Makes an environment object for a track and returns its number, or -1 when none can be created.
// It does not attach the object; CreateFolderTrack does that with SetTrackInstrument. The template
// matters only for MIDI types.
int32_t NewTrackObject(int type, int32_t templateInstrument) {
  const bool audio = type >= kAudioTrack;
  uint8_t* entry = NewEnvObject(audio ? 17 : 0, -1, -1, 0);
  if (!entry) return -1;
  uint8_t* object = EnvObjectOf(entry);
  const int32_t number = FindTableEntry(kEnvTable, object);
  Put16(object + EnvBody::PosX, 36);
  Put16(object + EnvBody::PosY, 36);
  char name[40];
  if (type == kAudioTrack) {
    // With no channel free this is 0, and the object is then not pointed at an audio track of the
    // device.
    const int channel = FreeAudioChannel(1, 25);
    object[EnvBody::Channel] = static_cast<uint8_t>(channel);
    // Turns the channel counted from 1 into one counted from 0 that wraps after 16: channel 1
    // gives 0, 16 gives 15, 17 gives 0 again.
    object[EnvField::MidiChannel] = static_cast<uint8_t>(((channel + 15) % 16));
    object[EnvBody::TypeByte58] = 0;
    std::snprintf(name, sizeof name, "Audio %d", channel);
    NameObject(object, name);
    // On the current device: the mono track of its channel.
    if (channel > 0) PointEnvAtAudioObject(object, FirstActiveKind(), kMonoTrack, channel - 1);
  } else if (audio) {
    // Instruments, effects (busses) and outputs each count their own.
    const int kind = type - kAudioInstrumentTrack + 1;
    // The 1 added stands for the new object: with two effects present this is number 3, named
    // "Effect 3". The channel search starts at the same number, so name and channel agree unless a
    // track of the root folder already uses that channel.
    const int count = CountAudioObjects(kind) + 1;
    const int channel = FreeAudioChannel(count, 200);
    object[EnvBody::TypeByte58] = static_cast<uint8_t>(kind);
    object[EnvBody::Channel] = static_cast<uint8_t>(channel);
    object[EnvField::MidiChannel] = static_cast<uint8_t>(((channel + 15) % 16));
    static const char* const kNames[3] = {"AudioInst", "Effect", "Output"};
    std::snprintf(name, sizeof name, "%s %d", kNames[kind - 1], count);
    NameObject(object, name);
  } else {
    NameObject(object, "*Name");
    // The template counts only if its slot is valid and it is of type 0, the type this branch
    // creates. An audio object as template leads to the fixed defaults below, since its channel
    // means something else.
    uint8_t* model = templateInstrument >= 0 && CheckObjectSlot(templateInstrument) == 0 ? GetEnvObject(templateInstrument)
                                                                                       : nullptr;
    if (model && model[EnvField::Type] == 0) {
      object[EnvBody::Port] = model[EnvBody::Port];
      object[EnvBody::Channel] = model[EnvBody::Channel];
      object[EnvField::MidiChannel] = model[EnvField::MidiChannel];
    } else {
      object[EnvBody::Port] = 0;
      object[EnvBody::Channel] = 0;
      object[EnvField::MidiChannel] = 8;
    }
  }
  return number;
}

// Returns the new track's number, or 0 when nothing was inserted. The new track becomes the record
// track.
int CreateFolderTrack(int type) {
  const int32_t folder = WindowFolder();
  if (!SeqUsable(folder)) return 0;
  SetUndoLabel(LookupText(MakeTextId('G', 'a', '7')));
  UndoFolder(folder);
  if (TrackLimitReached(folder, type, true)) return 0;
  // Below the record track if that lies in this folder; otherwise -1, which InsertTrackAt takes as
  // the end.
  const int position = RecordFolder() == folder ? RecordTrack() + 1 : -1;
  // Must be read before RecordIntoTrack makes the new track the record track, or the template
  // would be the new track's own instrument.
  const int32_t templateInstrument = GetRecordTrackInstrument();
  const int track = InsertTrackAt(folder, position);
  if (track < 1) return 0;
  RecordIntoTrack(track, folder);
  // kMidiTrackNoLimit differs only in skipping the limit check; the object made is an ordinary
  // MIDI one. If no object can be made, the track keeps the instrument InsertTrackAt gave it.
  const int32_t object = NewTrackObject(type == kMidiTrackNoLimit ? kMidiTrack : type, templateInstrument);
  if (object >= 0) SetTrackInstrument(folder, track, object);
  PostForFolder(135, folder);
  WaitMouseUp();
  return track;
}

// Gets its effect through the record track, since CreateFolderTrack inserts right below it. Moving
// the record track to 9999 puts that place at the end: InsertTrackAt appends for any position past
// the last track.
int CreateTrackAtEnd(int type) {
  const int32_t folder = WindowFolder();
  RecordIntoTrack(9999, RecordFolder() == folder ? folder : RecordFolder());
  if (RecordFolder() != folder) RecordIntoTrack(9999, folder);
  return CreateFolderTrack(type);
}

// Call it after the track is removed, since the track's own entry would otherwise count as a use
// and keep the object. Returns 1 only when the object was deleted.
int DeleteUnusedInstrument(int32_t folder, int32_t object) {
  if (object < 0 || CheckObjectSlot(object) != 0) return 0;
  const int n = GetFolderTrackCount(folder);
  for (int t = 1; t <= n; ++t)
    if (TrackInstrumentOf(folder, t) == object) return 0;
  StructLock();
  seqdelete(kEnvTable, object);
  StructUnlock();
  return 1;
}

// Deletes the record track of the window's folder together with its instrument if no other track
// there uses it. The last track of a folder is kept, and nothing happens when the record track
// lies in another folder.
int DeleteTrack() {
  const int32_t folder = WindowFolder();
  if (GetFolderTrackCount(folder) <= 1) return 0;
  SetUndoLabel(LookupText(MakeTextId('G', 'a', '9')));
  if (RecordFolder() != folder) return 0;
  const int track = RecordTrack();
  // Kept before the removal, because afterwards the record track number refers to a different
  // track.
  const int32_t instrument = GetRecordTrackInstrument();
  // The tracks of objects 0 and 32 cannot be deleted; the user gets an alert instead.
  if (instrument == 0 || instrument == 32) {
    AlertBox(1, LookupText(MakeTextId('G', 'c', 'm')));
    return 0;
  }
  if (CheckObjectSlot(instrument) == 0 && UndoFolder(folder) != 0) return 0;
  if (RemoveTrack(folder, track) != 0) return 0;
  DeleteUnusedInstrument(folder, instrument);
  PostForFolder(135, folder);
  // Same number as before, which is now the track that moved up into the gap.
  RecordIntoTrack(track, folder);
  return 1;
}

// Bit 0 of kinds takes tracks without an audio object, bit 1 those with one, so 3 covers both.
// Returns how many tracks were removed.
int DeleteUnusedTracks(int32_t folder, int kinds) {
  int removed = 0;
  // Each round removes one track and then searches afresh, because the removal renumbers tracks
  // and objects. The rounds end when no candidate is left, a removal fails, one track remains or
  // 500 rounds are done.
  for (int step = 0; step < 500 && GetFolderTrackCount(folder) > 1; ++step) {
    const int n = GetFolderTrackCount(folder);
    int candidate = 0;
    for (int t = n; t >= 1 && !candidate; --t) {
      // The record track stays even when it holds no object.
      if (RecordFolder() == folder && RecordTrack() == t) continue;
      const bool audio = IsAudioObject(TrackInstrumentOf(folder, t));
      if (!((audio && (kinds & 2)) || (!audio && (kinds & 1)))) continue;
      bool used = false;
      for (uint8_t* e = FirstHead(ListOfSeq(folder)); e && !used; e = NextEvent(e))
        used = (e[0] & 0xF0) == 0x20 && -Get16(e + 14) == t;
      if (!used) candidate = t;
    }
    if (!candidate || RemoveTrack(folder, candidate) != 0) break;
    ++removed;
  }
  PostForFolder(135, folder);
  ModifierFlags() = 0;
  RecordIntoTrack(RecordTrack(), folder);
  return removed;
}

// The result is the number of folders with a selection plus the number of selected objects: 5
// objects in 2 folders give 7, and 0 means nothing was selected.
int ClearSongLevel() {
  if (!Song()) return 0;
  PlayListStale() = true;
  SetUndoLabel("Clear");
  UndoFolder(kRootFolder);
  int folders = 0, deleted = 0;
  // The selected objects of every folder of the song.
  std::vector<int32_t> lists{kRootFolder};
  // The folders are collected before anything is deleted, so the tree does not change while it is
  // being walked.
  WalkSeqTree(kRootFolder, -1, [&](uint8_t* event, int32_t) {
    if (event[0] == kStatusLaunch && IsFolder(Get16(event + 12))) lists.push_back(Get16(event + 12));
  }, kWalkFolders);
  for (int32_t f : lists) {
    if (!FindSelectedEvent(ListOfSeq(f), 0x8000)) continue;
    ++folders;
    // Counted before the deletion, while the selected objects are still in the list.
    for (uint8_t* e = FirstHead(ListOfSeq(f)); e; e = NextEvent(e)) deleted += IsSelected(e) ? 1 : 0;
    DeleteWithLaunchedSeqs(f, true, false, false);
    UpdateLaunches(f);
  }
  PostForFolder(1076, -1);
  return folders + deleted;
}

// ---- Objects --------------------------------------------------------------------------------

int MergeObjects(int32_t folder, bool noUndo, bool perTrack) {
  // From here the merge narrows the selection step by step until only objects that can be joined
  // are left, then merges what is selected. Each pass fetches the list again, because the mixdown
  // may have changed it.
  uint8_t* list = ListOfSeq(folder);
  if (!list) return 0;
  // Audio regions: those not on an audio track or muted are deselected; two
  // or more left are mixed into one new file. A mixdown that fails or is
  // cancelled deselects them all.
  bool regionsDeselected = false;
  int regions = 0;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
    if (e[0] == kStatusRegionLaunch && IsSelected(e)) {
      if (e[4] != 0 || !IsAudioTrack(folder, -static_cast<int16_t>(Get16(e + 14)))) {
        // Bit 0x80 of byte 5 is the selection mark, so this deselects the region and leaves the
        // other bits alone.
        e[5] &= 0x7F;
        regionsDeselected = true;
      } else {
        ++regions;
      }
    }
  if (regionsDeselected) PostForFolder(1075, folder);
  bool mixed = false;
  // The mixdown is told whether to open an undo step, which is why UndoLaunches is skipped below
  // once it has succeeded.
  if (regions >= 2) mixed = DigitalMixdown(folder, regions, !noUndo) > 0;
  // The result stays selected when it is all that was merged; otherwise the
  // regions leave the merge of the other objects.
  int launches = 0;
  for (uint8_t* e = FirstHead(ListOfSeq(folder)); e; e = NextEvent(e))
    launches += e[0] == kStatusLaunch && IsSelected(e) ? 1 : 0;
  if (mixed && launches == 0) return 1;
  for (uint8_t* e = FirstHead(ListOfSeq(folder)); e; e = NextEvent(e))
    if (e[0] == kStatusRegionLaunch) e[5] &= 0x7F;
  if (!noUndo && !mixed && UndoLaunches(folder) != 0) return 0;
  // Counted anew at each call, since the passes in between deselect objects. Fewer than two means
  // there is nothing to merge.
  auto selectedCount = [&] {
    int n = 0;
    for (uint8_t* e = FirstHead(ListOfSeq(folder)); e; e = NextEvent(e))
      n += (e[0] & 0xF0) == 0x20 && IsSelected(e) ? 1 : 0;
    return n;
  };
  if (selectedCount() < 2) return 0;
  // Aliases and objects of the other kind than the first go; the muted
  // ones when the user says so.
  bool otherKind = false, askedMuted = false, useMuted = true;
  int firstKind = -1;
  for (uint8_t* e = FirstHead(ListOfSeq(folder)); e; e = NextEvent(e)) {
    if ((e[0] & 0xF0) != 0x20 || !IsSelected(e)) continue;
    const int32_t n = Get16(e + 12);
    // Only launches of usable sequences that are not aliases can be merged; anything else selected
    // is dropped here.
    if (e[0] != kStatusLaunch || !SeqUsable(n) || Get32(GetSeq(n) + SeqField::Alias) != 0) {
      e[5] &= 0x7F;
      otherKind = true;
      continue;
    }
    // The first object left decides whether folders or plain sequences are merged. If it is a
    // sequence, a selected folder after it is deselected, and the other way round.
    const int kind = IsFolder(n) ? 1 : 0;
    if (firstKind < 0) firstKind = kind;
    if (kind != firstKind) {
      e[5] &= 0x7F;
      otherKind = true;
      continue;
    }
    // Bit 0 of byte 4 is the mute mark. The question comes at most once, at the first muted
    // object; answer 2 keeps the muted ones, any other answer drops them all.
    if (e[4] & 1) {
      if (!askedMuted) {
        askedMuted = true;
        useMuted = AlertBox(1, LookupText(MakeTextId('G', 'c', 'd'))) == 2;
      }
      if (!useMuted) e[5] &= 0x7F;
    }
  }
  // Asked only when an object was dropped for its kind; any answer but 1 gives up before the
  // merge.
  if (otherKind && !noUndo && AlertBox(1, LookupText(MakeTextId('G', 'c', 'k'))) != 1) return 0;
  if (selectedCount() < 2) return 0;
  // The play parameters are applied to the events before the merge, while each object still has
  // its own.
  const int set = PrepareMergeParams(folder);
  ApplyLaunchParams(folder, set);
  int32_t made = -1;
  if (perTrack) {
    const int n = GetFolderTrackCount(folder);
    for (int t = 1; t <= n; ++t) {
      // The filter is global and limits MergeLaunches to one track per round. It has to go back to
      // 0 after the loop, or later merges would stay limited to the last track.
      MergeTrackFilter() = t;
      const int32_t m = MergeLaunches(kSeqTable, folder, 2, false, false);
      // Keeps the result of the last track where something was merged; tracks with nothing to
      // merge do not overwrite it.
      if (m > 0) made = m;
    }
    MergeTrackFilter() = 0;
    PostForFolder(129, folder);
  } else {
    made = MergeLaunches(kSeqTable, folder, 2, false, false);
  }
  if (made <= 0) return 0;
  uint8_t* launch = FindLaunchOfSeq(ListOfSeq(folder), made);
  updates::PostUpdateMessage(1075, CurrentArrangeView(), folder, 0, launch, nullptr, 0);
  if (!noUndo && IsFolder(made)) SetFolderTrackCount(made, 0, -1);
  return 1;
}

// The arrange window merges, and so does a window of class 0x2081 while it shows a folder; others
// get an alert. The undo label is set first because MergeObjects or the mixdown opens the step.
int GlueObjects() {
  EditorView* v = CurrentArrangeView();
  if (!v) return 0;
  if (v->classWord == kArrangeClassWord || (v->classWord == 0x2081 && IsFolder(v->sequence))) {
    SetUndoLabel(LookupText(MakeTextId('G', 'a', '5')));
    return MergeObjects(ArrangeFolder(v), false, false);
  }
  AlertBox(1, "[1][Sorry.|Merge is not possible in this window type][Cancel]");
  return 0;
}

int MergeObjectsPerTrack() {
  SetUndoLabel(LookupText(MakeTextId('G', 'a', '6')));
  return MergeObjects(WindowFolder(), false, true);
}

// One undo step covers both cuts.
int SplitAtLocators() {
  uint8_t* song = Song();
  const int32_t folder = WindowFolder();
  if (!song || !SeqUsable(folder)) return 0;
  SetUndoLabel(LookupText(MakeTextId('G', 'a', '4')));
  if (UndoLaunches(folder) != 0) return 0;
  int32_t lower, upper;
  // The locators may be set in either order, so they are sorted before use.
  OrderedRange(SongWord(song, EngineSongField::LeftLocator), SongWord(song, EngineSongField::RightLocator), &lower, &upper);
  // Locators are song positions while SplitObjects takes positions within the folder. In a folder
  // that starts at 2000, a locator at 5000 cuts at 3000.
  const int32_t start = GetSeqStart(folder);
  SplitObjects(folder, lower - start, 131);
  SplitObjects(folder, upper - start, 68);
  PostForFolder(1076, folder);
  return 1;
}

int SnapObjects() {
  const int32_t folder = WindowFolder();
  if (!SeqUsable(folder) || UndoLaunches(folder) != 0) return 0;
  std::vector<int64_t> moved;
  uint8_t* list = ListOfSeq(folder);
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch || !IsSelected(e)) continue;
    // The grid applies to the position in the song, not the one within the folder. Moving by the
    // difference keeps this right for a folder that does not start at 0.
    const int32_t t = LaunchTime(folder, Get32(e));
    const int32_t bar = QuantizePosition(t, 0, 1 | 0x200);
    if (bar != t) MoveLaunch(e, bar - t);
  }
  // Moves can change the time order of the objects, so the list is sorted again before the windows
  // redraw.
  SortSeqEvents(folder);
  PostForFolder(1076, folder);
  return 1;
}

// Shift selects mode 2 of the fitting, otherwise mode 1 is used.
int SetOptimalSizes(bool shift) {
  const int32_t folder = WindowFolder();
  if (!SeqUsable(folder) || UndoLaunches(folder) != 0) return 0;
  ForgetFitQuestion();
  FitSelectedLengths(folder, shift ? 2 : 1);
  PostForFolder(1029, folder);
  return 1;
}

// The flags combine: 1 quantizes the range, 2 moves the song position to it, 4 leaves the locators
// alone, 8 drops the 40-tick lead before the range, 0x10 switches the cycle on and 0x20 starts
// playback. Returns 0 when nothing is selected.
int SetLocatorsBySelection(int flags) {
  uint8_t* song = Song();
  EditorView* v = CurrentArrangeView();
  const int32_t seq = v ? ViewSequence(v) : kRootFolder;
  uint8_t* list = ListOfSeq(seq);
  if (!song || !list) return 0;
  // The largest value doubles as the mark for no selected event, tested after the loop.
  int32_t first = 0x7FFFFFFF, last = 0;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if (!IsSelected(e)) continue;
    int32_t at = Get32(e) & kPositionMask;
    // Both branches end in song positions: objects through LaunchTime, other events by adding the
    // start of their sequence.
    at = (e[0] & 0xF0) == 0x20 ? LaunchTime(seq, at) : at + GetSeqStart(seq);
    first = std::min(first, at);
    last = std::max(last, at + std::max(0, EventLengthIfAny(e)));
  }
  if (first == 0x7FFFFFFF) return 0;
  if (flags & 1) {
    first = QuantizePosition(first, 0, 1 | 0x200);
    last = QuantizePosition(last, 0, 1 | 0x800);
  }
  // Positions count 256 steps per tick, with 960 ticks to a beat. The range is thus at least 3840
  // ticks or four beats when quantized, otherwise 240 ticks or a quarter of a beat, so events
  // without length still give a usable range.
  const int32_t minimum = (flags & 1) ? 3840 << 8 : 240 << 8;
  const int32_t length = std::max(last - first, minimum);
  // Kept before the change, since LocatorsChanged is given the old range.
  const int32_t oldLeft = SongWord(song, EngineSongField::LeftLocator), oldRight = SongWord(song, EngineSongField::RightLocator);
  if (!(flags & 4)) {
    SetSongWord(song, EngineSongField::LeftLocator, first);
    SetSongWord(song, EngineSongField::RightLocator, first + length);
    int32_t lo, hi;
    OrderedRange(oldLeft, oldRight, &lo, &hi);
    LocatorsChanged(false, lo, hi);
  }
  if (flags & 0x10) {
    song[EngineSongField::CycleSetting] = 1;
    ApplyCycleSwitches();
  }
  if (flags & 2) {
    // Starts 40 ticks early unless flag 8 is set: a selection at tick 3840 gives 3800. Near the
    // song start the result is held at 0.
    int32_t to = first - ((flags & 8) ? 0 : 40 << 8);
    // With the cycle active the left locator takes precedence. Under flag 4 that is the locator as
    // it was before the call.
    if (SongByte(song, EngineSongField::CycleActive)) to = SongWord(song, EngineSongField::LeftLocator);
    SetSongPosition(std::max(0, to), 0);
  }
  if ((flags & 0x20) && !SongByte(song, EngineSongField::MidiRecord)) SongStartPlayback();
  return 1;
}

int PlayWindowSelection(int flags) { return SetLocatorsBySelection(flags | 0x20); }

// A set of 0 or less stands for 166.
int NormalizeParams(int set) {
  const int32_t folder = WindowFolder();
  if (!SeqUsable(folder) || UndoLaunches(folder) != 0) return 0;
  ApplyLaunchParams(folder, set > 0 ? set : 166);
  CollectLaunchParams(folder, nullptr);
  PostForFolder(1076, -1);
  PostCurrentWindowChange(1030);
  return 1;
}

int FixQuantize() { return NormalizeParams(1); }

int LoopsToCopies(int argument) {
  const int32_t folder = WindowFolder();
  if (!SeqUsable(folder) || UndoLaunches(folder) != 0) return 0;
  // Sequence numbers are collected instead of event pointers, because LoopToCopies changes the
  // list. Each launch is looked up again by its number just before it is converted.
  std::vector<int32_t> looped;
  for (uint8_t* e = FirstHead(ListOfSeq(folder)); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && IsSelected(e) && (e[5] & 0x02)) looped.push_back(Get16(e + 12));
  for (int32_t n : looped)
    if (uint8_t* e = FindLaunchOfSeq(ListOfSeq(folder), n)) LoopToCopies(folder, e, false);
  ApplyLaunchParams(folder, argument ? 80 : 16);
  PostForFolder(1076, folder);
  return 1;
}

int RegionsToRecordPosition() {
  const int32_t folder = WindowFolder();
  if (!SeqUsable(folder) || UndoLaunches(folder) != 0) return 0;
  RegionEventsToRecordPosition(folder);
  PostForFolder(1076, folder);
  return 1;
}

int MakeSelectedRegionsUnique() {
  const int32_t folder = WindowFolder();
  if (!SeqUsable(folder)) return 0;
  SetUndoLabel("Make Regions Unique");
  if (UndoLaunches(folder) != 0) return 0;
  MakeRegionsUnique(folder);
  PostForFolder(1076, folder);
  return 1;
}

// Changes only the track word, so the objects keep their times. If the record track lies in
// another folder, they go to track 1.
int MoveObjectsToRecordTrack() {
  const int32_t folder = WindowFolder();
  if (!SeqUsable(folder) || MakeUndoOne(kUndoSeq, folder) != 0) return 0;
  const int track = RecordFolder() == folder ? RecordTrack() : 1;
  for (uint8_t* e = FirstHead(ListOfSeq(folder)); e; e = NextEvent(e))
    if ((e[0] & 0xF0) == 0x20 && IsSelected(e)) Put16(e + 14, static_cast<uint16_t>(-track));
  CheckLaunches(folder);
  UpdateLaunches(folder);
  PostForFolder(1076, folder);
  return 1;
}

int DemixByChannel() {
  const int32_t folder = WindowFolder();
  if (!SeqUsable(folder) || MakeUndoOne(kUndoLaunches, folder) != 0) return 0;
  const int made = DemixSelectedLaunches(folder);
  // The play list is marked stale only when the demix made something; the window is updated in
  // either case.
  if (made) PlayListStale() = true;
  PostForFolder(135, folder);
  return made;
}

// ---- Hyper draw and view ---------------------------------------------------------------------

namespace {
// Two neighbouring bytes, channel first and type second, the same order in which AutoDefineLane
// reads its setting.
constexpr int kHyperDrawChannel = 120;  // the setting's channel byte in a sequence header
constexpr int kHyperDrawType = 121;     // and its type byte

// A window showing a plain sequence changes just that one. In a folder the selected objects'
// sequences are visited; folders and aliases come with plain = false, and both callers then set
// their type to 0.
void ForHyperDrawTargets(const std::function<void(uint8_t* seq, bool plain)>& change) {
  EditorView* v = CurrentArrangeView();
  if (!v) return;
  const int32_t shown = ViewSequence(v);
  if (SeqUsable(shown) && !IsFolder(shown)) {
    change(GetSeq(shown), true);
    return;
  }
  for (uint8_t* e = FirstHead(ListOfSeq(shown)); e; e = NextEvent(e)) {
    if ((e[0] & 0xF0) != 0x20 || !IsSelected(e)) continue;
    const int32_t n = GetLaunchSeq(e);
    if (!SeqUsable(n)) continue;
    const bool plain = !IsFolder(n) && Get32(GetSeq(n) + SeqField::Alias) == 0;
    change(GetSeq(n), plain);
  }
}
}  // namespace

int SetHyperDraw(int type) {
  ForHyperDrawTargets([&](uint8_t* seq, bool plain) { seq[kHyperDrawType] = static_cast<uint8_t>(plain ? type : 0); });
  PostForFolder(1076, WindowFolder(), 11);
  return 1;
}

// A channel below 16 is stored as fixed, 16 or more means all channels. The type of a plain
// sequence stays as it is.
int SetHyperDrawChannel(int channel) {
  ForHyperDrawTargets([&](uint8_t* seq, bool plain) {
    if (!plain) {
      seq[kHyperDrawType] = 0;
      return;
    }
    uint8_t& c = seq[kHyperDrawChannel];
    // Bit 0x10 marks a fixed channel and the low four bits hold it. From 0x40, channel 4 gives
    // 0x54; a value of 16 or more clears the low five bits, and the top three are always kept.
    c = channel >= 16 ? static_cast<uint8_t>(c & ~0x1F) : static_cast<uint8_t>((c & 0xE0) | 0x10 | channel);
  });
  PostForFolder(1076, WindowFolder(), 11);
  return 1;
}

// Finds the next kind of event present in the sequence after the one the setting shows, so
// repeated calls step through all of them. With store false it only tells whether there is a next
// one. Returns 0 past the last.
int AutoDefineLane(int32_t sequence, uint8_t* setting, bool store) {
  uint8_t* list = ListOfSeq(sequence);
  if (!list || !setting) return 0;
  const uint8_t channelByte = setting[0], type = setting[1];
  // Kinds in their order: automation 0x50 by number, controllers by
  // number, channel pressure, pitch bend, program, note velocity.
  auto rank = [](int status, int number) -> int {
    switch (status & 0xF0) {
      case 0x50: return number;
      case 0xB0: return 200 + number;
      case 0xD0: return 400;
      case 0xE0: return 401;
      case 0xC0: return 402;
      case 0x90: return 403;
      default: return -1;
    }
  };
  int current = -1;
  // Bit 0x40 of the channel byte says that type is an automation number. Without it, types below
  // 128 are controllers, and 129, 130, 131 and 133 are the kinds without a number. Type 0 gives
  // -1, which sorts before everything.
  if ((channelByte & 0x40) || type == 0) current = (channelByte & 0x40) && type ? rank(0x50, type) : -1;
  else if (type < 128) current = rank(0xB0, type);
  else current = type == 129 ? 400 : type == 130 ? 401 : type == 131 ? 402 : type == 133 ? 403 : -1;
  // A fixed channel is a place within its kind: the same kind on a higher
  // channel comes next. Without one the kind covers every channel.
  const int currentChannel = current < 0 ? -1 : (channelByte & 0x10) ? (channelByte & 0x0F) : 16;
  int bestRank = 100000, bestStatus = -1, bestNumber = -1;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    const int status = e[0];
    if ((status & 0xF0) == 0x90 && (e[4] & 0x7F) == 0) continue;  // note-offs carry no velocity
    const int number = (status & 0xF0) == 0x50 || (status & 0xF0) == 0xB0 ? EventData1(e) : 0;
    const int r = rank(status, number);
    if (r < 0) continue;
    const int channel = status & 0x0F;
    if (r < current || (r == current && channel <= currentChannel)) continue;
    // Keeps the lowest candidate beyond the current setting. Within one rank the status bytes
    // differ only in their channel, so the smaller status is the lower channel.
    if (r < bestRank || (r == bestRank && status < bestStatus)) {
      bestRank = r;
      bestStatus = status;
      bestNumber = number;
    }
  }
  if (bestStatus < 0) {
    if (store) {
      // Type 0 makes the next call start again with the first kind.
      setting[1] = 0;
      setting[0] = static_cast<uint8_t>(channelByte & 0xF0);
    }
    return 0;
  }
  if (store) {
    const int kind = bestStatus & 0xF0;
    // Writes back the encoding read above. A controller 7 event with status 0xB3 gives type 7 and
    // channel byte 0x13; automation also gets bit 0x40, hence 0x50.
    setting[1] = static_cast<uint8_t>(kind == 0x50 || kind == 0xB0 ? bestNumber
                                      : kind == 0xD0                ? 129
                                      : kind == 0xE0                ? 130
                                      : kind == 0xC0                ? 131
                                                                    : 133);
    setting[0] = static_cast<uint8_t>((bestStatus & 0x0F) | (kind == 0x50 ? 0x50 : 0x10));
  }
  return 1;
}

namespace {
// The class test comes before the queries, so bit 0x10 reports 0 for both of them in a window that
// does not offer it. Bit 0x200 returns the present state, 0x100 that the command is available;
// only without both is the bit flipped and the window redrawn.
int ToggleListBit(int flags, uint8_t bit) {
  EditorView* v = CurrentArrangeView();
  if (!v) return 0;
  const int n = v->classWord & kClassNumberMask;
  if (bit == 0x10 && n != kArrangeClass && n != 2) return 0;
  if (flags & 0x200) return (v->editor.listMode & bit) ? 1 : 0;
  if (flags & 0x100) return 1;
  v->editor.listMode ^= bit;
  if (WindowRec* w = WindowOfView(v)) RedrawArrangeObjects(v, w->window);
  return 1;
}
}  // namespace

int ToggleGrid(int flags) { return ToggleListBit(flags, 0x80); }
int ToggleWhiteBackground(int flags) { return ToggleListBit(flags, 0x10); }

// ---- Tempo -----------------------------------------------------------------------------------

int32_t TempoForDuration(int32_t rangeTicks, int64_t durationSamples) {
  // An empty or negative range or duration has no tempo and gives 0, which also keeps the division
  // below from dividing by zero.
  if (durationSamples <= 0 || rangeTicks <= 0) return 0;
  // Beats per minute x 10000: ticks / 960 beats in samples / 44100 / 60 minutes.
  const int64_t tempo = int64_t{rangeTicks} * 27562500 / durationSamples;
  return static_cast<int32_t>(std::min<int64_t>(tempo, 0x7FFFFFFF));
}

// Chooses the tempo at which the range between the locators lasts as long as the first selected
// object does now. An object of 4 beats at 120 lasts 2 seconds; with 8 beats between the locators
// the new tempo is 240.
int TempoFromObject(int flags) {
  uint8_t* song = Song();
  EditorView* v = CurrentArrangeView();
  if (flags & 0x100) return v && song && IsEditorView(v) ? 1 : 0;
  if (!v || !song) return 0;
  const int32_t folder = ArrangeFolder(v);
  uint8_t* first = FindSelectedEvent(ListOfSeq(folder), 0x8000);
  if (!first) return 0;
  int64_t samples = 44100;
  // At least 1, so that the conversion from ticks never runs with a tempo of 0.
  const int32_t songTempo = std::max(1, SongWord(song, EngineSongField::Tempo));
  if (first[0] == kStatusLaunch || (first[0] & 0xF0) == kStatusNote) {
    const int64_t ticks = GetEventLength(first) >> 8;
    samples = TicksToMicroseconds(ticks, songTempo) * 44100 / 1000000;
  }
  int32_t lower, upper;
  OrderedRange(SongWord(song, EngineSongField::LeftLocator), SongWord(song, EngineSongField::RightLocator), &lower, &upper);
  const int32_t tempo = TempoForDuration((upper - lower) >> 8, samples);
  if (tempo <= 0) return 0;
  // Tempos from 60 to 180 are taken without asking. Outside that range the user sees the
  // whole-number tempo, and any answer but 2 cancels.
  if (tempo < 600000 || tempo > 1800000)
    if (AlertFormat(1, LookupText(MakeTextId('C', 'j', '2')), {tempo / 10000}) != 2) return 0;
  uint8_t* tempoList = SeqTableEntry(kTempoTable, 0);
  const bool single = !tempoList || GetEventListLength(ObjectEvents(tempoList)) <= 18;
  // Offered only when the tempo list is no longer than 18. Answer 1 sets the tempo for the whole
  // song; otherwise the change applies from the lower locator on.
  if (single && AlertBox(1, LookupText(MakeTextId('C', 'j', '3'))) == 1) {
    SetFixedTempo(tempo, true);
    // The song's own tempo follows its only tempo event.
    SetSongWord(song, EngineSongField::Tempo, tempo);
    PostForFolder(771, -1);
    ScheduleDeferredUpdate();
    return 1;
  }
  if (MakeUndoOne(kUndoTempo, 0) != 0) return 0;
  // Old tempo events in the range go first; in the opposite order the new event at the lower
  // locator would lie in the range being cleared.
  KillEventsInRange(kTempoTable, 0, lower, upper, 0);
  InsertTempoChange(0, lower, 0, tempo, 0, true);
  PostForFolder(771, -1);
  ScheduleDeferredUpdate();
  return 1;
}

// ---- Keys -------------------------------------------------------------------------------------

int StepRecordTrack(int direction) {
  const int32_t folder = WindowFolder();
  const int n = GetFolderTrackCount(folder);
  if (n < 1) return 0;
  const int current = RecordFolder() == folder ? RecordTrack() : 1;
  const int track = std::clamp(current + (direction ? 1 : -1), 1, n);
  SelectRecordTrack(track, folder, 8);
  if (EditorView* v = CurrentArrangeView()) MakeTrackVisible(v, track);
  AuditionTrackInstrument(track, folder);
  PostForFolder(1045, folder);
  return 1;
}

int StepObject(int direction) {
  const int32_t folder = WindowFolder();
  const int track = RecordFolder() == folder ? RecordTrack() : 1;
  // The track is passed negated, the form in which the objects store it.
  uint8_t* e = SelectNeighbourLaunch(-track, folder, direction ? 1 : 0);
  if (e) updates::PostUpdateMessage(1075, CurrentArrangeView(), folder, 0, e, nullptr, 0);
  return e ? 1 : 0;
}

namespace {
// The letters typed so far and the time of the last one. They outlive the single key call, so that
// SelectObjectByName can match a name by its first few letters.
std::string gTyped;
uint32_t gTypedAt = 0;

// Reads at most 31 characters, so a name filling its field needs no terminator. Leading spaces are
// dropped to let typed letters match the first visible one.
std::string NameOf(const uint8_t* e) {
  const int32_t n = Get16(e + 12);
  if (!SeqUsable(n)) return {};
  const char* p = reinterpret_cast<const char*>(GetSeq(n) + SeqField::Name);
  std::string t(p, strnlen(p, 31));
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

std::string Upper(std::string s) {
  // The cast matters for letters above 127: toupper is undefined for negative values, which a
  // plain char can hold.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void SelectOnly(int32_t folder, uint8_t* chosen) {
  DeselectEvents(ListOfSeq(folder));
  chosen[5] |= 0x80;
  updates::PostUpdateMessage(1075, CurrentArrangeView(), folder, 0, chosen, nullptr, 0);
  uint8_t* song = Song();
  // Flags 14 are 2, 4 and 8: the song position goes exactly to the object's start and the locators
  // stay. During playback this is skipped, so selecting does not make the song jump.
  if (song && !SongByte(song, EngineSongField::PlayFlag)) SetLocatorsBySelection(14);
}
}  // namespace

// Tab steps through the objects in the order of their names, Shift and Tab backwards; printable
// keys search by the beginning of the name. Both ignore case. Returns 0 when no object fits.
int SelectObjectByName(int key, int modifiers) {
  const int32_t folder = WindowFolder();
  uint8_t* list = ListOfSeq(folder);
  if (!list) return 0;
  std::vector<uint8_t*> objects;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch) objects.push_back(e);
  if (objects.empty()) return 0;
  if (key == '\t') {
    uint8_t* selected = FindSelectedEvent(list, 0x8000);
    const std::string current = selected && selected[0] == kStatusLaunch ? Upper(NameOf(selected)) : std::string();
    const bool back = (modifiers & kModShift) != 0;
    uint8_t* best = nullptr;
    std::string bestName;
    for (uint8_t* e : objects) {
      const std::string n = Upper(NameOf(e));
      // Looks for the nearest name beyond the current one. Among Bass, Drums and Lead with Drums
      // selected, Tab finds Lead and Shift with Tab finds Bass. Objects with the same name as the
      // selected one are passed over, and there is no wrap at either end.
      const bool after = back ? n < current : n > current;
      // With nothing selected every object is a candidate, so Tab takes the first name and Shift
      // with Tab the last.
      if (!after && selected) continue;
      if (!best || (back ? n > bestName : n < bestName)) {
        best = e;
        bestName = n;
      }
    }
    if (!best) return 0;
    SelectOnly(folder, best);
    return 1;
  }
  if (key < ' ' || key > 0x7E) return 0;
  // A pause of more than 200 ticks starts a new word. Within it letters add up: B then A looks for
  // names beginning with BA, and a letter that matches nothing stays in the word.
  if (SysTicks() - gTypedAt > 200) gTyped.clear();
  gTypedAt = SysTicks();
  gTyped += static_cast<char>(std::toupper(key));
  // Goes in list order, so of several matching names the first object in the list is selected.
  for (uint8_t* e : objects)
    if (Upper(NameOf(e)).rfind(gTyped, 0) == 0) {
      SelectOnly(folder, e);
      return 1;
    }
  return 0;
}

// Works only in an arrange window and for an existing parameter row. Bit 0x100 of mode acts as a
// held Shift key for the row's edit.
int EditBoxParameter(int index, int mode, int32_t value) {
  EditorView* v = CurrentArrangeView();
  if (!v || v->classWord != kArrangeClassWord || index < 0 || index >= kParamRowCount) return 0;
  ViewScope scope(v);
  EditParamRow(value, index, (mode & 0x100) ? kModShift : 0);
  PostCurrentWindowChange(1030);
  return 1;
}

// Covers the tracks of the root folder whatever folder the window shows. Bit 0x100 only asks
// whether there is a song.
int SendTrackSettings(int flags) {
  if (flags & 0x100) return Song() ? 1 : 0;
  if (!Song()) return 0;
  const int n = GetFolderTrackCount(kRootFolder);
  for (int t = 1; t <= n; ++t) AuditionTrackInstrument(t, kRootFolder);
  return 1;
}

// ---- Menu and key handlers ------------------------------------------------------------------

int CreateTrackCommand(int flags) {
  // The low seven bits carry the track type. The other commands with an argument take it from the
  // same bits, clear of the query bits 0x100 and 0x200.
  return OnArrange(flags, [&](EditorView*) { return CreateFolderTrack(flags & 0x7F) > 0 ? 1 : 0; });
}
int DeleteTrackCommand(int flags) {
  return OnArrange(flags, [](EditorView*) { return DeleteTrack(); });
}
int MoveToTrackCommand(int flags) {
  return OnArrange(flags, [](EditorView*) { return MoveObjectsToRecordTrack(); });
}
int LocatorsByObjectsCommand(int flags) {
  // Any modifier in the mask 0x3C turns on flag 1, which quantizes the range and raises its
  // minimum length.
  return OnArrange(flags, [](EditorView*) { return SetLocatorsBySelection((ModifierFlags() & 0x3C) ? 1 : 0); });
}
int OptimalSizesCommand(int flags) {
  return OnArrange(flags, [](EditorView*) { return SetOptimalSizes((ModifierFlags() & kModShift) != 0); });
}
int SnapObjectsCommand(int flags) {
  return OnArrange(flags, [](EditorView*) { return SnapObjects(); });
}
int NormalizeCommand(int flags) {
  return OnArrange(flags, [&](EditorView*) { return NormalizeParams(flags & 0x7F); });
}
int FixQuantizeCommand(int flags) {
  return OnArrange(flags, [](EditorView*) { return FixQuantize(); });
}
int LoopsToCopiesCommand(int flags) {
  return OnArrange(flags, [&](EditorView*) { return LoopsToCopies(flags & 0x7F); });
}
int DemixCommand(int flags) {
  return OnArrange(flags, [](EditorView*) { return DemixByChannel(); });
}
int RegionsToRecordCommand(int flags) {
  return OnArrange(flags, [](EditorView*) { return RegionsToRecordPosition(); });
}
int UniqueRegionsCommand(int flags) {
  return OnArrange(flags, [](EditorView*) { return MakeSelectedRegionsUnique(); });
}
int DigitalMixdownCommand(int flags) {
  return OnArrange(flags, [](EditorView*) { return GlueObjects(); });
}
int HyperDrawCommand(int flags) {
  return OnArrange(flags, [&](EditorView*) { return SetHyperDraw(flags & 0x7F); });
}
int HyperDrawChannelCommand(int flags) {
  return OnArrange(flags, [&](EditorView*) { return SetHyperDrawChannel(flags & 0x7F); });
}
int GridCommand(int flags) { return ToggleGrid(flags); }
int WhiteBackgroundCommand(int flags) { return ToggleWhiteBackground(flags); }
// Does not use OnArrange, since TempoFromObject answers the availability query itself with the
// further condition that the view is an editor view.
int TempoFromObjectCommand(int flags) {
  if (flags & 0x200) return 0;
  return TempoFromObject(flags & 0x100);
}
int StepTrackCommand(int flags) {
  return OnArrange(flags, [&](EditorView*) { return StepRecordTrack(flags & 1); });
}
int StepObjectCommand(int flags) {
  return OnArrange(flags, [&](EditorView*) { return StepObject(flags & 1); });
}

// Shows or hides the parameter column, which counts as shown while its width is above 0. The
// command exists only in arrange windows, so even the queries give 0 elsewhere.
int ParametersCommand(int flags) {
  EditorView* v = CurrentArrangeView();
  if (!v || v->classWord != kArrangeClassWord) return 0;
  if (flags & 0x200) return v->editor.paramWidth > 0 ? 1 : 0;
  if (flags & 0x100) return 1;
  v->editor.paramWidth = static_cast<int16_t>(v->editor.paramWidth > 0 ? 0 : 96);
  v->editor.positionShown = 0;
  if (WindowRec* w = WindowOfView(v)) RedrawArrange(v, w->window);
  return 1;
}

int RemoveOverlapsCommand(int flags) {
  return OnArrange(flags, [&](EditorView*) { return CloseGapsInWindow(flags & 0x7F); });
}

// Reports 1 whenever it has run, whether or not any object was changed.
int TieInLocatorsCommand(int flags) {
  return OnArrange(flags, [](EditorView*) {
    LegatoLaunchesInCycle();
    return 1;
  });
}
