/*
 * Handles mouse work on the objects of an arrange view: clicks, drags that move, copy or resize,
 * renaming, muting, rubber-band zoom and selection, and dropped files. ObjectClick and
 * ArrangeAreaClick are the entry points; they settle the selection, repaint, find the event again
 * and then hand over to the drag or edit that suits the tool and the place of the press. The drags
 * poll the mouse in a loop and draw feedback in XOR, so each mark must be erased with the values
 * it was drawn with. Undo is made before the song is edited, and update messages follow the edit.
 */
#include "kestrom/editors/ArrangeEditing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/kernel/Threads.h"
#include "host/user/Input.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Regions.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/audiofiles/RegionOperations.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/editors/BarRuler.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/EditorPrefs.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/DroppedFiles.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/platform/Views.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/FloatingWindow.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/LaunchEdits.h"
#include "kestrom/song/Marquee.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongImport.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"
#include "kestrom/song/WindowState.h"

// The sample editor's opener of an audio region (installed by the program).
int (*gOpenAudioRegion)(const uint8_t* event) = nullptr;

namespace {

uint8_t* Song() { return CurrentSongIfValid(); }

// Gives null for a sequence that is not usable, and the loops below pass that straight on to
// FirstHead without a test of their own.
uint8_t* ListOf(int32_t n) { return SeqUsable(n) ? ObjectEvents(GetSeq(n)) : nullptr; }

// The three characters form the text id handed to MakeTextId; the fallback is used when the lookup
// finds no text.
struct DragTextEntry {
  char g, a, b;
  const char* fallback;
};
// DragText indexes this table with the kText constants, so the order must match them. A missing
// entry at the end would be zero-filled and leave a null fallback, which cannot be assigned to a
// std::string.
constexpr DragTextEntry kDragTexts[kDragTextCount] = {
    {'G', 'h', 't', "Copy Objects"},      {'G', 'h', 's', "Move Objects"},   {'H', 's', 'f', "Put into   "},
    {'H', 's', 'g', "CIRCULAR!   "},      {'G', 'h', '2', "Copy and Drag"},  {'G', 'h', '1', "Drag"},
    {'G', 'h', '3', "Left Corner Change"}, {'G', 'h', 'u', "Left Corner"},   {'G', 'h', 'w', "Length Change"},
    {'G', 'h', '4', "Length Change"},     {'G', 'h', '5', "Renaming"},       {'G', 'h', 'v', "Divide"},
    {'G', 'h', '6', "Divide"},
};
// Resolved once and kept as copies: a text group may be loaded anew.
std::string gDragTexts[kDragTextCount];
// A separate flag rather than a test for an empty string, so that a text that resolves to nothing
// is still looked up only once.
bool gDragTextsResolved[kDragTextCount] = {};

// Only DragObjects resets this record. DragLeftCorner and DragLength write positionDelta alone, so
// after those two the other fields still hold what an earlier DragObjects left.
DragResult gLast;
// Where the press that starts a drag was: the drags measure from it, not
// from where the mouse was once the press counted as held.
POINT gPress{0, 0};
// Marks gPress as valid for one drag. PressPoint clears it on reading, so a second call falls back
// to the live mouse position.
bool gPressSet = false;
POINT PressPoint() {
  if (gPressSet) {
    gPressSet = false;
    return gPress;
  }
  return GetMousePos();
}

// A launch is identified across changes of the list by its sequence.
int32_t SeqOf(const uint8_t* e) { return Get16(e + 12); }

// Used after repaints and inserts, when an event pointer taken earlier may no longer point at the
// same event. Both status and sequence must match, and the first match in list order wins.
uint8_t* FindLaunchBySeq(int32_t folder, int32_t seq, uint8_t status) {
  for (uint8_t* e = FirstHead(ListOf(folder)); e; e = NextEvent(e))
    if (e[0] == status && Get16(e + 12) == seq) return e;
  return nullptr;
}

// The lane needs a row higher than 27 pixels and a sequence of its own: aliases and folders have
// none, and neither has a sequence whose draw type byte is zero.
bool HasLane(EditorView* view, const uint8_t* e) {
  const int32_t seq = GetLaunchSeq(e);
  if (seq <= 0 || !SeqUsable(seq) || ArrangeRowHeight(view) <= 27) return false;
  uint8_t* s = GetSeq(seq);
  if (Get32(s + SeqField::Alias) != 0 || IsFolder(seq)) return false;
  return s[121] != 0;  // the sequence's hyper draw type
}

// The lane begins 3 pixels below the first text line of the box: with top 100 and a cell height of
// 14 it starts at y 117. ObjectClick computes laneTop with the same sum, so the two must change
// together.
bool InLane(EditorView* view, const uint8_t* e, const ObjectBox& box, int y) {
  return HasLane(view, e) && y >= box.top + Port().cellHeight + 3;
}

// The outlines of the selected objects at the deltas, drawn in XOR (twice
// erases them), with the clicked object's guide lines.
void DrawDragOutlines(EditorView* view, HWND window, int32_t folder, const uint8_t* clicked, int dx, int dTrack) {
  // Erasing works only if the second call gets the same deltas and finds the same layout, scroll
  // position and selection as the first. Callers therefore erase before they scroll or edit.
  const ArrangeGeometry g = ArrangeLayout(view, window);
  const int rowH = ArrangeRowHeight(view);
  HDC dc = Port().dc;
  if (!dc) return;
  // The clip set next keeps outlines out of the track column and the ruler; restoring the saved
  // state at the end takes that clip away again for whoever draws next.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom);
  BeginXorDraw();
  XorSolidPen();
  for (uint8_t* e = FirstHead(ListOf(folder)); e; e = NextEvent(e)) {
    // Status bytes 0x20 to 0x2F are the ones treated as objects; other events in the folder's list
    // have no box to draw.
    if ((e[0] & 0xF0) != 0x20 || !IsSelected(e)) continue;
    ObjectBox b;
    if (!ArrangeObjectBox(view, window, e, &b)) continue;
    // The vertical shift goes in whole rows: a dTrack of 2 with rows of 30 pixels moves the
    // outline down by 60.
    const int x = b.left + dx, y = b.top + dTrack * rowH;
    XorFrameRect(x, y, std::max(2, b.width), std::max(2, b.height));
    // Compared by pointer, so the guide lines appear only while the clicked event stays at the
    // same address in the list during the drag.
    if (e == clicked) {
      NotXorVLine(x, g.rowsTop, y - g.rowsTop);
      NotXorVLine(x, y + b.height, g.areaBottom - y - b.height);
      XorFrameRect(g.contentLeft, y, std::max(1, x - g.contentLeft), 1);
      XorFrameRect(x + b.width, y, std::max(1, g.areaRight - x - b.width), 1);
    }
  }
  EndXorDraw();
  RestoreDC(dc, saved);
}

// The folder object under the mouse in a window: a launch that is not
// selected and launches a folder that is no alias.
uint8_t* FolderUnderMouse(EditorView* view, HWND window, int x, int y) {
  // Leaving out selected objects keeps a folder that is itself being dragged from becoming its own
  // drop target.
  ObjectBox b;
  uint8_t* e = ArrangeObjectAt(view, window, x, y, &b);
  if (!e || IsSelected(e) || e[0] != kStatusLaunch) return nullptr;
  const int32_t n = SeqOf(e);
  if (!IsFolder(n) || Get32(GetSeq(n) + SeqField::Alias) != 0) return nullptr;
  return e;
}

// Inverting the same area twice restores it, so calls must come in pairs with the same event and
// scroll position. The inset of one pixel leaves the frame untouched.
void HighlightObject(EditorView* view, HWND window, const uint8_t* e) {
  ObjectBox b;
  if (!e || !ArrangeObjectBox(view, window, e, &b)) return;
  InvertRect(b.left + 1, b.top + 1, std::max(1, b.width - 2), std::max(1, b.height - 2));
}

// One pass of the window: the drag's own redraws appear at once.
void PaintNow(HWND window) {
  if (window) UpdateWindow(window);
}

// A short rest in each pass of the tracking loops, so that polling the mouse does not keep a
// processor fully busy.
void PollRest() { Sleep(2); }

}  // namespace

