/*
 * Draws and edits the events of a sequence, or the song's tempo list, as bars in horizontal lanes,
 * where the definitions of a hyper set decide which lane an event belongs to and its value gives
 * the bar's height. HyperClassHandler takes the window's reasons and passes them on: drawing to
 * DrawWholeWindow, a press to ClickHyper, update messages to Dispatch. HyperLayout works out the
 * window's places afresh for drawing and hit tests alike, so both agree about scroll and zoom.
 * SetOf and EventList give pointers into blocks that edits change, so long gestures keep local
 * copies or offsets from Song() and look the pointers up again. Edits take their undo step first,
 * then change the data, then post an update message and invalidate the window.
 */
#include "kestrom/editors/HyperWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Regions.h"
#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/BarRuler.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/HyperConvert.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/editors/MatrixWindow.h"
#include "kestrom/editors/ParamBoxView.h"
#include "kestrom/editors/QuantizeField.h"
#include "kestrom/editors/TempoList.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Views.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/EventRows.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/HyperSets.h"
#include "kestrom/song/Marquee.h"
#include "kestrom/song/Quantize.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"

namespace {

constexpr int kHyperFont = 1;
constexpr int kParamMargin = 4;
constexpr int kHiHatBox = 12;
constexpr COLORREF kParamBack = RGB(0xD8, 0xD8, 0xE0);
constexpr COLORREF kLaneLight = RGB(0xF4, 0xF4, 0xF4);
constexpr COLORREF kLaneDark = RGB(0xE6, 0xE6, 0xEA);
constexpr COLORREF kBar = RGB(0x30, 0x60, 0xC0);
constexpr COLORREF kBarSelected = RGB(0xE0, 0x30, 0x30);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kNameSelected = RGB(0x40, 0x40, 0x80);

// The tool box: pointer, pencil, eraser and line, two to a row.
constexpr int kToolCount = 4;
// These numbers are what ClickLane tests: 0 changes values, 14 inserts, 3 clears and kLineTool
// starts the line gesture. kToolLabels runs in the same order, so a change to one table needs the
// same change in the other.
const uint8_t kTools[kToolCount] = {0, 14, 3, kLineTool};
const char* const kToolLabels[kToolCount] = {"Ptr", "Pen", "Era", "Line"};
constexpr int kToolCell = 14;

struct ToolBoxPlace {
  int x, y, w;
};
// Buttons stand below the room taken by three steps of switch buttons. For a column 96 pixels wide
// with margin 4, w is (96 - 8) / 2 = 44, so the buttons start at x 4 and x 48 and are 43 wide, one
// pixel short of touching. Drawing, clicking and HyperToolButton share this function.
ToolBoxPlace ToolButton(int paramTop, int paramRight, int i) {
  const int w = std::max(8, (paramRight - 2 * kParamMargin) / 2);
  return {kParamMargin + (i % 2) * w, paramTop + kParamMargin + 3 * kSwitchButtonStep + 4 + (i / 2) * (kToolCell + 2),
          w - 1};
}
// Taken from the last button, so another row of tools pushes down everything that ParamPlacesAt
// stacks below it.
int ToolBoxBottom(int paramTop, int paramRight) {
  return ToolButton(paramTop, paramRight, kToolCount - 1).y + kToolCell + 4;
}

bool SetUndo(EditorView* v, const char* label);

// What a window needs beyond the fields of EditorView: the platform's view record with its drawers
// and scroll places, and the scroll of the parameter column.
struct HyperState {
  WindowRec* window = nullptr;
  View view;
  int paramScroll = 0;  // the parameter column's scroll
  bool setMissing = false;  // the missing set was reported
};
// Keyed by the view's address, so HyperClassHandler erases the entry when the view is lost;
// otherwise a later view at the same address would find the old state. References into a std::map
// stay valid while other entries come and go, which PlatformView relies on when it hands out a
// pointer to the stored View.
std::map<const EditorView*, HyperState>& States() {
  static std::map<const EditorView*, HyperState> states;
  return states;
}

uint8_t* Song() { return CurrentSongIfValid(); }
int32_t SeqOf(const EditorView* v) { return v ? v->sequence : -1; }
// The tempo graphic editor: the built-in tempo set over the tempo list.
bool TempoView(const EditorView* v) { return v && (v->classWord == kTempoGraphicClassWord || (v->editor.listMode & 1)); }
// The list a window edits: entry 0 of the tempo table, or its sequence.
struct EditedList {
  int table;
  int32_t entry;
};
EditedList ListOf(const EditorView* v) { return TempoView(v) ? EditedList{kTempoTable, 0} : EditedList{kSeqTable, SeqOf(v)}; }
// The gate in front of GetSeq: an unusable number and a folder both count as showing nothing.
// EventList and SeqStart ask here first, so their callers have just a null list or a start of 0 to
// deal with.
bool ShowsEvents(const EditorView* v) {
  if (TempoView(v)) return Song() != nullptr;
  return SeqUsable(SeqOf(v)) && !IsFolder(SeqOf(v));
}
// Gives null when there is nothing to show, and also when the tempo entry is the song's null
// object. The result points into the song, so fetch it again after an insertion or another edit
// that may change the list.
uint8_t* EventList(const EditorView* v) {
  if (!ShowsEvents(v)) return nullptr;
  if (TempoView(v)) {
    uint8_t* o = SongTableEntryOrNullOf(Song(), kTempoTable, 0);
    return o && o != NullObject(Song()) ? ObjectEvents(o) : nullptr;
  }
  return ObjectEvents(GetSeq(SeqOf(v)));
}
// What has to be added to an event's position to reach its place in the song. Tempo events get 0,
// as their positions are used without an offset.
int32_t SeqStart(const EditorView* v) { return ShowsEvents(v) && !TempoView(v) ? GetSeqStart(SeqOf(v)) : 0; }
// The tempo window's set is a copy of the built-in one (its selection is
// the window's own).
uint8_t* TempoSet() {
  // Room for three records, the layout of a block with one definition: record 0 is the current
  // definition, record 1 the set's header, and the definitions begin at record 2. The header is
  // therefore addressed as kDefinitionSize plus a SetField, and lane n as record n + 2.
  static uint8_t set[3 * kDefinitionSize];
  // A first word of zero marks the static buffer as not filled yet; once the copy is in, later
  // calls leave it and the selection marks in it alone.
  if (!GetU16(set)) std::memcpy(set, TempoHyperSet(), sizeof set);
  return set;
}
uint8_t* SetOf(EditorView* v) { return TempoView(v) ? TempoSet() : HyperSetBlock(ViewHyperSet(v)); }
// The undo step of an edit of the window's events.
bool EventsUndo(EditorView* v, const char* label) {
  // A result above 0 from MakeUndoOne means there is no undo step, so false tells the caller to
  // give up the edit. ClickLane returns at once in that case.
  SetUndoLabel(label);
  return TempoView(v) ? MakeUndoOne(kUndoTempo, 0) <= 0 : MakeUndoOne(kUndoSeq, SeqOf(v)) <= 0;
}
// A change of the window's selected events' values (absolute with 0x100).
void ChangeValues(EditorView* v, int32_t amount, int flags) {
  const EditedList l = ListOf(v);
  ValueChange(l.table, l.entry, amount, (TempoView(v) ? kVcTempo : kVcValue) | flags);
}
// The tempo list made consistent after an edit of the tempo window.
void TempoEdited(EditorView* v) {
  if (!TempoView(v)) return;
  TempoPendingCode() = 1;
  ProcessTempoList();
}

// This just marks the window as needing a repaint. Gestures that must show a change while the
// button is still held call UpdateWindow after it.
void Redraw(HWND window) {
  if (window) InvalidateRect(window, nullptr, FALSE);
}

MenuObject* HyperMenus(const EditorView* v) { return ProgramWindowMenus(TempoView(v) ? kTempoGraphicClass : kHyperClass); }

HyperState& StateOf(EditorView* view, HWND window) {
  HyperState& s = States()[view];
  WindowRec* w = window ? WindowRecFromHwnd(window) : nullptr;
  // Another window for the same view starts with fresh state, dropping the old column scroll and
  // view record. With a null window, or one without a record, the state is handed out as it
  // stands.
  if (w && s.window != w) {
    s = HyperState{};
    s.window = w;
  }
  return s;
}

// A fresh view: the first set with its zoom step, the pointer and the pencil.
void InitialiseView(EditorView* view) {
  EditorFields& e = view->editor;
  // The ruler height doubles as the sign that the view was set up. The draw reason can therefore
  // call this each time without overwriting a zoom, tool or column width changed since.
  if (e.rulerHeight != 0) return;
  e.paramWidth = 96;
  e.columnWidth = kNameColumnWidth;
  e.rulerHeight = 34;
  e.headerHeight = -1;
  e.hZoom = 8;
  e.leftTool = 0;
  e.rightTool = 14;
  e.viewFlags |= kMidiOut;
  if (TempoView(view)) {
    e.vZoom = 25;  // a lane of 100 pixels
    return;
  }
  if (uint8_t* set = SetOf(view)) e.vZoom = set[kDefinitionSize + SetField::Zoom];
}

// The bar's horizontal place: Delay applied, Penwidth 16 as long as a note.
int BarWidth(const EditorView* view, const uint8_t* def, const uint8_t* event) {
  // Penwidth 16 is a special case for notes: their lengths carry 8 fraction bits, so dividing by
  // 256 gives ticks, and a note of 960 ticks at 16 ticks per pixel becomes 60 pixels wide. Other
  // events with Penwidth 16 take the general rule below.
  const int pen = def[DefField::Penwidth];
  if (pen == 16 && (event[0] & 0xF0) == kStatusNote)
    return std::max(2, static_cast<int>(GetEventLength(event) / 256 / ViewTicksPerPixel(view)));
  // One unit of Penwidth stands for 32 ticks, so the bar grows with the horizontal zoom: Penwidth
  // 8 at 16 ticks per pixel gives 8 * 32 / 16 = 16 pixels. Two pixels is the least, which keeps a
  // bar visible when zoomed far out.
  return std::max(2, pen * 32 / std::max(1, ViewTicksPerPixel(view)));
}

// Delay is stored in ticks and positions have 8 more bits for fractions, so a Delay of 10 becomes
// 2560. Adding the raw field to a position would shift it by a fraction of a tick.
int32_t DelayPositions(const uint8_t* def) { return static_cast<int32_t>(Get16(def + DefField::Delay)) << 8; }

View* PlatformView(EditorView* view, HWND window);
void DrawLanes(View* v, int, int, void* data);
void DrawNameColumn(View* v, int, int, void* data);
void DrawRuler(View* v, int, int, void* data);
void DrawCorner(View* v, int, int, void* data);

// The drawers have to be set before the record is used, for DrawListWindow as well as for tracking
// a scroll bar, so both paths take their View from here and not from PlatformView directly.
View* PreparedView(EditorView* view, HWND window) {
  View* v = PlatformView(view, window);
  v->content = DrawLanes;
  v->leftColumnDrawer = DrawNameColumn;
  v->header = DrawRuler;
  v->corner = DrawCorner;
  return v;
}

View* PlatformView(EditorView* view, HWND window) {
  HyperState& s = StateOf(view, window);
  View& v = s.view;
  const HyperGeometry g = HyperLayout(view, window);
  FrameEditorView(&v, view, g.paramRight, g.headerBottom, g.width, g.height);
  uint8_t* song = Song();
  int32_t end = ShowsEvents(view) && !TempoView(view) ? GetSeqLength(SeqOf(view)) : 0;
  // The song's end is brought to the time axis' own origin before it is compared, and the longer
  // of sequence and song sets the width. The tempo window has no sequence length and so depends on
  // the song's end alone.
  if (song) end = std::max<int32_t>(end, Get32(song + SongField::SongEnd) - TimeAxisOrigin(view));
  const int64_t pixels = (int64_t{std::max(0, end)} >> 8) / ViewTicksPerPixel(view);
  // One width of the lanes is added so that the end can be scrolled up to their left edge. The sum
  // is made in 64 bits and capped, as a long song at a fine zoom could otherwise overflow the
  // 32-bit field.
  v.contentWidth = static_cast<int32_t>(std::min<int64_t>(pixels + std::max(1, g.areaRight - g.contentLeft), 0x3FFFFFFF));
  // The extra lane height leaves an empty row below the last definition. That row is where a
  // double click in ClickNameColumn appends a new one, so it has to stay within reach of the
  // scroll bar.
  v.contentHeight = (DefinitionCount(SetOf(view)) + 1) * g.laneHeight + 4;
  return &v;
}

// While the window scrolls, the View holds the current place, but LaneTop, LaneAtY and the time
// axis work from the editor's fields. The drawers therefore copy it back before they compute
// anything.
void TakeScrollPlace(const View* v, EditorView* view) {
  view->editor.hScroll = v->hPosition;
  view->editor.vScroll = v->vPosition;
}

void IllegalSetJob(intptr_t, intptr_t, intptr_t) { AlertBox(1, "[1][Illegal Hyperset][Cancel]"); }

void DrawLanes(View* v, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  TakeScrollPlace(v, view);
  HWND window = Port().window;
  const HyperGeometry g = HyperLayout(view, window);
  const RECT clip = PortClipBox();
  uint8_t* set = SetOf(view);
  const int areaW = g.areaRight - g.contentLeft;
  PaintRectInColor(g.contentLeft, g.lanesTop, areaW, g.areaBottom - g.lanesTop, GetSysColor(COLOR_APPWORKSPACE));
  HyperState& state = StateOf(view, window);
  if (!set) {
    // Reported once, after the drawing, until the set is there again.
    if (!state.setMissing) PostJob(IllegalSetJob, 0, 0, 0);
    // Set after the job is posted, so later redraws without a set stay quiet; the mark is taken
    // off as soon as a drawing finds the set again.
    state.setMissing = true;
    return;
  }
  state.setMissing = false;
  const int lanes = DefinitionCount(set);
  const int top = g.lanesTop - view->editor.vScroll;
  for (int i = 0; i < lanes; ++i) {
    const int y = top + i * g.laneHeight;
    // Lanes wholly outside the clip are skipped, which matters during scrolling, when a narrow
    // strip may be all that needs painting.
    if (y + g.laneHeight < clip.top || y > clip.bottom) continue;
    PaintRectInColor(g.contentLeft, y, areaW, g.laneHeight, i % 2 ? kLaneDark : kLaneLight);
    PaintRectInColor(g.contentLeft, y + g.laneHeight - 1, areaW, 1, RGB(0xC0, 0xC0, 0xC8));
  }
  const int bottom = std::min(g.areaBottom, top + lanes * g.laneHeight);
  // The grid goes over the lanes' colours and under the bars, hence its place between the two
  // loops. Its top and height are cut to the part of the lanes inside the area, so it does not run
  // on below the last definition.
  ScoreRuler(view, std::max<int>(g.contentLeft, clip.left), std::max(top, g.lanesTop),
             std::min<int>(g.areaRight, clip.right) - std::max<int>(g.contentLeft, clip.left),
             std::max(0, bottom - std::max(top, g.lanesTop)), kRulerGrid | kRulerGridOnPattern);
  view->editor.listHeight = lanes * g.laneHeight + 4;
  uint8_t* list = EventList(view);
  if (!list) return;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    const int lane = DefinitionLaneOf(set, e);
    BarBox b;
    // Events that no definition matches have no lane and stay invisible here, though they remain
    // in the sequence. ScrollToDefinitionOf can make a definition for such an event.
    if (lane < 0 || !EventBarBox(view, window, lane, e, &b)) continue;
    // The 30 pixels on both sides are slack around the clip, so that bars just outside it are
    // still painted.
    if (b.left > clip.right + 30 || b.left + b.width < clip.left - 30) continue;
    const uint8_t* def = DefinitionRecord(set, lane);
    const COLORREF c = IsSelected(e) ? kBarSelected : kBar;
    // Style 1 draws an outline and the other styles a filled bar. The height is raised to at least
    // 1 in both cases, so an event whose value gives no height can still be seen and clicked.
    if (def[DefField::Style] == 1)
      FrameBox(b.left, b.top, b.width, std::max(1, b.height), c);
    else PaintRectInColor(b.left, b.top, b.width, std::max(1, b.height), c);
  }
}

