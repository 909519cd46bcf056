// The record track and the MIDI thru object: which track of which folder
// records, the instrument of a folder's track, and the environment object
// that plays incoming MIDI. User-interface thread.
#pragma once

#include <cstdint>

// Song fields of the thru object and the record track.
namespace ThruField {
enum : int {
  ThruObject = 122,     // the thru object (a stored address)
  CompareNumber = 126,  // an object number compared with the thru object's
  SelectedTrack = 296,  // the selected track of the record folder
};
}  // namespace ThruField

// Makes a track (1-based, clamped to the folder's track count) of a folder
// the record track. While recording, the take so far ends on the old track
// and recording goes on into the new one.
void RecordIntoTrack(int track, int32_t folder);

// Tracks armed for recording (bit 1 of the track entry's byte 3, kept with
// the song). While tracks other than the record track are armed, a take is
// shared out: each such track gets the events of its instrument's channel,
// the record track what is left.
constexpr uint8_t kTrackArmed = 0x02;
bool IsTrackArmed(int32_t folder, int track);
void SetTrackArmed(int32_t folder, int track, bool armed);
// The track list's record button: toggles the track's arm, and an armed
// track becomes the record track. The new state.
bool ToggleTrackArm(int32_t folder, int track);
// The instrument (environment object number) of a folder's track; -4 when
// the track does not exist.
int16_t GetTrackInstrument(int track, int32_t folder);
// The MIDI channel of a track's instrument (types 0 and 5); -2 for other
// object types, -3 when the track does not exist.
int16_t GetTrackChannel(int track, int32_t folder);
// Writes an instrument number into a track entry (a folder with bit 15 set:
// the record folder and track); -4 for a missing track or a number with
// bit 15 set. The audio play list is rebuilt afterwards.
int16_t SetTrackInstrument(int32_t folder, int track, int32_t number);
int16_t GetRecordTrackInstrument();

// Makes an environment object the thru object (negative: the record
// track's instrument, or entry 0 when that has none). Notes held through
// the old object are released first.
void SetThruObject(int32_t number);
inline void UpdateThruObject() { SetThruObject(-1); }
// Whether the thru object's number equals the song's field at +126.
bool ThruIsCompareNumber();
// Releases what the thru object holds (the notes still held at the input
// get their note-offs through it) and waits for the engine. While the
// song's memory is reorganised it only says that it cannot.
void ThruOff();

// The engine's copy of the thru object's filter words: channel word,
// port and object type.
struct ThruFilterWords {
  int16_t channel = -1, port = -1, mode = -1;
  bool operator==(const ThruFilterWords& o) const {
    return channel == o.channel && port == o.port && mode == o.mode;
  }
};
ThruFilterWords& EngineThruFilter();
