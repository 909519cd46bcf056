// Settings pages shown as modeless property sheets: a list of fields bound
// to the settings (labels, buttons, flags, named values, text entries,
// radio groups, groups that disable or hide their contents and switched
// groups that show one alternative) becomes one built dialog per page, one
// standard control per field, placed where the field lies on the page. The
// controls hold no values: the item callback reads and writes the fields.
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/Types.h"

class TemplateDialog;
class PropertySheetDialog;

enum ParamFieldKind : int16_t {
  kParamLabel = 0,
  kParamBox = 1,         // a framed box with its text
  kParamText = 3,        // a line of text 200 pixels wide; the title of a frame it lies on
  kParamButton = 12,
  kParamNamed = 16,      // a value with a name for each value: a popup
  kParamPageObject = 18, // fixes the top of the page
  kParamFlag = 81,       // a check box; an owner-drawn button when its text starts with "{"
  kParamValueField = 84, // stands for the field it wraps (`inner`), which decides the control
  kParamEntry = 100,     // a text entry
  kParamRadio = 101,     // one radio button per name
  kParamCustom = 102,    // drawn by the field: with a click procedure an owner-drawn list box
  kParamGroup = 0x80,
  kParamFrame = 0x81,    // a frame; with kParamFrameTitled the next text on it is its title
  kParamSwitch = 0x99,   // the child at the value's index shows, the others are hidden
};

// Group flags: with both bits the contents are disabled; hidden contents.
constexpr uint16_t kParamGroupDisable = 0x4080;
constexpr uint16_t kParamGroupHidden = 0x8000;
// A label's frame styles; a frame that takes the text on it as a group box.
constexpr uint16_t kParamLabelWhite = 0x1000, kParamLabelFrame = 0x800;
constexpr uint16_t kParamFrameTitled = 0x8000;
// A box's alignment bits.
constexpr uint8_t kParamAlignLeft = 8, kParamAlignRight = 0x40;

// The objects a sheet is opened with: the settings list itself, the
// standard wrapper around a procedure and call objects, told apart by their
// type word.
constexpr uint16_t kParamWrapperType = 144, kParamCallType = 146, kParamProcRecordType = 224;
struct ParamObject {
  uint16_t type = 0;
};
struct ParamWrapper : ParamObject {
  ParamWrapper() { type = kParamWrapperType; }
  const ParamObject* procedure = nullptr;
};
// A procedure with the value it runs with and its text.
struct ParamCallObject : ParamObject {
  const char* text = nullptr;
  void (*procedure)(int32_t value, void* data) = nullptr;
  int32_t value = 0;
};
void MakeCallObject(ParamCallObject* record, const char* text, void (*procedure)(int32_t, void*), int32_t value);

struct ParamField {
  ParamFieldKind kind = kParamLabel;
  int16_t x = 0, y = 0, width = 0, height = 0;
  const char* text = nullptr;
  int32_t* value = nullptr;                  // flags, named values, radio groups, switches
  int32_t minimum = 0, maximum = 0;
  std::vector<const char*> names;            // named values and radio groups
  char* entry = nullptr;                     // a text entry's text and its room
  int entryLimit = 0;
  bool inverted = false;                     // a flag shows the opposite of its value
  bool defaultButton = false;
  uint16_t flags = 0;                        // groups
  int16_t page = -1;                         // the page number it is on (-1: every page)
  void (*run)(ParamField* field, void* data) = nullptr;  // a button's procedure; after a change
  const ParamCallObject* call = nullptr;     // a button's call object (run with its value)
  std::vector<ParamField*> children;         // groups and switches
  uint8_t align = 0;                         // boxes
  int16_t frameCode = 0;                     // boxes: the frame they draw
  ParamField* inner = nullptr;               // the field a value field wraps
  // Fields that draw themselves (into the control's cell, greyed when
  // disabled) and edit themselves on a click (at the point in the cell, 1 or
  // 2 clicks); the cell is the control less 3 pixels each way.
  void (*draw)(const ParamField* field, HDC dc, const RECT& cell, bool disabled) = nullptr;
  void (*click)(ParamField* field, POINT at, const RECT& cell, int clicks, void* data) = nullptr;
};

// The settings list: the pages from first to last with their names, the
// page number the list shows now, and the fields.
struct ParamList : ParamObject {
  int16_t firstPage = 0, lastPage = 0;
  std::vector<const char*> pageNames;
  int16_t currentPage = 0;
  int16_t pageTop = 0;  // the bottom of the page object: controls sit relative to it
  std::vector<ParamField*> fields;
  void* data = nullptr;
};

constexpr int kParamControlsPerPage = 256;

// What a sheet was opened with: its procedure (the list, or a wrapper
// around it) and data, and the dialog's size.
struct ParamProcRecord {
  uint16_t type = kParamProcRecordType;
  const ParamObject* procedure = nullptr;
  void* data = nullptr;
  int16_t zero[2] = {0, 0};
  int16_t width = 0, height = 0;
};

struct ParamPage {
  ParamField* fields[kParamControlsPerPage] = {};
  int16_t xs[kParamControlsPerPage] = {}, ys[kParamControlsPerPage] = {};
  int16_t radioIndex[kParamControlsPerPage] = {};
  int16_t page = 0;
  ParamList* list = nullptr;
  TemplateDialog* dialog = nullptr;
  HWND window = nullptr;
  ParamProcRecord record;
  int controls = 0;    // made; more than 256 are not made
  int refused = 0;     // fields left without a control
};

// Options: 0x400 one sheet for the list (an open one is switched to the
// current page instead; other sheets are closed first), 4 x and y relative
// to the current window, 8 centred in the work area of (x, y), 1 the list
// wrapped in the standard wrapper.
constexpr int kParamSingleSheet = 0x400, kParamRelative = 4, kParamCentred = 8, kParamWrap = 1;
// The sheet's window, null when nothing could be shown.
HWND OpenParamDialog(const char* title, ParamList* list, int x, int y, int width, int height, int options);
INT_PTR ParamItemCallback(int operation, void* page, int id, INT_PTR value);
// Brings every control of the open sheets up to date with its field:
// shown, enabled and its value.
void RefreshParamDialog();
// Whether `procedure` is the page's own or reached from it through wrappers.
bool IsSameParamDialog(const ParamPage* page, const ParamObject* procedure);
// The field a control stands for (a value field's wrapped field).
const ParamField* ControlField(const ParamField* field);
// The pages of the sheet open for a list (null: none).
PropertySheetDialog* ParamSheetOf(const ParamList* list);