void DrawNameColumn(View* v, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  TakeScrollPlace(v, view);
  HWND window = Port().window;
  const HyperGeometry g = HyperLayout(view, window);
  const int x = g.paramRight;
  const int w = std::max(0, view->editor.columnWidth - 1);
  PaintRectInColor(x, g.lanesTop, w + 1, g.areaBottom - g.lanesTop, GetSysColor(COLOR_BTNFACE));
  uint8_t* set = SetOf(view);
  const int lanes = DefinitionCount(set);
  const int top = g.lanesTop - view->editor.vScroll;
  TextFont(0);
  if (TempoView(view)) {
    // A tempo scale: the lane's top is 250 BPM, its bottom 0.
    const int bottom = top + g.laneHeight - 1;
    for (const int bpm : {250, 200, 150, 100, 50}) {
      // The scale covers laneHeight - 2 pixels, the same span EventBarBox gives the bars. In a
      // lane 102 pixels high, 200 BPM lies 100 * 200 / 250 = 80 pixels above the bottom row.
      const int ly = bottom - (g.laneHeight - 2) * bpm / 250;
      PaintRectInColor(x + w - 8, ly, 8, 1, kInk);
      // The label is centred on its mark by going up 6 pixels, but not above the lane's top, which
      // would otherwise happen to the 250 label.
      InkTextAt(x + w - 12 - StringWidth(std::to_string(bpm).c_str()), std::max(top, ly - 6),
                std::to_string(bpm).c_str(), kInk);
    }
    TextFont(kHyperFont);
    PaintRectInColor(x + w, g.lanesTop, 1, g.areaBottom - g.lanesTop, RGB(0x80, 0x80, 0x80));
    return;
  }
  for (int i = 0; i < lanes; ++i) {
    const int y = top + i * g.laneHeight;
    if (y + g.laneHeight < g.lanesTop || y > g.areaBottom) continue;
    const uint8_t* d = DefinitionRecord(set, i);
    const bool selected = d[DefField::Selected] != 0;
    PaintRectInColor(x, y, w, g.laneHeight - 1, selected ? kNameSelected : RGB(0xFF, 0xFF, 0xFF));
    const COLORREF ink = selected ? RGB(0xFF, 0xFF, 0xFF) : kInk;
    FrameBox(x + 1, y + 1, kHiHatBox - 2, std::min(kHiHatBox - 2, g.laneHeight - 2), ink);
    if (d[DefField::HiHat]) InkTextAt(x + 3, y, "*", ink);
    const std::string name = CountedName(d + DefField::Name);
    // Below 9 pixels a lane is too low for text and shows just its box and colour; the offset
    // centres a line of 12 pixels and turns negative in lanes lower than that.
    if (g.laneHeight >= 9) InkTextAt(x + kHiHatBox + 2, y + (g.laneHeight - 12) / 2, name.c_str(), ink);
  }
  TextFont(kHyperFont);
  PaintRectInColor(x + w, g.lanesTop, 1, g.areaBottom - g.lanesTop, RGB(0x80, 0x80, 0x80));
}

void DrawRuler(View* v, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  TakeScrollPlace(v, view);
  const HyperGeometry g = HyperLayout(view, Port().window);
  DrawBarRuler(view, g.contentLeft, g.rulerTop, g.areaRight - g.contentLeft);
}

void DrawCorner(View*, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  const HyperGeometry g = HyperLayout(view, Port().window);
  PaintRectInColor(g.paramRight, g.rulerTop, view->editor.columnWidth, view->editor.rulerHeight, RGB(0xE0, 0xE0, 0xE0));
  PaintRectInColor(g.paramRight, g.rulerBottom - 1, view->editor.columnWidth, 1, RGB(0x80, 0x80, 0x80));
}

