/*
 * Shows the notes of one sequence as boxes, pitch against time, and edits them with the mouse.
 * MatrixClassHandler receives the window's events and hands them to drawing, to ClickMatrix or to
 * Dispatch. Drawing and hit testing both take their geometry from MatrixLayout, so a change there
 * moves picture and click areas together. Edits change the song, mostly after opening an undo
 * step, and post update messages, which come back to Dispatch at idle time and lead to redraws.
 * Event positions count from the start of the sequence while the time axis counts from the start
 * of the song, so code converts between them with SeqStart.
 */
#include "kestrom/editors/MatrixWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/ArrangeEditing.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/BarRuler.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/HyperWindow.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/editors/ParamBoxView.h"
#include "kestrom/editors/StepInput.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Views.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/TextDrawing.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/Marquee.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"

namespace {

// Indexed by vertical zoom. Values below 100 are row heights in pixels, values from 100 up are
// passed to FontCellSize by MatrixRowHeight: zoom 5 gives 3 pixels, zoom 11 the cell size of font
// 101.
const int kRowSteps[] = {100, 100, 100, 100, 100, 3, 4, 5, 6, 7, 100, 101, 102};
const int kVelocityColours[8] = {7, 10, 12, 14, 17, 21, 23, 1};
// Tool codes in the order of the buttons, which must match the order of the labels below.
// MatrixClickNote switches on these codes, not on the button index.
const uint8_t kTools[kMatrixToolCount] = {0, 14, 3, 2, 1, kToolVelocity};
const char* const kToolLabels[kMatrixToolCount] = {"Ptr", "Pen", "Era", "Glu", "Cut", "Vel"};

constexpr int kMatrixFont = 1;
constexpr int kParamMargin = 4;
constexpr int kToolCell = 16;
constexpr int kToolWidth = 28;
constexpr int kParamRows = 8;
constexpr int kUndoEvents = 4;  // the undo type of the matrix's edits
constexpr COLORREF kParamBack = RGB(0xD8, 0xD8, 0xE0);
constexpr COLORREF kWhiteKey = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kBlackKey = RGB(0x20, 0x20, 0x20);
constexpr COLORREF kRowLight = RGB(0xF4, 0xF4, 0xF4);
constexpr COLORREF kRowDark = RGB(0xE2, 0xE2, 0xE6);
constexpr COLORREF kFrame = RGB(0, 0, 0);

// Where the button went down.
POINT gPress{0, 0};
POINT PressPoint() { return gPress; }

struct MatrixState {
  WindowRec* window = nullptr;
  View view;
};
// Entries of a std::map keep their address when others are added, so the View pointer that
// PlatformView returns holds until the entry of its own view is erased.
std::map<const EditorView*, MatrixState>& States() {
  static std::map<const EditorView*, MatrixState> states;
  return states;
}

uint8_t* Song() { return CurrentSongIfValid(); }

int32_t SeqOf(const EditorView* view) { return view ? view->sequence : -1; }

// False for an unusable sequence and for a folder. NoteList then gives null and SeqStart 0, which
// is how drawing and clicks find that there are no notes to work on.
bool ShowsNotes(const EditorView* view) { return SeqUsable(SeqOf(view)) && !IsFolder(SeqOf(view)); }

uint8_t* NoteList(const EditorView* view) { return ShowsNotes(view) ? ObjectEvents(GetSeq(SeqOf(view))) : nullptr; }

// The low four bits of the status don't matter, and a note with velocity 0 is left out. Boxes,
// gluing and dividing share this test, so they agree on what a note is.
bool IsDrawnNote(const uint8_t* e) { return (e[0] & 0xF0) == kStatusNote && e[4] > 0; }

// Added to an event's position to get a place on the time axis, and subtracted from a mouse
// position to get back to the event's own count.
int32_t SeqStart(const EditorView* view) { return ShowsNotes(view) ? GetSeqStart(SeqOf(view)) : 0; }

bool BlackKey(int pitch) {
  const int k = pitch % 12;
  return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}

COLORREF PaletteRgb(int index) {
  const RGBColor* c = PaletteColor(index);
  // Palette components have 16 bits, of which the upper 8 are used. An index without a colour
  // gives a middle grey.
  return c ? RGB(c->red >> 8, c->green >> 8, c->blue >> 8) : RGB(0x80, 0x80, 0x80);
}

MenuObject* MatrixMenus() { return ProgramWindowMenus(kMatrixClass); }

MatrixState& StateOf(EditorView* view, HWND window) {
  MatrixState& s = States()[view];
  WindowRec* w = window ? WindowRecFromHwnd(window) : nullptr;
  // When the view appears in another window its state starts afresh, so no scroll or bar values of
  // the former window are carried over.
  if (w && s.window != w) {
    s = MatrixState{};
    s.window = w;
  }
  return s;
}

// A fresh view: its column, ruler and zoom values, the pointer and the
// pencil, the rows around middle C.
void InitialiseView(EditorView* view) {
  EditorFields& e = view->editor;
  // A ruler height of 0 marks a view that was never set up. The handler calls this for a new view
  // and again before each drawing, and this test keeps later calls from resetting zoom, tools and
  // scrolling.
  if (e.rulerHeight != 0) return;
  e.paramWidth = 96;
  e.columnWidth = 48;
  e.rulerHeight = 34;
  e.headerHeight = -1;
  e.hZoom = 8;
  e.vZoom = 11;
  e.leftTool = 0;
  e.rightTool = 14;
  e.viewFlags |= kMidiOut;
  // Puts pitch 72 in the top row: 55 rows lie above it, so with 10-pixel rows the scroll value is
  // 550. The zoom must be set before this line because the row height comes from it.
  e.vScroll = (127 - 72) * MatrixRowHeight(e.vZoom);
}

View* PlatformView(EditorView* view, HWND window);
void DrawNoteArea(View* v, int, int, void* data);
void DrawKeyboardColumn(View* v, int, int, void* data);
void DrawRuler(View* v, int, int, void* data);
void DrawCorner(View* v, int, int, void* data);

// The platform view scrolls on its own, while MatrixLayout's users and the time axis read the
// editor fields. Each drawing callback that scrolls therefore copies the place first, or it would
// draw at the old one.
void TakeScrollPlace(const View* v, EditorView* view) {
  if (!v || !view) return;
  view->editor.hScroll = v->hPosition;
  view->editor.vScroll = v->vPosition;
}

// Used for drawing and for clicks alike, so the callbacks are set when a scroll bar is tracked as
// well.
View* PreparedView(EditorView* view, HWND window) {
  View* v = PlatformView(view, window);
  v->content = DrawNoteArea;
  v->leftColumnDrawer = DrawKeyboardColumn;
  v->header = DrawRuler;
  v->corner = DrawCorner;
  return v;
}

View* PlatformView(EditorView* view, HWND window) {
  MatrixState& s = StateOf(view, window);
  View& v = s.view;
  const MatrixGeometry g = MatrixLayout(view, window);
  FrameEditorView(&v, view, g.paramRight, g.headerBottom, g.width, g.height);
  uint8_t* song = Song();
  int32_t end = ShowsNotes(view) ? GetSeqLength(SeqOf(view)) : 0;
  // The content reaches to the later of the sequence's end and the song's end, the latter
  // converted to the view's own origin.
  if (song) end = std::max<int32_t>(end, Get32(song + SongField::SongEnd) - TimeAxisOrigin(view));
  // Positions carry ticks above the low 8 bits, hence the shift. An end of 0x3C0000 is 15360
  // ticks; at 8 ticks per pixel that makes 1920 pixels.
  const int64_t pixels = (int64_t{std::max(0, end)} >> 8) / ViewTicksPerPixel(view);
  const int visible = std::max(1, g.areaRight - g.contentLeft);
  // One visible width is added so that the end can be scrolled up to the left edge. The sum is
  // formed in 64 bits and capped before it is narrowed.
  v.contentWidth = static_cast<int32_t>(std::min<int64_t>(pixels + visible, 0x3FFFFFFF));
  // MatrixScrollTo uses the same height with the same 4 extra pixels for its limit; change both
  // together.
  v.contentHeight = kPitchRows * g.rowHeight + 4;
  return &v;
}

// One box as the data model gives it.
void DrawNoteBox(const NoteBox& b, const uint8_t* note, int rowHeight) {
  const int velocity = note[4] & 0x7F;
  const COLORREF colour = VelocityColour(velocity);
  const bool selected = IsSelected(note);
  // Rows this low have no room for a frame and an inner box, so the whole box takes one colour and
  // a selected note is simply black.
  if (rowHeight <= 3) {
    PaintRectInColor(b.left, b.top, std::max(1, b.width), b.height, selected ? kFrame : colour);
    return;
  }
  PaintRectInColor(b.left, b.top, std::max(1, b.width), b.height, kFrame);
  if (b.width > 4) {
    PaintRectInColor(b.left + 2, b.top + 1, b.width - 4, std::max(1, b.height - 3),
                     selected ? RGB(0x30, 0x30, 0x30) : colour);
    if (selected) FrameBox(b.left + 2, b.top + 1, b.width - 4, std::max(1, b.height - 3), colour);
  }
  if (rowHeight > 6 && b.width > 8) {
    // The line inside the box shows the velocity as a share of the width without its margins:
    // velocity 64 in a box 72 pixels wide gives 64 * 64 / 128 + 1 = 33 pixels.
    const int length = velocity * (b.width - 8) / 128 + 1;
    PaintRectInColor(b.left + 4, b.top + b.height / 2 - 1, length, 1, selected ? colour : kFrame);
  }
}

void DrawNoteArea(View* v, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  TakeScrollPlace(v, view);
  HWND window = Port().window;
  const MatrixGeometry g = MatrixLayout(view, window);
  const RECT clip = PortClipBox();
  const int rowH = g.rowHeight;
  const int top = g.rowsTop - view->editor.vScroll;
  const int areaW = g.areaRight - g.contentLeft;
  // The pitch rows, black keys darker.
  const int first = std::clamp(127 - (static_cast<int>(clip.bottom) - top) / std::max(1, rowH), 0, 127);
  // Rows run down from pitch 127, so the top of the clip gives the highest pitch and its bottom
  // the lowest. With 10-pixel rows and a clip that begins 205 pixels below the first row, the
  // highest is 127 - 20 = 107.
  const int last = std::clamp(127 - (std::max<int>(clip.top, g.rowsTop) - top) / std::max(1, rowH), 0, 127);
  const bool white = (view->editor.listMode & 0x10) != 0;
  for (int p = first; p <= last; ++p) {
    const int y = top + (127 - p) * rowH;
    PaintRectInColor(g.contentLeft, y, areaW, rowH, white ? GetSysColor(COLOR_WINDOW) : BlackKey(p) ? kRowDark : kRowLight);
    if (p % 12 == 0) PaintRectInColor(g.contentLeft, y + rowH - 1, areaW, 1, RGB(0xB0, 0xB0, 0xB8));
  }
  const int bottom = top + kPitchRows * rowH;
  if (bottom < g.areaBottom)
    PaintRectInColor(g.contentLeft, std::max(bottom, g.rowsTop), areaW, g.areaBottom - std::max(bottom, g.rowsTop),
                     GetSysColor(COLOR_APPWORKSPACE));
  // The time grid.
  ScoreRuler(view, std::max<int>(g.contentLeft, clip.left), std::max(top, g.rowsTop),
             std::min<int>(g.areaRight, clip.right) - std::max<int>(g.contentLeft, clip.left),
             std::max(0, std::min(bottom, g.areaBottom) - std::max(top, g.rowsTop)),
             kRulerGrid | (white ? 0 : kRulerGridOnPattern));
  view->editor.listHeight = kPitchRows * rowH;
  uint8_t* list = NoteList(view);
  if (!list) return;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    NoteBox b;
    if (!MatrixNoteBox(view, window, e, &b)) continue;
    // Stopping here relies on the list being in position order, as later notes then begin no
    // further left. The next test can't stop the loop, because a later note may still reach into
    // the clip.
    if (b.left >= clip.right + 150) break;
    if (b.left + b.width < clip.left - 150 || b.top >= clip.bottom || b.top + b.height <= clip.top) continue;
    DrawNoteBox(b, e, rowH);
  }
}

