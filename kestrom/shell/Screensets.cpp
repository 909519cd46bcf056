/*
 * Saves the arrangement of the open windows as records in the song's window table and rebuilds it
 * from them. Storing deletes the number's old records, then writes one per program window it knows
 * and a last one for the frame window. Recalling closes the windows, takes over the number and its
 * lock, places the frame and reopens the records from index 30 down to 0, falling back to default
 * windows when none opens. The number is kept both here and in the song, and the lock both here
 * and in the record of index 0, so changes go through SetCurrentScreenset, ApplyScreensetLock and
 * ToggleScreensetLock.
 */
#include "kestrom/shell/Screensets.h"

#include <algorithm>

#include <cstring>
#include <vector>

#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/song/SongBlock.h"

namespace {

int gCurrent = 1;
// A working copy of bit 0 of the Lock byte in the current screenset's record 0. ApplyScreensetLock
// reads it from there; StoreScreenset and ToggleScreensetLock write it back.
bool gLocked = false;
bool gRecalling = false;
// The first digit of an Alt pair, or -1 while none is waiting.
int gPendingDigit = -1;

struct ClassWordOf {
  int classNumber;
  uint16_t classWord;
};
constexpr ClassWordOf kClassWords[] = {
    {kArrangeClass, kArrangeClassWord}, {kTransportClass, kTransportClassWord}, {kKeyCommandsClass, 5}};

// Class word 5 is taken out first because the key commands window has its own opener, which needs
// no sequence.
WindowRec* DefaultOpen(uint16_t classWord, int32_t sequence) {
  if (classWord == 5) return OpenKeyCommandsWindow();
  for (const ClassWordOf& c : kClassWords)
    if (c.classWord == classWord) return OpenWindowByClass(classWord, sequence);
  return nullptr;  // a class this program does not have: the window is skipped
}

ScreensetOpenFunction gOpener = DefaultOpen;

// The size test comes first, so the type and all later fields are read only from an object long
// enough to hold them.
bool IsRecord(uint8_t* o) { return o && GetU16(o) >= kScreensetRecordSize && Get16(o + ScreensetField::Type) == 2; }

// Gives byte offsets into the window table, not pointers, so callers resolve each entry again when
// they use it. A negative number matches the records of every screenset; a null song gives an
// empty list.
std::vector<int32_t> RecordEntries(uint8_t* song, int number) {
  std::vector<int32_t> entries;
  if (!song) return entries;
  const int32_t size = TableSizeOf(song, kWindowTable);
  // Table entries are 4 bytes apart: the third entry has offset 8.
  for (int32_t n = 0; n < size; n += 4) {
    uint8_t* o = EntryObject(song, TableEntryAddress(song, kWindowTable, n));
    if (o == NullObject(song) || !IsRecord(o)) continue;
    if (number < 0 || Get16(o + ScreensetField::Number) == number) entries.push_back(n);
  }
  return entries;
}

// Returns a zeroed record with its size word set, or null when no slot or object is to be had. Its
// type is still 0, so RecordEntries does not see it until the caller puts 2 there.
uint8_t* NewRecord() {
  StructLock();
  uint8_t* slot = NewWindowRecordSlot();
  StructUnlock();
  if (!slot) return nullptr;
  uint8_t* song = CurrentSong();
  uint8_t* o = EntryObject(song, slot);
  if (o == NullObject(song)) return nullptr;
  std::memset(o + 2, 0, kScreensetRecordSize - 2);
  Put16(o, kScreensetRecordSize);
  return o;
}

void PutPlacement(uint8_t* o, const WindowPlacementRec& p) {
  Put16(o + ScreensetField::X, static_cast<uint16_t>(p.left));
  Put16(o + ScreensetField::Y, static_cast<uint16_t>(p.top));
  Put16(o + ScreensetField::Width, static_cast<uint16_t>(p.width));
  Put16(o + ScreensetField::Height, static_cast<uint16_t>(p.height));
  Put16(o + ScreensetField::MaxX, static_cast<uint16_t>(p.maxX));
  Put16(o + ScreensetField::MaxY, static_cast<uint16_t>(p.maxY));
  Put16(o + ScreensetField::MinX, static_cast<uint16_t>(p.minX));
  Put16(o + ScreensetField::MinY, static_cast<uint16_t>(p.minY));
  Put16(o + ScreensetField::ShowState, static_cast<uint16_t>(p.showState));
}

WindowPlacementRec GetPlacement(const uint8_t* o) {
  WindowPlacementRec p;
  p.left = Get16(o + ScreensetField::X);
  p.top = Get16(o + ScreensetField::Y);
  p.width = Get16(o + ScreensetField::Width);
  p.height = Get16(o + ScreensetField::Height);
  p.maxX = Get16(o + ScreensetField::MaxX);
  p.maxY = Get16(o + ScreensetField::MaxY);
  p.minX = Get16(o + ScreensetField::MinX);
  p.minY = Get16(o + ScreensetField::MinY);
  p.showState = Get16(o + ScreensetField::ShowState);
  return p;
}

// What a record keeps of a window's view, field by field: the sequence it
// shows, its scroll origin and offset, its scale and first track, and the
// zoom (at most 255).
namespace ViewStateField {
// With ViewState at 42 the fields lie at 46, 50, 54, 56 and 60. The offset is a 16-bit value
// between 32-bit ones, which is why the scale follows it after only two bytes.
enum : int {
  Sequence = ScreensetField::ViewState + 4,
  ScrollOrigin = ScreensetField::ViewState + 8,
  ScrollOffset = ScreensetField::ViewState + 12,
  TicksPerPixel = ScreensetField::ViewState + 14,
  FirstTrack = ScreensetField::ViewState + 18,
};
}  // namespace ViewStateField

void PutViewState(uint8_t* o, const WindowClassRec& view) {
  Put32(o + ViewStateField::Sequence, static_cast<uint32_t>(view.sequence));
  Put32(o + ViewStateField::ScrollOrigin, static_cast<uint32_t>(view.scrollOrigin));
  Put16(o + ViewStateField::ScrollOffset, static_cast<uint16_t>(view.scrollOffset));
  Put32(o + ViewStateField::TicksPerPixel, static_cast<uint32_t>(view.ticksPerPixel));
  Put16(o + ViewStateField::FirstTrack, static_cast<uint16_t>(view.firstTrack));
  Put16(o + ScreensetField::Zoom, static_cast<uint16_t>(std::clamp<int>(view.zoom, 0, 255)));
}

// The stored sequence is not applied here: RecallScreensetEntry hands it to the opener instead.
// Negative scroll offsets and track numbers become 0.
void ApplyViewState(const uint8_t* o, WindowClassRec* view) {
  view->scrollOrigin = Get32(o + ViewStateField::ScrollOrigin);
  view->scrollOffset = static_cast<int16_t>(std::max<int16_t>(0, Get16(o + ViewStateField::ScrollOffset)));
  // A record written without a view keeps the class's scale.
  if (const int32_t scale = Get32(o + ViewStateField::TicksPerPixel); scale > 0) view->ticksPerPixel = scale;
  view->firstTrack = static_cast<int16_t>(std::max<int16_t>(0, Get16(o + ViewStateField::FirstTrack)));
  view->zoom = static_cast<int16_t>(std::clamp<int>(Get16(o + ScreensetField::Zoom), 0, 255));
}

// The store-window step; false stops the visit.
bool StoreWindow(WindowRec* w, int number, int& counter) {
  // A null w stands for the frame window, which is stored under kFrameRecordClass.
  Handle doc = CurrentDocument();
  // Windows of another document are passed over without ending the visit. Windows without a
  // document count as part of the current arrangement.
  if (w && w->document && w->document != doc) return true;
  const uint16_t classWord = w ? WindowClassWord(w) : kFrameRecordClass;
  // A class missing from kClassWords has no word to reopen it by, so it gets no record and uses up
  // no index.
  if (!classWord) return true;
  uint8_t* o = NewRecord();
  if (!o) {
    AlertBox(1, "[1][Not enough Memory|to save window][EXIT]");
    return false;
  }
  Put16(o + ScreensetField::ClassWord, classWord);
  Put16(o + ScreensetField::Number, static_cast<uint16_t>(number));
  Put16(o + ScreensetField::Type, 2);
  o[ScreensetField::Complete] = 1;
  // The counter moves only once a record exists, so the indices run 0, 1, 2 without gaps.
  o[ScreensetField::Index] = static_cast<uint8_t>(counter++);
  Put16(o + ScreensetField::ViewState, classWord);
  // -1 means no sequence; PutViewState overwrites it when the window has a view.
  Put32(o + ScreensetField::ViewState + 4, static_cast<uint32_t>(-1));
  if (const WindowClassRec* view = w ? WindowView(w) : nullptr) PutViewState(o, *view);
  WindowPlacementRec p;
  GetWindowPlacementRec(w, &p);
  if (w && w->window) {
    // A program window's rectangle in its parent's coordinates.
    RECT r;
    GetWindowRect(w->window, &r);
    // GetWindowRect gives screen coordinates, while MoveWindow on recall takes a child's position
    // relative to its parent's client area. With that area starting at (100, 80), a child at (150,
    // 120) is stored as (50, 40); unmapped, it would move by the parent's position at each recall.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    if (GetWindowLong(w->window, GWL_STYLE) & WS_CHILD) MapWindowPoints(nullptr, GetParent(w->window), corners, 2);
    p.left = static_cast<int16_t>(corners[0].x);
    p.top = static_cast<int16_t>(corners[0].y);
    p.width = static_cast<int16_t>(corners[1].x - corners[0].x);
    p.height = static_cast<int16_t>(corners[1].y - corners[0].y);
  }
  PutPlacement(o, p);
  return true;
}

void RecallJob(intptr_t number, intptr_t, intptr_t) { RecallScreenset(static_cast<int>(number)); }

}  // namespace

