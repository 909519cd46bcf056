// Object lists: how every window of the sequencer describes its contents, as
// a tree of small records (groups, arrays, placements, switches, views and
// leaves) that say where each element lies, which data record it shows and
// how it is drawn. One walker visits the tree for every purpose by calling
// two exchangeable drawers, a node drawer for compound objects and a leaf
// drawer for leaves: drawing, partial redraw, the redraw of the fields that
// show a piece of memory, hit testing, navigation and lookup are all that
// walk with other drawers.
//
// Records keep the order and meaning of the program's 18-byte records with
// native pointers; the children of a group are records of this type one
// after the other, and an inline item is the record right after its array.
#pragma once

#include <cstdint>

#include "kestrom/shell/PortState.h"

struct ParamDesc;
struct ObjectRec;

typedef void (*ObjectDrawer)(void* object, int x, int y, void* data);
typedef void (*ObjectFunction)(void* object, int x, int y, void* data);

// Object flags.
constexpr uint16_t kObjHidden = 0x8000;
constexpr uint16_t kObjCompound = 0x80;
constexpr uint16_t kObjAbsoluteData = 0x40;
constexpr uint16_t kObjAbsolutePosition = 0x20;
constexpr uint16_t kObjNoGeometry = 0x10;
constexpr uint16_t kObjDisabled = 0x4000;
constexpr uint16_t kObjOutOfHits = 0x6000;
constexpr uint16_t kLeafValue = 0x10;
constexpr uint16_t kLeafClickable = 0x08;
constexpr uint16_t kLeafErase = 0x1000;
constexpr uint16_t kLeafFrame = 0x800;
constexpr uint16_t kLeafHighlighted = 0x100;
constexpr uint16_t kLeafHover = 0x4000;

// Compound kinds (low byte & 0x9F).
constexpr int kPlacement = 0x80;
constexpr int kVisibleGroup = 0x81;
constexpr int kHArray = 0x82;
constexpr int kVArray = 0x83;
constexpr int kView = 0x84;
constexpr int kGroup = 0x85;
constexpr int kShadow = 0x86;
constexpr int kCustomGroup = 0x90;
constexpr int kCallbackScope = 0x91;
constexpr int kDataPlacement = 0x92;
constexpr int kListObject1 = 0x93;
constexpr int kListObject2 = 0x94;
constexpr int kDataPlacement2 = 0x95;
constexpr int kPair = 0x96;
constexpr int kViewSwitch = 0x97;
constexpr int kListObject3 = 0x98;
constexpr int kValueSwitch = 0x99;

// Fixed leaf kinds (low byte & 0xDF).
constexpr int kLeafText = 0;
constexpr int kLeafBoxedText = 1;
constexpr int kLeafBitmap = 2;
constexpr int kLeafDataText = 3;
constexpr int kLeafFill = 8;
constexpr int kLeafTextRow = 9;
constexpr int kLeafMenuRow = 10;
constexpr int kLeafFunction = 11;
constexpr int kLeafPicture = 12;

// The view record behind a view object (kind 0x84, its child): size, insets,
// rulers and scroll state.
struct ViewRec {
  int16_t width = 0, height = 0;
  int16_t insetX = 0, insetY = 0;
  uint16_t options = 0;  // 0x800: rulers
  int16_t rulerWidth = 0, rulerHeight = 0;
  uint16_t kind = 0;     // 0x1010: the full-page kind
  int32_t vTotal = 0, hTotal = 0;
  int16_t vThumb = 0, hThumb = 0;
  int32_t vPosition = 0, hPosition = 0;
};
constexpr uint16_t kViewFullPage = 0x1010;

struct ObjectRec {
  uint16_t flags = 0;
  // Compound: the child, the first of its children, or an array's item.
  // Leaf kind 2: the image rows. Kind 0x99: the field descriptor.
  void* child = nullptr;
  // Compound: added to the data pointer handed down, or the data pointer
  // itself with kObjAbsoluteData.
  intptr_t data = 0;
  int16_t x = 0, y = 0;
  int16_t width = 0, height = 0;  // 0: inherited (and written back)
  // Groups: the child count (below 1: counted once) and background style.
  // Arrays: background, item count (computed), pitch, data step, drawn size.
  int16_t count = 0;
  int16_t background = 0;
  int16_t pitch = 0;
  int16_t step = 0;
  int16_t itemSize = 0;
  // Visible groups: the size of the data block they show.
  int32_t dataSize = 0;
  // Leaf texts (kinds 0, 1, 9, 10; a text id is resolved in place).
  const char* text = nullptr;
  // Kind 1 flags, kind 9 and 10 flags word, kind 12 style byte, the option
  // byte of pairs and view switches.
  uint16_t leafFlags = 0;
  // Kind 1 box style, kind 2 offset, kind 8 fill style, kind 12 picture.
  int16_t leafStyle = 0;
  // Kind 11 and custom groups: the function; kind 12 the shape or text.
  ObjectFunction function = nullptr;
  void* shape = nullptr;
  // Clickable leaves: called with the data pointer when clicked.
  void (*click)(void* data) = nullptr;
  // Pairs and view switches: the object list drawn after the child.
  void* list = nullptr;
  // Callback scopes.
  ChangeCallback changeFn = nullptr;
  SelectCallback selectFn = nullptr;
  // Value switches: the object arrays and their counts, by value.
  ObjectRec** arrays = nullptr;
  const uint8_t* counts = nullptr;
};