void DrawKeyboardColumn(View* v, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  TakeScrollPlace(v, view);
  HWND window = Port().window;
  const MatrixGeometry g = MatrixLayout(view, window);
  const int rowH = g.rowHeight;
  const int top = g.rowsTop - view->editor.vScroll;
  const int x = g.paramRight;
  const int w = std::max(0, view->editor.columnWidth - 1);
  PaintRectInColor(x, g.rowsTop, w + 1, g.areaBottom - g.rowsTop, GetSysColor(COLOR_BTNFACE));
  for (int p = 0; p < kPitchRows; ++p) {
    const int y = top + (127 - p) * rowH;
    if (y + rowH < g.rowsTop || y > g.areaBottom) continue;
    if (BlackKey(p)) {
      PaintRectInColor(x, y, w, rowH, kWhiteKey);
      PaintRectInColor(x, y, w * 3 / 5, rowH, kBlackKey);
    } else {
      PaintRectInColor(x, y, w, rowH, kWhiteKey);
      // The line is drawn beneath C and F, where two white keys meet with no black key between
      // them.
      if (p % 12 == 0 || p % 12 == 5) PaintRectInColor(x, y + rowH - 1, w, 1, RGB(0x90, 0x90, 0x90));
    }
    if (p % 12 == 0 && rowH >= 8) {
      char name[8];
      // Octaves are counted so that pitch 60 is 60 / 12 - 2, shown as "C3"; pitch 0 is "C-2".
      std::snprintf(name, sizeof name, "C%d", p / 12 - 2);
      InkTextAt(x + w - StringWidth(name) - 2, y + rowH - 11, name, kFrame);
    }
  }
  PaintRectInColor(x + w, g.rowsTop, 1, g.areaBottom - g.rowsTop, RGB(0x80, 0x80, 0x80));
}

void DrawRuler(View* v, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  TakeScrollPlace(v, view);
  const MatrixGeometry g = MatrixLayout(view, Port().window);
  DrawBarRuler(view, g.contentLeft, g.rulerTop, g.areaRight - g.contentLeft);
}

void DrawCorner(View*, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  const MatrixGeometry g = MatrixLayout(view, Port().window);
  PaintRectInColor(g.paramRight, g.rulerTop, view->editor.columnWidth, view->editor.rulerHeight, RGB(0xE0, 0xE0, 0xE0));
  PaintRectInColor(g.paramRight, g.rulerBottom - 1, view->editor.columnWidth, 1, RGB(0x80, 0x80, 0x80));
}