ScreensetOpenFunction& ScreensetOpener() { return gOpener; }
bool ScreensetRecallInProgress() { return gRecalling; }
int CurrentScreenset() { return gCurrent; }
bool CurrentScreensetLocked() { return gLocked; }

uint16_t WindowClassWord(const WindowRec* w) {
  if (!w) return 0;
  for (const ClassWordOf& c : kClassWords)
    if (c.classNumber == w->classNumber) return c.classWord;
  return 0;
}

// Scans the whole table at each call. With index -1 it gives the first record in table order,
// which need not be the one with index 0.
uint8_t* FindScreensetRecord(uint8_t* song, int number, int index) {
  for (int32_t n : RecordEntries(song, number)) {
    uint8_t* o = EntryObject(song, TableEntryAddress(song, kWindowTable, n));
    if (index < 0 || o[ScreensetField::Index] == index) return o;
  }
  return nullptr;
}

int CountScreensetRecords(uint8_t* song, int number) { return static_cast<int>(RecordEntries(song, number).size()); }

// The offsets are gathered before the first deletion, so the scan does not run over entries that
// are being removed. A negative number deletes the records of all screensets.
void DeleteScreensetRecords(int number) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  StructLock();
  for (int32_t n : RecordEntries(song, number)) seqdelete(kWindowTable, n);
  StructUnlock();
}

