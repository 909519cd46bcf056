// Text editing through a small set of text-edit calls: a field is a plain
// EDIT control, child of the current port's window, that takes its font
// from the output-font cache and hands Return and the editing keys to the
// window that owns the edit.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

typedef HWND TEField;

#pragma pack(push, 2)
struct TEStyleRec {
  int16_t font = 0;    // font number (plain fields: 0)
  uint8_t face = 0;    // 1 bold, 2 italic, 4 underline
  uint8_t filler = 0;
  int16_t size = 0;    // plain fields: the font's height in pixels
  uint16_t red = 0, green = 0, blue = 0;  // 8-bit values in the high byte
};
#pragma pack(pop)
static_assert(sizeof(TEStyleRec) == 12, "TEStyleRec is stored in 12 bytes");

constexpr int kTETextBuffer = 10240;
constexpr int kTELineHeight = 16;
constexpr int kTEStyleKindRich = 22;
constexpr int kTEStyleKindPlain = 21;
// TESetStyle mode bits.
constexpr int kTEFont = 1, kTEFace = 2, kTESize = 4, kTEColor = 8, kTEAll = 15, kTEToggleFace = 0x20;

// What the windows above the platform layer do with a field's keys.
struct TEFieldHooks {
  bool (*editActive)() = nullptr;             // a text-field edit of the framework is running
  void (*commitFrontEdit)() = nullptr;        // the owning window finishes the edit (Return)
  void (*frontTextWindowKey)() = nullptr;     // the front text window takes the translated key
  int32_t (*editKey)(int key, bool released) = nullptr;  // 0 consumes the key
};
TEFieldHooks& TEHooks();
// Raised by every Return that ends a field.
int32_t& TEEndedFieldCount();
// ORed into the style of the next field made, then cleared.
DWORD& TEExtraCreateStyle();

TEField TECreate(const RECT* rect, DWORD style);
TEField TENew(const RECT* rect);
TEField TENewField(const RECT* rect, const TEStyleRec* style, int alignment);
void TEDispose(TEField field);
void TESetText(const char* text, int32_t length, TEField field);
// A field is a plain EDIT control when its style has ES_AUTOHSCROLL, else a
// rich text window (its text and formats kept in the stored form).
// The field's text in the shared buffer, reached through one more pointer.
// A text longer than the buffer holds comes back cut to 10239 characters
// with *cut set: it must not be taken as the field's text.
char** TEGetText(TEField field, bool* cut = nullptr);
void TEDelete(TEField field);
void TECut(TEField field);
void TECopy(TEField field);
void TEPaste(TEField field);
void TESetViewRect(const RECT* rect, TEField field);
int32_t TEGetHeight(int32_t endLine, int32_t startLine, TEField field);
void TEGetStyle(TEStyleRec* style, int16_t* lineHeight, int16_t* ascent, TEField field);
void TESetStyle(int mode, const TEStyleRec* style, TEField field);
void TESetSelect(int32_t start, int32_t end, TEField field);
void TESelectAll(TEField field);
void TEActivate(TEField field);
void TEClick(POINT point, bool extend, TEField field);
void TEStyleDataSize(TEField field, int32_t* size, int32_t* kind);
// Rich fields only: the stored form out of the field (its size, as
// TEStyleDataSize gives) or into it (the bytes read).
int32_t TEGetStyleData(TEField field, char* buffer, int32_t size);
int32_t TESetStyleData(TEField field, const char* data, int32_t size);
// Rich fields only: laid out anew down to the parent's client height.
void TESetRichViewRect(const RECT* rect, TEField field);
// Whether a new rich field shows its toolbar: set false by a window whose
// view has no toolbar (shown when there is no view).
bool& TERichToolbarWantedFlag();
bool TERichToolbarWanted();
bool IsEditField(HWND window);
int TEJustOf(DWORD style);
// The rectangle widened for the control's alignment (centre 3 each side,
// right 6 to the left, else 6 to the right).
void TEAdjustRect(RECT* rect, DWORD style);
