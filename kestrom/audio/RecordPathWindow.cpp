/*
 * Draws the record path window, finds what a click hits and stores the choice in the preferences
 * or the song. Drawing and clicking both build the rows afresh through RecordPathRows and place
 * them with the same constants, so a layout change has to suit both. Standby files are deleted
 * before the window opens and made again when it closes, because paths may change in between. The
 * height is fixed at creation, so a change of path mode closes the window and opens a new one.
 */
#include "kestrom/audio/RecordPathWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/kernel/Files.h"
#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audio/RecordPaths.h"
#include "kestrom/audio/StandbyFiles.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kBoxX = 10, kPreallocateY = 8, kObjectNameY = 28, kModeY = 50, kRowsTop = 86;
constexpr int kModeWidth = 170, kDriveX = 210, kDriveWidth = 50, kRemoveX = 318;
constexpr int kNameWidth = 100, kFolderX = 124, kFolderWidth = 136, kFreeX = 266;
constexpr COLORREF kInk = RGB(0, 0, 0), kBack = RGB(0xD8, 0xD8, 0xD8), kField = RGB(0xFF, 0xFF, 0xFF);
const char* const kModeItems[2] = {"Global Recording Path", "Song Recording Path"};

// The path of a row: the global one, or the group's (null when the song has none yet).
uint8_t* PathOfRow(const RecordPathRow& r, bool create) {
  // Device -1 marks the global row, which has a record in either case.
  if (r.device < 0) return GetGlobalRecordPath();
  // Drawing and hit testing pass false, so merely showing a row adds no record to the song;
  // choosing a drive passes true.
  return create ? EnsureRecordPath(r.device, r.channel) : RecordPathOf(r.device, r.channel);
}

// Cuts characters from the end until the text and its dots fit. When nothing fits, the bare dots
// are returned even if they are wider than `width`.
std::string Shortened(std::string text, int width) {
  if (StringWidth(text.c_str()) <= width) return text;
  while (!text.empty() && StringWidth((text + "...").c_str()) > width) text.pop_back();
  return text + "...";
}

void CheckBox(int y, const char* label, bool on) {
  PaintRectInColor(kBoxX, y, 12, 12, kField);
  PushPortForeColor();
  SetForeColor(kInk);
  FrameRectOut(kBoxX, y, 12, 12);
  if (on) PaintRectInColor(kBoxX + 3, y + 3, 6, 6, kInk);
  PopPortForeColor();
  DrawStringInColors(kBoxX + 18, y - 1, label, kInk, kBack);
}

// A popup field: framed text with the popup mark at its right.
void PopupField(int x, int y, int w, const std::string& text) {
  PaintRectInColor(x, y, w, 16, kField);
  PushPortForeColor();
  SetForeColor(kInk);
  FrameRectOut(x, y, w, 16);
  PopPortForeColor();
  // The 16 pixels taken off keep the text clear of the popup mark.
  DrawStringInColors(x + 3, y + 1, Shortened(text, w - 16).c_str(), kInk, kField);
  // Four lines of 8, 6, 4 and 2 pixels, each one pixel further in, make a triangle that points
  // down.
  for (int i = 0; i < 4; ++i) PaintRectInColor(x + w - 11 + i, y + 6 + i, 8 - 2 * i, 1, kInk);
}

int RowTop(int row) { return kRowsTop + row * kRecordPathRowHeight; }
// One row gives 126 + 37 = 163 pixels. The rows begin at 86, so 40 pixels stay free below the
// last.
int WindowHeight() { return 126 + kRecordPathRowHeight * static_cast<int>(RecordPathRows().size()); }

