// The song side of the editor windows: which sequence a window shows and
// whether it is still valid, the title built from the sequence's path, the
// zoom tables and the zoom history, the window entries the song keeps for
// its saved windows, the track rows of the arrange window and the launch
// found under the mouse.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kestrom/song/SongName.h"

struct WindowRec;

// Window kinds.
enum : uint16_t {
  kKindShowsSeq = 0x2000,   // kind bit: the window shows a sequence
  kKindTimeAxis = 0x4000,   // kind bit: the window has a time axis
  kArrangeKind = 28745,
  kMatrixSubKind = 28738,
  kHyperSubKind = 28739,
  kScoreKind = 28744,
  kEventListKindA = 8321,
  kEventListKindB = 8331,
  kMixerKind = 8225,
  kEnvironmentKind = 4112,
  kTextStylesKind = 4114,
  kTransformKind = 8198,
  kTransportKindA = 4,
  kTransportKindB = 10,
  kStyleOverviewKind = 4111,
  kAudioWindowKind = 4182,
  kDataBlockListKind = 156,
  kEnvObjectWindowKind = 151,
  kFactoryKind = 14,
  kPlugInKind = 13,
  kAudioKind = 4117,
};

// The 60 bytes of a window record that the song keeps, from its kind on.
constexpr int kWindowStateSize = 60;
namespace WinField {
enum : int {
  Kind = 0,          // 16 bits, the kind number
  SubKind = 2,       // 16 bits, arrange windows: matrix or hyper
  Sequence = 4,      // 32 bits, the sequence shown (-1: none)
  HZoom = 8,         // byte, horizontal zoom index
  VZoom = 9,         // byte, vertical zoom index
  Tool = 10,         // byte
  Links = 11,        // byte: bit 1 follows offset 310, bit 2 offset 314
  Mode = 12,         // byte: bit 0 tempo list, bit 1 plug-in effect mode, bit 2 list mode
  CacheFlags = 13,   // byte: bit 6 cached horizontal scroll valid, bit 7 vertical
  HScroll = 14,      // 32 bits, pixels from the time origin
  VScroll = 18,      // 32 bits, pixels from the first row
  CachedH = 22,      // 32 bits
  CachedV = 26,      // 32 bits
  Layout = 30,       // 16 bits, matrix and score layout
  RowByte = 32,      // byte: the parameter box's current row (low 7 bits)
  Options = 33,      // byte: bit 0 quantize shown as fractions
  Object = 34,       // 32 bits: the environment object or data block shown
};
}  // namespace WinField

// An editor window as the song sees it.
struct EditorWindow {
  uint8_t state[kWindowStateSize] = {};
  int16_t rect[4] = {};     // left, top, right, bottom on the screen
  int32_t scroll[5] = {};   // the scroll state the entry keeps
  int16_t insets[2] = {};
  int32_t columnWidth = 0;  // the list's column width
  int16_t defaultInset = 0;
  int32_t word104 = 0, word108 = 0, word112 = 0, word122 = 0;
  int16_t short126 = 0;
  int contentTop = 0;       // top of the content area in window pixels
  int viewWidth = 640, viewHeight = 400;  // size of the content area
  std::string name;         // plug-in, audio and audio-window titles
  std::string title;        // the title last built
  WindowRec* record = nullptr;  // the platform window, when there is one

  uint16_t Kind() const;
  void SetKind(uint16_t kind);
  uint16_t SubKind() const;
  void SetSubKind(uint16_t kind);
  int32_t Seq() const;
  void SetSeq(int32_t sequence);
  int HZoom() const { return state[WinField::HZoom]; }
  int VZoom() const { return state[WinField::VZoom]; }
  void SetHZoom(int i) { state[WinField::HZoom] = static_cast<uint8_t>(i); }
  void SetVZoom(int i) { state[WinField::VZoom] = static_cast<uint8_t>(i); }
  int32_t HScroll() const;
  int32_t VScroll() const;
  void SetHScroll(int32_t v);
  void SetVScroll(int32_t v);
  bool ShowsSeq() const;
};

// The window the song functions work on (null: none).
EditorWindow*& CurrentEditorWindow();