// The returned pointer stays usable, because each string is written once and not changed
// afterwards. An index out of range gives an empty text instead of reading past the table.
const char* DragText(int which) {
  if (which < 0 || which >= kDragTextCount) return "";
  if (!gDragTextsResolved[which]) {
    const DragTextEntry& t = kDragTexts[which];
    const char* text = LookupText(MakeTextId(t.g, t.a, t.b));
    gDragTexts[which] = text && std::strcmp(text, kTextNotFound) ? text : t.fallback;
    gDragTextsResolved[which] = true;
  }
  return gDragTexts[which].c_str();
}

DragResult& LastDrag() { return gLast; }

// At most a third of the width, so a narrow object keeps a middle to grab: width 12 gives 4 pixels
// on each side, width 90 gives the full 10. Below a width of 3 there is no edge zone at all.
int EdgeZone(int width) { return std::min(width / 3, 10); }
bool ObjectEdgeLeft(const ObjectBox& b, int x) { return x < b.left + EdgeZone(b.width); }
bool ObjectEdgeRight(const ObjectBox& b, int x) { return x >= b.left + b.width - EdgeZone(b.width); }
// The lowest 20 pixels, or the full height when the object is lower than that.
bool InRightEdgeLower(const ObjectBox& b, int y) { return y >= b.top + b.height - std::min(b.height, 20); }

// The low bits hold the grid mode, and 0x400 tells SnapPosition to look at the modifier keys. At
// hZoom 15 an object drag gets 1 | 0x400 | 0x100 = 0x501; at hZoom 10 a note drag gets 3 | 0x400 =
// 0x403.
int DragSnapFlags(const EditorView* view, bool notes) {
  int mode;
  if (notes) mode = view->editor.hZoom < 15 ? 3 : 2;
  else mode = view->editor.hZoom < 15 ? 2 : 1;
  return mode | 0x400 | (notes ? 0 : 0x100);
}

// The 0x400 bit is used up here and cleared before QuantizePosition is called. Callers that leave
// it out get the same grid whichever keys are held.
int32_t SnapPosition(int32_t position, int32_t songStart, int flags) {
  if (flags & 0x400) {
    const int mods = ModifierFlags() & (kModShift | kModAlt | kModControl);
    // Shift with Alt bypasses the grid: the low byte is cleared and the result is at least
    // 0xF0000, so 0xF1234 becomes 0xF1200.
    if ((mods & (kModShift | kModAlt)) == (kModShift | kModAlt)) return std::max(position, 0xF0000) & ~0xFF;
    if (mods & kModAlt) {
      // The display division, or one step finer when that is the grid.
      const int code = flags & 0x7F;
      // Only the mode in the low seven bits is replaced: 0x501 turns into 0x503, and a mode that
      // is already 3 becomes 4.
      flags = (flags & ~0x7F) | (code == 3 ? 4 : 3);
    }
    flags &= ~0x400;
  }
  return QuantizePosition(position, songStart, flags);
}

// Writes the present name to destination, cut to size - 1 characters, and only then counts source
// up in place for the next call. Source must be writable and have room for one more digit and the
// closing zero.
void NextName(char* destination, char* source, int size) {
  const char* text = ResolveText(source);
  const int length = static_cast<int>(strnlen(text, static_cast<size_t>(size)));
  std::memcpy(destination, text, static_cast<size_t>(length));
  destination[std::min(length, size - 1)] = 0;
  // A text id stands for a text held elsewhere and has no characters here that could be counted
  // up, so every call hands out the same name.
  if (!source || IsTextId(source)) return;
  const int n = static_cast<int>(std::strlen(source));
  // The upper limit leaves room for the digit that 9 to 10 adds; a single character is not counted
  // either, because the code below looks at the one before the last.
  if (n < 2 || n >= size - 2) return;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  char& last = source[n - 1];
  if (!digit(last)) return;
  if (last != '9') {
    ++last;
    return;
  }
  // The carry reaches one digit back and no further: "Take 129" becomes "Take 130", while "Take
  // 199" stays as it is.
  char& before = source[n - 2];
  if (before == '9') return;  // two nines: not counted
  if (digit(before)) {
    ++before;
    last = '0';
    return;
  }
  // 9 becomes 10.
  last = '1';
  // Reached only when no digit stands before the 9, so the name grows by one character: "Part 9"
  // becomes "Part 10".
  source[n] = '0';
  source[n + 1] = 0;
}

// ---- DragObjects ---------------------------------------------------------------------------