// Shows a popup menu at the mouse and returns the index chosen, or -1 when it is dismissed or
// cannot be made. A `current` outside the list ticks nothing.
int ChooseFrom(const std::vector<std::string>& items, int current) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return -1;
  for (size_t i = 0; i < items.size(); ++i)
    AppendMenu(menu, MF_STRING | (static_cast<int>(i) == current ? MF_CHECKED : 0), 100 + static_cast<UINT>(i),
               items[i].c_str());
  POINT at;
  GetCursorPos(&at);
  const int chosen =
      static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, FrameWindow(), nullptr));
  DestroyMenu(menu);
  // Command ids start at 100 because TrackPopupMenu returns 0 for no choice, which must not be
  // taken for the first item.
  return chosen >= 100 && chosen < 100 + static_cast<int>(items.size()) ? chosen - 100 : -1;
}

void RedrawAllWindows() {
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) InvalidateRect(w->window, nullptr, FALSE);
}

int32_t DrawRecordPathWindow(intptr_t, intptr_t, intptr_t) {
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  PaintRectInColor(0, 0, client.right, client.bottom, kBack);
  TextFont(0);
  CheckBox(kPreallocateY, "Pre-Allocate Recording Files", PreallocateRecordFiles());
  CheckBox(kObjectNameY, "Use Audio Object Name for Filename", (RecordOptions() & kRecordObjectNameOption) != 0);
  PopupField(kBoxX, kModeY, kModeWidth, kModeItems[SongRecordPaths() ? 1 : 0]);
  PaintRectInColor(4, kRowsTop - 8, client.right - 8, 1, RGB(0x80, 0x80, 0x80));
  const std::vector<RecordPathRow> rows = RecordPathRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const int y = RowTop(static_cast<int>(i));
    const uint8_t* path = PathOfRow(rows[i], false);
    DrawStringInColors(kBoxX, y, Shortened(rows[i].title, kDriveX - kBoxX - 40).c_str(), kInk, kBack);
    DrawStringInColors(kDriveX - 34, y, "Drive", kInk, kBack);
    // The dashes stay when no folder is set; DriveText needs three of the four characters.
    char drive[4] = "--";
    const bool folderSet = path && (path[RecordPathField::Flags] & kPathFolderSet);
    if (folderSet) DriveText(Get16(path + RecordPathField::Drive), drive);
    PopupField(kDriveX, y - 1, kDriveWidth, drive);
    DrawStringInColors(kBoxX, y + 18, RecordPathNameText(path, kNameWidth).c_str(), kInk, kBack);
    // Without a folder there is no folder popup, free space or remove button, and the click
    // handler tests the same flag before it reacts there.
    if (!folderSet) continue;
    PopupField(kFolderX, y + 17, kFolderWidth, RecordPathFolder(path));
    char free[32];
    FreeSpaceText(free, Get16(path + RecordPathField::Drive));
    DrawStringInColors(kFreeX, y + 18, free, kInk, kBack);
    DrawShape("X", kRemoveX, y - 1, 18, 16, 0);
  }
  return 0;
}

// The window is closed and opened again: its height follows the rows.
void ReopenRecordPathWindow() {
  // Closing has to come first: OpenRecordPathWindow would merely select a window that is still
  // open and keep its old height.
  if (WindowRec* open = FindProgramWindowOfClass(kRecordPathWindowClass)) CloseProgramWindow(open);
  OpenRecordPathWindow();
}

