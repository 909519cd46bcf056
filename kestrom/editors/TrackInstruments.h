// Track instruments: the environment object each track of an arrange
// folder plays through, as the track list shows it (number, name with the
// program name, dark colours) and changes it (mute, record track, moving,
// copying and deleting tracks, instrument settings sent when they change),
// and the popup menus that offer the song's objects grouped by kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The track number of a track entry of a folder (1-based).
int TrackNumberOfEntry(const uint8_t* sequence, const uint8_t* entry);
// The program name of an object (at most 14 characters): the General MIDI
// name for objects of other types than 0, else the name of the bank of the
// object's port (a program the studio devices file names takes
// precedence), drum kits on channel 10.
std::string GetProgramNameTable(int32_t number);
// The text a track's instrument column shows in a column of a width.
std::string InstrumentNameText(int32_t number, int columnWidth);
// Draws it with a draw routine.
using InstrumentTextDraw = void (*)(int x, int y, const char* text);
void DrawInstrumentName(int x, int y, int32_t number, int columnWidth, InstrumentTextDraw draw);
// A colour (16-bit components) too dark for dark text.
bool IsDarkColour(uint32_t red, uint32_t green);

// The columns of a track row from its left edge: the number (3 cells + 5,
// unless bit 3 of the option byte), mute (flag bit 0) and record (bit 1)
// buttons of 15, a gap of 2, the icon (bit 3) of 30 and the name (bit 4):
// `nameWidth` (80 when 0) with bit 5, else the rest of the row. A width of
// 0 is a column not shown.
struct InstrumentColumns {
  int numberX = 0, numberWidth = 0, muteX = 0, muteWidth = 0, recordX = 0, recordWidth = 0;
  int iconX = 0, iconWidth = 0, nameX = 0, nameWidth = 0;
  bool activityBar = false;  // a double line at the name's right end
};
InstrumentColumns InstrumentColumnLayout(int columnFlags, int optionByte, int nameWidth, int cellWidth, int rowWidth);

// Mute: a plain click toggles the track; modifiers 0x20 | 8 set all tracks
// of the same instrument, 0x20 all tracks of the folder, to the inverted state.
void ToggleTrackMute(int flags, int32_t folder, int track);
// Makes a track the record track (clamped to the folder's tracks) and,
// unless modifier 8, selects its launches (between the locators with the
// cycle on).
void SelectRecordTrack(int track, int32_t folder, int flags);
// Has a track's instrument send its program, volume and panorama.
void AuditionTrackInstrument(int track, int32_t folder);
// Moves (or with `copy` copies) a track to another place: the entry and
// its launches go along, the launches of the tracks between follow.
bool MoveTrack(int32_t folder, int from, int to, bool copy);
// Deletes a track from the list: refused for the last track of a folder
// and for tracks on the "No Output" object and the wave player; the
// track's object goes too when no other track uses it. False when refused.
bool DeleteTrackChecked(int32_t folder, int track);
// A changed instrument setting: the port question, the click notes, the
// program, volume and panorama messages and the update.
enum InstrumentField { kFieldProgram = 6, kFieldVolume = 9, kFieldPan = 10, kFieldPort = 8 };
void SendObjectParamChange(int32_t number, int field, int value);
// Takes over program, volume and panorama received on a port and channel
// into the instruments of the arrange folder's tracks; true when one changed.
bool UpdateInstrumentsFromInput(int port, int channel, int program, int volume, int pan);

// The popup of an instrument's 128 programs at a point of the screen; the
// chosen program, or -1.
int ProgramPopup(int32_t number, int x, int y);
// The instrument under a held click on a track's name: an instrument-like
// object with a channel (not the wave player).
bool OffersProgramPopup(int32_t number);

// The popup of the song's objects: each entry with its submenu ("" at the
// top level, "-" a separator), its text and its value (object number / 4).
struct ObjectMenuItem {
  std::string submenu;
  std::string text;
  int32_t value;
};
// The submenu of an object, and its item text; false when it is not listed.
bool ObjectMenuEntry(int32_t number, ObjectMenuItem* item);
std::vector<ObjectMenuItem> BuildObjectMenuItems();
// Shows the popup at a point of the screen; the chosen object's number, or
// -1 when nothing was chosen.
int32_t BuildObjectMenu(int x, int y, int32_t selection);
