/*
 * Draws the arrange window and turns its messages, clicks and keys into edits of the shown folder.
 * ArrangeClassHandler is the entry: a draw goes to DrawWholeWindow, a click to ClickArrange, and
 * idle time to Dispatch, which maps update codes to partial redraws, and then to EndOfDispatch.
 * ArrangeLayout computes the geometry afresh for drawing and for hit testing, so both agree while
 * the editor's widths and scroll values stay the shared state. The song position line is inverted
 * on the screen, so it has to be taken off with WindowContentCallback before pixels move and put
 * back with ShowPositionLine afterwards. Launch positions are stored relative to their folder;
 * LaunchTime, LaunchOffset and LaunchPosition convert between them and song time.
 */
#include "kestrom/editors/ArrangeWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/gdi/Regions.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Regions.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/editors/ArrangeEditing.h"
#include "kestrom/platform/DroppedFiles.h"
#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/editors/BarRuler.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/EditorPrefs.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/HyperDraw.h"
#include "kestrom/editors/InstrumentBox.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/editors/MatrixWindow.h"
#include "kestrom/editors/ParamBoxView.h"
#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/editors/TrackMeters.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/KeyUtilities.h"
#include "host/user/Input.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/platform/Views.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongPosition.h"
#include "kestrom/song/WindowState.h"

namespace {

// Row heights by zoom step, indexed by TrackHeightAt. The drawing code switches its layout at
// fixed heights, so a changed entry can change what a step shows: 27 is the one entry that gets
// the parameter strip, and from 28 on a box has a miniature.
constexpr int kTrackHeights[kTrackHeightSteps] = {4,  5,  6,  7,  8,  9,  10, 11,  12,  13,  14,  15,  16,  17,  18,  19, 20,
                                                  21, 27, 28, 32, 36, 42, 48, 56, 100, 130, 160, 190, 220, 255, 255, 255};
// Same order as kToolGlyphs: ToolBitmap finds a tool's index here and uses it for the glyph, so a
// tool added or moved in one table must be added or moved in the other.
constexpr uint8_t kTools[kArrangeToolCount] = {kToolPointer, kToolPencil,  kToolEraser, kToolText,
                                               kToolScissors, kToolGlue, kToolMute,   kToolZoom};
constexpr int kArrangeFont = 2;
constexpr int kParamMargin = 4;

constexpr COLORREF kColumnBack = RGB(0xE0, 0xE0, 0xE0);
constexpr COLORREF kParamBack = RGB(0xD8, 0xD8, 0xE0);
// The fill of a sequence when neither it nor the song's default supplies a colour word.
constexpr COLORREF kPlainBox = RGB(0x50, 0x90, 0xD0);
constexpr COLORREF kFrame = RGB(0, 0, 0);
constexpr COLORREF kShadow = RGB(0x40, 0x40, 0x40);
constexpr COLORREF kMutedName = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kRegionBox = RGB(0x70, 0xB0, 0x90);
constexpr COLORREF kMuteLit = RGB(0xE0, 0x90, 0x20);
constexpr COLORREF kRecordLit = RGB(0xD0, 0x30, 0x30);

// The tool glyphs, 16 x 16, one string per row ('#' set).
const char* const kToolGlyphs[kArrangeToolCount][16] = {
    // Pointer
    {"                ", "   #            ", "   ##           ", "   ###          ", "   ####         ",
     "   #####        ", "   ######       ", "   #######      ", "   ########     ", "   #####        ",
     "   ## ##        ", "   #   ##       ", "        ##      ", "        ##      ", "                ",
     "                "},
    // Pencil
    {"                ", "           ##   ", "          ####  ", "         # ###  ", "        #   #   ",
     "       #   #    ", "      #   #     ", "     #   #      ", "    #   #       ", "   #   #        ",
     "   #  #         ", "   ###          ", "   ##           ", "   #            ", "                ",
     "                "},
    // Eraser
    {"                ", "                ", "        ######  ", "       #    ##  ", "      #    # #  ",
     "     #    #  #  ", "    #    #  #   ", "   #    #  #    ", "  ######  #     ", "  #    # #      ",
     "  #    ##       ", "  ######        ", "                ", "                ", "                ",
     "                "},
    // Text
    {"                ", "                ", "  ############  ", "  ##   ##   ##  ", "       ##       ",
     "       ##       ", "       ##       ", "       ##       ", "       ##       ", "       ##       ",
     "       ##       ", "      ####      ", "                ", "                ", "                ",
     "                "},
    // Scissors
    {"                ", "   #       #    ", "    #     #     ", "     #   #      ", "      # #       ",
     "       #        ", "      # #       ", "     #   #      ", "   ###   ###    ", "  #   # #   #   ",
     "  #   # #   #   ", "   ###   ###    ", "                ", "                ", "                ",
     "                "},
    // Glue
    {"                ", "      ####      ", "      #  #      ", "     ######     ", "     #    #     ",
     "     #    #     ", "     # ## #     ", "     # ## #     ", "     #    #     ", "     #    #     ",
     "     ######     ", "                ", "      #  #      ", "     #    #     ", "                ",
     "                "},
    // Mute
    {"                ", "                ", "  ##        ##  ", "  ###      ###  ", "  ####    ####  ",
     "  ## ##  ## ##  ", "  ##  ####  ##  ", "  ##   ##   ##  ", "  ##        ##  ", "  ##        ##  ",
     "  ##        ##  ", "  ##        ##  ", "                ", "                ", "                ",
     "                "},
    // Zoom
    {"                ", "    ####        ", "   #    #       ", "  #      #      ", "  #   #  #      ",
     "  #  ### #      ", "  #   #  #      ", "   #    #       ", "    #####       ", "         ##     ",
     "          ##    ", "           ##   ", "            ##  ", "                ", "                ",
     "                "},
};

// One-bit copies of kToolGlyphs, 2 bytes a row, filled at the first call of ToolBitmap and kept
// from then on.
uint8_t gGlyphBits[kArrangeToolCount][32];
bool gGlyphsMade = false;

// Builds the bitmaps for the whole table once, then looks the tool up in kTools. The result points
// into static storage, so the caller must not free it; a tool that is not in the table gives null.
const uint8_t* ToolBitmap(uint8_t tool) {
  if (!gGlyphsMade) {
    for (int t = 0; t < kArrangeToolCount; ++t)
      for (int r = 0; r < 16; ++r) {
        uint16_t bits = 0;
        for (int c = 0; c < 16; ++c)
          if (kToolGlyphs[t][r][c] == '#') bits = static_cast<uint16_t>(bits | (0x8000u >> c));
        // Clear bits take the fore colour in a one-bit copy.
        bits = static_cast<uint16_t>(~bits);
        // The leftmost pixel is the top bit and the high byte comes first. The pointer's second
        // row has its '#' in column 3, which sets 0x1000; inverted that is 0xEFFF, stored as 0xEF,
        // 0xFF.
        gGlyphBits[t][2 * r] = static_cast<uint8_t>(bits >> 8);
        gGlyphBits[t][2 * r + 1] = static_cast<uint8_t>(bits & 0xFF);
      }
    gGlyphsMade = true;
  }
  for (int t = 0; t < kArrangeToolCount; ++t)
    if (kTools[t] == tool) return gGlyphBits[t];
  return nullptr;
}

// Besides filling the state of a window, this makes the throwaway grid with which ArrangeLayout
// measures the height of the tool box, so both have the same cells.
ButtonGrid MakeToolBox() {
  ButtonGrid g;
  g.cellWidth = 16;
  g.cellHeight = 16;
  g.count = kArrangeToolCount;
  g.flags = kGridLines | kGridTool;
  g.values.assign(std::begin(kTools), std::end(kTools));
  g.bitmap = ToolBitmap;
  return g;
}

// Per arrange window: its platform view and its tool box.
struct ArrangeState {
  // The window record this state was made for; StateOf compares it to notice that the view now
  // belongs to another window.
  WindowRec* window = nullptr;
  View view;
  ButtonGrid tools = MakeToolBox();
  int32_t lastFolder = -1;
  // The tool cursor last set by EndOfDispatch, or -1 while the mouse is not over the tool area; it
  // keeps the cursor from being set again at every idle call.
  int toolCursor = -1;
  // Objects named by the last messages (for the redraw of only them).
  const void* named[2] = {nullptr, nullptr};
};
// Keyed by the view's address. A std::map does not move its entries, so the View pointer handed
// out by ArrangePlatformView stays valid until kReasonLostView erases the entry.
std::map<const EditorView*, ArrangeState>& States() {
  static std::map<const EditorView*, ArrangeState> states;
  return states;
}

uint8_t* Song() { return CurrentSongIfValid(); }

// The event list of the shown folder, or null when its sequence is not usable; callers have to
// test for null.
uint8_t* FolderList(const EditorView* view) {
  const int32_t f = ArrangeFolder(view);
  return SeqUsable(f) ? ObjectEvents(GetSeq(f)) : nullptr;
}

bool IsAlias(int32_t n) { return SeqUsable(n) && Get32(GetSeq(n) + SeqField::Alias) != 0; }

// Gives -1 both for a sequence that is no alias and for an alias whose target is gone. To tell the
// two apart, ask IsAlias as well.
int32_t AliasTarget(int32_t n) {
  const int32_t a = SeqUsable(n) ? Get32(GetSeq(n) + SeqField::Alias) : 0;
  return a > 0 && SeqUsable(a) ? a : -1;
}

// The sequence name without its trailing blanks (at most 31 characters).
std::string RawName(int32_t n) {
  if (!SeqUsable(n)) return {};
  const char* name = reinterpret_cast<const char*>(GetSeq(n) + SeqField::Name);
  // The length is bounded because the name field may fill its space without a terminator.
  std::string t(name, strnlen(name, kSeqNameLength - 1));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Drops characters from the end until the text fits the port's current font, so the font must be
// set before the call. A width of zero or less ends in an empty string, which is what stops the
// loop.
std::string FitText(std::string text, int width) {
  while (!text.empty() && StringWidth(text.c_str()) > width) text.pop_back();
  return text;
}

// A weighted brightness with green counting most; white gives 280500 and the limit is 128000.
// kPlainBox is 80, 144, 208, so 26000 + 90000 + 31200 = 147200: not dark, and it gets black ink.
bool DarkColour(COLORREF c) { return 325 * GetRValue(c) + 625 * GetGValue(c) + 150 * GetBValue(c) < 128000; }

COLORREF SeqColour(int32_t n) {
  int32_t word = SeqColorWord(n);
  if (word < 0) word = SongDefaultColorWord();
  return word < 0 ? kPlainBox : ColorWordRgb(word);
}

// Creates the entry on first use. When the view turns up with another window record, the whole
// state starts afresh, so no scroll view or cursor number of the earlier window is carried over. A
// null window leaves the state as it is.
ArrangeState& StateOf(EditorView* view, HWND window) {
  ArrangeState& s = States()[view];
  WindowRec* w = window ? WindowRecFromHwnd(window) : nullptr;
  if (w && s.window != w) {
    s = ArrangeState{};
    s.window = w;
  }
  return s;
}

}  // namespace

// ---- Rows and tools ---------------------------------------------------------------------------

int TrackHeightAt(int vZoom) { return kTrackHeights[std::clamp(vZoom, 0, kTrackHeightSteps - 1)]; }
int ArrangeRowHeight(const EditorView* view) { return TrackHeightAt(view ? view->editor.vZoom : kDefaultVZoom); }
uint8_t ArrangeToolAtIndex(int index) { return index >= 0 && index < kArrangeToolCount ? kTools[index] : 0; }

// A view without a sequence (a negative number) shows the root folder. The folder returned may
// still be unusable, so callers check it with SeqUsable before reading it.
int32_t ArrangeFolder(const EditorView* view) { return view && view->sequence >= 0 ? view->sequence : kRootFolder; }
// The track list holds entries of fixed size, so its byte size gives the number of tracks; an
// unusable folder counts as having none.
int ArrangeTrackCount(const EditorView* view) {
  const int32_t f = ArrangeFolder(view);
  return SeqUsable(f) ? Get16(GetSeq(f) + SeqField::TrackListSize) / kTrackEntrySize : 0;
}

// A launch at the folder origin plays its sequence's bar 1 at the folder's
// start in song time.
int32_t LaunchTime(int32_t folder, int32_t p) {
  uint8_t* s = Song();
  const int32_t origin = s ? Get32(s + SongField::FolderOrigin) : kBar1;
  const int64_t t = int64_t{p & kPositionMask} - origin + kBar1 + (s ? GetSeqStart(folder) : 0);
  return static_cast<int32_t>(std::clamp<int64_t>(t, 0, 0x7F000000));
}

// The inverse of LaunchTime, for storing a position that came from the screen. The two clamp to
// different upper limits, so the round trip is exact only inside both ranges.
int32_t LaunchPosition(int32_t folder, int32_t t) {
  uint8_t* s = Song();
  const int32_t origin = s ? Get32(s + SongField::FolderOrigin) : kBar1;
  const int64_t p = int64_t{t} - kBar1 + origin - (s ? GetSeqStart(folder) : 0);
  return static_cast<int32_t>(std::clamp<int64_t>(p, 0, 0x7EF10000));
}

int32_t ShownSongPosition() {
  uint8_t* s = Song();
  return s ? ClockPositionNow(s) & kPositionMask : kBar1;
}

// How near the right edge the position line may come before the view pages on: a tenth of the
// width, but at least 24 pixels. For 800 pixels it is 80, for 100 it is 24.
int FollowMargin(int contentWidth) { return std::max(contentWidth / 10, 24); }

// Widths of 51 to 57 snap to 50 unless the window shows a folder: 48 dragged by 5 gives 53 and
// becomes 50. The minimum of 8 keeps the column from vanishing by a drag.
int CornerDragWidth(int width, int dx, bool showsFolder) {
  int w = std::max(8, width + dx);
  if (!showsFolder && w >= 51 && w <= 57) w = 50;
  return w;
}

int CornerDragHeight(int height, int dy) { return std::max(8, height + dy); }

// Everything is derived from the client size and the editor's stored widths, with nothing cached,
// so a changed width takes effect at the next call. Each right or bottom edge is kept at or beyond
// its left or top one, so a tiny window gives empty areas and not negative ones.
ArrangeGeometry ArrangeLayout(EditorView* view, HWND window) {
  ArrangeGeometry g;
  RECT client{0, 0, 0, 0};
  if (window) GetClientRect(window, &client);
  g.width = client.right;
  g.height = client.bottom;
  g.headerBottom = MeasureHeader(view);
  g.paramRight = std::max<int>(0, view->editor.paramWidth);
  g.contentLeft = g.paramRight + std::max<int>(0, view->editor.columnWidth);
  g.rulerTop = g.headerBottom;
  g.rulerBottom = g.headerBottom + std::max<int>(0, view->editor.rulerHeight);
  g.rowsTop = g.rulerBottom;
  // The scroll bars lie inside the client area, so the object area ends where they begin.
  g.areaRight = std::max(g.contentLeft, g.width - GetSystemMetrics(SM_CXVSCROLL));
  g.areaBottom = std::max(g.rowsTop, g.height - GetSystemMetrics(SM_CYHSCROLL));
  g.switchesY = g.headerBottom + kParamMargin;
  g.toolsY = g.switchesY + 3 * kSwitchButtonStep + 2;
  ButtonGrid tools = MakeToolBox();
  // The height of the tool box depends on how many cells fit in the column's width. ClickParams
  // lays the grid out with the same width, and the two must stay equal or clicks miss the drawn
  // tools.
  g.boxY = g.toolsY + LayoutGrid(tools, std::max(1, g.paramRight - 2 * kParamMargin)) + 6;
  return g;
}

int ArrangeRowTop(EditorView* view, HWND window, int track) {
  const ArrangeGeometry g = ArrangeLayout(view, window);
  return g.rowsTop - view->editor.vScroll + (track - 1) * ArrangeRowHeight(view);
}

// Gives 0 above the rows and the track count plus 1 below the last row, so callers must check both
// ends before using it as a track. With rowsTop 60, a scroll of 10 and rows of 20, y 95 gives (35
// + 10) / 20 + 1 = 3.
int ArrangeTrackAtY(EditorView* view, HWND window, int y) {
  const ArrangeGeometry g = ArrangeLayout(view, window);
  if (y < g.rowsTop) return 0;
  const int n = (y - g.rowsTop + view->editor.vScroll) / ArrangeRowHeight(view) + 1;
  return std::min(n, ArrangeTrackCount(view) + 1);
}

// Brings the window's platform view up to date from the editor's fields and the folder's content.
// It has to be called again after a scroll, a resize or a change of the tracks; the pointer
// belongs to the state map.
View* ArrangePlatformView(EditorView* view, HWND window) {
  ArrangeState& s = StateOf(view, window);
  View& v = s.view;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  FrameEditorView(&v, view, g.paramRight, g.headerBottom, g.width, g.height);
  // The folder's length and the song's end, and a screen more to scroll into.
  uint8_t* song = Song();
  const int32_t folder = ArrangeFolder(view);
  // A damaged song's end may lie anywhere: measured without overflow.
  int64_t end = SeqUsable(folder) ? GetSeqLength(folder) : 0;
  if (song) end = std::max<int64_t>(end, int64_t{Get32(song + SongField::SongEnd)} - TimeAxisOrigin(view));
  // The low 8 bits of a position lie below the tick, so the shift gives ticks, and the division
  // then gives pixels.
  const int64_t pixels = (std::max<int64_t>(0, end) >> 8) / ViewTicksPerPixel(view);
  const int visible = std::max(1, g.areaRight - g.contentLeft);
  v.contentWidth = static_cast<int32_t>(std::min<int64_t>(pixels + visible, 0x3FFFFFFF));
  v.contentHeight = ArrangeTrackCount(view) * ArrangeRowHeight(view) + 4;
  return &v;
}

// ---- Objects -----------------------------------------------------------------------------

void ObjectNameText(const uint8_t* event, char* out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (!event) return;
  std::string name;
  if (event[0] == kStatusLaunch) name = RawName(Get16(event + 12));
  // Bit 0 of byte 4 is the mute flag of a launch.
  const bool muted = (event[4] & 1) != 0;
  // The first character is the mute marker.
  if (name.empty() || (name[0] != ' ' && name[0] != '*')) name.insert(name.begin(), ' ');
  name[0] = muted ? '*' : ' ';
  std::snprintf(out, static_cast<size_t>(size), "%s", name.c_str());
}

// Fills two lines for an alias box. The second stays empty unless the target lies in a folder that
// is neither the root nor the one shown. Both buffers must hold `size` characters; an alias
// without its target gets a fixed text instead.
void AliasLabel(const uint8_t* event, int32_t folder, char* line1, char* line2, int size) {
  line1[0] = line2[0] = 0;
  const int32_t target = AliasTarget(Get16(event + 12));
  if (target < 0) {
    const char* orphan = LookupText(MakeTextId('G', 'a', '0'));
    std::snprintf(line1, static_cast<size_t>(size), "%s", orphan);
    return;
  }
  // Where the aliased sequence lies: its launch, track and bar.
  uint8_t* launch = FindParentLaunch(target);
  // FoundParent takes no argument and reports on the search just made, so it has to be read before
  // anything else looks for a parent launch.
  const int32_t parent = launch ? FoundParent() : -1;
  // Launches store their track as a negative number. A target that is launched nowhere is shown as
  // track 0, bar 0.
  const int track = launch ? -Get16(launch + 14) : 0;
  int32_t inBar = 0;
  const int bar = launch ? BarOfPosition(LaunchTime(parent, Get32(launch)), &inBar) : 0;
  std::string name = RawName(target);
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  std::snprintf(line1, static_cast<size_t>(size), "->%s, Track %d, Bar %d", name.c_str(), track, bar);
  if (parent >= 0 && parent != kRootFolder && parent != folder) {
    std::string in = RawName(parent);
    while (!in.empty() && in.front() == ' ') in.erase(in.begin());
    std::snprintf(line2, static_cast<size_t>(size), " in %s", in.c_str());
  }
}

namespace {

// The box of a launch whose track rows start at rowsTop (scrolled), the
// launch positions of the folder shifted by `offset` into song time.
bool BoxAt(const TimeAxisMap& axis, int rowsTop, int rowH, int64_t offset, const uint8_t* e, ObjectBox* box) {
  if ((e[0] & 0xF0) != 0x20) return false;
  const int track = -Get16(e + 14);
  if (track < 1) return false;
  const int32_t start = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Get32(e) & kPositionMask} + offset, 0, 0x7F000000));
  const int32_t length = std::max(0, GetEventLength(e));
  const int64_t x1 = axis.X(start);
  const int64_t x2 = axis.X(static_cast<int32_t>(std::min<int64_t>(int64_t{start} + length, 0x7F000000)));
  // Both edges are clamped before the width is taken, so a box far outside the window keeps a
  // width that fits an int. At least one pixel remains, so an object without length can still be
  // seen and clicked.
  ObjectBox b;
  b.left = static_cast<int>(std::clamp<int64_t>(x1, kXFromPosMin, kXFromPosMax));
  b.width = static_cast<int>(std::clamp<int64_t>(x2, kXFromPosMin, kXFromPosMax)) - b.left;
  b.width = std::max(b.width, 1);
  b.top = rowsTop + (track - 1) * rowH + 1;
  b.height = e[0] == kStatusRegionLaunch ? rowH - (rowH < 10 ? 2 : 3) : rowH - 2;
  b.height = std::max(1, b.height);
  if (box) *box = b;
  return true;
}

}  // namespace