std::string SeqName(const EditorView* view) {
  if (TempoView(view)) return "Tempo";
  if (!ShowsEvents(view)) return {};
  const char* name = reinterpret_cast<const char*>(GetSeq(SeqOf(view)) + SeqField::Name);
  // strnlen stops after kSeqNameLength - 1 characters, so a name without a terminator is cut there
  // instead of being read on into the bytes that follow.
  std::string t(name, strnlen(name, kSeqNameLength - 1));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

// The parameter column below the tool box: the set's name, the current
// definition's name and parameter rows, the set's two check boxes.
constexpr int kFieldHeight = 14;
constexpr int kRowStep = 13;
constexpr int kRowValueX = 52;
// The order is that of kRowOffsets, which turns a row number into a field. The tempo window shows
// the first four, so moving a label also changes what appears there.
const char* const kRowLabels[kDefinitionRows] = {"Grid", "Penwidth", "Style", "Delay", "Length", "Status", "Cha", "-1-"};
constexpr int kCheckBoxesHeight = 32;
constexpr int kSequenceRows = 8;  // the standard box's rows, as the matrix shows them
constexpr int kArrowHeight = 14;  // the column's scroll arrows
struct ParamPlaces {
  int setNameY, nameY, rowsY, boxesY, seqBoxY, bottom;
};
// The title keeps the full row height and the eight rows below it shrink to the narrow height when
// the column is more than 20 pixels narrower than the standard box. Drawing and column height both
// use this result, so they stay in step.
int SequenceBoxHeight(int width) {
  const int row = width < kParamBoxWidth - 20 ? kNarrowBoxRowHeight : kParamBoxRowHeight;
  return kParamBoxRowHeight + 4 + kSequenceRows * row + 4;
}
// The places of the column's parts below its top (scrolled): the set's and
// the definition's names, the definition's rows, the check boxes and the
// standard sequence parameter box; the tempo window has four rows and no
// sequence.
ParamPlaces ParamPlacesAt(int top, int paramRight, bool tempo) {
  // Top may be the scrolled column top or 0; with 0 the bottom member is the height of the whole
  // content, which is how HyperParamHeight uses it. The set's name sits at setNameY, the
  // definition's name 18 pixels lower and the first row 36 lower. For the tempo window boxesY and
  // seqBoxY are filled in too, but lie past bottom and are not drawn.
  ParamPlaces p;
  p.setNameY = ToolBoxBottom(top, paramRight);
  p.nameY = p.setNameY + kFieldHeight + 4;
  p.rowsY = p.nameY + kFieldHeight + 4;
  p.boxesY = p.rowsY + kDefinitionRows * kRowStep + 4;
  p.seqBoxY = p.boxesY + kCheckBoxesHeight + 6;
  p.bottom = tempo ? p.rowsY + 4 * kRowStep + 4 : p.seqBoxY + SequenceBoxHeight(paramRight - 1);
  return p;
}
// ClickParamBox and ClickDefinitionRow leave tempo at false, which fits because ClickParams does
// not let a click in the tempo window reach them.
ParamPlaces ParamLayout(const HyperGeometry& g, bool tempo = false) { return ParamPlacesAt(g.paramTop, g.paramRight, tempo); }

// Indexed by bits 4 to 6 of a status byte: 0x90 gives (0x90 >> 4) & 7 = 1, a note, and 0xE0 gives
// 6, pitch bend. DefinitionRowText and ParseDefinitionRow both depend on this order.
const char* const kStatusNames[8] = {"Note Off", "Note", "P-Press", "Control", "Program", "C-Press", "PitchBd", "SysEx"};

// The parameter column: Out, the window's and the set's names, the current
// definition's parameters, the set's two check boxes.
void DrawParamColumn(EditorView* view, HWND window) {
  const HyperGeometry g = HyperLayout(view, window);
  const int w = g.paramRight;
  if (w <= 0) return;
  PaintRectInColor(0, g.headerBottom, w - 1, g.height - g.headerBottom, kParamBack);
  PaintRectInColor(w - 1, g.headerBottom, 1, g.height - g.headerBottom, RGB(0x80, 0x80, 0x80));
  // In a column narrower than 12 pixels nothing but its background and edge is drawn. HyperLayout
  // uses the same limit before it adds the scroll arrows.
  if (w < 12) return;
  HDC dc = Port().dc;
  const int saved = dc ? SaveDC(dc) : 0;
  // The column's parts are drawn at scrolled places that can lie above or below the visible strip.
  // This clip keeps them off the header and, when there are arrows, off the arrows; SaveDC and
  // RestoreDC have to stay paired around it.
  if (dc) IntersectClipRect(dc, 0, g.headerBottom, w - 1, g.paramArrows ? g.paramArrows : g.height);
  const bool tempo = TempoView(view);
  if (!tempo) DrawWindowSwitchButtons(view, kParamMargin, g.paramTop + kParamMargin);
  TextFont(0);
  for (int i = 0; i < kToolCount; ++i) {
    const ToolBoxPlace b = ToolButton(g.paramTop, w, i);
    // The tool of the left button is the one shown as chosen, though a click with another button
    // can set that button's own tool.
    const bool on = view->editor.leftTool == kTools[i];
    PaintRectInColor(b.x, b.y, b.w, kToolCell, on ? kNameSelected : RGB(0xF0, 0xF0, 0xF0));
    FrameBox(b.x, b.y, b.w, kToolCell, kInk);
    InkTextAt(b.x + (b.w - StringWidth(kToolLabels[i])) / 2, b.y + 1, kToolLabels[i],
              on ? RGB(0xFF, 0xFF, 0xFF) : kInk);
  }
  const ParamPlaces p = ParamLayout(g, tempo);
  uint8_t* set = SetOf(view);
  const std::string setName = set ? CountedName(set + kDefinitionSize + SetField::Name) : std::string("undefined");
  if (tempo) {
    // The window's name and the four first rows of the tempo definition.
    InkTextAt(4, p.setNameY + 1, "Tempo", kInk);
    for (int row = 0; row < 4; ++row) {
      InkTextAt(4, p.rowsY + row * kRowStep, kRowLabels[row], kInk);
      InkTextAt(kRowValueX, p.rowsY + row * kRowStep, DefinitionRowText(set, row).c_str(), kInk);
    }
  } else {
    PaintRectInColor(2, p.setNameY, w - 5, kFieldHeight, RGB(0xFF, 0xFF, 0xFF));
    InkTextAt(4, p.setNameY + 1, setName.c_str(), kInk);
  }
  if (!tempo && set && DefinitionCount(set) > 0) {
    const uint8_t* d = set;  // record 0: the current definition
    PaintRectInColor(2, p.nameY, w - 5, kFieldHeight, RGB(0xFF, 0xFF, 0xFF));
    FrameBox(2, p.nameY, w - 5, kFieldHeight, RGB(0x80, 0x80, 0x80));
    InkTextAt(4, p.nameY + 1, CountedName(d + DefField::Name).c_str(), kInk);
    for (int row = 0; row < kDefinitionRows; ++row) {
      const int ry = p.rowsY + row * kRowStep;
      InkTextAt(4, ry, kRowLabels[row], kInk);
      InkTextAt(kRowValueX, ry, DefinitionRowText(d, row).c_str(), kInk);
    }
    // Bit 0 is Auto Define and bit 1 is Fix Value, in the order of the labels. ClickParamBox flips
    // the bits by the same order and the same 14 pixel spacing, so all three belong together.
    const uint8_t flags = set[kDefinitionSize + SetField::Flags];
    const char* boxes[2] = {"Auto Define", "Fix Value"};
    FrameBox(2, p.boxesY, w - 5, 32, kInk);
    for (int i = 0; i < 2; ++i) {
      const int by = p.boxesY + 3 + i * 14;
      FrameBox(5, by, 10, 10, kInk);
      if (flags & (1 << i)) PaintRectInColor(7, by + 2, 6, 6, kInk);
      InkTextAt(18, by - 1, boxes[i], kInk);
    }
  }
  TextFont(kHyperFont);
  // The standard sequence parameter box of the shown sequence.
  if (!tempo && ShowsEvents(view))
    if (WindowRec* rec = WindowRecFromHwnd(window))
      DrawParamBoxViewAt(rec, SeqOf(view), kSequenceRows, 0, p.seqBoxY, w - 1, SequenceBoxHeight(w - 1));
  if (dc) RestoreDC(dc, saved);
  // The arrows come after RestoreDC because the clip above ends where they begin; drawn before it,
  // they would be cut away.
  if (g.paramArrows) {
    // Up and down, side by side at the column's foot.
    const int half = (w - 1) / 2;
    for (int i = 0; i < 2; ++i) {
      const int ax = i * half;
      PaintRectInColor(ax, g.paramArrows, half, kArrowHeight, RGB(0xF0, 0xF0, 0xF0));
      FrameBox(ax, g.paramArrows, half, kArrowHeight, kInk);
      const int cx = ax + half / 2;
      for (int r = 0; r < 5; ++r) {
        // Five lines of 1, 3, 5, 7 and 9 pixels make a triangle. The left one is built downwards
        // from its tip and points up, the right one upwards from its tip and points down.
        const int ry = i == 0 ? g.paramArrows + 4 + r : g.paramArrows + kArrowHeight - 5 - r;
        PaintRectInColor(cx - r, ry, 2 * r + 1, 1, kInk);
      }
    }
  }
}

void DrawWholeWindow(EditorView* view, HWND window) {
  KeepPortFont keep;
  TextFont(kHyperFont);
  const HyperGeometry g = HyperLayout(view, window);
  const RECT clip = PortClipBox();
  if (clip.top < g.headerBottom) {
    const std::string name = SeqName(view);
    DrawWindowParams(view, 0, 0, g.width, HyperMenus(view), true, name.c_str());
  }
  if (clip.left < g.paramRight) DrawParamColumn(view, window);
  // The strip of the ruler's height above the vertical scroll bar belongs to neither the ruler nor
  // the lanes, so it is filled here.
  if (g.width > g.areaRight)
    PaintRectInColor(g.areaRight, g.rulerTop, g.width - g.areaRight, g.rulerBottom - g.rulerTop,
                     GetSysColor(COLOR_BTNFACE));
  DrawListWindow(PreparedView(view, window), kRegionsFull, view);
}

// ---- Mouse ----------------------------------------------------------------------------------

POINT gPress{0, 0};

// The events of a lane's definition near x (half a bar width each side);
// the nearest, or null.
uint8_t* HitEvent(EditorView* view, HWND window, int lane, int x) {
  // Height plays no part in the hit: a click above or below a bar's top still finds it, and this
  // is what lets the value tool pull a bar to the mouse.
  uint8_t* set = SetOf(view);
  uint8_t* list = EventList(view);
  if (!set || !list) return nullptr;
  uint8_t* best = nullptr;
  int bestDistance = 1 << 30;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    BarBox b;
    if (DefinitionLaneOf(set, e) != lane || !EventBarBox(view, window, lane, e, &b)) continue;
    const int half = std::max(1, b.width / 2);
    const int centre = b.left + b.width / 2;
    const int d = std::abs(x - centre);
    // There is one pixel of tolerance beyond half the width: a bar 20 pixels wide takes clicks up
    // to 11 pixels from its centre. Where bars overlap the nearer centre wins, and on a tie the
    // event earlier in the list, because the comparison is strict.
    if (d <= half + 1 && d < bestDistance) {
      best = e;
      bestDistance = d;
    }
  }
  return best;
}

// The song position under x for a definition: its Delay taken off, rounded
// with its Grid.
int32_t GridPosition(EditorView* view, const uint8_t* def, int x) {
  // The result is a position in the song, so callers subtract SeqStart to get a position within
  // the sequence. A point left of the song's start is raised to 0 before the rounding.
  const int32_t p = XToPos(view, x) - DelayPositions(def);
  return DefinitionGridRound(def, std::max(0, p));
}

int32_t ValueAt(EditorView* view, HWND window, int lane, int y, const uint8_t* event) {
  const HyperGeometry g = HyperLayout(view, window);
  // This is the way back from EventBarBox: the height is counted from the lane's bottom row over
  // the same laneHeight - 2 pixels. If the two spans differed, a bar would not end up under the
  // mouse that set it.
  const int bottom = LaneTop(view, window, lane) + g.laneHeight - 1;
  return ValueFromHeight(bottom - y, g.laneHeight - 2, event);
}

bool GrooveTemplateEdited(EditorView* view, const uint8_t* def) {
  // A Grid can name a sequence as its groove, with a quarter of the sequence's number: a Grid of 5
  // matches sequence 20. Clearing or inserting events there would change the very grid they are
  // rounded to, so ClickLane does neither when this gives true.
  if (Get16(def + DefField::Grid) * 4 != SeqOf(view)) return false;
  AlertBox(1,
           "[1][The edited sequence is also the groove template! You can't edit it. Choose a different "
           "Quantization grid.][OK]");
  return true;
}

// ---- Line tool ----

struct LinePoint {
  int32_t position = 0;  // event position of the definition (Delay off)
  int32_t value = 0;
};

LinePoint PointAt(EditorView* view, HWND window, int lane, const uint8_t* def, const uint8_t* event, POINT p) {
  return {GridPosition(view, def, p.x) - SeqStart(view), ValueAt(view, window, lane, p.y, event)};
}

// The pixel of a point of the lane.
POINT PixelOf(EditorView* view, HWND window, int lane, const uint8_t* def, const uint8_t* event, LinePoint at) {
  const HyperGeometry g = HyperLayout(view, window);
  // The value is put into a copy, because BarHeight reads it from an event and the caller's model
  // must stay as it is. The event passed in needs 24 readable bytes, which the model of
  // LineGesture has.
  uint8_t e[24];
  std::memcpy(e, event, sizeof e);
  SetEventValue(e, at.value);
  const int x = XFromPos(view, at.position + SeqStart(view) + DelayPositions(def));
  return {x, LaneTop(view, window, lane) + g.laneHeight - 1 - BarHeight(e, g.laneHeight - 2)};
}

// Drawing the same line a second time takes it off the screen again, so each line shown must later
// be repeated with the same two points, and the picture below must not be repainted in between.
void XorLine(EditorView* view, HWND window, POINT a, POINT b) {
  const HyperGeometry g = HyperLayout(view, window);
  BeginXorDraw();
  XorSolidPen();
  HDC dc = Port().dc;
  const int saved = dc ? SaveDC(dc) : 0;
  if (dc) IntersectClipRect(dc, g.contentLeft, g.lanesTop, g.areaRight, g.areaBottom);
  LineFromTo(a.x, a.y, b.x, b.y);
  if (dc) RestoreDC(dc, saved);
  EndXorDraw();
}

// The line tool: the start point follows the mouse while the button is
// held, then the end point until the next click; the line is applied at
// the click. With Shift held at that click the next line starts there.
int LineGesture(EditorView* view, HWND window, int lane, POINT press) {
  const int32_t seq = SeqOf(view);
  uint8_t def[kDefinitionSize];
  // The gesture works on a copy of the definition: setting its channel does not alter the set, and
  // the copy stays good while ApplyHyperLine edits the song between one line and the next.
  std::memcpy(def, DefinitionRecord(SetOf(view), lane), kDefinitionSize);
  SyncDefinitionChannel(def);
  uint8_t model[24];
  BuildDefinitionEvent(model, def);
  CaptureMouse(window);
  BeginStatusLine();
  POINT at = press;
  DrawStatusText("Start Line", nullptr);
  while (StillDown()) {
    at = GetMousePos();
    RunPeriodicStep();
  }
  LinePoint start = PointAt(view, window, lane, def, model, at);
  HyperLineResult total;
  bool cancelled = false;
  for (;;) {
    DrawStatusText("End Line", nullptr);
    LinePoint end = start;
    // The line starts with both ends on one point, so the first mouse move already has something
    // to erase and the loop needs no special first case.
    POINT from = PixelOf(view, window, lane, def, model, start), shown = from;
    XorLine(view, window, from, shown);
    int buttons = 0;
    while (!(buttons = Button())) {
      // Escape drops just the line being drawn. Lines applied earlier in the same gesture stay,
      // and their counts still lead to the update message at the end.
      if (EscapeDown() < 0) {
        cancelled = true;
        break;
      }
      end = PointAt(view, window, lane, def, model, GetMousePos());
      const POINT to = PixelOf(view, window, lane, def, model, end);
      if (to.x != shown.x || to.y != shown.y) {
        XorLine(view, window, from, shown);
        XorLine(view, window, from, to);
        shown = to;
      }
      RunPeriodicStep();
    }
    XorLine(view, window, from, shown);
    if (cancelled) break;
    // The end is read once more at the press, as the mouse may have moved since the last pass of
    // the loop.
    end = PointAt(view, window, lane, def, model, GetMousePos());
    const int mods = ModifierFlags();
    const EditedList list = ListOf(view);
    // Without Control the line has no creation flag and works on events that exist; with Control
    // kLineCreate is passed as well. The modifiers are those held at the press that ends the line.
    const HyperLineResult r = ApplyHyperLine(
        list.table, list.entry, def, HyperLine{start.position, end.position, start.value, end.value, mods & kModControl ? kLineCreate : 0});
    total.changed += r.changed;
    total.created += r.created;
    TempoEdited(view);
    Redraw(window);
    // The result is painted right away, before another XOR line can start. A repaint in the middle
    // of the next line would wipe the shown one, and erasing it would then leave a trace.
    UpdateWindow(window);
    while (StillDown()) RunPeriodicStep();
    // Shift is looked at once the button is up again. If it is held, the end of this line becomes
    // the start of the next, which makes a chain of joined lines; a failed line ends the chain.
    if (r.failed || !(ModifierFlags() & kModShift)) break;
    start = end;
  }
  EndStatusLine();
  ReleaseMouse(window);
  if (total.created && !TempoView(view)) FitSeqLength(seq);
  if (total.created || total.changed) PostUpdateEx(129, nullptr, seq, nullptr, nullptr);
  Redraw(window);
  return 1;
}

// ---- Dragging bars ----

