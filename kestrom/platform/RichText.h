// Rich text windows: a container child window holding a rich edit control
// and a formatting toolbar (bold, italic, underline, three alignments, a
// colour button, the font face and point size boxes). The song keeps a
// styled text in its stored form: the RTF stream, one padding byte when its
// length is odd, and a 28-byte trailer with the background colour.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

constexpr int kRichEditId = 51000;
constexpr int kRichToolbarId = 311;
constexpr int kRichFontComboId = 51007;
constexpr int kRichSizeComboId = 51008;
constexpr int kRichCmdBold = 51001, kRichCmdItalic = 51002, kRichCmdUnderline = 51003;
constexpr int kRichCmdLeft = 51004, kRichCmdCentre = 51005, kRichCmdRight = 51006;
constexpr int kRichCmdColour = 51009;
constexpr int kRichSizeCount = 16;
constexpr int32_t kRichTrailerSize = 28;
constexpr int32_t kRichTrailerTag = 918377;  // 0x000E0369
constexpr int kRichFormatBytes = 96;

// The point sizes of the size box.
extern const int kRichPointSizes[kRichSizeCount];

struct RichTextRecord {
  HWND container = nullptr;
  HWND edit = nullptr;
  HWND toolbar = nullptr;
  HWND fontCombo = nullptr;
  HWND sizeCombo = nullptr;
  HWND parent = nullptr;
  int32_t toolbarShown = 0;
  int32_t keyMode = 0;  // 1: keys go to the text, 0: they are forwarded to the parent
  RECT last{};
};

// Every flag is 0 or 1. Readers and writers refuse a record whose size is not 96.
struct RichFormat {
  int32_t size = kRichFormatBytes;
  int32_t fontIndex = 0;  // in the font box; 0 when the face is not listed
  int32_t sizeIndex = 0;  // in kRichPointSizes; 16 when the size is not there
  int32_t textColour = 0;
  int32_t backColour = 0;
  int32_t bold = 0, italic = 0, underline = 0;
  int32_t alignLeft = 0, alignRight = 0, alignCentre = 0;
  int32_t superscript = 0, subscript = 0, strikeOut = 0;
  int32_t toolbarShown = 0, keyMode = 0;
  int32_t reserved[8] = {};
};
static_assert(sizeof(RichFormat) == kRichFormatBytes, "a rich format record is 96 bytes");

// Called when the selection of a rich text window changed (the front text
// window brings its field up to date).
using RichSelectionHook = void (*)(HWND window);
RichSelectionHook& RichTextSelectionHook();

HWND NewRichTextWindow(HWND parent, int left, int top, int right, int bottom, int toolbar);
int DisposeRichTextWindow(HWND window);
void LayoutRichText(HWND window, const RECT* rect, int onlyIfChanged);
void ShowRichToolbar(HWND window, int show);
void SetRichKeyMode(HWND window, int mode);
int32_t RichGetPlainText(HWND window, char* buffer, int32_t size);
int32_t RichSetPlainText(HWND window, const char* text, int32_t length);
// The size of the stored form; with a buffer it is written there as well.
int32_t RichGetStoredForm(HWND window, char* buffer, int32_t size);
// Bytes read (+ 28 when a trailer was recognised).
int32_t RichSetStoredForm(HWND window, const char* data, int32_t size);
// format 1 plain text, 2 RTF; -1 for a bad window or empty data.
int32_t RichStreamOut(HWND window, char* buffer, int32_t size, int format);
int32_t RichStreamIn(HWND window, const char* data, int32_t length, int format);
int RichGetFormat(HWND window, RichFormat* format);
int RichSetFormat(HWND window, const RichFormat* format);
void RichSetSelection(HWND window, int32_t start, int32_t end);
void ActivateRichText(HWND window);
void RichUndo(HWND window);
void RichRedo(HWND window);
void RichCut(HWND window);
void RichCopy(HWND window);
void RichPaste(HWND window);
void RichClear(HWND window);
void RichUpdateToolbar(HWND window);
bool IsRichTextWindow(HWND window);
// The record of a rich text window, or null.
RichTextRecord* RichRecordOf(HWND window);
// The face names of the font box (shared while a rich text window exists).
int RichFontCount();
const char* RichFontName(int index);