int DragObjects(EditorView* view, HWND window, uint8_t* clicked, const ObjectBox& box, int flags) {
  // Tracking only draws outlines and remembers the new place; the song is first touched after the
  // button is released. That lets a circular drop or a drag back to the start end with no change
  // and no undo entry.
  uint8_t* song = Song();
  const int32_t folder = ArrangeFolder(view);
  if (!song || !clicked || !SeqUsable(folder)) return 0;
  gLast = DragResult{};
  const int32_t clickedSeq = SeqOf(clicked);
  const uint8_t clickedStatus = clicked[0];
  // The status line shows this copy with the new position and track, so the real event stays
  // unchanged while dragging. It is cut to 24 bytes for longer events.
  uint8_t copyCell[24];
  std::memcpy(copyCell, clicked, std::min<size_t>(24, GetEventCellCount(clicked) * kCellSize));
  // Start and new position are kept in the terms XToPos uses, so they can be compared with the
  // mouse. LaunchPosition turns the result back before it goes into an event cell.
  const int32_t startPos = LaunchTime(folder, Get32(clicked));
  // Events store the track negated: track 3 is held as -3, or 0xFFFD in the 16 bits.
  const int startTrack = -Get16(clicked + 14);
  const POINT start = PressPoint();
  // How far into the object it was taken hold of. Taking this off later keeps the object from
  // jumping to the mouse. The low byte is masked because in an event that byte holds the status,
  // not the position.
  const int32_t grab = (XToPos(view, start.x) & ~0xFF) - startPos;
  const int snap = DragSnapFlags(view, false);
  // The offset of the start position from the grid is kept.
  const int32_t gridStart = SnapPosition(startPos, 0, (snap & 0x7F) | 0x200 | (snap & 0x400));
  const int32_t gridOffset = startPos - gridStart;
  bool axisLock = (DragPrefsByte() & kPrefsDragLockArrange) != 0;
  // A press is noticed by the changed counter and not by the key state, so holding Shift down
  // flips the axis lock once and not on every pass.
  int shiftPresses = Mouse().shiftPresses;
  int lastX = start.x;
  int32_t lastPos = startPos;
  int32_t newPos = startPos;
  int newTrack = startTrack;
  int shownDx = 0, shownTrack = 0;
  bool outlines = false;
  uint8_t* targetFolder = nullptr;
  bool circular = false;
  int lastMods = -1;
  int32_t targetSeq = folder;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  const int rowH = ArrangeRowHeight(view);
  View* platform = ArrangePlatformView(view, window);
  CaptureMouse(window);
  BeginStatusLine();
  // Must run before anything changes the scroll position, shownDx or shownTrack, otherwise the XOR
  // would leave a second set of outlines behind.
  auto erase = [&] {
    if (outlines) DrawDragOutlines(view, window, folder, clicked, shownDx, shownTrack);
    outlines = false;
  };
  const bool wasCatch = (view->editor.viewFlags & kCatch) != 0;
  while (StillDown()) {
    const int mods = ModifierFlags() & (kModShift | kModControl | kModAlt);
    POINT at = GetMousePos();
    if (Mouse().shiftPresses != shiftPresses) {
      shiftPresses = Mouse().shiftPresses;
      axisLock = !axisLock;
    }
    bool scrolled = false;
    // Shift with Alt counts mouse pixels from pass to pass instead of converting the mouse
    // position, so the view is not scrolled in that mode.
    if ((mods & (kModShift | kModAlt)) != (kModShift | kModAlt) && AutoScrollCheck(platform, 0, at)) {
      erase();
      if (targetFolder) HighlightObject(view, window, targetFolder), targetFolder = nullptr;
      int dx = 0, dy = 0;
      if (AutoScrollStep(platform, &dx, &dy, true, view)) {
        ArrangeScrollTo(view, window, platform->hPosition, platform->vPosition);
        scrolled = true;
      }
    }
    // The window under the mouse: another arrange window that shows a
    // sequence inside the dragged objects makes the drag circular.
    POINT screen = at;
    // With the mouse captured the point may lie outside this window, so it is converted to screen
    // coordinates before asking which window is there.
    ClientToScreen(window, &screen);
    WindowRec* under = WindowRecFromHwnd(WindowFromPoint(screen));
    EditorView* underView = under ? WindowView(under) : nullptr;
    circular = false;
    // Set anew on each pass: once the mouse leaves the other window, the drag belongs to its own
    // folder again.
    targetSeq = folder;
    if (underView && underView != view && (underView->classWord & 0x40) && (underView->classWord & kShowsSequence)) {
      targetSeq = ArrangeFolder(underView);
      if (targetSeq >= 0 && (targetSeq == folder ? false : checkseqmember(kSeqTable, folder, targetSeq) != 0))
        circular = true;
    }
    // The folder object under the mouse, once the drag has moved.
    uint8_t* folderHere = nullptr;
    if (!circular && (at.x != start.x || at.y != start.y)) folderHere = FolderUnderMouse(view, window, at.x, at.y);
    if (folderHere != targetFolder) {
      erase();
      if (targetFolder) HighlightObject(view, window, targetFolder);
      targetFolder = folderHere;
      if (targetFolder) HighlightObject(view, window, targetFolder);
    }
    // The new place of the copy.
    if (circular) {
      // The outlines go back to where they began, showing that a drop here will move nothing.
      newPos = startPos;
      newTrack = startTrack;
    } else if (mods == (kModShift | kModAlt)) {
      // One pixel is 256 units, the smallest step above the status byte: three pixels to the right
      // take 0x5000 to 0x5300. The track stays as the last pass left it.
      newPos = lastPos + (at.x - lastX) * 256;
      newPos = std::max(newPos, 0);
    } else {
      int useX = at.x, useY = at.y;
      // The lock follows the larger movement, and less than 4 pixels of vertical travel counts as
      // horizontal. Moves of 2 across and 3 down stay on the track; 5 across and 9 down change
      // only the track. Over a folder or another window the lock is ignored.
      if (axisLock && !targetFolder && targetSeq == folder) {
        const int ddx = std::abs(at.x - start.x), ddy = std::abs(at.y - start.y);
        if (ddy < ddx || ddy < 4) useY = start.y;
        else useX = start.x;
      }
      const int32_t p = (XToPos(view, useX) & ~0xFF) - grab;
      // The grid offset is taken off, the rest snapped and the offset put back. With a grid of
      // 0x1000 and an object 0x300 past a line, a raw 0x5500 becomes 0x5200, snaps to 0x5000 and
      // ends at 0x5300.
      newPos = SnapPosition(std::max(0, p - gridOffset), 0, snap) + gridOffset;
      // Over a folder the track is held, since the drop goes into that object; elsewhere it is
      // kept between 1 and the last track, even with the mouse above or below the rows.
      newTrack = targetFolder ? startTrack
                              : std::clamp(ArrangeTrackAtY(view, window, std::max<int>(useY, g.rowsTop)), 1,
                                           std::max(1, ArrangeTrackCount(view)));
    }
    lastX = at.x;
    lastPos = newPos;
    const int32_t dPos = newPos - startPos;
    const int dTrack = newTrack - startTrack;
    const int dx = static_cast<int>(XFromPosWide(view, newPos) - XFromPosWide(view, startPos));
    if (!outlines || dx != shownDx || dTrack != shownTrack) {
      erase();
      shownDx = dx;
      shownTrack = dTrack;
      DrawDragOutlines(view, window, folder, clicked, shownDx, shownTrack);
      outlines = true;
    }
    if (mods != lastMods || scrolled || true) {
      lastMods = mods;
      const char* text = targetFolder ? DragText(kTextPutInto)
                         : circular   ? DragText(kTextCircular)
                         : (mods & kModControl) ? DragText(kTextCopyObjects)
                                                : DragText(kTextMoveObjects);
      // Position and status share the first 32 bits, so the status byte has to be put back in with
      // the new position.
      Put32(copyCell, static_cast<uint32_t>(LaunchPosition(folder, newPos)) | copyCell[0]);
      Put16(copyCell + 14, static_cast<uint16_t>(-newTrack));
      DrawStatusText(text, copyCell);
    }
    (void)dPos;
    (void)rowH;
    PollRest();
  }
  // Read again after the button is up: whether Control is held at the drop, not at the press,
  // decides between copying and moving.
  const int mods = ModifierFlags() & (kModShift | kModControl | kModAlt);
  erase();
  if (targetFolder) HighlightObject(view, window, targetFolder);
  ReleaseMouse(window);
  EndStatusLine();
  if (wasCatch) SetWindowCatch(view, true);
  gLast.circular = circular;
  // Leaves before undo is made, so after the alert the song is as it was.
  if (circular) {
    AlertBox(1, "[3][An Object cannot be put|into itself!][ABORT]");
    AuditionEvent(nullptr, 0);
    return 1;
  }
  if (!(view->classWord & kShowsSequence)) return 1;
  int32_t target = targetFolder ? SeqOf(targetFolder) : targetSeq;
  int32_t dPos = newPos - startPos;
  const int dTrack = targetFolder ? 0 : newTrack - startTrack;
  // Adds the difference between the starts of the two sequences: with this folder at 0x10000 and
  // the target at 0x30000, dPos shrinks by 0x20000. The delta stored in gLast already includes
  // this.
  if (targetFolder) dPos += GetSeqStart(folder) - GetSeqStart(target);
  gLast.positionDelta = dPos;
  gLast.trackDelta = dTrack;
  gLast.target = target;
  // A drag that ends where it began makes no undo entry and posts no updates.
  if (dPos == 0 && dTrack == 0 && target == folder) return 1;
  const bool copy = (mods & kModControl) != 0;
  if (copy) {
    SetUndoLabel(DragText(kTextCopyAndDrag));
    // A drop into another sequence saves both, because both lists may change. When undo cannot be
    // made, the drag ends with nothing edited.
    if ((target == folder ? MakeUndoOne(kUndoAudioAndLaunches, folder) : MakeUndo(kUndoTwoSeqs, folder, target)) != 0)
      return 1;
    // The selected objects duplicated in place: the copies are the ones
    // that move; the originals stay.
    std::set<int32_t> originals;
    // Remembered by sequence number and before the copy, since inserting events may move the ones
    // already in the list.
    for (uint8_t* e = FirstHead(ListOf(folder)); e; e = NextEvent(e))
      if ((e[0] & 0xF0) == 0x20 && IsSelected(e)) originals.insert(SeqOf(e));
    if (CopyEvents(nullptr, kSeqTable, folder, kSeqTable, folder, 0, kCopyDeep) < 0) return 1;
    // Takes the selection bit off the originals only. The position and track changes below act on
    // what is selected, so they then reach just the copies. This relies on the deep copy giving
    // the copies sequences of their own.
    for (uint8_t* e = FirstHead(ListOf(folder)); e; e = NextEvent(e))
      if ((e[0] & 0xF0) == 0x20 && IsSelected(e) && originals.count(SeqOf(e))) e[5] &= 0x7F;
    gLast.copied = true;
  } else if (!(flags & 1)) {
    // Bit 0 of flags means the caller has just made the object and the drag belongs to that step,
    // as DragNewLaunch does; a second undo entry is then not made.
    SetUndoLabel(DragText(kTextDrag));
    if ((target == folder ? MakeUndoOne(kUndoSeq, folder) : MakeUndo(kUndoTwoSeqs, folder, target)) != 0) return 1;
  }
  // The change is counted in units above the status byte, hence the shift: a dPos of 0x1000 is
  // passed as 16.
  if (dPos) SeqValueChange(folder, dPos >> 8, kVcPosition);
  // Changed positions can leave the list out of order, so the pending sort runs before the track
  // change and the merge work on it.
  RunPendingResort();
  if (dTrack) ValueChange(kSeqTable, folder, dTrack, kVcTrack);
  if (!copy && target != folder) {
    MergeSeqInto(folder, target);
    if (targetFolder) SetFolderTrackCount(target, 0, -1);
  }
  CheckLaunches(target);
  UpdateLaunches(target);
  SyncLaunchStarts(folder);
  // A move between two sequences changes both lists, so the starts are brought up to date in each.
  if (target != folder) SyncLaunchStarts(target);
  if (!copy) updates::PostUpdateMessage(1076, view, folder, 0, nullptr, nullptr, 0);
  RefreshSongCache();
  PlayListStale() = true;
  if (copy) {
    uint8_t* first = FindSelectedEvent(ListOf(folder), 0x8000);
    updates::PostUpdateMessage(1075, view, folder, 0, first, nullptr, 0);
    updates::PostUpdateMessage(1076, view, folder, 0, nullptr, nullptr, 0);
  }
  AuditionEvent(nullptr, 0);
  if (target != folder) FitSeqLength(target);
  (void)clickedSeq;
  (void)clickedStatus;
  (void)box;
  return 1;
}

