/*
 * Draws the transport window, finds and runs the button under a click, and redraws when the song's
 * state changes. LayoutTransportForFont computes the size of the chosen view (large, full or
 * compact strip) and stores the measures in gGeometry, which drawing and hit testing both read;
 * the option and size setters therefore call ApplyLayout on an open window after changing gState.
 * TransportClassHandler is the entry for draw, click and idle. Its idle step folds the shown
 * values into one word and invalidates the window when that word or the position has changed.
 */
#include "kestrom/editors/TransportWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/Text.h"
#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr COLORREF kFace = RGB(0xD4, 0xD0, 0xC8);
constexpr COLORREF kPanel = RGB(0x10, 0x20, 0x30);
constexpr COLORREF kBarText = RGB(0x60, 0xF0, 0x60);
constexpr COLORREF kSmpteText = RGB(0xF0, 0xD0, 0x60);
constexpr COLORREF kLit = RGB(0x40, 0xC0, 0x40);
constexpr COLORREF kRecordLit = RGB(0xE0, 0x30, 0x30);
constexpr COLORREF kCycleInside = RGB(0xF0, 0xE0, 0x60);
// An index into the same fonts as gState.sizeIndex; layout and drawing must both use it for the
// large view, or the text would not fit the window.
constexpr int kLargeFont = 2;

// The transport commands of the buttons (Transport menu numbers) and their labels.
struct Button {
  const char* label;
  const char* narrow;
  int command;
};
// The index is a button's identity: 0 to 5 form the upper row, 6 to 11 the lower, and ButtonLit,
// TransportSwitch and SyncPopup test for fixed indices. Command 0 marks a button that
// TransportSwitch handles instead of a menu command. The leading blanks are stripped before
// drawing.
const Button kButtons[12] = {
    {"<<", "<<", 11},        {">>", ">>", 12},           {"Stop", "Stop", 10},    {"Play", "Play", 4},
    {"Pause", "Pause", 5},   {"Rec", "Rec", 2},          {"Cycle", "Cycle", 17},  {"   Drop", "Drop", 0},
    {"  Replace", "Repl.", 0}, {" Solo", "Solo", 0},     {"  Sync", "Sync", 0},   {"   Click", "Click", 27},
};

TransportViewState gState;
TransportFieldPlace gCompact[kCompactFields];
bool gLayoutReady = false;
bool gFollowsSong = true;
bool gSyncTimeOut = false;
// Only compared with other song pointers, never read through, so it may outlast the song it names.
const uint8_t* gShownSong = nullptr;  // the song the window was drawn for

// The geometry that drawing and clicking share, from the last layout.
struct Geometry {
  int cellW = 7, cellH = 12;
  int buttonTop = 0, buttonSize = 18, buttonLeft = 0, buttonWidth = 36;
  int switchTop = 0;
  bool compact = false, large = false;
  // A width of 0 means that no layout has run yet; the draw step tests for it.
  int width = 0, height = 0;
};
Geometry gGeometry;

// Gives null unless the block begins with the song mark, so callers need just one null test before
// they read its fields.
uint8_t* LiveSong() {
  uint8_t* song = CurrentSong();
  return song && GetU32(song) == kSongMagic ? song : nullptr;
}

int32_t ShownPosition() {
  uint8_t* song = LiveSong();
  return song ? ClockPositionNow(song) & kPositionMask : kBar1;
}

void Fill(int x, int y, int w, int h, COLORREF c) { PaintRectInColor(x, y, w, h, c); }

void Text(int x, int y, const char* text, COLORREF c, COLORREF back) { DrawStringInColors(x, y, text, c, back); }

// Cells filled with the empty-cell character show as blanks.
std::string Cells(const char* text) {
  std::string s = text;
  for (char& c : s)
    if (static_cast<uint8_t>(c) == kCellFill) c = ' ';
  return s;
}

std::string BarText(int32_t position) {
  char text[40];
  BarPositionText(text, position, 0);
  return Cells(text);
}

std::string SmpteTextOf(int32_t position) {
  char text[40];
  // Bar 1 is taken as time zero: its own subframes are subtracted, so a position before bar 1
  // gives a negative time.
  SmpteText(text, PositionToSubframes(position) - PositionToSubframes(kBar1), 0);
  return Cells(text);
}

void CellOfFont(int font, int* w, int* h) {
  int cw = 0, ch = 0, ascent = 0;
  // The lower limits below keep later sizes and divisions usable even if the measure leaves the
  // zeros in place.
  TextFontMeasure(font, &cw, &ch, &ascent);
  *w = std::max(cw, 4);
  *h = std::max(ch, 12);
}