// Tests the areas from top to bottom and returns 1 for a click it used, 0 for one that hit
// nothing. A cancelled popup still counts as used.
int32_t ClickRecordPathWindow(intptr_t xa, intptr_t ya, intptr_t) {
  const int x = static_cast<int>(xa), y = static_cast<int>(ya);
  WindowRec* w = CurrentWindow();
  auto redraw = [&] {
    if (w) InvalidateRect(w->window, nullptr, FALSE);
  };
  // The area takes in the label beside the box, so a click on the text toggles the option too.
  if (y >= kPreallocateY - 2 && y < kPreallocateY + 14 && x < kBoxX + 220) {
    RecordOptions() ^= kRecordPreallocateOption;
    // Standby files come and go with the option when the window closes.
    redraw();
    return 1;
  }
  if (y >= kObjectNameY - 2 && y < kObjectNameY + 14 && x < kBoxX + 260) {
    RecordOptions() ^= kRecordObjectNameOption;
    redraw();
    return 1;
  }
  if (y >= kModeY && y < kModeY + 16 && x >= kBoxX && x < kBoxX + kModeWidth) {
    const int chosen = ChooseFrom({kModeItems[0], kModeItems[1]}, SongRecordPaths() ? 1 : 0);
    // Picking the mode already in force ends here, without redrawing or reopening.
    if (chosen < 0 || chosen == (SongRecordPaths() ? 1 : 0)) return 1;
    RecordPathMode() = static_cast<uint8_t>(chosen == 1 ? kSongRecordPathMode : kGlobalRecordPathMode);
    RedrawAllWindows();
    // The window `w` stood for is closed by this call, so `w` must not be used afterwards; the
    // branch returns without calling redraw.
    ReopenRecordPathWindow();
    return 1;
  }
  const std::vector<RecordPathRow> rows = RecordPathRows();
  if (y < kRowsTop) return 0;
  // The 4 pixels let a row begin a little above its text: row 1 has its top at 123 and takes
  // clicks from 119, as (119 - 86 + 4) / 37 = 1.
  const int row = (y - kRowsTop + 4) / kRecordPathRowHeight;
  if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
  const RecordPathRow& r = rows[static_cast<size_t>(row)];
  const int top = RowTop(row);
  uint8_t* path = PathOfRow(r, false);
  const bool folderSet = path && (path[RecordPathField::Flags] & kPathFolderSet);
  const std::string folder = folderSet ? RecordPathFolder(path) : std::string();
  // Folder and base name are copied out of the record because StoreRecordPath clears those fields
  // before it fills them; pointers into the record would read as empty.
  const std::string base = path ? RecordPathBaseName(path) : std::string();
  if (y < top + 16 && x >= kDriveX && x < kDriveX + kDriveWidth) {
    // The drives of the system; the path moves to the chosen drive's root.
    std::vector<std::string> items;
    // Maps a menu index to its drive number, as letters can be missing: with only C and D present,
    // index 0 stands for drive 2.
    std::vector<int> drives;
    // Bit 0 is drive A, bit 25 drive Z.
    const DWORD mask = GetLogicalDrives();
    for (int d = 0; d < 26; ++d) {
      if (!(mask & (1u << d))) continue;
      char text[4];
      DriveText(d, text);
      items.push_back(text);
      drives.push_back(d);
    }
    // When the stored drive is no longer present, the search ends at the list's size, an index no
    // item has, so nothing is ticked.
    const int current = folderSet ? static_cast<int>(std::find(drives.begin(), drives.end(),
                                                               Get16(path + RecordPathField::Drive)) -
                                                     drives.begin())
                                  : -1;
    const int chosen = ChooseFrom(items, current);
    if (chosen < 0) return 1;
    // The record is made here if the row had none. It stays null when the device has no track for
    // the channel, and then nothing is stored.
    if (uint8_t* target = PathOfRow(r, true)) {
      const std::string root = items[static_cast<size_t>(chosen)] + "\\";
      StoreRecordPath(target, root.c_str(), base.c_str());
    }
    redraw();
    return 1;
  }
  if (folderSet && y < top + 16 && x >= kRemoveX && x < kRemoveX + 18) {
    // The index is read before the call clears the record, so it survives the reset.
    ResetRecordPath(path, Get16(path + RecordPathField::Index));
    redraw();
    return 1;
  }
  if (folderSet && y >= top + 16 && x >= kFolderX && x < kFolderX + kFolderWidth) {
    const std::vector<std::string> entries = FolderPopupEntries(folder);
    std::vector<std::string> shown;
    for (const std::string& e : entries) shown.push_back(Shortened(e, 2 * kFolderWidth));
    // The last entry is the full present folder and gets the tick; picking an earlier one moves
    // the path up to that parent.
    const int chosen = ChooseFrom(shown, static_cast<int>(entries.size()) - 1);
    if (chosen >= 0) StoreRecordPath(path, entries[static_cast<size_t>(chosen)].c_str(), base.c_str());
    redraw();
    return 1;
  }
  // No folder is required here, so this is also where a row without a path can get its first one.
  if (y >= top + 16 && x < kFolderX) {
    // The name asks for a folder and base name.
    AskRecordPath(r.device, r.channel, 1, true);
    redraw();
    return 1;
  }
  return 0;
}

