#include "kestrom/editors/ArrangeWindow.h"

#include "kestrom/editors/InstrumentBox.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/editors/ParamBoxView.h"
#include "kestrom/editors/TrackMeters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/gdi/Text.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/FloatingWindow.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongPosition.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/WindowState.h"

namespace {

constexpr int kArrangeFont = 2;  // the program's text font
constexpr COLORREF kRulerBack = RGB(0xC8, 0xC8, 0xC8);
constexpr COLORREF kTrackBack = RGB(0xE0, 0xE0, 0xE0);
constexpr COLORREF kLaneBack = RGB(0xF4, 0xF4, 0xF4);
constexpr COLORREF kGridLine = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF kBoxColour = RGB(0x50, 0x90, 0xD0);
constexpr COLORREF kBoxSelected = RGB(0x10, 0x30, 0x70);
constexpr COLORREF kPositionLine = RGB(0xE0, 0x10, 0x10);
constexpr COLORREF kMuteLit = RGB(0xE0, 0x90, 0x20);
constexpr COLORREF kRecordLit = RGB(0xD0, 0x30, 0x30);
constexpr COLORREF kToolLit = RGB(0x30, 0x70, 0x30);

void Fill(int x, int y, int w, int h, COLORREF c) { PaintRectInColor(x, y, w, h, c); }

bool IsDarkColour(COLORREF c) { return 325 * GetRValue(c) + 625 * GetGValue(c) + 150 * GetBValue(c) < 128000; }


// A text with its top at y, on the colour behind it.
void Text(int x, int y, const char* text, COLORREF c, COLORREF back) { DrawStringInColors(x, y, text, c, back); }

// As much of a text as fits in a width.
std::string Fitting(std::string text, int width) {
  while (!text.empty() && StringWidth(text.c_str()) > width) text.pop_back();
  return text;
}

uint8_t* Folder(const WindowClassRec* view) {
  uint8_t* song = CurrentSong();
  if (!song || GetU32(song) != kSongMagic) return nullptr;
  uint8_t* f = GetSeq(view->sequence >= 0 ? view->sequence : kRootFolder);
  return f && f != NullObject(song) ? f : nullptr;
}

int TrackCount(const uint8_t* folder) { return folder ? Get16(folder + SeqField::TrackListSize) / kTrackEntrySize : 0; }

int TicksPerPixel(const WindowClassRec* view) { return std::max<int>(1, view->ticksPerPixel); }

// The row height and the track list's width of a view (0: the defaults).
int RowH(const WindowClassRec* view) { return view->rowHeight > 0 ? view->rowHeight : kArrangeRowHeight; }
int ListW(const WindowClassRec* view) { return view->listWidth > 0 ? view->listWidth : kArrangeTrackWidth; }
// The track list starts right of the parameter box; the lanes right of the list.
constexpr int kListLeft = kParamBoxWidth;
int LanesX(const WindowClassRec* view) { return kListLeft + ListW(view); }
int32_t FolderNumber(const WindowClassRec* view) { return view->sequence >= 0 ? view->sequence : kRootFolder; }

int RowY(const WindowClassRec* view, int track) {
  return kArrangeRulerHeight + (track - 1) * RowH(view) - view->scrollOffset;
}

// The handle at the bottom right of the name column (below the last row)
// that sets the list's width and the row height.
constexpr int kHandleSize = 6;
RECT ListHandle(const WindowClassRec* view, int tracks) {
  const int bottom = RowY(view, std::max(1, tracks)) + RowH(view) - 1;
  const int right = LanesX(view) - 2;
  return RECT{right - kHandleSize, bottom - kHandleSize, right, bottom};
}

// The track list's columns: number, mute and record buttons, icon, name.
constexpr int kArrangeColumnFlags = 0x1B;
InstrumentColumns Columns(const WindowClassRec* view) {
  InstrumentColumns c =
      InstrumentColumnLayout(kArrangeColumnFlags, 0, 0, std::max(1, StringWidth("0")), ListW(view) - 1);
  for (int* x : {&c.numberX, &c.muteX, &c.recordX, &c.iconX, &c.nameX}) *x += kListLeft;
  return c;
}

// The activity meters at the right end of the name column, in rows taller
// than 9 pixels with room beside the name; 0 when none is shown.
int MeterColumnX(const WindowClassRec* view) {
  const InstrumentColumns c = Columns(view);
  if (RowH(view) <= 9 || c.nameWidth < kMeterWidth + 24) return 0;
  return c.nameX + c.nameWidth - kMeterWidth - 2;
}

std::string TrackName(const WindowClassRec* view, int32_t folder, int track) {
  uint8_t* entry = GetTrackEntry(folder, track);
  return entry ? InstrumentNameText(GetU16(entry + 6), Columns(view).nameWidth) : std::string();
}

bool IsRecordTrack(int32_t folder, int track) {
  uint8_t* song = CurrentSong();
  return song && Get16(song + SongField::RecordFolder) == folder && Get16(song + SongField::RecordTrack) == track;
}

int TrackAtY(const WindowClassRec* view, int y) {
  if (y < kArrangeRulerHeight) return 0;
  return (y - kArrangeRulerHeight + view->scrollOffset) / RowH(view) + 1;
}

// While a track's number is dragged: a one-row XOR frame at the row under
// the mouse, the list scrolled when the mouse leaves it above or below, and
// the delete cursor left of the name column.
void DragTrackFeedback(WindowClassRec* view, WindowRec* window, const InstrumentColumns& c) {
  CaptureMouse(window->window);
  DrawingContext saved;
  SaveDrawingContext(&saved);
  MakeWindowCurrent(window);
  HDC dc = Port().dc;
  int framed = 0;
  auto frame = [&](int track) {
    if (track > 0) XorFrameRect(kListLeft, RowY(view, track), ListW(view) - 1, RowH(view));
  };
  while (StillDown()) {
    const POINT at = Mouse().point;
    RECT client;
    GetClientRect(window->window, &client);
    const int tracks = TrackCount(Folder(view));
    // Past the top or bottom edge the list scrolls one row at a time.
    const int maxScroll = std::max(0, tracks * RowH(view) - (client.bottom - kArrangeRulerHeight));
    const int scroll = at.y < kArrangeRulerHeight ? std::max(0, view->scrollOffset - RowH(view))
                       : at.y >= client.bottom    ? std::min(maxScroll, view->scrollOffset + RowH(view))
                                                  : view->scrollOffset;
    if (scroll != view->scrollOffset) {
      frame(framed);
      framed = 0;
      view->scrollOffset = static_cast<int16_t>(scroll);
      InvalidateRect(window->window, nullptr, FALSE);
      UpdateWindow(window->window);
      // The repaint may have left the port on its own context.
      if (Port().dc != dc) SetPortDC(dc, window->window);
    }
    const int track = at.x < kListLeft ? 0 : std::clamp(TrackAtY(view, std::max<int>(at.y, kArrangeRulerHeight)), 1, tracks);
    if (track != framed) {
      frame(framed);
      frame(track);
      framed = track;
    }
    if (at.x < c.nameX) SetCursorShort(3);
    else SetCursor18();
    RunPeriodicStep();
  }
  frame(framed);
  RestoreDrawingContext(&saved);
  if (dc && dc != saved.dc) ReleaseDC(window->window, dc);
  ReleaseMouse(nullptr);
  InitCursor();
}

// A click in the track list: mute, record track and name, or a drag of the
// track's number that moves it (copies it with Control) to the row where
// the mouse is let go, or deletes it when let go left of the list.
int32_t ClickTrackList(WindowClassRec* view, WindowRec* window, int x, int y) {
  uint8_t* folder = Folder(view);
  const int32_t folderNumber = view->sequence >= 0 ? view->sequence : kRootFolder;
  const int track = TrackAtY(view, y);
  if (!folder || track < 1 || track > TrackCount(folder)) return 0;
  const InstrumentColumns c = Columns(view);
  const int flags = ModifierFlags();
  if (c.muteWidth && x >= c.muteX && x < c.muteX + c.muteWidth) {
    ToggleTrackMute(flags, folderNumber, track);
  } else if (c.recordWidth && x >= c.recordX && x < c.recordX + c.recordWidth) {
    // The record button arms the track; an armed track records.
    ToggleTrackArm(folderNumber, track);
    InvalidateRect(window->window, nullptr, FALSE);
  } else if (c.numberWidth && x >= c.numberX && x < c.numberX + c.numberWidth) {
    DragTrackFeedback(view, window, c);
    const POINT at = Mouse().point;
    if (at.x < kListLeft) {
      DeleteTrackChecked(folderNumber, track);
    } else {
      const int target = std::clamp(TrackAtY(view, at.y), 1, TrackCount(Folder(view)) + 1);
      if (target != track) MoveTrack(folderNumber, track, target, (flags & kModControl) != 0);
    }
  } else if (x >= c.nameX && Mouse().clickKind == 2) {
    // A double click on the name: the instrument's window or parameters.
    uint8_t* entry = GetTrackEntry(folderNumber, track);
    POINT at{x, y};
    ClientToScreen(window->window, &at);
    if (entry) TrackNameDoubleClick(GetU16(entry + 6), flags & (kModShift | kModControl | kModAlt), at.x, at.y);
    return 1;
  } else {
    SelectRecordTrack(track, folderNumber, flags);
    if (!(flags & kModControl)) AuditionTrackInstrument(track, folderNumber);
    // Held on the name: the instrument's programs to choose from.
    uint8_t* entry = GetTrackEntry(folderNumber, track);
    const int32_t instrument = entry ? GetU16(entry + 6) : -1;
    if (x >= c.nameX && OffersProgramPopup(instrument)) {
      const uint32_t start = SysTicks();
      bool held = false;
      while (StillDown()) {
        if (SysTicks() - start > 50) {
          held = true;
          break;
        }
        RunPeriodicStep();
      }
      if (held) {
        POINT at{x, y};
        ClientToScreen(window->window, &at);
        const int program = ProgramPopup(instrument, at.x, at.y);
        if (program >= 0)
          if (uint8_t* o = GetEnvObject(instrument))
            SendObjectParamChange(instrument, kFieldProgram, (GetU16(o + EnvBody::Program) & 0x3F00) | program);
      }
    }
  }
  InvalidateRect(window->window, nullptr, FALSE);
  return 1;
}

std::string SeqName(int32_t sequence) {
  uint8_t* song = CurrentSong();
  uint8_t* s = song ? GetSeq(sequence) : nullptr;
  if (!s || s == NullObject(song)) return {};
  const char* name = reinterpret_cast<const char*>(s + SeqField::Name);
  std::string t(name, strnlen(name, kSeqNameLength));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

int32_t ShownPosition() {
  uint8_t* song = CurrentSong();
  return song ? ClockPositionNow(song) & kPositionMask : kBar1;
}

void DrawArrange(WindowClassRec* view, WindowRec* window) {
  RECT client;
  GetClientRect(window->window, &client);
  const int w = client.right, h = client.bottom;
  uint8_t* folder = Folder(view);
  Fill(0, 0, w, h, kLaneBack);
  // The ruler with a bar number at every bar that has room.
  Fill(0, 0, w, kArrangeRulerHeight, kRulerBack);
  Fill(0, kArrangeRulerHeight - 1, w, 1, RGB(0x80, 0x80, 0x80));
  const int barPixels = std::max(1, 3840 / TicksPerPixel(view));
  const int every = std::max(1, 30 / barPixels);
  for (int bar = 1, x = LanesX(view); x < w; ++bar, x += barPixels) {
    Fill(x, kArrangeRulerHeight, 1, h - kArrangeRulerHeight, kGridLine);
    if ((bar - 1) % every == 0) {
      Fill(x, kArrangeRulerHeight - 6, 1, 6, RGB(0, 0, 0));
      Text(x + 2, 3, std::to_string(bar).c_str(), RGB(0, 0, 0), kRulerBack);
    }
  }
  // The tool buttons above the track list, the chosen one lit.
  Fill(kListLeft, 0, ListW(view) - 1, kArrangeRulerHeight - 1, kRulerBack);
  for (int i = 0; i < kArrangeToolCount; ++i) {
    const ArrangeToolButton b = ArrangeToolButtonAt(i);
    if (kListLeft + b.x + b.width > LanesX(view) - 2) break;
    const bool on = view->tool == b.tool;
    const COLORREF back = on ? kToolLit : kRulerBack;
    const int bx = kListLeft + b.x;
    Fill(bx, 2, b.width, kArrangeRulerHeight - 5, back);
    PushPortForeColor();
    SetForeColor(RGB(0x40, 0x40, 0x40));
    FrameRectOut(bx, 2, b.width, kArrangeRulerHeight - 5);
    PopPortForeColor();
    Text(bx + 4, 3, b.label, on ? RGB(255, 255, 255) : RGB(0, 0, 0), back);
  }
  // The track rows.
  const int tracks = TrackCount(folder);
  const int32_t folderNumber = view->sequence >= 0 ? view->sequence : kRootFolder;
  for (int t = 1; t <= tracks; ++t) {
    const int y = RowY(view, t);
    if (y + RowH(view) < kArrangeRulerHeight || y > h) continue;
    Fill(kListLeft, y, ListW(view) - 1, RowH(view) - 1, kTrackBack);
    Fill(kListLeft, y + RowH(view) - 1, w - kListLeft, 1, kGridLine);
    const InstrumentColumns c = Columns(view);
    uint8_t* entry = GetTrackEntry(folderNumber, t);
    const bool muted = entry && (entry[3] & 1);
    char number[8];
    std::snprintf(number, sizeof number, "%d%s", t, muted && !c.muteWidth ? "*" : "");
    if (c.numberWidth) Text(c.numberX + 3, y + 3, number, RGB(0x40, 0x40, 0x40), kTrackBack);
    // A button on is filled with its colour; a highlighted one (the record
    // track's record button) is drawn in it.
    auto button = [&](int bx, const char* label, bool on, COLORREF lit, bool highlighted = false) {
      const COLORREF back = on ? lit : kTrackBack;
      const COLORREF ink = highlighted ? lit : RGB(0x60, 0x60, 0x60);
      Fill(bx + 1, y + 3, 13, 13, back);
      PushPortForeColor();
      SetForeColor(ink);
      FrameRectOut(bx + 1, y + 3, 13, 13);
      PopPortForeColor();
      Text(bx + 4, y + 3, label, on ? RGB(255, 255, 255) : ink, back);
    };
    if (c.muteWidth) button(c.muteX, "M", muted, kMuteLit);
    if (c.recordWidth)
      button(c.recordX, "R", IsTrackArmed(folderNumber, t), kRecordLit, IsRecordTrack(folderNumber, t));
    if (c.iconWidth && entry) {
      // The instrument's icon, centred in rows taller than 17 pixels.
      if (uint8_t* o = GetEnvObject(GetU16(entry + 6))) {
        const int icon = GetU16(o + EnvBody::Icon);
        if (TypeIconStored(icon)) {
          PushPortForeColor();
          SetForeColor(RGB(0x30, 0x30, 0x30));
          DrawTypeIcon(c.iconX + (c.iconWidth - kTypeIconWidth) / 2, y + (RowH(view) - 1 - kTypeIconHeight) / 2,
                       icon, true);
          PopPortForeColor();
        }
      }
    }
    const int meterX = MeterColumnX(view);
    Text(c.nameX, y + 3, Fitting(TrackName(view, folderNumber, t), (meterX ? meterX - c.nameX : c.nameWidth) - 2).c_str(),
         muted ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0), kTrackBack);
    if (meterX) {
      auto level = ArrangeMeters(view).levels.find(t);
      DrawMeter(meterX, y + 1, kMeterWidth, RowH(view) - 3,
                level == ArrangeMeters(view).levels.end() ? 0 : level->second, IsRecordTrack(folderNumber, t));
    }
  }
  if (tracks > 0) {
    const RECT handle = ListHandle(view, tracks);
    Fill(handle.left, handle.top, kHandleSize, kHandleSize, RGB(0x50, 0x50, 0x50));
  }
  Fill(LanesX(view) - 1, 0, 1, h, RGB(0x80, 0x80, 0x80));
  // The sequences as boxes on their tracks.
  if (folder) {
    for (uint8_t* e = FirstHead(ObjectEvents(folder)); e; e = NextEvent(e)) {
      if (e[0] != kStatusLaunch) continue;
      const int track = -Get16(e + 14);
      if (track < 1) continue;
      const int32_t seq = GetU16(e + 12);
      const int x = ArrangePositionX(view, Get32(e) & kPositionMask);
      const int32_t length = std::max(GetSeqLength(seq) >> 8, 240);
      const int bw = std::max(4, length / TicksPerPixel(view));
      const int y = RowY(view, track) + 1;
      if (y + RowH(view) < kArrangeRulerHeight || x > w || x + bw < LanesX(view)) continue;
      const COLORREF back = ArrangeBoxColour(seq, IsSelected(e));
      // Names stay white on the plain box colours, black on light colours.
      const bool coloured = SeqColorWord(seq) >= 0 || SongDefaultColorWord() >= 0;
      Fill(x, y, bw, RowH(view) - 3, back);
      PushPortForeColor();
      SetForeColor(RGB(0, 0, 0));
      FrameRectOut(x, y, bw, RowH(view) - 3);
      PopPortForeColor();
      Text(x + 3, y + 2, Fitting(SeqName(seq), bw - 6).c_str(), !coloured || IsDarkColour(back) ? RGB(255, 255, 255) : RGB(0, 0, 0),
           back);
    }
  }
  // The song position.
  view->shownPosition = ShownPosition();
  const int px = ArrangePositionX(view, view->shownPosition);
  if (px >= LanesX(view) && px < w) Fill(px, 0, 2, h, kPositionLine);
  // The parameter box of the folder's selected sequences.
  DrawParamBoxView(window, FolderNumber(view), kParamRowCount, h);
}

void InvalidateColumn(WindowRec* window, int x) {
  RECT r{x - 1, 0, x + 3, 32000};
  InvalidateRect(window->window, &r, FALSE);
}

// Drags the song position line with the mouse: the song locates to the
// position under the mouse until the button is let go.
int32_t DragSongPosition(WindowClassRec* view, WindowRec* window) {
  CaptureMouse(window->window);
  int32_t last = ShownPosition();
  do {
    const int32_t at = ArrangePositionAt(view, Mouse().point.x);
    if (at != last) {
      Locate(at);
      InvalidateColumn(window, ArrangePositionX(view, last));
      InvalidateColumn(window, ArrangePositionX(view, at));
      view->shownPosition = at;
      last = at;
      UpdateWindow(window->window);
    }
    RunPeriodicStep();
  } while (StillDown());
  ReleaseMouse(nullptr);
  return 1;
}

// Dragging the list handle: the list's width follows the mouse (the name
// column at least 16 pixels wide), and so does the bottom of the last row
// (every row at least 8 pixels high).
int32_t DragListHandle(WindowClassRec* view, WindowRec* window) {
  const int tracks = std::max(1, TrackCount(Folder(view)));
  const int minWidth = InstrumentColumnLayout(kArrangeColumnFlags, 0, 0, std::max(1, StringWidth("0")), 0).nameX + 16 + 1;
  // Where the handle was taken: the list's edge and the rows' bottom keep
  // their distance to the mouse.
  const POINT grab = Mouse().point;
  const int edgeX = LanesX(view) - grab.x;
  const int bottomY = RowY(view, tracks) + RowH(view) - grab.y;
  CaptureMouse(window->window);
  do {
    const POINT at = Mouse().point;
    const int width = std::clamp<int>(at.x + edgeX - kListLeft, minWidth, 2000);
    const int height = std::clamp<int>((at.y + bottomY - kArrangeRulerHeight + view->scrollOffset) / tracks, 8, 255);
    if (width != ListW(view) || height != RowH(view)) {
      view->listWidth = static_cast<int16_t>(width);
      view->rowHeight = static_cast<int16_t>(height);
      InvalidateRect(window->window, nullptr, FALSE);
      UpdateWindow(window->window);
    }
    RunPeriodicStep();
  } while (StillDown());
  ReleaseMouse(nullptr);
  return 1;
}

// The launch of a sequence in a folder (null: none).
uint8_t* LaunchOf(int32_t folder, int32_t sequence) {
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && GetU16(e + 12) == sequence) return e;
  return nullptr;
}