// What to add to a launch position to reach song time, without LaunchTime's clamping. Loops over
// many objects fetch it once and pass it to BoxAt, which clamps the sum.
int64_t LaunchOffset(int32_t folder) {
  uint8_t* s = Song();
  const int32_t origin = s ? Get32(s + SongField::FolderOrigin) : kBar1;
  return int64_t{kBar1} - origin + (s ? GetSeqStart(folder) : 0);
}

bool ArrangeObjectBox(EditorView* view, HWND window, const uint8_t* e, ObjectBox* box) {
  if (!view || !e || (e[0] & 0xF0) != 0x20) return false;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  return BoxAt(TakeTimeAxis(view), g.rowsTop - view->editor.vScroll, ArrangeRowHeight(view),
               LaunchOffset(ArrangeFolder(view)), e, box);
}

// The list is in position order and later objects are drawn over earlier ones, so the search goes
// on after a hit and keeps the last match, the one on top. `box` is written only together with a
// hit.
uint8_t* ArrangeObjectAt(EditorView* view, HWND window, int x, int y, ObjectBox* box) {
  uint8_t* list = FolderList(view);
  if (!list) return nullptr;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  if (x < g.contentLeft || y < g.rowsTop || x >= g.areaRight || y >= g.areaBottom) return nullptr;
  const int track = ArrangeTrackAtY(view, window, y);
  const int rowsTop = g.rowsTop - view->editor.vScroll, rowH = ArrangeRowHeight(view);
  const int64_t offset = LaunchOffset(ArrangeFolder(view));
  const TimeAxisMap axis = TakeTimeAxis(view);
  uint8_t* found = nullptr;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if ((e[0] & 0xF0) != 0x20 || -Get16(e + 14) != track) continue;
    ObjectBox b;
    if (!BoxAt(axis, rowsTop, rowH, offset, e, &b)) continue;
    // The objects that follow start no further left, so none of them can contain x.
    if (b.left > x) break;
    // One pixel of tolerance above and below covers the gap between the box and its row line.
    if (x >= b.left && x < b.left + b.width && y >= b.top - 1 && y < b.top + b.height + 1) {
      found = e;
      if (box) *box = b;
    }
  }
  return found;
}

// ---- Drawing -------------------------------------------------------------------------------