std::string WindowName(const EditorView* view) {
  if (!ShowsNotes(view)) return {};
  const char* name = reinterpret_cast<const char*>(GetSeq(SeqOf(view)) + SeqField::Name);
  // The length is bounded by the field, so a name that fills it without a terminator is still read
  // within its limits.
  std::string t(name, strnlen(name, kSeqNameLength - 1));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

void DrawParamColumn(EditorView* view, HWND window) {
  const MatrixGeometry g = MatrixLayout(view, window);
  const int w = g.paramRight;
  // A width of 0 is how MatrixParametersCommand hides the column.
  if (w <= 0) return;
  PaintRectInColor(0, g.headerBottom, w - 1, g.height - g.headerBottom, kParamBack);
  PaintRectInColor(w - 1, g.headerBottom, 1, g.height - g.headerBottom, RGB(0x80, 0x80, 0x80));
  if (w < 12) return;
  // The In and Out buttons, the window name, the tools, the parameter box.
  DrawWindowSwitchButtons(view, kParamMargin, g.headerBottom + kParamMargin);
  const uint8_t tool = PressedToolSlot(view);
  TextFont(0);
  for (int i = 0; i < kMatrixToolCount; ++i) {
    // Three buttons to a row: button 4 goes to column 1 of row 1, at x = 4 + 28 = 32 and 18 pixels
    // below toolsY. ClickParams repeats this arithmetic, so both must change together.
    const int x = kParamMargin + (i % 3) * kToolWidth;
    const int y = g.toolsY + (i / 3) * (kToolCell + 2);
    const bool on = view->editor.leftTool == kTools[i];
    PaintRectInColor(x, y, kToolWidth - 1, kToolCell, on ? RGB(0x40, 0x40, 0x80) : RGB(0xF0, 0xF0, 0xF0));
    FrameBox(x, y, kToolWidth - 1, kToolCell, kFrame);
    InkTextAt(x + (kToolWidth - 1 - StringWidth(kToolLabels[i])) / 2, y + 2, kToolLabels[i],
              on ? RGB(0xFF, 0xFF, 0xFF) : kFrame);
  }
  TextFont(kMatrixFont);
  (void)tool;
  if (WindowRec* rec = WindowRecFromHwnd(window))
    DrawParamBoxViewAt(rec, SeqOf(view), kParamRows, 0, g.boxY, w - 1, g.height - g.boxY);
}

void DrawWholeWindow(EditorView* view, HWND window) {
  KeepPortFont keep;
  TextFont(kMatrixFont);
  const MatrixGeometry g = MatrixLayout(view, window);
  const RECT clip = PortClipBox();
  // The header and the parameter column are drawn only when the clip reaches them, which keeps the
  // frequent redraws of the note area short.
  if (clip.top < g.headerBottom) {
    const std::string name = WindowName(view);
    DrawWindowParams(view, 0, 0, g.width, MatrixMenus(), true, name.c_str());
  }
  if (clip.left < g.paramRight) DrawParamColumn(view, window);
  if (g.width > g.areaRight)
    PaintRectInColor(g.areaRight, g.rulerTop, g.width - g.areaRight, g.rulerBottom - g.rulerTop,
                     GetSysColor(COLOR_BTNFACE));
  View* v = PreparedView(view, window);
  DrawListWindow(v, kRegionsFull, view);
  // The song position line over the notes.
  view->editor.positionShown = 0;
  uint8_t* song = Song();
  if (!song) return;
  const int x = XFromPos(view, Get32(song + SongField::SongPosition));
  if (x >= g.contentLeft && x < g.areaRight) {
    HDC dc = Port().dc;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom);
    // Inverting has to follow the drawing of the notes, which would otherwise paint over the line.
    // The saved clip is restored so that later drawing isn't confined to the note area.
    InvertRect(x, g.rowsTop, 1, g.areaBottom - g.rowsTop);
    RestoreDC(dc, saved);
    view->editor.positionX = static_cast<int16_t>(x);
    view->editor.positionShown = 1;
  }
}

void Redraw(HWND window) {
  if (window) InvalidateRect(window, nullptr, FALSE);
}

// ---- Mouse ----------------------------------------------------------------------------------

void SelectOnly(uint8_t* list, uint8_t* event) {
  // Bit 7 of byte 5 is the selection and the lower seven bits are the pitch, so both branches must
  // leave those seven alone.
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
    e[5] = static_cast<uint8_t>(e == event ? e[5] | 0x80 : e[5] & 0x7F);
}

// The song position of x, rounded to the division grid.
int32_t GridPositionAt(EditorView* view, int x) {
  return QuantizePosition(XToPos(view, x), 0, 515);
}

// Turns a positive result of MakeUndoOne into -1. The callers then return without making their
// change, so no edit happens that couldn't be undone.
int OpenUndo(const char* label, int32_t sequence) {
  SetUndoLabel(label);
  return MakeUndoOne(kUndoEvents, sequence) > 0 ? -1 : 0;
}

// The selected notes' outlines moved by dx pixels and dp pitches (XOR).
void DrawMoveOutlines(EditorView* view, HWND window, int dx, int dp) {
  // Drawing the same outlines a second time removes them. That works only while dx, dp, the scroll
  // place and the notes are unchanged, so the caller must erase with the values it drew with and
  // before it edits.
  uint8_t* list = NoteList(view);
  if (!list) return;
  BeginXorDraw();
  const MatrixGeometry g = MatrixLayout(view, window);
  HDC dc = Port().dc;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom);
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    NoteBox b;
    if (!IsSelected(e) || !MatrixNoteBox(view, window, e, &b)) continue;
    FrameRectOut(b.left + dx, b.top - dp * g.rowHeight, std::max(2, b.width), std::max(2, b.height));
  }
  RestoreDC(dc, saved);
  EndXorDraw();
}

// Moves (with Control copies) the selected notes with the mouse: time by
// the grid, pitch by rows.
int DragNotes(EditorView* view, HWND window, uint8_t* clicked) {
  const int32_t seq = SeqOf(view);
  const POINT start = PressPoint();
  const int32_t startPos = Get32(clicked) & ~0xFF;
  // The distance from the note's start to the point where it was grabbed. A note at 0x1000 pressed
  // at 0x1300 in a sequence starting at 0 gives 0x300; with the mouse at 0x2300 its start is then
  // 0x2000 instead of jumping to the pointer.
  const int32_t grab = (XToPos(view, start.x) & ~0xFF) - SeqStart(view) - startPos;
  const int startPitch = EventData1(clicked);
  int32_t moved = 0;
  int pitches = 0, shownDx = 0, shownDp = 0;
  bool outlines = false;
  CaptureMouse(window);
  BeginStatusLine();
  while (StillDown()) {
    const POINT at = GetMousePos();
    const int32_t p = (XToPos(view, at.x) & ~0xFF) - SeqStart(view) - grab;
    // The sequence start is added for the rounding and taken off again, so notes snap to the
    // song's grid even when the sequence begins between grid lines.
    const int32_t snapped = QuantizePosition(std::max<int32_t>(0, p + SeqStart(view)), 0, 3) - SeqStart(view);
    moved = std::max<int32_t>(0, snapped) - startPos;
    pitches = std::clamp(PitchAtY(view, window, at.y), 0, 127) - startPitch;
    // Measured between rounded positions, so the outlines jump from grid line to grid line as the
    // notes will.
    const int dx = XFromPos(view, startPos + moved + SeqStart(view)) - XFromPos(view, startPos + SeqStart(view));
    if (!outlines || dx != shownDx || pitches != shownDp) {
      if (outlines) DrawMoveOutlines(view, window, shownDx, shownDp);
      DrawMoveOutlines(view, window, dx, pitches);
      outlines = true;
      shownDx = dx;
      shownDp = pitches;
      DrawStatusText((ModifierFlags() & kModControl) ? DragText(kTextCopyAndDrag) : DragText(kTextDrag), clicked);
    }
    RunPeriodicStep();
  }
  // Erased before the notes are changed, while the boxes still match the outlines on the screen.
  if (outlines) DrawMoveOutlines(view, window, shownDx, shownDp);
  EndStatusLine();
  ReleaseMouse(window);
  // A plain click on a note ends here, without an undo step or an update message.
  if (moved == 0 && pitches == 0) return 1;
  const bool copy = (ModifierFlags() & kModControl) != 0;
  if (OpenUndo("Drag", seq) < 0) return 1;
  if (copy) {
    // The copies stay where the notes were, unselected; the selected
    // originals move.
    std::vector<std::vector<uint8_t>> copies;
    // All copies are taken out of the list before the first is put back, because each insertion
    // changes the list being walked.
    for (uint8_t* e = FirstHead(NoteList(view)); e; e = NextEvent(e))
      if (IsSelected(e)) copies.emplace_back(e, e + kCellSize * GetEventCellCount(e));
    for (auto& c : copies) {
      // A record handed to InsertEventIntoSeq needs an end cell behind its own cells.
      c.resize(c.size() + kCellSize);
      Put32(c.data() + c.size() - kCellSize, static_cast<uint32_t>(kRecordEndCell));
      if (uint8_t* n = InsertEventIntoSeq(kSeqTable, seq, Get32(c.data()) & ~0xFF, c.data(), false)) n[5] &= 0x7F;
    }
  }
  // Value changes count in whole ticks, so the low 8 bits are shifted out. They are applied to the
  // selected notes of the sequence, so a drag on one of them takes the others along.
  if (moved) SeqValueChange(seq, moved >> 8, kVcPosition);
  if (pitches) SeqValueChange(seq, pitches, kVcNumber);
  FitSeqLength(seq);
  PostUpdateEx(1076, nullptr, seq, nullptr, nullptr);
  Redraw(window);
  return 1;
}

