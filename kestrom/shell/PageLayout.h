// The layout cursor of settings pages: rows of a label on the left and a
// field on the right, optionally under a row of tabs; the tab row itself;
// the zoom-rectangle animation and rectangle and handle helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "kestrom/platform/Memory.h"

struct PageLayout {
  int x = 0, y = 0, width = 0, height = 0;
  int labelWidth = 0, minLabelWidth = 0;
  int cursorX = 0, rowY = 0, previousRowY = 0, labelX = 0;
  int lineHeight = 0, spacing = 0, cellWidth = 0;
  int fieldWidth = 0;
  int font = 0;
  bool erase = false;
};
PageLayout& Page();

// What a row draws in its field box (x, y, width, height, data).
typedef void (*PageFieldDraw)(int x, int y, int w, int h, void* data);

// Every row's field is drawn through the page's field-draw callback: the
// field's own draw, or while a page preview is drawn the page-preview one
// (each field a white box in a black frame).
typedef void (*PageFieldHook)(PageFieldDraw field, int x, int y, int w, int h, void* data);
PageFieldHook& PageFieldDrawHook();
// The page-preview callbacks in place of the field draws, off-screen
// drawing forced; End puts everything back.
void BeginSubstituteDraw();
void EndSubstituteDraw();
bool SubstituteDrawing();
// Draws a page (a settings page's draw) as its print preview.
void DrawPagePreview(void (*page)(void* data), void* data);

// A negative label width counts cells; a y of -9999 continues below the last page.
void BeginPage(int x, int y, int width, int height, int marginX, int marginY, int labelWidth, int font, bool erase);
void BeginDefaultPage();
void SetLabelWidth(int width);
void SetPageWidth(int width);
void SetPageFont(int font);
void SetPageLineHeight(int height);
// A label and its field; the row advances by the spacing.
void PageRow(const char* label, int fieldWidth, PageFieldDraw field, void* data);
void PageRowPlain(const char* label, int fieldWidth, PageFieldDraw field, void* data);
void PageRowFull(PageFieldDraw field, void* data);
// A field drawn through the field-draw callback in the standard colours;
// when the port draws off-screen in colour its box is erased first and a
// sunken frame drawn around it.
void DrawFieldFramed(PageFieldDraw field, int x, int y, int w, int h, void* data);
// The field one pixel lower in a raised frame, in the value-field colours,
// `width` wide (negative: cells) at the row start; the row then advances by
// the spacing + 1.
void PageRowRaised(PageFieldDraw field, void* data, int width);
void PageRowSameLine(int width, PageFieldDraw field, void* data);
// A check box for one bit (mask 1 .. 128) of a byte.
void PageRowBit(const char* label, uint8_t mask, uint8_t* data);
void PageRowHeight(PageFieldDraw field, int height, void* data);
void PageSpace(int pixels);
void PageLabel(const char* text, bool sameRow);
// The y of the next row (its top).
int PageRowTop();

// Tabs: each `cells` x cell width + 8 pixels wide, or as wide as its text
// needs, at most 50 edges; within `width` (0: no limit) when the texts fit
// it. `items` are the tab texts; `first` .. `last` the tabs shown.
int TabPositions(std::vector<int>& positions, int x, const std::vector<std::string>& items, int cells, int first,
                 int last, int width = 0);
// Draws tabs first .. last (nothing with more than 49); the selected one
// open at the bottom; false when nothing was drawn.
bool DrawTabs(int x, int y, int width, const std::vector<std::string>& items, int cells, int selected, int first,
              int last);
// The tab under x, or -1 (the tabs as DrawTabs lays them out in `width`).
int TabAt(int mouseX, int x, const std::vector<std::string>& items, int cells, int first, int last, int width = 0);
// A tab row as a field: its value (through `desc` in `data`) is the
// selected tab; the tabs are laid out as DrawTabs lays them out.
struct ParamDesc;
struct TabField {
  ParamDesc* desc;
  void* data;
  int x, y, width;
  const std::vector<std::string>* items;
  int cells, first, last;
};
// The tab under the mouse x becomes the field's value (EditParamValueEx);
// the tab taken, or -1 when x is on none.
int TabClick(const TabField& field, int mouseX);
// The tab row 5 pixels taller and the page frame below; the page indented.
void BeginTabPage(int x, int y, int width, int height, const std::vector<std::string>& items, int cells,
                  int selected);

// ---- Rectangles and handles ----------------------------------------------------------

struct Rect4 {
  int x, y, w, h;
};
RECT RectToCorners(const Rect4& r);
Rect4 CornersToRect(const RECT& r);
Rect4 AddRect(const Rect4& a, const Rect4& b);
Rect4 SubtractRect(const Rect4& a, const Rect4& b);
bool EqualRect(const Rect4& a, const Rect4& b);
Rect4 DivideRectSteps(const Rect4& r, int n);
Rect4 ClampRectToward(const Rect4& r, const Rect4& step, const Rect4& target);
// The outlines of the zoom animation from one rectangle to another (the
// steps, at most 15); ZoomRect draws and erases each in turn.
std::vector<Rect4> ZoomSteps(const Rect4& from, const Rect4& to);
void ZoomRect(const Rect4& from, const Rect4& to, int delay);
Handle NewHandleLocked(int32_t size);
void* NewPtrLocked(int32_t size);
void* LockHandlePtr(Handle h);
Handle DisposeHandleNull(Handle h);
void SetScreenBounds(const RECT& r);
const RECT& ScreenBounds();