// On and off every quarter second.
bool RecordBlinkPhase() { return (SysTicks() / 50) & 1; }

// The state of a transport command (its lit button).
bool RunTransportCommandState(int command) {
  int count = 0;
  const TransportMenuItem* menu = TransportMenu(&count);
  // Asks the command's own menu handler, so a button and its menu item agree. An unknown command
  // counts as not lit.
  for (int i = 0; i < count; ++i)
    if (menu[i].command == command) return menu[i].handler(kCommandState) != 0;
  return false;
}

// Whether a button is lit: the command's state, the song's switches.
bool ButtonLit(int i) {
  uint8_t* song = LiveSong();
  if (!song) return false;
  if (kButtons[i].command) {
    // These two have a command but are never shown as lit, so their handler isn't asked.
    if (i == 0 || i == 1) return false;
    // The record button blinks while the song records.
    if (i == 5 && SongByte(song, EngineSongField::MidiRecord)) return RecordBlinkPhase();
    // Reached by the Click button (index 11) as well, as it has a command; the switch below serves
    // only those without one.
    return RunTransportCommandState(kButtons[i].command);
  }
  switch (i) {
    case 7: return SongByte(song, EngineSongField::CycleSkip) != 0;  // drop (skip) mode
    case 8: return SongByte(song, kReplaceModeField) != 0;
    case 9: return SongByte(song, kSoloStateField) != 0;
    case 10: return SyncSwitchLit();
    default: return false;
  }
}

void DrawButton(int i, int x, int y, int w, int h) {
  const bool lit = ButtonLit(i);
  // In the compact strip with a cell height of 12 a button is (153 - 4) / 6 - 1 = 23 wide, so it
  // takes the narrow label.
  const bool narrow = w < 28;
  const char* label = narrow ? kButtons[i].narrow : kButtons[i].label;
  std::string text = label;
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  DrawShape(text.c_str(), x, y, w, h, 0);
  if (lit) Fill(x + 3, y + h - 5, w - 6, 3, i == 5 ? kRecordLit : kLit);
}

void DrawPositionPanel(int x, int y, int w, int h, const std::string& text, COLORREF c) {
  Fill(x, y, w, h, kPanel);
  FrameSunken(x, y, w, h);
  Text(x + 4, y + (h - gGeometry.cellH) / 2, text.c_str(), c, kPanel);
}

std::string ActivityText(uint32_t event, const char* none) {
  if (!event) return none;
  char text[32];
  // The event is packed with the status in the low byte and the two data bytes above it: 0x643C90
  // is status 0x90, key 60, velocity 100, and channel bits 0 read as channel 1.
  const int status = event & 0xFF;
  std::snprintf(text, sizeof text, "%02X %3d %3d", status, (event >> 8) & 0x7F, (event >> 16) & 0x7F);
  // Replaces the hexadecimal text for note-ons, also those with velocity 0; note-offs keep the
  // first form.
  if ((status & 0xF0) == 0x90) std::snprintf(text, sizeof text, "Note %2d %s %3d", (status & 15) + 1,
                                             NoteName((event >> 8) & 0x7F).c_str(), (event >> 16) & 0x7F);
  return text;
}

void DrawLarge(const RECT& client) {
  Fill(0, 0, client.right, client.bottom, kPanel);
  const int32_t position = ShownPosition();
  const bool smpte = gState.showFlags & 0x20;
  const std::string text = smpte ? SmpteTextOf(position) : BarText(position);
  TextFont(kLargeFont);
  Text(4, std::max(0, (client.bottom - gGeometry.cellH) / 2), text.c_str(), smpte ? kSmpteText : kBarText, kPanel);
}