// The insert tool: a new sequence launched at the bar under the mouse on the
// track under it; while the button is held it follows the mouse from bar to
// bar (never before bar 1).
int32_t InsertByClick(WindowClassRec* view, WindowRec* window, int x, int y) {
  const int32_t folderNumber = view->sequence >= 0 ? view->sequence : kRootFolder;
  const int tracks = TrackCount(Folder(view));
  const int track = TrackAtY(view, y);
  if (tracks < 1 || track < 1 || track > tracks) return 0;
  const int32_t grabbed = ArrangePositionAt(view, x);
  int32_t at = QuantizeToGrid(grabbed, 0);
  uint8_t* launch = InsertLaunchByClick(folderNumber, track, at);
  if (!launch) return 0;
  const int32_t sequence = GetU16(launch + 12);
  // Named as the track list shows the instrument (an instrument whose own
  // name is a placeholder shows its program's name).
  std::string shown = TrackName(view, folderNumber, -Get16(launch + 14));
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  while (!shown.empty() && shown.front() == ' ') shown.erase(shown.begin());
  if (!shown.empty()) {
    char name[kSeqNameLength + 1] = {};
    std::memcpy(name, shown.data(), std::min<size_t>(shown.size(), kSeqNameLength));
    AppendSuffixOnce(name, "*created");
    uint8_t* s = GetSeq(sequence);
    std::memset(s + SeqField::Name, 0, kSeqNameLength);
    std::memcpy(s + SeqField::Name, name, strnlen(name, kSeqNameLength));
  }
  updates::PostSongMessage(1075);
  InvalidateRect(window->window, nullptr, FALSE);
  UpdateWindow(window->window);
  CaptureMouse(window->window);
  while (StillDown()) {
    const int64_t moved = int64_t{Mouse().point.x - x} * TicksPerPixel(view) * 256;
    const int32_t want =
        QuantizeToGrid(static_cast<int32_t>(std::clamp<int64_t>(grabbed + moved, kBar1, kMaxSongPosition)), 0);
    uint8_t* e = LaunchOf(folderNumber, sequence);
    if (e && want != at) {
      // The launch and the start of its sequence move together.
      ShiftEventPosition(e, want - at);
      if (uint8_t* s = GetSeq(sequence))
        Put32(s + SeqField::StartOffset, static_cast<uint32_t>(Get32(s + SeqField::StartOffset) + (want - at)));
      SortSeqEvents(folderNumber);
      at = want;
      InvalidateRect(window->window, nullptr, FALSE);
      UpdateWindow(window->window);
    }
    RunPeriodicStep();
  }
  ReleaseMouse(nullptr);
  return 1;
}