// The length (right) or start (left) of the clicked note follows the mouse.
int DragNoteEdge(EditorView* view, HWND window, uint8_t* clicked, bool left) {
  const int32_t seq = SeqOf(view);
  const int64_t offset = clicked - Song();
  const int32_t startPos = Get32(clicked) & ~0xFF;
  const int32_t length = GetEventLength(clicked);
  int32_t change = 0;
  CaptureMouse(window);
  BeginStatusLine();
  while (StillDown()) {
    const POINT at = GetMousePos();
    const int32_t p = GridPositionAt(view, at.x) - SeqStart(view);
    // The left edge may not pass the point where kMinNoteLength would be left, and the right edge
    // keeps at least that length. For a note at 0x1000 with length 0x800, the left edge at 0x1300
    // gives a change of 0x300.
    change = left ? std::min(p, startPos + length - kMinNoteLength) - startPos
                  : std::max<int32_t>(p - startPos, kMinNoteLength) - length;
    DrawStatusText(left ? DragText(kTextLeftCorner) : DragText(kTextLengthChange), clicked);
    RunPeriodicStep();
  }
  EndStatusLine();
  ReleaseMouse(window);
  if (change == 0) return 1;
  if (OpenUndo(left ? "Left Corner Change" : "Length Change", seq) < 0) return 1;
  uint8_t* note = Song() + offset;
  if (left) {
    // The start moves by the change and the length loses the same amount, so the end stays: from
    // 0x1000 + 0x800 to 0x1300 + 0x500, both 0x1800.
    SeqValueChange(seq, change >> 8, kVcPosition);
    SeqValueChange(seq, -(change >> 8), kVcLength);
  } else {
    (void)note;
    SeqValueChange(seq, change >> 8, kVcLength);
  }
  FitSeqLength(seq);
  PostUpdateEx(1076, nullptr, seq, nullptr, nullptr);
  Redraw(window);
  return 1;
}

// The scissors: the split position follows the mouse on the grid (by the
// tick with Shift and Alt) with an XOR line over the note area and the
// status line "Divide"; after the release the selected notes are divided
// there, with Control repeatedly.
int DragDivideNotes(EditorView* view, HWND window, uint8_t* clicked) {
  const int32_t seq = SeqOf(view);
  const MatrixGeometry g = MatrixLayout(view, window);
  const int snap = DragSnapFlags(view, true);
  // Gives the cut as a position within the sequence, not below 0, which is what
  // DivideSelectedNotes expects.
  auto splitAt = [&](int x) {
    const int mods = ModifierFlags() & (kModShift | kModAlt);
    const int32_t p = XToPos(view, x) & ~0xFF;
    return std::max(0, (mods == (kModShift | kModAlt) ? p : SnapPosition(p, 0, snap)) - SeqStart(view));
  };
  // Drawn a second time at the same x the line disappears, so the loop calls this once for the old
  // place and once for the new.
  auto line = [&](int x) {
    HDC dc = Port().dc;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom);
    NotXorVLine(x, g.rowsTop, g.areaBottom - g.rowsTop);
    RestoreDC(dc, saved);
  };
  int32_t at = splitAt(PressPoint().x);
  int lineX = -1;
  CaptureMouse(window);
  BeginStatusLine();
  // The first round runs even if the button is already up, so a short click still takes its
  // position from the grid and cuts there.
  for (bool first = true; first || StillDown(); first = false) {
    at = splitAt(GetMousePos().x);
    const int x = XFromPos(view, at + SeqStart(view));
    if (x != lineX) {
      if (lineX >= 0) line(lineX);
      line(x);
      lineX = x;
    }
    DrawStatusText(DragText(kTextDivideStatus), clicked);
    RunPeriodicStep();
  }
  // The line must be gone before the edit leads to a redraw, since a later XOR over a fresh
  // picture would leave a line behind.
  if (lineX >= 0) line(lineX);
  EndStatusLine();
  ReleaseMouse(window);
  if (OpenUndo(DragText(kTextDivide), seq) < 0) return 1;
  DivideSelectedNotes(seq, at, (ModifierFlags() & kModControl) != 0);
  PostUpdateEx(1076, nullptr, seq, nullptr, nullptr);
  Redraw(window);
  return 1;
}

int VelocityDrag(EditorView* view, HWND window, uint8_t* clicked) {
  const int32_t seq = SeqOf(view);
  // Opened before the loop, unlike in the other drags, because the notes change while the mouse
  // moves. The single step therefore takes back the whole drag.
  if (OpenUndo("Velocity Change", seq) < 0) return 1;
  const int64_t offset = clicked - Song();
  int lastY = PressPoint().y;
  const int base = clicked[4] & 0x7F;
  int total = 0;
  CaptureMouse(window);
  BeginStatusLine();
  while (StillDown()) {
    const POINT at = GetMousePos();
    // Moving up counts as positive, as y grows downwards.
    const int d = lastY - at.y;
    if (d != 0) {
      lastY = at.y;
      total += d;
      const bool absolute = (ModifierFlags() & (kModShift | kModControl)) == (kModShift | kModControl);
      // With Shift and Control the selected notes are set to one value, the clicked note's first
      // velocity plus the whole way: 80 and 60 pixels up give 140, limited to 127. Otherwise only
      // the latest step is passed on, so the notes are changed by equal amounts.
      if (absolute) SeqValueChange(seq, std::clamp(base + total, 1, 127), kVcValue | kValueAbsolute);
      else SeqValueChange(seq, d, kVcValue);
      // Formed again from the song's current base after the value change, so the pointer doesn't
      // depend on the song having stayed in place.
      uint8_t* note = Song() + offset;
      PostUpdateEx(1140, nullptr, seq, note, nullptr);
      RememberEventTemplate(note);
      DrawStatusText("Velocity", note);
      Redraw(window);
    }
    RunPeriodicStep();
  }
  EndStatusLine();
  ReleaseMouse(window);
  return 1;
}

int MatrixClickNote(EditorView* view, HWND window, uint8_t* note, const NoteBox& box) {
  const int32_t seq = SeqOf(view);
  const uint8_t tool = view->editor.tool;
  const bool doubleClick = Mouse().clickKind == 2;
  const int mods = ModifierFlags();
  // Each way out below calls RestoreWindowCatch; a new return needs it too.
  SaveWindowCatch();
  // A click on a note that is already selected leaves the selection as it is, so that a group can
  // be dragged by one of its notes. Only an unselected note replaces the selection, and Shift
  // flips the single note.
  if (mods & kModShift) FlipSelection(note);
  else if (!IsSelected(note)) SelectOnly(NoteList(view), note);
  if (IsSelected(note)) AuditionEvent(note, seq);
  PostUpdateEx(1075, nullptr, seq, note, nullptr);
  Redraw(window);
  switch (tool) {
    case 0:
      if (doubleClick && !(mods & kModShift)) {
        // A double click with the pointer opens or raises another window for this sequence, so no
        // drag may follow.
        OpenOrRaiseWindow(1, seq, 1 | 4 | 0x10 | 0x80);
        RestoreWindowCatch();
        return 1;
      }
      break;
    case 2:
      GlueNotes(seq);
      Redraw(window);
      RestoreWindowCatch();
      return 1;
    case 3:
      SetUndoLabel("Delete");
      ClearWindowSelection(seq, kMatrixClassWord, 0);
      Redraw(window);
      RestoreWindowCatch();
      return 1;
    case 14:
      RememberEventTemplate(note);
      // The pencil deletes on a double click. After a single click it goes on to the drags below,
      // like the pointer.
      if (doubleClick) {
        SetUndoLabel("Delete");
        ClearWindowSelection(seq, kMatrixClassWord, 0);
        Redraw(window);
        RestoreWindowCatch();
        return 1;
      }
      break;
    case 1: {
      const int r = DragDivideNotes(view, window, note);
      RestoreWindowCatch();
      return r;
    }
    case kToolVelocity: {
      const int r = VelocityDrag(view, window, note);
      RestoreWindowCatch();
      return r;
    }
    default: RestoreWindowCatch(); return 1;
  }
  if (HeldDown()) {
    SetWindowCatch(view, false);
    const POINT at = PressPoint();
    // The grip at each end is a third of the box but at most 10 pixels: 4 pixels for a width of
    // 12, 10 for a width of 60. The left grip works only in the lower half of boxes wider than 16
    // pixels, so that short notes can still be moved. With Control the right grip is passed over
    // and the note is copied.
    const int zone = std::min(box.width / 3, 10);
    const bool rightZone = at.x >= box.left + box.width - zone;
    const bool lowerLeft = at.x < box.left + zone && at.y >= box.top + box.height / 2;
    if (rightZone && !(mods & kModControl)) DragNoteEdge(view, window, note, false);
    else if (box.width <= 16 || !lowerLeft) DragNotes(view, window, note);
    else DragNoteEdge(view, window, note, true);
  }
  RestoreWindowCatch();
  return 1;
}