void DrawTransport(WindowClassRec* view, WindowRec* window) {
  RECT client;
  GetClientRect(window->window, &client);
  const int32_t position = ShownPosition();
  // Remembered before any view is drawn, since the idle step compares it with the current position
  // to decide on the next redraw.
  view->shownPosition = position;
  if (gGeometry.large) {
    DrawLarge(client);
    return;
  }
  // This must be the font that LayoutTransportForFont measured, because the cell sizes in
  // gGeometry come from it.
  TextFont(gState.sizeIndex);
  Fill(0, 0, client.right, client.bottom, kFace);
  uint8_t* song = LiveSong();
  const int w = gGeometry.cellW, h = gGeometry.cellH;
  char text[48];
  if (gGeometry.compact) {
    // One strip of sections from the left.
    int x = h + 1;
    Text(2, 2, "T", RGB(0x40, 0x40, 0x40), kFace);
    const int bh = 2 * h + 4 - 4;
    // Draws one section and moves x past it. The widths passed in and the division by count are
    // repeated in TransportButtonAt and LayoutTransport; changing one alone would shift clicks
    // away from the buttons.
    auto buttons = [&](int first, int count, int width) {
      const int bw = (width - 4) / count;
      for (int i = 0; i < count; ++i) DrawButton(first + i, x + 2 + i * bw, 2, bw - 1, bh);
      x += width;
    };
    // The switches stand left of the transport buttons, so TransportButtonAt has to test the
    // sections in this same order.
    if (gState.showFlags2 & 4) buttons(6, 6, 12 * h + 9);
    if (gState.showFlags2 & 1) buttons(0, 6, 12 * h + 8);
    if (!gLayoutReady) InitTransportLayout();
    // The compact fields: the locators at rows 2 and 3, the positions at 0 and 1.
    const TransportFieldPlace* f = gCompact;
    // Each section adds to x just what LayoutTransport reserves for it, here 14 cells + 6, so a
    // hidden section leaves no gap.
    if (gState.showFlags2 & 2) {
      const int32_t left = song ? Get32(song + SongField::LeftLocator) : kBar1;
      const int32_t right = song ? Get32(song + SongField::RightLocator) : kBar1;
      Text(x + f[2].x + 3, f[2].y + 1, BarText(left).c_str(), RGB(0, 0, 0), kFace);
      Text(x + f[3].x + 3, f[3].y, BarText(right).c_str(), RGB(0, 0, 0), kFace);
      x += 14 * w + 6;
    }
    if (gState.showFlags2 & 8) {
      DrawPositionPanel(x + 2 + f[0].x, f[0].y, 14 * w + 2, f[0].height, BarText(position), kBarText);
      DrawPositionPanel(x + 2 + f[1].x, f[1].y, 14 * w + 2, f[1].height, SmpteTextOf(position), kSmpteText);
      x += 14 * w + 6;
    }
    if (gState.showFlags & 8) {
      TempoText(text, song ? Get32(song + SongField::BaseTempo) : 1200000);
      Text(x + 3, 2, ("Tempo " + Cells(text)).c_str(), RGB(0, 0, 0), kFace);
      const SignatureInfo sig = SignatureAt(position);
      // The beats in a bar, then the note value from 3840 ticks to a whole note: a bar of 2880
      // with beats of 480 gives 6/8. The lower limit of 1 prevents a division by zero.
      std::snprintf(text, sizeof text, "Signature %d/%d", sig.ticksPerBar / std::max(1, sig.ticksPerBeat),
                    3840 / std::max(1, sig.ticksPerBeat));
      Text(x + 3, 2 + h + 1, text, RGB(0, 0, 0), kFace);
      x += 15 * w + 6;
    }
    // The last section of the strip, so x isn't advanced any more.
    if (gState.showFlags & 0x10) {
      Text(x + 3, 2, ActivityText(PollActivity().in, "No In").c_str(), RGB(0, 0, 0x80), kFace);
      Text(x + 3, 2 + h + 1, ActivityText(PollActivity().out, "No Out").c_str(), RGB(0x80, 0, 0), kFace);
    }
    return;
  }
  int y = 2;
  const int right = client.right;
  if (gState.showFlags & 1) {
    Text(4, y + (gGeometry.buttonSize - h) / 2, " Transport", RGB(0x20, 0x20, 0x60), kFace);
    for (int i = 0; i < 6; ++i)
      DrawButton(i, gGeometry.buttonLeft + i * gGeometry.buttonWidth, gGeometry.buttonTop, gGeometry.buttonWidth - 1,
                 gGeometry.buttonSize);
    for (int i = 6; i < 12; ++i)
      DrawButton(i, gGeometry.buttonLeft + (i - 6) * gGeometry.buttonWidth, gGeometry.switchTop,
                 gGeometry.buttonWidth - 1, gGeometry.buttonSize);
    Text(4, gGeometry.switchTop + (gGeometry.buttonSize - h) / 2, "SMPTE/Bar Position", RGB(0x40, 0x40, 0x40),
         kFace);
    // The rows below start under the switches, or at the top when the buttons are hidden. With a
    // cell height of 12 this is 19 + 18 = 37.
    y = gGeometry.switchTop + gGeometry.buttonSize;
  }
  // Four rows: the positions beside tempo and signature, the locators with
  // the cycle (lit while the position lies between them), the song end.
  const int row = h + 1;
  const int panelW = 14 * w + 8;
  DrawPositionPanel(4, y, panelW, row, BarText(position), kBarText);
  DrawPositionPanel(4, y + row, panelW, row, SmpteTextOf(position), kSmpteText);
  const int col = panelW + 14;
  TempoText(text, song ? Get32(song + SongField::BaseTempo) : 1200000);
  Text(col, y, "Tempo", RGB(0x40, 0x40, 0x40), kFace);
  Text(col + 10 * w, y, Cells(text).c_str(), RGB(0, 0, 0), kFace);
  const SignatureInfo sig = SignatureAt(position);
  std::snprintf(text, sizeof text, "%d/%d", sig.ticksPerBar / std::max(1, sig.ticksPerBeat),
                3840 / std::max(1, sig.ticksPerBeat));
  Text(col, y + row, "Signature", RGB(0x40, 0x40, 0x40), kFace);
  Text(col + 10 * w, y + row, text, RGB(0, 0, 0), kFace);
  if (song) {
    const int32_t left = Get32(song + SongField::LeftLocator), rightLoc = Get32(song + SongField::RightLocator);
    // The right locator itself lies outside, and equal locators never light the row. The colour
    // follows the position alone; whether the cycle is on shows only in the text.
    const bool inside = position >= left && position < rightLoc;
    const bool cycle = SongByte(song, EngineSongField::CycleActive) != 0;
    const COLORREF back = inside ? kCycleInside : kFace;
    Fill(4, y + 2 * row, right - 8, row, back);
    std::snprintf(text, sizeof text, "Cycle %s", cycle ? "on" : "off");
    Text(6, y + 2 * row, text, RGB(0, 0, 0), back);
    Text(col, y + 2 * row, (BarText(left) + " - " + BarText(rightLoc)).c_str(), RGB(0, 0, 0), back);
    Text(6, y + 3 * row, "Song End", RGB(0x40, 0x40, 0x40), kFace);
    Text(col, y + 3 * row, BarText(Get32(song + SongField::SongEnd)).c_str(), RGB(0, 0, 0), kFace);
  }
  if (gState.showFlags & 2) {
    const int ay = y + 4 * row;
    Text(6, ay, "MIDI Activity", RGB(0x40, 0x40, 0x40), kFace);
    Text(col, ay, ActivityText(PollActivity().in, "No In").c_str(), RGB(0, 0, 0x80), kFace);
    Text(col + 15 * w, ay, ActivityText(PollActivity().out, "No Out").c_str(), RGB(0x80, 0, 0), kFace);
  }
}

