/*
 * Draws the preferences, song settings, key commands, colour and help windows and turns clicks in
 * them into changes of the preferences block or the song. OpenSettingsWindow installs a draw and a
 * mouse function for each; a click alters the stored bytes and invalidates the window, and the
 * next draw reads those bytes again. Pages of switches note where each row was drawn, and clicks
 * are looked up there, so drawing and clicking must go through the same rows in the same order.
 * Some changes reach further: MIDI ports reopen in a posted job, the wave player is set again, and
 * several driver choices ask for a restart.
 */
#include "kestrom/shell/SettingsWindows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/user/ColorDialogs.h"
#include "host/gdi/Regions.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/audio/AsioDriver.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/sampleeditor/SampleEditorWindow.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audio/DriverLists.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/audio/OrvuDriver.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Views.h"
#include "kestrom/shell/ClickSheet.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/shell/PageLayout.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "kestrom/shell/Screensets.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/ValueChange.h"
#include "kestrom/waveplayer/WavePlayer.h"

namespace {

// Kept while the window is closed, so PreferencesCommand returns to the last page. It is a byte
// because the tab field writes it through a pointer, as it does the song's page byte.
uint8_t gPrefsPage = 0;
// The position of "Audio Driver" in kPrefsTabs, counted from 0; kAudioPage depends on that order
// in the same way.
constexpr int kAudioDriverPage = 5;
// The last colour picked, as the table entry times 256: box 3 gives 0x300.
int32_t gColorWord = 0;
// True from the closing of the ports in PrefsFieldChanged until the job has come to reopen them,
// so several quick changes lead to one restart.
bool gMidiRestartPending = false;
// The program's languages, numbered from 1.
constexpr int kProgramLanguages = 10;
bool gCleared336 = false;

const std::vector<std::string> kPrefsTabs = {"Global", "Display", "Score", "Reset Messages", "Audio", "Audio Driver"};
const std::vector<std::string> kSongTabs = {"Recording Options", "MIDI Options", "Chase Events"};
constexpr int kPrefsTabCells = 7;
constexpr int kSongTabCells = 17;
constexpr int kTabY = 4;
constexpr int kPrefsTabsWidth = 553, kSongTabsWidth = 518;

// Keeps one window per class. If it is already open it is brought to the front and redrawn, and
// the title, rectangle and functions passed in are not used.
WindowRec* OpenSettingsWindow(int classNumber, const char* title, int x, int y, int w, int h, WindowSlot draw,
                              WindowSlot mouse, uint32_t extraFlags = 0) {
  if (WindowRec* open = FindProgramWindowOfClass(classNumber)) {
    SelectProgramWindow(open);
    InvalidateRect(open->window, nullptr, FALSE);
    return open;
  }
  RECT rect{x, y, x + w, y + h};
  WindowRec* win = CreateProgramWindow(kWinThinFrame | kWinNoDocument | extraFlags, &rect, title, classNumber, 0, 0);
  if (!win) return nullptr;
  win->slots[kSlotDraw] = draw;
  win->slots[kSlotMouseDown] = mouse;
  InvalidateRect(win->window, nullptr, FALSE);
  return win;
}

// Takes null, so callers can pass the result of a search for a window that may not be open.
void Redraw(WindowRec* w) {
  if (w) InvalidateRect(w->window, nullptr, FALSE);
}

void Clear() {
  WindowRec* w = CurrentWindow();
  if (!w) return;
  RECT r;
  GetClientRect(w->window, &r);
  // The back colour is set before erasing, because EraseRect fills with the colour the port has at
  // that moment.
  NormalBackColor();
  EraseRect(0, 0, r.right, r.bottom);
}

// ---- Preferences ------------------------------------------------------------------

struct BitRow {
  const char* label;
  // A byte offset into whichever block the row is drawn from: the preferences block or the song.
  int field;
  // A click flips all bits of the mask at once, so a mask such as 0x03 changes two bits together.
  uint8_t mask;
  bool inverted = false;  // shown checked while the bit is clear
};
const BitRow kGlobalRows[] = {
    {"No refresh after save", 337, 0x08},
    {"No name suffix for copies", 337, 0x40},
    // Engine option bit 2: the MIDI ports are let go in the background.
    {"Release MIDI in Background if Stopped", kPrefsEngineOptions, kReleaseMidiInBackground},
};
const BitRow kDisplayRows[] = {
    {"No full redraw (options 1)", 339, 0x10},
    {"No full redraw (options 2)", 325, 0x10},
};

// The MIDI reset: one row per reset message with its enabling bit, and
// whether a Stop while stopped sends it.
std::vector<BitRow> ResetRows() {
  std::vector<BitRow> rows;
  // Message i owns bit i of one byte: message 3 has the mask 0x08. The cast to a byte leaves room
  // for eight messages.
  for (int i = 0; i < kResetMessageCount; ++i)
    rows.push_back({ResetMessages()[i].label, kPrefsResetMessages, static_cast<uint8_t>(1u << i)});
  rows.push_back({"Send with Stop while stopped", kPrefsResetOptions, kResetOnSecondStop});
  return rows;
}

// Pages 4 and 5 have layouts of their own and page 2 has no switches, so these get an empty list.
std::vector<BitRow> PageRows(int page) {
  if (page == 0) return {std::begin(kGlobalRows), std::end(kGlobalRows)};
  if (page == 1) return {std::begin(kDisplayRows), std::end(kDisplayRows)};
  if (page == 3) return ResetRows();
  return {};
}

// Where the last drawn page put its rows (and the row after the last),
// and their spacing: the clicks find the rows there.
struct DrawnRows {
  std::vector<int> tops;
  int spacing = 20;
};
// The Preferences pages share one set of rows, which describes the page drawn last; only the
// driver page keeps its own.
DrawnRows gPrefsRows, gSongRows;

// Works on a copy, so the block stays unchanged. For an inverted row with mask 0x01, a stored 0x00
// is shown as 0x01, checked, and a stored 0x01 as unchecked.
void DrawBitRow(const BitRow& r, uint8_t* block) {
  uint8_t shown = static_cast<uint8_t>(block[r.field] ^ (r.inverted ? r.mask : 0));
  PageRowBit(r.label, r.mask, &shown);
}

void DrawBitRows(const std::vector<BitRow>& rows, uint8_t* block, DrawnRows& drawn) {
  // The boxes stand right of the longest label, past the page's column
  // when a label needs more.
  int column = Page().labelWidth;
  for (const BitRow& r : rows) column = std::max(column, StringWidth(r.label) + 8);
  // The width must be set before the first row is laid out, so that all boxes share one column.
  SetLabelWidth(column);
  drawn.tops.clear();
  for (const BitRow& r : rows) {
    drawn.tops.push_back(PageRowTop());
    DrawBitRow(r, block);
  }
  // One top more than there are rows: on the Display page it is where the language row stands, and
  // a click there yields the index rows.size().
  drawn.tops.push_back(PageRowTop());
  // At least 1, since a spacing of 0 would leave RowAt no pixel to match.
  drawn.spacing = std::max(Page().spacing, 1);
}

// The row under y, or -1.
int RowAt(const DrawnRows& drawn, intptr_t y) {
  // A row includes its top pixel but not the one a spacing further down. With tops 40 and 60 and a
  // spacing of 20, y = 60 is row 1, while y = 80 is outside both.
  for (size_t i = 0; i < drawn.tops.size(); ++i)
    if (y >= drawn.tops[i] && y < drawn.tops[i] + drawn.spacing) return static_cast<int>(i);
  return -1;
}

void DrawLanguage(int x, int y, int, int h, void*) {
  char text[32];
  std::snprintf(text, sizeof text, "Language: %d", CurrentLanguage());
  DrawString(x + 3, y + (h - Port().cellHeight) / 2, text);
}

// The tab rows as fields of the page numbers.
ParamDesc PageNumberField(int pages) {
  ParamDesc d;
  d.flags = kFieldNumber;
  d.minimum = 0;
  d.maximum = pages - 1;
  return d;
}

// ---- The "Audio" page ------------------------------------------------------------------

void DrawFieldText(int x, int y, int, int h, void* data);
int ChoosePopup(const std::vector<std::string>& items, int current);

constexpr int kAudioPage = 4;
constexpr int kPrefsInstrumentTune = 13010;
// A titled box on the Audio page with the switches inside it.
struct AudioGroup {
  const char* title;
  std::vector<BitRow> rows;
};
// Inverted rows store the switched-off state, so a block of zeros shows all the warnings checked.
const AudioGroup kAudioGroups[] = {
    {" Sample Edit ",
     {{"Warning before closing Sample Edit", 384, 0x01, true},
      {"Warning before process Function in Sample Edit (Key)", 384, 0x02, true},
      {"Warning before process Function in Sample Edit (Menu)", 384, 0x04, true},
      {"Create Undo file for \"Normalize\"", 384, 0x10, true}}},
    {" Display ", {{"Display Color in Audio Window", 385, 0x20, true}}},
    {" Global ",
     {{"Release Audio in Background if Stopped", 384, 0x20},
      {"Prepare Audio Playback when Stopped", 8821, 0x80},
      {"Create Overview after Recording", 385, 0x10, true}}},
};
// The page's rows in the order drawn (the tune field follows them).
std::vector<BitRow> AudioPageRows() {
  // LayoutAudioPage walks the same groups in the same order and notes no top for a title, so list
  // positions and drawn rows agree. The groups hold 4, 1 and 3 rows, which makes the tune field
  // row 8.
  std::vector<BitRow> rows;
  for (const AudioGroup& g : kAudioGroups) rows.insert(rows.end(), g.rows.begin(), g.rows.end());
  return rows;
}
// Lives outside the function because the page row is handed a pointer to it, not a copy.
char gTuneText[16];

void LayoutAudioPage() {
  BeginPage(20, 34, 520, 340, 0, 0, 400, 2, false);
  DrawnRows& drawn = gPrefsRows;
  drawn.tops.clear();
  for (const AudioGroup& g : kAudioGroups) {
    // The title's line is reserved first, but the box and title are drawn after the rows, when the
    // height is known.
    const int top = PageRowTop();
    PageSpace(Page().spacing);
    for (const BitRow& r : g.rows) {
      drawn.tops.push_back(PageRowTop());
      DrawBitRow(r, PrefsBlock());
    }
    // The box, and its title over its top line.
    const int line = top + Port().cellHeight / 2;
    FrameEtched(Page().x, line, 480, PageRowTop() - line);
    NormalBackColor();
    // Clears the stretch of the box's top line that the title is about to cover.
    EraseRect(Page().x + 8, top, StringWidth(g.title), Port().cellHeight);
    DrawString(Page().x + 8, top, g.title);
    PageSpace(8);
  }
  drawn.tops.push_back(PageRowTop());
  // The byte is signed: 0xF6 is shown as "-10 cent".
  std::snprintf(gTuneText, sizeof gTuneText, "%d cent", static_cast<int8_t>(PrefsBlock()[kPrefsInstrumentTune]));
  PageRow("Global Instrument Tune:", 64, DrawFieldText, gTuneText);
  drawn.tops.push_back(PageRowTop());
  drawn.spacing = std::max(Page().spacing, 1);
}

// The tune field: a popup of the values -50 .. +50 in steps of 5.
void ChooseInstrumentTune() {
  std::vector<std::string> items;
  for (int v = -50; v <= 50; v += 5) items.push_back(std::to_string(v));
  const int8_t now = static_cast<int8_t>(PrefsBlock()[kPrefsInstrumentTune]);
  // Index 0 is -50 and index 10 is 0, so -10 checks item 8. A stored value that is no multiple of
  // 5 checks none.
  const int chosen = ChoosePopup(items, now % 5 == 0 ? (now + 50) / 5 : -1);
  // The way back from the index: item 8 gives 8 * 5 - 50 = -10. A cancelled popup returns -1 and
  // changes nothing.
  if (chosen >= 0) PrefsBlock()[kPrefsInstrumentTune] = static_cast<uint8_t>(static_cast<int8_t>(chosen * 5 - 50));
}

// ---- The wave player's box and device ------------------------------------------------

constexpr uint8_t kWavePlayerOn = 0x01;
constexpr int kWaveDeviceCell = 48;
// The output devices the wave player offers, a cell of 48 characters each
// (a space, the name cut to 46 characters, spaces); empty until built, and
// while there are none.
std::string gWaveDevices;
// The highest valid index, not a count; -1 while the list is empty.
int gWaveDeviceHighest = -1;

// What the device popup shows: the chosen device's cell, or "No Driver".
std::string WavePlayerDeviceText() {
  BuildWavePlayerDeviceList();
  // An index beyond the list is shown as "No Driver", while the stored byte stays as it is.
  const int index = static_cast<int8_t>(PrefsBlock()[kPrefsWavePlayerDevice]);
  return index >= 0 && index <= gWaveDeviceHighest ? WavePlayerDeviceItem(index) : "No Driver";
}

// The PC AV device started (on) or stopped to match `on`; whether it was
// running before. Only that device is touched.
bool StartPcAvDevice(bool on) {
  const uint32_t bit = 1u << kKindPcAv;
  const bool was = (RunningDeviceMask() & bit) != 0;
  if (on && !was && GetAudioDeviceDriver(kKindPcAv)) {
    // The mask narrows the start to this one device and is put back afterwards; left in place, it
    // would limit later starts as well.
    const uint32_t restrict = DeviceRestrictMask();
    DeviceRestrictMask() = bit;
    StartAudioDevices(true);
    DeviceRestrictMask() = restrict;
  } else if (!on && was && RunningDeviceMask() == bit) {
    // StopAudioDevices is given no device to stop, so it is called only when PC AV is the sole one
    // running.
    StopAudioDevices();
  }
  return was;
}

// ---- The "Audio Driver" page ---------------------------------------------------------

// Two columns: the PC AV device (ORVU drivers) and the ASIO device.
enum DriverRowType { kRowSection, kRowDriver, kRowControlPanel, kRowSmoothing, kRowTracks, kRowFlag, kRowClock,
                     kRowDelayIn, kRowDelayOut, kRowStreamsIn, kRowStreamsOut, kRowWavePlayer, kRowWaveDevice };
// One line of a driver column. The mask matters only to the checkbox rows: section, flag and wave
// player.
struct DriverRow {
  DriverRowType type;
  const char* label;
  uint8_t mask;
};
// A row's position here also picks its top in gDriverRows and its text in gDriverTexts, and
// ClickDriverRow finds it again by the same number.
const DriverRow kPcAvRows[] = {
    {kRowSection, "PC AV", 0x02},        {kRowDriver, "Driver", 0},
    {kRowControlPanel, "Control Panel", 0}, {kRowSmoothing, "Volume Smoothing [ms]", 0},
    {kRowTracks, "Max. Number of Audiotracks", 0}, {kRowFlag, "Software Monitoring", kSoftwareMonitoring},
    {kRowFlag, "Larger Process Buffer", kLargeBlocks}, {kRowFlag, "Larger Disk Buffer", kLargeDiskBlocks},
    {kRowWavePlayer, "Wave Player", kWavePlayerOn}, {kRowWaveDevice, "", 0},
};
const DriverRow kAsioRows[] = {
    {kRowSection, "ASIO", 0x02},          {kRowDriver, "Driver", 0},
    {kRowControlPanel, "Control Panel", 0}, {kRowClock, "Clock Source", 0},
    {kRowSmoothing, "Volume Smoothing [ms]", 0}, {kRowTracks, "Max. Number of Audiotracks", 0},
    {kRowDelayIn, "ASIO Buffer Delay:  In", 0}, {kRowDelayOut, "Out", 0},
    {kRowStreamsIn, "Max. I/O Streams:  In", 0}, {kRowStreamsOut, "Out", 0},
    {kRowFlag, "Software Monitoring", kSoftwareMonitoring}, {kRowFlag, "Larger Process Buffer", kLargeBlocks},
    {kRowFlag, "Larger Disk Buffer", kLargeDiskBlocks},
};
// The second value is also the line between the columns for clicks: x from 284 on belongs to ASIO.
constexpr int kDriverColumnX[2] = {14, 284};
constexpr int kDriverColumnKind[2] = {kKindPcAv, kKindAsio};
DrawnRows gDriverRows[2];
// Room for 16 rows a column, of which the tables use 10 and 13; a longer table needs more here.
// Texts are cut to 63 characters.
char gDriverTexts[2][16][64];

// The launch word's byte that holds a kind's section bit (0x02 of its last
// byte for kind 1, of its third byte for kind 9).
uint8_t* SectionByte(int kind) { return PrefsBlock() + kPrefsLaunchDrivers + (kind == kKindAsio ? 2 : 3); }

// The array starts at the lowest value, so -4 reads k[0] and +1 reads k[5]. A value outside the
// range is shown as 0.
const char* DelayInText(int v) {
  static const char* const k[] = {"-4", "-3", "-2", "-1", "0", "+1"};
  return v >= -4 && v <= 1 ? k[v + 4] : "0";
}
const char* DelayOutText(int v) {
  static const char* const k[] = {"-1", "0", "+1"};
  return v >= -1 && v <= 1 ? k[v + 1] : "0";
}
// The stored number counts pairs: 3 is shown as "6", and 0 stands for no limit.
std::string StreamsText(int v) { return v <= 0 ? "Max" : std::to_string(2 * v); }

// Shows which settings byte belongs to which row: 1 the clock, 2 the smoothing, 3 the tracks, 6
// and 7 the streams, 8 and 9 the delays. The delays are signed; the other bytes are read as they
// are. Byte 0 holds the flag bits, which are drawn as boxes and have no text.
std::string DriverRowText(int kind, const DriverRow& r) {
  uint8_t* b = DriverSettingsBytes(kind);
  switch (r.type) {
    case kRowDriver: {
      const char* name = ChosenDriverName(kind);
      return *name ? name : "No Driver";
    }
    case kRowControlPanel: return "Open...";
    case kRowSmoothing: return std::to_string(b[2]);
    case kRowTracks: return std::to_string(b[3]);
    case kRowClock: return ClockSourceItemName(b[1]);
    case kRowDelayIn: return DelayInText(static_cast<int8_t>(b[8]));
    case kRowDelayOut: return DelayOutText(static_cast<int8_t>(b[9]));
    case kRowStreamsIn: return StreamsText(b[6]);
    case kRowStreamsOut: return StreamsText(b[7]);
    default: return "";
  }
}

// The data pointer must be a zero-terminated text that lasts until the row has been drawn.
void DrawFieldText(int x, int y, int, int h, void* data) {
  DrawString(x + 3, y + (h - Port().cellHeight) / 2, static_cast<const char*>(data));
}

void LayoutDriverColumn(int column) {
  const int kind = kDriverColumnKind[column];
  const DriverRow* rows = column == 0 ? kPcAvRows : kAsioRows;
  const size_t count = column == 0 ? std::size(kPcAvRows) : std::size(kAsioRows);
  BeginPage(kDriverColumnX[column], 34, 266, 340, 0, 0, 184, 2, false);
  DrawnRows& drawn = gDriverRows[column];
  drawn.tops.clear();
  for (size_t i = 0; i < count; ++i) {
    const DriverRow& r = rows[i];
    drawn.tops.push_back(PageRowTop());
    if (r.type == kRowSection) {
      // The checkbox rows read three different places: a section its launch bit, a flag byte 0 of
      // the driver's settings, and the wave player its own preferences byte.
      PageRowBit(r.label, r.mask, SectionByte(kind));
    } else if (r.type == kRowFlag) {
      PageRowBit(r.label, r.mask, DriverSettingsBytes(kind));
    } else if (r.type == kRowWavePlayer) {
      PageRowBit(r.label, r.mask, PrefsBlock() + kPrefsWavePlayer);
    } else if (r.type == kRowWaveDevice) {
      char* text = gDriverTexts[column][i];
      std::snprintf(text, sizeof gDriverTexts[column][i], "%s", WavePlayerDeviceText().c_str());
      PageRowRaised(DrawFieldText, text, 246);
    } else {
      char* text = gDriverTexts[column][i];
      std::snprintf(text, sizeof gDriverTexts[column][i], "%s", DriverRowText(kind, r).c_str());
      PageRow(r.label, 82, DrawFieldText, text);
    }
  }
  drawn.tops.push_back(PageRowTop());
  drawn.spacing = std::max(Page().spacing, 1);
}

void RebootAlert(int kind) {
  AlertFormat(1, "[1][Please reboot ^P|to launch &.][Ok]", {DeviceKindLabel(kind)});
}

// A popup of `items` under the mouse; the index chosen, or -1.
int ChoosePopup(const std::vector<std::string>& items, int current) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return -1;
  // Item ids start at 100 because TrackPopupMenu returns 0 when nothing is chosen, which must not
  // look like the first item. Id 103 comes back as index 3.
  for (size_t i = 0; i < items.size(); ++i)
    AppendMenu(menu, MF_STRING | (static_cast<int>(i) == current ? MF_CHECKED : 0), 100 + static_cast<UINT>(i),
               items[i].c_str());
  POINT at;
  GetCursorPos(&at);
  const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, FrameWindow(), nullptr));
  // The menu belongs to no window, so it has to be destroyed here.
  DestroyMenu(menu);
  return chosen >= 100 && chosen < 100 + static_cast<int>(items.size()) ? chosen - 100 : -1;
}

