// Event rows: the event list, the tempo and marker lists, the folder view and
// the signature and symbol list show one event per row (position, type,
// channel, data and length, with the names the song knows), drawn through
// the drawing port. A click on a row selects its event and finds the field
// under the mouse; SysEx rows grow and shrink byte by byte and are edited as
// text. With them the cable walks that find the instrument and fader behind
// a track, and a few small helpers of the lists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The names of MIDI manufacturer ids 0..127 as the event rows and value
// fields show them; null where an id has none.
extern const char* const kMidiManufacturers[128];

// Kind words of the views the rows are drawn in.
constexpr uint16_t kViewShowsNames = 0x2000;
constexpr uint16_t kSignatureListKind = 34;
constexpr uint16_t kEventListKind = 8321;
constexpr uint16_t kTempoListKind = 8331;
constexpr uint16_t kEnvObjectListKind = 4112;
constexpr int kRowColumns = 21;

// The view a list is drawn and clicked in, with the fields the rows read and
// the state they keep.
struct RowView {
  uint16_t kind = kEventListKind;
  int16_t object = 0;      // the entry shown
  uint8_t viewType = 0;    // 3, 8, 12, 17: only the position of a row edits; 12 plays no clicked event
  uint8_t flags106 = 0;    // bit 0: hexadecimal display
  uint8_t flags107 = 0;    // bit 5: marker list; bit 4: environment table
  uint8_t flags108 = 0;    // bit 0: tempo list; bit 6: end positions instead of lengths
  bool folderView = false; // the list shows a folder's launches
  bool midiOut = false;    // clicked events are played
  // Kept by the rows.
  int columnCellWidth = 0;  // the character width the columns were computed for
  int columns[kRowColumns] = {};
  int32_t clickedWords[2] = {0, 0};  // the first two words of the clicked event
  bool clickedSelected = false;      // the clicked event's state, mirrored for the list
  std::vector<int32_t> selectedObjects;  // the environment object list's selection
  int32_t renaming = -1;                 // the object whose name field is open
};

bool ShowsNames(const RowView& view);
bool HexDisplay(const RowView& view);
bool ShowsEndPositions(const RowView& view);
// The table the view's rows come from.
int RowTable(const RowView& view);

// The x of each field start, recomputed when the port's character width
// changed since the last row.
void ColumnPositions(RowView& view);

// A header text: fields of a title, "@" and a width byte in characters
// ("@@": one character), ended by "@" and 255.
void DrawHeaderText(int x, int y, const char* header);
void DrawListHeader(const RowView& view, int x, int y);

// Draws the row of a head cell or a continuation cell.
void FormatEventText(RowView& view, int x, int y, uint8_t* cell);
// The signature and symbol list's row; 0 when it does not handle the event.
int FormatSignatureRow(RowView& view, int x, int y, uint8_t* event);
void BarlineName(int kind, int x, int y, int width);
void MetaEventText(RowView& view, int x, int y, uint8_t* event);

// The texts the rows draw, also for the status lines.
std::string BarlineText(int kind);
std::string ClefName(int code);
// Two characters by the low 5 bits of a key signature's byte 5.
std::string KeyName(int code);
std::string MetaText(const RowView& view, const uint8_t* event);
std::string EndMarkText(bool hex);

// ---- Fields and clicks ---------------------------------------------------------------

enum class RowFieldKind : int {
  None,
  Lead,        // the 2-character column in front
  Position,
  Name,        // a launch's sequence name, a data block's text
  Track,
  Tempo,
  TempoTime,
  KeyName,     // the key of a drum-mapped note
  Channel,     // the status and channel field
  Program,
  Data1,       // note, controller or first byte
  Data2,       // velocity, value or second byte
  PitchBend,   // the 14-bit value
  Length,
  SignatureKey,
  SignatureMode,
  SysExByte,   // one data byte of a continuation cell
  SysExText,   // the text behind the bytes of the last cell
  ControllerName,  // a controller's number or name when a fader names it
};

struct RowField {
  RowFieldKind kind = RowFieldKind::None;
  uint8_t* event = nullptr;  // the head of the event
  uint8_t* cell = nullptr;   // the clicked cell
  int column = 0;            // first character and width
  int width = 0;
  int byte = 0;              // SysEx: the data byte's index from the event's first data byte
};

// The value a field shows and edits.
int32_t RowFieldValue(const RowView& view, const RowField& field);
// Gives the field's event the value (all or nothing through the value
// change); 1 when it changed.
int ApplyRowField(RowView& view, const RowField& field, int32_t value);