// Lays the window out and gives it its size; the first time it goes to the
// bottom of the frame, centred.
void ApplyLayout(WindowRec* window) {
  // Runs even without a window, so gGeometry is brought up to date in any case.
  const TransportSize size = LayoutTransportForFont(gState);
  if (!window || !window->window) return;
  RECT outer, inner;
  GetWindowRect(window->window, &outer);
  GetClientRect(window->window, &inner);
  // The layout's size is the content plus a frame of 8 x 6; the window's
  // own frame takes what it needs around the same content.
  const int frameW = (outer.right - outer.left) - inner.right, frameH = (outer.bottom - outer.top) - inner.bottom;
  // The nominal frame of 8 x 6 is replaced by the measured one, which leaves the client area
  // exactly the size of the content.
  const int width = size.width - 8 + frameW, height = size.height - 6 + frameH;
  // A popup: it stands in screen coordinates. The first time it goes to
  // the bottom of the screen's work area, centred.
  POINT at{outer.left, outer.top};
  if (!gState.laidOut) {
    // The full screen stands in if the work area can't be read.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    // The max keeps the left edge, and below it the top edge, within the area when the window is
    // larger than it.
    at.x = std::max<LONG>(area.left, area.left + (area.right - area.left - width) / 2);
    at.y = std::max<LONG>(area.top, area.bottom - height);
    gState.laidOut = true;
  }
  // After the first time the old corner is passed again, so a change of size or options leaves the
  // window where the user put it.
  SetWindowPos(window->window, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window->window, nullptr, FALSE);
}

WindowRec* OpenTransport() {
  // Searches the open windows by class word on each call instead of keeping a pointer, which could
  // outlive a closed window.
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) {
    WindowClassRec* v = WindowView(w);
    if (v && v->classWord == kTransportClassWord) return w;
  }
  return nullptr;
}

// An item of the options popup: the number is the option's code; it asks
// the window's state whether it is shown (checked).
int32_t OptionItem(int number) {
  // The menu calls the same handler to ask and to act: bit 0x200 asks for the check mark, 0x100
  // whether the item is enabled (yes for all of them), and neither bit carries the option out.
  if (number & 0x200) return TransportViewOption(gState, 0x200 | (number & 0xFF));
  if (number & 0x100) return 1;
  return TransportViewOption(gState, number & 0xFF);
}