// ---- DragLeftCorner -------------------------------------------------------------------------

int DragLeftCorner(EditorView* view, HWND window, uint8_t* clicked, const ObjectBox& box) {
  // Only outlines are drawn while the button is held; the edit is made once at the end from the
  // last delta. Undo is made first, and 0 is returned without tracking if that fails.
  const int32_t folder = ArrangeFolder(view);
  SetUndoLabel(DragText(kTextLeftCornerChange));
  if (MakeUndoOne(kUndoAudioAndLaunches, folder) != 0) return 0;
  const int32_t seq = SeqOf(clicked);
  const uint8_t status = clicked[0];
  const int32_t oldStart = LaunchTime(folder, Get32(clicked));
  POINT at = PressPoint();
  if (box.anchorX >= 0) at.x -= box.anchorX - box.left;
  const int32_t grab = (XToPos(view, at.x) & ~0xFF) - oldStart;
  int32_t delta = 0;
  int shown = 0;
  bool drawn = false;
  View* platform = ArrangePlatformView(view, window);
  CaptureMouse(window);
  BeginStatusLine();
  uint8_t cell[24];
  std::memcpy(cell, clicked, std::min<size_t>(24, GetEventCellCount(clicked) * kCellSize));
  auto outline = [&](int dx) {
    // The selected objects with their left edge moved by dx.
    const ArrangeGeometry g = ArrangeLayout(view, window);
    HDC dc = Port().dc;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom);
    BeginXorDraw();
    XorSolidPen();
    for (uint8_t* e = FirstHead(ListOf(folder)); e; e = NextEvent(e)) {
      if ((e[0] & 0xF0) != 0x20 || !IsSelected(e)) continue;
      ObjectBox b;
      // The right edge stays put because the width shrinks by what the left edge moves: left 100
      // and width 50 with dx 10 become left 110 and width 40, both ending at 150.
      if (ArrangeObjectBox(view, window, e, &b)) XorFrameRect(b.left + dx, b.top, std::max(2, b.width - dx), b.height);
    }
    EndXorDraw();
    RestoreDC(dc, saved);
  };
  while (StillDown()) {
    POINT p = GetMousePos();
    if (AutoScrollCheck(platform, 0, p)) {
      // The outline has to go before the scroll, as it could not be erased at its old place
      // afterwards.
      if (drawn) outline(shown), drawn = false;
      if (AutoScrollStep(platform, nullptr, nullptr, true, view))
        ArrangeScrollTo(view, window, platform->hPosition, platform->vPosition);
    }
    const int32_t newStart = SnapPosition(std::max(0, (XToPos(view, p.x) & ~0xFF) - grab), 0, 2 | 0x400);
    // Positive when the start moves earlier: from 0x5000 to 0x4000 gives 0x1000. It is negated for
    // the edit and for gLast, which report new minus old.
    delta = oldStart - newStart;
    const int dx = static_cast<int>(XFromPosWide(view, newStart) - XFromPosWide(view, oldStart));
    if (!drawn || dx != shown) {
      if (drawn) outline(shown);
      shown = dx;
      outline(shown);
      drawn = true;
    }
    Put32(cell, static_cast<uint32_t>(LaunchPosition(folder, newStart)) | cell[0]);
    DrawStatusText(DragText(kTextLeftCorner), cell);
    PollRest();
  }
  if (drawn) outline(shown);
  ReleaseMouse(window);
  EndStatusLine();
  if (delta == 0) return 1;
  // The starts move; the contents stay where they are in song time.
  SeqValueChange(folder, -delta, kVcMoveStart);
  RunPendingResort();
  SyncLaunchStarts(folder);
  RefreshSongCache();
  if (status == kStatusRegionLaunch) PostUpdateEx(1032, nullptr, -1, nullptr, nullptr);
  updates::PostUpdateMessage(1076, view, folder, 0, nullptr, nullptr, 0);
  // The launched sequence gets a message of its own as well, because moving its start while the
  // contents hold their song time changes it and not just the folder.
  if (status == kStatusLaunch) updates::PostUpdateMessage(1076, view, seq, 0, nullptr, nullptr, 0);
  gLast.positionDelta = -delta;
  return 1;
}