// The parameter-field editing of the window framework: it edits the field
// that a click found (typing, dragging, popups) and applies the values with
// ApplyRowField. Unset, a click only finds the field.
using RowFieldEditor = std::function<void(RowView& view, const RowField& field)>;
RowFieldEditor& RowFieldEditing();
// The field the last click found.
const RowField& LastRowField();

// Tries the fields of the clicked row from left to right; 1 when one took
// the click (clickCount and modifiers as the click had them).
int ClickEventField(RowView& view, uint8_t* cell, int mouseX, int clickCount, int modifiers);
int ClickSignatureField(RowView& view, uint8_t* event, int mouseX, int y);
// A click on a row: remembers and selects the event, plays it.
void ClickEventRow(RowView& view, uint8_t* cell, int mouseX, int modifiers);
// The audition's end: ticks of 10 ms after now, -1 for no timed end.
int32_t& AuditionEndTime();

// A click in the editing area of a SysEx continuation row: right of the
// middle adds a data byte, left of it removes one.
void SysExByteClick(RowView& view, uint8_t* cell, bool rightOfMiddle);

// The text field on a SysEx event's bytes from a byte on: the framework's
// text editing gives the confirmed text back (unset: nothing is edited).
using TextFieldEditor = std::function<bool(int x, int y, int maxLength, std::string& text)>;
TextFieldEditor& RowTextEditing();
int EditSysExText(RowView& view, int x, int y, uint8_t* cell, int byte);
// Reads / writes the data bytes of a SysEx event as text from a byte of the
// continuation cells on (bit 7 cleared when read, kept when written; no
// bytes added). The number of characters.
int SysExRowText(const uint8_t* cell, int start, char* buffer, int size);
int SetSysExRowText(uint8_t* cell, int start, const char* text);

// Renaming in the environment's object list.
void StartObjectRename(RowView& view, int x, int y, int32_t object);
int FinishObjectRename(RowView& view, const char* text);

// ---- Cables -------------------------------------------------------------------------

// The first channel strip fader (type 17) reached along the output cables
// (at most 10 hops; type 4 objects by the channel), or -1.
int32_t FollowCable(int32_t object, int channel);
// The fader that names a controller event's controller in a view showing
// names: where the track instrument's cable leads on the event's channel;
// -1 for other events, views without names, or no fader.
int32_t ControllerFader(const RowView& view, const uint8_t* event);
// The info text of such a controller: " =" and the fader's name for it.
std::string FaderControllerText(int32_t fader, const uint8_t* event);
// The object itself when it is an instrument with named programs (type 18),
// else the first one within two output-cable hops, or -1.
int32_t NamedInstrumentOf(int32_t object);
struct EditorInstrument {
  int32_t named = -1;  // the type-18 object within three hops, or -1
  int channel = 255;   // the MIDI channel of the last instrument passed (255: none)
};
// For the instrument of a sequence (or a track list, or the record track).
EditorInstrument EditorNamedInstrument(int32_t instrument);
// The instrument of the track a sequence is launched on, or -1.
int32_t SeqTrackInstrument(int32_t sequence);
// The name of a key of a drum-mapped instrument (type 5; the 10 characters
// of its note table entry, padded to 13), and a name given to it (cut to 10);
// false when the object is no mapped instrument or the key's entry would lie
// past its end.
bool MappedKeyName(int32_t instrument, int key, std::string* out);
bool SetMappedKeyName(int32_t instrument, int key, const std::string& name);

// ---- Small helpers --------------------------------------------------------------------

// Makes the environment table reach an object number, new entries naming
// the table's empty entry; 1 (and the memory-shortage flag set) when memory
// runs out.
int GrowEnvTable(int32_t number);
// Sets the first-pass flag, raises the depth, calls back, sets the second-pass
// flag, calls back again, clears it and lowers the depth.
void RunTwoPasses(const std::function<void(void*)>& callback, void* data, int& depth, bool& secondPass,
                  bool& firstPass);
int32_t EnvObjectNumber(const uint8_t* object);
// A 14-bit value: the high 7 bits in the byte before, the low 7 in the byte.
int Get14Bit(const uint8_t* low);
void Set14Bit(uint8_t* low, int value);
// Fills a rectangle of the list unless the clip rejects it; 1 when drawn.
int FillListRect(int x, int y, int width, int height);