// The window's options, offered by the right button as a popup of menu
// objects; the choice comes back to the frame as a command.
void OptionsPopup(WindowRec* window, int x, int y) {
  struct Option {
    const char* text;
    int code;
  };
  static const Option options[] = {{" Smaller Text", 3},        {" Larger Text", 5},     {"-", 0},
                                   {" Show All", 11},           {" Hide All", 13},       {"-", 0},
                                   {" Large SMPTE Display", 0x20}, {" Large Bar Display", 0x40}, {"-", 0},
                                   {" Buttons", 1},             {" MIDI Activity Row", 2}, {" Tempo Section", 8},
                                   {" Activity Section", 0x10}};
  static std::vector<MenuObject> items;
  static MenuObject title;
  if (items.empty()) {
    for (const Option& o : options) {
      MenuObject item;
      item.type = kMenuItemObject;
      item.text = o.text;
      // Code 0 is a separator: it gets no handler and no flags.
      if (o.code) {
        item.handler = OptionItem;
        item.number = static_cast<uint8_t>(o.code);
        item.flags = kAskEnabled | kAskChecked;
      }
      items.push_back(item);
    }
    title.type = kMenuTitleObject;
    // The title keeps pointers into items, so they are taken only after the last push_back; adding
    // items later could move the vector's storage and leave them dangling.
    for (MenuObject& i : items) title.list.push_back(&i);
  }
  POINT at{x, y};
  ClientToScreen(window->window, &at);
  TrackObjectMenu(&title, FrameWindow(), at.x, at.y);
}

// The sync popup below the held sync button: the sources and the
// automatic switch to time code.
void SyncPopup(WindowRec* window) {
  struct Source {
    const char* text;
    int source;
  };
  static const Source sources[] = {{" Internal Sync", 0}, {" SMPTE Sync (MTC)", kSmpteSyncSource},
                                   {" MIDI Clock Sync", 1}};
  static std::vector<MenuObject> items;
  static MenuObject title;
  // Built on the first use and kept, as in OptionsPopup; here too the pointers are taken once the
  // vector is complete.
  if (items.empty()) {
    for (const Source& o : sources) {
      MenuObject item;
      item.type = kMenuItemObject;
      item.text = o.text;
      item.handler = SelectSyncSource;
      item.number = static_cast<uint8_t>(o.source);
      item.flags = kAskEnabled | kAskChecked;
      items.push_back(item);
    }
    MenuObject line;
    line.type = kMenuItemObject;
    line.text = "-";
    items.push_back(line);
    MenuObject automatic;
    automatic.type = kMenuItemObject;
    automatic.text = " Auto Sync In";
    automatic.handler = ToggleAutoSync;
    automatic.flags = kAskEnabled | kAskChecked;
    items.push_back(automatic);
    title.type = kMenuTitleObject;
    for (MenuObject& i : items) title.list.push_back(&i);
  }
  const int i = 10;
  // The lower left corner of the sync button in the full view: with a left edge of 139 and columns
  // of 54, x is 139 + 4 * 54 = 355.
  POINT at{gGeometry.buttonLeft + (i - 6) * gGeometry.buttonWidth, gGeometry.switchTop + gGeometry.buttonSize};
  ClientToScreen(window->window, &at);
  TrackObjectMenu(&title, FrameWindow(), at.x, at.y);
}

}  // namespace

int TransportSwitch(int i) {
  uint8_t* song = LiveSong();
  if (!song) return 0;
  switch (i) {
    case 7:
      // Drop: the skip setting, taken over as the song's skip mode.
      song[EngineSongField::CycleSkipSetting] = song[EngineSongField::CycleSkipSetting] ? 0 : 1;
      // The setting is flipped first and then copied, so that setting and active mode agree after
      // each click.
      SetSongByte(song, EngineSongField::CycleSkip, song[EngineSongField::CycleSkipSetting]);
      break;
    case 8:
      // Replace: the setting, copied to the song's replace mode.
      song[kReplaceSettingField] = song[kReplaceSettingField] ? 0 : 1;
      SetSongByte(song, kReplaceModeField, song[kReplaceSettingField]);
      break;
    // Solo runs as a command and returns here, without the message posted at the end for the other
    // switches.
    case 9: return RunTransportCommand(kSoloCommand) ? 1 : 0;
    case 10: {
      // Sync: internal, or back to the source used before (SMPTE when none).
      const uint8_t source = SongByte(song, EngineSongField::SyncSource);
      if (source) {
        // The source must be stored before it is set to 0, since the next click reads it back:
        // source 1 becomes 0 and SyncBefore 1, then SelectSyncSource(1) restores it.
        song[EngineSongField::SyncBefore] = source;
        SetSongByte(song, EngineSongField::SyncSource, 0);
      } else {
        const uint8_t before = song[EngineSongField::SyncBefore];
        SelectSyncSource(before ? before : kSmpteSyncSource);
      }
      break;
    }
    default: return 0;
  }
  updates::PostSongMessage(269);
  return 1;
}

