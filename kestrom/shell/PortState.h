// The current drawing port of the object framework: one record that holds
// the clip rectangle, the object list and view being drawn, the current
// parameter field with its place and size, the callbacks of the field
// machinery and the colour records. Every drawing routine that changes it
// for a nested pass saves it whole and puts it back. Beside it: the clip
// arithmetic that turns the port clip into the device clip of the current
// window, and the small drawing and timing helpers the framework uses.
#pragma once

#include <cstdint>

#include "kestrom/platform/DrawingPort.h"

// (new value, old value, pre-change answer). A change callback whose top bit
// is set (MakePreCheck) is asked before a click instead (FieldClick).
typedef int32_t (*ChangeCallback)(int32_t value, int32_t old, int32_t pre);
struct PortState;
typedef int32_t (*SelectCallback)(PortState* port);
// (0, 0, phase): called around clicks and edits; nonzero refuses an edit.
typedef int32_t (*EditHook)(int32_t a, int32_t b, int32_t phase);

// Pass codes of drawMode.
constexpr int16_t kPassPlain = 0;
constexpr int16_t kPassWindowSetUp = 2;
constexpr int16_t kPassLocate = 3;
constexpr int16_t kPassRedraw = 4;
constexpr int16_t kPassFull = 7;
constexpr int16_t kPassUpdate = 0x100;
constexpr int16_t kPassHitTest = 0x302;
constexpr int16_t kPassDataRedraw = 0x403;

constexpr int32_t kWholeWindowClip = 32000;

struct PortState {
  int32_t clipLeft = 0, clipTop = 0, clipRight = kWholeWindowClip, clipBottom = kWholeWindowClip;
  void* fieldData = nullptr;       // the data record the current field's value offset applies to
  void* groupData = nullptr;       // of the group or array being drawn
  void* currentField = nullptr;
  void* currentGroup = nullptr;
  void* absoluteObject = nullptr;  // the last compound object with an absolute data pointer
  void* currentSwitch = nullptr;   // the view switch (0x97) being drawn
  void* currentView = nullptr;     // the view (0x84) being drawn or in use
  ChangeCallback changeCallback = nullptr;
  SelectCallback selectCallback = nullptr;
  int16_t fieldX = 0, fieldY = 0;
  int16_t objectWidth = 0, objectHeight = 0;
  int16_t groupX = 0, groupY = 0;
  int16_t originX = 0, originY = 0;
  int16_t drawMode = kPassPlain;
  int32_t rowIndex = 0;
  int32_t reserved0 = 0;
  void* objectList = nullptr;
  uint8_t drawAll = 0;
  uint8_t fieldFontHigh = 0;
  uint8_t fieldFont = 0;
  uint8_t fieldStyle = 0;
  int16_t reserved1 = 0;
  int16_t reserved2 = 0;
  const RGBColor* foreColor = nullptr;
  const RGBColor* backColor = nullptr;
  const RGBColor* textColor = nullptr;
  int32_t reserved3 = 0;
  EditHook editHook = nullptr;
};

// The port, and the located port that hit tests and lookups fill.
PortState& ThePort();
PortState& FoundPort();
// Nonzero: the object walk skips its visibility test (a counter).
int16_t& NoVisibilityTest();

int32_t NullCallback(int32_t, int32_t, int32_t);
int32_t NullSelect(PortState*);
int32_t ZeroCallback(int32_t, int32_t, int32_t);

// A change callback that asks before a click, and the callback without the mark.
ChangeCallback MakePreCheck(ChangeCallback callback);
bool IsPreCheck(ChangeCallback callback);
ChangeCallback WithoutPreCheck(ChangeCallback callback);
// Calls the port's change callback (a pre-check mark is removed).
int32_t CallChangeCallback(int32_t value, int32_t old, int32_t pre);

void GetPortState(PortState* out);
// Copies the record into the port; with a window current it applies the
// clip and selects the fore and back colours again (when both are set and
// colour output is on).
void SetPortState(const PortState* in);

// ---- Clip ----------------------------------------------------------------------