// ---- DragLength ----------------------------------------------------------------------------

int DragLength(EditorView* view, HWND window, uint8_t* clicked, const ObjectBox& box, int flags) {
  // Unlike the other drags this one edits the song on every change, so the object is seen at its
  // real length. Undo must therefore be made before the loop starts.
  const int32_t folder = ArrangeFolder(view);
  if (!(flags & 1)) {
    SetUndoLabel(DragText(kTextLengthChange));
    if (MakeUndoOne(kUndoAudioAndLaunches, folder) != 0) return 0;
  }
  const int32_t seq = SeqOf(clicked);
  const uint8_t status = clicked[0];
  const int32_t startLength = GetEventLength(clicked);
  const POINT start = PressPoint();
  const int32_t startSnapped = SnapPosition(XToPos(view, start.x), 0, 2 | 0x400);
  int32_t fineBase = startLength;
  int fineX = start.x;
  bool wasAlt = false;
  int32_t current = startLength;
  int32_t lastWanted = startLength;
  int markX = box.left + box.width;
  bool marked = false;
  bool stretch = false;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  // Draws or erases the vertical line at the object's end; calling it twice with the same x leaves
  // the window as it was.
  auto mark = [&](int x) {
    HDC dc = Port().dc;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom);
    NotXorVLine(x, g.rowsTop, g.areaBottom - g.rowsTop);
    RestoreDC(dc, saved);
  };
  CaptureMouse(window);
  BeginStatusLine();
  bool first = true;
  while (StillDown()) {
    const int mods = ModifierFlags() & (kModShift | kModControl | kModAlt);
    const POINT p = GetMousePos();
    const bool alt = (mods & kModAlt) != 0;
    if (alt != wasAlt) {
      // Alt pressed or let go: the fine mode starts from here.
      fineBase = current;
      fineX = p.x;
      wasAlt = alt;
    }
    int32_t wanted;
    if (mods == (kModShift | kModAlt)) {
      wanted = fineBase + (p.x - fineX) * 256;
    } else {
      // The length changes by as much as the snapped mouse has moved, so an odd length keeps its
      // remainder. Starting at 0x3000 with the press snapped to 0x8000, a mouse snapped to 0x9000
      // gives 0x4000.
      wanted = SnapPosition(XToPos(view, p.x), 0, 2 | 0x400) + (startLength - startSnapped);
    }
    // An object never gets shorter than 256, the smallest length that is not lost in the shift by
    // 8.
    wanted = std::max(wanted, 256);
    // Worked out on every pass, and the value of the last one decides after the release whether
    // stretching is offered. Region launches, aliases and Control with Shift do not qualify.
    stretch = (mods & kModControl) && !(mods & kModShift) && status == kStatusLaunch &&
              SeqUsable(seq) && Get32(GetSeq(seq) + SeqField::Alias) == 0;
    const bool equal = (mods & kModControl) && (mods & kModShift);
    // The first pass runs even with an unmoved mouse, so that the end line appears as soon as the
    // button is held.
    if (wanted != lastWanted || first) {
      lastWanted = wanted;
      // Erased before the objects are repainted: on freshly painted pixels the same XOR would draw
      // the line instead of removing it.
      if (marked) mark(markX), marked = false;
      // Equal length sends the wanted length itself; the ordinary change sends only the difference
      // from the present length.
      if (equal) SeqValueChange(folder, wanted >> 8, 262);
      else SeqValueChange(folder, (wanted - current) >> 8, kVcLength);
      // A length change moves no event: the clicked one is where it was.
      uint8_t* e = status == kStatusRegionLaunch ? clicked : FindLaunchBySeq(folder, seq, status);
      // The length the object has now: a sequence's is clamped, a region's
      // ends with its file.
      if (status == kStatusLaunch && GetSeqLength(seq) > 0) current = GetSeqLength(seq);
      else if (status == kStatusRegionLaunch) current = GetEventLength(clicked);
      else current = wanted;
      RefreshSongCache();
      RedrawArrangeObjects(view, window);
      PaintNow(window);
      if (e) {
        ObjectBox b;
        if (ArrangeObjectBox(view, window, e, &b)) markX = b.left + b.width;
      }
      mark(markX);
      marked = true;
      first = false;
    }
    const char* text = stretch ? "Stretch" : equal ? "Equal Length" : DragText(kTextLengthChangeStatus);
    DrawStatusText(text, clicked);
    PollRest();
  }
  if (marked) mark(markX);
  ReleaseMouse(window);
  EndStatusLine();
  if (stretch) {
    if (IsFolder(seq)) {
      AlertBox(1, "[1][Sorry|Can't time stretch folders][Cancel]");
    } else if (AlertBox(1, "[1][Time Stretch Sequence|contents?|(Expand or Compress)?][Cancel|OK]") == 2) {
      // Reached only for the second button, OK. The length has already been changed by then, so
      // the contents are fitted from the old length to the present one; Cancel keeps the new
      // length with the contents as they were.
      StretchSelectedContent(folder, startLength, current);
    }
  }
  if (current != startLength) {
    if (status == kStatusRegionLaunch) {
      PlayListStale() = true;
      PostUpdateEx(1032, nullptr, -1, nullptr, nullptr);
    } else {
      // With one change at most the message names that sequence; with more it carries -1 in its
      // place.
      updates::PostUpdateMessage(1029, view, ValueChangeCount() <= 1 ? seq : -1, 0, nullptr, nullptr, 0);
    }
  }
  gLast.positionDelta = current - startLength;
  return 1;
}

// ---- DragDivide -----------------------------------------------------------------------------

int DragDivide(EditorView* view, HWND window, uint8_t* clicked, const ObjectBox& box) {
  (void)box;
  // Finding the cut position and making the cut are both left to TrackBarRuler, which is given the
  // clicked event.
  return TrackBarRuler(view, window, false, clicked, true);
}

// ---- RenameObject ---------------------------------------------------------------------------

namespace {
// Holds what the rename needs after RenameObject has returned: the entry field stays open, and its
// completion function takes no arguments.
struct RenameEdit {
  char text[40] = {};
  int32_t folder = -1;
  EditorView* view = nullptr;
};
RenameEdit gRename;

void RenameDone() {
  const RenameEdit r = gRename;
  // The folder is checked again here, because time has passed between opening the field and
  // finishing it.
  if (!SeqUsable(r.folder)) return;
  char source[40];
  std::snprintf(source, sizeof source, "%s", r.text);
  // Each selected object gets the name in turn, counted up.
  std::set<int32_t> named;
  for (uint8_t* e = FirstHead(ListOf(r.folder)); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch || !IsSelected(e)) continue;
    const int32_t n = SeqOf(e);
    // Several launches can share one sequence; it is named once, so that no number is skipped.
    // "Verse 1" over three different sequences gives Verse 1, Verse 2 and Verse 3.
    if (!SeqUsable(n) || named.count(n)) continue;
    named.insert(n);
    char name[kSeqNameLength];
    NextName(name, source, kSeqNameLength - 1);
    uint8_t* s = GetSeq(n);
    // The whole field is cleared first, so a shorter name leaves nothing of the old one and the
    // copied characters are followed by a zero.
    std::memset(s + SeqField::Name, 0, kSeqNameLength);
    std::memcpy(s + SeqField::Name, name, strnlen(name, kSeqNameLength - 1));
  }
  updates::PostUpdateMessage(1076, r.view, r.folder, 0, nullptr, nullptr, 0);
  updates::PostUpdateMessage(1027, r.view, r.folder, 0, nullptr, nullptr, 0);
}
}  // namespace