// Set as the window's closed handler, the counterpart of the deletion in OpenRecordPathWindow.
int32_t RecordPathWindowClosed(intptr_t, intptr_t, intptr_t) {
  CreateStandbyFiles(true);
  return 0;
}

}  // namespace

std::vector<RecordPathRow> RecordPathRows() {
  std::vector<RecordPathRow> rows;
  // In global mode one row stands for all devices, and AskRecordPath later receives its -1 as the
  // device.
  if (!SongRecordPaths()) {
    rows.push_back(RecordPathRow{-1, 0, "Global"});
    return rows;
  }
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    if (!DeviceChannelRecs(k, 0, &n)) continue;
    for (int i = 0; i < n; ++i)
      if (RecordGroupLeader(k, i) == i) rows.push_back(RecordPathRow{k, i, RecordGroupTitle(k, i)});
  }
  return rows;
}

std::string RecordPathNameText(const uint8_t* path, int width) {
  if (!path || !(path[RecordPathField::Flags] & kPathBaseNameSet) || RecordPathBaseName(path).empty())
    return "No Record path";
  // The width of the two quotes is taken off first so that the quoted text fits as a whole.
  return "\"" + Shortened(RecordPathBaseName(path), width - StringWidth("\"\"")) + "\"";
}

// "C:\Audio\Takes" gives "C:\", "C:\Audio\" and "C:\Audio\Takes\"; an empty folder gives an empty
// list.
std::vector<std::string> FolderPopupEntries(const std::string& folder) {
  std::vector<std::string> entries;
  size_t at = folder.find('\\');
  while (at != std::string::npos) {
    entries.push_back(folder.substr(0, at + 1));
    at = folder.find('\\', at + 1);
  }
  // A folder without a closing backslash has not had its last part added by the loop.
  if (!folder.empty() && folder.back() != '\\') entries.push_back(folder + "\\");
  return entries;
}

void OpenRecordPathWindow() {
  // An open window is brought forward and redrawn; its standby files are already gone, so the
  // deletion below is skipped.
  if (WindowRec* open = FindProgramWindowOfClass(kRecordPathWindowClass)) {
    SelectProgramWindow(open);
    InvalidateRect(open->window, nullptr, FALSE);
    return;
  }
  // The paths may change while it is open: the standby files go first.
  if (!RecordingFilesActive()) DeleteStandbyFiles(false, 0);
  RECT rect{60, 60, 60 + kRecordPathWindowWidth, 60 + WindowHeight()};
  WindowRec* win = CreateProgramWindow(kWinThinFrame | kWinNoDocument | kWinNoSizing, &rect, "Set Audio Record Path",
                                       kRecordPathWindowClass, 0, 0);
  if (!win) return;
  win->slots[kSlotDraw] = DrawRecordPathWindow;
  win->slots[kSlotMouseDown] = ClickRecordPathWindow;
  win->slots[kSlotClosed] = RecordPathWindowClosed;
  InvalidateRect(win->window, nullptr, FALSE);
}

int RecordPathWindowCommand(int flags) {
  // With bit 0x100 set the command answers 1 and opens nothing.
  if (flags & 0x100) return 1;
  OpenRecordPathWindow();
  return 0;
}