// The device clip of the current window becomes the port clip (within the
// window's region when it has one).
void ApplyClip();
// An extra region (the area a scroll uncovered) that every clip is cut down
// to until it is cleared; the clip is applied at once.
void SetClipRegion(HRGN region);
void ClearClipRegion();
void ClipToWindow();
// Intersects the port clip with [x, x + w) x [y, y + h) and applies it; 0 when
// the rectangle lies wholly outside (the clip is then empty on that edge).
int ClipRect(int16_t x, int16_t y, int16_t w, int16_t h);
struct ClipRecord {
  int32_t left, top, right, bottom;
};
int ClipRectRec(const ClipRecord* rect);
void ClipLeft(int x);
void ClipTop(int y);
void ClipRight(int x);
void ClipBottom(int y);
void ClipLeftRight(int x1, int x2);
void ClipRightBottom(int x, int y);
// The rectangle, grown by 2 on every side, visible in the device: 2 wholly
// inside the port clip, 1 overlapping it, 0 outside.
int VisibilityTest(int x, int y, int w, int h);

// ---- Windows and mouse -------------------------------------------------------------

struct WindowRec;
// The window whose handler runs, or none.
WindowRec* PortWindow();
// The mouse position in the current window that hit tests read.
int16_t& MouseX();
int16_t& MouseY();
// Converts the last mouse position into the current window's coordinates
// and stores it in MouseX and MouseY (screen coordinates without a window).
void UpdateMouseXY();

// ---- Text style, dimming, small drawing helpers -------------------------------------

void BoldOn();
void BoldOff();
void ItalicOn();
void ItalicOff();
// Switches italic on and gives the text to draw: a private copy of the text
// (a text id resolved) with a no-break space after it, so that the slanted
// last letter is not cut; the caller's text is never written.
// EndItalicText switches italic off again.
const char* BeginItalicText(const char* text);
void EndItalicText(const char* text);
// Grey text on (the fore colour pushed) or off; 1 when the state changed.
int DimTextOn();
int DimTextOff();
bool DimTextActive();

// The text highlight style: positive draws highlighted (EraseOrPaint paints).
int16_t& TextHighlight();
int PaintRectColor(int x, int y, int w, int h);
void DrawCheckBox(int x, int y, int w, int h, int checked);
struct RectRecord16 {
  int16_t x, y, w, h;
};
void FrameRectRec(const RectRecord16* r);
void VLineStyle(int x, int y, int n, int back);
void FrameBox8(int x, int y, int w, int h);
// The display option byte: bit value 8 switches colour output off.
uint8_t& DisplayOptionByte();
int ColorDisplay();

// ---- Skins --------------------------------------------------------------------------

// What the skin routines draw with: a piece (x, y, w, h) of an entry of a
// bitmap table taken at (sx, sy); w = h = -4711 draws the image in its own
// size. Table 0 and 1 are the two skin tables, 2 the image table.
typedef void (*SkinBlitter)(int table, int entry, int x, int y, int w, int h, int sx, int sy, int extra);
SkinBlitter& SkinBlit();
// The blit mode byte (2 during skin drawing).
uint8_t& SkinBlitMode();
int DrawSkinBitmap(int x, int y, int w, int h, int sx, int sy);
void DrawSkinBitmapTall(int x, int y, int w, int h, int sx, int sy, int state, int extra = 0);
void DrawSkinImage(int n, int x, int y, int w, int h);
void DrawSkinImageNatural(int n, int x, int y);
void DrawBitmapNatural(int id, int x, int y);

// ---- Arithmetic and timing ----------------------------------------------------------

struct MulDivResult {
  int32_t quotient;
  int32_t remainder;
};
// a x b / c with the operands taken as signed 16-bit values and a 32-bit
// product, truncated towards zero.
MulDivResult MulDivRem(int32_t a, int32_t b, int32_t c);
int TextLength(const char* text);
void BeepDelay(int n);
// The count of the numbered job over all windows: below 2 a nonzero value
// becomes 6 and zero becomes 1.
void SetJobCount(int16_t n);
int16_t JobCount();
