// What the mouse does to the objects of the arrange window: a click
// selects, and by tool and by where it lands in the object's box it moves,
// copies or puts the selected objects into a folder, changes their start or
// length (time-stretching their content), divides, renames, mutes or glues
// them. Each edit opens its named undo step first and tells the windows by
// update messages. The matrix calls the drag, length and divide routines
// with a note.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/editors/ArrangeWindow.h"

// The status-line texts of the drags, resolved once.
const char* DragText(int which);
enum DragTextIndex {
  kTextCopyObjects, kTextMoveObjects, kTextPutInto, kTextCircular, kTextCopyAndDrag, kTextDrag,
  kTextLeftCornerChange, kTextLeftCorner, kTextLengthChangeStatus, kTextLengthChange, kTextRenaming,
  kTextDivideStatus, kTextDivide, kDragTextCount
};

// The edge zones of a box: min(width / 3, 10) pixels from each side.
int EdgeZone(int width);
bool ObjectEdgeLeft(const ObjectBox& box, int x);
bool ObjectEdgeRight(const ObjectBox& box, int x);
// The lower part of the right edge zone: the lowest min(height, 20) pixels.
bool InRightEdgeLower(const ObjectBox& box, int y);

// The click routine of arrange objects; 1 when something was done.
int ObjectClick(EditorView* view, HWND window, uint8_t* event, const ObjectBox& box);
// A click on the background of a row (Pencil: a new object dragged at
// once; Zoom and Alt: zoom to a rectangle; else a marquee).
int ArrangeAreaClick(EditorView* view, HWND window, int x, int y);

// The drags. Flag bit 0: the undo step was opened by the caller (DragObjects)
// or none of its own (DragLength).
int DragObjects(EditorView* view, HWND window, uint8_t* clicked, const ObjectBox& box, int flags);
int DragLeftCorner(EditorView* view, HWND window, uint8_t* clicked, const ObjectBox& box);
int DragLength(EditorView* view, HWND window, uint8_t* clicked, const ObjectBox& box, int flags);
int DragDivide(EditorView* view, HWND window, uint8_t* clicked, const ObjectBox& box);
int RenameObject(EditorView* view, HWND window, uint8_t* clicked, int32_t folder);
int ToggleMute(EditorView* view, uint8_t* clicked, int32_t folder, bool alert);
// Key command 60: the Mute tool on the object the last click found.
int MuteClickedObject(int flags);

// Copies a name (at most size characters) and counts up the source's
// trailing number in place (see the rules).
void NextName(char* destination, char* source, int size);

// The snap flags of a drag: the beat grid below hZoom 15, else the bar,
// for notes one step finer; always with the modifier rule and for objects
// in song time.
int DragSnapFlags(const EditorView* view, bool notes);
// QuantizePosition with the modifier rule of flag 0x400 (Shift and Alt:
// none; Alt: the display division, or one step finer).
int32_t SnapPosition(int32_t position, int32_t songStart, int flags);

// What the last drag did (tests read it).
struct FileSpec;
struct DragResult {
  int32_t positionDelta = 0;  // positions
  int trackDelta = 0;
  bool copied = false;
  bool circular = false;
  int32_t target = -1;        // the target sequence
};
DragResult& LastDrag();

// A file dropped on the arrange window at a client point: an audio file
// becomes a region on the audio track under the point at the grid position
// there. 1 when placed.
int DropFileOnArrange(EditorView* view, HWND window, const FileSpec* file, POINT at);