int32_t ClickArrange(WindowClassRec* view, WindowRec* window, int x, int y) {
  uint8_t* folder = Folder(view);
  if (!folder) return 0;
  if (const RECT handle = ListHandle(view, TrackCount(folder));
      TrackCount(folder) > 0 && x >= handle.left - 1 && x <= handle.right && y >= handle.top - 1 && y <= handle.bottom)
    return DragListHandle(view, window);
  if (x < kListLeft) {
    const int32_t changed = ClickParamBoxView(window, FolderNumber(view), kParamRowCount, x, y);
    if (changed) InvalidateRect(window->window, nullptr, FALSE);
    return changed;
  }
  if (x < LanesX(view) && y >= kArrangeRulerHeight) return ClickTrackList(view, window, x, y);
  if (x < LanesX(view)) {
    const int i = ArrangeToolAt(x - kListLeft, y);
    if (i < 0 || view->tool == ArrangeToolButtonAt(i).tool) return 0;
    view->tool = static_cast<uint8_t>(ArrangeToolButtonAt(i).tool);
    InvalidateRect(window->window, nullptr, FALSE);
    return 1;
  }
  if (view->tool == kInsertTool && y >= kArrangeRulerHeight) return InsertByClick(view, window, x, y);
  // Within 2 pixels of the position line the line is dragged.
  if (x >= LanesX(view) && std::abs(x - ArrangePositionX(view, ShownPosition())) <= 2)
    return DragSongPosition(view, window);
  uint8_t* launch = ArrangeLaunchAt(view, x, y);
  bool changed = false;
  for (uint8_t* e = FirstHead(ObjectEvents(folder)); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch) continue;
    const bool want = e == launch;
    if (IsSelected(e) != want) {
      e[5] = static_cast<uint8_t>(want ? e[5] | 0x80 : e[5] & 0x7F);
      changed = true;
    }
  }
  if (changed) {
    updates::PostSongMessage(1075);
    InvalidateRect(window->window, nullptr, FALSE);
  }
  return changed ? 1 : 0;
}

}  // namespace