// Start of the current window's sequence rounded down to a tick; 0 for
// windows that show no sequence.
int32_t WindowSeqStart();
void ResetCachedScroll(EditorWindow& window);

// ---- Titles -------------------------------------------------------------------------

constexpr int kWindowTitleMax = 62;
void ClearMemory(int n, char* buffer);
void TrimTrailingBlanks(int n, char* text);
// Appends a suffix (at most 20 characters, the name at most 32) unless the
// name already ends with it or the names option forbids suffixes.
void AppendSuffixOnce(char* name, const char* text);
bool& NoNameSuffixes();
// Puts a tail at the first '*' of the text (or its end) within the limit.
void SetTextTail(int limit, int n, char* text, const char* tail);
// Puts at most n characters of a head in front of the text within the
// limit; a head that had to be cut ends in "_".
void PrependText(int limit, int n, char* text, const char* head);
std::string BuildWindowTitle(EditorWindow& window);
void UpdateWindowTitle(EditorWindow& window);

// ---- Sequence -----------------------------------------------------------------------

// A window on a sequence no longer in the tree falls back to the root
// folder; 1 when it changed.
int ValidateWindowSeq(EditorWindow& window, bool retitle);
// With its link bits the window follows the sequence remembered at song
// offset 310 or 314; 1 when it switched.
int FollowRememberedSeq(EditorWindow& window);
// In arrange windows keeps the view at the same song time when the window
// switches to another sequence.
void KeepViewOnSwitch(EditorWindow& window, int32_t sequence);

// ---- Zoom ---------------------------------------------------------------------------

constexpr int kHZoomCount = 22;
constexpr int kVZoomCount = 32;
int TicksPerPixel(int index);
// Row height of a vertical zoom index in the window (hyper rows 2 pixels more).
int RowHeight(const EditorWindow& window, int index);
int MaxHZoom(const EditorWindow& window);
int MinVZoom(const EditorWindow& window);
int MaxVZoom(const EditorWindow& window);
// Anchor -1: the first selected event or the song position when visible,
// else the left edge. 1 when the index changed.
int ZoomHorizontal(EditorWindow& window, int step, int anchorX);
// Anchor -1: the top. rows: the number of rows the window shows.
int ZoomVertical(EditorWindow& window, int step, int anchorY, int rows);
void ZoomBoth(EditorWindow& window, int step, int which, int rows);

// Repeats a zoom step while the zoom button is held (`held`, the mouse
// button by default), the button drawn pressed meanwhile; the steps made.
int ZoomButtonTrack(EditorWindow& window, int step, int which, int rows,
                    const std::function<bool()>& held = nullptr,
                    const std::function<void(bool pressed)>& drawButton = nullptr);

constexpr int kZoomHistorySize = 30;
struct ZoomStep {
  int32_t hScroll = 0, vScroll = 0;
  uint8_t hZoom = 0, vZoom = 0;
};
struct ZoomHistoryRec {
  uint16_t kind = 0;  // the kind that filled it
  int count = 0;
  int cursor = 0;     // the entry a step forward restores
  ZoomStep entries[kZoomHistorySize + 1];  // one more: the view left by a step back
};
ZoomHistoryRec& ZoomHistory();
void ZoomHistoryPush(const EditorWindow& window);
void ZoomHistoryDrop();
// One step back (or forward); 1 when the view changed.
int ZoomHistoryStep(EditorWindow& window, bool back);
struct ZoomRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// A rubber band: smaller than 16 x 16 steps back, else zooms so the band
// fills the window.
int ZoomToRectangle(EditorWindow& window, const ZoomRect& rect, int rows);

// ---- Window entries (song table 0) --------------------------------------------------

constexpr int kWindowEntrySize = 142;
// Stores the window in its song entry (a new entry when `entry` names none);
// the entry number, or -1.
int32_t WindowToEntry(const EditorWindow* window, int32_t entry, int16_t value);
void EntryToWindow(int32_t entry, EditorWindow& window);
// The entry of a kind (bit 0x8000: any kind), sequence (-1 any) and screen
// position whose value matches (-1 any, -2 any negative); -1 when none.
int32_t FindWindowEntry(uint8_t* song, int kind, int32_t sequence, int x, int y, int value);