namespace {

int32_t ClickTransport(WindowRec* window, int x, int y) {
  // Tested before the large view is turned away, because that view has no buttons and the popup is
  // the way back from it with the mouse.
  if (Mouse().buttons & kMouseRight) {
    OptionsPopup(window, x, y);
    return 1;
  }
  if (gGeometry.large) return 0;
  const int i = TransportButtonAt(x, y);
  if (i < 0) return 0;
  // HeldDown is asked for the sync button alone: held, it opens the popup, while a short click
  // falls through to TransportSwitch. A result of 0 there means nothing was done, so no redraw
  // follows.
  if (kButtons[i].command) {
    RunTransportCommand(kButtons[i].command);
  } else if (i == 10 && HeldDown()) {
    SyncPopup(window);
  } else if (!TransportSwitch(i))
    return 0;
  InvalidateRect(window->window, nullptr, FALSE);
  return 1;
}

// What the window shows that changes without it: folded into one word.
uint32_t Shown() {
  uint8_t* song = LiveSong();
  uint32_t h = static_cast<uint32_t>(ShownPosition());
  // Each value is mixed in by an exclusive or and a multiplication, so the order counts and a
  // value moving from one field to another changes the word too.
  auto mix = [&](uint32_t v) { h = (h ^ v) * 16777619u; };
  if (song) {
    for (int f : {int{EngineSongField::PlayFlag}, int{EngineSongField::PauseFlag}, int{EngineSongField::MidiRecord},
                  int{EngineSongField::CycleActive}, int{EngineSongField::CycleSkip}, int{EngineSongField::SyncSource},
                  int{kReplaceModeField}, int{kSoloStateField}})
      mix(SongByte(song, f));
    mix(static_cast<uint32_t>(Get32(song + SongField::BaseTempo)));
    mix(static_cast<uint32_t>(Get32(song + SongField::LeftLocator)));
    mix(static_cast<uint32_t>(Get32(song + SongField::RightLocator)));
  }
  mix(PollActivity().in);
  mix(PollActivity().out);
  // Including the blink phase makes the word change every quarter second, which is what keeps the
  // record button blinking. It is left out when not recording, so a resting window isn't redrawn.
  if (song && SongByte(song, EngineSongField::MidiRecord)) mix(RecordBlinkPhase());
  mix(SyncSwitchLit());
  return h;
}

}  // namespace

TransportViewState& TransportView() { return gState; }

bool& TransportFollowsSong() { return gFollowsSong; }
bool& SyncTimeOutSetting() { return gSyncTimeOut; }

bool SyncSwitchLit() {
  uint8_t* song = LiveSong();
  if (!song) return false;
  const uint8_t source = SongByte(song, EngineSongField::SyncSource);
  // Waiting for time code: the switch blinks with the record button's phase.
  if (gSyncTimeOut && source == kSmpteSyncSource) return RecordBlinkPhase();
  return source != 0;
}

void InitTransportLayout() {
  int w = 7, h = 12;
  CellOfFont(gState.sizeIndex, &w, &h);
  // Two rows of fields a line apart; the second copy is one cell narrower.
  for (int copy = 0; copy < 2; ++copy)
    for (int row = 0; row < 4; ++row) {
      TransportFieldPlace& p = gCompact[copy * 4 + row];
      p.width = (copy ? 7 : 8) * w;
      p.height = h + 1;
      p.x = 0;
      // With a cell height of 12, fields 0 and 2 lie at y 1 and fields 1 and 3 at y 15: bar
      // position above SMPTE, left locator above right.
      p.y = 1 + (row % 2) * (h + 2);
    }
  gLayoutReady = true;
}

const TransportFieldPlace* CompactTransportFields() { return gCompact; }
bool TransportLayoutReady() { return gLayoutReady; }