int RenameObject(EditorView* view, HWND window, uint8_t* clicked, int32_t folder) {
  if (!clicked || clicked[0] != kStatusLaunch) return 0;
  // Undo is made when the field opens, not when the names are written. For a folder number of 0 or
  // below none is made.
  if (folder > 0) {
    SetUndoLabel(DragText(kTextRenaming));
    if (MakeUndoOne(kUndoAudioAndLaunches, folder) != 0) return 0;
  }
  ObjectBox b;
  if (!ArrangeObjectBox(view, window, clicked, &b)) return 0;
  gRename = RenameEdit{};
  gRename.folder = folder;
  gRename.view = view;
  const char* name = reinterpret_cast<const char*>(GetSeq(SeqOf(clicked)) + SeqField::Name);
  // Read with a bound, since a stored name may fill its field without a closing zero.
  std::string t(name, strnlen(name, kSeqNameLength - 1));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && (t.front() == ' ' || t.front() == '*')) t.erase(t.begin());
  std::snprintf(gRename.text, sizeof gRename.text, "%s", t.c_str());
  // At least 120 pixels wide, so a short object still leaves room to type, and no higher than one
  // text line.
  RECT r{b.left, b.top, b.left + std::max(b.width, 120), b.top + std::min(b.height, Port().cellHeight + 4)};
  if (!OpenInlineEdit(gRename.text, kSeqNameLength - 1, &r)) return 0;
  // Set only after the field has opened; RenameDone then writes the names to all the selected
  // launches, not just the clicked one.
  InlineEdit().completion = RenameDone;
  return 1;
}

// ---- ToggleMute ------------------------------------------------------------------------------

int ToggleMute(EditorView* view, uint8_t* clicked, int32_t folder, bool alert) {
  if (!clicked) return 0;
  if (clicked[0] == kStatusLaunch || clicked[0] == kStatusRegionLaunch) {
    // The clicked object decides for the whole selection, as the value is sent as absolute:
    // clicking a muted object unmutes all, even those that were already sounding.
    const int on = (clicked[4] & 1) ? 0 : 1;
    SeqValueChange(folder, on, kVcMute | kValueAbsolute);
    RefreshSongCache();
    updates::PostUpdateMessage(1030, view, folder, 41, nullptr, nullptr, 0);
    PlayListStale() = true;
  } else if (alert) {
    AlertBox(1, "[1][This Operation is|only possible for|Sequences or Folders][Exit]");
  }
  // Waits for the release, so that one long press cannot switch the mute back again.
  WaitMouseUpIdle();
  return 1;
}

int MuteClickedObject(int flags) {
  EditorView* v = CommandView();
  // The flag bits ask for something other than the action: 0x200 does nothing, and 0x100 only
  // answers whether an arrange view is current, without muting.
  if (flags & 0x200) return 0;
  if (flags & 0x100) return v && v->classWord == kArrangeClassWord ? 1 : 0;
  if (!v) return 0;
  uint8_t* e = FindSelectedEvent(ListOf(ArrangeFolder(v)), 0x8000);
  return e ? ToggleMute(v, e, ArrangeFolder(v), false) : 0;
}

// ---- Clicks ----------------------------------------------------------------------------------

namespace {

// A rubber band dragged from the mouse (XOR); the final rectangle.
RECT TrackBand(HWND window) {
  const POINT start = GetMousePos();
  // Keeps the start corner and the live corner unsorted, so the band can be pulled in any
  // direction; drawing and the return value sort them.
  RECT r{start.x, start.y, start.x, start.y};
  bool drawn = false;
  auto draw = [&](const RECT& b) {
    BeginXorDraw();
    XorFrameRect(std::min(b.left, b.right), std::min(b.top, b.bottom), std::abs(b.right - b.left) + 1,
                 std::abs(b.bottom - b.top) + 1);
    EndXorDraw();
  };
  CaptureMouse(window);
  while (StillDown()) {
    const POINT p = GetMousePos();
    if (p.x != r.right || p.y != r.bottom || !drawn) {
      if (drawn) draw(r);
      r.right = p.x;
      r.bottom = p.y;
      draw(r);
      drawn = true;
    }
    PollRest();
  }
  if (drawn) draw(r);
  ReleaseMouse(window);
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

int ZoomToBand(EditorView* view, HWND window) {
  const RECT band = TrackBand(window);
  const int w = band.right - band.left, h = band.bottom - band.top;
  // Under 16 pixels both ways the press counts as a click without a band: it is taken as handled,
  // but the zoom stays.
  if (w < 16 && h < 16) return 1;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  // Position, span, first track and row count are all read through the old zoom and scroll, so
  // this has to come before the new values are stored.
  const int32_t from = XToPos(view, band.left);
  // A band of 200 pixels at 48 ticks each spans 9600 ticks. For an area 800 pixels wide, the first
  // step of 12 ticks per pixel or coarser fits it; if no step fits, the last one is used.
  const int64_t span = int64_t{std::max(1, w)} * ViewTicksPerPixel(view);
  int hz = kHZoomSteps - 1;
  for (int i = 0; i < kHZoomSteps; ++i)
    if (span / TicksPerPixelAt(i) <= g.areaRight - g.contentLeft) {
      hz = i;
      break;
    }
  const int firstTrack = std::max(1, ArrangeTrackAtY(view, window, band.top));
  const int rows = std::max(1, h / std::max(1, ArrangeRowHeight(view)));
  int vz = view->editor.vZoom;
  // Searches down from the highest step for the first row height at which the marked rows fit; if
  // none does, the present vZoom stays.
  for (int i = kTrackHeightSteps - 1; i >= 0; --i)
    if (TrackHeightAt(i) * rows <= g.areaBottom - g.rowsTop) {
      vz = i;
      break;
    }
  view->editor.hZoom = static_cast<uint8_t>(hz);
  view->editor.vZoom = static_cast<uint8_t>(vz);
  // TimeAxisOrigin is given the view, so the new zoom and a cleared scroll are already stored when
  // it is called for the final scroll value.
  view->editor.hScroll = 0;
  view->editor.hScroll = static_cast<int32_t>(
      std::max<int64_t>(0, ((int64_t{from} - TimeAxisOrigin(view)) >> 8) / TicksPerPixelAt(hz) + kTimeAxisLead));
  // Puts the first marked track at the top: track 4 with rows of 30 pixels scrolls by 90.
  view->editor.vScroll = (firstTrack - 1) * TrackHeightAt(vz);
  view->editor.positionShown = 0;
  RedrawArrange(view, window);
  updates::PostUpdateMessage(281, view, -1, 0, nullptr, nullptr, 0);
  return 1;
}

int MarqueeSelectInArrange(EditorView* view, HWND window, int modifiers) {
  const int32_t folder = ArrangeFolder(view);
  MarqueeDescription d;
  // The boxes are collected once before the band is drawn, so the tracking below must not scroll
  // or move any object.
  for (uint8_t* e = FirstHead(ListOf(folder)); e; e = NextEvent(e)) {
    if ((e[0] & 0xF0) != 0x20) continue;
    ObjectBox b;
    if (!ArrangeObjectBox(view, window, e, &b)) continue;
    d.objects.push_back(MarqueeObject{e, ZoomRect{b.left, b.top, b.left + b.width, b.top + b.height}});
  }
  const POINT start = GetMousePos();
  RECT shown{start.x, start.y, start.x, start.y};
  bool drawn = false;
  auto draw = [&](const RECT& r) {
    BeginXorDraw();
    XorFrameRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::abs(r.right - r.left) + 1,
                 std::abs(r.bottom - r.top) + 1);
    EndXorDraw();
  };
  CaptureMouse(window);
  // Called by MarqueeSelect for each step of the band: true with the current rectangle while the
  // button is down, false once it is up. The band is erased before false is returned.
  d.track = [&](ZoomRect* rect) {
    if (!StillDown()) {
      if (drawn) draw(shown);
      drawn = false;
      return false;
    }
    const POINT p = GetMousePos();
    if (drawn) draw(shown);
    shown = RECT{start.x, start.y, p.x, p.y};
    draw(shown);
    drawn = true;
    *rect = ZoomRect{std::min(start.x, p.x), std::min(start.y, p.y), std::max(start.x, p.x), std::max(start.y, p.y)};
    PollRest();
    return true;
  };
  ViewScope scope(view);
  const int toggled = MarqueeSelect(d, nullptr, modifiers);
  ReleaseMouse(window);
  // Covers the case that MarqueeSelect ends before the callback has seen the release, which would
  // leave the band on the screen.
  if (drawn) draw(shown);
  updates::PostUpdateMessage(1075, view, folder, 0, nullptr, nullptr, 0);
  return toggled;
}

// A launch the click just made: shown at once and, while the button is
// held, dragged (FIND gives the launch after the redraw).
template <typename Find>
int DragNewLaunch(EditorView* view, HWND window, int32_t folder, int x, int y, Find find) {
  updates::PostUpdateMessage(1076, view, folder, 0, nullptr, nullptr, 0);
  RedrawArrangeObjects(view, window);
  PaintNow(window);
  // Looked up only after the message and the redraw, because a pointer from the insert may be
  // stale by then.
  uint8_t* made = find();
  ObjectBox b;
  // The redraw takes time and the mouse may have moved on; the drag still measures from where the
  // click was.
  gPress = POINT{x, y};
  gPressSet = true;
  if (made && ArrangeObjectBox(view, window, made, &b) && GetMouseButtons()) DragObjects(view, window, made, b, 1);
  // If the button was already up, no drag used the press point. Clearing it keeps a later drag
  // from starting at this old place.
  gPressSet = false;
  return 1;
}

}  // namespace

