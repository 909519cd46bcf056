// The arrange window (class 9, kind 0x7049): one folder of the song as a
// stack of track rows on a time axis, the folder's objects on their rows
// (sequences, folders and aliases, audio regions, reserved objects). From
// left to right the parameter column (switches, tool box, parameter box),
// the track column and the object area; from top to bottom the header
// line, the bar ruler and the rows. It follows the song position, answers
// the update messages, and takes the mouse by tool (object editing, the bar
// ruler and the functions are their own units).
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/shell/EditorWindows.h"

struct WindowRec;
struct View;
struct MenuObject;
struct TimeAxisMap;

int32_t ArrangeClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);

// ---- Rows -----------------------------------------------------------------------------------

constexpr int kTrackHeightSteps = 33;
constexpr int kDefaultVZoom = 14;
// Row heights by vertical zoom step (0 .. 32; outside clamped).
int TrackHeightAt(int vZoom);
int ArrangeRowHeight(const EditorView* view);

// ---- Tools ----------------------------------------------------------------------------------

enum ArrangeTool : uint8_t {
  kToolPointer = 0, kToolScissors = 1, kToolGlue = 2, kToolEraser = 3, kToolCornerBox = 7, kToolText = 8,
  kToolPencil = 14, kToolMute = 17, kToolZoom = 29, kToolPointer41 = 41, kToolPointer42 = 42,
};
constexpr int kArrangeToolCount = 8;
// The tool box's tools in their order.
uint8_t ArrangeToolAtIndex(int index);

// ---- Layout ---------------------------------------------------------------------------------

struct ArrangeGeometry {
  int width = 0, height = 0;       // the client area
  int headerBottom = 0;            // the header line's height
  int paramRight = 0;              // right edge of the parameter column
  int contentLeft = 0;             // left edge of the object area (and the ruler)
  int rulerTop = 0, rulerBottom = 0;
  int rowsTop = 0;                 // the first row's top before scrolling
  int areaRight = 0, areaBottom = 0;  // the object area without the scroll bars
  int switchesY = 0, toolsY = 0, boxY = 0;  // the parameter column's parts
};
ArrangeGeometry ArrangeLayout(EditorView* view, HWND window);
// The y of the top of row n (tracks from 1), scrolled.
int ArrangeRowTop(EditorView* view, HWND window, int track);
// The track whose row holds y (0 above the rows; count + 1 below them).
int ArrangeTrackAtY(EditorView* view, HWND window, int y);

// The folder a view shows, its track count, and the song time of a launch
// position of a folder and back.
int32_t ArrangeFolder(const EditorView* view);
int ArrangeTrackCount(const EditorView* view);
int32_t LaunchTime(int32_t folder, int32_t launchPosition);
// What LaunchTime adds to a launch position of the folder.
int64_t LaunchOffset(int32_t folder);
// The waveform of a region event (its position shifted by `offset` into song
// time) from its file's overview in (x, y, w, h): the region walked along the
// tempo list, one stretched piece per tempo, so that every piece meets the
// next at the x of its tempo change; a grey pattern without an overview.
void DrawArrangeRegion(const uint8_t* e, const TimeAxisMap& axis, int64_t offset, int x, int y, int w, int h,
                       bool keepColours);
int32_t LaunchPosition(int32_t folder, int32_t songTime);
// The song position the window shows (with the engine's display offset).
int32_t ShownSongPosition();

// ---- Objects --------------------------------------------------------------------------------

struct ObjectBox {
  int left = 0, top = 0, width = 0, height = 0;
  int anchorX = -1;  // the anchor line of an audio region (-1: none)
};
// The box of an object of the shown folder as it is drawn.
bool ArrangeObjectBox(EditorView* view, HWND window, const uint8_t* event, ObjectBox* box);
// The object under a point (null: none).
uint8_t* ArrangeObjectAt(EditorView* view, HWND window, int x, int y, ObjectBox* box);

// The text of an object's name as drawn: the mute marker ("*" or a blank)
// in place of the name's first character.
void ObjectNameText(const uint8_t* event, char* out, int size);
// The alias label of an alias object ("*Orphan Alias!" when its sequence is gone).
void AliasLabel(const uint8_t* event, int32_t folder, char* line1, char* line2, int size);

// ---- Window operations ---------------------------------------------------------------------

// Makes the window show a sequence (a folder; another sequence switches the
// window to a matrix view).
void ShowFolder(EditorView* view, int32_t sequence);
void MakeTrackVisible(EditorView* view, int track);
// While recording: the take so far closed at the song position and the
// record folder prepared for the next take.
void CutRecordTake();
// The song-position line: erased (the window will change what it shows),
// shown again (scrolling when the window follows), moved to the position.
void WindowContentCallback(EditorView* view, HWND window);
void ShowPositionLine(EditorView* view, HWND window, bool follow);
// Scrolls the view to a horizontal and vertical position (pixels), the
// content moved and the uncovered part drawn.
void ArrangeScrollTo(EditorView* view, HWND window, int32_t hScroll, int32_t vScroll);
// The first selected object of a list brought into view (unless the song
// plays with Catch on).
void ScrollObjectIntoView(EditorView* view, HWND window, const uint8_t* event);
// Redraw requests by part.
void RedrawArrange(EditorView* view, HWND window);
void RedrawArrangeObjects(EditorView* view, HWND window);
void RedrawArrangeRuler(EditorView* view, HWND window);
void RedrawArrangeColumn(EditorView* view, HWND window);
void RedrawArrangeParams(EditorView* view, HWND window);
// The platform view (regions, scroll bars) of an arrange window.
View* ArrangePlatformView(EditorView* view, HWND window);
// The window's local menu bar.
MenuObject* ArrangeMenus();

// The left x of the track column's record buttons (-1: the column shows none).
int ArrangeRecordButtonX(const EditorView* view);
// The x of the song position line and its rectangle in the object area.
int PositionLineX(EditorView* view, HWND window);
// The follow margin of a content width: max(width / 10, 24).
int FollowMargin(int contentWidth);
// The column width a corner drag gives.
int CornerDragWidth(int width, int dx, bool showsFolder);
int CornerDragHeight(int height, int dy);