// The selected bars' outlines moved by dx pixels and whole lanes (XOR).
void DrawDragFrames(EditorView* view, HWND window, int dx, int lanes) {
  // Called in pairs with the same dx and lanes, first to show and then to erase. The events, their
  // selection and the scroll place must not change between the two calls, or outlines stay behind.
  uint8_t* set = SetOf(view);
  uint8_t* list = EventList(view);
  if (!set || !list) return;
  const HyperGeometry g = HyperLayout(view, window);
  BeginXorDraw();
  HDC dc = Port().dc;
  const int saved = dc ? SaveDC(dc) : 0;
  if (dc) IntersectClipRect(dc, g.contentLeft, g.lanesTop, g.areaRight, g.areaBottom);
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    const int lane = IsSelected(e) ? DefinitionLaneOf(set, e) : -1;
    BarBox b;
    if (lane < 0 || !EventBarBox(view, window, lane, e, &b)) continue;
    XorFrameRect(b.left + dx, b.top + lanes * g.laneHeight, std::max(2, b.width), std::max(2, b.height));
  }
  if (dc) RestoreDC(dc, saved);
  EndXorDraw();
}

// The selected bars follow the mouse by the clicked definition's Grid and
// by whole lanes; with Control they are copied first.
int DragDefinitionEvents(EditorView* view, HWND window, int lane, const uint8_t* def, uint8_t* clicked, POINT press) {
  const int32_t seq = SeqOf(view);
  const int32_t startPos = Get32(clicked) & ~0xFF;
  // The distance from the bar's start to the grid place under the press, kept so that the bar does
  // not jump when the drag begins. In ticks: a bar at 950 pressed where the grid gives 960 has a
  // grab of 10, and with the mouse at 1200 it moves 1200 - 10 - 950 = 240.
  const int32_t grab = GridPosition(view, def, press.x) - SeqStart(view) - startPos;
  int32_t moved = 0;
  int lanes = 0, shownDx = 0, shownLanes = 0;
  bool frames = false;
  const int count = DefinitionCount(SetOf(view));
  CaptureMouse(window);
  BeginStatusLine();
  while (StillDown()) {
    const POINT at = GetMousePos();
    // The clamp holds the clicked bar at or after the sequence's start. It looks at that bar
    // alone, and the other selected bars take the same difference.
    moved = std::max<int32_t>(0, GridPosition(view, def, at.x) - SeqStart(view) - grab) - startPos;
    const HyperGeometry g = HyperLayout(view, window);
    const int over = (at.y - g.lanesTop + view->editor.vScroll) / std::max(1, g.laneHeight);
    // The lane under the mouse is limited to the set's definitions before the clicked lane is
    // subtracted, so the clicked bar cannot leave the set: from lane 2 of 5 the difference runs
    // from -2 to 2.
    lanes = std::clamp(over, 0, std::max(0, count - 1)) - lane;
    const int dx = XFromPos(view, startPos + moved) - XFromPos(view, startPos);
    // Outlines are redrawn only when the rounded place changes, which avoids flicker while the
    // mouse moves inside one grid step.
    if (!frames || dx != shownDx || lanes != shownLanes) {
      if (frames) DrawDragFrames(view, window, shownDx, shownLanes);
      DrawDragFrames(view, window, dx, lanes);
      frames = true;
      shownDx = dx;
      shownLanes = lanes;
      char text[32];
      std::snprintf(text, sizeof text, "%-18s", (ModifierFlags() & kModControl) ? "Copy and Drag" : "Drag");
      DrawStatusText(text, clicked);
    }
    RunPeriodicStep();
  }
  if (frames) DrawDragFrames(view, window, shownDx, shownLanes);
  EndStatusLine();
  ReleaseMouse(window);
  // A press and release without movement ends here with the selection made by ClickLane, before an
  // undo step for a drag is made.
  if (moved == 0 && lanes == 0) return 1;
  SetUndoLabel("Drag");
  if (MakeUndoOne(kUndoAudioAndLaunches, seq) > 0) return 1;  // undo type 4
  if (ModifierFlags() & kModControl) {
    // The copies stay where the bars were, unselected; the originals move.
    std::vector<std::vector<uint8_t>> copies;
    // The selected events are gathered first and inserted afterwards. Inserting inside this walk
    // would change the list being walked and could meet the new copies again.
    for (uint8_t* e = FirstHead(EventList(view)); e; e = NextEvent(e))
      if (IsSelected(e)) copies.emplace_back(e, e + kCellSize * GetEventCellCount(e));
    for (auto& c : copies) {
      // The gathered cells get an end cell behind them, so that the insertion finds where the
      // event stops. Taking bit 7 off byte 5 of the inserted event then leaves it out of the moves
      // below, which act on the selection.
      c.resize(c.size() + kCellSize);
      Put32(c.data() + c.size() - kCellSize, static_cast<uint32_t>(kRecordEndCell));
      if (uint8_t* n = InsertEventIntoSeq(kSeqTable, seq, Get32(c.data()) & ~0xFF, c.data(), false)) n[5] &= 0x7F;
    }
  }
  if (moved) {
    SeqValueChange(seq, moved >> 8, kVcPosition);
    // Moved events can pass others that were not selected, so the list is put back in order of
    // position before it is used further.
    SortSeqEvents(seq);
  }
  if (lanes) MoveEventsByLanes(seq, SetOf(view), lanes);
  FitSeqLength(seq);
  PostUpdateEx(1076, nullptr, seq, nullptr, nullptr);
  Redraw(window);
  return 1;
}

// A rubber band over the bars of every lane: the bars it touches are
// selected (without Shift the others are deselected first).
int RubberBandBars(EditorView* view, HWND window, int mods, const char* status) {
  uint8_t* set = SetOf(view);
  uint8_t* list = EventList(view);
  if (!set || !list) return 0;
  if (!(mods & kModShift)) DeselectEvents(list);
  MarqueeDescription d;
  // The marquee holds raw event pointers and window coordinates. Nothing may insert, remove or
  // scroll between this loop and the end of the tracking.
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    const int lane = DefinitionLaneOf(set, e);
    BarBox b;
    if (lane < 0 || !EventBarBox(view, window, lane, e, &b)) continue;
    d.objects.push_back(MarqueeObject{e, ZoomRect{b.left, b.top, b.left + b.width, b.top + std::max(1, b.height)}});
  }
  // The cleared selection is painted before the tracking starts, so the rubber band moves over a
  // finished picture.
  Redraw(window);
  UpdateWindow(window);
  if (status) {
    BeginStatusLine();
    DrawStatusText(status, nullptr);
  }
  const int toggled = TrackRubberBand(window, gPress, d, mods & (kModToggle | kModRange));
  if (status) EndStatusLine();
  PostUpdateEx(1075, nullptr, SeqOf(view), nullptr, nullptr);
  Redraw(window);
  return toggled;
}

int ClickLane(EditorView* view, HWND window, int lane, int x, int y) {
  const int32_t seq = SeqOf(view);
  uint8_t* set = SetOf(view);
  if (!set || !ShowsEvents(view)) return 0;
  const int mods = ModifierFlags();
  // Alt (or the zoom tool): the rubber band and nothing else.
  if ((mods & kModAlt) || view->editor.tool == kZoomTool) {
    RubberBandBars(view, window, mods, nullptr);
    return 1;
  }
  SelectDefinition(set, lane, false);
  PostUpdateEx(1041, nullptr, seq, nullptr, nullptr);
  const uint8_t tool = view->editor.tool;
  // The undo step comes before the tools are told apart, since most branches below change events.
  // If it cannot be made, the click ends with just the definition selected.
  if (!EventsUndo(view, "Drum Editing")) return 1;
  const EditedList list = ListOf(view);
  uint8_t def[kDefinitionSize];
  // A copy again, so that the channel can be filled in without touching the set, and so that the
  // definition outlasts edits that change the song's blocks.
  std::memcpy(def, DefinitionRecord(SetOf(view), lane), kDefinitionSize);
  SyncDefinitionChannel(def);
  if (tool == kLineTool) return LineGesture(view, window, lane, POINT{x, y});
  uint8_t* hit = HitEvent(view, window, lane, x);
  if (hit) {
    // Without Shift the clicked bar becomes the whole selection, with Shift it is added to it. Bit
    // 7 of byte 5 is the selection mark, and the value changes and drags below work on the events
    // that have it.
    if (!(mods & kModShift)) DeselectEvents(EventList(view));
    hit[5] |= 0x80;
    AuditionEvent(hit, seq);
    // Control, or Shift with the button held, drags the selected bars.
    const bool tempo = IsHyperTempoEvent(hit);
    if (!tempo && !(mods & kModAlt) && ((mods & kModControl) || ((mods & kModShift) && StillDown())))
      return DragDefinitionEvents(view, window, lane, def, hit, POINT{x, y});
  } else if (tool == 0 && (mods & kModShift)) {
    RubberBandBars(view, window, mods, "Select");
    return 1;
  }
  bool inserted = false, cleared = false, changed = false;
  if (tool == 3) {
    // Both editing tools ask GrooveTemplateEdited before they act; when its alert comes up the
    // click still counts as handled, but the list is unchanged.
    if (hit && !GrooveTemplateEdited(view, def)) {
      ClearEvent(hit);
      cleared = true;
    }
  } else if (tool == 14 && !hit) {
    if (!GrooveTemplateEdited(view, def)) {
      uint8_t e[24];
      BuildDefinitionEvent(e, def);
      // With Fix Value on, a new event takes its value from the template remembered for its kind,
      // and the height of the click is ignored. The value tool stores that template when a bar is
      // let go.
      const bool fixed = (SetOf(view)[kDefinitionSize + SetField::Flags] & kSetFixValue) != 0;
      if (IsHyperTempoEvent(e)) {
        SetEventValue(e, ValueAt(view, window, lane, y, e));
      } else {
        const int value = fixed ? (EventTemplateFor(e)[4] & 0x7F) : ValueAt(view, window, lane, y, e);
        // A note starts at 1 because in MIDI a note-on with velocity 0 means note off. Other
        // events may have 0, and 127 is the top of a data byte.
        e[4] = static_cast<uint8_t>(std::clamp(value, (e[0] & 0xF0) == kStatusNote ? 1 : 0, 127));
      }
      const int32_t position = GridPosition(view, def, x) - SeqStart(view) + DelayPositions(def);
      // The override is shared by whoever inserts a note, so it is set for this one call and put
      // back to 0 directly after it. The length loses its fraction and is at least 256, which is
      // one tick.
      if ((e[0] & 0xF0) == kStatusNote) NoteLengthOverride() = std::max<int32_t>(256, GetU32(def + DefField::Length) & ~0xFFu);
      uint8_t* n = InsertEventIntoSeq(list.table, list.entry, position, e, false);
      NoteLengthOverride() = 0;
      // The list takes only the head of an outside event: a tempo again.
      if (n && IsHyperTempoEvent(n)) SetEventValue(n, EventValue(e));
      if (n) {
        DeselectEvents(EventList(view));
        n[5] |= 0x80;
        // The new event is remembered by its distance from the song's start while ClearHiHatGroup
        // edits the list, and the pointer is built again from Song() afterwards.
        const int64_t offset = n - Song();
        // The flag is read at record 2 + lane, as the current definition and the header come
        // before the definitions. The tempo window is left out because the clearing needs a
        // sequence.
        if (!TempoView(view) && SetOf(view)[kDefinitionSize * (2 + lane) + DefField::HiHat]) {
          ClearHiHatGroup(seq, SetOf(view), lane, position, n);
          n = Song() + offset;
        }
        AuditionEvent(n, seq);
        inserted = true;
      }
    }
  } else if (hit && tool != 15) {
    // The selected events follow the mouse height by the difference.
    const bool doubleClick = Mouse().clickKind == 2;
    if (doubleClick) {
      // Pitch bend and notes to 64, tempo to 120 BPM, others to 0.
      const int v = IsHyperTempoEvent(hit) ? 1200000 : (hit[0] & 0xF0) == 0xE0 || (hit[0] & 0xF0) == kStatusNote ? 64 : 0;
      // The absolute flag gives the selected events this value itself, where the drag below adds a
      // difference to what they have.
      ChangeValues(view, v, kValueAbsolute);
      changed = true;
    } else {
      // An offset and not a pointer is kept for the whole drag, because the loop changes values
      // and runs the periodic step; the event is looked up again on each pass.
      const int64_t offset = hit - Song();
      int32_t last = ValueAt(view, window, lane, y, hit);
      const int32_t first = EventValue(hit);
      // The clicked bar jumps to the mouse at once and the other selected bars change by the same
      // amount: a bar at 60 clicked at the height of 80 goes up by 20, and another at 30 goes to
      // 50.
      if (last != first) {
        ChangeValues(view, last - first, 0);
        changed = true;
      }
      CaptureMouse(window);
      while (StillDown()) {
        const POINT at = GetMousePos();
        uint8_t* e = Song() + offset;
        // Each pass adds the difference from the last mouse value, not from the value the event
        // has now, so small moves add up to the whole distance.
        const int32_t v = ValueAt(view, window, lane, at.y, e);
        if (v != last) {
          ChangeValues(view, v - last, 0);
          last = v;
          changed = true;
          Redraw(window);
          UpdateWindow(window);
        }
        RunPeriodicStep();
      }
      ReleaseMouse(window);
      RememberEventTemplate(Song() + offset);
    }
  }
  // ClearEvent leaves the list's cells in place, and this closes the gaps once the branch is done.
  // From here on the pointer of the hit event must not be used.
  if (cleared) CompactEvents(list.table, list.entry, false);
  if (inserted || cleared || changed) TempoEdited(view);
  // One message goes out for a click: 129 after an insertion, 130 after a removal, 1076 for
  // changed values and 1075 when nothing but the selection changed. Dispatch handles these codes
  // in other windows of the same sequence.
  if (inserted) {
    if (!TempoView(view)) FitSeqLength(seq);
    PostUpdateEx(129, nullptr, seq, nullptr, nullptr);
  } else if (cleared) {
    PostUpdateEx(130, nullptr, seq, nullptr, nullptr);
  } else {
    PostUpdateEx(changed ? 1076 : 1075, nullptr, seq, nullptr, nullptr);
  }
  Redraw(window);
  return 1;
}

