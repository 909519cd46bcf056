/*
 * Shows and edits the metronome click of a song in a parameter dialog: three notes, each with a
 * switch, a note number and a velocity, and two flags for when the click sounds. One sheet object
 * is built at the first opening and reused, since its controls point straight into its values.
 * OpenClickSheet loads those values from the song; from then on each change made in a control runs
 * Store, which writes the whole set back. The song must therefore be loaded into the sheet before
 * its controls are used.
 */
#include "kestrom/shell/ClickSheet.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/Text.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/platform/ParamDialogs.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kNotes = 3;
const int kNoteFields[kNotes] = {ClickField::Bar, ClickField::Beat, ClickField::Division};
const char* const kNoteTitles[kNotes] = {"Bar", "Beat", "Division"};
constexpr int kColumn = 140, kVelocityWidth = 110;

// The values the controls show, read from the song when the sheet opens.
struct ClickSheet {
  // Not owned. Store compares it with the current song before writing through it.
  uint8_t* song = nullptr;
  int32_t whileRecording = 0, whilePlaying = 0;
  int32_t on[kNotes] = {}, note[kNotes] = {}, velocity[kNotes] = {};
  // Backing store of the note popups, whose entries are bare pointers into these strings. Changing
  // the vector after Build would leave them dangling.
  std::vector<std::string> noteNames;
  ParamField recording, playing;
  ParamField frame[kNotes], title[kNotes], onFlag[kNotes], noteLabel[kNotes], noteNamed[kNotes];
  ParamField velocityLabel[kNotes], velocityBar[kNotes];
  ParamList list;
};
// Created by the first OpenClickSheet and kept afterwards. The field callbacks use it without a
// null check, so they depend on that opening.
ClickSheet* gSheet = nullptr;

// Writes the values into the song's click object and settings, when the
// song is still the current one.
void Store() {
  ClickSheet& s = *gSheet;
  // Once another song is current, edits in a sheet still open are dropped until OpenClickSheet
  // loads a song again.
  if (!s.song || s.song != CurrentSong()) return;
  uint8_t* click = SongClickObject(s.song);
  if (!click) return;
  for (int i = 0; i < kNotes; ++i) {
    ClickNote n = ReadClickNote(click, kNoteFields[i]);
    // The top bit of the status marks a silent note; the other 31 bits keep what the song had.
    n.status = s.on[i] ? (n.status & 0x7FFFFFFFu) : (n.status | 0x80000000u);
    n.note = static_cast<uint8_t>(std::clamp(s.note[i], 0, 127));
    n.velocity = static_cast<uint8_t>(std::clamp(s.velocity[i], 1, 127));
    WriteClickNote(click, kNoteFields[i], n);
  }
  uint8_t& settings = s.song[kSongClickSettings];
  // Replaces just the two click flags, as the byte's remaining bits hold other settings.
  settings = static_cast<uint8_t>((settings & ~(kClickWhileRecording | kClickWhilePlaying)) |
                                  (s.whileRecording ? kClickWhileRecording : 0) |
                                  (s.whilePlaying ? kClickWhilePlaying : 0));
  MarkSongModified(s.song);
}

void Changed(ParamField*, void*) { Store(); }

int Index(const ParamField* f) {
  for (int i = 0; i < kNotes; ++i)
    if (f == &gSheet->velocityBar[i]) return i;
  return 0;
}

// The velocity's number at the left of the cell, its bar after it.
constexpr int kNumber = 26;
// The right edge is kept at least one pixel beyond the left, so that a very narrow cell still
// yields a bar room of positive width. A cell 105 pixels wide leaves 104 - 29 = 75 pixels.
RECT BarRoom(const RECT& cell) {
  return RECT{cell.left + kNumber + 3, cell.top + 2, std::max<LONG>(cell.left + kNumber + 4, cell.right - 1),
              cell.bottom - 1};
}

