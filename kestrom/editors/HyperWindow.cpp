#include "kestrom/editors/HyperWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/BarRuler.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Views.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/HyperSets.h"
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

struct HyperState {
  WindowRec* window = nullptr;
  View view;
};
std::map<const EditorView*, HyperState>& States() {
  static std::map<const EditorView*, HyperState> states;
  return states;
}

uint8_t* Song() { return CurrentSongIfValid(); }
int32_t SeqOf(const EditorView* v) { return v ? v->sequence : -1; }
bool ShowsEvents(const EditorView* v) { return SeqUsable(SeqOf(v)) && !IsFolder(SeqOf(v)); }
uint8_t* EventList(const EditorView* v) { return ShowsEvents(v) ? ObjectEvents(GetSeq(SeqOf(v))) : nullptr; }
int32_t SeqStart(const EditorView* v) { return ShowsEvents(v) ? GetSeqStart(SeqOf(v)) : 0; }
uint8_t* SetOf(EditorView* v) { return HyperSetBlock(ViewHyperSet(v)); }

RECT ClipBox() {
  RECT r{-32000, -32000, 32000, 32000};
  if (Port().dc) GetClipBox(Port().dc, &r);
  return r;
}

void TextAt(int x, int y, const char* text, COLORREF ink) {
  const int mode = Port().textMode;
  Port().textMode = kTextPlain;
  PushPortForeColor();
  SetForeColor(ink);
  DrawString(x, y, text);
  PopPortForeColor();
  Port().textMode = mode;
}

void Frame(int x, int y, int w, int h, COLORREF c) {
  if (w <= 0 || h <= 0) return;
  PaintRectInColor(x, y, w, 1, c);
  PaintRectInColor(x, y + h - 1, w, 1, c);
  PaintRectInColor(x, y, 1, h, c);
  PaintRectInColor(x + w - 1, y, 1, h, c);
}

void Redraw(HWND window) {
  if (window) InvalidateRect(window, nullptr, FALSE);
}

MenuObject* HyperMenus() { return ProgramWindowMenus(kHyperClass); }

HyperState& StateOf(EditorView* view, HWND window) {
  HyperState& s = States()[view];
  WindowRec* w = window ? WindowRecFromHwnd(window) : nullptr;
  if (w && s.window != w) {
    s = HyperState{};
    s.window = w;
  }
  return s;
}

// A fresh view: the first set with its zoom step, the pointer and the pencil.
void InitialiseView(EditorView* view) {
  EditorFields& e = view->editor;
  if (e.rulerHeight != 0) return;
  e.paramWidth = 96;
  e.columnWidth = kNameColumnWidth;
  e.rulerHeight = 34;
  e.headerHeight = -1;
  e.hZoom = 8;
  e.leftTool = 0;
  e.rightTool = 14;
  e.viewFlags |= kMidiOut;
  if (e.hyperSetNumber < 0) e.hyperSetNumber = 0;
  if (uint8_t* set = SetOf(view)) e.vZoom = set[kDefinitionSize + SetField::Zoom];
}

// The bar's horizontal place: Delay applied, Penwidth 16 as long as a note.
int BarWidth(const EditorView* view, const uint8_t* def, const uint8_t* event) {
  const int pen = def[DefField::Penwidth];
  if (pen == 16 && (event[0] & 0xF0) == kStatusNote)
    return std::max(2, static_cast<int>(GetEventLength(event) / 256 / ViewTicksPerPixel(view)));
  return std::max(2, pen * 32 / std::max(1, ViewTicksPerPixel(view)));
}

int32_t DelayPositions(const uint8_t* def) { return static_cast<int32_t>(Get16(def + DefField::Delay)) << 8; }

View* PlatformView(EditorView* view, HWND window);
void DrawLanes(View* v, int, int, void* data);
void DrawNameColumn(View* v, int, int, void* data);
void DrawRuler(View* v, int, int, void* data);
void DrawCorner(View* v, int, int, void* data);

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
  int32_t end = ShowsEvents(view) ? GetSeqLength(SeqOf(view)) : 0;
  if (song) end = std::max<int32_t>(end, Get32(song + SongField::SongEnd) - TimeAxisOrigin(view));
  const int64_t pixels = (int64_t{std::max(0, end)} >> 8) / ViewTicksPerPixel(view);
  v.contentWidth = static_cast<int32_t>(std::min<int64_t>(pixels + std::max(1, g.areaRight - g.contentLeft), 0x3FFFFFFF));
  v.contentHeight = (DefinitionCount(SetOf(view)) + 1) * g.laneHeight + 4;
  return &v;
}