namespace {

// A miniature of a sequence's content in a box (rows of 28 pixels or more).
void DrawMiniature(EditorView* view, int32_t seq, int x, int top, int width, int height, bool erase, COLORREF back,
                   int32_t launchStart) {
  if (width <= 0 || height <= 0 || !SeqUsable(seq)) return;
  if (erase) PaintRectInColor(x, top, width, height, back);
  const COLORREF ink = DarkColour(back) ? RGB(255, 255, 255) : RGB(0, 0, 0);
  // The distance from the top of the box to the beam lines that join the notes; low boxes have
  // room for 3 pixels only.
  const int beam = height < 19 ? 3 : 10;
  const RECT clip = PortClipBox();
  const int left = std::max<int>(x, clip.left), right = std::min<int>(x + width, clip.right);
  const int tpp = ViewTicksPerPixel(view);
  // Events in the launched sequence's own time: bar 1 at the object's start.
  int lastColumn = -1, runStart = -1, runEnd = -1;
  int32_t lastColumnPos = 0;
  uint8_t controllers[4] = {0, 0, 0, 0};
  bool haveController = false;
  // Draws three thin beam lines over the collected run of notes, with a little overhang at both
  // ends, and clears the run. Without an open run it does nothing, so it may be called at any
  // time.
  auto flushRun = [&](bool atEnd) {
    if (runStart < 0) return;
    const int from = std::max(left, runStart - 2), to = std::min(right, runEnd + (atEnd ? 4 : 6));
    for (int i = 0; i < 3; ++i)
      if (to > from) PaintRectInColor(from, top + beam + 2 * i, to - from, 1, ink);
    runStart = -1;
  };
  // Draws the column's last values and clears them. Of the first three slots the first that is not
  // zero wins and stands as a bar on the bottom edge. Slot 3 is drawn from the middle: at height
  // 40, 127 gives 40 - 20 = 20 pixels up, and 64 gives 0, shown as a single pixel.
  auto flushColumn = [&](int column) {
    if (!haveController || column < left || column >= right) return;
    if (controllers[0] || controllers[1] || controllers[2]) {
      const int v = controllers[0] ? controllers[0] : controllers[1] ? controllers[1] : controllers[2];
      const int h = v * height / 127;
      if (h > 0) PaintRectInColor(column, top + height - h, 1, h, ink);
    }
    if (controllers[3]) {
      const int v = controllers[3] * height / 127 - height / 2;
      const int mid = top + height / 2;
      PaintRectInColor(column, v > 0 ? mid - v : mid, 1, std::max(1, std::abs(v)), ink);
    }
    std::memset(controllers, 0, sizeof controllers);
    haveController = false;
  };
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e)) {
    const int32_t p = Get32(e) & kPositionMask;
    const int column = x + static_cast<int>(((int64_t{p} - kBar1) >> 8) / tpp) + (launchStart ? 0 : 0);
    if (column >= right) break;
    // The earlier column has to be drawn before this event's values go into the shared slots.
    if (column != lastColumn) flushColumn(lastColumn);
    const uint8_t status = e[0] & 0xF0;
    // Glyphs reach some pixels to the right of their column, so events up to 8 pixels left of the
    // visible part are still drawn; those before are skipped. The column is noted all the same, to
    // keep the flushing right.
    if (column < left - 8) {
      lastColumn = column;
      continue;
    }
    if (status == kStatusNote && EventData2(e) > 0) {
      // Three semitones to a pixel, higher notes further up: note 60 lies (84 - 60) / 3 = 8 pixels
      // down, and 84 or more stays at 1. The upper limit leaves room for the head below it.
      int offset = (84 - EventData1(e)) / 3;
      offset = std::clamp(offset, 1, std::max(1, height - 7));
      // A note glyph: a head and a stem.
      PaintRectInColor(column, top + offset + 4, 3, 2, ink);
      // Below the beam the stem rises from the right side of the head; at or above the beam it
      // goes down from the left side.
      if (offset > beam) PaintRectInColor(column + 2, top + beam, 1, offset + 4 - beam, ink);
      else PaintRectInColor(column, top + offset + 5, 1, std::max(1, beam - offset), ink);
      if (column != lastColumn) {
        // A gap of more than 3840 ticks since the last counted note column ends the beam, and this
        // note starts a new run.
        if (runStart >= 0 && (p - lastColumnPos) >> 8 > 3840) flushRun(false);
        if (runStart < 0) runStart = column;
        runEnd = column;
        lastColumnPos = p;
      }
    } else if ((e[0] & 0xF0) == 0x20) {
      // A folder's content is shown as bars, 4 pixels further down for each track, with the lowest
      // ones held inside the box.
      const int t = std::max(1, -Get16(e + 14));
      PaintRectInColor(column, top + std::min(height - 3, 4 * t), std::max(2, GetEventLength(e) / 256 / tpp), 3, ink);
    } else if (status == 0xD0) {
      controllers[0] = EventData2(e);
      haveController = true;
    } else if (status == kStatusControl) {
      controllers[1] = EventData2(e);
      haveController = true;
    } else if (status == 0xA0) {
      controllers[2] = EventData2(e);
      haveController = true;
    } else if (status == 0xE0) {
      controllers[3] = EventData2(e);
      haveController = true;
    } else if (status == kStatusProgram) {
      char text[8];
      std::snprintf(text, sizeof text, "%d", EventData1(e));
      const int w = StringWidth(text) + 2;
      FrameBox(column, top + 1, w, std::min(height - 1, Port().cellHeight), ink);
      InkTextAt(column + 1, top + 1, text, ink);
    } else if (status == kStatusSysEx || e[0] == kStatusMeta) {
      PaintRectInColor(column, top + height - 5, 4, 4, ink);
    }
    lastColumn = column;
  }
  // The last column and the open run have no following event to draw them, so they are finished
  // here.
  flushColumn(lastColumn);
  flushRun(true);
}

// The parameter strip of rows 26 and 27 pixels high.
void DrawParamStrip(const uint8_t* e, int x, int y, int width, int height, COLORREF back) {
  static const struct {
    const char* label;
    int width;  // negative: characters; 0: 60 pixels
  } kEntries[7] = {{"Qua", 0}, {"Loop", -3}, {"Transpose", -3}, {"Velocity", -3}, {"Dynamics", -4}, {"Gate Time", -4},
                   {"Delay", -6}};
  PaintRectInColor(x, y, width, height, back);
  const COLORREF ink = DarkColour(back) ? RGB(255, 255, 255) : RGB(0, 0, 0);
  BoxRecord box;
  CopyLaunchParams(box, e, 1);
  KeepPortFont keep;
  int at = x + 1;
  for (int i = 0; i < 7 && at < x + width; ++i) {
    TextFont(100);
    InkTextAt(at, y, kEntries[i].label, ink);
    const int labelW = StringWidth(kEntries[i].label);
    TextFont(kArrangeFont);
    // A width of -3 means three characters of the current font, which is why the arrange font is
    // set again before this line.
    const int fieldW = kEntries[i].width == 0 ? 60 : -kEntries[i].width * std::max(1, Port().cellWidth);
    const std::string value = ParamRowText(box, i, false);
    if (at + labelW + 2 < x + width)
      InkTextAt(at + labelW + 2, y + std::max(0, height - Port().cellHeight),
                FitText(value, std::min(fieldW, x + width - at - labelW - 2)).c_str(), ink);
    at += labelW + 2 + fieldW + 26;
  }
}

// Fills the track behind a looped object with its repetitions. They end at the earliest of the
// right edge of the area, the next object of the track (`nextStart`, or negative for none) and the
// loop's own end.
void DrawLoop(EditorView* view, HWND window, const uint8_t* e, const ObjectBox& b, int32_t nextStart, int areaRight,
              bool muted, bool selected) {
  if (!(e[5] & 0x02)) return;
  const int end = b.left + b.width;
  int to = areaRight;
  if (nextStart >= 0) to = std::min(to, XFromPos(view, nextStart));
  const int32_t span = Get32(e + 6);
  // The loop's span is stored negated and counts from the object's start: -0x1000 ends the loop
  // 0x1000 after it. The value kNoLoopEnd means no end of its own and is excluded before the sign
  // is looked at.
  if (static_cast<uint32_t>(span) != kNoLoopEnd && span < 0) {
    const int32_t loopEnd = LaunchTime(ArrangeFolder(view), Get32(e)) - span;
    to = std::min(to, XFromPos(view, loopEnd));
  }
  if (to <= end) return;
  const COLORREF fill = muted ? RGB(0xC8, 0xC8, 0xC8) : selected ? RGB(0x90, 0x90, 0xB0) : RGB(0xB8, 0xD0, 0xE8);
  PaintRectInColor(end, b.top, to - end, b.height, fill);
  FrameBox(end, b.top, to - end, b.height, kShadow);
  // A double line at every multiple of the object's width.
  for (int x = end; b.width > 0 && x < to; x += b.width)
    if (x > end || true) {
      if (x + 2 >= to) break;
      PaintRectInColor(x, b.top, 1, b.height, kFrame);
      PaintRectInColor(x + 2, b.top, 1, b.height, kFrame);
    }
  (void)window;
}

// Chooses between three layouts by row height: a bare miniature (up to 25, for names that start
// with '@' or when the view asks for it), a name line with content below it (above 13), or just
// the centred name. The selection is inverted last, over the finished drawing.
void DrawSequenceObject(EditorView* view, const uint8_t* e, const ObjectBox& b, int rowH) {
  const int32_t seq = Get16(e + 12);
  const bool muted = (e[4] & 1) != 0;
  const bool selected = IsSelected(e);
  const bool alias = IsAlias(seq);
  // An alias takes the colour of its target while that exists, so the copies look like the
  // original.
  const COLORREF colour = SeqColour(alias && AliasTarget(seq) >= 0 ? AliasTarget(seq) : seq);
  // With this preference the colour goes to the name and the box gets a light grey; otherwise the
  // box has the colour and the name is black or white by its brightness.
  const bool nameColour = (DisplayPrefsByte() & kPrefsColourNames) != 0;
  const COLORREF fill = nameColour ? RGB(0xF0, 0xF0, 0xF0) : colour;
  char name[40];
  ObjectNameText(e, name, sizeof name);
  const bool compact = rowH <= 25 && (RawName(seq).rfind('@', 0) == 0 || (view->editor.sysexHexFlag & 0x04));
  PaintRectInColor(b.left, b.top, b.width, b.height, fill);
  FrameBox(b.left, b.top, b.width, b.height, kFrame);
  const int cell = Port().cellHeight;
  COLORREF ink = muted ? kMutedName : nameColour ? colour : (DarkColour(fill) ? RGB(255, 255, 255) : RGB(0, 0, 0));
  if (compact) {
    DrawMiniature(view, alias ? std::max(AliasTarget(seq), 0) : seq, b.left + 1, b.top + 1, b.width - 2, b.height - 2,
                  false, fill, 0);
    if (muted) {
      GrayRect(b.left + 1, b.top + 1, b.width - 2, b.height - 2);
      InkTextAt(b.left + 1, b.top, "*", RGB(0, 0, 0));
    }
  } else if (rowH > 13) {
    // The name on its own line, on a filled box with a shadow.
    const int lineH = std::min(b.height - 1, cell + 1);
    PaintRectInColor(b.left + 1, b.top + lineH, b.width - 2, 1, kShadow);
    PaintRectInColor(b.left + b.width - 2, b.top + 1, 1, lineH, kShadow);
    InkTextAt(b.left + 2, b.top + 1, FitText(name, b.width - 4).c_str(), ink);
    const bool hyperOnly = (view->editor.sysexHexFlag & 0x10) != 0;
    const bool lane = HasHyperDrawLane(view, e);
    // Content goes under the name only in rows above 25. When the view's flag 0x10 is set, objects
    // without a hyper draw lane keep just their name line.
    if (rowH > 25 && (!hyperOnly || lane)) {
      const int contentTop = b.top + lineH + 1;
      const int contentH = b.height - lineH - 2;
      if (lane) {
        const RECT r = HyperDrawLaneBox(b);
        DrawLaunchHyperDraw(view, e, b.left, r.left, r.top, r.right - r.left, r.bottom - r.top);
      } else if (rowH <= 27) {
        DrawParamStrip(e, b.left + 1, contentTop, b.width - 2, contentH, fill);
      } else if (alias) {
        char l1[96], l2[96];
        AliasLabel(e, ArrangeFolder(view), l1, l2, sizeof l1);
        // When the box has room for one line only, the folder's name is appended to the first
        // line.
        const bool twoLines = contentH >= 2 * cell;
        std::string first = l1;
        if (!twoLines && l2[0]) first += l2;
        InkTextAt(b.left + 2, contentTop, FitText(first, b.width - 4).c_str(), ink);
        if (twoLines && l2[0]) InkTextAt(b.left + 2, contentTop + cell, FitText(l2, b.width - 4).c_str(), ink);
      } else {
        DrawMiniature(view, seq, b.left + 1, contentTop, b.width - 2, contentH, true, fill, 0);
      }
    }
  } else {
    InkTextAt(b.left + 1, b.top + (b.height - cell) / 2, FitText(name, b.width - 2).c_str(), ink);
  }
  if (selected) InvertRect(b.left, b.top, b.width, b.height);
}