// A section box changed: the kind becomes the only one launched (after a
// restart), or its device closes at once.
void DriverSectionToggled(int kind) {
  // Called after the bit was flipped, so this tests the new state.
  if (*SectionByte(kind) & 0x02) {
    // Writes the whole word with a single bit, which clears the other kind: kind 9 gives 0x200,
    // the 0x02 of the third byte.
    SetPrefsDriverWord(kPrefsLaunchDrivers, 1u << kind);
    RebootAlert(kind);
  } else {
    CloseAudioDevice(kind);
  }
}

void ControlPanelClicked(int kind) {
  AudioEngine* driver = GetAudioDeviceDriver(kind);
  // Without an open driver there is no panel to show; the click only leads to the check of the
  // device.
  if (!driver) {
    CheckDeviceOpen(kind);
    return;
  }
  // The transport is stopped before the driver's dialog, as settings may change under it.
  // Monitoring is updated for this kind before the dialog and with -1 after it.
  TransportStop(1);
  UpdateDeviceMonitoring(kind, 0);
  const int32_t changed = driver->ShowDriverSetup();
  UpdateDeviceMonitoring(-1, 0);
  if (changed) RebootAlert(kind);
}

void ClickDriverRow(int column, int at) {
  const int kind = kDriverColumnKind[column];
  const DriverRow* rows = column == 0 ? kPcAvRows : kAsioRows;
  const int count = static_cast<int>(column == 0 ? std::size(kPcAvRows) : std::size(kAsioRows));
  // RowAt gives -1 outside the rows and count for the place after the last one; neither is a
  // setting.
  if (at < 0 || at >= count) return;
  const DriverRow& r = rows[at];
  uint8_t* b = DriverSettingsBytes(kind);
  // Several settings below ask for a restart only when a driver is already open.
  const bool hasDriver = GetAudioDeviceDriver(kind) != nullptr;
  std::vector<std::string> items;
  switch (r.type) {
    case kRowSection:
      *SectionByte(kind) ^= r.mask;
      // Must follow the flip above, because the function acts on the new state of the bit.
      DriverSectionToggled(kind);
      break;
    case kRowFlag:
      b[0] ^= r.mask;
      // Monitoring switched: the inputs' levels go to the engine again.
      if (r.mask == kSoftwareMonitoring) ForgetInputLevels();
      else if (hasDriver) RebootAlert(kind);
      break;
    case kRowDriver: {
      const int n = kind == kKindAsio ? AsioDriverCount() : OrvuDriverCount();
      for (int i = 0; i < n; ++i) items.push_back(kind == kKindAsio ? AsioDriverItemName(i) : OrvuDriverItemName(i));
      // A line to show when there are no drivers. Choosing it changes nothing, because its index 0
      // is not below n = 0.
      if (items.empty()) items.push_back("No Driver");
      const int current = kind == kKindAsio ? FindAsioDriver(ChosenDriverName(kind)) : FindOrvuDriver(ChosenDriverName(kind));
      const int chosen = ChoosePopup(items, current);
      if (chosen < 0 || chosen >= n) break;
      if (kind == kKindAsio) {
        SelectAsioDriverItem(chosen);
        // The buffer delays were set for the previous ASIO driver, so a new one starts from 0.
        b[8] = b[9] = 0;
      } else {
        SelectOrvuDriverItem(chosen);
      }
      // A checked section asks for a restart even when no driver is open yet.
      if (hasDriver || (*SectionByte(kind) & 0x02)) RebootAlert(kind);
      break;
    }
    case kRowControlPanel: ControlPanelClicked(kind); break;
    case kRowWavePlayer:
      PrefsBlock()[kPrefsWavePlayer] ^= r.mask;
      ApplyWavePlayerSettings();
      break;
    case kRowWaveDevice: {
      BuildWavePlayerDeviceList();
      // The limit is inclusive, as gWaveDeviceHighest is the last valid index.
      for (int i = 0; i <= gWaveDeviceHighest; ++i) items.push_back(WavePlayerDeviceItem(i));
      if (items.empty()) break;
      const int chosen = ChoosePopup(items, static_cast<int8_t>(PrefsBlock()[kPrefsWavePlayerDevice]));
      if (chosen < 0) break;
      PrefsBlock()[kPrefsWavePlayerDevice] = static_cast<uint8_t>(chosen);
      ApplyWavePlayerSettings();
      break;
    }
    case kRowSmoothing: {
      // The steps are uneven: 0, 10 and so on to 100, then 150, 200 and 250.
      for (int v = 0; v <= 250; v += v < 100 ? 10 : 50) items.push_back(std::to_string(v));
      const int chosen = ChoosePopup(items, -1);
      // The value is read back from the item's text, since no simple formula leads from the index
      // to it. The largest, 250, still fits the byte.
      if (chosen >= 0) b[2] = static_cast<uint8_t>(std::stoi(items[static_cast<size_t>(chosen)]));
      break;
    }
    case kRowTracks: {
      for (int v = 2; v <= 24; v += 2) items.push_back(std::to_string(v));
      // Only even numbers are offered: 8 tracks check item 8 / 2 - 1 = 3, and item 3 stores 2 * 4
      // = 8.
      const int chosen = ChoosePopup(items, b[3] / 2 - 1);
      if (chosen >= 0) b[3] = static_cast<uint8_t>(2 * (chosen + 1));
      break;
    }
    case kRowClock: {
      // The list ends at the first source named "-----", or after 32.
      for (int i = 0; i < 32 && std::strcmp(ClockSourceItemName(i), "-----") != 0; ++i)
        items.push_back(ClockSourceItemName(i));
      if (items.empty()) break;
      const int chosen = ChoosePopup(items, b[1]);
      if (chosen < 0) break;
      b[1] = static_cast<uint8_t>(chosen);
      // The driver follows at once; a clock at the other song rate sets it.
      if (auto* asio = dynamic_cast<AsioDriver*>(GetAudioDeviceDriver(kind)))
        if (const int32_t rate = asio->ApplyClockSource()) SetSongSampleRate(rate);
      break;
    }
    case kRowDelayIn:
    case kRowDelayOut: {
      // The lowest value is also the shift between index and value: a stored -2 for In checks item
      // 2, and item 2 gives 2 - 4 = -2. For Out, item 0 is -1.
      const int low = r.type == kRowDelayIn ? -4 : -1;
      for (int v = low; v <= 1; ++v) items.push_back(r.type == kRowDelayIn ? DelayInText(v) : DelayOutText(v));
      const int chosen = ChoosePopup(items, static_cast<int8_t>(b[r.type == kRowDelayIn ? 8 : 9]) - low);
      if (chosen < 0) break;
      b[r.type == kRowDelayIn ? 8 : 9] = static_cast<uint8_t>(chosen + low);
      // While the device is streaming, a new Out delay makes the streaming stop and resume; an In
      // delay is only stored.
      if (r.type == kRowDelayOut && (StreamingDeviceMask() & (1u << kind)))
        RestoreAudioStreaming(SuspendAudioStreaming());
      break;
    }
    case kRowStreamsIn:
    case kRowStreamsOut: {
      // Here the index is the stored byte itself: 0 is "Max", 1 is "2" and 24 is "48".
      for (int v = 0; v <= 24; ++v) items.push_back(StreamsText(v));
      const int chosen = ChoosePopup(items, b[r.type == kRowStreamsIn ? 6 : 7]);
      if (chosen < 0) break;
      b[r.type == kRowStreamsIn ? 6 : 7] = static_cast<uint8_t>(chosen);
      if (hasDriver) RebootAlert(kind);
      break;
    }
  }
}