void TakeScrollPlace(const View* v, EditorView* view) {
  view->editor.hScroll = v->hPosition;
  view->editor.vScroll = v->vPosition;
}

void DrawLanes(View* v, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  TakeScrollPlace(v, view);
  HWND window = Port().window;
  const HyperGeometry g = HyperLayout(view, window);
  const RECT clip = ClipBox();
  uint8_t* set = SetOf(view);
  const int areaW = g.areaRight - g.contentLeft;
  PaintRectInColor(g.contentLeft, g.lanesTop, areaW, g.areaBottom - g.lanesTop, GetSysColor(COLOR_APPWORKSPACE));
  if (!set) {
    TextAt(g.contentLeft + 8, g.lanesTop + 8, "undefined", kInk);
    return;
  }
  const int lanes = DefinitionCount(set);
  const int top = g.lanesTop - view->editor.vScroll;
  for (int i = 0; i < lanes; ++i) {
    const int y = top + i * g.laneHeight;
    if (y + g.laneHeight < clip.top || y > clip.bottom) continue;
    PaintRectInColor(g.contentLeft, y, areaW, g.laneHeight, i % 2 ? kLaneDark : kLaneLight);
    PaintRectInColor(g.contentLeft, y + g.laneHeight - 1, areaW, 1, RGB(0xC0, 0xC0, 0xC8));
  }
  const int bottom = std::min(g.areaBottom, top + lanes * g.laneHeight);
  ScoreRuler(view, std::max<int>(g.contentLeft, clip.left), std::max(top, g.lanesTop),
             std::min<int>(g.areaRight, clip.right) - std::max<int>(g.contentLeft, clip.left),
             std::max(0, bottom - std::max(top, g.lanesTop)), kRulerGrid | kRulerGridOnPattern);
  view->editor.listHeight = lanes * g.laneHeight + 4;
  uint8_t* list = EventList(view);
  if (!list) return;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    const int lane = DefinitionLaneOf(set, e);
    BarBox b;
    if (lane < 0 || !EventBarBox(view, window, lane, e, &b)) continue;
    if (b.left > clip.right + 30 || b.left + b.width < clip.left - 30) continue;
    const uint8_t* def = DefinitionRecord(set, lane);
    const COLORREF c = IsSelected(e) ? kBarSelected : kBar;
    if (def[DefField::Style] == 1) Frame(b.left, b.top, b.width, std::max(1, b.height), c);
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
  for (int i = 0; i < lanes; ++i) {
    const int y = top + i * g.laneHeight;
    if (y + g.laneHeight < g.lanesTop || y > g.areaBottom) continue;
    const uint8_t* d = DefinitionRecord(set, i);
    const bool selected = d[DefField::Selected] != 0;
    PaintRectInColor(x, y, w, g.laneHeight - 1, selected ? kNameSelected : RGB(0xFF, 0xFF, 0xFF));
    const COLORREF ink = selected ? RGB(0xFF, 0xFF, 0xFF) : kInk;
    Frame(x + 1, y + 1, kHiHatBox - 2, std::min(kHiHatBox - 2, g.laneHeight - 2), ink);
    if (d[DefField::HiHat]) TextAt(x + 3, y, "*", ink);
    const std::string name = CountedName(d + DefField::Name);
    if (g.laneHeight >= 9) TextAt(x + kHiHatBox + 2, y + (g.laneHeight - 12) / 2, name.c_str(), ink);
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
  if (!ShowsEvents(view)) return {};
  const char* name = reinterpret_cast<const char*>(GetSeq(SeqOf(view)) + SeqField::Name);
  std::string t(name, strnlen(name, kSeqNameLength - 1));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

const char* const kStatusNames[8] = {"Note Off", "Note", "P-Press", "Control", "Program", "C-Press", "PitchBd", "SysEx"};

// The parameter column: Out, the window's and the set's names, the current
// definition's parameters, the set's two check boxes.
void DrawParamColumn(EditorView* view, HWND window) {
  const HyperGeometry g = HyperLayout(view, window);
  const int w = g.paramRight;
  if (w <= 0) return;
  PaintRectInColor(0, g.headerBottom, w - 1, g.height - g.headerBottom, kParamBack);
  PaintRectInColor(w - 1, g.headerBottom, 1, g.height - g.headerBottom, RGB(0x80, 0x80, 0x80));
  if (w < 12) return;
  DrawWindowSwitchButtons(view, kParamMargin, g.headerBottom + kParamMargin);
  int y = g.headerBottom + kParamMargin + 3 * kSwitchButtonStep + 4;
  TextFont(0);
  uint8_t* set = SetOf(view);
  const std::string setName = set ? CountedName(set + kDefinitionSize + SetField::Name) : std::string("undefined");
  PaintRectInColor(2, y, w - 5, 14, RGB(0xFF, 0xFF, 0xFF));
  TextAt(4, y + 1, setName.c_str(), kInk);
  y += 18;
  if (set && DefinitionCount(set) > 0) {
    const uint8_t* d = set;  // record 0: the current definition
    char line[48];
    const int status = d[DefField::Status];
    const auto all = [](int v, char* out, size_t n) {
      if (v & kAllBit) std::snprintf(out, n, "%s", "All");
      else std::snprintf(out, n, "%d", v);
    };
    char cha[8], one[8];
    all(d[DefField::Cha] & kAllBit ? kAllBit : (d[DefField::Cha] & 0x0F) + 1, cha, sizeof cha);
    all(d[DefField::Data1], one, sizeof one);
    const std::string rows[] = {
        std::string("Grid ") + std::to_string(Get16(d + DefField::Grid)),
        std::string("Penwidth ") + std::to_string(d[DefField::Penwidth]),
        std::string("Style ") + std::to_string(d[DefField::Style]),
        std::string("Delay ") + std::to_string(Get16(d + DefField::Delay)),
        std::string("Length ") + std::to_string(static_cast<int32_t>(GetU32(d + DefField::Length) >> 8)),
        std::string("Status ") + (status >= 0x80 ? kStatusNames[(status >> 4) & 7] : "Tempo"),
        std::string("Cha ") + cha,
        std::string("-1- ") + one,
    };
    for (const std::string& r : rows) {
      std::snprintf(line, sizeof line, "%s", r.c_str());
      TextAt(4, y, line, kInk);
      y += 13;
    }
    y += 4;
    const uint8_t flags = set[kDefinitionSize + SetField::Flags];
    const char* boxes[2] = {"Auto Define", "Fix Value"};
    Frame(2, y, w - 5, 32, kInk);
    for (int i = 0; i < 2; ++i) {
      const int by = y + 3 + i * 14;
      Frame(5, by, 10, 10, kInk);
      if (flags & (1 << i)) PaintRectInColor(7, by + 2, 6, 6, kInk);
      TextAt(18, by - 1, boxes[i], kInk);
    }
  }
  TextFont(kHyperFont);
}

void DrawWholeWindow(EditorView* view, HWND window) {
  KeepPortFont keep;
  TextFont(kHyperFont);
  const HyperGeometry g = HyperLayout(view, window);
  const RECT clip = ClipBox();
  if (clip.top < g.headerBottom) {
    const std::string name = SeqName(view);
    DrawWindowParams(view, 0, 0, g.width, HyperMenus(), true, name.c_str());
  }
  if (clip.left < g.paramRight) DrawParamColumn(view, window);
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
    if (d <= half + 1 && d < bestDistance) {
      best = e;
      bestDistance = d;
    }
  }
  return best;
}

int32_t GridPosition(EditorView* view, const uint8_t* def, int x) {
  const int32_t p = XToPos(view, x) - DelayPositions(def);
  return QuantizePosition(std::max(0, p), 0, 515);
}

int32_t ValueAt(EditorView* view, HWND window, int lane, int y, const uint8_t* event) {
  const HyperGeometry g = HyperLayout(view, window);
  const int bottom = LaneTop(view, window, lane) + g.laneHeight - 1;
  return ValueFromHeight(bottom - y, g.laneHeight - 2, event);
}

bool GrooveTemplateEdited(EditorView* view, const uint8_t* def) {
  if (Get16(def + DefField::Grid) * 4 != SeqOf(view)) return false;
  AlertBox(1,
           "[1][The edited sequence is also the groove template! You can't edit it. Choose a different "
           "Quantization grid.][OK]");
  return true;
}

int ClickLane(EditorView* view, HWND window, int lane, int x, int y) {
  const int32_t seq = SeqOf(view);
  uint8_t* set = SetOf(view);
  if (!set || !ShowsEvents(view)) return 0;
  const int mods = ModifierFlags();
  SelectDefinition(set, lane, false);
  PostUpdateEx(1041, nullptr, seq, nullptr, nullptr);
  const uint8_t tool = view->editor.tool;
  SetUndoLabel("Drum Editing");
  if (MakeUndoOne(kUndoSeq, seq) > 0) return 1;
  uint8_t def[kDefinitionSize];
  std::memcpy(def, DefinitionRecord(SetOf(view), lane), kDefinitionSize);
  SyncDefinitionChannel(def);
  uint8_t* hit = HitEvent(view, window, lane, x);
  if (hit) {
    if (!(mods & kModShift)) DeselectEvents(EventList(view));
    hit[5] |= 0x80;
    AuditionEvent(hit, seq);
  }
  bool inserted = false, cleared = false, changed = false;
  if (tool == 3) {
    if (hit && !GrooveTemplateEdited(view, def)) {
      ClearEvent(hit);
      cleared = true;
    }
  } else if (tool == 14 && !hit) {
    if (!GrooveTemplateEdited(view, def)) {
      uint8_t e[24];
      BuildDefinitionEvent(e, def);
      const bool fixed = (SetOf(view)[kDefinitionSize + SetField::Flags] & kSetFixValue) != 0;
      const int value = fixed ? (EventTemplateFor(e)[4] & 0x7F) : ValueAt(view, window, lane, y, e);
      e[4] = static_cast<uint8_t>(std::clamp(value, (e[0] & 0xF0) == kStatusNote ? 1 : 0, 127));
      const int32_t position = GridPosition(view, def, x) - SeqStart(view) + DelayPositions(def);
      if ((e[0] & 0xF0) == kStatusNote) NoteLengthOverride() = std::max<int32_t>(256, GetU32(def + DefField::Length) & ~0xFFu);
      uint8_t* n = InsertEventIntoSeq(kSeqTable, seq, position, e, false);
      NoteLengthOverride() = 0;
      if (n) {
        DeselectEvents(EventList(view));
        n[5] |= 0x80;
        const int64_t offset = n - Song();
        if (SetOf(view)[kDefinitionSize * (2 + lane) + DefField::HiHat]) {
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
      const int v = (hit[0] & 0xF0) == 0xE0 || (hit[0] & 0xF0) == kStatusNote ? 64 : 0;
      SeqValueChange(seq, v, kVcValue | kValueAbsolute);
      changed = true;
    } else {
      const int64_t offset = hit - Song();
      int last = ValueAt(view, window, lane, y, hit);
      const int first = hit[4] & 0x7F;
      if (last != first) {
        SeqValueChange(seq, last - first, kVcValue);
        changed = true;
      }
      CaptureMouse(window);
      while (StillDown()) {
        const POINT at = GetMousePos();
        uint8_t* e = Song() + offset;
        const int v = ValueAt(view, window, lane, at.y, e);
        if (v != last) {
          SeqValueChange(seq, v - last, kVcValue);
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
  if (cleared) CompactEvents(kSeqTable, seq, false);
  if (inserted) {
    FitSeqLength(seq);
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
    for (int i = 0; i < DefinitionCount(set); ++i) DefinitionRecord(set, i)[DefField::Selected] = 0;
    Redraw(window);
    return 1;
  }
  SelectDefinition(set, lane, (ModifierFlags() & kModShift) != 0);
  // Its events selected too.
  if (uint8_t* list = EventList(view)) {
    for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
      const bool mine = DefinitionLaneOf(set, e) == lane;
      if (mine) e[5] |= 0x80;
      else if (!(ModifierFlags() & kModShift)) e[5] &= 0x7F;
    }
  }
  if (x < g.paramRight + kHiHatBox) {
    uint8_t* d = DefinitionRecord(SetOf(view), lane);
    if (d[DefField::HiHat]) {
      d[DefField::HiHat] = 0;
    } else if (!(d[DefField::Data1] & kAllBit) ||
               AlertBox(2,
                        "[2][Do you really want|to enable hihat mode|for this definition?|(Byte -1- is set to "
                        "'All')][Cancel|Enable]") == 2) {
      d = DefinitionRecord(SetOf(view), lane);
      d[DefField::HiHat] = 1;
    }
  }
  PostUpdateEx(1041, nullptr, SeqOf(view), nullptr, nullptr);
  Redraw(window);
  WaitMouseUp();
  return 1;
}

int ClickParams(EditorView* view, HWND window, int x, int y) {
  const HyperGeometry g = HyperLayout(view, window);
  if (ClickWindowSwitchButtons(view, kParamMargin, g.headerBottom + kParamMargin, x, y, Mouse().clickKind == 2)) {
    Redraw(window);
    return 1;
  }
  return 0;
}

int ClickHeader(EditorView* view, HWND window, int x, int y) {
  const HyperGeometry g = HyperLayout(view, window);
  const HeaderHit hit = HeaderHitTest(view, g.width, HyperMenus(), x, y);
  return hit.part == kHeaderMenu ? PopUpHeaderMenu(hit, window) : 0;
}

int ClickHyper(EditorView* view, HWND window, int x, int y) {
  if (!Song()) return 0;
  StampClickTime();
  ClipToWindow();
  gPress = POINT{x, y};
  const HyperGeometry g = HyperLayout(view, window);
  ResetAutoScroll();
  if (y < g.headerBottom) return ClickHeader(view, window, x, y);
  if (x < g.paramRight) return ClickParams(view, window, x, y);
  view->editor.tool = PressedToolSlot(view);
  View* v = PreparedView(view, window);
  const POINT p{x, y};
  if (ViewBarPartAt(v, p) != kBarNone) {
    TrackEditorViewBar(view, v, p, kHyperFont);
    Redraw(window);
    return 1;
  }
  if (y < g.rulerBottom) return x >= g.contentLeft ? RulerClick(view, window, x, y) : 0;
  if (x < g.contentLeft) return ClickNameColumn(view, window, x, y);
  if (x >= g.areaRight || y >= g.areaBottom) return 0;
  const int lane = LaneAtY(view, window, y);
  if (lane < 0) return 0;
  return ClickLane(view, window, lane, x, y);
}

void Dispatch(EditorView* view, HWND window, const updates::UpdateMessage* messages, int count) {
  uint8_t* song = Song();
  for (int i = 0; i < count; ++i) {
    const updates::UpdateMessage& m = messages[i];
    if (m.song && m.song != song) continue;
    const int code = m.code & ~0x200;
    switch (code) {
      case 129: case 1026: case 1075: case 1076: case 1140: {
        const int32_t to = LinkedSequenceOf(view, m);
        if (!(to & kNoSequenceChange) && to > 0 && to != view->sequence && SeqUsable(to) && !IsFolder(to)) {
          view->sequence = to;
          Redraw(window);
        } else if (m.number < 0 || m.number == view->sequence) {
          Redraw(window);
        }
        break;
      }
      case 130: case 133: case 257: case 258: case 267: case 269: case 270: case 280: case 1073: case 1027:
      case 1029: case 1033: case 1040: case 1041: case 1042: case 1106: case 1541: case 265:
        Redraw(window);
        break;
      default: break;
    }
  }
}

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
  const int last = HyperSetCount();
  int n = view ? view->editor.hyperSetNumber : 0;
  if (n < 0) n = 0;
  if (n > last) n = std::max(0, last);
  if (view) view->editor.hyperSetNumber = static_cast<int16_t>(n);
  return n;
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
  g.laneHeight = HyperRowHeight(view->editor.vZoom) + 2;
  return g;
}

int LaneAtY(EditorView* view, HWND window, int y) {
  const HyperGeometry g = HyperLayout(view, window);
  const int d = y - g.lanesTop + view->editor.vScroll;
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
  const int32_t at = SeqStart(view) + (Get32(event) & ~0xFF) + DelayPositions(def);
  box->width = BarWidth(view, def, event);
  const int x = XFromPos(view, at);
  box->left = def[DefField::Penwidth] == 16 ? x : x - box->width / 2;
  box->height = BarHeight(event, g.laneHeight - 2);
  box->top = LaneTop(view, window, lane) + g.laneHeight - 1 - box->height;
  return true;
}

int ClearHiHatGroup(int32_t sequence, uint8_t* set, int lane, int32_t position, const uint8_t* keep) {
  if (!SeqUsable(sequence) || !set) return 0;
  std::vector<int> group;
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
      if (p > from && p < to) {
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
    uint8_t& s = DefinitionRecord(set, i)[DefField::Selected];
    if (def < 0) s = 1;
    else if (toggle) s = static_cast<uint8_t>(i == def ? !s : s);
    else s = static_cast<uint8_t>(i == def);
  }
  MakeCurrentDefinition(set);
}

int CreateDefinitionCommand(int flags) {
  EditorView* v = FrontHyper();
  if (flags & 0x200) return 0;
  if (flags & 0x100) return v ? 1 : 0;
  if (!v) return 0;
  if (!SetUndo(v, "Create Event Definition")) return 0;
  const int first = FirstSelected(SetOf(v));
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
      InitialiseView(view);
      DrawWholeWindow(view, hwnd);
      return 0;
    case kReasonClick: {
      ViewScope scope(view);
      return ClickHyper(view, hwnd, static_cast<int16_t>(argument & 0xFFFF),
                        static_cast<int16_t>((argument >> 16) & 0xFFFF));
    }
    case kReasonLostView:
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