int ClickNameColumn(EditorView* view, HWND window, int x, int y) {
  uint8_t* set = SetOf(view);
  const HyperGeometry g = HyperLayout(view, window);
  const int lane = LaneAtY(view, window, y);
  if (!set) return 0;
  if (lane < 0) {
    // Below the last name: all deselected; a double click appends one.
    for (int i = 0; i < DefinitionCount(set); ++i) DefinitionRecord(set, i)[DefField::Selected] = 0;
    // The order of the tests matters: the undo step is made only on a double click, and the
    // definition is inserted only if that step succeeded.
    if (Mouse().clickKind == 2 && SetUndo(view, "Create Event Definition") &&
        InsertDefinition(ViewHyperSet(view), kAppendDefinition, false) >= 0) {
      MakeCurrentDefinition(SetOf(view));
      PostUpdateEx(133, nullptr, SeqOf(view), nullptr, nullptr);
    }
    Redraw(window);
    WaitMouseUp();
    return 1;
  }
  SelectDefinition(set, lane, (ModifierFlags() & kModShift) != 0);
  // Its events selected too.
  if (uint8_t* list = EventList(view)) {
    for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
      // The lane's events are selected along with its name, so commands on selected events apply
      // to them. Without Shift the events of other lanes lose their mark.
      const bool mine = DefinitionLaneOf(set, e) == lane;
      if (mine) e[5] |= 0x80;
      else if (!(ModifierFlags() & kModShift)) e[5] &= 0x7F;
    }
  }
  if (x < g.paramRight + kHiHatBox) {
    uint8_t* d = DefinitionRecord(SetOf(view), lane);
    // Switching the mode off needs no question. Switching it on asks when the definition takes all
    // values of its first data byte, and there button 2, Enable, has to be chosen.
    if (d[DefField::HiHat]) {
      d[DefField::HiHat] = 0;
    } else if (!(d[DefField::Data1] & kAllBit) ||
               AlertBox(2,
                        "[2][Do you really want|to enable hihat mode|for this definition?|(Byte -1- is set to "
                        "'All')][Cancel|Enable]") == 2) {
      // The record is fetched again here, because the alert may have run in between and the old
      // pointer is not relied on across it.
      d = DefinitionRecord(SetOf(view), lane);
      d[DefField::HiHat] = 1;
    }
  } else if (Mouse().clickKind == 2) {
    WaitMouseUp();
    OpenConvertWindow(ViewHyperSet(view), lane, SeqOf(view));
  } else {
    // Held: the definition follows the mouse over the names as a frame and
    // goes (with Control: a copy) to the row it is let go on.
    const int w = std::max(1, view->editor.columnWidth - 1);
    int shown = -1, over = lane;
    auto frame = [&](int row) {
      BeginXorDraw();
      XorFrameRect(g.paramRight, LaneTop(view, window, row), w, g.laneHeight);
      EndXorDraw();
    };
    CaptureMouse(window);
    while (StillDown()) {
      const int at = LaneAtY(view, window, GetMousePos().y);
      // Above or below the names LaneAtY gives -1, and then the last row stays the target, so
      // letting go outside the column still drops the definition on the row that is framed.
      if (at >= 0) over = at;
      if (over != shown) {
        if (shown >= 0) frame(shown);
        frame(over);
        shown = over;
      }
      RunPeriodicStep();
    }
    if (shown >= 0) frame(shown);
    ReleaseMouse(window);
    const bool copy = (ModifierFlags() & kModControl) != 0;
    // Releasing on the starting row does nothing, with or without Control, so a plain click makes
    // no undo step.
    if (over != lane && SetUndo(view, copy ? "Copy Event Definition" : "Move Event Definition") &&
        MoveDefinition(ViewHyperSet(view), lane, over, copy) >= 0) {
      MakeCurrentDefinition(SetOf(view));
      PostUpdateEx(133, nullptr, SeqOf(view), nullptr, nullptr);
    }
  }
  PostUpdateEx(1041, nullptr, SeqOf(view), nullptr, nullptr);
  Redraw(window);
  WaitMouseUp();
  return 1;
}

// ---- Parameter column clicks ----

// The typed entry of the column: the set's name, the definition's name or a
// row's value.
enum EntryKind { kEntrySetName, kEntryDefinitionName, kEntryRow };
// There is one such entry for the program, as the typed field outlives the click that opened it.
// The field edits the text member, and ParamEntryDone reads from here which part it belongs to.
struct ParamEntry {
  EditorView* view = nullptr;
  HWND window = nullptr;
  EntryKind kind = kEntryRow;
  int row = 0;
  char text[32] = {};
} gParamEntry;

void EditRow(EditorView* view, HWND window, int row, int32_t value) {
  if (!SetUndo(view, "Drum Editing")) return;
  EditDefinitionParameter(ViewHyperSet(view), SeqOf(view), row, value);
  PostUpdateEx(1042, nullptr, SeqOf(view), nullptr, nullptr);
  Redraw(window);
}

void ParamEntryDone() {
  const ParamEntry e = gParamEntry;
  // The window may have been closed while the field was open, so the handle is checked before the
  // view behind it is used.
  if (!e.view || !IsWindow(e.window)) return;
  switch (e.kind) {
    case kEntrySetName:
      // An empty name leaves the old one in place, and the test comes before the undo step so that
      // none is made for it.
      if (!e.text[0] || !SetUndo(e.view, "Rename")) return;
      RenameHyperSet(ViewHyperSet(e.view), e.text);
      break;
    case kEntryDefinitionName:
      if (!e.text[0] || !SetUndo(e.view, "Rename")) return;
      RenameDefinitions(ViewHyperSet(e.view), SeqOf(e.view), e.text);
      break;
    case kEntryRow: {
      int32_t value = 0;
      if (!ParseDefinitionRow(e.row, e.text, &value)) return;
      EditRow(e.view, e.window, e.row, value);
      return;
    }
  }
  PostUpdateEx(1041, nullptr, SeqOf(e.view), nullptr, nullptr);
  Redraw(e.window);
}

int OpenParamEntry(EditorView* view, HWND window, EntryKind kind, int row, const std::string& text, RECT r, int maximum) {
  gParamEntry = ParamEntry{view, window, kind, row, {}};
  // The text is copied into the global entry because the field goes on working in that buffer
  // after this function has returned. A local buffer would be gone by then.
  std::snprintf(gParamEntry.text, sizeof gParamEntry.text, "%s", text.c_str());
  if (!OpenInlineEdit(gParamEntry.text, maximum, &r)) return 0;
  InlineEdit().completion = ParamEntryDone;
  return 1;
}

// Takes off the leading space that FieldName puts before a stored name, so the user sees and edits
// the name alone.
std::string Trimmed(std::string t) {
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

// The popup of all sets: the chosen one goes to the sequence and the view
// with its zoom step.
int ChooseHyperSet(EditorView* view, HWND window, int y) {
  HMENU menu = CreatePopupMenu();
  constexpr UINT kFirstId = 100;
  // HyperSetCount() serves as the highest set number, so the loop includes it; ViewHyperSet clamps
  // to the same bound. Empty places are listed too, greyed, which keeps the menu id equal to 100
  // plus the set number.
  const int last = HyperSetCount();
  for (int i = 0; i <= last; ++i) {
    uint8_t* b = HyperSetBlock(i);
    const std::string name = b ? Trimmed(CountedName(b + kDefinitionSize + SetField::Name)) : std::string("undefined");
    AppendMenu(menu, MF_STRING | (i == ViewHyperSet(view) ? MF_CHECKED : 0) | (b ? 0 : MF_GRAYED),
               kFirstId + static_cast<UINT>(i), name.c_str());
  }
  POINT at{2, y + kFieldHeight};
  ClientToScreen(window, &at);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, FrameWindow(), nullptr));
  DestroyMenu(menu);
  // TrackPopupMenu gives 0 when nothing is chosen. That lies below the first id, so a cancelled
  // menu changes nothing.
  if (chosen < kFirstId || static_cast<int>(chosen - kFirstId) > last) return 1;
  ChooseSetNumber(view, static_cast<int>(chosen - kFirstId));
  Redraw(window);
  return 1;
}

// A click on a parameter row: Grid's popup, a typed value on a double
// click, else the value follows the mouse up and down.
int ClickDefinitionRow(EditorView* view, HWND window, int row, int y, bool doubleClick) {
  const uint8_t* d = SetOf(view);
  const HyperGeometry g = HyperLayout(view, window);
  const ParamPlaces p = ParamLayout(g);
  const int ry = p.rowsY + row * kRowStep;
  if (doubleClick) {
    WaitMouseUp();
    return OpenParamEntry(view, window, kEntryRow, row, DefinitionRowText(d, row),
                          RECT{kRowValueX - 3, ry - 1, g.paramRight - 2, ry + kRowStep + 2}, 20);
  }
  if (DefinitionRowOffset(row) == DefField::Grid) {
    POINT at{kRowValueX, ry + kRowStep};
    ClientToScreen(window, &at);
    int32_t value = 0;
    WaitMouseUp();
    if (QuantizePopup(at.x, at.y, DefinitionRowValue(d, row), &value)) EditRow(view, window, row, value);
    return 1;
  }
  const int32_t start = DefinitionRowValue(d, row);
  int32_t shown = start;
  bool undone = false;
  CaptureMouse(window);
  while (StillDown()) {
    // Four pixels make one step and upwards counts as more: pressed at y 100 with the mouse at 88
    // gives 3 steps, which on the Length row is 30 ticks.
    const int steps = (y - GetMousePos().y) / 4;
    // The value is worked out from the start and not from the last one shown, so going back to the
    // press point restores it exactly, even after running into a limit.
    const int32_t v = StepDefinitionRow(row, start, steps);
    if (v != shown) {
      // The undo step is made at the first real change and once for the drag, so a click without
      // movement makes none and a long drag is undone in one go.
      if (!undone && !SetUndo(view, "Drum Editing")) break;
      undone = true;
      EditDefinitionParameter(ViewHyperSet(view), SeqOf(view), row, v);
      shown = v;
      Redraw(window);
      UpdateWindow(window);
    }
    RunPeriodicStep();
  }
  ReleaseMouse(window);
  if (undone) PostUpdateEx(1042, nullptr, SeqOf(view), nullptr, nullptr);
  return 1;
}