// Each way out has to end the off-screen drawing if it was begun. When BeginOffscreen returns
// false the page is drawn all the same, and EndOffscreen is left out.
int32_t DrawPreferences(intptr_t, intptr_t, intptr_t) {
  // Drawn off-screen, so that the page comes whole and without flicker.
  const bool offscreen = BeginOffscreen();
  Clear();
  BeginDefaultPage();
  FillAllIfColor();
  TextFont(1);
  BeginTabPage(6, kTabY, kPrefsTabsWidth, 384, kPrefsTabs, kPrefsTabCells, gPrefsPage);
  const std::vector<BitRow> rows = PageRows(gPrefsPage);
  if (gPrefsPage == kAudioDriverPage) {
    LayoutDriverColumn(0);
    LayoutDriverColumn(1);
    if (offscreen) EndOffscreen();
    return 0;
  }
  if (gPrefsPage == kAudioPage) {
    LayoutAudioPage();
    if (offscreen) EndOffscreen();
    return 0;
  }
  BeginPage(20, 34, 390, 340, 0, 0, 220, 2, false);
  DrawBitRows(rows, PrefsBlock(), gPrefsRows);
  // The language row is placed right after the switches, at the extra top DrawBitRows has just
  // noted.
  if (gPrefsPage == 1) PageRowRaised(DrawLanguage, nullptr, 120);
  if (rows.empty()) PageLabel("These settings belong to their subsystems.", false);
  if (offscreen) EndOffscreen();
  return 0;
}