int RubberBand(EditorView* view, HWND window, int modifiers) {
  MarqueeDescription d;
  for (uint8_t* e = FirstHead(NoteList(view)); e; e = NextEvent(e)) {
    NoteBox b;
    if (!MatrixNoteBox(view, window, e, &b)) continue;
    // The boxes are collected once, with pointers to their events, so the list must not change
    // until the rubber band has ended.
    d.objects.push_back(MarqueeObject{e, ZoomRect{b.left, b.top, b.left + b.width, b.top + b.height}});
  }
  const int toggled = TrackRubberBand(window, PressPoint(), d, modifiers);
  PostUpdateEx(1075, nullptr, SeqOf(view), nullptr, nullptr);
  Redraw(window);
  return toggled;
}

int MatrixClickEmpty(EditorView* view, HWND window, int x, int y) {
  const int32_t seq = SeqOf(view);
  const uint8_t tool = view->editor.tool;
  const int mods = ModifierFlags();
  // A modifier keeps the selection so that a rubber band can add to it. The pencil drops it in any
  // case, because its new note is to be the only one selected.
  if (!mods || tool == 14) {
    DeselectEvents(NoteList(view));
    PostUpdateEx(1075, nullptr, seq, nullptr, nullptr);
    Redraw(window);
  }
  if (tool != 14) {
    // A rubber band selects the boxes it touches.
    if (HeldDown()) RubberBand(view, window, mods & (kModToggle | kModRange));
    return 1;
  }
  // The pencil: the note template at the grid position and the row's pitch.
  const int32_t position = GridPositionAt(view, x) - SeqStart(view);
  const int pitch = PitchAtY(view, window, y);
  uint8_t* templ = EventTemplateFor(nullptr);
  // Three cells: the note and its length from the template, then the end cell. The pitch is
  // written with bit 7 clear, so the note enters unselected and is selected afterwards.
  uint8_t note[3 * kCellSize];
  std::memcpy(note, templ, 2 * kCellSize);
  note[5] = static_cast<uint8_t>(pitch);
  Put32(note + 2 * kCellSize, static_cast<uint32_t>(kRecordEndCell));
  if (OpenUndo("Create Event", seq) < 0) return 1;
  // The length cell holds the negated length. 0xFFFF1000 gives 0xF000, which is 240 ticks, the
  // same as the default taken when the template has no length.
  const int32_t length = -static_cast<int32_t>(GetU32(templ + kCellSize) & 0xFFFFFF00u);
  NoteLengthOverride() = length > 0 ? length : 240 << 8;
  uint8_t* e = InsertEventIntoSeq(kSeqTable, seq, position, note, false);
  // The override isn't bound to this call, so it is cleared at once; otherwise later notes could
  // get this length too.
  NoteLengthOverride() = 0;
  if (!e) return 1;
  SelectOnly(NoteList(view), e);
  AuditionEvent(e, seq);
  PostUpdateEx(129, nullptr, seq, e, nullptr);
  Redraw(window);
  // Paints at once, so the new note is visible before the drag loop starts.
  UpdateWindow(window);
  // With the button still down the length follows the mouse. The drag changes the selected notes,
  // which is why the new note was made the only one above.
  if (HeldDown()) DragNoteEdge(view, window, e, false);
  FitSeqLength(seq);
  Redraw(window);
  return 1;
}

int KeyboardClick(EditorView* view, HWND window) {
  const int32_t seq = SeqOf(view);
  DeselectEvents(NoteList(view));
  int last = -1;
  CaptureMouse(window);
  do {
    const int pitch = PitchAtY(view, window, GetMousePos().y);
    // Acts only when the pitch changes, so a resting mouse doesn't strike the key again. Gliding
    // over several keys adds the notes of each to the selection, as SelectNotesOfPitch doesn't
    // deselect.
    if (pitch != last && pitch >= 0) {
      last = pitch;
      PlayKey(seq, pitch);
      SelectNotesOfPitch(seq, pitch);
      Redraw(window);
    }
    RunPeriodicStep();
  } while (StillDown());
  ReleaseMouse(window);
  return 1;
}

int ClickParams(EditorView* view, HWND window, int x, int y) {
  const MatrixGeometry g = MatrixLayout(view, window);
  if (ClickWindowSwitchButtons(view, kParamMargin, g.headerBottom + kParamMargin, x, y, Mouse().clickKind == 2)) {
    Redraw(window);
    return 1;
  }
  for (int i = 0; i < kMatrixToolCount; ++i) {
    const int tx = kParamMargin + (i % 3) * kToolWidth;
    const int ty = g.toolsY + (i / 3) * (kToolCell + 2);
    if (x >= tx && x < tx + kToolWidth - 1 && y >= ty && y < ty + kToolCell) {
      view->editor.leftTool = kTools[i];
      // leftTool is what the buttons show, tool is what the click code reads; both are set so they
      // agree at once.
      view->editor.tool = kTools[i];
      Redraw(window);
      WaitMouseUpIdle();
      return 1;
    }
  }
  if (y >= g.boxY) {
    WindowRec* rec = WindowRecFromHwnd(window);
    const int32_t changed = ClickParamBoxViewAt(rec, SeqOf(view), kParamRows, x, y, 0, g.boxY, g.paramRight - 1);
    if (changed) Redraw(window);
    return changed;
  }
  return 0;
}

int ClickHeader(EditorView* view, HWND window, int x, int y) {
  const MatrixGeometry g = MatrixLayout(view, window);
  const HeaderHit hit = HeaderHitTest(view, g.width, MatrixMenus(), x, y);
  if (hit.part == kHeaderHierarchy) {
    // The folder above: the window becomes its arrange view.
    const int32_t parent = GetParentSeq(SeqOf(view));
    return parent >= 0 && IsFolder(parent) ? SwitchFolderView(view, parent, true) : 0;
  }
  return hit.part == kHeaderMenu ? PopUpHeaderMenu(hit, window) : 0;
}