// Flags of the redraw flags word.
constexpr uint16_t kRedrawBackgrounds = 1;
constexpr uint16_t kRedrawScrollBars = 0x1000;

uint16_t Flags(const void* object);
int CompoundKind(const void* object);
int LeafKind(const void* object);

// ---- Pass state -----------------------------------------------------------------

ObjectDrawer& NodeDrawer();
ObjectDrawer& LeafDrawer();
void*& TargetObject();
uint16_t& RedrawFlags();
// The platform's redraw suspension: a signed flag and what stays excepted.
struct RedrawSuspension {
  int8_t flag = 0;
  void* list = nullptr;
  void* field = nullptr;
};
RedrawSuspension& Suspension();
// Hidden objects are drawn too.
bool& ShowHiddenObjects();

// The drawers of other parts: views, the three list objects, menu-row marks,
// key texts of command rows, scroll-bar updates, shapes.
struct ObjectServices {
  ObjectDrawer viewDrawer = nullptr;
  ObjectDrawer listDrawers[3] = {nullptr, nullptr, nullptr};
  // The key command bound to a command row, or null.
  const char* (*commandKeyText)(uint16_t command) = nullptr;
  // Calls a command's handler with a command word (0x100 enabled?, 0x200 checked?).
  int32_t (*commandHandler)(uint16_t word) = nullptr;
  void (*updateScrollBars)(void* view) = nullptr;
  void (*drawShape)(const void* shape, int x, int y, int w, int h, int state) = nullptr;
};
ObjectServices& Objects();

// ---- Walk and drawing -----------------------------------------------------------

void DrawObjectNode(void* object, int x, int y, void* data);
void DrawObject(void* object, int x, int y, void* data);
typedef void (*ObjectArrayFunction)(void** list, int x, int y, void* data);
void DrawObjectArray(void** list, int x, int y, void* data, intptr_t count, int mode, ObjectDrawer node,
                     ObjectDrawer leaf);
void DrawObjectTree(void** list, int x, int y, void* data, intptr_t count);
void DrawWindowObjects(ObjectDrawer node, ObjectDrawer leaf, int mode);
void DrawWindowObjectsClipped(ObjectDrawer node, ObjectDrawer leaf, int mode);
// Set: SetPortObjects keeps the next undo label.
bool& KeepUndoLabel();
void SetPortObjects(void* list);
void SetPortObjectsData(void* list, void* data);
// Called by the platform layer when a window's handler starts: the port
// takes the window's clip and object list.
void PortWindowEntered(const RECT* clip);

// The geometry step of the node drawer: the position, size and data of a
// compound object from its parent's (false for a hidden object).
struct ObjectPlace {
  int x, y, w, h;
  void* data;
};
bool PlaceCompound(ObjectRec* o, int x, int y, void* data, ObjectPlace* out);
// The item object of an array or custom group.
ObjectRec* ItemOf(ObjectRec* o);
// The children of a group, counted once when the count is below 1.
int GroupCount(ObjectRec* group);

// ---- Redraw ---------------------------------------------------------------------

void RedrawView(uint16_t flags);
void RedrawViewFlags(uint16_t flags, void* object);
void DrawView(void* object);
void DrawObjectNow(void* object);
void RedrawCurrentGroup();
void RedrawCurrentGroupQuiet();
void RedrawRect(int x, int y, int w, int h, int mode, int inset);
void RedrawGroupArea();
void RedrawWindowObjects();
void RedrawDataRange(void* address, const void* base, int32_t length);
void RedrawFieldsInRange(void* address, int32_t length);
void SetObjectFlags(void* object, int set, uint16_t bits, uint16_t mask, uint16_t value);

// One entry of an object description list: an id and the next entry.
struct ObjectSpec {
  uint16_t id = 0;
  ObjectSpec* next = nullptr;
};
ObjectSpec* FindObjectSpec(ObjectSpec* list, uint16_t id, uint16_t mask);

// The hover pass of the periodic step.
void HoverPass();
// The hover candidate of the last hover pass (null: none) and its value.
void*& HoverCandidate();