int32_t ClickPreferences(intptr_t x, intptr_t y, intptr_t) {
  WindowRec* w = CurrentWindow();
  // The first 24 pixels from kTabY on, that is y below 28, belong to the tabs on each page.
  if (y < kTabY + 24) {
    TextFont(1);
    const uint8_t before = gPrefsPage;
    ParamDesc pages = PageNumberField(static_cast<int>(kPrefsTabs.size()));
    // TabClick writes the new page straight into gPrefsPage through this pointer, which is why the
    // old value was saved for comparison.
    const TabField tabs{&pages, &gPrefsPage, 6, kTabY, kPrefsTabsWidth, &kPrefsTabs, kPrefsTabCells, 0,
                        static_cast<int>(kPrefsTabs.size()) - 1};
    if (TabClick(tabs, static_cast<int>(x)) >= 0 && gPrefsPage != before) Redraw(w);
    return 0;
  }
  if (gPrefsPage == kAudioDriverPage) {
    const int column = x >= kDriverColumnX[1] ? 1 : 0;
    ClickDriverRow(column, RowAt(gDriverRows[column], y));
    Redraw(w);
    return 0;
  }
  // This choice must match what DrawPreferences laid out for the page, as the index from RowAt is
  // used on this list.
  const std::vector<BitRow> rows = gPrefsPage == kAudioPage ? AudioPageRows() : PageRows(gPrefsPage);
  const int at = RowAt(gPrefsRows, y);
  // The row after the switches of the Audio page is the tune field.
  if (gPrefsPage == kAudioPage && at == static_cast<int>(rows.size())) {
    ChooseInstrumentTune();
    Redraw(w);
    return 0;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<int>(i) != at) continue;
    PrefsBlock()[rows[i].field] ^= rows[i].mask;
    // Comes after the flip, so that ports opened again find the new value.
    PrefsFieldChanged(rows[i].field);
    // Any change but of byte 336 clears its bit 7 once a run.
    if (rows[i].field != 336 && !gCleared336) {
      PrefsBlock()[336] &= 0x7F;
      gCleared336 = true;
    }
    if (rows[i].field == 339) RedrawAfterOption();
    Redraw(w);
  }
  // The language row below the switches of the Display page.
  if (gPrefsPage == 1 && at == static_cast<int>(rows.size())) {
    StepLanguage();
    Redraw(w);
  }
  return 0;
}