bool TransportIdle(WindowRec* window) {
  uint8_t* song = LiveSong();
  if (!window || !song) return false;
  // Only while the engine's song is the current one: the window shows the
  // song that plays.
  if (song != EngineSong() || song == gShownSong) return false;
  // With following off, only the first song is taken up here; later ones are ignored because
  // gShownSong is already set.
  if (!gFollowsSong && gShownSong) return false;
  gShownSong = song;
  InvalidateRect(window->window, nullptr, FALSE);
  return true;
}

int TransportSizeStep(int index, bool larger) {
  if (larger) {
    // Going up, 3 to 16 are stepped over: 2 leads to 17, and 23 stays 23.
    int next = std::min(index + 1, 23);
    if (next >= 3 && next <= 16) next = 17;
    return next;
  }
  if (index == 16) return 2;
  return std::max(index - 1, 0);
}

int TransportViewOption(TransportViewState& s, int code) {
  if (code & 0x200) {
    const int c = code & 0x1FF;
    // These codes are actions, not flags. As numbers they share bits with the flags (11 is 8 + 2 +
    // 1), so without this line they would appear checked.
    if (c == 3 || c == 5 || c == 11 || c == 13) return 0;
    return (s.showFlags & c) ? 1 : 0;
  }
  switch (code) {
    case 3: s.sizeIndex = static_cast<int16_t>(TransportSizeStep(s.sizeIndex, false)); break;
    case 5: s.sizeIndex = static_cast<int16_t>(TransportSizeStep(s.sizeIndex, true)); break;
    case 11:
      // Any of these bits selects the compact strip, so showing everything gives the strip with
      // its six sections, not the full view.
      s.showFlags = 0x18;
      s.showFlags2 = 0x0F;
      break;
    case 13:
      // With no bits left the full view remains, reduced to its four rows without buttons and
      // activity.
      s.showFlags = 0;
      s.showFlags2 = 0;
      break;
    case 0x20:
      // The other large display is cleared before this one flips, so the two are never on
      // together. The remaining bits survive, and choosing the item again returns to the earlier
      // view.
      s.showFlags = static_cast<int16_t>((s.showFlags & ~0x40) ^ 0x20);
      break;
    case 0x40:
      s.showFlags = static_cast<int16_t>((s.showFlags & ~0x20) ^ 0x40);
      break;
    // Flips one section and leaves the large view: 0x18 with code 8 becomes 0x10, and 0x38 with
    // code 8 becomes 0x10 as well.
    default: s.showFlags = static_cast<int16_t>((s.showFlags & ~0x60) ^ (code & ~0x60)); break;
  }
  if (WindowRec* w = OpenTransport()) ApplyLayout(w);
  return 0;
}

TransportSize LayoutTransport(const TransportViewState& s, int w, int h) {
  h = std::max(h, 12);
  TransportSize size{};
  if (s.showFlags & 0x60) {
    // One position in the large text: 14 characters (11 for bars in the
    // short bar format).
    const int chars = (s.showFlags & 0x20) || PositionDisplayFormat() != 1 ? 14 : 11;
    size.width = chars * w + 8;
    size.height = h + 10;
  } else if (s.showFlags2 == 0 && !(s.showFlags & 0x18)) {
    const int buttonSize = h + 6;
    // Matches what DrawTransport uses: at a cell height of 12 with buttons and activity row, 48 +
    // 7 + 12 + 35 = 102, which is the start at 37 plus five rows of 13.
    size.height = 4 * h + 7 + ((s.showFlags & 2) ? h : 0) + ((s.showFlags & 1) ? 2 * buttonSize - 1 : 0);
    size.width = 39 * w + 40 + 13 * h;
  } else {
    size.compact = true;
    // The sums follow the sections of DrawTransport. With cells of 7 x 12 and all of them shown:
    // 13 + 153 + 152 + 104 + 104 + 111 + 85 = 722.
    size.width = h + 1;
    if (s.showFlags2 & 4) size.width += 12 * h + 9;
    if (s.showFlags2 & 1) size.width += 12 * h + 8;
    if (s.showFlags2 & 2) size.width += 14 * w + 6;
    if (s.showFlags2 & 8) size.width += 14 * w + 6;
    if (s.showFlags & 8) size.width += 15 * w + 6;
    if (s.showFlags & 0x10) size.width += 10 * w + 15;
    size.height = 2 * h + 4;
  }
  // The nominal frame, added in all three views; ApplyLayout and the button width below take it
  // off again.
  size.width += 8;
  size.height += 6;
  return size;
}