// The velocity as a level bar with its number.
void DrawVelocity(const ParamField* f, HDC dc, const RECT& cell, bool) {
  const int value = gSheet->velocity[Index(f)];
  char text[8];
  std::snprintf(text, sizeof text, "%d", value);
  RECT r{cell.left + 2, cell.top, cell.left + kNumber, cell.bottom};
  DrawText(dc, text, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  RECT bar = BarRoom(cell);
  // Scaled so that 127 fills the room: in 75 pixels, velocity 64 draws 75 * 64 / 127 = 37 pixels.
  bar.right = bar.left + (bar.right - bar.left) * value / 127;
  FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
}

// A click on the bar sets the velocity where it falls (1 to 127).
void ClickVelocity(ParamField* f, POINT at, const RECT& cell, int, void*) {
  const RECT room = BarRoom(cell);
  const int width = std::max<int>(1, room.right - room.left);
  // In a room of 75 pixels, a click 40 pixels in gives 40 * 127 / 75 = 67. A click on the number,
  // left of the bar, comes out negative and is held at 1.
  gSheet->velocity[Index(f)] = std::clamp(static_cast<int>(int64_t{at.x - room.left} * 127 / width), 1, 127);
  Store();
}

// Runs once per sheet, because it appends to the lists. It stores addresses of the sheet's members
// in the fields, so the sheet must not be copied or moved afterwards.
void Build(ClickSheet& s) {
  // All names must be in place before the loop below takes their c_str pointers, as a growing
  // vector may move the strings.
  for (int n = 0; n < 128; ++n) s.noteNames.push_back(NoteName(n));
  auto flag = [](ParamField& f, const char* text, int32_t* value, int x, int y, int width) {
    f.kind = kParamFlag;
    f.text = text;
    f.value = value;
    f.x = static_cast<int16_t>(x), f.y = static_cast<int16_t>(y);
    f.width = static_cast<int16_t>(width), f.height = 12;
    f.run = Changed;
  };
  flag(s.recording, "Click while recording", &s.whileRecording, 10, 8, 150);
  flag(s.playing, "Click while playing", &s.whilePlaying, 10 + 2 * kColumn, 8, 130);
  s.list.fields = {&s.recording, &s.playing};
  for (int i = 0; i < kNotes; ++i) {
    // Columns start at x 10, 150 and 290; frames 128 wide leave a gap of 12 between them. The
    // second flag above sits at 290 to line up with the third column.
    const int x = 10 + i * kColumn;
    s.frame[i].kind = kParamFrame;
    s.frame[i].flags = kParamFrameTitled;
    s.frame[i].x = static_cast<int16_t>(x), s.frame[i].y = 40;
    s.frame[i].width = kColumn - 12, s.frame[i].height = 118;
    s.title[i].kind = kParamText;
    s.title[i].text = kNoteTitles[i];
    s.title[i].x = static_cast<int16_t>(x + 6), s.title[i].y = 38;
    flag(s.onFlag[i], "Sounds", &s.on[i], x + 8, 54, 90);
    s.noteLabel[i].kind = kParamLabel;
    s.noteLabel[i].text = "Note";
    s.noteLabel[i].x = static_cast<int16_t>(x + 8), s.noteLabel[i].y = 78;
    s.noteLabel[i].width = 30, s.noteLabel[i].height = 12;
    ParamField& named = s.noteNamed[i];
    named.kind = kParamNamed;
    named.value = &s.note[i];
    named.minimum = 0, named.maximum = 127;
    for (const std::string& name : s.noteNames) named.names.push_back(name.c_str());
    named.x = static_cast<int16_t>(x + 48), named.y = 76;
    named.width = 50, named.height = 12;
    named.run = Changed;
    s.velocityLabel[i].kind = kParamLabel;
    s.velocityLabel[i].text = "Velocity";
    s.velocityLabel[i].x = static_cast<int16_t>(x + 8), s.velocityLabel[i].y = 104;
    s.velocityLabel[i].width = 60, s.velocityLabel[i].height = 12;
    ParamField& bar = s.velocityBar[i];
    bar.kind = kParamCustom;
    bar.draw = DrawVelocity;
    bar.click = ClickVelocity;
    bar.x = static_cast<int16_t>(x + 8), bar.y = 122;
    bar.width = kVelocityWidth - 5, bar.height = 16;
    s.list.fields.insert(s.list.fields.end(), {&s.frame[i], &s.title[i], &s.onFlag[i], &s.noteLabel[i], &named,
                                               &s.velocityLabel[i], &bar});
  }
  s.list.pageNames = {"Click"};
}

}  // namespace

// Null until the sheet has been opened once.
ParamList* ClickSheetList() { return gSheet ? &gSheet->list : nullptr; }

// Returns null, leaving any existing sheet as it was, when the song has no click object.
HWND OpenClickSheet(uint8_t* song) {
  uint8_t* click = SongClickObject(song);
  if (!click) return nullptr;
  if (!gSheet) {
    gSheet = new ClickSheet;
    Build(*gSheet);
  }
  ClickSheet& s = *gSheet;
  // An open sheet shows the values of the song it is opened for now.
  s.song = song;
  s.whileRecording = (song[kSongClickSettings] & kClickWhileRecording) != 0;
  s.whilePlaying = (song[kSongClickSettings] & kClickWhilePlaying) != 0;
  for (int i = 0; i < kNotes; ++i) {
    const ClickNote n = ReadClickNote(click, kNoteFields[i]);
    s.on[i] = n.Off() ? 0 : 1;
    s.note[i] = n.note;
    // Matches the lower limit in Store. A note stored with velocity 0 shows as 1, and is written
    // back as 1 with the next change to any control, since Store writes all three notes.
    s.velocity[i] = std::max<int>(1, n.velocity);
  }
  HWND sheet = OpenParamDialog(kClickSheetTitle, &s.list, 0, 0, 3 * kColumn + 14, 170, kParamSingleSheet | kParamCentred);
  // The values were loaded directly into the sheet, bypassing the controls, so a dialog that was
  // already up has to be refreshed to show them.
  RefreshParamDialog();
  return sheet;
}