int ArrangeAreaClick(EditorView* view, HWND window, int x, int y) {
  const int32_t folder = ArrangeFolder(view);
  const uint8_t tool = view->editor.tool;
  const int mods = ModifierFlags();
  // Alt leads to the zoom band with any tool, so this test has to come before the tools.
  if (tool == kToolZoom || (mods & kModAlt)) return ZoomToBand(view, window);
  if (tool == kToolPencil) {
    const int track = ArrangeTrackAtY(view, window, y);
    if (track < 1 || track > ArrangeTrackCount(view)) return 0;
    // Without 0x400 the modifier keys do not alter the grid here, as Shift already chooses what
    // gets created.
    const int32_t at = SnapPosition(XToPos(view, x), 0, 1 | 0x200);
    ViewScope scope(view);
    if (mods & kModShift) {
      // With Shift an empty audio recording region on an audio track.
      uint8_t* made = InsertAudioRecordRegion(folder, track, LaunchPosition(folder, at));
      if (!made) return 0;
      // Taken from the event as inserted, not from the mouse, since the lambda must find exactly
      // this launch again.
      const int32_t position = Get32(made) & ~0xFF;
      return DragNewLaunch(view, window, folder, x, y, [&] { return FindRecordRegionLaunch(folder, track, position); });
    }
    uint8_t* launch = InsertLaunchByClick(folder, track, LaunchPosition(folder, at));
    if (!launch) return 0;
    const int32_t seq = SeqOf(launch);
    // Named as the track column shows the instrument (an instrument whose
    // own name is a placeholder shows its program's name).
    if (uint8_t* entry = GetTrackEntry(folder, track)) {
      std::string shown = InstrumentNameText(GetU16(entry + 6), 400);
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      while (!shown.empty() && shown.front() == ' ') shown.erase(shown.begin());
      // An empty instrument text leaves the new sequence with the name it was created with.
      if (!shown.empty() && SeqUsable(seq)) {
        char name[kSeqNameLength + 1] = {};
        std::memcpy(name, shown.data(), std::min<size_t>(shown.size(), kSeqNameLength - 1));
        AppendSuffixOnce(name, "*created");
        uint8_t* s = GetSeq(seq);
        std::memset(s + SeqField::Name, 0, kSeqNameLength);
        std::memcpy(s + SeqField::Name, name, strnlen(name, kSeqNameLength));
      }
    }
    return DragNewLaunch(view, window, folder, x, y, [&] { return FindLaunchBySeq(folder, seq, kStatusLaunch); });
  }
  if (tool == kToolCornerBox) return 0;
  const int changed = DeselectEvents(ListOf(folder)) ? 1 : 0;
  if (changed) {
    updates::PostUpdateMessage(1075, view, folder, 0, nullptr, nullptr, 0);
    RedrawArrangeObjects(view, window);
    RedrawArrangeParams(view, window);
    RunPeriodicStep();
    PaintNow(window);
  }
  // After a quick click the button is up again by now, so it only clears the selection; a held one
  // goes on as a selection band.
  if (GetMouseButtons()) MarqueeSelectInArrange(view, window, mods & (kModToggle | kModRange));
  return 1;
}