// The song's tempo list (its first event), or null.
const uint8_t* TempoEvents() {
  uint8_t* song = Song();
  if (!song) return nullptr;
  uint8_t* o = SongTableEntryOrNullOf(song, kTempoTable, 0);
  if (!o || o == NullObject(song)) return nullptr;
  return ObjectEvents(o);
}

}  // namespace

// Draws the waveform overview of a region into the given rectangle, with time mapped by `axis` and
// `offset` as for its box. Without a found file or a usable overview it fills the rectangle with a
// grey pattern instead.
void DrawArrangeRegion(const uint8_t* e, const TimeAxisMap& axis, int64_t offset, int x, int y, int w, int h,
                       bool keepColours) {
  const uint8_t* region = GetRegionOfRef(e);
  // LastRegionFile belongs to the region just looked up, so it has to be read right after
  // GetRegionOfRef.
  uint8_t* file = region ? LastRegionFile() : nullptr;
  static const uint8_t kPattern8[8] = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
  Handle overview = file && file[AudioFileField::Found] ? AudioFileOverview(file) : nullptr;
  if (!overview || AF32(file, AudioFileField::OverviewSize) <= 8) {
    PushPortForeColor();
    SetForeColor(RGB(0x80, 0x80, 0x80));
    FillPattern8(x, y, w, h, kPattern8);
    PopPortForeColor();
    return;
  }
  const RECT clip = PortClipBox();
  const int left = std::max<int>(x, clip.left), right = std::min<int>(x + w, clip.right);
  if (right <= left || h <= 0) return;
  if (!keepColours) PaintRectInColor(left, y, right - left, h, RGB(0xE8, 0xE8, 0xE8));
  const int32_t size = AF32(file, AudioFileField::OverviewSize);
  int32_t frame = AF32(region, RegionField::Start);
  int32_t remaining = AF32(region, RegionField::Length);
  // The region starts at the event's position (where its box and its sound start).
  int32_t pos = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Get32(e) & ~0xFF} + offset, 0, 0x7F000000));
  PushPortForeColor();
  SetForeColor(RGB(0x20, 0x30, 0x60));
  SetBackColor(RGB(0xE8, 0xE8, 0xE8));
  // Draws one stretch of constant tempo. It reads `frame` by reference as the first frame of the
  // stretch, so the loop below must advance `frame` after the call. Only the part inside the clip
  // is drawn, but the scale comes from the full pixel width, so the wave does not shift with the
  // clip.
  auto piece = [&](int32_t from, int32_t to, int32_t frames) {
    const int64_t px1 = axis.X(from), px2 = axis.X(to);
    const int pixels = static_cast<int>(std::clamp<int64_t>(px2 - px1, 0, 1 << 20));
    const int a = static_cast<int>(std::max<int64_t>(px1, left)), b2 = static_cast<int>(std::min<int64_t>(px2, right));
    if (pixels <= 0 || b2 <= a) return;
    DrawOverviewBitmap(a, y, b2 - a, h, pixels, static_cast<int>(a - px1), true, overview, size, frame, frames, false);
  };
  const uint8_t* tempo = TempoEvents();
  // The number of samples in a tick changes with the tempo, so the region is cut at the tempo
  // changes. With 100000 frames and a change after 30000, the first piece takes 30000 and the
  // rest, 70000, is drawn at the new tempo. Changes at or before the current position are passed
  // over.
  for (const uint8_t* t = tempo ? FirstHead(tempo) : nullptr; t && remaining > 0; t = NextEvent(t)) {
    if (Get32(t) >= kEndCell) break;
    if ((EventStatus(t) & 0xF0) != kStatusTempo) continue;
    const int32_t change = Get32(t) & ~0xFF;
    if (change <= pos) continue;
    const int32_t frames = std::min(SamplesBetweenSong(pos, change), remaining);
    // The region ends before this change, so the whole rest is left to the final piece.
    if (frames >= remaining) break;
    piece(pos, change, frames);
    frame += frames;
    remaining -= frames;
    pos = change;
  }
  if (remaining > 0) piece(pos, pos + PosDeltaForSamplesSong(pos, remaining), remaining);
  PopPortForeColor();
}

namespace {

// The name appears from rows of 8 pixels, the waveform and the anchor line from 21. A region with
// an empty name is shown under its file's display name. When the region cannot be found, the plain
// box, its frame and the selection are all that is drawn.
void DrawRegionObject(const uint8_t* e, const ObjectBox& b, int rowH, const TimeAxisMap& axis, int64_t offset) {
  const uint8_t* region = GetRegionOfRef(e);
  uint8_t* file = region ? LastRegionFile() : nullptr;
  PaintRectInColor(b.left, b.top, b.width, b.height, kRegionBox);
  if (region && rowH >= 8) {
    char name[kRegionNameChars + 1];
    // The stored name has no certain terminator, so it is copied at full length and ended here.
    std::memcpy(name, region + RegionField::Name, kRegionNameChars);
    name[kRegionNameChars] = 0;
    const int cell = Port().cellHeight;
    const int lineH = std::min(b.height - 1, cell + 1);
    if (rowH >= 21 && b.height > lineH + 2)
      DrawArrangeRegion(e, axis, offset, b.left + 1, b.top + lineH, b.width - 2, b.height - lineH - 1, false);
    std::string text = name;
    if (text.empty() && file) {
      char display[64];
      AudioFileDisplayName(display, file, false);
      text = display;
    }
    if (e[4] & 0x10) text.insert(text.begin(), '*');
    InkTextAt(b.left + 2, rowH >= 21 ? b.top + 1 : b.top + (b.height - cell) / 2, FitText(text, b.width - 4).c_str(),
              RGB(0, 0, 0));
    // The anchor line, where the anchor lies right of the box's left edge.
    if (rowH >= 21 && file) {
      const int32_t anchor = AF32(region, RegionField::Anchor);
      const int32_t pos = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Get32(e) & ~0xFF} + offset, 0, 0x7F000000));
      // The anchor is counted in samples from the region's start, so it goes through the tempo to
      // a position. Without an anchor ax equals the box's left edge, and the test below then draws
      // no line.
      const int64_t ax = anchor > 0 ? axis.X(pos + PosDeltaForSamplesSong(pos, anchor)) : b.left;
      if (ax > b.left && ax < b.left + b.width) InvertVerticalLine(static_cast<int>(ax), b.top + lineH, b.height - lineH);
    }
  }
  FrameBox(b.left, b.top, b.width, b.height, kFrame);
  if (IsSelected(e)) InvertRect(b.left, b.top, b.width, b.height);
}

// Stands in for objects of the 0x20 group that are neither sequence nor region launches; they can
// still be seen and show their selection.
void DrawReservedObject(const uint8_t* e, const ObjectBox& b) {
  static const uint8_t kPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  PaintRectInColor(b.left, b.top, b.width, b.height, RGB(0xFF, 0xFF, 0xFF));
  PushPortForeColor();
  SetForeColor(RGB(0xA0, 0xA0, 0xA0));
  FillPattern8(b.left, b.top, b.width, b.height, kPattern);
  PopPortForeColor();
  FrameBox(b.left, b.top, b.width, b.height, kFrame);
  if (b.height > Port().cellHeight)
    InkTextAt(b.left + 2, b.top + 1, FitText("(reserved)", b.width - 4).c_str(), kFrame);
  if (IsSelected(e)) InvertRect(b.left, b.top, b.width, b.height);
}

// The object area: the rows' background (or the grid), then the objects.
// A part drawn while the platform view scrolls shows the view's new place,
// which the window keeps only once the scroll returns.
void TakeScrollPlace(const View* v, EditorView* view) {
  if (!v || !view) return;
  view->editor.hScroll = v->hPosition;
  view->editor.vScroll = v->vPosition;
}

void DrawObjectArea(View* v, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  // Has to come before the measuring below: rowsTop is computed from the editor's vScroll, which
  // still holds the old place while a scroll is under way.
  TakeScrollPlace(v, view);
  HWND window = Port().window;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  const RECT clip = PortClipBox();
  const int rowH = ArrangeRowHeight(view);
  const int tracks = ArrangeTrackCount(view);
  const int areaLeft = g.contentLeft;
  const int areaW = g.areaRight - areaLeft;
  const int rowsTop = g.rowsTop - view->editor.vScroll;
  const int rowsBottom = rowsTop + tracks * rowH;
  const bool grid = (view->editor.listMode & 0x80) != 0;
  const bool white = (view->editor.listMode & 0x10) != 0;
  // The visible rows.
  const int firstTrack = std::max(1, (static_cast<int>(clip.top) - rowsTop) / std::max(1, rowH) + 1);
  const int lastTrack = std::min(tracks, (static_cast<int>(clip.bottom) - rowsTop) / std::max(1, rowH) + 1);
  if (grid) {
    PaintRectInColor(areaLeft, std::max(rowsTop, g.rowsTop), areaW, std::max(0, std::min(rowsBottom, g.areaBottom) - std::max(rowsTop, g.rowsTop)),
                     white ? GetSysColor(COLOR_WINDOW) : RGB(0xF2, 0xF2, 0xF2));
    ScoreRuler(view, std::max<int>(areaLeft, clip.left), std::max(rowsTop, g.rowsTop),
               std::min<int>(g.areaRight, clip.right) - std::max<int>(areaLeft, clip.left),
               std::max(0, std::min(rowsBottom, g.areaBottom) - std::max(rowsTop, g.rowsTop)),
               kRulerGrid | (white ? 0 : kRulerGridOnPattern));
  } else {
    for (int t = firstTrack; t <= lastTrack; ++t) DrawRowBackground(view, areaLeft, rowsTop + (t - 1) * rowH, areaW, rowH);
  }
  // The row lines.
  for (int t = firstTrack; t <= lastTrack; ++t)
    PaintRectInColor(areaLeft, rowsTop + t * rowH - 1, areaW, 1, RGB(0xC8, 0xC8, 0xC8));
  // Below the last row.
  if (rowsBottom < g.areaBottom) PaintRectInColor(areaLeft, std::max(rowsBottom, g.rowsTop), areaW, g.areaBottom - std::max(rowsBottom, g.rowsTop), GetSysColor(COLOR_APPWORKSPACE));
  view->editor.listHeight = tracks * rowH + 4;
  // The objects, in position order; a looped object's repetitions up to
  // the next object of its track.
  uint8_t* list = FolderList(view);
  if (!list) return;
  // A looped object waits here, by track, until the next object of that track shows where its
  // repetitions end. Since the waiting loop is drawn before a new one is entered, a track has at
  // most one entry.
  std::map<int, std::pair<uint8_t*, ObjectBox>> pendingLoops;
  auto drawLoop = [&](int track, int32_t nextStart) {
    auto it = pendingLoops.find(track);
    if (it == pendingLoops.end()) return;
    const uint8_t* le = it->second.first;
    DrawLoop(view, window, le, it->second.second, nextStart, g.areaRight, (le[4] & 1) != 0, IsSelected(le));
    pendingLoops.erase(it);
  };
  const int64_t offset = LaunchOffset(ArrangeFolder(view));
  const TimeAxisMap axis = TakeTimeAxis(view);
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if ((e[0] & 0xF0) != 0x20) continue;
    const int track = -Get16(e + 14);
    if (track < firstTrack || track > lastTrack) continue;
    ObjectBox b;
    if (!BoxAt(axis, rowsTop, rowH, offset, e, &b)) continue;
    // The loop is drawn before the object that ends it, so the object lies on top.
    if (!pendingLoops.empty()) drawLoop(track, LaunchTime(ArrangeFolder(view), Get32(e)));
    if (b.left >= clip.right) {
      // Right of the clip there is nothing more to draw, but while loops are waiting the search
      // goes on, as one of these objects may be the one that ends them.
      if (pendingLoops.empty()) break;
      continue;
    }
    const bool looped = (e[5] & 0x02) != 0;
    // A looped object left of the clip is kept, because its repetitions may reach into the visible
    // part.
    if (b.left + b.width < clip.left && !looped) continue;
    if (b.left + b.width >= clip.left && b.left < clip.right) {
      if (e[0] == kStatusLaunch) DrawSequenceObject(view, e, b, rowH);
      else if (e[0] == kStatusRegionLaunch) DrawRegionObject(e, b, rowH, axis, offset);
      else DrawReservedObject(e, b);
    }
    if (looped) pendingLoops[track] = {e, b};
  }
  while (!pendingLoops.empty()) drawLoop(pendingLoops.begin()->first, -1);
  (void)v;
}

