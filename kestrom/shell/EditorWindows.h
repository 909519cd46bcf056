// Editor windows opened by window class: the class table with its templates
// (WindowClassRec: default place and size, title, kind word and the class
// handler that draws the view and reads update messages), opening a class's
// window for a sequence with the class's own rules, the window's copy of its
// class record as its view, the standard handler slots (close, activate,
// resize, click, key, paint, idle, wheel), the geometry a class remembers
// when its window closes, and the small accessors of a window's view.
#pragma once

#include <string>
#include <vector>

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/shell/ObjectLists.h"

struct WindowRec;

constexpr uint16_t kArrangeClassWord = 0x7049;
constexpr int kArrangeClass = 9;
constexpr uint16_t kTransportClassWord = 0x000A;
constexpr int kTransportClass = 10;
constexpr int kWindowClassCount = 295;
constexpr uint16_t kClassNumberMask = 0x13F;
constexpr uint16_t kShowsSequence = 0x2000;

// Reasons of the class handler.
constexpr int kReasonDraw = 0;
constexpr int kReasonClick = 1;
constexpr int kReasonIdle = 2;
constexpr int kReasonAdjustRect = 50;
constexpr int kReasonGotView = 52;
constexpr int kReasonLostView = 53;
constexpr int kReasonDispatch = 256;

// View flags (offset 40 of the record).
constexpr int32_t kViewKeepWidth = 2;
constexpr int32_t kViewKeepHeight = 4;
constexpr int32_t kViewRememberGeometry = 0x4000;
constexpr int32_t kViewAdjustRect = 0x80000;

// The switches of a sequence editor's view (EditorFields::viewFlags).
constexpr uint8_t kCatch = 0x01;        // the window follows the song position
constexpr uint8_t kLink = 0x02;         // follows the sequence edited or selected elsewhere
constexpr uint8_t kContentLink = 0x04;  // shows the content of the object selected elsewhere
constexpr uint8_t kStepInsert = 0x08;   // received notes are inserted at the song position
constexpr uint8_t kMidiOut = 0x10;      // clicked and edited events are played
constexpr uint8_t kStepChange = 0x80;   // received input sets the selected events' values

// What a sequence editor keeps in its view beside the framework's fields:
// its switches and tools, zoom steps, the layout of its columns, ruler and
// header, its scroll position and the song-position line as last drawn.
// A view keeps a second set of scroll, zoom and column values for the other
// kind of an arrange or matrix window.
struct EditorFields {
  uint8_t viewFlags = 0;
  uint8_t tool = 0;
  uint8_t leftTool = 0;
  uint8_t rightTool = 0;
  uint8_t vZoom = 0;
  uint8_t hZoom = 0;
  uint8_t listMode = 0;
  uint8_t sysexHexFlag = 0;  // with the compact bit 0x04 and the hyper-draw-only bit 0x10
  uint8_t hideDataRows = 0;
  int16_t typeFilter = 0;
  int16_t hyperSetNumber = -1;
  int16_t quantizeNumber = 0;
  int16_t listOptions = 0;
  int16_t rowHeight = 0;
  int16_t columnWidth = 0;
  int16_t rulerHeight = 0;
  int16_t paramWidth = 0;
  int16_t headerHeight = -1;  // -1: to be measured
  int16_t positionX = 0;
  uint8_t positionShown = 0;
  int32_t hScroll = 0;  // pixels from bar 1 of the shown folder
  int32_t vScroll = 0;  // pixels from the first row
  int32_t listHeight = 0;
  // The other kind's settings.
  int32_t otherVScroll = 0;
  uint8_t otherVZoom = 0;
  int16_t otherParamWidth = 0;
  int16_t otherColumnWidth = 0;
};

struct WindowClassRec;
// (reason, view, window, argument); the window's view is its copy of the record.
typedef int32_t (*ClassHandler)(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);

struct WindowClassRec {
  ObjectRec object;  // the view object (kind 0x84) with its place and size
  int32_t scrollOrigin = 0;
  int16_t scrollOffset = 0;
  int32_t viewFlags = 0;
  const char* title = "";  // fixed title, or empty: built when the window opens
  int16_t rulerLimit = 0;
  ClassHandler handler = nullptr;
  uint16_t classWord = 0;
  int32_t screensetOffset = 0;
  int32_t sequence = -1;
  int16_t subViewKind = 0;
  int16_t zoom = 0;
  uint8_t byte107 = 0;
  uint8_t byte109 = 0;
  uint8_t byte118 = 0;  // plug-in window: opened docked; text window: bit 0 cleared on open
  int16_t word126 = 0;
  int32_t instance = 0;
  // The window's own state kept by its class handler.
  int32_t shownPosition = -1;
  int32_t ticksPerPixel = 96;
  int16_t firstTrack = 0;
  int16_t rowHeight = 0;  // track rows (0: the editor's default)
  int16_t listWidth = 0;  // the track list's width (0: the editor's default)
  uint8_t tool = 0;       // the mouse tool of the view (0: the pointer)
  // The view's display mode, its second mode word and its option byte, as
  // the view commands toggle them.
  int16_t viewMode = 0;
  int16_t secondMode = -1;
  uint8_t optionByte = 0;
  // Why the window was opened (0: no reason given), for its class handler.
  int16_t openingReason = 0;
  // The sequence editors' own fields.
  EditorFields editor;
};
// The view of an editor window is its copy of the class record.
using EditorView = WindowClassRec;