int ObjectClick(EditorView* view, HWND window, uint8_t* event, const ObjectBox& box) {
  const uint8_t tool = view->editor.tool;
  const POINT at = GetMousePos();
  // The point is stored now but not yet marked as valid: it is switched on further down, once
  // selection and redraw are done and a drag can really follow.
  gPress = at;
  gPressSet = false;
  if (tool == kToolZoom || tool == kToolCornerBox) return ArrangeAreaClick(view, window, at.x, at.y);
  const int32_t folder = ArrangeFolder(view);
  const int32_t seq = SeqOf(event);
  const uint8_t status = event[0];
  const int mods = ModifierFlags() & (kModShift | kModControl | kModAlt);
  const bool lane = InLane(view, event, box, at.y);
  int changed;
  {
    ViewScope scope(view);
    // In the lane the modifier keys are not used for selecting, so a click there does not toggle
    // the object or extend the selection.
    changed = lane ? SelectEventInWindow(event, 0) : SelectEventInWindow(event, mods & (kModToggle | kModRange));
    // A linked pair's two events are selected together, and the audio
    // window follows the clicked region.
    if (status == kStatusRegionLaunch) {
      // Counts as a change even if the clicked event was already selected, so the windows also
      // show its partner.
      if (SyncPairEvents(folder, event) && changed <= 0) changed = 1;
      FollowArrangeSelection();
    }
  }
  if (changed > 0) {
    // The windows show the new selection at once.
    RedrawArrangeObjects(view, window);
    RedrawArrangeParams(view, window);
    RunPeriodicStep();
    PaintNow(window);
    // The redraw and the periodic step may have changed the list, so the event is found again. If
    // it is gone, the click counts as handled.
    event = FindLaunchBySeq(folder, seq, status);
    if (!event) return 1;
    if ((mods & kModShift) && !(mods & kModControl)) {
      if (HeldDown()) return MarqueeSelectInArrange(view, window, mods & (kModToggle | kModRange));
      if (Mouse().clickKind == 2 && (status == kStatusLaunch || status == kStatusRegionLaunch)) {
        ViewScope scope(view);
        // A double click with Shift selects along the clicked object's track from position 0 to
        // 0x7F000000.
        SelectEventsInRange(kSeqTable, folder, 0, 0x7F000000, -Get16(event + 14), 0, true);
      }
      WaitMouseUpIdle();
      return 1;
    }
  } else if (status == kStatusRegionLaunch && !mods && tool == kToolPointer) {
    // A plain click on a region that was already selected changes nothing, yet the other windows
    // are told which event it was.
    updates::PostUpdateMessage(1075, view, folder, 0, event, nullptr, 0);
  }
  // A click with a modifier can switch the object off; the tools below work on the selection, so
  // they must not run then.
  if (!IsSelected(event)) return 1;
  switch (tool) {
    case kToolPointer:
    case kToolPencil:
    case kToolPointer41:
    case kToolPointer42: {
      if (status == kStatusLaunch && seq >= 0 && !SeqUsable(seq)) {
        // A launch of an unused entry is repaired.
        updates::PostUpdateMessage(130, view, folder, 0, event, nullptr, 0);
        return 1;
      }
      // Without an installed opener a double-clicked region falls through to OpenLaunch, like
      // other objects.
      if (Mouse().clickKind == 2 && !lane && status == kStatusRegionLaunch && gOpenAudioRegion) {
        gOpenAudioRegion(event);
        return 1;
      }
      if (Mouse().clickKind == 2 && !lane) {
        ViewScope scope(view);
        if (EditorWindow* ew = CurrentEditorWindow()) OpenLaunch(*ew, event, false, false);
        return 1;
      }
      const bool held = HeldDown();
      gPressSet = true;
      event = FindLaunchBySeq(folder, seq, status);
      if (!event) return 1;
      ObjectBox b = box;
      ArrangeObjectBox(view, window, event, &b);
      const bool hasLane = HasLane(view, event);
      const int laneTop = b.top + Port().cellHeight + 3;
      const bool lowerHalf = at.y >= b.top + b.height / 2;
      // The left corner needs an object wider than 16 pixels and a press in the lower half or,
      // where there is a lane, in the strip above it. With Control held the press goes on to the
      // other cases, which leaves copying possible at the left edge.
      if (b.width > 16 && ObjectEdgeLeft(b, at.x) && (lowerHalf || (hasLane && at.y < laneTop)) &&
          !(mods & kModControl) && held)
        return DragLeftCorner(view, window, event, b);
      // Outside the lane a press that was already released is a plain click, and selecting was all
      // it had to do.
      if (!held && !lane) return 1;
      // The catch state is saved before the drag and restored after it; every branch sets result
      // instead of returning, so that the restore is reached.
      SaveWindowCatch();
      ClearWindowFlag();
      int result;
      if (ObjectEdgeRight(b, at.x) && InRightEdgeLower(b, at.y)) {
        result = DragLength(view, window, event, b, 0);
      } else if (ObjectEdgeRight(b, at.x)) {
        // The upper part of the right edge depends on the lane: above it the length is changed,
        // inside it nothing happens here, and without a lane the object is moved.
        result = hasLane && at.y < laneTop ? DragLength(view, window, event, b, 0)
                 : hasLane                 ? 1
                                           : DragObjects(view, window, event, b, 0);
      } else if (!lane) {
        result = DragObjects(view, window, event, b, 0);
      } else {
        // The hyper draw lane's curve is edited by the lane editor, which
        // the arrange does not have yet.
        result = 1;
      }
      RestoreWindowCatch();
      WaitMouseUpIdle();
      return result;
    }
    case kToolScissors: return DragDivide(view, window, event, box);
    case kToolGlue: {
      ViewScope scope(view);
      return GlueObjects();
    }
    case kToolEraser: {
      ViewScope scope(view);
      return DeleteClickedEvent(event, folder);
    }
    case kToolText: return RenameObject(view, window, event, folder);
    case kToolMute: return ToggleMute(view, event, folder, true);
    // 0 tells the caller that the click was not handled.
    default: return 0;
  }
}

namespace {

// The whole file (at most what a song import takes); false when it cannot
// be read.
bool ReadWholeFile(const FileSpec* file, std::vector<uint8_t>* data) {
  FileRef ref = 0;
  if (FSpOpenRead(file, &ref) != 0) return false;
  int32_t size = 0;
  // The size is checked before the buffer is made, so a file that is too large is refused without
  // being read.
  bool ok = GetEOF(ref, &size) == 0 && size >= 0 && size <= kMaxImportBlock;
  if (ok) {
    data->resize(static_cast<size_t>(size));
    // An empty file counts as read, with no data.
    ok = size == 0 || FSReadAt(ref, data->data(), 0, size) == 0;
  }
  FSClose(ref);
  return ok;
}

}  // namespace

int DropFileOnArrange(EditorView* view, HWND window, const FileSpec* file, POINT at) {
  if (!file) return 0;
  const int32_t folder = ArrangeFolder(view);
  const int track = ArrangeTrackAtY(view, window, at.y);
  // Only a place above the first track is refused here. The limit at the last track applies to
  // audio files alone; a song may be dropped below it.
  if (track < 1) return 0;
  const int32_t position = SnapPosition(XToPos(view, at.x), 0, 1 | 0x200);
  ViewScope scope(view);
  const bool audio = IsAudioFileName(file->name);
  // The file is inserted by the last condition, after name and track have passed. A negative
  // result falls through to the audio test below, which returns 0 instead of trying the file as a
  // song.
  if (audio && track <= ArrangeTrackCount(view) &&
      DropAudioFileOnTrack(file, folder, track, LaunchPosition(folder, position)) >= 0) {
    updates::PostUpdateMessage(1076, view, folder, 0, nullptr, nullptr, 0);
    PostUpdateEx(1032, nullptr, -1, nullptr, nullptr);
    return 1;
  }
  // Not an audio file: a song or a MIDI file copied in at the bar and track
  // under the mouse.
  std::vector<uint8_t> data;
  if (audio) return 0;
  if (!ReadWholeFile(file, &data)) {
    // The name is set just for building the alert text and cleared afterwards, so it does not turn
    // up in a later message.
    ImportName() = file->name;
    AlertBox(1, ImportAlert("[1][Read error!][Abort]").c_str());
    ImportName().clear();
    return 0;
  }
  // Data of neither kind is left alone: the song stays unchanged.
  if (!IsDroppedSongData(data.data(), static_cast<int64_t>(data.size()))) return 0;
  // Gets the unsnapped mouse position, unlike the audio path, which passes the position quantized
  // above.
  const int r = InsertDroppedSong(data.data(), static_cast<int64_t>(data.size()), file->name, folder, track,
                                  XToPos(view, at.x));
  // Selection and windows are brought up to date whatever the result was; the return value alone
  // tells the caller whether the import succeeded.
  DeselectEvents(ObjectEvents(GetSeq(folder)));
  updates::PostUpdateMessage(1076, view, folder, 0, nullptr, nullptr, 0);
  PostUpdateEx(1032, nullptr, -1, nullptr, nullptr);
  return r == 0 ? 1 : 0;
}