// The areas are tested from the outside in, and the order matters: the header spans the full
// width, then the parameter column, the scroll bars, the ruler, the keyboard and at last the
// notes. A result of 0 means that the click had no effect here.
int ClickMatrix(EditorView* view, HWND window, int x, int y) {
  if (!Song()) return 0;
  StampClickTime();
  ClipToWindow();
  // Must be set before the click is passed on, because the drags measure from PressPoint.
  gPress = POINT{x, y};
  const MatrixGeometry g = MatrixLayout(view, window);
  ResetAutoScroll();
  if (y < g.headerBottom) return ClickHeader(view, window, x, y);
  if (x < g.paramRight) return ClickParams(view, window, x, y);
  view->editor.tool = PressedToolSlot(view);
  View* v = PreparedView(view, window);
  const POINT p{x, y};
  if (ViewBarPartAt(v, p) != kBarNone) {
    TrackEditorViewBar(view, v, p, kMatrixFont);
    Redraw(window);
    return 1;
  }
  if (y < g.rulerBottom) return x >= g.contentLeft ? RulerClick(view, window, x, y) : 0;
  if (!ShowsNotes(view)) return 0;
  if (x < g.contentLeft) return KeyboardClick(view, window);
  if (x >= g.areaRight || y >= g.areaBottom) return 0;
  NoteBox box;
  // Tool 29 passes over the note under the mouse and goes to MatrixClickEmpty, so a rubber band
  // can begin on top of a note.
  if (uint8_t* e = MatrixNoteAt(view, window, x, y, &box); e && view->editor.tool != 29)
    return MatrixClickNote(view, window, e, box);
  return MatrixClickEmpty(view, window, x, y);
}

// ---- Update messages ------------------------------------------------------------------------

bool Concerns(const EditorView* view, const updates::UpdateMessage& m) {
  // A negative sequence number concerns every view, whichever sequence it shows.
  return m.number < 0 || m.number == SeqOf(view);
}

void CloseJob(intptr_t window, intptr_t, intptr_t) {
  WindowRec* w = reinterpret_cast<WindowRec*>(window);
  // The window may have been closed between the posting of the job and its run. The pointer is
  // therefore only compared with the windows that still exist and is not followed before a match.
  for (WindowRec* r = FirstProgramWindow(); r; r = NextProgramWindow(r))
    if (r == w) {
      CloseProgramWindow(w);
      return;
    }
}

void Dispatch(EditorView* view, HWND window, const updates::UpdateMessage* messages, int count) {
  uint8_t* song = Song();
  for (int i = 0; i < count; ++i) {
    const updates::UpdateMessage& m = messages[i];
    if (m.song && m.song != song) continue;
    // Bit 0x40 is dropped before the codes are compared, which turns 1140 into 1076, so both lead
    // to the same redraw.
    const int code = m.code & ~0x40;
    switch (code) {
      case 129:
      case 1026:
      case 1075: {
        const int32_t to = LinkedSequenceOf(view, m);
        // The view follows to another sequence only if that has notes to show; a folder is left to
        // code 1034 below.
        if (!(to & kNoSequenceChange) && to > 0 && to != view->sequence && SeqUsable(to) && !IsFolder(to)) {
          view->sequence = to;
          ScrollToNote(view, window, true, 60);
          Redraw(window);
        } else if (Concerns(view, m)) {
          Redraw(window);
        }
        break;
      }
      case 130:
        // Without a sequence to show the window closes. That is left to a job because this loop
        // and the handler that called it still use the view.
        if (!ShowsNotes(view)) PostJob(CloseJob, reinterpret_cast<intptr_t>(WindowRecFromHwnd(window)), 0, 0);
        else if (Concerns(view, m)) Redraw(window);
        break;
      case 257: case 258: case 267: case 269: case 270: case 280: case 1073: case 1040: case 1029:
      case 1033: case 1027:
        Redraw(window);
        break;
      case 261:
      case 262:
      case 281: {
        const int x = song ? XFromPos(view, Get32(song + SongField::SongPosition)) : -1;
        // Small steps of the song position often fall on the same pixel column, and then the shown
        // line is still right and nothing is redrawn.
        if (!view->editor.positionShown || x != view->editor.positionX) Redraw(window);
        break;
      }
      case 265:
      case 1076:
      case 1140:
        if (Concerns(view, m)) Redraw(window);
        break;
      case 1034: {
        const int32_t to = LinkedSequenceOf(view, m);
        if (!(view->editor.viewFlags & kLink) || (to & kNoSequenceChange) || to <= 0 || !SeqUsable(to)) break;
        // A folder turns the window into an arrange view; its handler
        // takes the rest of the messages.
        if (IsFolder(to)) {
          if (SwitchFolderView(view, to, true)) return;
          break;
        }
        view->sequence = to;
        Redraw(window);
        break;
      }
      default: break;
    }
  }
}

// Step keys while the window takes step input.
int32_t MatrixKeyHook(void*) {
  EditorView* view = FrontView();
  if (!view || view->classWord != kMatrixClassWord || !(view->editor.viewFlags & kStepInsert)) return 1;
  if (ModifierFlags() & (kModControl | kModAlt | kModShift)) return 1;
  const KeyEvent& key = CurrentKeyEvent();
  const int typed = key.virtualKey == VK_TAB ? '\t' : key.character;
  // Returns 0 for a key that the step input took and 1 for a key it leaves to others, which
  // includes those pressed with a modifier.
  if (!typed || !StepInputKey(typed)) return 1;
  Redraw(WindowOfView(view) ? WindowOfView(view)->window : nullptr);
  return 0;
}

}  // namespace

int MatrixRowHeight(int vZoom) {
  const int v = kRowSteps[std::clamp(vZoom, 0, static_cast<int>(std::size(kRowSteps)) - 1)];
  return v >= 100 ? FontCellSize(v) : v;
}

// One colour for each 16 velocities: 80 / 16 = 5 gives palette index 21. The limits keep the index
// within the eight entries.
int VelocityColourIndex(int velocity) { return kVelocityColours[std::clamp(velocity, 0, 127) / 16]; }

COLORREF VelocityColour(int velocity) { return PaletteRgb(VelocityColourIndex(velocity)); }

uint8_t MatrixToolAt(int index) { return kTools[std::clamp(index, 0, kMatrixToolCount - 1)]; }

// Worked out anew at each call from the client area and the view's fields, so a resize, zoom or
// hidden column takes effect without anything to reset. A null window counts as size 0, and the
// limits then keep the right and bottom edges from falling before the left and top ones.
MatrixGeometry MatrixLayout(EditorView* view, HWND window) {
  MatrixGeometry g;
  RECT client{0, 0, 0, 0};
  if (window) GetClientRect(window, &client);
  g.width = client.right;
  g.height = client.bottom;
  g.headerBottom = MeasureHeader(view);
  g.paramRight = std::max<int>(0, view->editor.paramWidth);
  // With the starting widths this is 96 + 48 = 144; with the parameter column hidden it is 48.
  g.contentLeft = g.paramRight + std::max<int>(0, view->editor.columnWidth);
  g.rulerTop = g.headerBottom;
  g.rulerBottom = g.headerBottom + std::max<int>(0, view->editor.rulerHeight);
  g.rowsTop = g.rulerBottom;
  g.areaRight = std::max(g.contentLeft, g.width - GetSystemMetrics(SM_CXVSCROLL));
  g.areaBottom = std::max(g.rowsTop, g.height - GetSystemMetrics(SM_CYHSCROLL));
  // At least 1, because PitchAtY and the drawing code divide by it.
  g.rowHeight = std::max(1, MatrixRowHeight(view->editor.vZoom));
  g.toolsY = g.headerBottom + kParamMargin + 3 * kSwitchButtonStep + 4;
  g.boxY = g.toolsY + 2 * (kToolCell + 2) + 6;
  return g;
}

int PitchAtY(EditorView* view, HWND window, int y) {
  const MatrixGeometry g = MatrixLayout(view, window);
  const int top = g.rowsTop - view->editor.vScroll;
  const int d = y - top - 1;
  // With 10-pixel rows, the first at y = 100, and y = 155: d is 54, the row is 5 and the pitch
  // 122. Places above the first row or below the last give 127 or 0, so callers get a valid pitch
  // for any y.
  const int row = d < 0 ? -1 : d / g.rowHeight;
  return std::clamp(127 - row, 0, 127);
}

int PitchRowTop(EditorView* view, HWND window, int pitch) {
  const MatrixGeometry g = MatrixLayout(view, window);
  return g.rowsTop - view->editor.vScroll + (127 - pitch) * g.rowHeight;
}