COLORREF ArrangeBoxColour(int32_t sequence, bool selected) {
  int32_t word = SeqColorWord(sequence);
  if (word < 0) word = SongDefaultColorWord();
  if (word < 0) return selected ? kBoxSelected : kBoxColour;
  const COLORREF c = ColorWordRgb(word);
  if (!selected) return c;
  return RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2);
}

ArrangeToolButton ArrangeToolButtonAt(int index) {
  static const struct {
    int tool;
    const char* label;
  } kTools[kArrangeToolCount] = {{0, "Pointer"}, {kInsertTool, "Insert"}};
  int x = 2;
  for (int i = 0;; ++i) {
    const int width = StringWidth(kTools[i].label) + 8;
    if (i == index || i == kArrangeToolCount - 1) return {kTools[i].tool, kTools[i].label, x, width};
    x += width + 3;
  }
}

int ArrangeToolAt(int x, int y) {
  if (y < 2 || y >= kArrangeRulerHeight - 3) return -1;
  for (int i = 0; i < kArrangeToolCount; ++i) {
    const ArrangeToolButton b = ArrangeToolButtonAt(i);
    if (x >= b.x && x < b.x + b.width) return i;
  }
  return -1;
}

int ArrangeRecordButtonX(const WindowClassRec* view) {
  const InstrumentColumns c = Columns(view);
  return c.recordWidth ? c.recordX : -1;
}

