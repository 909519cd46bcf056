// The mouse and the keys on the current field: a click dispatches by kind to
// buttons, popups, drags, scroll-bar steps or a slider; Return, +, - and the
// digits act on the current field. Every change ends in EditParamValueEx.
#pragma once

#include <cstdint>

#include "kestrom/shell/PortState.h"

struct ParamDesc;

// Modifier flags of the platform (ModifierFlags()).
constexpr int16_t kModCoarse = 8;
constexpr int16_t kModFine = 0x10;
constexpr int16_t kModNotForFields = 0x20;

// Interaction state.
bool& OnBarFlag();
bool& CharacterFieldFlag();
// Set while a value is dragged.
bool& ValueDragging();
// 2 or 3 while a scroll bar's page or line step is drawn pressed.
int16_t& PressedScrollPart();
// Dragging of values is enabled (a preference).
bool& DragEnabled();
// The typing accumulator.
struct TypingState {
  int32_t value = 0;
  bool negative = false;
  int16_t timeout = 0;  // milliseconds left at `stamp`; runs down as time passes
  uint32_t stamp = 0;
};
TypingState& Typing();
// What is left of the typing timeout now.
int TypingTimeLeft();
// Set while a text is edited in a field: keys go to the text.
bool& TextBeingEdited();
// The menu row a click chose last.
void*& ChosenRow();
// The last InlineField.
struct InlineFieldRecord {
  int16_t width = 0;
  void* field = nullptr;
  void* data = nullptr;
  int16_t x = 0;
};
InlineFieldRecord& LastInlineField();

// The popups and handlers of other parts the interaction calls.
struct FieldInputServices {
  // The popup menu of a text row; the list-field popup; the double-click
  // handler of texts; the window-follow routine of scroll bars (axis 0
  // vertical, 1 horizontal); the auto-scroll of a view while a bar is dragged.
  void (*popupParamMenu)(void* row, int x, int y, void* data) = nullptr;
  void (*listFieldPopup)(ParamDesc* field, int x, int y, void* data) = nullptr;
  int (*doubleClick)(void* field, void* data) = nullptr;
  void (*followWindow)(int axis) = nullptr;
  void (*autoScroll)(void* view) = nullptr;
};
FieldInputServices& FieldInput();

int FieldClick();
int InlineField(int dx, int dy, int w, int h, void* field, void* data, ChangeCallback changeCb, int font);
int InlineFieldPlain(int dx, int dy, int w, int h, void* field, void* data);
// 0 used, -1 refused by the window's key hook, -2 not for the fields.
int FieldKey(int key);
int32_t DigitEntry(int digit);
int FieldStepKey(int key);
int ScrollFieldStep(int zone);
void DragFieldValue();
void TrackSlider();

bool MouseInField();
bool MouseInFieldInclusive();
bool FieldDisabled(const void* field);
bool FieldHasPopup(void* field);
bool FieldDraggable(void* field);
void ClassifyField(void* field);
bool MouseOnBar(void* field);

int ViewContentWidth();
int ViewContentHeight();
int VScrollThumbTop(ParamDesc* bar, int fieldHeight);
int HScrollThumbLeft(ParamDesc* bar, int fieldWidth);
// The arrow size of scroll-bar fields.
constexpr int kScrollArrow = 16;