// The MIDI side stopped by a settings change opens again.
void ReopenMidiPortsJob(intptr_t timer, intptr_t, intptr_t) {
  // Cleared before the ports open, so a change made from then on can start a restart of its own.
  // The first argument tells whether the engine timer was running when they closed.
  gMidiRestartPending = false;
  InitMidiPorts(timer != 0);
}

// ---- Song Settings ----------------------------------------------------------------

// The song's record options (+309): bits 0 and 4 merge what is recorded
// (the cycle passes, the takes already in the record folder), bit 2 keeps
// the pass number in a cycle take's name, bit 6 keeps the record folder's
// order, bit 1 restarts a take as a punch; a new song has 0x05 (merged
// passes with their numbers). Replace is the song's replace setting (+617),
// which records over what is there and so excludes the merges. In the
// order of the page's keys "c", "e", "m", "n", "p", "r".
constexpr uint8_t kMergeOptions = 0x11;
constexpr int kReplaceSetting = 617;
// Three places go by this order: the page's rows, the ids of RecordOptionsPopup and the letters in
// SongSettingsKey.
const BitRow kRecordRows[] = {{"Cycle pass names (c)", 309, 0x04},    {"Merge with the folder's takes (e)", 309, 0x10},
                              {"Merge cycle passes (m)", 309, 0x01},  {"Keep the folder's order (n)", 309, 0x40},
                              {"Punch on restart (p)", 309, 0x02},    {"Replace (r)", kReplaceSetting, 0x01}};
// The song's input filter word (+302): one bit per status nibble from 8 on
// in its low byte.
const BitRow kMidiRows[] = {{"Input Filter: Notes", 302, 0x03}, {"Input Filter: Controllers", 302, 0x08}};
const BitRow kChaseRows[] = {{"Chase notes", 343, 0x08}, {"Chase program changes", 343, 0x02},
                             {"Chase controllers", 342, 0x10}};

std::vector<BitRow> SongRows(int page) {
  if (page == 0) return {std::begin(kRecordRows), std::end(kRecordRows)};
  if (page == 1) return {std::begin(kMidiRows), std::end(kMidiRows)};
  return {std::begin(kChaseRows), std::end(kChaseRows)};
}

// The page is kept in the song, so each song has its own. Values above 2 count as 2, and without a
// song the page is 0.
int SongPage() {
  uint8_t* song = CurrentSong();
  return song ? std::min<int>(song[305], 2) : 0;
}

// Flips a switch and settles what depends on it. With option byte 0x05, turning Replace on clears
// the merge bits, 0x05 & 0xEE = 0x04, and leaves the pass names alone. Turning a switch off does
// not bring the other side back.
void ToggleSongRow(uint8_t* song, const BitRow& row) {
  song[row.field] ^= row.mask;
  // Replace and the merges switch each other off.
  if (row.field == kReplaceSetting && (song[row.field] & row.mask)) song[309] &= static_cast<uint8_t>(~kMergeOptions);
  if (row.field == 309 && (row.mask & kMergeOptions) && (song[309] & row.mask))
    song[kReplaceSetting] &= static_cast<uint8_t>(~0x01);
  if (row.field == 309 || row.field == kReplaceSetting) {
    // The replace setting becomes the song's replace mode, as the
    // transport's Replace button makes it.
    song[235] = static_cast<uint8_t>(song[kReplaceSetting] & 0x01);
    // The option byte is copied out as a 16-bit word, 0x04 as 0x0004. It has to follow the
    // exclusions above, so that the copy holds the final bits.
    Put16(song + 688, song[309]);
    PostUpdateEx(280, nullptr, -1, nullptr, nullptr);
  }
}

int32_t DrawSongSettings(intptr_t, intptr_t, intptr_t) {
  Clear();
  uint8_t* song = CurrentSong();
  TextFont(2);
  BeginTabPage(6, kTabY, kSongTabsWidth, 405, kSongTabs, kSongTabCells, SongPage());
  // Without a song only the tabs are drawn, since the switches live in the song's own bytes.
  if (!song) return 0;
  BeginPage(20, 34, 500, 360, 0, 0, 240, 2, false);
  DrawBitRows(SongRows(SongPage()), song, gSongRows);
  if (SongPage() == 0) PageLabel("Bank Select Format", false);
  return 0;
}

int32_t ClickSongSettings(intptr_t x, intptr_t y, intptr_t) {
  uint8_t* song = CurrentSong();
  WindowRec* w = CurrentWindow();
  if (!song) return 0;
  if (y < kTabY + 24) {
    TextFont(2);
    ParamDesc pages = PageNumberField(static_cast<int>(kSongTabs.size()));
    // The field points into the song, so a click on a tab changes byte 305 directly.
    const TabField tabs{&pages, song + 305, 6, kTabY, kSongTabsWidth, &kSongTabs, kSongTabCells, 0, 2};
    if (TabClick(tabs, static_cast<int>(x)) >= 0) Redraw(w);
    return 0;
  }
  const std::vector<BitRow> rows = SongRows(SongPage());
  const int at = RowAt(gSongRows, y);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<int>(i) != at) continue;
    ToggleSongRow(song, rows[i]);
    Redraw(w);
  }
  return 0;
}

// ---- Key commands -----------------------------------------------------------------

struct RowRef {
  int category, index;  // index -1: the category's title row
};
// Flattens the categories into one list whose position is the row number for drawing, clicking and
// the height. A category without commands gets no title: 2, 0 and 3 commands make 3 + 0 + 4 = 7
// rows.
std::vector<RowRef> KeyRows() {
  std::vector<RowRef> rows;
  const auto& cats = KeyCommandCategories();
  for (size_t c = 0; c < cats.size(); ++c) {
    if (cats[c].commands.empty()) continue;
    rows.push_back({static_cast<int>(c), -1});
    for (size_t i = 0; i < cats[c].commands.size(); ++i) rows.push_back({static_cast<int>(c), static_cast<int>(i)});
  }
  return rows;
}

// The list below the column heads: a view with a vertical bar, one row of
// 16 pixels per command and category title.
View gKeyView;

// Run before each draw, click and wheel step, so the list follows the window's present size. The
// scroll position is not touched.
void PlaceKeyView(WindowRec* w) {
  RECT client{0, 0, 600, 400};
  if (w && w->window) GetClientRect(w->window, &client);
  gKeyView.flags = kViewVBar;
  gKeyView.left = 0;
  gKeyView.top = kKeyListTop;
  gKeyView.width = static_cast<int16_t>(client.right);
  // The window's size grip keeps the lower right corner: the list ends
  // above it.
  gKeyView.height = static_cast<int16_t>(std::max<LONG>(0, client.bottom - kKeyListTop - GetSystemMetrics(SM_CYHSCROLL)));
  gKeyView.contentWidth = gKeyView.width;
  gKeyView.contentHeight = static_cast<int32_t>(KeyRows().size()) * kKeyRowHeight;
}

// The rows the port's clip shows, the list's top at y.
void DrawKeyRows(View*, int, int y, void*) {
  RECT clip{};
  GetClipBox(Port().dc, &clip);
  KeyLearnState& learn = KeyLearn();
  const std::vector<RowRef> rows = KeyRows();
  const auto& cats = KeyCommandCategories();
  // Skips the rows above the clip. The division rounds down, so a row that is only partly visible
  // is still drawn: with the list's top 40 pixels above the clip, drawing starts at row 2.
  const int first = std::max(0, static_cast<int>(clip.top - y) / kKeyRowHeight);
  for (int r = first; r < static_cast<int>(rows.size()); ++r) {
    const int top = y + r * kKeyRowHeight;
    if (top >= clip.bottom) break;
    const RowRef& ref = rows[static_cast<size_t>(r)];
    const KeyCommandCategory& cat = cats[static_cast<size_t>(ref.category)];
    if (ref.index < 0) {
      DrawString(8, top + 1, (std::string("-- ") + cat.title).c_str());
      continue;
    }
    const KeyCommand& k = cat.commands[static_cast<size_t>(ref.index)];
    const uint8_t* e = KeyAssignment(k.number);
    const bool selected = ref.category == learn.selectedCategory && ref.index == learn.selectedIndex;
    if (selected) {
      const RGBColor sel{0xB000, 0xC800, 0xFFFF};
      RGBBackColor(&sel);
      EraseRect(0, top, gKeyView.width, kKeyRowHeight);
    }
    if (e[KeyByte::Modifiers] & 0x3C) DrawString(150, top + 1, ModifierMarks(e[KeyByte::Modifiers]).c_str());
    DrawString(220, top + 1, KeyName(e[KeyByte::Key], e[KeyByte::Flags]).c_str());
    // A status of 0 means that no MIDI message is assigned.
    if (e[KeyByte::MidiStatus]) {
      char midi[24];
      std::snprintf(midi, sizeof midi, "%02X %d", e[KeyByte::MidiStatus], e[KeyByte::MidiData]);
      DrawString(340, top + 1, midi);
    }
    DrawString(400, top + 1, KeyCommandName(k).c_str());
    // Puts the back colour back, so the highlight does not carry over to the rows that follow.
    if (selected) NormalBackColor();
  }
}