bool MatrixNoteBox(EditorView* view, HWND window, const uint8_t* note, NoteBox* box) {
  if (!note || !IsDrawnNote(note)) return false;
  const MatrixGeometry g = MatrixLayout(view, window);
  const int32_t start = SeqStart(view) + (Get32(note) & ~0xFF);
  // Far notes at a high zoom can lie beyond 32 bits of pixels, so both ends are computed wide and
  // limited only afterwards. A note of no length still gets a width of 1.
  const int64_t x0 = XFromPosWide(view, start);
  const int64_t x1 = XFromPosWide(view, start + GetEventLength(note));
  box->left = static_cast<int>(std::clamp<int64_t>(x0, -20000, 20000));
  box->width = static_cast<int>(std::clamp<int64_t>(x1 - x0, 1, 40000));
  box->top = g.rowsTop - view->editor.vScroll + (127 - EventData1(note)) * g.rowHeight;
  // One pixel less than the row, which leaves a gap between notes on neighbouring rows.
  box->height = std::max(1, g.rowHeight - 1);
  return true;
}

uint8_t* MatrixNoteAt(EditorView* view, HWND window, int x, int y, NoteBox* box) {
  uint8_t* list = NoteList(view);
  uint8_t* found = nullptr;
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e)) {
    NoteBox b;
    if (!MatrixNoteBox(view, window, e, &b)) continue;
    if (x >= b.left && x < b.left + std::max(2, b.width) && y >= b.top && y < b.top + b.height + 1) {
      // The search goes on after a hit. Notes are drawn in list order, so the last hit is the one
      // lying on top, and that is the one to be clicked. The test adds a pixel of height to cover
      // the gap between rows.
      found = e;
      if (box) *box = b;
    }
  }
  return found;
}

void PlayKey(int32_t sequence, int pitch) {
  // The note exists only here, as a head cell with velocity 80 and a length cell; nothing is added
  // to the song.
  uint8_t note[2 * kCellSize];
  Put32(note, kStatusNote);
  note[4] = 80;
  note[5] = static_cast<uint8_t>(pitch & 0x7F);
  Put32(note + kCellSize, kDefaultNoteLengthCell);
  // Has to be set before the call, which plays the note at once.
  AuditionHoldRequest() = true;
  AuditionEvent(note, sequence);
}

int SelectNotesOfPitch(int32_t sequence, int pitch) {
  if (!SeqUsable(sequence)) return 0;
  int n = 0;
  uint8_t* first = nullptr;
  uint8_t* second = nullptr;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e; e = NextEvent(e)) {
    // Velocity isn't tested, so notes that have no box are selected as well. The return value
    // counts the matches, including those that were selected before.
    if ((e[0] & 0xF0) != kStatusNote || EventData1(e) != pitch) continue;
    e[5] |= 0x80;
    if (!first) first = e;
    else if (!second) second = e;
    ++n;
  }
  PostUpdateEx(1075, nullptr, sequence, first, second);
  return n;
}

int GlueNotes(int32_t sequence) {
  if (!SeqUsable(sequence)) return 0;
  SetUndoLabel("Glue Notes");
  // If no undo can be made, the notes stay as they are and the count is 0.
  if (MakeUndoOne(kUndoEvents, sequence) > 0) return 0;
  int joined = 0;
  uint8_t* list = ObjectEvents(GetSeq(sequence));
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if (!IsDrawnNote(e) || !IsSelected(e) || GetEventCellCount(e) < 2) continue;
    const int pitch = EventData1(e);
    uint8_t* lastOne = nullptr;
    for (uint8_t* f = NextEvent(e); f; f = NextEvent(f))
      if (IsDrawnNote(f) && IsSelected(f) && EventData1(f) == pitch) lastOne = f;
    if (!lastOne) continue;
    // The first note is stretched to the end of the last selected one of its pitch, over the gaps
    // between them. Notes at 0 with length 0x100 and at 0x400 with length 0x200 become one of
    // length 0x600, and the count is 1.
    const int32_t end = (Get32(lastOne) & ~0xFF) + GetEventLength(lastOne);
    SetEventLength(e, end - (Get32(e) & ~0xFF));
    for (uint8_t* f = NextEvent(e); f; f = NextEvent(f))
      if (IsDrawnNote(f) && IsSelected(f) && EventData1(f) == pitch) {
        // The event is cleared but not taken out, so that both walks can continue along the list.
        // CompactEvents does the removal after the loops.
        ClearEvent(f);
        ++joined;
      }
  }
  CompactEvents(kSeqTable, sequence, true);
  return joined;
}

int DivideSelectedNotes(int32_t sequence, int32_t position, bool repeat) {
  if (!SeqUsable(sequence)) return 0;
  position &= ~0xFF;
  // The pieces' length, from the first selected note the cut lies in.
  int32_t piece = 0, last = position;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e; e = NextEvent(e)) {
    if (!IsDrawnNote(e) || !IsSelected(e) || GetEventCellCount(e) < 2) continue;
    const int32_t start = Get32(e) & ~0xFF, end = start + GetEventLength(e);
    if (start >= position || end <= position) continue;
    // The distance from the note's start to the cut becomes the step for repeated cuts. A note
    // from 0 to 960 ticks cut at 240 with repeat is cut at 240, 480 and 720, which returns 3.
    if (!piece) piece = position - start;
    last = std::max(last, end);
  }
  if (!piece) return 0;
  int cuts = 0;
  for (int32_t at = position; at < last; at += piece) {
    // Once repeated: not a piece shorter than 80 ticks beyond the cut.
    if (at != position && (!repeat || last - at <= (80 << 8))) break;
    // The notes the cut lies in, by status and pitch: their second pieces
    // are cut again.
    std::vector<std::pair<uint8_t, uint8_t>> cut;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e; e = NextEvent(e)) {
      if (!IsDrawnNote(e) || !IsSelected(e) || GetEventCellCount(e) < 2) continue;
      const int32_t start = Get32(e) & ~0xFF;
      // Only a cut strictly inside a note counts, so one at its start or end leaves no empty
      // piece. Status and pitch are kept by value because the split changes the list.
      if (start < at && start + GetEventLength(e) > at) cut.emplace_back(e[0], EventData1(e));
    }
    if (cut.empty()) break;
    SplitNotesAt(kSeqTable, sequence, at, 0);
    ++cuts;
    // The pieces that begin at the cut are selected if they come from a note that was cut. Without
    // the bit the next round would pass over them and a repeated division would end after one cut.
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e; e = NextEvent(e))
      if (IsDrawnNote(e) && (Get32(e) & ~0xFF) == at && !IsSelected(e) &&
          std::find(cut.begin(), cut.end(), std::make_pair(e[0], static_cast<uint8_t>(EventData1(e)))) != cut.end())
        e[5] |= 0x80;
  }
  FitSeqLength(sequence);
  return cuts;
}

namespace {
// The kind a window had before it became an arrange view of a folder, and
// the other kind's bit 4 of listMode.
struct FolderViewKind {
  uint16_t previous = kMatrixClassWord;
  uint8_t otherListMode = 0;
};
std::map<const EditorView*, FolderViewKind>& FolderViewKinds() {
  static std::map<const EditorView*, FolderViewKind> kinds;
  return kinds;
}
}  // namespace

// The entries are keyed by the address of the view. One left behind could be taken up by a later
// view that gets the same address.
void ForgetFolderView(const EditorView* view) { FolderViewKinds().erase(view); }

// Exchanges the active settings with the stored set of the other kind, so a second call brings the
// first set back. Bit 4 of listMode has no field of its own in the view and goes through
// FolderViewKinds.
void SwapViewSettings(EditorView* view) {
  if (!view) return;
  EditorFields& e = view->editor;
  std::swap(e.vScroll, e.otherVScroll);
  std::swap(e.vZoom, e.otherVZoom);
  std::swap(e.paramWidth, e.otherParamWidth);
  std::swap(e.columnWidth, e.otherColumnWidth);
  uint8_t& other = FolderViewKinds()[view].otherListMode;
  const uint8_t mine = e.listMode & 0x10;
  e.listMode = static_cast<uint8_t>((e.listMode & ~0x10) | (other & 0x10));
  other = mine;
  e.listHeight = 0;
  e.headerHeight = -1;
}

