// The sequence parameter box at the left of the arrange and editor windows:
// it shows the playback parameters of the selected launches (or of the
// window's sequence), summarising several launches (a parameter they differ
// on shows neutral and is flagged), and changes them for every selected
// launch at once through the value change, undoably. With no launch
// selected it shows and edits the defaults new launches get.
#pragma once

#include <cstdint>
#include <string>

struct EditorWindow;

constexpr int kParamRowCount = 7;
struct ParamRow {
  const char* label;
  int code;  // value-change code; bit 0x100: the value is absolute
};
const ParamRow& ParamRowAt(int row);

// Differs bits.
enum : uint16_t {
  kDiffQuantize = 0x01,
  kDiffLoop = 0x02,
  kDiffTranspose = 0x04,
  kDiffVelocity = 0x08,
  kDiffGate = 0x10,
  kDiffDynamics = 0x20,
  kDiffDelay = 0x40,
  kDiffRegion = 0x8000,
};

// The box record: the first 28 bytes are kept in a folder's header at 90
// (with the count at 118) for the folder's selected launches.
struct BoxRecord {
  int32_t quantize = 0;     // the sequence's quantize (its short at 60)
  int32_t words[3] = {};    // the sequence's words at 64, 68, 72
  int16_t short76 = 0;      // the sequence's short at 76
  int16_t delay = 0;        // the sequence's delay (short at 70), a region's own
  uint8_t flags = 0;        // launch byte 4
  uint8_t byte7 = 0;        // launch byte 5 with bit 3 of the sequence's byte 67
  uint32_t params = 0x80000000u;  // launch bytes 18..21: velocity, transposition, dynamics, gate
  int16_t short22 = 0;      // the launch's short at 22
  int32_t sequence = 0;     // the launched sequence, 0 for regions
  uint16_t differs = 0;
  int16_t count = 0;        // selected launches summarised

  int Velocity() const { return static_cast<int8_t>(params & 0xFF); }
  int Transpose() const { return static_cast<int8_t>((params >> 8) & 0xFF); }
  int Dynamics() const { return (params >> 16) & 0x0F; }
  int Gate() const { return (params >> 24) & 0x0F; }
  bool Loop() const { return (byte7 & 0x02) != 0; }
};
constexpr int kBoxFolderOffset = 90;
constexpr int kBoxCountOffset = 118;

// The extended box: parameters of a plain sequence.
struct ExtendedBox {
  int16_t short94 = 0;
  int32_t int102 = 0;
  int16_t short90 = 0;  // limited to -3840..3840
  int16_t short116 = 0;
  uint8_t byte106 = 0, byte107 = 0;
  bool Any() const { return short94 || int102 || short90 || short116 || byte106 || byte107; }
};

BoxRecord& ParamBox();
ExtendedBox& ExtendedParamBox();
// The record and count used with no launch selected; new launches take
// their flags and parameters.
BoxRecord& DefaultBoxRecord();

// Refills the box from a folder's selected launches (sequence -1: the
// current window's). For a plain sequence its launch in its parent, count 1.
BoxRecord* CollectLaunchParams(int32_t sequence, uint8_t* launch);
// Fills the box from one launch; 2 when the extended box was filled from
// its sequence, else `first`.
int CopyLaunchParams(BoxRecord& box, const uint8_t* launch, int first);
void SetExtendedBox(const uint8_t* sequence);
// to = true: the folder's header record into the box, else the box into
// the folder (only for the folder the box shows).
void SyncBoxWithFolder(bool toBox, int32_t folder);
bool& BoxChanged();

// The value a row shows (the delay row: ten times what is drawn).
int32_t ParamRowValue(const BoxRecord& box, int row);
// Changes a row for the selected launches of the folder; the value the
// field shows after it.
int32_t ChangeParamValue(int row, int code, int32_t folder, int32_t value, int32_t old);
// The edit of a row (modifiers 4 or 8: absolute); the value the field shows.
int32_t EditParamRow(int32_t value, int row, int modifiers);
void SelectParamRow(EditorWindow& window, int row);
int CurrentParamRow(const EditorWindow& window);

// Row hooks: the transposition popup's item n sets -12 n; the delay row
// keeps ten times the value its field shows.
int32_t TransposeItemValue(int item);
int32_t DelayFieldToStored(int32_t shown);

// The long row list of the editor windows other than the arrange: the seven
// rows, then the six extended parameters of the shown sequence (shown, not
// edited here).
constexpr int kLongParamRowCount = 13;
const char* LongParamRowLabel(int row);
int32_t ExtendedRowValue(const ExtendedBox& box, int row);
std::string LongParamRowText(const BoxRecord& box, const ExtendedBox& extended, int row);
// The transposition popup's items (octave steps from +48 down to -48) and
// the value of an item.
constexpr int kTransposeItems = 9;
std::string TransposeItemText(int item);
int32_t TransposeItemChoice(int item);

// Drawing through the port.
std::string BoxHeaderText(const BoxRecord& box);
std::string ParamRowText(const BoxRecord& box, int row, bool fractions);
void DrawBoxHeader(int x, int y, const BoxRecord& box);
void DrawParamList(int x, int y, const BoxRecord& box);
void DrawLongParamList(int x, int y, const BoxRecord& box, const ExtendedBox& extended);
// Where the box is drawn, and its redraw (flags bit 0: the header only).
struct ParamBoxPlace {
  int x = 0, y = 0, rowHeight = 16;
};
ParamBoxPlace& ParamBoxPosition();
void RedrawParamBox(int flags);

// Update 1030 for the current window's sequence (-4 without one).
void PostCurrentWindowChange(int code);