int32_t DrawKeyCommands(intptr_t, intptr_t, intptr_t) {
  Clear();
  TextFont(2);
  PlaceKeyView(CurrentWindow());
  KeyLearnState& learn = KeyLearn();
  // Only the sign of scrollTo counts: the row to show is found through the selection, not through
  // this value.
  if (learn.scrollTo >= 0) {
    // The selected row is brought into the list when it lies outside.
    const std::vector<RowRef> rows = KeyRows();
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r].category == learn.selectedCategory && rows[r].index == learn.selectedIndex) {
        const int top = static_cast<int>(r) * kKeyRowHeight;
        // One row less than the list's height, so the selected row has to fit as a whole.
        const int shown = gKeyView.height - kKeyRowHeight;
        if (top < gKeyView.vPosition || top >= gKeyView.vPosition + shown)
          gKeyView.vPosition = std::max(0, std::min(top, gKeyView.contentHeight - gKeyView.height));
      }
    // Cleared once served; otherwise each redraw would pull the list back to the selection while
    // the user scrolls.
    learn.scrollTo = -1;
  }
  // The learn switch and the column heads.
  FrameRectOut(8, 5, 12, 12);
  if (learn.options & 0x02) PaintRect(10, 7, 8, 8);
  DrawString(26, 5, "Learn by Key Label");
  DrawString(220, 5, "Key");
  DrawString(340, 5, "MIDI");
  DrawString(400, 5, "Command");
  HLine(0, kKeyListTop - 2, 600);
  // The draw function is set before DrawListWindow, which has the list painted through it.
  gKeyView.content = DrawKeyRows;
  DrawListWindow(&gKeyView, kRegionsFull, nullptr);
  return 0;
}

int32_t ClickKeyCommands(intptr_t x, intptr_t y, intptr_t) {
  KeyLearnState& learn = KeyLearn();
  WindowRec* w = CurrentWindow();
  PlaceKeyView(w);
  const POINT at{static_cast<int>(x), static_cast<int>(y)};
  // The scroll bar is asked first, because it lies beside the rows at the same heights.
  if (ViewBarPartAt(&gKeyView, at) != kBarNone) {
    TrackViewBar(&gKeyView, at);
    return 0;
  }
  if (y < kKeyListTop) {
    if (x < 200) learn.options ^= 0x02;
    Redraw(w);
    return 0;
  }
  int category = -1, index = -1;
  // A click on a category title or below the last row returns false, and the selection stays.
  if (KeyCommandsRowAt(static_cast<int>(y), &category, &index)) {
    learn.selectedCategory = category;
    learn.selectedIndex = index;
  }
  Redraw(w);
  return 0;
}

// The wheel scrolls the list by its lines.
int32_t WheelKeyCommands(intptr_t delta, intptr_t lines, intptr_t) {
  PlaceKeyView(CurrentWindow());
  // A wheel notch is 120. Two notches at 3 lines make 6 steps, so SetVScroll gets -96: rolling
  // forward moves the list up. Less than a notch counts as nothing, and a line count of 0 or below
  // is taken as 3.
  const int steps = static_cast<int>(delta) / 120 * static_cast<int>(lines > 0 ? lines : 3);
  SetVScroll(&gKeyView, true, -steps * kKeyRowHeight);
  return 0;
}

// ---- Colour window ----------------------------------------------------------------

// The colour box under a point of the colour window, or -1.
int ColorBoxAt(int x, int y) {
  // Boxes of 18 by 13 stand every 23 by 18 pixels from (5, 5), and the gaps between them belong to
  // no box. The point (60, 30) gives column 55 / 23 = 2 and row 25 / 18 = 1, which is entry 27.
  if (x < 5 || y < 5) return -1;
  const int col = (x - 5) / 23, row = (y - 5) / 18;
  if (col >= 25 || (x - 5) % 23 >= 18 || (y - 5) % 18 >= 13) return -1;
  const int i = row * 25 + col;
  return i <= 0x60 ? i : -1;
}

// The system colour dialog on a table entry; the colour chosen replaces it.
bool ChooseTableColor(int entry) {
  // Static, so the custom colours mixed in the dialog are still there the next time it opens.
  static COLORREF custom[16] = {};
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = FrameWindow();
  cc.rgbResult = ColorWordRgb(entry << 8);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColor(&cc)) return false;
  // Multiplying by 257 repeats the byte in both halves: 0x80 becomes 0x8080 and 0xFF becomes
  // 0xFFFF, so full brightness stays full.
  const uint16_t rgb[3] = {static_cast<uint16_t>(GetRValue(cc.rgbResult) * 257),
                           static_cast<uint16_t>(GetGValue(cc.rgbResult) * 257),
                           static_cast<uint16_t>(GetBValue(cc.rgbResult) * 257)};
  SetColorTableEntry(PrefsBlock(), entry, rgb);
  return true;
}

int32_t DrawColors(intptr_t, intptr_t, intptr_t) {
  Clear();
  for (int i = 0; i <= 0x60; ++i) {
    // The same grid as in ColorBoxAt; the two have to change together or clicks will pick other
    // boxes than those drawn.
    const int x = 5 + (i % 25) * 23, y = 5 + (i / 25) * 18;
    BackColorPalette(i << 8);
    EraseRect(x, y, 18, 13);
    NormalBackColor();
    FrameRectOut(x, y, 18, 13);
  }
  return 0;
}

int32_t ClickColors(intptr_t x, intptr_t y, intptr_t) {
  const int i = ColorBoxAt(static_cast<int>(x), static_cast<int>(y));
  if (i < 0) return 0;
  // A double click edits the entry first, and cancelling the dialog ends here without applying a
  // colour. A single click applies the entry as it is.
  if (ClickCount() > 1 && !ChooseTableColor(i)) return 0;
  gColorWord = i << 8;
  ApplyColorToSelection(gColorWord);
  Redraw(CurrentWindow());
  return 0;
}

// ---- Help ------------------------------------------------------------------------

// The help window shows the text of one help file, line by line from the
// first shown; a click in its upper half pages back, in the lower half on.
std::vector<std::string> gHelpLines;
// The index in gHelpLines of the first line shown.
int gHelpTop = 0;
constexpr int kHelpLineHeight = 14;
constexpr size_t kHelpFileLimit = 1 << 20;

int HelpRowsShown() {
  WindowRec* w = FindProgramWindowOfClass(kHelpClass);
  if (!w) return 1;
  RECT r;
  GetClientRect(w->window, &r);
  // A client height of 420 gives 412 / 14 = 29 lines. The result is at least 1, so a click still
  // pages in a very low window.
  return std::max(1, static_cast<int>(r.bottom - 8) / kHelpLineHeight);
}

int32_t DrawHelp(intptr_t, intptr_t, intptr_t) {
  Clear();
  WindowRec* w = CurrentWindow();
  RECT r;
  GetClientRect(w->window, &r);
  TextFont(0);
  for (int row = 0, i = gHelpTop; i < static_cast<int>(gHelpLines.size()); ++row, ++i) {
    const int y = 4 + row * kHelpLineHeight;
    // A line that would not fit as a whole is left for the next page.
    if (y + kHelpLineHeight > r.bottom) break;
    DrawString(6, y, gHelpLines[static_cast<size_t>(i)].c_str());
  }
  return 0;
}

