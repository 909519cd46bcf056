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
  kParamText = 3,        // a line of text 200 pixels wide
  kParamButton = 12,
  kParamNamed = 16,      // a value with a name for each value: a popup
  kParamPageObject = 18, // fixes the top of the page
  kParamFlag = 81,       // a check box; an owner-drawn button when its text starts with "{"
  kParamEntry = 100,     // a text entry
  kParamRadio = 101,     // one radio button per name
  kParamGroup = 0x80,
  kParamSwitch = 0x99,   // the child at the value's index shows, the others are hidden
};

// Group flags: with both bits the contents are disabled; hidden contents.
constexpr uint16_t kParamGroupDisable = 0x4080;
constexpr uint16_t kParamGroupHidden = 0x8000;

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
  std::vector<ParamField*> children;         // groups and switches
};

// The settings list: the pages from first to last with their names, the
// page number the list shows now, and the fields.
struct ParamList {
  int16_t firstPage = 0, lastPage = 0;
  std::vector<const char*> pageNames;
  int16_t currentPage = 0;
  int16_t pageTop = 0;  // the bottom of the page object: controls sit relative to it
  std::vector<ParamField*> fields;
  void* data = nullptr;
};

constexpr int kParamControlsPerPage = 256;

struct ParamPage {
  ParamField* fields[kParamControlsPerPage] = {};
  int16_t xs[kParamControlsPerPage] = {}, ys[kParamControlsPerPage] = {};
  int16_t radioIndex[kParamControlsPerPage] = {};
  int16_t page = 0;
  ParamList* list = nullptr;
  TemplateDialog* dialog = nullptr;
  HWND window = nullptr;
  int controls = 0;    // made; more than 256 are not made
  int refused = 0;     // fields left without a control
};

// Options: 0x400 one sheet for the list (an open one is switched to the
// current page instead; other sheets are closed first), 4 x and y relative
// to the current window, 8 centred in the work area of (x, y).
constexpr int kParamSingleSheet = 0x400, kParamRelative = 4, kParamCentred = 8;
// The sheet's window, null when nothing could be shown.
HWND OpenParamDialog(const char* title, ParamList* list, int x, int y, int width, int height, int options);
INT_PTR ParamItemCallback(int operation, void* page, int id, INT_PTR value);
// Brings every control of the open sheets up to date with its field:
// shown, enabled and its value.
void RefreshParamDialog();
// The pages of the sheet open for a list (null: none).
PropertySheetDialog* ParamSheetOf(const ParamList* list);