int ClickParamBox(EditorView* view, HWND window, int x, int y) {
  const HyperGeometry g = HyperLayout(view, window);
  const ParamPlaces p = ParamLayout(g);
  const bool doubleClick = Mouse().clickKind == 2;
  uint8_t* set = SetOf(view);
  const RECT field{2, 0, g.paramRight - 3, 0};
  if (y >= p.setNameY && y < p.setNameY + kFieldHeight) {
    if (!doubleClick) return ChooseHyperSet(view, window, p.setNameY);
    if (!set) return 0;
    WaitMouseUp();
    return OpenParamEntry(view, window, kEntrySetName, 0, Trimmed(CountedName(set + kDefinitionSize + SetField::Name)),
                          RECT{field.left, p.setNameY - 1, field.right, p.setNameY + kFieldHeight + 1}, 14);
  }
  if (!set || DefinitionCount(set) == 0) return 0;
  if (y >= p.nameY && y < p.nameY + kFieldHeight) {
    if (!doubleClick) return 1;
    WaitMouseUp();
    return OpenParamEntry(view, window, kEntryDefinitionName, 0, Trimmed(CountedName(set + DefField::Name)),
                          RECT{field.left, p.nameY - 1, field.right, p.nameY + kFieldHeight + 1}, 14);
  }
  if (y >= p.rowsY && y < p.rowsY + kDefinitionRows * kRowStep)
    return ClickDefinitionRow(view, window, (y - p.rowsY) / kRowStep, y, doubleClick);
  if (y >= p.seqBoxY && y < p.bottom && ShowsEvents(view)) {
    WindowRec* rec = WindowRecFromHwnd(window);
    return rec ? ClickParamBoxViewAt(rec, SeqOf(view), kSequenceRows, x, y, 0, p.seqBoxY, g.paramRight - 1) : 0;
  }
  if (y >= p.boxesY && y < p.boxesY + kCheckBoxesHeight && x < g.paramRight - 3) {
    // Auto Define and Fix Value.
    const int bit = std::clamp((y - p.boxesY - 3) / 14, 0, 1);
    set[kDefinitionSize + SetField::Flags] ^= static_cast<uint8_t>(1 << bit);
    PostUpdateEx(1041, nullptr, SeqOf(view), nullptr, nullptr);
    Redraw(window);
    WaitMouseUp();
    return 1;
  }
  return 0;
}

// The column's arrows: each step while held scrolls it by a row.
int ClickParamArrows(EditorView* view, HWND window, int x) {
  const HyperGeometry g = HyperLayout(view, window);
  const int step = x < (g.paramRight - 1) / 2 ? -kRowStep : kRowStep;
  CaptureMouse(window);
  // The loop runs its body before it asks for the button, so even a very short click scrolls by
  // one row.
  do {
    ScrollHyperParams(view, window, step);
    Redraw(window);
    UpdateWindow(window);
    RunPeriodicStep();
  } while (StillDown());
  ReleaseMouse(window);
  return 1;
}

int ClickParams(EditorView* view, HWND window, int x, int y) {
  const HyperGeometry g = HyperLayout(view, window);
  // The arrows are tested first because they lie over the scrolled column, where a row or button
  // may have a place behind them.
  if (g.paramArrows && y >= g.paramArrows) return ClickParamArrows(view, window, x);
  if (!TempoView(view) && ClickWindowSwitchButtons(view, kParamMargin, g.paramTop + kParamMargin, x, y, Mouse().clickKind == 2)) {
    Redraw(window);
    return 1;
  }
  // A tool button sets the tool of the button that clicked it.
  for (int i = 0; i < kToolCount; ++i) {
    const ToolBoxPlace b = ToolButton(g.paramTop, g.paramRight, i);
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + kToolCell) {
      PressedToolSlot(view) = kTools[i];
      view->editor.tool = kTools[i];
      Redraw(window);
      WaitMouseUp();
      return 1;
    }
  }
  return TempoView(view) ? 0 : ClickParamBox(view, window, x, y);
}

int ClickHeader(EditorView* view, HWND window, int x, int y) {
  const HyperGeometry g = HyperLayout(view, window);
  const HeaderHit hit = HeaderHitTest(view, g.width, HyperMenus(view), x, y);
  return hit.part == kHeaderMenu ? PopUpHeaderMenu(hit, window) : 0;
}

int ClickHyper(EditorView* view, HWND window, int x, int y) {
  if (!Song()) return 0;
  StampClickTime();
  ClipToWindow();
  // The press point is kept for RubberBandBars, which starts its band there and is not given the
  // coordinates.
  gPress = POINT{x, y};
  const HyperGeometry g = HyperLayout(view, window);
  ResetAutoScroll();
  if (y < g.headerBottom) return ClickHeader(view, window, x, y);
  if (x < g.paramRight) return ClickParams(view, window, x, y);
  // The tool comes from the button that was pressed, so the left and right buttons can do
  // different things. ClickLane reads it from the editor's field, which makes this line necessary
  // before the dispatch below.
  view->editor.tool = PressedToolSlot(view);
  View* v = PreparedView(view, window);
  const POINT p{x, y};
  // The scroll bars are asked before the ruler and the lanes, since their places are not part of
  // either; the later tests can then go by the layout's edges alone.
  if (ViewBarPartAt(v, p) != kBarNone) {
    TrackEditorViewBar(view, v, p, kHyperFont);
    Redraw(window);
    return 1;
  }
  if (y < g.rulerBottom) return x >= g.contentLeft ? RulerClick(view, window, x, y) : 0;
  if (x < g.contentLeft) return TempoView(view) ? 0 : ClickNameColumn(view, window, x, y);
  if (x >= g.areaRight || y >= g.areaBottom) return 0;
  const int lane = LaneAtY(view, window, y);
  if (lane < 0) return 0;
  return ClickLane(view, window, lane, x, y);
}

// The lane of the first selected event scrolled into view; without one,
// and with the set's Auto Define on, a definition is made for the event
// (named automatically, appended, selected). 1 when it did either.
int ScrollToDefinitionOf(EditorView* view, HWND window) {
  uint8_t* set = SetOf(view);
  uint8_t* list = EventList(view);
  if (!set || !list) return 0;
  uint8_t* first = nullptr;
  // Only statuses from 0x80 to 0xEF qualify, the MIDI messages that belong to a channel. Other
  // selected events are passed over, so the first match need not be the first selected one.
  for (uint8_t* e = FirstHead(list); e && !first; e = NextEvent(e))
    if (IsSelected(e) && e[0] >= 0x80 && e[0] < 0xF0) first = e;
  if (!first) return 0;
  const int lane = DefinitionLaneOf(set, first);
  if (lane < 0) {
    if (!(set[kDefinitionSize + SetField::Flags] & kSetAutoDefine)) return 0;
    if (!SetUndo(view, "Create Event Definition")) return 0;
    const int at = DefineEvent(ViewHyperSet(view), kAppendDefinition, first);
    if (at < 0) return 0;
    // The index from DefineEvent counts records from the block's start, unlike a lane number, so
    // it is multiplied as it is and not raised by 2.
    uint8_t* d = SetOf(view) + at * kDefinitionSize;
    PutCountedName(d + DefField::Name, AutoNameDefinition(d, SeqOf(view), true).c_str());
    MakeCurrentDefinition(SetOf(view));
    PostUpdateEx(133, nullptr, SeqOf(view), nullptr, nullptr);
    Redraw(window);
    return 1;
  }
  const HyperGeometry g = HyperLayout(view, window);
  const int top = lane * g.laneHeight;
  const int visible = std::max(1, g.areaBottom - g.lanesTop);
  // A lane that is already wholly visible is left where it is, which keeps the picture still while
  // events are selected one after another.
  if (top >= view->editor.vScroll && top + g.laneHeight <= view->editor.vScroll + visible) return 0;
  // The lane's top goes to the middle of the area when there is room: a top of 600 with 400 pixels
  // visible gives a scroll of 400. Near the first lane the scroll stops at 0.
  view->editor.vScroll = std::max(0, top - visible / 2);
  Redraw(window);
  return 1;
}

// With Catch on, a song position beyond the follow margin (or left of the
// lanes) scrolls the window so that its bar start comes 10 pixels right of
// the lanes' left edge.
void FollowSongPosition(EditorView* view, HWND window) {
  // While the ruler of this view is being dragged the window does not follow, as scrolling would
  // move the time axis under the mouse.
  if (!(view->editor.viewFlags & kCatch) || RulerDragView() == view) return;
  const HyperGeometry g = HyperLayout(view, window);
  const int32_t position = ShownSongPosition();
  const int x = XFromPos(view, position);
  if (x < g.areaRight - FollowMargin(g.areaRight - g.contentLeft) && x >= g.contentLeft) return;
  const int32_t barStart = QuantizePosition(position, 0, 1 | 0x200);
  const int64_t pixels = ((int64_t{barStart} - TimeAxisOrigin(view)) >> 8) / ViewTicksPerPixel(view) + kTimeAxisLead - 10;
  view->editor.hScroll = static_cast<int32_t>(std::max<int64_t>(0, pixels));
  Redraw(window);
}

// The first selected event scrolled into view: horizontally, then its lane.
void ScrollToSelectedEvent(EditorView* view, HWND window) {
  const HyperGeometry g = HyperLayout(view, window);
  if (ScrollToSelectedEventX(view, EventList(view), SeqStart(view), g.contentLeft, g.areaRight)) Redraw(window);
  ScrollToDefinitionOf(view, window);
}

// A negative number in a message concerns every sequence; otherwise it has to be the one shown.
bool Concerns(const EditorView* view, const updates::UpdateMessage& m) {
  return m.number < 0 || m.number == view->sequence;
}

void Dispatch(EditorView* view, HWND window, const updates::UpdateMessage* messages, int count) {
  uint8_t* song = Song();
  for (int i = 0; i < count; ++i) {
    const updates::UpdateMessage& m = messages[i];
    // Messages that name another song are passed over, those without a song are taken to be for
    // this one.
    if (m.song && m.song != song) continue;
    const bool continuous = (m.code & updates::kContinuous) != 0;
    // The two flag bits are taken off so that the switch sees the bare code; whether the message
    // belongs to a continuous change is noted first.
    int code = m.code & ~(updates::kContinuous | updates::kFinal);
    if (code == 130 && !TempoView(view) && !SeqUsable(view->sequence)) {
      // The shown sequence was deleted: the song's root folder, as an arrange.
      if (SwitchFolderView(view, kRootFolder, true)) return;
      continue;
    }
    // With its sequence still there, a removal is handled just like an insertion.
    if (code == 130) code = 129;
    switch (code) {
      case 129: case 1026: case 1075: case 1076: case 1140: {
        if (m.value == 5) {
          RedrawRulerSpan(view, window, 0, 0, 0);
          break;
        }
        const int32_t to = LinkedSequenceOf(view, m);
        // The linked sequence is taken over only if it differs, is usable and is no folder. The
        // vertical scroll then goes back to 0, as the new sequence may use another set with other
        // lanes.
        if (!(to & kNoSequenceChange) && to > 0 && to != view->sequence && SeqUsable(to) && !IsFolder(to)) {
          view->sequence = to;
          view->editor.vScroll = 0;
          if (view->editor.viewFlags & kCatch) FollowSongPosition(view, window);
          else if (code == 1075) ScrollToSelectedEvent(view, window);
          Redraw(window);
        } else if (Concerns(view, m)) {
          // A selection or change made in another view brings its event in.
          if (m.target != view && (!continuous || m.value == 4)) ScrollToSelectedEvent(view, window);
          Redraw(window);
        }
        break;
      }
      case 257: case 258: case 267: case 269: case 270: case 280: case 1073:
        RedrawRulerSpan(view, window, 0, 0, 0);
        break;
      case 262: case 281:
        FollowSongPosition(view, window);
        break;
      case 265: {
        const int32_t recording = RecordingSequenceFor(view);
        if (recording > 0 && recording != view->sequence && SeqUsable(recording) && !IsFolder(recording)) {
          view->sequence = recording;
          view->editor.vScroll = 0;
        }
        Redraw(window);
        break;
      }
      case 133: case 1027: case 1029: case 1033: case 1040: case 1041: case 1042: case 1106: case 1541:
        Redraw(window);
        break;
      default: break;
    }
  }
}

// The tempo window has another class word, so this gives null there, and the commands on
// definitions do not reach the built-in tempo set.
EditorView* FrontHyper() {
  EditorView* v = CommandView();
  return v && v->classWord == kHyperClassWord ? v : nullptr;
}

void RedrawView(EditorView* v) {
  if (WindowRec* w = WindowOfView(v)) Redraw(w->window);
}

// The set's undo step; the copy into the undo song is a structure change.
bool SetUndo(EditorView* v, const char* label) {
  SetUndoLabel(label);
  StructLock();
  // The entry is given as four times the set number, the form CopyDefinitionCommand uses too. The
  // structure lock is released before the result is looked at, so a failure cannot leave it held.
  const bool failed = MakeUndoOne(kUndoTable15, 4 * ViewHyperSet(v)) > 0;
  StructUnlock();
  return !failed;
}

int FirstSelected(uint8_t* set) {
  for (int i = 0; i < DefinitionCount(set); ++i)
    if (DefinitionRecord(set, i)[DefField::Selected]) return i;
  return -1;
}

}  // namespace

int ViewHyperSet(EditorView* view) {
  const int last = std::max(0, HyperSetCount());
  if (!view) return 0;
  if (view->editor.hyperSetNumber >= 0) {
    // A number past the sets there are: the last one.
    if (view->editor.hyperSetNumber > last) view->editor.hyperSetNumber = static_cast<int16_t>(last);
    return view->editor.hyperSetNumber;
  }
  // Negative: the sequence's own set.
  const int32_t seq = SeqOf(view);
  const int own = SeqUsable(seq) ? Get16(GetSeq(seq) + SeqField::HyperSet) : 0;
  // The sequence's own number is limited for the return value alone and not written back to the
  // sequence.
  return std::clamp(own, 0, last);
}