int32_t ClickHelp(intptr_t, intptr_t y, intptr_t) {
  const int rows = HelpRowsShown();
  RECT r;
  GetClientRect(CurrentWindow()->window, &r);
  // The highest first line that still fills the window: 100 lines with 29 shown give 71, so paging
  // on from 58 stops at 71 and not at 87.
  const int last = std::max(0, static_cast<int>(gHelpLines.size()) - rows);
  gHelpTop = std::clamp(gHelpTop + (y < r.bottom / 2 ? -rows : rows), 0, last);
  Redraw(CurrentWindow());
  return 0;
}

}  // namespace

void BuildWavePlayerDeviceList() {
  // A list once built is kept for the rest of the run. When no device was found the string stays
  // empty, so the next call asks again.
  if (!gWaveDevices.empty()) return;
  gWaveDeviceHighest = -1;
  std::vector<std::string> names;
  for (;;) {
    char name[256] = {};
    // The number of names so far is the next device to ask for; the first result other than 0 ends
    // the list.
    if (WavePlayerDeviceName(static_cast<int>(names.size()), name) != 0) break;
    names.emplace_back(name);
  }
  if (names.empty()) return;
  gWaveDevices.assign(names.size() * kWaveDeviceCell, ' ');
  // Each name replaces as many blanks as it is long, so the cells stay 48 characters wide and
  // device 2 starts at 96 with its name at 97.
  for (size_t i = 0; i < names.size(); ++i)
    gWaveDevices.replace(i * kWaveDeviceCell + 1, std::min<size_t>(names[i].size(), kWaveDeviceCell - 2),
                         names[i].substr(0, kWaveDeviceCell - 2));
  gWaveDeviceHighest = static_cast<int>(names.size()) - 1;
}

// Cuts the blanks at the end only; the leading blank of the cell stays in the result.
std::string WavePlayerDeviceItem(int index) {
  if (index < 0 || index > gWaveDeviceHighest) return "";
  std::string cell = gWaveDevices.substr(static_cast<size_t>(index) * kWaveDeviceCell, kWaveDeviceCell);
  while (!cell.empty() && cell.back() == ' ') cell.pop_back();
  return cell;
}

int WavePlayerDeviceCount() {
  BuildWavePlayerDeviceList();
  return gWaveDeviceHighest + 1;
}

void InitWavePlayerPrefs() {
  BuildWavePlayerDeviceList();
  // A reference into the block, so the correction is stored. With index 3 and two devices left it
  // becomes 1, and with none it becomes -1, which counts as no device.
  int8_t& index = *reinterpret_cast<int8_t*>(PrefsBlock() + kPrefsWavePlayerDevice);
  if (index > gWaveDeviceHighest) index = static_cast<int8_t>(gWaveDeviceHighest);
  ApplyWavePlayerSettings();
}

// Selects the device without starting PC AV for it, unlike ApplyWavePlayerSettings. After an error
// the player is left with no device chosen.
void SelectPreferredWavePlayerDevice() {
  const uint8_t* prefs = PrefsBlock();
  const int index = static_cast<int8_t>(prefs[kPrefsWavePlayerDevice]);
  if (!(prefs[kPrefsWavePlayer] & kWavePlayerOn) || index < 0) return;
  if (const int error = WavePlayerSelectDevice(index)) {
    WavePlayerError(error, nullptr);
    WavePlayerSelectDevice(-1);
  }
}

int ApplyWavePlayerSettings() {
  const uint8_t* prefs = PrefsBlock();
  const int index = static_cast<int8_t>(prefs[kPrefsWavePlayerDevice]);
  if ((prefs[kPrefsWavePlayer] & kWavePlayerOn) && index >= 0) {
    // PC AV runs at least for the time of the selection. If it was not running before, it is
    // stopped again below, also after an error.
    const bool wasRunning = StartPcAvDevice(true);
    if (const int error = WavePlayerSelectDevice(index)) {
      WavePlayerError(error, nullptr);
      WavePlayerSelectDevice(-1);
    } else if (CurrentSong() && LoadedSongWaveMap()) {
      // The first call fetches the function and the second runs it; this happens only after a
      // successful selection with a song open.
      LoadedSongWaveMap()();
    }
    if (!wasRunning) StartPcAvDevice(false);
  } else {
    WavePlayerSelectDevice(-1);
    WavePlayerExit();
  }
  return 0;
}

// Only builds the lines, it draws nothing. Each carries its file index, since entries that cannot
// be had are left out and the position in the menu may differ from it.
std::vector<HelpMenuLine> DrawHelpList() {
  std::vector<HelpMenuLine> lines;
  for (int i = 0; i < HelpFileCount(); ++i)
    if (const HelpFileEntry* e = GetHelpFile(i)) lines.push_back(HelpMenuLine{std::string(e->title) + " Help", i});
  return lines;
}

bool ReadHelpText(const char* path, std::vector<std::string>* lines) {
  // Emptied before the file is opened, so a failed read leaves no lines of an earlier file behind.
  lines->clear();
  FILE* f = path && *path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < kHelpFileLimit) text.append(buffer, n);
  std::fclose(f);
  // The loop checks the size only before adding a block, so the text can run past the limit by
  // less than one buffer.
  if (text.size() > kHelpFileLimit) text.resize(kHelpFileLimit);
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines->push_back(line);
      line.clear();
    } else if (c == '\t') {
      line += "    ";
    } else if (c != '\r') {
      // Control characters of another format show as blanks.
      line += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    }
  }
  // A last line without a line end is kept too.
  if (!line.empty()) lines->push_back(line);
  return true;
}

WindowRec* OpenHelpWindow(int index) {
  const HelpFileEntry* entry = GetHelpFile(index);
  if (!entry) {
    AlertBox(1, "[1][No help file found][OK]");
    return nullptr;
  }
  if (!ReadHelpText(entry->path, &gHelpLines)) {
    AlertBox(1, "[1][The help file cannot be read][OK]");
    return nullptr;
  }
  gHelpTop = 0;
  WindowRec* w = OpenSettingsWindow(kHelpClass, "Help", 60, 40, 520, 420, DrawHelp, ClickHelp);
  if (w) {
    // The title is set again because a help window that was already open still bears the name of
    // the former file.
    SetWindowTitle(w, (std::string(entry->title) + " Help").c_str());
    Redraw(w);
  }
  return w;
}

// The low byte is the file index and 0x100 turns the command into a question: 0x102 tells whether
// file 2 exists, 2 opens it.
int HelpMenuCommand(int flags) {
  if (flags & 0x100) return GetHelpFile(flags & 0xFF) != nullptr;
  return OpenHelpWindow(flags & 0xFF) != nullptr;
}

const std::vector<std::string>& HelpWindowLines() { return gHelpLines; }
int HelpWindowTop() { return gHelpTop; }

void PrefsFieldChanged(int field) {
  // Only fields 326 to 336 call for a restart of the ports, and not while one is already on its
  // way.
  if (field < 326 || field > 336 || gMidiRestartPending) return;
  if (!MidiPortsOpen()) return;
  gMidiRestartPending = true;
  // Read before the ports close, so that the job can hand the earlier state to InitMidiPorts.
  const bool timer = EngineTimerRunning();
  CloseMidiPorts();
  // A job posted now runs at the next idle step, two ticks on.
  PostJob(ReopenMidiPortsJob, timer ? 1 : 0, 0, 0);
}

void StepLanguage() {
  // Steps through 1 to 10 in a ring: 3 leads to 4, and 10 leads to 10 % 10 + 1 = 1.
  const int next = CurrentLanguage() % kProgramLanguages + 1;
  PrefsLanguageByte() = static_cast<int8_t>(next);
  LanguageChanged(next);
}

// Offers the record switches at a screen position and returns 1 only if one was changed. It goes
// through ToggleSongRow, so Replace and the merges exclude each other here as on the page.
int RecordOptionsPopup(int x, int y) {
  uint8_t* song = CurrentSong();
  if (!song) return 0;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  constexpr UINT kFirstId = 100;
  for (size_t i = 0; i < std::size(kRecordRows); ++i) {
    const BitRow& r = kRecordRows[i];
    AppendMenu(menu, MF_STRING | ((song[r.field] & r.mask) ? MF_CHECKED : 0), kFirstId + static_cast<UINT>(i), r.label);
  }
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, FrameWindow(), nullptr));
  DestroyMenu(menu);
  if (chosen < kFirstId || chosen >= kFirstId + std::size(kRecordRows)) return 0;
  ToggleSongRow(song, kRecordRows[chosen - kFirstId]);
  Redraw(FindProgramWindowOfClass(kSongSettingsClass));
  return 1;
}