// The track column: number, mute and record buttons, icon, name, meter.
constexpr int kColumnFlags = 0x1B;
// The layout counts from the left of the track column, so the positions are moved right by the
// parameter column. Drawing and ClickTrackColumn both take them from here. A width of zero means
// that a part is not shown.
InstrumentColumns Columns(const EditorView* view) {
  InstrumentColumns c = InstrumentColumnLayout(kColumnFlags, 0, 0, std::max(1, StringWidth("0")),
                                               std::max(1, view->editor.columnWidth - 1));
  for (int* x : {&c.numberX, &c.muteX, &c.recordX, &c.iconX, &c.nameX}) *x += view->editor.paramWidth;
  return c;
}

// Gives 0 when there is no meter: in rows of 9 pixels or less, or when the name would keep fewer
// than 24 pixels beside it. EndOfDispatch uses the same answer to decide whether a strip needs
// redrawing.
int MeterColumnX(const EditorView* view, int rowH) {
  const InstrumentColumns c = Columns(view);
  if (rowH <= 9 || c.nameWidth < kMeterWidth + 24) return 0;
  return c.nameX + c.nameWidth - kMeterWidth - 2;
}

bool IsRecordTrack(int32_t folder, int track) {
  uint8_t* song = Song();
  return song && Get16(song + SongField::RecordFolder) == folder && Get16(song + SongField::RecordTrack) == track;
}

// Paints rows that touch the clip, from background to meter, so that a row is replaced in one go.
// A track without an entry still gets its background, number and buttons, but no name or icon.
void DrawTrackColumn(View* v, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  TakeScrollPlace(v, view);
  HWND window = Port().window;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  const RECT clip = PortClipBox();
  const int rowH = ArrangeRowHeight(view);
  const int tracks = ArrangeTrackCount(view);
  const int32_t folder = ArrangeFolder(view);
  const int left = g.paramRight, width = view->editor.columnWidth;
  const int rowsTop = g.rowsTop - view->editor.vScroll;
  // Below the last track the column is empty (painted only there: the rows
  // are drawn over nothing, so no row ever shows blank between two paints).
  const int rowsEnd = std::max(g.rowsTop, rowsTop + tracks * rowH);
  if (rowsEnd < g.height) PaintRectInColor(left, rowsEnd, width, g.height - rowsEnd, GetSysColor(COLOR_APPWORKSPACE));
  const InstrumentColumns c = Columns(view);
  const int meterX = MeterColumnX(view, rowH);
  for (int t = 1; t <= tracks; ++t) {
    const int y = rowsTop + (t - 1) * rowH;
    if (y + rowH < clip.top || y > clip.bottom) continue;
    PaintRectInColor(left, y, width - 1, rowH - 1, kColumnBack);
    PaintRectInColor(left, y + rowH - 1, width, 1, RGB(0xC0, 0xC0, 0xC0));
    uint8_t* entry = GetTrackEntry(folder, t);
    const bool muted = entry && (entry[3] & 1);
    const int textY = y + std::max(0, (rowH - 1 - Port().cellHeight) / 2);
    char number[16];
    std::snprintf(number, sizeof number, "%d", t);
    if (c.numberWidth) InkTextAt(c.numberX + 3, textY, number, RGB(0x40, 0x40, 0x40));
    // Buttons are at most 13 pixels high and are left out under 5: a row of 9 gives 4 and has
    // none, a row of 10 gives 5 and has them.
    const int bh = std::min(13, rowH - 5);
    auto button = [&](int bx, const char* label, bool on, COLORREF lit, bool highlighted) {
      if (bh < 5) return;
      const COLORREF back = on ? lit : kColumnBack;
      const COLORREF ink = highlighted ? lit : RGB(0x60, 0x60, 0x60);
      const int by = y + (rowH - 1 - bh) / 2;
      PaintRectInColor(bx + 1, by, 13, bh, back);
      // The frame one pixel outside the button's fill.
      FrameBox(bx, by - 1, 15, bh + 2, ink);
      if (bh >= Port().cellHeight)
        InkTextAt(bx + 4, by + (bh - Port().cellHeight) / 2, label, on ? RGB(255, 255, 255) : ink);
    };
    if (c.muteWidth) button(c.muteX, "M", muted, kMuteLit, false);
    if (c.recordWidth) {
      // An audio track shows its channel's arming, a MIDI track its own.
      const int audioArmed = AudioTrackArmState(folder, t);
      button(c.recordX, "R", audioArmed >= 0 ? audioArmed > 0 : IsTrackArmed(folder, t), kRecordLit,
             IsRecordTrack(folder, t));
    }
    if (c.iconWidth && entry && rowH > kTypeIconHeight) {
      if (uint8_t* o = GetEnvObject(GetU16(entry + 6))) {
        const int icon = GetU16(o + EnvBody::Icon);
        if (TypeIconStored(icon)) {
          PushPortForeColor();
          SetForeColor(RGB(0x30, 0x30, 0x30));
          DrawTypeIcon(c.iconX + (c.iconWidth - kTypeIconWidth) / 2, y + (rowH - 1 - kTypeIconHeight) / 2, icon, true);
          PopPortForeColor();
        }
      }
    }
    const std::string name = entry ? InstrumentNameText(GetU16(entry + 6), c.nameWidth) : std::string();
    // With a meter the name ends before it, otherwise at the end of the name column.
    InkTextAt(c.nameX, textY, FitText(name, (meterX ? meterX - c.nameX : c.nameWidth) - 2).c_str(),
              muted ? kMutedName : RGB(0, 0, 0));
    if (meterX) {
      auto level = ArrangeMeters(view).levels.find(t);
      DrawMeter(meterX, y + 1, kMeterWidth, rowH - 3, level == ArrangeMeters(view).levels.end() ? 0 : level->second,
                IsRecordTrack(folder, t));
    }
  }
  PaintRectInColor(left + width - 1, g.rowsTop, 1, g.height - g.rowsTop, RGB(0x80, 0x80, 0x80));
}

void DrawRuler(View* v, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  TakeScrollPlace(v, view);
  const ArrangeGeometry g = ArrangeLayout(view, Port().window);
  DrawBarRuler(view, g.contentLeft, g.rulerTop, g.areaRight - g.contentLeft);
}

void DrawCorner(View*, int, int, void* data) {
  auto* view = static_cast<EditorView*>(data);
  const ArrangeGeometry g = ArrangeLayout(view, Port().window);
  PaintRectInColor(g.paramRight, g.rulerTop, view->editor.columnWidth, view->editor.rulerHeight, kColumnBack);
  PaintRectInColor(g.paramRight, g.rulerBottom - 1, view->editor.columnWidth, 1, RGB(0x80, 0x80, 0x80));
  const RECT box = CornerBoxRect(view);
  PaintRectInColor(box.left, box.top, box.right - box.left, box.bottom - box.top, RGB(0x50, 0x50, 0x50));
}

// The arrange's drawers for the parts of its platform view.
void SetArrangeDrawers(View* v) {
  v->content = DrawObjectArea;
  v->leftColumnDrawer = DrawTrackColumn;
  v->header = DrawRuler;
  v->corner = DrawCorner;
}

// What a scroll of the arrange draws with: its drawers and its font; the
// port's font comes back at the end of the scope.
class ArrangeScrollDrawing {
 public:
  explicit ArrangeScrollDrawing(View* v) {
    SetArrangeDrawers(v);
    TextFont(kArrangeFont);
  }

 private:
  // As a member it is built before the constructor's body runs, so it holds the caller's font and
  // not the one set there.
  KeepPortFont keep_;
};

// Uses the same switchesY, toolsY and boxY from ArrangeLayout as ClickParams, so what is drawn and
// what is clicked stay together. A width of zero means that the column is hidden.
void DrawParamColumn(EditorView* view, HWND window) {
  const ArrangeGeometry g = ArrangeLayout(view, window);
  const int w = g.paramRight;
  if (w <= 0) return;
  PaintRectInColor(0, g.headerBottom, w - 1, g.height - g.headerBottom, kParamBack);
  PaintRectInColor(w - 1, g.headerBottom, 1, g.height - g.headerBottom, RGB(0x80, 0x80, 0x80));
  DrawWindowSwitchButtons(view, kParamMargin, g.switchesY);
  ArrangeState& s = StateOf(view, window);
  DrawButtonGrid(s.tools, kParamMargin, g.toolsY, std::max(1, w - 2 * kParamMargin), PressedToolSlot(view));
  if (WindowRec* rec = WindowRecFromHwnd(window))
    DrawParamBoxViewAt(rec, ArrangeFolder(view), kParamRowCount, 0, g.boxY, w - 1, g.height - g.boxY);
}

// Paints the header and the parameter column only where the clip reaches them, then lets the
// platform view draw the ruler, the corner, the tracks and the objects. The position line comes
// last because the drawing has covered it.
void DrawWholeWindow(EditorView* view, HWND window) {
  KeepPortFont keep;
  TextFont(kArrangeFont);
  const ArrangeGeometry g = ArrangeLayout(view, window);
  const RECT clip = PortClipBox();
  if (clip.top < g.headerBottom) {
    std::string name = RawName(ArrangeFolder(view));
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    DrawWindowParams(view, 0, 0, g.width, ArrangeMenus(), true, name.c_str());
  }
  if (clip.left < g.paramRight) DrawParamColumn(view, window);
  // Right of the ruler, above the vertical scroll bar.
  if (g.width > g.areaRight)
    PaintRectInColor(g.areaRight, g.rulerTop, g.width - g.areaRight, g.rulerBottom - g.rulerTop,
                     GetSysColor(COLOR_BTNFACE));
  View* v = ArrangePlatformView(view, window);
  SetArrangeDrawers(v);
  DrawListWindow(v, kRegionsFull, view);
  // The song position line over what was drawn.
  if (!view->editor.positionShown) {
    const int x = PositionLineX(view, window);
    if (x >= 0) {
      view->editor.positionX = static_cast<int16_t>(x);
      view->editor.positionShown = 1;
    }
  }
  // The repaint has wiped the line inside the painted part. Inverting once more under the paint
  // clip puts back that part and leaves the rest of the line, outside the clip, untouched.
  if (view->editor.positionShown) {
    HDC dc = Port().dc;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom);
    const int x = view->editor.positionX;
    if (DisplayPrefsByte() & kPrefsThinPositionLine) InvertRect(x, g.rowsTop, 1, g.areaBottom - g.rowsTop);
    else InvertVerticalLine(x, g.rowsTop, g.areaBottom - g.rowsTop);
    RestoreDC(dc, saved);
  }
}

// Inverts the line, so a second call at the same x removes it. This works only while the pixels
// below, the thickness preference and x are unchanged; callers keep x in positionX for that.
// Clipping to the object area spares the ruler and the scroll bars.
void InvertLineAt(EditorView* view, HWND window, int x) {
  const ArrangeGeometry g = ArrangeLayout(view, window);
  HDC dc = Port().dc;
  if (!dc) return;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom);
  if (DisplayPrefsByte() & kPrefsThinPositionLine) InvertRect(x, g.rowsTop, 1, g.areaBottom - g.rowsTop);
  else InvertVerticalLine(x, g.rowsTop, g.areaBottom - g.rowsTop);
  RestoreDC(dc, saved);
}

}  // namespace