int SwitchFolderView(EditorView* view, int32_t sequence, bool reset) {
  if (!view || !SeqUsable(sequence)) return 0;
  const bool folder = IsFolder(sequence);
  const uint16_t kind = view->classWord;
  auto& kinds = FolderViewKinds();
  uint16_t to = 0;
  // A folder can take over a matrix or hyper view, and a plain sequence only an arrange view that
  // was one of these before. Any other pairing returns 0 with the view unchanged.
  if (folder && (kind == kMatrixClassWord || kind == kHyperClassWord)) {
    kinds[view].previous = kind;
    to = kArrangeClassWord;
  } else if (!folder && kind == kArrangeClassWord && kinds.count(view)) {
    to = kinds[view].previous;
  } else {
    return 0;
  }
  SwapViewSettings(view);
  // Erased only after the swap, which still reads the other kind's listMode bit from this entry.
  if (to != kArrangeClassWord) kinds.erase(view);
  view->classWord = to;
  view->handler = to == kArrangeClassWord ? ArrangeClassHandler
                  : to == kHyperClassWord  ? HyperClassHandler
                                           : MatrixClassHandler;
  view->sequence = sequence;
  view->subViewKind = static_cast<int16_t>(to);
  if (reset) {
    view->editor.hScroll = 0;
    view->editor.positionShown = 0;
    // The zoom read here is already the one of the new kind, because the swap came first.
    if (to != kArrangeClassWord) view->editor.vScroll = (127 - 72) * MatrixRowHeight(view->editor.vZoom);
  }
  if (WindowRec* w = WindowOfView(view)) {
    const char* name = reinterpret_cast<const char*>(GetSeq(sequence) + SeqField::Name);
    std::string t(name, strnlen(name, kSeqNameLength - 1));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    t += to == kArrangeClassWord ? " Arrange" : to == kHyperClassWord ? " Hyper Edit" : " Matrix";
    SetWindowTitle(w, t.c_str());
    InvalidateRect(w->window, nullptr, FALSE);
  }
  PostUpdateEx(1076, nullptr, sequence, nullptr, nullptr);
  return 1;
}

void MatrixScrollTo(EditorView* view, HWND window, int32_t hScroll, int32_t vScroll) {
  if (!view) return;
  const MatrixGeometry g = MatrixLayout(view, window);
  const int visible = std::max(0, g.areaBottom - g.rowsTop);
  view->editor.hScroll = std::max(0, hScroll);
  view->editor.vScroll = std::clamp(vScroll, 0, std::max(0, kPitchRows * g.rowHeight + 4 - visible));
  Redraw(window);
}

bool ScrollToNote(EditorView* view, HWND window, bool events, int pitch) {
  if (events) {
    uint8_t* list = NoteList(view);
    uint8_t* e = list ? FindSelectedByType(list, kStatusNote) : nullptr;
    // A selected note decides first, then any note in the list; without either, the pitch passed
    // in is used.
    if (!e && list) e = FindEventByType(list, kStatusNote);
    if (e) pitch = EventData1(e);
  }
  const MatrixGeometry g = MatrixLayout(view, window);
  const int visible = std::max(0, g.areaBottom - g.rowsTop);
  const int rowTop = (127 - pitch) * g.rowHeight;
  if (rowTop >= view->editor.vScroll && rowTop + g.rowHeight <= view->editor.vScroll + visible) return false;
  // Centres the row: at 10 pixels a row, pitch 67 begins at 600, and with 400 visible pixels the
  // scroll value is 600 - 195 = 405.
  MatrixScrollTo(view, window, view->editor.hScroll, std::max(0, rowTop - (visible - g.rowHeight) / 2));
  return true;
}

int32_t MatrixClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  KeepPortFont keep;
  TextFont(kMatrixFont);
  HWND hwnd = window->window;
  window->objects.keyHook = MatrixKeyHook;
  StepInputPollStepInstall();
  switch (reason) {
    case kReasonGotView:
      InitialiseView(view);
      return 0;
    case kReasonDraw:
      InitialiseView(view);
      DrawWholeWindow(view, hwnd);
      return 0;
    case kReasonClick: {
      ViewScope scope(view);
      // The two halves of the argument are signed 16-bit coordinates, so 0xFFFF means -1 and not
      // 65535.
      return ClickMatrix(view, hwnd, static_cast<int16_t>(argument & 0xFFFF),
                         static_cast<int16_t>((argument >> 16) & 0xFFFF));
    }
    case kReasonLostView:
      States().erase(view);
      return 0;
    case kReasonIdle: {
      int count = 0;
      const updates::UpdateMessage* messages = updates::DispatchedMessages(&count);
      if (messages && count > 0) Dispatch(view, hwnd, messages, count);
      // Dispatch may just have turned the view into an arrange window. The tool is then no longer
      // this class's concern, so the handler is checked first.
      if (!view->handler || view->handler == MatrixClassHandler) UpdateToolUnderMouse(view, hwnd);
      return 0;
    }
    default: return 0;
  }
}

namespace {

EditorView* FrontMatrix() {
  EditorView* v = CommandView();
  return v && v->classWord == kMatrixClassWord ? v : nullptr;
}

void RedrawView(EditorView* v) {
  if (WindowRec* w = WindowOfView(v)) Redraw(w->window);
}

}  // namespace

int MatrixLocatorsCommand(int flags) {
  EditorView* v = FrontMatrix();
  uint8_t* song = Song();
  if (flags & 0x200) return 0;
  if (flags & 0x100) return v && ShowsNotes(v) ? 1 : 0;
  if (!v || !song || !ShowsNotes(v)) return 0;
  int32_t first = 0x7FFFFFFF, last = 0;
  for (uint8_t* e = FirstHead(NoteList(v)); e; e = NextEvent(e)) {
    if (!IsSelected(e)) continue;
    const int32_t at = (Get32(e) & ~0xFF) + SeqStart(v);
    first = std::min(first, at);
    // An event without a length counts with 0, so it still sets the range by its position.
    last = std::max(last, at + std::max(0, EventLengthIfAny(e)));
  }
  if (first == 0x7FFFFFFF) return 0;
  // The old locators are read before they are overwritten, because LocatorsChanged needs the range
  // they covered.
  const int32_t oldLeft = SongWord(song, EngineSongField::LeftLocator);
  const int32_t oldRight = SongWord(song, EngineSongField::RightLocator);
  SetSongWord(song, EngineSongField::LeftLocator, first);
  // The range is at least 240 ticks long: a single note at 0x1000 with length 0x800 puts the right
  // locator at 0x1000 + 0xF000 = 0x10000.
  SetSongWord(song, EngineSongField::RightLocator, first + std::max(last - first, 240 << 8));
  int32_t lo, hi;
  OrderedRange(oldLeft, oldRight, &lo, &hi);
  LocatorsChanged(false, lo, hi);
  return 1;
}

int MatrixParametersCommand(int flags) {
  EditorView* v = FrontMatrix();
  // Flag 0x200 asks whether the column is shown and 0x100 whether the command can be used; only a
  // call with neither changes anything. MatrixWhiteBackgroundCommand follows the same pattern.
  if (flags & 0x200) return v && v->editor.paramWidth > 0 ? 1 : 0;
  if (flags & 0x100) return v ? 1 : 0;
  if (!v) return 0;
  // Showing the column again brings back the starting width of 96, not the width it had when it
  // was hidden.
  v->editor.paramWidth = static_cast<int16_t>(v->editor.paramWidth > 0 ? 0 : 96);
  RedrawView(v);
  return 1;
}

int MatrixWhiteBackgroundCommand(int flags) {
  EditorView* v = FrontMatrix();
  if (flags & 0x200) return v && (v->editor.listMode & 0x10) ? 1 : 0;
  if (flags & 0x100) return v ? 1 : 0;
  if (!v) return 0;
  // The same bit that DrawNoteArea reads for plain rows and SwapViewSettings exchanges between the
  // two kinds of view.
  v->editor.listMode ^= 0x10;
  RedrawView(v);
  return 1;
}