// Numbers of 0 or less become 1. The menu shows the last digit only: screenset 12 appears as 2.
void SetCurrentScreenset(int number) {
  if (number <= 0) number = 1;
  gCurrent = number;
  if (uint8_t* song = CurrentSong()) Put16(song + kSongScreenset, static_cast<uint16_t>(number));
  if (FrameWindow()) SetMenuNumberTitle(FrameWindow(), gLocked, number % 10);
}

// Only record 0 carries the lock, and a screenset without records counts as unlocked.
bool ApplyScreensetLock(int number) {
  uint8_t* o = FindScreensetRecord(CurrentSong(), number, 0);
  const bool locked = o && (o[ScreensetField::Lock] & 1);
  const bool changed = locked != gLocked;
  gLocked = locked;
  return changed;
}

void StoreScreenset() {
  uint8_t* song = CurrentSong();
  if (!song || song[kScreensetInhibit]) return;
  // The song's own number wins; gCurrent serves only while the song holds 0 or less.
  const int n = Get16(song + kSongScreenset) > 0 ? Get16(song + kSongScreenset) : gCurrent;
  if (uint8_t* first = FindScreensetRecord(song, n, 0))
    first[ScreensetField::Lock] = static_cast<uint8_t>((first[ScreensetField::Lock] & ~1) | (gLocked ? 1 : 0));
  // A locked screenset keeps its records as they are; only its lock bit was refreshed above.
  if (gLocked) return;
  DeleteScreensetRecords(n);
  int counter = 0;
  std::vector<WindowRec*> windows;
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) windows.push_back(w);
  for (WindowRec* w : windows)
    if (!StoreWindow(w, n, counter)) return;
  // The frame comes last and so takes the highest index: after two stored windows it gets 2.
  StoreWindow(nullptr, n, counter);
}