// Lets other code find the record button in the coordinates of the window; -1 when the column has
// none.
int ArrangeRecordButtonX(const EditorView* view) {
  const InstrumentColumns c = Columns(view);
  return c.recordWidth ? c.recordX : -1;
}

// The x of the song position, or -1 when it lies outside the object area. One pixel left of the
// area still counts as inside.
int PositionLineX(EditorView* view, HWND window) {
  const ArrangeGeometry g = ArrangeLayout(view, window);
  const int x = XFromPos(view, ShownSongPosition());
  return x >= g.contentLeft - 1 && x <= g.areaRight ? x : -1;
}

// Takes the position line off the screen. It must run before the pixels under the line move or are
// redrawn piecemeal, else a stray inverted line stays behind; calling it without a shown line does
// nothing.
void WindowContentCallback(EditorView* view, HWND window) {
  if (!view || !view->editor.positionShown) return;
  InvertLineAt(view, window, view->editor.positionX);
  view->editor.positionShown = 0;
}

// Scrolls both ways as needed and keeps the editor's values equal to the platform view's. The
// vertical target is held to the scroll range, the horizontal one only to 0 or more, so following
// the playback can go beyond the content.
void ArrangeScrollTo(EditorView* view, HWND window, int32_t hScroll, int32_t vScroll) {
  if (!view || !window) return;
  hScroll = std::max(0, hScroll);
  View* v = ArrangePlatformView(view, window);
  // Fills the values that ScrollBars returns, which the clamp on the next line depends on.
  RefreshScrollMetrics(v);
  vScroll = std::clamp<int32_t>(vScroll, 0, std::max<int32_t>(0, ScrollBars().vMaximum));
  if (hScroll == view->editor.hScroll && vScroll == view->editor.vScroll) return;
  const bool shown = view->editor.positionShown != 0;
  // The line is removed before the pixels are shifted and drawn anew at the end; otherwise its
  // inverted column would travel along with the contents.
  WindowContentCallback(view, window);
  ArrangeScrollDrawing drawing(v);
  // The contents move; only the uncovered strips are drawn.
  if (hScroll != view->editor.hScroll) {
    // A target beyond the present range widens the content first, so that the scroll can reach it.
    if (ScrollBars().hMaximum < hScroll) v->contentWidth = hScroll + v->width;
    RefreshScrollMetrics(v);
    SetHScroll(v, false, hScroll, view);
    view->editor.hScroll = v->hPosition;
  }
  if (vScroll != view->editor.vScroll) {
    SetVScroll(v, false, vScroll, view);
    view->editor.vScroll = v->vPosition;
  }
  // Without following, so this call cannot lead back into ArrangeScrollTo.
  if (shown) ShowPositionLine(view, window, false);
}

// Moves the line to the present song position, first paging the view on when following is asked
// for and catch is on. Nothing is drawn while the ruler of this view is being dragged.
// positionShown and positionX afterwards describe exactly what is on the screen, which the next
// removal relies on.
void ShowPositionLine(EditorView* view, HWND window, bool follow) {
  if (!view || !window || RulerDragView() == view) return;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  if (follow && (view->editor.viewFlags & kCatch)) {
    const int x = XFromPos(view, ShownSongPosition());
    const int contentW = g.areaRight - g.contentLeft;
    if (x >= g.areaRight - FollowMargin(contentW) || x < g.contentLeft) {
      // The bar start of the position comes 10 pixels right of the area's left.
      const int32_t barStart = QuantizePosition(ShownSongPosition(), 0, 1 | 0x200);
      // The offset from the axis origin in ticks, divided into pixels: 7680 ticks at 16 to a pixel
      // are 480, to which the axis lead is added and 10 taken off.
      const int64_t pixels =
          ((int64_t{barStart} - TimeAxisOrigin(view)) >> 8) / ViewTicksPerPixel(view) + kTimeAxisLead - 10;
      ArrangeScrollTo(view, window, static_cast<int32_t>(std::max<int64_t>(0, pixels)), view->editor.vScroll);
    }
  }
  const int x = PositionLineX(view, window);
  // The line already stands there; removing and drawing it again would only flicker.
  if (view->editor.positionShown && x == view->editor.positionX) return;
  WindowContentCallback(view, window);
  if (x < 0) return;
  InvertLineAt(view, window, x);
  view->editor.positionX = static_cast<int16_t>(x);
  view->editor.positionShown = 1;
}

// Scrolls horizontally only; MakeTrackVisible does the vertical part. During playback with catch
// on it does nothing, as the view would be pulled back to the song position. An object whose left
// edge is in sight, at least 24 pixels from the window's right edge, leaves the view alone.
void ScrollObjectIntoView(EditorView* view, HWND window, const uint8_t* event) {
  if (!view || !window || !event) return;
  uint8_t* song = Song();
  if (song && SongByte(song, EngineSongField::PlayFlag) && (view->editor.viewFlags & kCatch)) return;
  ObjectBox b;
  if (!ArrangeObjectBox(view, window, event, &b)) return;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  if (b.left < g.contentLeft || b.left > g.width - 24) {
    const int32_t barStart = QuantizePosition(LaunchTime(ArrangeFolder(view), Get32(event)), 0, 1 | 0x200);
    const int64_t pixels =
        ((int64_t{barStart} - TimeAxisOrigin(view)) >> 8) / ViewTicksPerPixel(view) + kTimeAxisLead - 10;
    ArrangeScrollTo(view, window, static_cast<int32_t>(std::max<int64_t>(0, pixels)), view->editor.vScroll);
  }
}

// Marks the window for the next paint without erasing its background, so nothing is drawn yet when
// this returns. The partial variants below do the same for one part of the layout.
void RedrawArrange(EditorView*, HWND window) {
  if (window) InvalidateRect(window, nullptr, FALSE);
}

void RedrawArrangeObjects(EditorView* view, HWND window) {
  if (!window) return;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  RECT r{g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom};
  InvalidateRect(window, &r, FALSE);
}

void RedrawArrangeRuler(EditorView* view, HWND window) {
  if (!window) return;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  RECT r{g.contentLeft, g.rulerTop, g.areaRight, g.rulerBottom};
  InvalidateRect(window, &r, FALSE);
}

// Starts at the ruler's top, so the corner above the tracks is redrawn along with them.
void RedrawArrangeColumn(EditorView* view, HWND window) {
  if (!window) return;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  RECT r{g.paramRight, g.rulerTop, g.contentLeft, g.height};
  InvalidateRect(window, &r, FALSE);
}

void RedrawArrangeParams(EditorView* view, HWND window) {
  if (!window) return;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  RECT r{0, g.headerBottom, g.paramRight, g.height};
  InvalidateRect(window, &r, FALSE);
}

// ---- Window operations ----------------------------------------------------------------------

void ShowFolder(EditorView* view, int32_t sequence) {
  if (!view || sequence == view->sequence || !SeqUsable(sequence)) return;
  WindowRec* w = WindowOfView(view);
  if (!IsFolder(sequence)) {
    // A sequence is shown by the matrix kind of the window.
    view->subViewKind = 0x7042;
    view->sequence = sequence;
  } else {
    view->sequence = sequence;
  }
  view->editor.hScroll = 0;
  view->editor.vScroll = 0;
  // The whole window is repainted below, so the line is just declared gone; inverting it now would
  // be lost work.
  view->editor.positionShown = 0;
  // Needed before CurrentEditorWindow is asked, which has to answer for this view.
  ViewScope scope(view);
  if (EditorWindow* ew = CurrentEditorWindow()) ResetWindowView(*ew, -1);
  CollectLaunchParams(ArrangeFolder(view), nullptr);
  if (w) {
    char title[96];
    std::string name = RawName(sequence);
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    std::snprintf(title, sizeof title, "%s Arrange", name.c_str());
    SetWindowTitle(w, title);
    InvalidateRect(w->window, nullptr, FALSE);
  }
}

// Scrolls no further than needed. With rows of 20 and a visible height of 200, track 15 gives 300
// - 200 + 12 = 112, which leaves 12 pixels below it; when scrolling up, 2 pixels stay free above.
// Views of another class are ignored.
void MakeTrackVisible(EditorView* view, int track) {
  if (!view || track < 1 || view->classWord != kArrangeClassWord) return;
  WindowRec* w = WindowOfView(view);
  if (!w) return;
  const ArrangeGeometry g = ArrangeLayout(view, w->window);
  const int rowH = ArrangeRowHeight(view);
  const int top = g.rowsTop - view->editor.vScroll + (track - 1) * rowH;
  if (top < g.rowsTop) {
    ArrangeScrollTo(view, w->window, view->editor.hScroll, (track - 1) * rowH - 2);
  } else if (top + rowH > g.areaBottom) {
    ArrangeScrollTo(view, w->window, view->editor.hScroll, track * rowH - (g.areaBottom - g.rowsTop) + 12);
  }
}

// Ends the running MIDI take and starts the next at once, so a click into empty space divides the
// recording. Without MIDI recording it does nothing.
void CutRecordTake() {
  uint8_t* song = Song();
  if (!song || !SongByte(song, EngineSongField::MidiRecord)) return;
  StopRecording(0);
  StartRecording(1);
}

MenuObject* ArrangeMenus() { return ProgramWindowMenus(kArrangeClass); }

// ---- Update dispatch ----------------------------------------------------------------------

