/*
 * Opens, finds and closes the editor windows and holds the class table they are made from. Opening
 * goes from OpenWindowByClass, which settles the sequence and the style, to CreateEditorWindow,
 * which makes the window, installs the slot functions and gives it a copy of the class record as
 * its view. The slots pass events to the view's handler. EditorClosing writes the layout back to
 * the shared record before it deletes the view, so the next window of the class starts from it.
 * One-shot requests such as exact placement or the view filter are cleared by the call that uses
 * them.
 */
#include "kestrom/shell/EditorWindows.h"

#include <map>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EventListView.h"
#include "kestrom/editors/HyperWindow.h"
#include "kestrom/editors/MatrixWindow.h"
#include "kestrom/editors/MidiMixer.h"
#include "kestrom/editors/OnScreenKeyboard.h"
#include "kestrom/editors/ParamBoxView.h"
#include "kestrom/editors/TextWindow.h"
#include "kestrom/editors/TimeMachine.h"
#include "kestrom/editors/TransportWindow.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/FieldInput.h"
#include "kestrom/shell/FloatingWindow.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/PageLayout.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/Screensets.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/song/SongName.h"

namespace {

// The start values of one class. Its number is the index in gTable; MakeTable copies the rest into
// the class record.
struct ClassTemplate {
  int classNumber;
  uint16_t classWord;
  int x, y, width, height;
  const char* title;
  ClassHandler handler;
  int32_t viewFlags;
};

constexpr int32_t kKeepGeometry = kViewRememberGeometry | kViewKeepWidth | kViewKeepHeight;

// The 21 classes of the program (class 7, the window of a mapped
// instrument, has no view of its own yet). The sequence editors whose content is not
// built yet show their parameter box; the other classes open with an empty
// view.
const ClassTemplate kTemplates[] = {
    {1, 0x2081, 20, 30, 488, 320, "", EventListClassHandler, kKeepGeometry},
    {2, 0x7042, 10, 40, 900, 500, "", MatrixClassHandler, kKeepGeometry},
    {3, 0x7043, 20, 60, 640, 350, "", HyperClassHandler, kKeepGeometry},
    {4, 0x0004, 400, 200, 180, 220, "", nullptr, kKeepGeometry},
    {5, 0x0005, 20, 60, 600, 400, "Key Commands", nullptr, kKeepGeometry},
    {7, 0x0007, 30, 60, 400, 300, "", nullptr, kKeepGeometry},
    {8, 0x7048, 50, 30, 540, 240, "", SequenceEditorClassHandler, kKeepGeometry},
    {9, kArrangeClassWord, 10, 44, 800, 440, "", ArrangeClassHandler, kKeepGeometry},
    {10, kTransportClassWord, 5, 560, 250, 75, "", TransportClassHandler, kViewRememberGeometry},
    {11, 0x208B, 20, 270, 520, 300, "Tempo List", EventListClassHandler, kKeepGeometry},
    {13, 0x000D, 60, 70, 230, 40, "", nullptr, kKeepGeometry},
    {14, 0x000E, 30, 130, 630, 176, "Time Machine", TimeMachineClassHandler, kKeepGeometry},
    {21, 0x1015, 50, 60, 558, 360, "", AudioWindowClassHandler, kKeepGeometry},
    {22, 0x1056, 20, 60, 600, 384, "", nullptr, kKeepGeometry},
    {25, 0x7059, 20, 60, 640, 350, "", HyperClassHandler, kKeepGeometry},
    {28, 0x009C, 20, 60, 400, 400, "", TextWindowClassHandler, kKeepGeometry},
    {30, 0x001E, 10, 30, 600, 300, "WAVEPLAYER", nullptr, kKeepGeometry},
    {31, 0x001F, 60, 60, 429, 46, "Keyboard", KeyboardClassHandler, kKeepGeometry},
    {33, 0x2021, 10, 40, 1010, 550, "", MixerClassHandler, kKeepGeometry},
    {34, 0x0022, 20, 270, 488, 300, "", EventListClassHandler, kKeepGeometry},
    {35, 0x0023, 20, 60, 100, 100, "", nullptr, kKeepGeometry},
};

// Indexed by class number. A number without a template stays null, so lookups must test for it.
// The entries point into gRecords, which never moves.
WindowClassRec* gTable[kWindowClassCount] = {};
WindowClassRec gRecords[std::size(kTemplates)];
bool gTableMade = false;
// The number of 8-pixel steps by which the next non-floating window is shifted. Opening one adds a
// step, and a close that saves the geometry takes one off.
int gCascade = 0;
bool gScreensetRecall = false;
bool gFloatingRequest = false;
bool gExactPlacement = false;
bool gDropRuler = false;
// The default test answers no, so class 22 does not open until another function is installed
// through SampleRegionValid.
bool NoSampleRegion() { return false; }
bool (*gSampleRegionValid)() = NoSampleRegion;

// The window's object list: the list header whose child is the window's
// copy of its class record.
struct EditorViewList {
  ObjectRec header;
  // ListOf steps back from this member to the list, so a window's mainView must point here and
  // nowhere else.
  WindowClassRec view;
};

// Fills only the fields named here; others, such as byte107 or instance, keep their values when
// the table is made again.
void MakeTable() {
  if (gTableMade) return;
  for (size_t i = 0; i < std::size(kTemplates); ++i) {
    const ClassTemplate& t = kTemplates[i];
    WindowClassRec& r = gRecords[i];
    r.object.flags = 0xC4;
    r.object.x = static_cast<int16_t>(t.x);
    r.object.y = static_cast<int16_t>(t.y);
    r.object.width = static_cast<int16_t>(t.width);
    r.object.height = static_cast<int16_t>(t.height);
    r.classWord = t.classWord;
    r.title = t.title;
    r.handler = t.handler;
    r.viewFlags = t.viewFlags;
    if (t.classNumber == kArrangeClass) {
      // The arrange window's view: root folder, Pointer and Pencil, grid on
      // and the in-window transport hidden, MidiOut on; the matrix kind's
      // second set of scroll, zoom and column values.
      r.sequence = kRootFolder;
      EditorFields& e = r.editor;
      e.columnWidth = 202;
      e.rulerHeight = 34;
      e.paramWidth = 96;
      e.headerHeight = -1;
      e.hZoom = 12;
      e.vZoom = 14;
      e.leftTool = 0;
      e.rightTool = 14;
      e.listMode = 0x84;
      e.viewFlags = kMidiOut;
      e.otherVScroll = 256;
      e.otherVZoom = 10;
      e.otherParamWidth = 32;
      e.otherColumnWidth = 50;
    } else if (t.classNumber == 1 || t.classNumber == 11 || t.classNumber == 34) {
      // The lists hide the events' data rows.
      r.editor.hideDataRows = 1;
    } else if (t.classNumber == 2 || t.classNumber == 3) {
      // A matrix or hyper window shown as an arrange gets these.
      EditorFields& e = r.editor;
      e.otherVScroll = 0;
      e.otherVZoom = 13;
      e.otherParamWidth = 96;
      e.otherColumnWidth = 152;
    }
    gTable[t.classNumber] = &r;
  }
  gTableMade = true;
}

bool IsFolder(int32_t sequence) {
  uint8_t* s = GetSeq(sequence);
  return s && CurrentSong() && s != NullObject(CurrentSong()) && (s[SeqField::FolderFlags] & kFolderBit);
}

int32_t RootFolder() {
  uint8_t* song = CurrentSong();
  return song ? kRootFolder : -1;
}

// The name of a sequence (trailing blanks removed).
std::string SeqName(int32_t sequence) {
  uint8_t* song = CurrentSong();
  uint8_t* s = song ? GetSeq(sequence) : nullptr;
  if (!s || s == NullObject(song)) return {};
  const char* name = reinterpret_cast<const char*>(s + SeqField::Name);
  std::string t(name, strnlen(name, kSeqNameLength));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// The title of a window that shows a sequence: the name of the sequence
// (the song's name when it has none) and the window kind, so that the
// window list names the window and the song items name the song.
std::string BuiltTitle(const WindowClassRec* record, int32_t sequence) {
  // A sequence named "Bass" in a matrix window gives "Bass Matrix"; a negative number takes the
  // name of the root folder.
  std::string title = SeqName(sequence < 0 ? RootFolder() : sequence);
  if (title.empty())
    if (Handle doc = CurrentDocument()) title = Doc(doc)->fileSpec.name;
  switch (record->classWord & kClassNumberMask) {
    case kArrangeClass: title += " Arrange"; break;
    case 1:
    case 11:
    case 34: title += " Event List"; break;
    case 2: title += " Matrix"; break;
    case 3:
    case 25: title += " Hyper Edit"; break;
    case 8: title += " Score"; break;
    case 33: title += " MIDI Mixer"; break;
    default: break;
  }
  return title;
}

// The view is kept as the window's main view; the object tree walks of the
// framework never see it, as it holds no objects for them.
EditorViewList* ListOf(WindowRec* w) {
  // Null for a null window, before CreateEditorWindow attaches the view and after EditorClosing
  // has cleared it. The slot functions that use the view test for this.
  if (!w || !w->objects.mainView) return nullptr;
  auto* bytes = static_cast<char*>(w->objects.mainView) - offsetof(EditorViewList, view);
  return reinterpret_cast<EditorViewList*>(bytes);
}

// ---- Standard slots -----------------------------------------------------------------

int32_t MayClose(intptr_t, intptr_t, intptr_t) { return 1; }

int32_t Activated(intptr_t, intptr_t, intptr_t) {
  // An activation for a window that is not the active child must not switch the current document.
  if (WindowRec* w = CurrentWindow(); w && w == ActiveChildWindow()) MakeDocumentCurrent(CurrentDocument());
  return 0;
}

int32_t EditorClosing(intptr_t, intptr_t, intptr_t) {
  WindowRec* w = CurrentWindow();
  EditorViewList* list = ListOf(w);
  if (!list) return 0;
  CloseInlineEdit();
  WindowClassRec* view = &list->view;
  // The saving below runs between kReasonGotView and kReasonLostView, so the handler has seen the
  // view and its window before the geometry is read.
  if ((view->viewFlags & kViewAdjustRect) && view->handler) view->handler(kReasonGotView, view, w, 0);
  if (IsFloatingWindow(w)) FloatingWindowClosed(w);
  // A floating event list came from its own template: the event list's
  // class keeps its geometry.
  if (!(view->byte107 & 0x04)) RememberClassGeometry(view, w);
  if ((view->viewFlags & kViewAdjustRect) && view->handler) view->handler(kReasonLostView, view, w, 0);
  // Cleared before the delete, so that ListOf and WindowView answer null for this window instead
  // of a freed view.
  w->objects.mainView = nullptr;
  delete list;
  return 0;
}

int32_t Resized(intptr_t kind, intptr_t, intptr_t) {
  WindowRec* w = CurrentWindow();
  EditorViewList* list = ListOf(w);
  if (!list) return 0;
  RECT r;
  GetClientRect(w->window, &r);
  // Wheel takes its page height from the size recorded here.
  list->view.object.width = static_cast<int16_t>(r.right);
  list->view.object.height = static_cast<int16_t>(r.bottom);
  if (kind == 2) InvalidateRect(w->window, nullptr, FALSE);
  return 0;
}

int32_t Clicked(intptr_t x, intptr_t y, intptr_t clicks) {
  WindowRec* w = CurrentWindow();
  EditorViewList* list = ListOf(w);
  CloseInlineEdit();
  if (!list || !list->view.handler) return 0;
  // x goes into the low 16 bits and y into the next 16: (5, 3) becomes 0x30005. The uint16_t casts
  // keep the sign bits of a negative x out of the y half.
  const intptr_t packed = (static_cast<intptr_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
  (void)clicks;
  // A view's buttons tell a click from a hold by the time since this press
  // (HeldDown), not since an earlier one.
  StampClickTime();
  return list->view.handler(kReasonClick, &list->view, w, packed);
}

int32_t EditorKey(intptr_t key, intptr_t, intptr_t) {
  // An open edit keeps its keys; otherwise the value fields of the window
  // may take the key, and what they leave goes on to the key commands.
  if (InlineEdit().edit) return 1;
  WindowRec* w = CurrentWindow();
  if (!w) return 1;
  // Remembered to tell afterwards whether the key changed the document; in that case the periodic
  // work below is left out.
  const Handle document = CurrentDocument();
  // Set before FieldKey, so that the port holds this window's objects when the key is handled.
  ThePort().objectList = w->objects.objectList;
  RememberFrontWindow();
  const int used = FieldKey(static_cast<int>(key));
  if (CurrentDocument() == document) {
    // A key that switched windows runs the idle tasks; while keys repeat
    // only a full queue is dispatched, so that the editors keep up.
    if (CurrentWindow() != w) {
      IdleTasks();
    } else if (KeysRepeating()) {
      updates::CompactUpdateQueue();
      updates::FlushUpdates();
    } else {
      RunPeriodicStep();
    }
  }
  // A result of -2 from FieldKey becomes 1, the same answer as for an open edit; other results
  // become 0.
  return used == -2 ? 1 : 0;
}

int32_t Draw(intptr_t, intptr_t, intptr_t) {
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  EditorViewList* list = ListOf(w);
  if (list && list->view.handler) return list->view.handler(kReasonDraw, &list->view, w, 0);
  RECT r;
  GetClientRect(w->window, &r);
  NormalBackColor();
  EraseRect(0, 0, r.right, r.bottom);
  return 0;
}

int32_t Idle(intptr_t, intptr_t, intptr_t) {
  WindowRec* w = CurrentWindow();
  EditorViewList* list = ListOf(w);
  if (list && list->view.handler) list->view.handler(kReasonIdle, &list->view, w, 0);
  return 0;
}

int32_t Wheel(intptr_t delta, intptr_t lines, intptr_t) {
  WindowRec* w = CurrentWindow();
  EditorViewList* list = ListOf(w);
  if (!list) return 0;
  WindowClassRec& v = list->view;
  const int size = std::max<int>(16, v.object.height);
  int step = size;
  if (lines > 0) step = 16 * std::clamp<int>(static_cast<int>(lines), 1, std::max(1, size / 16 - 1));
  // One wheel notch is 120: a delta of -120 with a step of 48 gives +48 and scrolls down.
  const int amount = static_cast<int>(-delta * step / 120);
  const int before = v.scrollOffset;
  v.scrollOffset = static_cast<int16_t>(std::max(0, v.scrollOffset + amount));
  if (v.scrollOffset != before) InvalidateRect(w->window, nullptr, FALSE);
  return 0;
}

void InstallSlots(WindowRec* w) {
  w->slots[kSlotCloseQuery] = MayClose;
  w->slots[kSlotClosed] = EditorClosing;
  w->slots[kSlotActivate] = Activated;
  w->slots[kSlotResize] = Resized;
  w->slots[kSlotMouseDown] = Clicked;
  w->slots[kSlotKey] = EditorKey;
  w->slots[kSlotDraw] = Draw;
  w->slots[kSlotIdle] = Idle;
  w->slots[kSlotWheel] = Wheel;
}

}  // namespace

int& CascadeCount() { return gCascade; }
bool& ScreensetRecall() { return gScreensetRecall; }
bool& FloatingWindowRequest() { return gFloatingRequest; }
bool& ExactPlacementRequest() { return gExactPlacement; }
bool& DropRulerRequest() { return gDropRuler; }
bool (*&SampleRegionValid())() { return gSampleRegionValid; }

namespace test {
// Runs MakeTable again over the existing records; kestrom::test::ResetWindowClasses also clears
// the fields that MakeTable leaves alone.
void RebuildWindowClasses() {
  gTableMade = false;
  MakeTable();
}
}  // namespace test

// Returns the shared record itself, so a change to it reaches later windows of the class. Each
// successful lookup counts as a new window in instance; a caller that opens nothing must take one
// off, as RememberClassGeometry does.
WindowClassRec* GetWindowClass(uint16_t classWord) {
  MakeTable();
  const int n = classWord & kClassNumberMask;
  if (n >= kWindowClassCount || !gTable[n]) return nullptr;
  ++gTable[n]->instance;
  return gTable[n];
}

// The floating event list: the event list's class made from its own
// template (47 cells wide and high at font 1, without the
// scroll and size flags), the class record restored afterwards; the
// sequence's selected event is announced.
WindowRec* OpenFloatingEventList(WindowClassRec* record, int32_t sequence) {
  // What is changed on the record below, and what CreateEditorWindow writes to it, is undone from
  // this copy. The window's view was copied before that and keeps the changes.
  const WindowClassRec saved = *record;
  int cell = 0, height = 0, ascent = 0;
  TextFontMeasure(1, &cell, &height, &ascent);
  cell = std::max(1, cell);
  // A cell of 7 gives 329 + 8 = 337 wide and 329 + 18 = 347 high; both sides use the cell width.
  record->object.width = static_cast<int16_t>(47 * cell + 8);
  record->object.height = static_cast<int16_t>(47 * cell + 18);
  record->viewFlags &= ~0x47F;
  // This bit travels into the view: EditorClosing and RememberClassGeometry use it to leave the
  // class's geometry alone, and OpenOrRaiseWindow passes such a view over without flag 0x40.
  record->byte107 |= 0x04;
  gFloatingRequest = true;
  WindowRec* w = CreateEditorWindow(record, record->title, 1, record->object.x, record->object.y, 0x1F0800, sequence);
  gFloatingRequest = false;
  *record = saved;
  if (w) {
    uint8_t* seq = GetSeq(sequence);
    // The first selected event, or null if there is none; the update is posted either way.
    uint8_t* selected = nullptr;
    if (seq && seq != NullObject(CurrentSong()))
      for (uint8_t* e = FirstHead(ObjectEvents(seq)); e && !selected; e = NextEvent(e))
        if (IsSelected(e)) selected = e;
    PostUpdateEx(1075, nullptr, sequence, selected, nullptr);
  }
  return w;
}

WindowRec* OpenWindowByClass(uint16_t classWord, int32_t sequence) {
  WindowClassRec* record = GetWindowClass(classWord);
  if (!record) {
    AlertBox(1, "[1][Sorry|Window not available][OK]");
    return nullptr;
  }
  const int n = record->classWord & kClassNumberMask;
  if (record->classWord & kShowsSequence) {
    if (!CurrentSong()) return nullptr;
    if (sequence < 0) sequence = RootFolder();
  }
  uint32_t style = 0x20080008;
  uint8_t* seq = sequence >= 0 && CurrentSong() ? GetSeq(sequence) : nullptr;
  switch (n) {
    case 1:
    case 2: {
      if (IsFolder(sequence)) {
        // The selected launch in the folder carries the number of its sequence as 16 bits at
        // offset 12; that sequence is opened in place of the folder.
        uint8_t* launch = seq ? FindSelectedSeqLaunch(ObjectEvents(seq)) : nullptr;
        const int32_t inner = launch ? GetU16(launch + 12) : -1;
        // A matrix does not accept a launch that leads to another folder, an event list does.
        if (!launch || (n == 2 && IsFolder(inner))) {
          AlertBox(1, n == 1 ? "[3][Nothing selected to open|an Event Editor Window!|Please select or create|a "
                               "sequence.][CANCEL]"
                             : "[3][Nothing selected to open|a MATRIX-Window!|Please select or create|a "
                               "sequence.][CANCEL]");
          return nullptr;
        }
        sequence = inner;
      }
      if (n == 2) record->subViewKind = 0x7042;
      if (n == 1 && ((record->byte107 & 0x04) || gFloatingRequest)) return OpenFloatingEventList(record, sequence);
      break;
    }
    case 3: {
      if (IsFolder(sequence)) {
        uint8_t* launch = seq ? FindSelectedSeqLaunch(ObjectEvents(seq)) : nullptr;
        if (!launch || IsFolder(GetU16(launch + 12))) return nullptr;
        sequence = GetU16(launch + 12);
      }
      record->subViewKind = 0x7043;
      break;
    }
    case 4: sequence = kRootFolder, style = 0x20070000; break;
    case 7: {
      // A mapped instrument's window: titled by the instrument (type 5, 20
      // or 21), or " Mapped Instrument" for none.
      static std::string title;
      if (sequence < 0) {
        title = " Mapped Instrument";
      } else {
        // For this class the number names an environment object, not a sequence.
        uint8_t* object = CurrentSong() ? GetEnvObject(sequence) : nullptr;
        const int type = object ? object[EnvField::Type] : -1;
        if (type != 5 && type != 20 && type != 21) return nullptr;
        title = GetObjectName(object);
      }
      // The class record is shared, so the instrument's title is lent to it for this call and then
      // taken back.
      const char* saved = record->title;
      record->title = title.c_str();
      WindowRec* w = CreateEditorWindow(record, record->title, n, record->object.x, record->object.y, 0x20080008, sequence);
      record->title = saved;
      return w;
    }
    case kArrangeClass:
      // A sequence that is no folder shows its parent folder.
      if (sequence >= 0 && !IsFolder(sequence)) {
        // FoundParent gives the result of the FindParentLaunch just before it, so no other search
        // may come between. When no parent turns up, or it is no folder, the root folder is shown.
        if (FindParentLaunch(sequence)) sequence = FoundParent();
        if (!IsFolder(sequence)) sequence = RootFolder();
      }
      break;
    // Bit 0x100000 in this style word makes CreateEditorWindow treat the window as floating: it
    // takes no part in the cascade and is moved onto the screen.
    case kTransportClass: sequence = kRootFolder, style = 0x805F0808; break;
    case 11: style = 0x20880008; break;
    case 13: style = record->byte118 ? 0x20070000 : 0xA0170800; break;
    case 22:
      if (!gSampleRegionValid || !gSampleRegionValid()) return nullptr;
      break;
    case 28: record->byte118 &= static_cast<uint8_t>(~1); break;
    case 30: {
      // The wave player's key map is of a wave player object (type 21),
      // titled with its name.
      uint8_t* object = sequence >= 0 && CurrentSong() ? GetEnvObject(sequence) : nullptr;
      if (!object || object[EnvField::Type] != 21) return nullptr;
      std::string name = GetObjectName(object);
      name.erase(0, name.find_first_not_of(' '));
      static std::string title;
      title = name;
      const char* saved = record->title;
      record->title = title.c_str();
      WindowRec* w = CreateEditorWindow(record, record->title, n, record->object.x, record->object.y, style, sequence);
      record->title = saved;
      return w;
    }
    case 31: style = 0x20170800; break;
    case 35: style = 0x200F0000; break;
    default: break;
  }
  // Both variants contain bit 0x100000, so the window floats; the view flags 0x10 and 0x100 decide
  // about the two style bits added after it.
  if ((record->byte107 & 0x40) || gFloatingRequest) {
    style |= (record->viewFlags & kViewKeepHeight) ? 0x180800 : 0x1C0800;
    if (!(record->viewFlags & 0x10)) style |= 0x10000;
    if (!(record->viewFlags & 0x100)) style |= 0x20000;
  }
  return CreateEditorWindow(record, record->title, n, record->object.x, record->object.y, style, sequence);
}

void MoveRectOntoScreen(RECT* r) {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const RECT monitors{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  auto inside = [&](const RECT& area) {
    return r->left >= area.left && r->top >= area.top && r->right <= area.right && r->bottom <= area.bottom;
  };
  // A window wholly within the work area or the joint area of the monitors stays where it is. The
  // second test is skipped when the virtual screen has no width.
  if (inside(work) || (monitors.right > monitors.left && inside(monitors))) return;
  // The bottom and right edges into the work area, then the top and left
  // (a window larger than the area is shortened there).
  if (r->bottom > work.bottom) OffsetRect(r, 0, work.bottom - r->bottom);
  if (r->right > work.right) OffsetRect(r, work.right - r->right, 0);
  // With a work area from 0 to 1040, a window at 0 .. 1500 has just been moved to -460 .. 1040;
  // now its top goes to 0 and its bottom is cut to 1040. A window at -50 .. 350 moves to 0 .. 400
  // uncut.
  if (r->top < work.top) {
    const int h = r->bottom - r->top;
    r->top = work.top;
    r->bottom = std::min<LONG>(work.bottom, work.top + h);
  }
  if (r->left < work.left) {
    const int w = r->right - r->left;
    r->left = work.left;
    r->right = std::min<LONG>(work.right, work.left + w);
  }
}

WindowRec* CreateEditorWindow(WindowClassRec* record, const char* title, int classNumber, int x, int y,
                              uint32_t style, int32_t sequence) {
  if (!record) return nullptr;
  CloseInlineEdit();
  if (sequence < 0 && CurrentSong()) sequence = RootFolder();
  char text[256] = {0};
  if (title && *title) {
    // The buffer starts as zeros and one byte less than its size is copied, so a long title is cut
    // but still ends in a zero.
    std::strncpy(text, ResolveText(title) ? ResolveText(title) : title, sizeof text - 1);
  } else if (record->classWord & kShowsSequence) {
    std::strncpy(text, BuiltTitle(record, sequence).c_str(), sizeof text - 1);
  } else if (record->classWord == kAudioWindowClassWord) {
    std::strncpy(text, AudioWindowTitle().c_str(), sizeof text - 1);
  }
  // Must come before the window exists, or the search would find the window's own title taken.
  if (text[0]) MakeWindowTitleUnique(text, sizeof text);
  const bool floating = (style & 0x100000) != 0;
  if (!gExactPlacement && !floating) {
    // Each new window is stepped right and down from the one before: with gCascade at 2, x 20
    // becomes 36.
    x += 8 * gCascade;
    y += 8 * gCascade;
  }
  RECT rect{x, y, x + record->object.width, y + record->object.height};
  if (style & 0x2100000) MoveRectOntoScreen(&rect);
  // The handler may change the rect through the pointer. There is no window yet, so it gets null
  // for it.
  if ((record->viewFlags & kViewAdjustRect) && record->handler)
    record->handler(kReasonAdjustRect, record, nullptr, reinterpret_cast<intptr_t>(&rect));
  // A one-shot request drops the horizontal ruler: the view scrolls by the
  // height it gave up, and a window tall enough loses the ruler's width.
  if (gDropRuler && (record->viewFlags & 8)) {
    const int height = rect.bottom - rect.top;
    // A record height of 300 and a rect that the handler shortened to 280 scroll the view by 20.
    record->scrollOffset = static_cast<int16_t>(record->scrollOffset + std::max(0, record->object.height - height));
    if ((record->viewFlags & 0x1000) && height >= record->rulerLimit) {
      record->viewFlags &= ~8;
      rect.right -= kRulerWidth;
    }
  }
  // Cleared even if no ruler was dropped, so that the request cannot reach a later window.
  gDropRuler = false;
  // The style word is the platform's window flags word.
  WindowRec* w = CreateProgramWindow(style, &rect, text, classNumber, 0, 0);
  gExactPlacement = false;
  if (!w) {
    gFloatingRequest = false;
    return nullptr;
  }
  if (!floating) ++gCascade;
  InstallSlots(w);
  // The window's view: a copy of the class record.
  if (record->sequence != sequence && record->classWord != 0 && record->classWord != 0x7042) {
    record->scrollOrigin = 0;
    record->scrollOffset = 0;
  }
  record->sequence = sequence;
  auto* list = new EditorViewList;
  list->header.flags = kView;
  list->header.child = &list->view;
  // The view takes over the record as changed above. From here on the two differ until
  // RememberClassGeometry writes the layout back.
  list->view = *record;
  // The view's origin is relative to its window, while the record's places the window.
  list->view.object.x = list->view.object.y = 0;
  list->view.viewFlags &= ~1;
  RECT client;
  GetClientRect(w->window, &client);
  list->view.object.width = static_cast<int16_t>(client.right);
  list->view.object.height = static_cast<int16_t>(client.bottom);
  // Marks the view as floating; RememberClassGeometry strips the bit again, so that the class does
  // not inherit it.
  if (gFloatingRequest) list->view.byte107 |= 0x40;
  w->objects.mainView = &list->view;
  w->maxWidth = 9999;
  // Of the styles set in OpenWindowByClass, that of class 11, 0x20880008, has this bit and so the
  // lower limit.
  w->maxHeight = (style & 0x800000) ? 488 : 9999;
  gFloatingRequest = false;
  InvalidateRect(w->window, nullptr, FALSE);
  return w;
}

namespace {
// The one-call filter on byte 107 of the views OpenOrRaiseWindow looks at.
struct ViewFilter {
  bool set = false;
  uint8_t mask = 0, value = 0;
};
ViewFilter gViewFilter;
int16_t gOpeningReason = 0;
}  // namespace

// To find a floating event list, pass 0x04 as mask and value here and flag 0x40 to
// OpenOrRaiseWindow, which otherwise skips such views.
void SetOpenViewFilter(uint8_t mask, uint8_t value) { gViewFilter = ViewFilter{true, mask, value}; }

void SetOpeningReason(int16_t reason) { gOpeningReason = reason; }

WindowRec* OpenOrRaiseWindow(int classNumber, int32_t sequence, uint32_t flags) {
  // Filter and reason are taken and cleared before any return, so they reach this call alone, even
  // when the class number is not valid.
  const ViewFilter filter = gViewFilter;
  gViewFilter = ViewFilter{};
  const int16_t reason = gOpeningReason;
  gOpeningReason = 0;
  MakeTable();
  if (classNumber < 0 || classNumber >= kWindowClassCount || !gTable[classNumber]) return nullptr;
  DrawingContext saved;
  SaveDrawingContext(&saved);
  const uint16_t word = gTable[classNumber]->classWord;
  const Handle doc = CurrentDocument();
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) {
    WindowClassRec* v = WindowView(w);
    if (!v || v->classWord != word) continue;
    // Flag 0x100 takes in the windows of other documents; 0x10 together with 0x80 insists on the
    // given sequence.
    if (!(flags & 0x100) && w->document != doc) continue;
    if ((flags & 0x10) && (flags & 0x80) && v->sequence != sequence) continue;
    if (filter.set && (v->byte107 & filter.mask) != filter.value) continue;
    // The sub-kind bits of byte 109, unless the caller names the window.
    const bool named = (flags & 0x10) || ((flags & 0x80) && v->sequence == sequence) ||
                       ((flags & 0x400) && v->word126 == static_cast<int16_t>(sequence));
    // With flag 2 an unnamed window needs one of the bits 0x06 in byte109, with 0x200 the bit
    // 0x01.
    if (!named && (flags & 2) && !(v->byte109 & 0x06)) continue;
    if (!named && (flags & 0x200) && !(v->byte109 & 0x01)) continue;
    if ((v->byte107 & 0x04) && !(flags & 0x40)) continue;
    bool front = false;
    if (flags & 1) {
      SelectProgramWindow(w);
      front = FrontProgramWindow((w->flags & kWinFloating) != 0) == w;
    }
    // Flag 0x10 closes the window found, unless flag 1 has just brought it to the front.
    if (!front && (flags & 0x10)) CloseCurrentWindowLater(w);
    RestoreDrawingContext(&saved);
    return w;
  }
  if (flags & 4) {
    if (flags & 8) {
      // The opening animation from the current field to the corner.
      const PortState& p = ThePort();
      ZoomRect(Rect4{p.fieldX, p.fieldY, p.objectWidth, p.objectHeight}, Rect4{10, 10, 10, 10}, 2);
    }
    // With 0x400 the number was compared with word126 and is no sequence, so the new window gets
    // -1.
    WindowRec* opened = OpenWindowByClass(word, (flags & 0x400) ? -1 : sequence);
    if (WindowClassRec* v = opened ? WindowView(opened) : nullptr) {
      v->openingReason = reason;
      if (word == 0x1010 && !(flags & 0x400)) v->word126 = 999;
    }
  }
  RestoreDrawingContext(&saved);
  // A window opened here is not returned: null says that no existing window matched.
  return nullptr;
}

int32_t CallInFrontWindow(int32_t classWord, int32_t (*function)(WindowClassRec* view)) {
  WindowClassRec* v = FrontView();
  if (!v || (classWord != -1 && v->classWord != classWord)) {
    AlertBox(1, "[1][Wrong type of topped window!][Cancel]");
    return 0;
  }
  return function ? function(v) : 0;
}

WindowClassRec* WindowView(WindowRec* window) {
  EditorViewList* list = ListOf(window);
  if (!list) return nullptr;
  // CreateEditorWindow sets the kView mark; a list without it counts as no view.
  return (list->header.flags & 0xFF) == kView ? &list->view : nullptr;
}

WindowClassRec* CurrentView() { return WindowView(CurrentWindow()); }
WindowClassRec* FrontView() { return WindowView(FrontProgramWindow(false)); }

int32_t GetWindowSeqNumber(const WindowClassRec* view) {
  return view && (view->classWord & kShowsSequence) ? view->sequence : -1;
}

void MakeWindowTitleUnique(char* title, int size) {
  // Trailing blanks are removed in the caller's buffer, even when the title is free.
  int n = static_cast<int>(strnlen(title, static_cast<size_t>(size - 1)));
  while (n > 0 && title[n - 1] == ' ') title[--n] = 0;
  const std::string base(title, static_cast<size_t>(n));
  auto taken = [&](const char* t) {
    char other[256];
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) {
      GetWindowTitle(w, other);
      other[255] = 0;
      if (std::strcmp(other, t) == 0) return true;
    }
    return false;
  };
  for (int k = 1; taken(title) && k < 1000; ++k) {
    // Each try starts from the trimmed base: "Bass Matrix" becomes "Bass Matrix:1", then "Bass
    // Matrix:2", not "Bass Matrix:1:2".
    const std::string next = base + ":" + std::to_string(k);
    std::strncpy(title, next.c_str(), static_cast<size_t>(size - 1));
    title[size - 1] = 0;
  }
}

void RememberClassGeometry(WindowClassRec* view, WindowRec* window) {
  if (!view || !window || !(view->viewFlags & kViewRememberGeometry)) return;
  // Closing with Shift held leaves the class record as it was.
  if (GetKeyState(VK_SHIFT) < 0) return;
  if (view->classWord == kArrangeClassWord && view->subViewKind != 0) return;
  if (gScreensetRecall) return;
  if (view->classWord == 0x2081 && (view->byte107 & 0x04)) return;
  WindowClassRec* record = GetWindowClass(view->classWord);
  if (!record) return;
  --record->instance;  // the lookup here is no new window
  // Kept because the view's size is written first and then taken back for class 13 and for views
  // without kViewKeepWidth.
  const int16_t oldWidth = record->object.width, oldHeight = record->object.height;
  record->scrollOrigin = view->scrollOrigin;
  record->scrollOffset = view->scrollOffset;
  record->sequence = view->sequence;
  record->zoom = view->zoom;
  record->rowHeight = view->rowHeight;
  record->listWidth = view->listWidth;
  record->ticksPerPixel = view->ticksPerPixel;
  // The layout of an editor's view: its zoom steps and its column, ruler
  // and parameter widths (its tools and switches are the window's own).
  record->editor.hZoom = view->editor.hZoom;
  record->editor.vZoom = view->editor.vZoom;
  record->editor.columnWidth = view->editor.columnWidth;
  record->editor.rulerHeight = view->editor.rulerHeight;
  record->editor.paramWidth = view->editor.paramWidth;
  record->byte107 = static_cast<uint8_t>(view->byte107 & ~0x40);
  if (view->classWord == 10) record->word126 = static_cast<int16_t>(view->word126 & 0x87);
  record->object.width = view->object.width;
  record->object.height = view->object.height;
  if (!(view->viewFlags & kViewKeepWidth) || view->classWord == 13) {
    record->object.width = oldWidth;
    record->object.height = oldHeight;
  }
  // Undoes the cascade shift. Three windows for x 20 open at 20, 28 and 36 and leave gCascade at
  // 3; closing the third makes it 2, and 36 - 16 gives 20 again. The decrement must come before
  // the subtraction.
  if (gCascade > 0) --gCascade;
  const POINT origin = WindowClientOrigin(window);
  record->object.x = static_cast<int16_t>(origin.x - 8 * gCascade);
  record->object.y = static_cast<int16_t>(origin.y - 8 * gCascade);
}

WindowRec* RefreshAfterChange(bool open, int16_t flags) {
  // The audio play list is rebuilt from the changed arrangement.
  PlayListStale() = true;
  if (open) return OpenWindowByClass(kArrangeClassWord, -1);
  RedrawAllWindows();
  updates::PostUpdateMessage(129, nullptr, kRootFolder, flags, nullptr, nullptr, 0);
  return nullptr;
}

namespace {
// The class record's number fields at their offsets in the record's byte
// image; the title and handler (pointers) are not part of it.
struct ClassByteField {
  // Both are in bytes. The copies to and from the image move width bytes, so it must equal the
  // size of the field.
  int offset, width;
  void* (*field)(WindowClassRec*);
};
template <typename T, T WindowClassRec::*M>
void* Member(WindowClassRec* r) { return &(r->*M); }
template <int16_t ObjectRec::*M>
void* ObjectMember(WindowClassRec* r) { return &(r->object.*M); }
// The sequence is not listed because the image holds it as 16 bits at offset 98 while the record
// has 32; SetWindowClassBytes handles it separately.
const ClassByteField kClassByteFields[] = {
    {0, 2, [](WindowClassRec* r) -> void* { return &r->object.flags; }},
    {10, 2, ObjectMember<&ObjectRec::x>},
    {12, 2, ObjectMember<&ObjectRec::y>},
    {14, 2, ObjectMember<&ObjectRec::width>},
    {16, 2, ObjectMember<&ObjectRec::height>},
    {26, 4, Member<int32_t, &WindowClassRec::scrollOrigin>},
    {36, 2, Member<int16_t, &WindowClassRec::scrollOffset>},
    {40, 4, Member<int32_t, &WindowClassRec::viewFlags>},
    {68, 2, Member<int16_t, &WindowClassRec::rulerLimit>},
    {92, 2, Member<uint16_t, &WindowClassRec::classWord>},
    {94, 4, Member<int32_t, &WindowClassRec::screensetOffset>},
    {104, 2, Member<int16_t, &WindowClassRec::subViewKind>},
    {107, 1, Member<uint8_t, &WindowClassRec::byte107>},
    {109, 1, Member<uint8_t, &WindowClassRec::byte109>},
    {118, 1, Member<uint8_t, &WindowClassRec::byte118>},
    {126, 2, Member<int16_t, &WindowClassRec::word126>},
    {568, 4, Member<int32_t, &WindowClassRec::instance>},
};
constexpr int kClassRecordBytes = 580;
}  // namespace

int SetWindowClassBytes(int classNumber, int offset, const void* source, int length) {
  MakeTable();
  // The mask lets a caller pass a class word as well as a class number.
  const int n = classNumber & kClassNumberMask;
  if (n >= kWindowClassCount || !gTable[n]) return 0;
  if (offset < 0 || length <= 0 || offset >= kClassRecordBytes) return 0;
  length = std::min(length, kClassRecordBytes - offset);
  WindowClassRec* r = gTable[n];
  // The record as bytes (little-endian numbers), the block changed, and
  // every number field that the block touches read back.
  uint8_t image[kClassRecordBytes] = {};
  // The present values go in first, so a block that covers part of a number changes just that
  // part: one byte at offset 11 replaces the high byte of x.
  for (const ClassByteField& f : kClassByteFields) std::memcpy(image + f.offset, f.field(r), f.width);
  const int32_t shown = r->sequence;
  const int16_t seq16 = static_cast<int16_t>(shown);
  std::memcpy(image + 98, &seq16, 2);
  if (source) std::memcpy(image + offset, source, length);
  else std::memset(image + offset, 0, length);
  // The ranges exclude their ends: 4 bytes at offset 12 cover 12 .. 15 and touch y and width, but
  // not x or height. Bytes that belong to no field are dropped.
  for (const ClassByteField& f : kClassByteFields)
    if (f.offset < offset + length && f.offset + f.width > offset) std::memcpy(f.field(r), image + f.offset, f.width);
  // The sequence is read back as a signed 16-bit number, so 0xFFFF becomes -1. If the block misses
  // it, the 32-bit value stays.
  if (98 < offset + length && 100 > offset) {
    int16_t s;
    std::memcpy(&s, image + 98, 2);
    r->sequence = s;
  }
  return 1;
}

int32_t EditorSequenceForClass(uint16_t classWord) {
  if (!(classWord & kShowsSequence) || !CurrentSong()) return -1;
  WindowRec* front = FrontProgramWindow(false);
  WindowClassRec* view = front ? WindowView(front) : nullptr;
  // A front window of another document does not count, since its number would be looked up in the
  // current song.
  int32_t seq = view && (view->classWord & kShowsSequence) && front->document == CurrentDocument() ? view->sequence : -1;
  const int32_t shown = seq;
  // A selected launch of the shown sequence stands for its own sequence.
  if (seq >= 0 && classWord != 0x2006) {
    // The first selected launch wins. Class word 0x2006 skips this and keeps the shown sequence.
    uint8_t* object = GetSeq(seq);
    if (object && object != NullObject(CurrentSong()))
      for (uint8_t* e = FirstHead(ObjectEvents(object)); e; e = NextEvent(e))
        if (e[0] == kStatusLaunch && IsSelected(e)) {
          seq = GetU16(e + 12);
          break;
        }
  }
  if (classWord == kMixerClassWord && seq >= 0 && !IsFolder(seq)) {
    // The mixer shows folders: the window's own, else the one holding it.
    seq = shown;
    if (seq >= 0 && !IsFolder(seq)) {
      const int32_t parent = static_cast<int32_t>(Get32(GetSeq(seq) + SeqField::Parent));
      // A parent that is no folder, or a number below kRootFolder, gives way to the root folder.
      seq = parent >= kRootFolder && IsFolder(parent) ? parent : RootFolder();
    }
  }
  return seq;
}

// Must return 1 when the sample editor has opened, as the front window is then taken for it. While
// this is null, OpenEditorOnSelection opens nothing for that class.
int (*gOpenSampleEditorOnSelection)() = nullptr;

WindowRec* OpenEditorOnSelection(int classNumber) {
  WindowClassRec* record = GetWindowClass(static_cast<uint16_t>(classNumber));
  if (!record) return OpenWindowByClass(static_cast<uint16_t>(classNumber), -1);
  --record->instance;  // looked up here only
  uint16_t word = record->classWord;
  // The sample editor opens on a file, not a sequence: its own opener.
  constexpr uint16_t kSampleEditorWord = 0x1056;
  if (word == kSampleEditorWord) {
    if (!gOpenSampleEditorOnSelection || gOpenSampleEditorOnSelection() != 1) return nullptr;
    return FrontProgramWindow(false);
  }
  // Read before the word may change below; class 4 sets its own sequence in OpenWindowByClass.
  const int32_t seq = EditorSequenceForClass(word);
  // Control opens the other transport.
  if ((word & kClassNumberMask) == kTransportClass && (ModifierFlags() & kModControl)) word = 4;
  return OpenWindowByClass(word, seq);
}

// ---- Display modes ----------------------------------------------------------------

namespace {
std::map<uint16_t, std::vector<std::string>>& ModeLists() {
  static std::map<uint16_t, std::vector<std::string>> lists;
  return lists;
}
std::map<const WindowClassRec*, int16_t>& PreviousModes() {
  static std::map<const WindowClassRec*, int16_t> previous;
  return previous;
}
}  // namespace

void SetWindowModeNames(uint16_t classWord, const std::vector<std::string>& names) {
  // An empty list is erased, never stored, so a list found by WindowModeNames has at least one
  // name. CycleWindowMode divides by that count.
  if (names.empty())
    ModeLists().erase(classWord);
  else
    ModeLists()[classWord] = names;
}

const std::vector<std::string>* WindowModeNames(uint16_t classWord) {
  auto it = ModeLists().find(classWord);
  // The pointer goes into the map, so it lasts until the class's names are erased.
  return it == ModeLists().end() ? nullptr : &it->second;
}

int16_t PreviousWindowMode(const WindowClassRec* view) {
  auto it = PreviousModes().find(view);
  return it == PreviousModes().end() ? view->viewMode : it->second;
}

// Code 0 opens a menu, 1 and 2 step, 3 and up name a mode. The result is 0 when the front view's
// class has no modes or the menu cannot be made, and 1 otherwise, even if the mode stayed as it
// was.
int CycleWindowMode(int code) {
  WindowRec* front = FrontProgramWindow(false);
  WindowClassRec* view = front ? WindowView(front) : nullptr;
  const std::vector<std::string>* names = view ? WindowModeNames(view->classWord) : nullptr;
  if (!names) return 0;
  const int count = static_cast<int>(names->size());
  const int current = std::clamp<int>(view->viewMode, 0, count - 1);
  int next = current;
  if (code == 0) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return 0;
    for (int i = 0; i < count; ++i)
      AppendMenu(menu, MF_STRING | (i == current ? MF_CHECKED : 0), static_cast<UINT>(100 + i), (*names)[i].c_str());
    POINT at{0, 0};
    GetCursorPos(&at);
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, FrameWindow(), nullptr);
    DestroyMenu(menu);
    if (chosen < 100 || chosen >= 100 + count) return 1;
    next = chosen - 100;
  } else if (code == 1) {
    next = (current + 1) % count;
  } else if (code == 2) {
    // Adding count first keeps the remainder from going negative: from mode 0 of 4, (0 + 4 - 1) %
    // 4 = 3.
    next = (current + count - 1) % count;
  } else {
    // Code 5 asks for mode 2. If mode 2 is already shown, the view goes back to the mode before
    // it, so the same code toggles between two modes.
    const int m = code - 3;
    if (m < 0 || m >= count) return 1;
    next = m == current ? std::clamp<int>(PreviousWindowMode(view), 0, count - 1) : m;
  }
  if (next != current) {
    // Written only on a real change, or the way back would be lost.
    PreviousModes()[view] = static_cast<int16_t>(current);
    view->viewMode = static_cast<int16_t>(next);
  }
  InvalidateRect(front->window, nullptr, FALSE);
  return 1;
}

namespace kestrom::test {
void ResetWindowClasses() {
  // Clears also the fields that MakeTable does not write. The pointers in gTable stay valid, as
  // the records are reset in place.
  for (WindowClassRec& r : gRecords) r = WindowClassRec{};
  gTableMade = false;
  MakeTable();
}
}  // namespace kestrom::test