TransportSize LayoutTransportForFont(const TransportViewState& s) {
  int w = 7, h = 12;
  CellOfFont((s.showFlags & 0x60) ? kLargeFont : s.sizeIndex, &w, &h);
  const TransportSize size = LayoutTransport(s, w, h);
  Geometry g;
  g.cellW = w;
  g.cellH = h;
  g.compact = size.compact;
  g.large = (s.showFlags & 0x60) != 0;
  g.buttonSize = h + 6;
  g.buttonTop = 2;
  // The two button rows share one line of pixels: at a cell height of 12 they start at 2 and 19
  // and are 18 high.
  g.switchTop = g.buttonTop + g.buttonSize - 1;
  g.buttonLeft = 19 * w + 6;
  // Six columns share what is left beside the labels: with cells of 7 x 12, (477 - 8 - 139 - 4) /
  // 6 = 54.
  g.buttonWidth = std::max(20, (size.width - 8 - g.buttonLeft - 4) / 6);
  g.width = size.width;
  g.height = size.height;
  gGeometry = g;
  return size;
}

int SetTransportSize(int index) {
  // Bit 0x200 only asks whether a size is the current one, for a menu's check mark, and changes
  // nothing.
  if (index & 0x200) return gState.sizeIndex == (index & 0x1FF) ? 1 : 0;
  if ((index >= 3 && index <= 16) || index < 0 || index > 23) return 0;
  gState.sizeIndex = static_cast<int16_t>(index);
  if (WindowRec* w = OpenTransport()) ApplyLayout(w);
  return 1;
}

int TransportButtonAt(int x, int y) {
  const Geometry& g = gGeometry;
  if (g.large || g.compact || !(gState.showFlags & 1)) {
    if (!g.compact) return -1;
    // Compact: the button sections in their order.
    int left = g.cellH + 1;
    const int h = g.cellH;
    // A miss moves left on to the next section, so each shown section must be tried once and in
    // drawing order. With a cell height of 12, x = 40 in the first section gives (40 - 13 - 2) /
    // 24 = 1, button 7.
    auto in = [&](int first, int width) {
      const int bw = (width - 4) / 6;
      if (x >= left + 2 && x < left + 2 + 6 * bw && y >= 2 && y < 2 * h + 2) return first + (x - left - 2) / bw;
      left += width;
      return -1;
    };
    if (gState.showFlags2 & 4)
      if (int b = in(6, 12 * h + 9); b >= 0) return b;
    if (gState.showFlags2 & 1)
      if (int b = in(0, 12 * h + 8); b >= 0) return b;
    return -1;
  }
  // Tested before the division: a point left of the buttons by less than a column would otherwise
  // round to column 0.
  if (x < g.buttonLeft || x >= g.buttonLeft + 6 * g.buttonWidth) return -1;
  const int column = (x - g.buttonLeft) / g.buttonWidth;
  // The shared line of pixels goes to the lower row, which is drawn after the upper one.
  if (y >= g.buttonTop && y < g.buttonTop + g.buttonSize - 1) return column;
  if (y >= g.switchTop && y < g.switchTop + g.buttonSize) return 6 + column;
  return -1;
}

int32_t TransportClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  switch (reason) {
    case kReasonDraw:
      // Nothing can be drawn without measures. ApplyLayout invalidates the window, so the real
      // drawing follows with the next draw call.
      if (gGeometry.width == 0) {
        ApplyLayout(window);
        return 0;
      }
      DrawTransport(view, window);
      return 0;
    case kReasonClick:
      // The low word is x and the high word y; the signed casts keep coordinates left of or above
      // the window negative.
      return ClickTransport(window, static_cast<int16_t>(argument & 0xFFFF),
                            static_cast<int16_t>((argument >> 16) & 0xFFFF));
    case kReasonIdle: {
      if (!gState.laidOut) ApplyLayout(window);
      // A change of song has already invalidated the window, so the comparison can wait for the
      // next idle call.
      if (TransportIdle(window)) return 0;
      const uint32_t now = Shown();
      // Only 16 bits of the word are kept, so two states can look alike; the position is therefore
      // compared on its own.
      if (static_cast<int16_t>(now) != view->word126 || ShownPosition() != view->shownPosition) {
        view->word126 = static_cast<int16_t>(now);
        InvalidateRect(window->window, nullptr, FALSE);
      }
      return 0;
    }
    default: return 0;
  }
}

int TransportWindowCommand(int flags) {
  // A query from the menu: it tells whether the command is available, which takes a song, and
  // opens nothing.
  if (flags & 0x300) return LiveSong() ? 1 : 0;
  if (!LiveSong()) return 0;
  OpenOrRaiseWindow(kTransportClass, -1, 0x105);
  return 1;
}