namespace {

// A negative number addresses all sequences.
bool Concerns(const EditorView* view, const updates::UpdateMessage& m) {
  return m.number < 0 || m.number == ArrangeFolder(view);
}

// A message may name its sender by the view or by the window record, so both are compared. Without
// a target it does not count as coming from another window.
bool FromOther(const EditorView* view, HWND window, const updates::UpdateMessage& m) {
  return m.target && m.target != view && m.target != WindowRecFromHwnd(window);
}

// The flag has to be tested first: LinkedSequenceOf sets it in its answer when the view is to stay
// where it is. Only folders are followed here.
void SwitchLinked(EditorView* view, const updates::UpdateMessage& m) {
  const int32_t to = LinkedSequenceOf(view, m);
  if (!(to & kNoSequenceChange) && to > 0 && to != view->sequence && IsFolder(to)) ShowFolder(view, to);
}

// The common answer to changed objects. A linked view switches first, because Concerns then
// compares with the folder it has moved to. Value 5 redraws the ruler alone, and value 12 keeps
// the view from scrolling to the selection.
void AsObjectsChanged(EditorView* view, HWND window, const updates::UpdateMessage& m, bool link) {
  if (link) SwitchLinked(view, m);
  if (m.value == 5) {
    RedrawArrangeRuler(view, window);
    return;
  }
  if (!Concerns(view, m)) return;
  RedrawArrangeObjects(view, window);
  RedrawArrangeParams(view, window);
  if (!view->editor.positionShown) ShowPositionLine(view, window, false);
  if (FromOther(view, window, m) && m.value != 12)
    ScrollObjectIntoView(view, window, FindSelectedEvent(FolderList(view), 0x8000));
  if (m.number < 0) RedrawArrangeRuler(view, window);
}

// Goes through the messages of one idle call in order. The continuous and final flags are stripped
// so that a code matches with or without them; voided messages and those of another song are
// passed over.
void Dispatch(EditorView* view, HWND window, const updates::UpdateMessage* messages, int count) {
  uint8_t* song = Song();
  for (int i = 0; i < count; ++i) {
    const updates::UpdateMessage& m = messages[i];
    if (m.code == updates::kVoided) continue;
    if (m.song && m.song != song) continue;
    const int code = m.code & ~updates::kContinuous & ~updates::kFinal;
    switch (code) {
      case 129:
      case 1076: AsObjectsChanged(view, window, m, true); break;
      case 130:
        // The shown folder may be gone after this change; the view then falls back to the root
        // folder.
        if (!SeqUsable(ArrangeFolder(view))) {
          view->sequence = kRootFolder;
          RedrawArrange(view, window);
        } else {
          AsObjectsChanged(view, window, m, false);
        }
        break;
      case 135:
        if (m.number < 0 || m.number == ArrangeFolder(view)) RedrawArrange(view, window);
        break;
      case 137:
        if (Concerns(view, m)) RedrawArrangeObjects(view, window);
        break;
      case 257:
      case 258:
      case 267: RedrawArrangeRuler(view, window); break;
      case 259: RedrawArrangeParams(view, window); break;
      case 771:
        RedrawArrangeObjects(view, window);
        RedrawArrangeParams(view, window);
        break;
      case 262:
        if (!view->editor.positionShown) ShowPositionLine(view, window, false);
        break;
      case 265:
      case 268: RedrawArrangeObjects(view, window); break;
      case 269:
        RedrawArrangeObjects(view, window);
        RedrawArrangeRuler(view, window);
        break;
      case 270:
      case 280:
      case 1073: RedrawArrangeRuler(view, window); break;
      case 279:
        // Dropped on this window (the message is addressed to it).
        if (m.target == WindowRecFromHwnd(window))
          DropFileOnArrange(view, window, static_cast<const FileSpec*>(m.other), ArrangeDropPoint());
        break;
      case 281: {
        const EditorFields& f = view->editor;
        // With catch and a link on, the view first moves to the folder that plays at the position
        // in m.number, and then the line is drawn in it.
        if ((f.viewFlags & kCatch) && (f.viewFlags & (kLink | kContentLink))) {
          const int32_t to = FindSequenceAtSongPosition(view, m.number, 1);
          if (to > 0 && IsFolder(to)) ShowFolder(view, to);
        }
        ShowPositionLine(view, window, true);
        break;
      }
      case 1026:
        if (Concerns(view, m)) RedrawArrangeObjects(view, window);
        break;
      case 1027:
        RedrawArrange(view, window);
        break;
      case 1029:
      case 1093:
      case 1541:
        RedrawArrangeRuler(view, window);
        RedrawArrangeObjects(view, window);
        break;
      case 1030:
      case 1542:
        if (Concerns(view, m)) {
          RedrawArrangeColumn(view, window);
          RedrawArrangeObjects(view, window);
        }
        break;
      case 1031:
      case 1038:
      case 1039:
      case 1550: RedrawArrangeColumn(view, window); break;
      case 1032:
      case 1070:
        if (FromOther(view, window, m)) {
          RedrawArrangeObjects(view, window);
          RedrawArrangeParams(view, window);
        }
        break;
      case 1033: {
        const uint8_t flags = SeqUsable(ArrangeFolder(view)) ? GetSeq(ArrangeFolder(view))[kSeqColorByte] : 0;
        if (!(flags & 0x02)) {
          RedrawArrangeRuler(view, window);
          if (flags & 0x08) RedrawArrangeObjects(view, window);
        }
        break;
      }
      case 1034:
        if (view->editor.viewFlags & kLink) {
          if (m.number > 0 && IsFolder(m.number)) ShowFolder(view, m.number);
          // An arrange view that was a matrix or hyper window goes back to
          // its kind for a sequence.
          else if (m.number > 0 && SeqUsable(m.number) && SwitchFolderView(view, m.number, true)) return;
        }
        break;
      case 1040:
        RedrawArrangeObjects(view, window);
        RedrawArrangeRuler(view, window);
        break;
      case 1045:
        // Brings the record track into view when it lies in this folder, then goes on to redraw
        // the column as for 1074.
        if (song && Get16(song + SongField::RecordFolder) == ArrangeFolder(view))
          MakeTrackVisible(view, Get16(song + SongField::RecordTrack));
        [[fallthrough]];
      case 1074:
        if (m.number < 0 || m.number == ArrangeFolder(view)) RedrawArrangeColumn(view, window);
        break;
      case 1075: {
        const int32_t to = LinkedSequenceOf(view, m);
        if (!(to & kNoSequenceChange) && to > 0 && to != view->sequence && IsFolder(to)) ShowFolder(view, to);
        if (Concerns(view, m) && FromOther(view, window, m) && m.object) {
          ScrollObjectIntoView(view, window, static_cast<const uint8_t*>(m.object));
          const uint8_t* o = static_cast<const uint8_t*>(m.object);
          // The pointer comes from the message, so it is checked to lie within the song's used
          // memory before its bytes are read as an object.
          if (song && o >= song && o < UsedEnd(song) && (o[0] & 0xF0) == 0x20) MakeTrackVisible(view, -Get16(o + 14));
        }
        if (Concerns(view, m)) RedrawArrangeObjects(view, window);
        if (!view->editor.positionShown) ShowPositionLine(view, window, false);
        RedrawArrangeParams(view, window);
        break;
      }
      case 1140:
        if (Concerns(view, m)) AsObjectsChanged(view, window, m, false);
        break;
      case 1588:
        // Here the message must name another folder. AsObjectsChanged then gets beyond its own
        // test only if the link has just moved this view to that folder.
        if (!Concerns(view, m)) AsObjectsChanged(view, window, m, true);
        break;
      default: break;
    }
  }
}

// Work for every idle call, after the messages: the cursor for the tool under the mouse, the
// meters, and changes that were posted by the song model.
void EndOfDispatch(EditorView* view, HWND window) {
  ArrangeState& s = StateOf(view, window);
  if (UpdateToolUnderMouse(view, window)) {
    if (ToolCursorNumber() != s.toolCursor) {
      s.toolCursor = ToolCursorNumber();
      SetCursorShort(static_cast<int16_t>(s.toolCursor));
    }
  } else if (s.toolCursor >= 0) {
    s.toolCursor = -1;
    InitCursor();
  }
  // The track column's activity display.
  if (!(view->editor.listMode & 0x08) && ArrangeMetersStep(view, ArrangeFolder(view))) {
    const int rowH = ArrangeRowHeight(view);
    if (const int mx = MeterColumnX(view, rowH)) {
      const ArrangeGeometry g = ArrangeLayout(view, window);
      RECT r{mx, g.rowsTop, mx + kMeterWidth, g.height};
      InvalidateRect(window, &r, FALSE);
    }
  }
  // Changes of the song posted through the song model show at once.
  if (ArrangeUpdateNeedsRedraw()) RedrawArrange(view, window);
}

// ---- Clicks ------------------------------------------------------------------------------

int ClickHeader(EditorView* view, HWND window, int x, int y) {
  const ArrangeGeometry g = ArrangeLayout(view, window);
  const HeaderHit hit = HeaderHitTest(view, g.width, ArrangeMenus(), x, y);
  switch (hit.part) {
    case kHeaderHierarchy: {
      const int32_t parent = GetParentSeq(ArrangeFolder(view));
      if (parent >= 0 && IsFolder(parent)) ShowFolder(view, parent);
      return 1;
    }
    case kHeaderMenu: return PopUpHeaderMenu(hit, window);
    default: return 0;
  }
}

// Tries the switches, the tools and the parameter box from top to bottom. The result is nonzero
// when the click was used; for the box it tells whether a value changed.
int ClickParams(EditorView* view, HWND window, int x, int y) {
  const ArrangeGeometry g = ArrangeLayout(view, window);
  if (ClickWindowSwitchButtons(view, kParamMargin, g.switchesY, x, y, Mouse().clickKind == 2)) return 1;
  ArrangeState& s = StateOf(view, window);
  // Sets the grid's width and height for the present column, which the hit test below reads.
  LayoutGrid(s.tools, std::max(1, g.paramRight - 2 * kParamMargin));
  if (y >= g.toolsY && y < g.toolsY + s.tools.height && x >= kParamMargin && x < kParamMargin + s.tools.width) {
    // A reference to the shared slot, so the choice is at once what DrawParamColumn shows and what
    // the next ClickArrange copies into the view's tool.
    uint8_t& slot = PressedToolSlot(view);
    slot = static_cast<uint8_t>(ClickButtonGrid(s.tools, slot, x - kParamMargin, y - g.toolsY));
    view->editor.tool = slot;
    RedrawArrangeParams(view, window);
    WaitMouseUpIdle();
    return 1;
  }
  if (y >= g.boxY) {
    WindowRec* rec = WindowRecFromHwnd(window);
    const int32_t changed =
        ClickParamBoxViewAt(rec, ArrangeFolder(view), kParamRowCount, x, y, 0, g.boxY, g.paramRight - 1);
    if (changed) RedrawArrange(view, window);
    return changed;
  }
  return 0;
}

// The corner box: the drag sets the track column's width and the ruler's height.
int DragCornerBox(EditorView* view, HWND window) {
  const RECT box = CornerBoxRect(view);
  int dx = 0, dy = 0;
  TrackMouseDrag(box.right - 1, box.bottom - 1, &dx, &dy);
  if (!dx && !dy) return 1;
  view->editor.columnWidth = static_cast<int16_t>(CornerDragWidth(view->editor.columnWidth, dx, IsFolder(ArrangeFolder(view))));
  view->editor.rulerHeight = static_cast<int16_t>(CornerDragHeight(view->editor.rulerHeight, dy));
  // The columns have moved, so inverting at the old x could hit other pixels; the full redraw
  // removes the line.
  view->editor.positionShown = 0;
  RedrawArrange(view, window);
  updates::PostUpdateMessage(281, view, -1, 0, nullptr, nullptr, 0);
  return 1;
}

// The track column: mute, record, a dragged number (move, copy, delete),
// the name (record track, programs when held, the box on a double click).
int ClickTrackColumn(EditorView* view, HWND window, int x, int y) {
  const int32_t folder = ArrangeFolder(view);
  const int tracks = ArrangeTrackCount(view);
  const int track = ArrangeTrackAtY(view, window, y);
  const int flags = ModifierFlags();
  if (track > tracks || track < 1) {
    // A double click below the rows makes a track at the end.
    if (Mouse().clickKind == 2) return CreateTrackAtEnd((flags & kModControl) ? 1 : 0);
    return 0;
  }
  const InstrumentColumns c = Columns(view);
  if (c.muteWidth && x >= c.muteX && x < c.muteX + c.muteWidth) {
    ToggleTrackMute(flags, folder, track);
  } else if (c.recordWidth && x >= c.recordX && x < c.recordX + c.recordWidth) {
    // The audio arming is tried first; when it reports that it did nothing, the MIDI arming is
    // toggled.
    if (!ToggleAudioTrackArm(folder, track)) ToggleTrackArm(folder, track);
  } else if (c.numberWidth && x >= c.numberX && x < c.numberX + c.numberWidth) {
    // The number dragged: an XOR frame at the row under the mouse.
    const ArrangeGeometry g = ArrangeLayout(view, window);
    CaptureMouse(window);
    // The row that carries the XOR frame, 0 for none. A frame is removed by drawing it again at
    // the same place, so this must always name the row as it stands on the screen.
    int framed = 0;
    const int rowH = ArrangeRowHeight(view);
    auto frame = [&](int t) {
      if (t > 0) XorFrameRect(g.paramRight, ArrangeRowTop(view, window, t), view->editor.columnWidth - 1, rowH);
    };
    while (StillDown()) {
      const POINT at = GetMousePos();
      const int scroll = at.y < g.rowsTop   ? view->editor.vScroll - rowH
                         : at.y >= g.areaBottom ? view->editor.vScroll + rowH
                                                : view->editor.vScroll;
      if (scroll != view->editor.vScroll) {
        // The frame comes off before the rows move, since afterwards it could not be drawn over at
        // the same pixels.
        frame(framed);
        framed = 0;
        ArrangeScrollTo(view, window, view->editor.hScroll, scroll);
      }
      // Left of the track column no row is framed, because a release there deletes the track.
      // While dragging, the row stays within the existing tracks.
      const int t = at.x < g.paramRight ? 0 : std::clamp(ArrangeTrackAtY(view, window, std::max<int>(at.y, g.rowsTop)), 1, tracks);
      if (t != framed) {
        frame(framed);
        frame(t);
        framed = t;
      }
      if (at.x < c.nameX) SetCursorShort(3);
      else SetCursor18();
      RunPeriodicStep();
    }
    frame(framed);
    ReleaseMouse(window);
    InitCursor();
    const POINT at = GetMousePos();
    if (at.x < g.paramRight) {
      DeleteTrackChecked(folder, track);
    } else {
      // On release the space below the last row counts too: it gives the track count plus 1, which
      // moves the track to the end.
      const int target = std::clamp(ArrangeTrackAtY(view, window, at.y), 1, tracks + 1);
      if (target != track) MoveTrack(folder, track, target, (flags & kModControl) != 0);
    }
  } else if (x >= c.nameX && Mouse().clickKind == 2) {
    uint8_t* entry = GetTrackEntry(folder, track);
    POINT at{x, y};
    ClientToScreen(window, &at);
    // Returns without the redraws at the end of this function.
    if (entry) TrackNameDoubleClick(GetU16(entry + 6), flags & (kModShift | kModControl | kModAlt), at.x, at.y);
    return 1;
  } else {
    SelectRecordTrack(track, folder, flags);
    // Control held during the selection leaves out the sounding of the track's instrument.
    if (!(flags & kModControl)) AuditionTrackInstrument(track, folder);
    uint8_t* entry = GetTrackEntry(folder, track);
    const int32_t instrument = entry ? GetU16(entry + 6) : -1;
    // For instruments that offer programs the press is watched: released within 50 ticks it was a
    // plain selection, held longer it opens the program list.
    if (x >= c.nameX && OffersProgramPopup(instrument)) {
      const uint32_t start = SysTicks();
      bool held = false;
      while (StillDown()) {
        if (SysTicks() - start > 50) {
          held = true;
          break;
        }
        RunPeriodicStep();
      }
      if (held) {
        POINT at{x, y};
        ClientToScreen(window, &at);
        const int program = ProgramPopup(instrument, at.x, at.y);
        if (program >= 0)
          if (uint8_t* o = GetEnvObject(instrument))
            SendObjectParamChange(instrument, kFieldProgram, (GetU16(o + EnvBody::Program) & 0x3F00) | program);
      }
    }
  }
  RedrawArrangeColumn(view, window);
  RedrawArrangeObjects(view, window);
  return 1;
}

// Sorts the click by area, from the outside in, so later tests may rely on the earlier ones. The
// result is nonzero when the click was used.
int ClickArrange(EditorView* view, HWND window, int x, int y) {
  if (!Song()) return 0;
  // Hold times and double clicks count from this press; what the click
  // draws is clipped to this window.
  StampClickTime();
  ClipToWindow();
  // A view that shows no folder goes to the root folder.
  if (!SeqUsable(ArrangeFolder(view)) || !IsFolder(ArrangeFolder(view))) ShowFolder(view, kRootFolder);
  const ArrangeGeometry g = ArrangeLayout(view, window);
  ResetAutoScroll();
  if (y < g.headerBottom) return ClickHeader(view, window, x, y);
  if (x < g.paramRight) return ClickParams(view, window, x, y);
  view->editor.tool = PressedToolSlot(view);
  View* v = ArrangePlatformView(view, window);
  SetArrangeDrawers(v);
  const POINT p{x, y};
  if (ViewBarPartAt(v, p) != kBarNone) {
    const bool shown = view->editor.positionShown != 0;
    // Tracking the scroll bar moves the contents, so the line is taken off for that time. During
    // playback catch is cleared too, or the next position message would scroll the view back.
    WindowContentCallback(view, window);
    TrackEditorViewBar(view, v, p, kArrangeFont);
    ClearCatchWhilePlaying(view);
    if (shown) ShowPositionLine(view, window, false);
    return 1;
  }
  const RECT corner = CornerBoxRect(view);
  if (x >= corner.left && x < corner.right && y >= corner.top && y < corner.bottom) return DragCornerBox(view, window);
  if (y < g.rulerBottom) {
    if (x >= g.contentLeft) return RulerClick(view, window, x, y);
    return 0;
  }
  if (x < g.contentLeft) return ClickTrackColumn(view, window, x, y);
  if (x >= g.areaRight || y >= g.areaBottom) return 0;
  ObjectBox box;
  if (uint8_t* e = ArrangeObjectAt(view, window, x, y, &box)) {
    // The hyper draw lane lies inside the object's box and gets the click first; what it does not
    // use selects or edits the object.
    if (HyperDrawClick(view, window, e, box, x, y)) return 1;
    return ObjectClick(view, window, e, box);
  }
  CutRecordTake();
  return ArrangeAreaClick(view, window, x, y);
}

}  // namespace