void ChooseSetNumber(EditorView* view, int set) {
  // A number without a block changes nothing. Otherwise the choice is stored in the view and,
  // outside the tempo window, in the sequence, where views with a negative number pick it up.
  if (!view || !HyperSetBlock(set)) return;
  view->editor.hyperSetNumber = static_cast<int16_t>(set);
  const int32_t seq = SeqOf(view);
  if (SeqUsable(seq) && !TempoView(view)) Put16(GetSeq(seq) + SeqField::HyperSet, static_cast<uint16_t>(set));
  view->editor.vZoom = HyperSetBlock(set)[kDefinitionSize + SetField::Zoom];
  view->editor.vScroll = 0;
}

HyperGeometry HyperLayout(EditorView* view, HWND window) {
  HyperGeometry g;
  RECT client{0, 0, 0, 0};
  if (window) GetClientRect(window, &client);
  g.width = client.right;
  g.height = client.bottom;
  g.headerBottom = MeasureHeader(view);
  g.paramRight = std::max<int>(0, view->editor.paramWidth);
  g.contentLeft = g.paramRight + std::max<int>(0, view->editor.columnWidth);
  g.rulerTop = g.headerBottom;
  g.rulerBottom = g.headerBottom + std::max<int>(0, view->editor.rulerHeight);
  g.lanesTop = g.rulerBottom;
  g.areaRight = std::max(g.contentLeft, g.width - GetSystemMetrics(SM_CXVSCROLL));
  g.areaBottom = std::max(g.lanesTop, g.height - GetSystemMetrics(SM_CYHSCROLL));
  // The 2 pixels beyond the row height are the lane's edge; bars, values and the tempo scale all
  // work with laneHeight - 2, so a change here has to be made there too.
  g.laneHeight = HyperRowHeight(view->editor.vZoom) + 2;
  // The parameter column scrolls when it is taller than the window.
  const int visible = g.height - g.headerBottom;
  // HyperParamHeight gets its result without asking for the layout. It must stay that way, because
  // a call back to HyperLayout would never end.
  const int content = HyperParamHeight(view);
  if (content > visible && g.paramRight >= 12 && window) {
    g.paramArrows = std::max(g.headerBottom, g.height - kArrowHeight);
    int& scroll = StateOf(view, window).paramScroll;
    // The stored scroll is corrected here, so a window made taller pulls the column back by
    // itself. With 500 pixels of content, a header of 20 and a window of 320, the arrows begin at
    // 306, 286 pixels are visible and the scroll ends at 214.
    scroll = std::clamp(scroll, 0, std::max(0, content - (g.paramArrows - g.headerBottom)));
    g.paramScroll = scroll;
  }
  g.paramTop = g.headerBottom - g.paramScroll;
  return g;
}

int HyperParamHeight(EditorView* view) {
  if (!view) return 0;
  return ParamPlacesAt(0, std::max<int>(0, view->editor.paramWidth), TempoView(view)).bottom;
}

int HyperParamScrollLimit(EditorView* view, HWND window) {
  const HyperGeometry g = HyperLayout(view, window);
  return g.paramArrows ? std::max(0, HyperParamHeight(view) - (g.paramArrows - g.headerBottom)) : 0;
}

void ScrollHyperParams(EditorView* view, HWND window, int pixels) {
  if (!view || !window) return;
  int& scroll = StateOf(view, window).paramScroll;
  scroll = std::clamp(scroll + pixels, 0, HyperParamScrollLimit(view, window));
}

int HyperSequenceBoxY(EditorView* view, HWND window) {
  return ParamLayout(HyperLayout(view, window)).seqBoxY;
}

int ScrollToSelectedEventX(EditorView* view, uint8_t* events, int32_t start, int left, int right) {
  if (!view || !events) return 0;
  uint8_t* song = CurrentSongIfValid();
  // During playback with Catch on, FollowSongPosition decides the horizontal place. Scrolling to a
  // selected event as well would make the two pull against each other.
  if (song && SongByte(song, EngineSongField::PlayFlag) && (view->editor.viewFlags & kCatch)) return 0;
  const uint8_t* first = nullptr;
  for (uint8_t* e = FirstHead(events); e && !first; e = NextEvent(e))
    if (IsSelected(e)) first = e;
  if (!first) return 0;
  const int32_t at = start + (Get32(first) & ~0xFF);
  const int x = XFromPos(view, at);
  // An event less than 24 pixels from the right edge counts as out of view, because its bar would
  // hardly show.
  if (x >= left && x <= right - 24) return 0;
  const int32_t barStart = QuantizePosition(at, 0, 1 | 0x200);
  const int64_t pixels = ((int64_t{barStart} - TimeAxisOrigin(view)) >> 8) / ViewTicksPerPixel(view) + kTimeAxisLead - 10;
  const int32_t scroll = static_cast<int32_t>(std::max<int64_t>(0, pixels));
  // An unchanged scroll gives 0, which tells the caller that no redraw is needed.
  if (scroll == view->editor.hScroll) return 0;
  view->editor.hScroll = scroll;
  return 1;
}

RECT HyperToolButton(EditorView* view, HWND window, int tool) {
  const HyperGeometry g = HyperLayout(view, window);
  for (int i = 0; i < kToolCount; ++i) {
    if (kTools[i] != tool) continue;
    const ToolBoxPlace b = ToolButton(g.paramTop, g.paramRight, i);
    return RECT{b.x, b.y, b.x + b.w, b.y + kToolCell};
  }
  return RECT{0, 0, 0, 0};
}

int LaneAtY(EditorView* view, HWND window, int y) {
  const HyperGeometry g = HyperLayout(view, window);
  const int d = y - g.lanesTop + view->editor.vScroll;
  // A point above the lanes is refused even when the scroll would make its distance positive. With
  // lanes from y 60, 20 pixels high and scrolled by 30, y 75 gives 45 / 20, lane 2.
  if (y < g.lanesTop || d < 0) return -1;
  const int lane = d / std::max(1, g.laneHeight);
  return lane < DefinitionCount(SetOf(view)) ? lane : -1;
}

int LaneTop(EditorView* view, HWND window, int lane) {
  const HyperGeometry g = HyperLayout(view, window);
  return g.lanesTop - view->editor.vScroll + lane * g.laneHeight;
}

bool EventBarBox(EditorView* view, HWND window, int lane, const uint8_t* event, BarBox* box) {
  uint8_t* set = SetOf(view);
  const uint8_t* def = DefinitionRecord(set, lane);
  if (!def || !event) return false;
  const HyperGeometry g = HyperLayout(view, window);
  // The low byte of an event's first word is its status and the position lies above it, so the
  // mask leaves a position in whole ticks.
  const int32_t at = SeqStart(view) + (Get32(event) & ~0xFF) + DelayPositions(def);
  box->width = BarWidth(view, def, event);
  const int x = XFromPos(view, at);
  // A bar of Penwidth 16 starts at the event's time, as its width stands for a length. The others
  // are centred on it, which is why HitEvent measures from the middle of the box.
  box->left = def[DefField::Penwidth] == 16 ? x : x - box->width / 2;
  box->height = BarHeight(event, g.laneHeight - 2);
  box->top = LaneTop(view, window, lane) + g.laneHeight - 1 - box->height;
  return true;
}

int ClearHiHatGroup(int32_t sequence, uint8_t* set, int lane, int32_t position, const uint8_t* keep) {
  if (!SeqUsable(sequence) || !set) return 0;
  std::vector<int> group;
  // The group is the unbroken run of hi-hat definitions around the lane, in both directions. If
  // lanes 2, 3, 4 and 6 have the mark, a new event in lane 3 clears in 2 and 4, and lane 5 keeps 6
  // out.
  for (int i = lane - 1; i >= 0 && DefinitionRecord(set, i)[DefField::HiHat]; --i) group.push_back(i);
  for (int i = lane + 1; i < DefinitionCount(set) && DefinitionRecord(set, i)[DefField::HiHat]; ++i) group.push_back(i);
  int cleared = 0;
  for (int other : group) {
    const uint8_t* def = DefinitionRecord(set, other);
    // From the grid step before the new event's to the one after it.
    const int32_t step = std::max<int32_t>(256, QuantizePosition(position + 1, 0, 0x803) - QuantizePosition(position, 0, 0x203));
    const int32_t from = QuantizePosition(position, 0, 0x203) - step + 1;
    const int32_t to = QuantizePosition(position, 0, 0x203) + step;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e; e = NextEvent(e)) {
      if (e == keep || !DefinitionMatches(def, e)) continue;
      const int32_t p = Get32(e) & ~0xFF;
      // Both ends are left out. With a step of 240 ticks around a grid place at 960, events after
      // 720 and before 1200 go, while those exactly on 720 or 1200 stay.
      if (p > from && p < to) {
        // The list is not compacted in this loop, since both the walk and the keep pointer refer
        // to places in it.
        ClearEvent(e);
        ++cleared;
      }
    }
  }
  return cleared;
}

void SelectDefinition(uint8_t* set, int def, bool toggle) {
  const int n = DefinitionCount(set);
  for (int i = 0; i < n; ++i) {
    // A negative def selects the whole set, as SelectAllDefinitionsCommand uses it. With toggle
    // the one definition is flipped and the others keep their state; without it the one is left
    // alone in the selection.
    uint8_t& s = DefinitionRecord(set, i)[DefField::Selected];
    if (def < 0) s = 1;
    else if (toggle) s = static_cast<uint8_t>(i == def ? !s : s);
    else s = static_cast<uint8_t>(i == def);
  }
  // Record 0 is what the parameter column shows, so it has to be brought up to date after each
  // change of the selection.
  MakeCurrentDefinition(set);
}

// ---- The parameter box ----

namespace {
const int kRowOffsets[kDefinitionRows] = {DefField::Grid,   DefField::Penwidth, DefField::Style, DefField::Delay,
                                          DefField::Length, DefField::Status,   DefField::Cha,   DefField::Data1};
// The values must stay in rising order, because StepDefinitionRow looks for its starting place by
// comparing upwards.
const uint8_t kStatusChoices[] = {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};

// " " and the text cut to 14 characters.
std::string FieldName(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Names are stored with a space in front: "Kick  " becomes " Kick". An empty text becomes a
  // single space, which AutoNameDefinition uses to tell a key without a name.
  return " " + text.substr(0, 14);
}
}  // namespace

std::string AutoNameDefinition(const uint8_t* def, int32_t sequence, bool force) {
  const int status = def[DefField::Status] & 0xF0;
  const int one = def[DefField::Data1];
  switch (status) {
    case kStatusNote: {
      if (one & kAllBit) break;
      // A drum-mapped instrument names its keys.
      std::string key;
      // The key's name is used only if something is left of it after trimming; otherwise the
      // note's own name is taken.
      if (MappedKeyName(SeqTrackInstrument(sequence), one, &key) && FieldName(key.substr(0, 12)) != " ")
        return FieldName(key.substr(0, 12));
      return FieldName(NoteName(one));
    }
    case 0xB0:
      if (!(one & kAllBit)) return FieldName(ControllerName(one));
      break;
    case 0xC0: return " Program";
    case 0xD0: return " Pressure";
    case 0xE0: return " PitchBend";
    default: break;
  }
  // Reached when the first data byte stands for all values or the status has no name of its own.
  // Without force the empty string tells the caller that there is no automatic name.
  return force ? " New Definition" : std::string();
}

int DefinitionRowOffset(int row) { return row >= 0 && row < kDefinitionRows ? kRowOffsets[row] : -1; }

int32_t DefinitionRowValue(const uint8_t* def, int row) {
  switch (DefinitionRowOffset(row)) {
    case DefField::Grid: return Get16(def + DefField::Grid);
    case DefField::Delay: return Get16(def + DefField::Delay);
    // Length is stored like a position with 8 fraction bits and shown in ticks, so a stored 61440
    // reads 240. EditDefinitionParameter shifts it back when it is written.
    case DefField::Length: return static_cast<int32_t>(GetU32(def + DefField::Length) >> 8);
    case -1: return 0;
    default: return def[DefinitionRowOffset(row)];
  }
}