// Returns 0 when the key was taken and -2 when not, which includes all keys while another page is
// chosen.
int SongSettingsKey(int character) {
  uint8_t* song = CurrentSong();
  if (!song || SongPage() != 0) return -2;
  static const char kKeys[] = "cemnpr";
  // A character of 0 is kept out because strchr would find the string's end, and the index 6 lies
  // beyond the six rows. The letter "m" is at 2, the row for merging cycle passes.
  const char* at = character ? std::strchr(kKeys, std::tolower(character)) : nullptr;
  if (!at) return -2;
  ToggleSongRow(song, kRecordRows[at - kKeys]);
  Redraw(FindProgramWindowOfClass(kSongSettingsClass));
  return 0;
}

// WindowClassWord knows only the classes that screensets keep, so windows beyond those are told
// apart by the class word of their view.
uint16_t FrontClassWord(const WindowRec* w) {
  if (!w) return 0;
  if (w->classNumber == kKeyCommandsClass) return 5;
  if (const uint16_t word = WindowClassWord(w)) return word;
  // The audio window and the sample editor have key commands of their own.
  const WindowClassRec* view = WindowView(const_cast<WindowRec*>(w));
  if (view && (view->classWord == kAudioWindowClassWord || view->classWord == kSampleEditorClassWord))
    return view->classWord;
  return 0;
}

// A reference, so the caller can set the scroll position as well as read it.
int& KeyCommandsScroll() { return gKeyView.vPosition; }
int PreferencesPage() { return gPrefsPage; }
int SongSettingsPage() { return SongPage(); }
int32_t& ChosenColorWord() { return gColorWord; }

// Returns 0 when nothing was coloured, 1 when selected regions or objects were, and 2 when the
// song's default colour was set because nothing was selected.
int ApplyColorToSelection(int32_t word) {
  uint8_t* song = CurrentSong();
  if (!song) return 0;
  WindowRec* front = FrontProgramWindow(false);
  // In the audio window: the selected regions.
  if (front && WindowView(front) && WindowView(front)->classWord == kAudioWindowClassWord) {
    if (!SetRegionColour(word)) return 0;
    MarkSongModified(song);
    InvalidateRect(front->window, nullptr, FALSE);
    return 1;
  }
  if (!front || front->classNumber != kArrangeClass) return 0;
  WindowClassRec* view = WindowView(front);
  // A window without a view or with a negative sequence works on the root folder.
  const int32_t folder = view && view->sequence >= 0 ? view->sequence : kRootFolder;
  int selected = 0;
  // Counting first decides between colouring the selection and setting the default.
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && IsSelected(e)) ++selected;
  if (selected) {
    ValueChange(kSeqTable, folder, word, kVcColor | kValueAbsolute);
    MarkSongModified(song);
    PostUpdateEx(1032, nullptr, -1, nullptr, nullptr);
    InvalidateRect(front->window, nullptr, FALSE);
    return 1;
  }
  // Nothing selected: the song's default colour.
  SetSeqColorWord(kRootFolder, word);
  MarkSongModified(song);
  PostUpdateEx(1038, nullptr, -1, nullptr, nullptr);
  InvalidateRect(front->window, nullptr, FALSE);
  return 2;
}

bool KeyCommandsRowAt(int y, int* category, int* index) {
  const std::vector<RowRef> rows = KeyRows();
  // Turns a window position into a list row: 20 pixels below the list's top, with the list
  // scrolled by 32, gives 52 / 16 = row 3. Above the list the result is not used, as the test for
  // y comes first. On false the outputs stay unchanged.
  const int r = (y - kKeyListTop + gKeyView.vPosition) / kKeyRowHeight;
  if (y < kKeyListTop || r >= static_cast<int>(rows.size()) || rows[static_cast<size_t>(r)].index < 0) return false;
  *category = rows[static_cast<size_t>(r)].category;
  *index = rows[static_cast<size_t>(r)].index;
  return true;
}

WindowRec* OpenKeyCommandsWindow() {
  WindowRec* w =
      OpenSettingsWindow(kKeyCommandsClass, "Key Commands", 20, 60, 600, 400, DrawKeyCommands, ClickKeyCommands);
  // OpenSettingsWindow fills only the draw and mouse slots, so the wheel is added here.
  if (w) w->slots[kSlotWheel] = WheelKeyCommands;
  return w;
}

WindowRec* OpenPreferences(int page) {
  // Set before the window opens, so its first draw shows the right page; a window already open
  // changes to it with the redraw. A page outside the tabs becomes 0.
  gPrefsPage = page >= 0 && page < static_cast<int>(kPrefsTabs.size()) ? page : 0;
  return OpenSettingsWindow(kPreferencesClass, "Preferences", 30, 30, 565, 394, DrawPreferences, ClickPreferences);
}

namespace {
// A start without any driver chosen: the request, then the page to choose on.
void AskForDriverJob(intptr_t, intptr_t, intptr_t) {
  AlertBox(1, "[1][Please select an audio driver|in the following preference dialog.][Continue]");
  OpenPreferences(kAudioDriverPage);
}
}  // namespace

// Runs as a job, so the alert and the window come after the caller has finished its own work.
void AskForAudioDriverLater() { PostJob(AskForDriverJob, 0, 0, 0); }

int OpenSongSettings(int page) {
  // With 0x100 nothing opens: the answer is only whether there is a song to show settings for.
  if (page & 0x100) return CurrentSong() != nullptr;
  uint8_t* song = CurrentSong();
  if (!song) {
    AlertBox(1, "[1][No Song Active|Please Open Song first][Exit]");
    return 0;
  }
  song[305] = static_cast<uint8_t>(page >= 0 && page <= 2 ? page : 0);
  return OpenSettingsWindow(kSongSettingsClass, "Song Settings", 90, 90, 530, 415, DrawSongSettings,
                            ClickSongSettings) != nullptr;
}

WindowRec* OpenColorWindow() {
  // The size is that of the colour grid: 5 + 25 * 23 = 580 wide and 5 + 4 * 18 = 77 high, four
  // rows being needed for 97 boxes.
  return OpenSettingsWindow(kColorClass, "Color", 50, 50, 580, 77, DrawColors, ClickColors, kWinFloating);
}

HWND ClickWindow() {
  // The sheet edits the song's click object, so without one there is nothing to open.
  if (!SongClickObject(CurrentSong())) {
    AlertBox(1, "[1][No Click Object found!|Please Open Song first][Exit]");
    return nullptr;
  }
  return OpenClickSheet(CurrentSong());
}

int KeyCommandsWindowCommand(int flags) {
  // In this and the following commands 0x100 asks whether the command is available and must have
  // no other effect.
  if (flags & 0x100) return 1;
  OpenKeyCommandsWindow();
  return 0;
}
int PreferencesCommand(int flags) {
  if (flags & 0x100) return 1;
  OpenPreferences(gPrefsPage);
  return 0;
}
int SongSettingsCommand(int flags) {
  if (flags & 0x100) return CurrentSong() != nullptr;
  // Starts on the first page each time, while PreferencesCommand goes back to the last one used.
  return OpenSongSettings(0);
}
int ClickWindowCommand(int flags) {
  if (flags & 0x100) return CurrentSong() != nullptr;
  ClickWindow();
  return 0;
}
int ColorWindowCommand(int flags) {
  if (flags & 0x100) return 1;
  // The command toggles the window: chosen while it is open, it closes it
  // (the window has no caption to close it by).
  if (WindowRec* open = FindProgramWindowOfClass(kColorClass)) {
    CloseProgramWindow(open);
    return 0;
  }
  OpenColorWindow();
  return 0;
}
int ExportKeyCommandsCommand(int flags) {
  if (flags & 0x100) return 1;
  ExportKeyCommands();
  return 0;
}
int ImportKeyCommandsCommand(int flags) {
  if (flags & 0x100) return 1;
  ImportKeyCommands();
  return 0;
}