// The store has to run under the old lock state. Locking then keeps the present windows, because
// flipping the flag first would make StoreScreenset return early; unlocking leaves the locked
// arrangement intact instead of overwriting it.
void ToggleScreensetLock() {
  StoreScreenset();
  gLocked = !gLocked;
  if (uint8_t* first = FindScreensetRecord(CurrentSong(), gCurrent, 0))
    first[ScreensetField::Lock] = static_cast<uint8_t>((first[ScreensetField::Lock] & ~1) | (gLocked ? 1 : 0));
  SetCurrentScreenset(gCurrent);
}

// Works on gCurrent, so the number must be set before. Returns 1 for a window opened, and 0 for a
// missing index, the frame's record or a class the opener does not know.
int RecallScreensetEntry(int index) {
  uint8_t* song = CurrentSong();
  uint8_t* o = FindScreensetRecord(song, gCurrent, index);
  if (!o) return 0;
  uint16_t classWord = GetU16(o + ScreensetField::ClassWord);
  if (classWord == kFrameRecordClass) return 0;
  if (o[ScreensetField::Complete] == 0) {
    // For example, a stored 0x38 is cut to 0x18, which is 24, and becomes 35.
    classWord &= 0x1F;
    if (classWord == 24) classWord = 35;
  }
  const WindowPlacementRec p = GetPlacement(o);
  const int32_t sequence = Get32(o + ScreensetField::ViewState + 4);
  WindowRec* w = gOpener ? gOpener(classWord, sequence) : nullptr;
  if (!w) return 0;
  if (WindowClassRec* view = WindowView(w)) {
    ApplyViewState(o, view);
    if (w->window) InvalidateRect(w->window, nullptr, FALSE);
  }
  // A record without a size leaves the window where its opener put it. The normal rectangle is set
  // first, then the maximized or minimized state on top of it.
  if (w->window && p.width > 0 && p.height > 0) {
    MoveWindow(w->window, p.left, p.top, p.width, p.height, TRUE);
    if (p.showState == SW_SHOWMAXIMIZED || p.showState == SW_SHOWMINIMIZED) SetWindowPlacementRec(w, &p);
  }
  return 1;
}

int32_t RecallScreenset(int number) {
  uint8_t* song = CurrentSong();
  if (!song) return 0;
  gRecalling = true;
  ScreensetLock() = true;
  UpdateQueue().clear();
  Handle doc = CurrentDocument();
  // The windows are listed before any is closed, because closing one while walking would pull the
  // chain from under NextProgramWindow.
  std::vector<WindowRec*> closing;
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (w->document == doc || !w->document) closing.push_back(w);
  for (WindowRec* w : closing) CloseProgramWindow(w);
  // The lock comes before the number, since SetCurrentScreenset passes gLocked on to the menu
  // title, and both come before the entries, which are looked up under gCurrent.
  ApplyScreensetLock(number);
  SetCurrentScreenset(number);
  if (uint8_t* frame = FindScreensetRecord(song, number, -1); frame) {
    // The frame gets its size in a pass of its own, before the program windows open inside it.
    for (int i = 0; i <= 30; ++i)
      if (uint8_t* r = FindScreensetRecord(song, number, i);
          r && GetU16(r + ScreensetField::ClassWord) == kFrameRecordClass) {
        const WindowPlacementRec p = GetPlacement(r);
        if (p.width > 0 && p.height > 0) SetWindowPlacementRec(nullptr, &p);
      }
  }
  int count = 0;
  // Opening in falling order makes index 0, the first window met when storing, the last one
  // opened.
  for (int i = 30; i >= 0; --i) count += RecallScreensetEntry(i);
  gRecalling = false;
  if (doc) MakeDocumentCurrent(doc);
  // Nothing was opened, so default windows stand in. Numbers 1 to 3 add the transport and report
  // 3; 4, 5, 6 and 8 report 1 if their editor opens; the others have no editor and report 0.
  if (count == 0) {
    if (number <= 3) {
      if (gOpener) gOpener(kTransportClassWord, -1);
      count = 3;
    }
    uint16_t editor = 0;
    switch (number) {
      case 1: editor = kArrangeClassWord; break;
      case 2: editor = 0x2081; break;
      case 3: editor = 0x7048; break;
      case 4: editor = 0x1015; break;
      case 5: editor = 0x7043; break;
      case 6: editor = 0x7042; break;
      case 8: editor = 0x2021; break;
      default: break;
    }
    if (editor && gOpener) {
      const int32_t root = Get32(CurrentSong() + SongField::RootFolder);
      if (gOpener(editor, root) && count == 0) count = 1;
    }
  }
  PostUpdateEx(281, nullptr, -1, nullptr, nullptr);
  ScreensetLock() = false;
  // The frame window takes the keyboard again (a reopened floating window
  // would have it otherwise).
  if (HWND frame = FrameWindow()) {
    SetActiveWindow(frame);
    SetFocus(frame);
  }
  return count & 0xFFFF;
}