int ArrangePositionX(const WindowClassRec* view, int32_t position) {
  const int64_t ticks = (int64_t{position & kPositionMask} - kBar1) >> 8;
  return LanesX(view) + static_cast<int>(ticks / TicksPerPixel(view));
}

int32_t ArrangePositionAt(const WindowClassRec* view, int x) {
  const int64_t ticks = int64_t{std::max(0, x - LanesX(view))} * TicksPerPixel(view);
  return static_cast<int32_t>(std::min<int64_t>(kBar1 + (ticks << 8), kMaxSongPosition));
}

uint8_t* ArrangeLaunchAt(const WindowClassRec* view, int x, int y) {
  uint8_t* folder = Folder(view);
  if (!folder || x < LanesX(view) || y < kArrangeRulerHeight) return nullptr;
  for (uint8_t* e = FirstHead(ObjectEvents(folder)); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch) continue;
    const int track = -Get16(e + 14);
    const int bx = ArrangePositionX(view, Get32(e) & kPositionMask);
    const int32_t length = std::max(GetSeqLength(GetU16(e + 12)) >> 8, 240);
    const int bw = std::max(4, length / TicksPerPixel(view));
    const int by = RowY(view, track);
    if (x >= bx && x < bx + bw && y >= by && y < by + RowH(view)) return e;
  }
  return nullptr;
}

