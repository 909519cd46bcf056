#include "kestrom/engine/RecordTrack.h"

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/TaskQueue.h"

namespace {

ThruFilterWords gEngineFilter;
bool gThruIsCompareNumber = false;

uint8_t* Song() { return EngineSong() ? EngineSong() : CurrentSong(); }

void PostTrackUpdate(int32_t folder, int track) {
  PostUpdateEx(1045, nullptr, folder, reinterpret_cast<const void*>(static_cast<intptr_t>(track)), nullptr);
}

ThruFilterWords FilterOf(const uint8_t* object) {
  ThruFilterWords w;
  w.channel = static_cast<int16_t>(GetU16(object + EnvField::Channel));
  // Objects that keep no port take the channel byte alone.
  if (object[58]) w.channel &= 0xFF;
  w.port = object[EnvField::Port];
  w.mode = object[EnvField::Type];
  return w;
}

}  // namespace

ThruFilterWords& EngineThruFilter() { return gEngineFilter; }
bool ThruIsCompareNumber() { return gThruIsCompareNumber; }

int16_t GetTrackInstrument(int track, int32_t folder) {
  uint8_t* t = GetTrackEntry(folder, track);
  if (!t) return static_cast<int16_t>(0xFFFC);
  return static_cast<int16_t>(GetU16(t + 6) & 0x7FFC);
}

int16_t GetTrackChannel(int track, int32_t folder) {
  const int16_t number = GetTrackInstrument(track, folder);
  if (number == static_cast<int16_t>(0xFFFC)) return -3;
  uint8_t* song = Song();
  uint8_t* o = song ? SongTableEntryOrNullOf(song, kEnvTable, number) : nullptr;
  if (!o || o == NullObject(song)) return -2;
  const int type = o[EnvField::Type];
  if (type != 0 && type != 5) return -2;
  return o[EnvField::Channel];
}

int16_t SetTrackInstrument(int32_t folder, int track, int32_t number) {
  uint8_t* song = Song();
  if (!song) return static_cast<int16_t>(0xFFFC);
  if (folder & 0x8000) {
    folder = Get16(song + SongField::RecordFolder);
    track = Get16(song + SongField::RecordTrack);
  }
  uint8_t* t = GetTrackEntry(folder, track);
  if (!t || (number & 0x8000)) return static_cast<int16_t>(0xFFFC);
  Put16(t + 6, static_cast<uint16_t>(number));
  PlayListStale() = true;
  return 0;
}

int16_t GetRecordTrackInstrument() {
  uint8_t* song = Song();
  if (!song) return static_cast<int16_t>(0xFFFC);
  return GetTrackInstrument(Get16(song + SongField::RecordTrack), Get16(song + SongField::RecordFolder));
}

void ThruOff() {
  // While the song's memory is reorganised the engine may not be asked.
  if (uint8_t* song = Song(); song && static_cast<int8_t>(SongBusy(song)) < 0) {
    AlertBox(1, "[1][Can't send 'ThruOff'|during Reorganisation!][EXIT]");
    return;
  }
  // With no key held there is nothing to release.
  if (!EngineSong() || HeldNotes() <= 0) return;
  // The engine sends a note-off through the thru object for every key
  // still held at the input.
  EngineCommand(5);
  kestrom::WaitEngineIdle();
}

void SetThruObject(int32_t number) {
  uint8_t* song = Song();
  if (!song) return;
  if (number < 0) number = GetRecordTrackInstrument();
  if (number < 0) number = 0;
  uint8_t* object = SongTableEntryOrNullOf(song, kEnvTable, number);
  if (!object || object == NullObject(song)) {
    number = 0;
    object = SongTableEntryOrNullOf(song, kEnvTable, 0);
  }
  // While the song's structure changes the engine leaves the song alone:
  // the copies are made without the release.
  const bool busy = static_cast<int8_t>(SongBusy(song)) < 0;
  const ThruFilterWords words = FilterOf(object);
  bool released = false;
  if (!(words == gEngineFilter)) {
    if (!busy) {
      ThruOff();
      released = true;
    }
    gEngineFilter = words;
  }
  CurrentInstrumentNumber() = number;
  const uint32_t stored = StoredAddress(song, object);
  if (GetU32(song + ThruField::ThruObject) != stored) {
    if (!busy && !released) ThruOff();
    Put32(song + ThruField::ThruObject, stored);
  }
  // Kept beside the song: byte 303 is the high byte of the thru filter,
  // whose bit 0 turns thru off.
  gThruIsCompareNumber = number == Get32(song + ThruField::CompareNumber);
}

bool IsTrackArmed(int32_t folder, int track) {
  const uint8_t* t = GetTrackEntry(folder, track);
  return t && (t[3] & kTrackArmed);
}

void SetTrackArmed(int32_t folder, int track, bool armed) {
  uint8_t* t = GetTrackEntry(folder, track);
  if (!t) return;
  t[3] = static_cast<uint8_t>(armed ? t[3] | kTrackArmed : t[3] & ~kTrackArmed);
  PostTrackUpdate(folder, track);
}

bool ToggleTrackArm(int32_t folder, int track) {
  if (!GetTrackEntry(folder, track)) return false;
  const bool armed = !IsTrackArmed(folder, track);
  SetTrackArmed(folder, track, armed);
  if (armed) RecordIntoTrack(track, folder);
  return armed;
}

void RecordIntoTrack(int track, int32_t folder) {
  uint8_t* song = Song();
  if (!song || !GetSeq(folder)) return;
  const int count = GetTrackCount(folder);
  if (count <= 0) return;
  if (track > count) track = count;
  if (track < 1) track = 1;
  const int32_t oldFolder = Get16(song + SongField::RecordFolder);
  const int oldTrack = Get16(song + SongField::RecordTrack);
  const int oldSelected = Get16(song + ThruField::SelectedTrack);
  if (folder != oldFolder || track != oldSelected) {
    // Only the record track changing posts once, below.
    if (!(oldSelected == oldTrack && folder == oldFolder)) PostTrackUpdate(oldFolder, oldSelected);
    PostTrackUpdate(folder, track);
    Put16(song + ThruField::SelectedTrack, static_cast<uint16_t>(track));
  }
  if (folder != oldFolder || track != oldTrack) {
    // The take so far stays on the old track; recording goes on into the
    // new one from here.
    const bool recording = SongByte(song, EngineSongField::MidiRecord) != 0;
    if (recording) StopRecording(0);
    PostTrackUpdate(oldFolder, oldTrack);
    PostTrackUpdate(folder, track);
    Put16(song + SongField::RecordTrack, static_cast<uint16_t>(track));
    Put16(song + SongField::RecordFolder, static_cast<uint16_t>(folder));
    if (recording) ArmRecording();
  }
  Put16(song + SongField::RecordFolder, static_cast<uint16_t>(folder));
}