std::string DefinitionRowText(const uint8_t* def, int row) {
  const int32_t v = DefinitionRowValue(def, row);
  switch (DefinitionRowOffset(row)) {
    case DefField::Grid: {
      std::string t = QuantizeFieldText(v);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      if (const size_t at = t.find("-Note"); at != std::string::npos) t.erase(at);
      return t;
    }
    case DefField::Status:
      return v >= 0x80 ? kStatusNames[(v >> 4) & 7] : (v & 0xF0) == kStatusTempo ? "Tempo" : std::to_string(v);
    // Channels are stored from 0 and shown from 1, so a stored 9 reads 10. ParseDefinitionRow
    // takes the 1 off again.
    case DefField::Cha: return v & kAllBit ? "All" : std::to_string((v & 0x0F) + 1);
    case DefField::Data1: return v & kAllBit ? "All" : std::to_string(v);
    default: return std::to_string(v);
  }
}

// With 0 steps this just brings a value into the row's range, which is how ParseDefinitionRow
// limits typed numbers.
int32_t StepDefinitionRow(int row, int32_t value, int steps) {
  switch (DefinitionRowOffset(row)) {
    case DefField::Grid: return std::clamp(value + steps, -34, 0);
    case DefField::Penwidth: return std::clamp(value + steps, 1, 16);
    case DefField::Style: return std::clamp(value + steps, 0, 7);
    case DefField::Delay: return std::clamp(value + steps, -3840, 3840);
    case DefField::Length: return std::clamp(value + steps * 10, 1, 4 * 3840);
    case DefField::Status: {
      // The search stops at the first choice that is not below the current status, so a status
      // between two choices starts from the upper one. From 0xB0 one step up gives 0xC0, and the
      // ends of the table hold.
      int i = 0;
      while (i < static_cast<int>(std::size(kStatusChoices)) - 1 && kStatusChoices[i] < (value & 0xF0)) ++i;
      i = std::clamp(i + steps, 0, static_cast<int>(std::size(kStatusChoices)) - 1);
      return kStatusChoices[i];
    }
    case DefField::Cha:
    case DefField::Data1: {
      // "All" lies below the first value.
      const int top = DefinitionRowOffset(row) == DefField::Cha ? 15 : 127;
      // "All" is handled as -1, so it can be stepped to like a number: one step down from 0 gives
      // it, and one step up from it gives 0.
      const int at = (value & kAllBit) ? -1 : (value & 0x7F);
      const int to = std::clamp(at + steps, -1, top);
      return to < 0 ? kAllBit : to;
    }
    default: return value;
  }
}

bool ParseDefinitionRow(int row, const char* text, int32_t* value) {
  std::string t(text);
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return false;
  std::string upper = t;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const int offset = DefinitionRowOffset(row);
  // In these two rows a text beginning with A, in either case, means all. The test has to come
  // before the number is read, which could make nothing of the word.
  if ((offset == DefField::Cha || offset == DefField::Data1) && upper.rfind("A", 0) == 0) {
    *value = kAllBit;
    return true;
  }
  if (offset == DefField::Grid) return QuantizeValueOfText(t.c_str(), value);
  if (offset == DefField::Status) {
    for (size_t i = 0; i < std::size(kStatusChoices); ++i) {
      std::string name = kStatusNames[(kStatusChoices[i] >> 4) & 7];
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name == upper) {
        *value = kStatusChoices[i];
        return true;
      }
    }
  }
  const int32_t n = ParseNumber(t.c_str(), static_cast<int>(t.size()), false);
  if (offset == DefField::Cha) {
    *value = std::clamp(n, 1, 16) - 1;
  } else if (offset == DefField::Status) {
    // A typed number is accepted as a status from 128 up and loses its channel part: 178 is 0xB2
    // and becomes 0xB0. A small number such as 64 is refused and the row keeps its value.
    if ((n & 0xF0) < 0x80) return false;
    *value = n & 0xF0;
  } else if (offset == DefField::Data1) {
    *value = std::clamp(n, 0, 127);
  } else {
    *value = StepDefinitionRow(row, n, 0);
  }
  return true;
}

int EditDefinitionParameter(int set, int32_t sequence, int row, int32_t value) {
  const int offset = DefinitionRowOffset(row);
  uint8_t* block = HyperSetBlock(set);
  if (!block || offset < 0) return 0;
  const bool events = SeqUsable(sequence) && !IsFolder(sequence);
  int changed = 0;
  bool moved = false;
  for (int i = 0; i < DefinitionCount(block); ++i) {
    uint8_t* d = DefinitionRecord(block, i);
    if (!d[DefField::Selected]) continue;
    // The automatic name is worked out before the field changes. If the definition still has that
    // name it gets the new one at the end; a name typed by the user does not match and is kept.
    const std::string automatic = AutoNameDefinition(d, sequence, true);
    const bool autoNamed = CountedName(d + DefField::Name) == automatic;
    const int32_t delay = Get16(d + DefField::Delay);
    uint8_t before[kDefinitionSize];
    std::memcpy(before, d, kDefinitionSize);
    switch (offset) {
      case DefField::Grid:
      case DefField::Delay: Put16(d + offset, static_cast<uint16_t>(value)); break;
      case DefField::Length: Put32(d + offset, static_cast<uint32_t>(value) << 8); break;
      case DefField::Status:
        // Only the upper half of the byte is replaced, so the channel in the lower half survives a
        // change of status.
        d[offset] = static_cast<uint8_t>((value & 0xF0) | (d[offset] & 0x0F));
        break;
      default: d[offset] = static_cast<uint8_t>(value); break;
    }
    SyncDefinitionChannel(d);
    ++changed;
    if (offset == DefField::Delay && events && value != delay) {
      // The definition's events (as it matched them) move by the difference.
      SyncDefinitionChannel(before);
      // SeqValueChange works on selected events, so the selection is borrowed to mark the events
      // of this definition. What was selected before is lost, and the marks are cleared after the
      // loop.
      DeselectEvents(ObjectEvents(GetSeq(sequence)));
      int count = 0;
      for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e; e = NextEvent(e))
        if (DefinitionLaneOf(block, e) == i) {
          e[5] |= 0x80;
          ++count;
        }
      if (count) {
        SeqValueChange(sequence, value - delay, kVcPosition);
        SortSeqEvents(sequence);
      }
      moved = true;
      // Block and record are looked up again after the events were changed and sorted, since the
      // loop goes on using both.
      block = HyperSetBlock(set);
      d = DefinitionRecord(block, i);
    }
    if (offset == DefField::Data1 && autoNamed)
      PutCountedName(d + DefField::Name, AutoNameDefinition(d, sequence, true).c_str());
  }
  if (moved) DeselectEvents(ObjectEvents(GetSeq(sequence)));
  MakeCurrentDefinition(block);
  return changed;
}

int RenameDefinitions(int set, int32_t sequence, const char* name) {
  uint8_t* block = HyperSetBlock(set);
  if (!block) return 0;
  const std::string n = FieldName(name);
  const int32_t instrument = SeqTrackInstrument(sequence);
  uint8_t* object = instrument >= 0 ? EnvObjectOf(Song(), instrument & 0x7FFC) : nullptr;
  // An instrument number without an object is reported once, at the first note that would need it,
  // and the flag is then taken back. The definitions are renamed all the same; with no instrument
  // at all the alert does not come up.
  bool illegal = instrument >= 0 && !object;
  int renamed = 0;
  for (int i = 0; i < DefinitionCount(block); ++i) {
    uint8_t* d = DefinitionRecord(block, i);
    if (!d[DefField::Selected]) continue;
    PutCountedName(d + DefField::Name, n.c_str());
    ++renamed;
    // A note of a drum-mapped instrument: the instrument's key takes the name.
    if ((d[DefField::Status] & 0xF0) != kStatusNote || (d[DefField::Data1] & kAllBit)) continue;
    if (illegal) {
      AlertBox(1, "[1][Illegal Instrument number][Exit]");
      illegal = false;
      object = nullptr;
    }
    // The key's name is stored without the space that FieldName put in front.
    if (object) SetMappedKeyName(instrument, d[DefField::Data1], n.substr(1));
  }
  MakeCurrentDefinition(block);
  return renamed;
}

void RenameHyperSet(int set, const char* name) {
  if (uint8_t* block = HyperSetBlock(set)) PutCountedName(block + kDefinitionSize + SetField::Name, FieldName(name).c_str());
}

int CreateDefinitionCommand(int flags) {
  EditorView* v = FrontHyper();
  if (flags & 0x200) return 0;
  // With flag 0x100 a command just answers whether it could run, changing nothing, and with 0x200
  // it gives 0. The other definition commands below follow the same scheme.
  if (flags & 0x100) return v ? 1 : 0;
  if (!v) return 0;
  if (!SetUndo(v, "Create Event Definition")) return 0;
  const int first = FirstSelected(SetOf(v));
  // The insertion place counts records, and lanes begin at record 2, so first + 3 is the place
  // right after the first selected lane: for lane 4, record 6, the new one goes to record 7.
  // Without a selection it is appended.
  const int index = InsertDefinition(ViewHyperSet(v), first < 0 ? kAppendDefinition : first + 3, false);
  if (index >= 0) MakeCurrentDefinition(SetOf(v));
  PostUpdateEx(133, nullptr, SeqOf(v), nullptr, nullptr);
  RedrawView(v);
  return index >= 0 ? 1 : 0;
}

int DeleteDefinitionCommand(int flags) {
  EditorView* v = FrontHyper();
  if (flags & 0x200) return 0;
  if (flags & 0x100) return v && SetOf(v) && FirstSelected(SetOf(v)) >= 0 ? 1 : 0;
  if (!v || !SetOf(v)) return 0;
  if (!SetUndo(v, "Delete Event Definition")) return 0;
  int removed = 0;
  // After a removal the definitions behind it move up, so the first selected one is searched again
  // from the start. The break on failure is needed because that definition would be found again
  // and the loop would not end.
  for (int i = FirstSelected(SetOf(v)); i >= 0; i = FirstSelected(SetOf(v))) {
    if (InsertDefinition(ViewHyperSet(v), i + 2, true) < 0) break;
    ++removed;
  }
  MakeCurrentDefinition(SetOf(v));
  PostUpdateEx(133, nullptr, SeqOf(v), nullptr, nullptr);
  RedrawView(v);
  return removed;
}

int SelectAllDefinitionsCommand(int flags) {
  EditorView* v = FrontHyper();
  if (flags & 0x200) return 0;
  if (flags & 0x100) return v && SetOf(v) ? 1 : 0;
  if (!v || !SetOf(v)) return 0;
  SelectDefinition(SetOf(v), -1, false);
  PostUpdateEx(1041, nullptr, SeqOf(v), nullptr, nullptr);
  RedrawView(v);
  return 1;
}

int CopyDefinitionCommand(int flags) {
  EditorView* v = FrontHyper();
  if (flags & 0x200) return 0;
  if (flags & 0x100) return v && SetOf(v) ? 1 : 0;
  if (!v || !SetOf(v)) return 0;
  return CopyToClipboard(kClipHyperSet, 4 * ViewHyperSet(v)) >= 0 ? 1 : 0;
}

int PasteDefinitionCommand(int flags) {
  EditorView* v = FrontHyper();
  uint8_t* clip = ScrapSongOfType(kClipHyperSet);
  if (flags & 0x200) return 0;
  if (flags & 0x100) return v && SetOf(v) && clip ? 1 : 0;
  if (!v || !SetOf(v) || !clip) return 0;
  if (!SetUndo(v, "Paste Event Definition")) return 0;
  const int appended = CopySelectedDefinitions(clip, 0, ViewHyperSet(v));
  // The message goes out even when nothing was appended; the count decides just the return value.
  PostUpdateEx(133, nullptr, SeqOf(v), nullptr, nullptr);
  RedrawView(v);
  return appended > 0 ? 1 : 0;
}

int32_t HyperClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  KeepPortFont keep;
  TextFont(kHyperFont);
  HWND hwnd = window->window;
  switch (reason) {
    case kReasonGotView:
      InitialiseView(view);
      return 0;
    case kReasonDraw:
      // Called here as well, in case a view is drawn before it was set up; for one already set up
      // it returns at once.
      InitialiseView(view);
      DrawWholeWindow(view, hwnd);
      return 0;
    // The argument packs x into the low 16 bits and y into the high 16. Both are read as signed,
    // so a point left of or above the window stays negative and does not turn into a large
    // coordinate.
    case kReasonClick: {
      ViewScope scope(view);
      return ClickHyper(view, hwnd, static_cast<int16_t>(argument & 0xFFFF),
                        static_cast<int16_t>((argument >> 16) & 0xFFFF));
    }
    case kReasonLostView:
      // This also destroys the View record that PlatformView handed out, so no pointer to it may
      // be used once the view is lost.
      States().erase(view);
      return 0;
    case kReasonIdle: {
      int count = 0;
      const updates::UpdateMessage* messages = updates::DispatchedMessages(&count);
      if (messages && count > 0) Dispatch(view, hwnd, messages, count);
      UpdateToolUnderMouse(view, hwnd);
      return 0;
    }
    default: return 0;
  }
}