int32_t ArrangeClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  // Its own font, whatever another window's drawing or an entry left: the
  // columns it draws and the ones its clicks find are measured alike.
  KeepPortFont keep;
  TextFont(kArrangeFont);
  switch (reason) {
    case kReasonDraw: DrawArrange(view, window); return 0;
    case kReasonClick:
      return ClickArrange(view, window, static_cast<int16_t>(argument & 0xFFFF),
                          static_cast<int16_t>((argument >> 16) & 0xFFFF));
    case kReasonLostView: ForgetArrangeMeters(view); return 0;
    case kReasonIdle: {
      // Changes posted this pass (repeats, copies, moved tracks) show at once.
      if (ArrangeUpdateNeedsRedraw()) InvalidateRect(window->window, nullptr, FALSE);
      // The meters take in what played and decay.
      if (ArrangeMetersStep(view, view->sequence >= 0 ? view->sequence : kRootFolder))
        if (const int mx = MeterColumnX(view)) {
          RECT r{mx, kArrangeRulerHeight, mx + kMeterWidth, 32000};
          InvalidateRect(window->window, &r, FALSE);
        }
      // The position line follows the song position.
      const int32_t now = ShownPosition();
      if (now != view->shownPosition && view->shownPosition >= 0) {
        InvalidateColumn(window, ArrangePositionX(view, view->shownPosition));
        InvalidateColumn(window, ArrangePositionX(view, now));
        view->shownPosition = now;
      }
      return 0;
    }
    default: return 0;
  }
}