void CopyScreensets(uint8_t* source, int from, int to) {
  uint8_t* song = CurrentSong();
  if (!song || !source) return;
  // The records are copied out before the deletion, because the source may be the current song and
  // from may equal to; otherwise nothing would be left to read.
  std::vector<std::vector<uint8_t>> copies;
  for (int i = 0; i <= 30; ++i)
    if (uint8_t* o = FindScreensetRecord(source, from, i))
      copies.emplace_back(o, o + kScreensetRecordSize);
  DeleteScreensetRecords(to);
  for (std::vector<uint8_t>& c : copies) {
    uint8_t* o = NewRecord();
    if (!o) return;
    // Copying starts at byte 2, as NewRecord has already set the size word.
    std::memcpy(o + 2, c.data() + 2, kScreensetRecordSize - 2);
    Put16(o + ScreensetField::Number, static_cast<uint16_t>(to));
  }
}

void PostRecallScreenset(int number) { PostJob(RecallJob, number, 0, 0); }

// The callback gets a pointer into the song's own record, so what it writes changes the screenset.
// The frame's record is left out even for class 0.
void ForEachScreensetWindow(uint16_t classWord, const std::function<void(uint8_t*)>& callback) {
  uint8_t* song = CurrentSong();
  for (int32_t n : RecordEntries(song, gCurrent)) {
    uint8_t* o = EntryObject(song, TableEntryAddress(song, kWindowTable, n));
    const uint16_t c = GetU16(o + ScreensetField::ClassWord);
    if (c == kFrameRecordClass) continue;
    if (classWord == 0 || c == classWord) callback(o);
  }
}

namespace {
bool gEditorInFront = false;
}

void RememberFrontWindow() { gEditorInFront = FrontView() != nullptr; }
bool EditorWasInFront() { return gEditorInFront; }

int ScreensetKeyHandler(int vk, int modifiers, bool keypad) {
  // Noted before the lookup, since a key command may bring another window to the front.
  RememberFrontWindow();
  if (KeyCommandLookup(vk, modifiers, keypad) == 0) return 0;
  if (keypad || vk < '0' || vk > '9') return -2;
  const int digit = vk - '0';
  int number = 0;
  if (modifiers == 0x10) {
    // Alt and two digits: the first is remembered, the second completes it.
    if (gPendingDigit < 0) {
      gPendingDigit = digit;
      return 0;
    }
    // Alt with 1 and then 2 gives 12. Alt with 0 twice gives 0, which is refused below with -2.
    number = gPendingDigit * 10 + digit;
    gPendingDigit = -1;
  } else if (modifiers == 0 && digit >= 1) {
    number = digit;
  } else if (modifiers == 4 && digit >= 1) {
    // Shift and a digit: recall that screenset, or copy the current
    // windows there.
    if (!CurrentSong()) return -2;
    const int answer = AlertFormat(
        1, "[1][Do you want to copy the current screenset to screenset %?][Cancel|Recall %|Copy to %]",
        {digit, digit, digit});
    if (answer == 2) {
      StoreScreenset();
      PostRecallScreenset(digit);
    } else if (answer == 3) {
      // The windows are stored under the old number first; then the number changes and the same
      // windows are stored again under the new one, without closing any.
      StoreScreenset();
      SetCurrentScreenset(digit);
      StoreScreenset();
    }
    return 0;
  } else {
    return -2;
  }
  if (!CurrentSong() || number <= 0) return -2;
  // The present windows must be stored before the recall job runs, since it closes them.
  StoreScreenset();
  PostRecallScreenset(number);
  return 0;
}