// The class record of a class word (none above 294 or without a record);
// each lookup counts the instance number up.
WindowClassRec* GetWindowClass(uint16_t classWord);
namespace test {
// The class records as their templates give them again (the records learn
// the places and sizes of the windows that close).
void RebuildWindowClasses();
}  // namespace test
WindowRec* OpenWindowByClass(uint16_t classWord, int32_t sequence);
// A rectangle lying partly off the work area (and off the monitors) is
// moved, and shortened if need be, so that it lies inside the work area.
void MoveRectOntoScreen(RECT* rect);
WindowRec* CreateEditorWindow(WindowClassRec* record, const char* title, int classNumber, int x, int y,
                              uint32_t style, int32_t sequence);
// The window found, or none (also when a new one was opened). Flags: 1 bring
// to the front, 4 open when none is found, 0x100 of any document, 0x10 with
// 0x80 the same sequence.
// 0x10 with 0x80 the same sequence, 0x40 floating event lists too, 2 and
// 0x200 only views with the sub-kind bits 0x06 or 0x01 of byte 109 (unless
// 0x10, 0x80 with the same sequence, or 0x400 with `sequence` as the value
// at 126), 8 the opening animation.
WindowRec* OpenOrRaiseWindow(int classNumber, int32_t sequence, uint32_t flags);
// For the next OpenOrRaiseWindow only: views whose byte 107 masked equals
// the value.
void SetOpenViewFilter(uint8_t mask, uint8_t value);
// For the next OpenOrRaiseWindow only: the opening reason a window it opens
// keeps in its view.
void SetOpeningReason(int16_t reason);
// The sequence an editor of a class opens on: the front window's (of the
// current document), or its selected launch's; the mixer takes folders only
// (the front window's own, else the folder holding it). -1 for classes that
// show no sequence.
int32_t EditorSequenceForClass(uint16_t classWord);
// Opens an editor of the class on what the front window shows or has
// selected (Control: the transport becomes class 4).
WindowRec* OpenEditorOnSelection(int classNumber);
// The sample editor opened on what the front window selects (installed by
// the sample editor): 1 when its window opened or came to the front.
extern int (*gOpenSampleEditorOnSelection)();
// Runs a function in the front window when its view has the class word (or
// -1); otherwise "[1][Wrong type of topped window!][Cancel]".
int32_t CallInFrontWindow(int32_t classWord, int32_t (*function)(WindowClassRec* view));

WindowClassRec* WindowView(WindowRec* window);

// The display modes of the window kinds that carry a list of them (by class
// word); a view's mode is its viewMode, an index into that list.
void SetWindowModeNames(uint16_t classWord, const std::vector<std::string>& names);
const std::vector<std::string>* WindowModeNames(uint16_t classWord);
// The front editor window's display mode: 0 the popup of the modes, 1 the
// next (after the last the first), 2 the previous, 3 + m mode m (selecting
// the current one goes back to the mode selected before); the window is
// redrawn. 0 without a front editor window with modes, else 1.
int CycleWindowMode(int code);
// The mode a view had before its last change.
int16_t PreviousWindowMode(const WindowClassRec* view);
WindowClassRec* CurrentView();
WindowClassRec* FrontView();
int32_t GetWindowSeqNumber(const WindowClassRec* view);
// Trailing blanks removed; while a program window has the same title, ":n"
// is written after it (n = 1, 2, ...).
void MakeWindowTitleUnique(char* title, int size);
// The class record takes over the view's geometry on close (see the rules).
void RememberClassGeometry(WindowClassRec* view, WindowRec* window);
// Copies length bytes into the class record from offset on (a null source
// clears them): the record's x, y, width, height (10..16), scroll origin
// (26) and offset (36), view flags (40), ruler limit (68), class word (92),
// screenset offset (94), sequence (98), sub-view kind (104), bytes 107 and
// 109, word 126 and instance (568); 0 when the class does not exist.
int SetWindowClassBytes(int classNumber, int offset, const void* source, int length);
// After a change of the song's arrangement: the audio play list is marked
// for rebuilding; with open a window of the arrange class opens (returned),
// else every window redraws and the root folder's change is posted with
// the flags.
WindowRec* RefreshAfterChange(bool open, int16_t flags);
// Windows cascaded so far (the platform's cascade step is 8 pixels each).
int& CascadeCount();
// Set while a screenset is recalled: no geometry is remembered.
bool& ScreensetRecall();
// Whether the sample editor's audio region is valid (the audio engine's;
// none while there is no audio engine).
bool (*&SampleRegionValid())();
// Set for the next CreateEditorWindow: a view with a horizontal ruler
// (view flag 8) drops it.
bool& DropRulerRequest();
constexpr int kRulerWidth = 16;
// Set for the next CreateEditorWindow: the window is made floating.
bool& FloatingWindowRequest();
// Set by the floating program window: the window goes exactly to x, y.
bool& ExactPlacementRequest();

namespace kestrom::test {
// The class records back at the program's start (tests that read the
// templates after others closed windows, whose places were remembered).
void ResetWindowClasses();
}  // namespace kestrom::test