// ---- Track rows and launches --------------------------------------------------------

struct TrackRowInfo {
  int top = 0, height = 0, minHeight = 0;
};
// The track (from 1) whose row holds y, the count when below the last.
int TrackAtY(const EditorWindow& window, int y);
const TrackRowInfo& LastTrackRow();
int TrackRowY(const EditorWindow& window, int track);
// Calls back for each track row of a folder from a track on, starting at y,
// while the rows lie in the window's content; the number of rows visited.
using TrackRowCallback = std::function<void(int track, int top, int height)>;
int ForEachTrackRow(const EditorWindow& window, int y, int32_t folder, const TrackRowCallback& callback, int track);
// Among the launches on a track that start before the position, the looped
// one whose loop covers it; null when none.
uint8_t* FindLaunchAtPos(uint8_t* list, int32_t position, int track);
// The launch (not looped) under a position and track, or null.
uint8_t* LaunchAtPos(uint8_t* list, int32_t position, int track);

// ---- Views and clicks ----------------------------------------------------------------

// The song position under a window x (folder coordinates of the window's
// folder) and the x of a position.
int32_t PositionAtX(const EditorWindow& window, int x);
int XOfPosition(const EditorWindow& window, int32_t position);

// Retitles (mode >= 0), refills the parameter box, clears the scroll caches
// and the selection marks; a negative mode stops after the reset.
void ResetWindowView(EditorWindow& window, int mode);
// A score or arrange window goes to its sequence's parent folder (the view
// stays at the same song time); the data-block list toggles between list
// and block view. 1 when something changed.
int WindowGoUp(EditorWindow& window);

// New editor windows are the window layer's: asked for a kind and sequence.
std::function<void(uint16_t kind, int32_t sequence)>& OpenEditorWindowHook();
// The editor kind a launch opens in when the current window cannot show it.
uint16_t& PreferredEditorKind();

// The sequence a launch plays, refusing aliases; -1 when none.
int32_t SeqOfLaunchChecked(const uint8_t* event);
// Opens a launch on a double click: the window shows its sequence in place
// where it may, else (or with newWindow) a window of the preferred kind
// opens; newArrange opens a folder in a new arrange window. 1 when opened.
int OpenLaunch(EditorWindow& window, const uint8_t* event, bool newWindow, bool newArrange);

struct ArrangeMouse {
  int x = 0, y = 0;
  int clickCount = 1;
  int modifiers = 0;  // the selection modifiers (toggle 0x04, range 0x08, marquee 0x10)
  bool buttonHeld = false;
};
// The launch under the mouse in its track row (not in the row's lower
// resize zone, not while the button is held): selected with the modifiers,
// opened on a double click.
uint8_t* LaunchAtMouse(EditorWindow& window, int32_t folder, const ArrangeMouse& mouse);

enum ArrangeClickResult : int {
  kClickNothing,
  kClickPositionDrag,  // the song position line is dragged (the editors)
  kClickToolHandler,   // the tool's own handler runs
  kClickInserted,      // a new launch, selected (dragged by the editors while held)
  kClickSelected,      // a launch selected (or opened)
  kClickMarquee,
  kClickWentUp,
};
constexpr int kInsertTool = 14;
constexpr int kToolOwnHandler = 7;
// The insert tool's click: with undo ("Insert") the folder's launches are
// deselected and a new sequence, named after the track's instrument and
// marked "*created", is launched at the position on the track and
// selected; null when nothing was inserted.
uint8_t* InsertLaunchByClick(int32_t folder, int track, int32_t position);
struct MarqueeDescription;
// A click in the arrange content.
int ArrangeClick(EditorWindow& window, const ArrangeMouse& mouse, MarqueeDescription* marquee);

// ---- About ---------------------------------------------------------------------------

constexpr int kSequencerBuild = 1;
constexpr int kScoreBuild = 1;
constexpr int kAudioBuild = 1;
// The version texts of the graphics engine and the effects library.
std::string& GraphicsVersionText();
std::string& EffectsVersionText();
// The product, its maker, the build counters and the two version texts.
int16_t ShowAboutAlert();