// Declared outside the unnamed namespace so that it refers to the function defined elsewhere;
// inside, it would name a separate local one.
bool KeyCommandAssigned(int vk, int modifiers, uint16_t classWord);

namespace {

// Keys the window takes before the key commands: Tab and typed characters
// select objects by name, unless a key command has the key.
int32_t ArrangeKeyHook(void*) {
  const KeyEvent& key = CurrentKeyEvent();
  const int mods = ModifierFlags();
  if (mods & (kModControl | kModAlt)) return 1;
  const int typed = key.virtualKey == VK_TAB ? '\t' : key.character;
  if (!typed) return 1;
  // Tab is exempt from this test and goes to the object selection even when a key command has it.
  if (typed != '\t' && KeyCommandAssigned(key.virtualKey, mods, kArrangeClassWord)) return 1;
  return SelectObjectByName(typed, mods) ? 0 : 1;
}

}  // namespace

// Finds where a region of `frames` samples would land. The position is snapped and in song time,
// not relative to the folder, and the outline starts at the snapped place and not at the mouse.
// Points outside the object area or below the last track give false and leave `spot` unwritten.
bool RegionDropSpotAt(POINT screen, int32_t frames, RegionDropSpot* spot) {
  // The arrange window under the point (or a window inside it).
  for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
    WindowRec* rec = WindowRecFromHwnd(h);
    EditorView* view = rec ? WindowView(rec) : nullptr;
    if (!view || view->handler != ArrangeClassHandler) continue;
    POINT at = screen;
    ScreenToClient(rec->window, &at);
    const ArrangeGeometry g = ArrangeLayout(view, rec->window);
    if (at.x < g.contentLeft || at.x >= g.areaRight || at.y < g.rulerBottom || at.y >= g.areaBottom) return false;
    const int track = ArrangeTrackAtY(view, rec->window, at.y);
    if (track < 1 || track > ArrangeTrackCount(view)) return false;
    // The snapping and conversions below work for the current view, which need not be the one
    // under the mouse.
    ViewScope scope(view);
    RegionDropSpot s;
    s.window = rec->window;
    s.folder = ArrangeFolder(view);
    s.track = track;
    s.position = SnapPosition(XToPos(view, at.x), 0, 1 | 0x200);
    const int x = XFromPos(view, s.position);
    const int end = XFromPos(view, s.position + PosDeltaForSamplesSong(s.position, std::max(0, frames)));
    const int top = ArrangeRowTop(view, rec->window, track);
    // At least 2 pixels wide, so that an outline is visible for 0 frames or at a coarse zoom.
    s.outline = {x, top, std::max(x + 2, end), top + ArrangeRowHeight(view)};
    s.area = {g.contentLeft, g.rulerBottom, g.areaRight, g.areaBottom};
    if (spot) *spot = s;
    return true;
  }
  return false;
}

HWND ArrangeWindowAt(POINT screen) {
  for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
    WindowRec* rec = WindowRecFromHwnd(h);
    EditorView* view = rec ? WindowView(rec) : nullptr;
    if (view && view->handler == ArrangeClassHandler) return rec->window;
  }
  return nullptr;
}

namespace {

// Carries arguments and result through CallWindowFunction as one integer. It lives on the caller's
// stack, so the call has to finish before ArrangeEdgeScroll returns.
struct EdgeScrollCall {
  EditorView* view;
  HWND window;
  POINT at;  // client coordinates
  void (*before)();
  bool scrolled;
};

// In the arrange's own context (its port, its song): one step of the
// automatic scrolling for the mouse at `at`, the position line kept.
int32_t EdgeScrollInWindow(intptr_t b, intptr_t) {
  auto* call = reinterpret_cast<EdgeScrollCall*>(b);
  EditorView* view = call->view;
  HWND window = call->window;
  ViewScope scope(view);
  View* v = ArrangePlatformView(view, window);
  if (!AutoScrollCheck(v, 0, call->at)) return 0;
  // Called only once a scroll is certain, and before any pixel moves, so the caller can take its
  // own drag outline off the screen.
  if (call->before) call->before();
  const bool shown = view->editor.positionShown != 0;
  WindowContentCallback(view, window);
  ArrangeScrollDrawing drawing(v);
  int dx = 0, dy = 0;
  AutoScrollStep(v, &dx, &dy, true, view);
  view->editor.hScroll = v->hPosition;
  view->editor.vScroll = v->vPosition;
  if (shown) ShowPositionLine(view, window, false);
  call->scrolled = dx != 0 || dy != 0;
  return 0;
}

}  // namespace

// Gives true when the contents really moved, so that the caller knows to draw its outline at a new
// place. Anything but an arrange window with a song gives false.
bool ArrangeEdgeScroll(HWND window, POINT screen, void (*beforeScroll)()) {
  WindowRec* rec = WindowRecFromHwnd(window);
  EditorView* view = rec ? WindowView(rec) : nullptr;
  if (!view || view->handler != ArrangeClassHandler || !Song()) return false;
  EdgeScrollCall call{view, rec->window, screen, beforeScroll, false};
  ScreenToClient(rec->window, &call.at);
  CallWindowFunction(rec, EdgeScrollInWindow, reinterpret_cast<intptr_t>(&call), 0);
  return call.scrolled;
}

// Drops a region on the track under the mouse and returns the result of the placing; -1 when there
// is no row there or it is no audio track, and a negative result is passed on without any redraw
// messages.
int PlaceRegionAtScreenPoint(POINT screen, int32_t file, int32_t region) {
  RegionDropSpot spot;
  if (!RegionDropSpotAt(screen, 0, &spot) || !IsAudioTrack(spot.folder, spot.track)) return -1;
  EditorView* view = WindowView(WindowRecFromHwnd(spot.window));
  const int32_t placed =
      PlaceRegionOnTrack(spot.folder, spot.track, LaunchPosition(spot.folder, spot.position), file, region, false);
  if (placed < 0) return placed;
  updates::PostUpdateMessage(1076, view, spot.folder, 0, nullptr, nullptr, 0);
  PostUpdateEx(1032, nullptr, -1, nullptr, nullptr);
  return placed;
}

// The window class's single entry, called with the reason. The arrange font is set for all
// reasons, because text widths measured during clicks must match what was drawn; the caller's font
// returns at the end.
int32_t ArrangeClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  KeepPortFont keep;
  TextFont(kArrangeFont);
  HWND hwnd = window->window;
  window->objects.keyHook = ArrangeKeyHook;
  switch (reason) {
    case kReasonDraw:
      // Sets the field directly: ShowFolder would invalidate the window again in the middle of its
      // own painting.
      if (Song() && (!SeqUsable(ArrangeFolder(view)) || !IsFolder(ArrangeFolder(view)))) view->sequence = kRootFolder;
      DrawWholeWindow(view, hwnd);
      return 0;
    case kReasonClick: {
      ViewScope scope(view);
      // Both coordinates are packed into one argument as signed 16-bit values; the casts keep
      // positions left of or above the window negative.
      return ClickArrange(view, hwnd, static_cast<int16_t>(argument & 0xFFFF), static_cast<int16_t>((argument >> 16) & 0xFFFF));
    }
    case kReasonLostView:
      ForgetArrangeMeters(view);
      // Destroys the platform view and the tool box of this view, so pointers from
      // ArrangePlatformView must not be used after this.
      States().erase(view);
      ForgetFolderView(view);
      return 0;
    case kReasonIdle: {
      int count = 0;
      const updates::UpdateMessage* messages = updates::DispatchedMessages(&count);
      if (messages && count > 0) Dispatch(view, hwnd, messages, count);
      // Unless the window went back to its matrix or hyper kind.
      if (!view->handler || view->handler == ArrangeClassHandler) EndOfDispatch(view, hwnd);
      return 0;
    }
    default: return 0;
  }
}
