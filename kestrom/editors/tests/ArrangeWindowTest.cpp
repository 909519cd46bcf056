// The arrange window and the editor base it sits on: the class template
// and the row heights, the shared drawing services (button grids, the
// round-robin bit, the status line, XOR drawing), the edge zones and drags
// of objects with their undo steps, renaming, the bar ruler's strips and
// clicks, the functions (tracks and their limit, locators by objects, the
// tempo from an object) and the window following the song position.
#include "kestrom/editors/tests/ArrangeTestSupport.h"

#include <algorithm>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/editors/ArrangeEditing.h"
#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/editors/BarRuler.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/ExternalSampleEditor.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/Views.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/LaunchEdits.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SongPosition.h"
#include "kestrom/song/Tempo.h"

// The samples a length covers from a position on the song's tempo list (the
// audio clock's header clashes with the preferences' one included here).
int32_t SamplesForLengthSong(int32_t from, int32_t length);

namespace {

using namespace arrange_test;

// ---- The class template and the row heights ----------------------------------------------

TEST_F(ArrangeTest, TheArrangeClassTemplateHoldsTheViewOfANewWindow) {
  const WindowClassRec* r = GetWindowClass(kArrangeClassWord);
  ASSERT_NE(r, nullptr);
  const struct {
    const char* field;
    int value, expected;
  } cases[] = {
      {"x", r->object.x, 10},          {"y", r->object.y, 44},
      {"width", r->object.width, 800}, {"height", r->object.height, 440},
      {"columnWidth", r->editor.columnWidth, 202},
      {"rulerHeight", r->editor.rulerHeight, 34},
      {"paramWidth", r->editor.paramWidth, 96},
      {"headerHeight", r->editor.headerHeight, -1},
      {"hZoom", r->editor.hZoom, 12},  {"vZoom", r->editor.vZoom, 14},
      {"seqNumber", r->sequence, 4},   {"leftTool", r->editor.leftTool, 0},
      {"rightTool", r->editor.rightTool, 14},
      {"listMode", r->editor.listMode, 0x84},
      {"viewFlags", r->editor.viewFlags, 0x10},
      // The matrix kind's settings kept for a switch.
      {"otherVScroll", r->editor.otherVScroll, 256},
      {"otherVZoom", r->editor.otherVZoom, 10},
      {"otherParamWidth", r->editor.otherParamWidth, 32},
      {"otherColumnWidth", r->editor.otherColumnWidth, 50},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.field;
  // A matrix or hyper window keeps the arrange kind's: 0, 13, 96, 152.
  for (uint16_t word : {uint16_t{0x7042}, uint16_t{0x7043}}) {
    const WindowClassRec* m = GetWindowClass(word);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->editor.otherVScroll, 0);
    EXPECT_EQ(m->editor.otherVZoom, 13);
    EXPECT_EQ(m->editor.otherParamWidth, 96);
    EXPECT_EQ(m->editor.otherColumnWidth, 152);
  }
  // A window opened on the class has the template's view.
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(WindowView(a)->editor.rulerHeight, 34);
  EXPECT_EQ(WindowView(a)->editor.viewFlags & (kCatch | kLink | kMidiOut), kMidiOut);
}

TEST(ArrangeRowsTest, RowHeightsByVerticalZoom) {
  const int expected[kTrackHeightSteps] = {4,  5,  6,  7,  8,  9,  10,  11,  12,  13,  14,  15,  16,  17,  18,  19, 20,
                                           21, 27, 28, 32, 36, 42, 48, 56, 100, 130, 160, 190, 220, 255, 255, 255};
  for (int z = 0; z < kTrackHeightSteps; ++z) EXPECT_EQ(TrackHeightAt(z), expected[z]) << "vZoom " << z;
  EXPECT_EQ(TrackHeightAt(kDefaultVZoom), 18);
  EXPECT_EQ(TrackHeightAt(-3), 4);
  EXPECT_EQ(TrackHeightAt(40), 255);
}

TEST(ArrangeRowsTest, EdgeZonesOfObjects) {
  const struct {
    int width, zone;
  } cases[] = {{30, 10}, {12, 4}, {16, 5}, {60, 10}, {3, 1}, {2, 0}};
  for (const auto& c : cases) EXPECT_EQ(EdgeZone(c.width), c.zone) << c.width;
  ObjectBox b;
  b.left = 100;
  b.width = 30;
  b.top = 50;
  b.height = 40;
  EXPECT_TRUE(ObjectEdgeLeft(b, 109));
  EXPECT_FALSE(ObjectEdgeLeft(b, 110));
  EXPECT_TRUE(ObjectEdgeRight(b, 120));
  EXPECT_FALSE(ObjectEdgeRight(b, 119));
  // The lower part of the right edge: the lowest 20 pixels of a tall box,
  // the whole of a low one.
  EXPECT_TRUE(InRightEdgeLower(b, 70));
  EXPECT_FALSE(InRightEdgeLower(b, 69));
  b.height = 12;
  EXPECT_TRUE(InRightEdgeLower(b, 50));
}

TEST(ArrangeRowsTest, CornerDragsAndTheFollowMargin) {
  // At least 8; a window that shows no folder snaps 51 .. 57 to 50.
  const struct {
    int width, dx;
    bool folder;
    int expected;
  } cases[] = {{202, -148, false, 50}, {202, -145, false, 57 == 57 ? 50 : 0}, {202, -144, false, 58},
               {202, -151, false, 51 == 51 ? 50 : 0}, {202, -152, false, 50}, {202, -148, true, 54},
               {10, -7, false, 8}, {202, -199, true, 8}};
  for (const auto& c : cases) EXPECT_EQ(CornerDragWidth(c.width, c.dx, c.folder), c.expected) << c.width + c.dx;
  EXPECT_EQ(CornerDragHeight(34, -30), 8);
  EXPECT_EQ(CornerDragHeight(34, 6), 40);
  const struct {
    int width, margin;
  } margins[] = {{400, 40}, {100, 24}, {239, 24}, {250, 25}, {1000, 100}};
  for (const auto& m : margins) EXPECT_EQ(FollowMargin(m.width), m.margin) << m.width;
}

// ---- Shared drawing services ----------------------------------------------------------------

TEST(EditorDrawingTest, ButtonGridLayout) {
  ButtonGrid g;
  g.cellWidth = 16;
  g.cellHeight = 16;
  g.count = 8;
  g.values = {0, 14, 3, 8, 1, 2, 17, 29};
  EXPECT_EQ(LayoutGrid(g, 40), 64);
  EXPECT_EQ(g.columns, 2);
  EXPECT_EQ(g.rows, 4);
  EXPECT_EQ(g.width, 32);
  // A port 18 wide adds two pixels; grid lines take one more pixel a cell.
  LayoutGrid(g, 18);
  EXPECT_EQ(g.columns, 1);
  EXPECT_EQ(g.height, 8 * 16 + 2);
  g.flags = kGridLines;
  LayoutGrid(g, 40);
  EXPECT_EQ(g.columns, 2);
  EXPECT_EQ(g.height, 4 * 16 - 1 + 4);
  // A click gives the cell's value; beyond the count the first cell's.
  g.flags = 0;
  LayoutGrid(g, 40);
  EXPECT_EQ(ClickButtonGrid(g, 0, 20, 5), 14);
  EXPECT_EQ(ClickButtonGrid(g, 0, 5, 3 * 16 + 3), 17);
  // Bit sets toggle the cell's bit, or set only it.
  g.flags = kGridBitSet;
  EXPECT_EQ(ClickButtonGrid(g, 0x0001, 20, 5), 0x0001 ^ (1 << 14));
  g.flags = kGridBitSet | kGridOneBit;
  EXPECT_EQ(ClickButtonGrid(g, 0x0001, 20, 5), 1 << 14);
  EXPECT_TRUE(GridCellSelected(g, 1, 1 << 14));
  EXPECT_FALSE(GridCellSelected(g, 0, 1 << 14));
}

TEST(EditorDrawingTest, RoundRobinBit) {
  ResetRoundRobinBit();
  EXPECT_EQ(NextRoundRobinBit(0), 0);
  // From bit 0x02, mask 0x81: 0x80 after six steps, and again since the
  // current bit is tested first.
  ResetRoundRobinBit();
  EXPECT_EQ(NextRoundRobinBit(0x02), 0x02);
  EXPECT_EQ(NextRoundRobinBit(0x81), 0x80);
  EXPECT_EQ(NextRoundRobinBit(0x81), 0x80);
  // Past the last bit it wraps round to the first.
  EXPECT_EQ(NextRoundRobinBit(0x01), 0x01);
  EXPECT_EQ(NextRoundRobinBit(0x10), 0x10);
}

TEST_F(ArrangeTest, TheStatusLineWritesItsTextInAFieldOfFifteenOrNinetyNineCells) {
  EXPECT_EQ(StatusFieldCells(true), 15);
  EXPECT_EQ(StatusFieldCells(false), 99);
  uint8_t* e = Launch(1, kBar1);
  ASSERT_NE(e, nullptr);
  BeginStatusLine();
  int cell = 0, height = 0, ascent = 0;
  TextFontMeasure(kStatusFont, &cell, &height, &ascent);
  DrawStatusText("Move Objects", e);
  EXPECT_EQ(StatusLine().lastText, "Move Objects");
  EXPECT_EQ(StatusLine().lastFieldWidth, 15 * std::max(1, cell));
  // The event's position follows the text.
  char position[32];
  BarPositionText(position, Get32(e) & kPositionMask, 0);
  EXPECT_EQ(StatusLine().lastEvent, position);
  DrawStatusText(DragText(kTextPutInto), nullptr);
  EXPECT_EQ(StatusLine().lastText, "Put into   ");
  EXPECT_EQ(StatusLine().lastFieldWidth, 99 * std::max(1, cell));
  EXPECT_TRUE(StatusLine().lastEvent.empty());
  EndStatusLine();
  EXPECT_FALSE(StatusLine().open);
}

TEST_F(ArrangeTest, APartRedrawnAloneLooksAsInAWholeRedraw) {
  Launch(1, kBar1, 2 * kBar);
  Launch(2, kBar1 + kBar, kBar);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  const ArrangeGeometry g = ArrangeLayout(WindowView(a), a->window);
  auto picture = [&] {
    std::vector<uint32_t> p;
    for (int y = g.headerBottom; y < g.height; y += 2)
      for (int x = 0; x < g.areaRight; x += 2) p.push_back(Pixel(a->window, x, y));
    return p;
  };
  // As a window opened anew draws: its header measured on the way.
  WindowView(a)->editor.headerHeight = -1;
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  const std::vector<uint32_t> whole = picture();
  // The parameter column, the track column and the rows each alone.
  for (RECT r : {RECT{0, g.headerBottom, g.paramRight, g.height}, RECT{g.paramRight, g.rowsTop, g.contentLeft, g.height},
                 RECT{g.contentLeft, g.rulerTop, g.areaRight, g.areaBottom}}) {
    InvalidateRect(a->window, &r, FALSE);
    Step();
    EXPECT_EQ(picture(), whole) << r.left << " " << r.top << " " << r.right << " " << r.bottom;
  }
}

TEST_F(ArrangeTest, AWholeRedrawPaintsEveryPixel) {
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  RECT client;
  GetClientRect(a->window, &client);
  // What stood there before (a window moved off it): magenta.
  HDC dc = GetDC(a->window);
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(dc, &client, magenta);
  DeleteObject(magenta);
  ReleaseDC(a->window, dc);
  ASSERT_EQ(Pixel(a->window, client.right - 3, 40), 0xFF00FFu);
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  int left = 0;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) left += Pixel(a->window, x, y) == 0xFF00FF;
  EXPECT_EQ(left, 0);
}

TEST_F(ArrangeTest, XorDrawingTwiceLeavesThePictureAsItWas) {
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  const ArrangeGeometry g = ArrangeLayout(WindowView(a), a->window);
  const int x = g.contentLeft + 100, y = g.rowsTop + 30;
  // Points on the crosshair's lines (their crossing is inverted twice).
  std::vector<POINT> points{{x, y + 5}, {x, y - 7}, {x + 9, y}, {x - 30, y}, {x + 3, y + 3}};
  std::vector<uint32_t> before;
  for (POINT p : points) before.push_back(Pixel(a->window, p.x, p.y));
  auto cross = [&](int mode) {
    CallWindowFunction(a, [](intptr_t xy, intptr_t mode) -> int32_t {
      ClipToWindow();
      XorCrosshair(static_cast<int>(xy & 0xFFFF), static_cast<int>(xy >> 16), static_cast<int>(mode));
      return 0;
    }, (static_cast<intptr_t>(y) << 16) | x, mode);
  };
  cross(0);
  cross(1);
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(Pixel(a->window, points[i].x, points[i].y), before[i]) << i;
  EXPECT_EQ(Pixel(a->window, points[4].x, points[4].y), before[4]);  // off the lines
  cross(2);
  for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(Pixel(a->window, points[i].x, points[i].y), before[i]) << i;
}

// ---- Names ------------------------------------------------------------------------------------

TEST(NextNameTest, TheTrailingNumberCountsUp) {
  const struct {
    const char* name;
    const char* copied;
    const char* next;
  } cases[] = {{"Verse 1", "Verse 1", "Verse 2"}, {"Take 9", "Take 9", "Take 10"}, {"A19", "A19", "A20"},
               {"Loop 99", "Loop 99", "Loop 99"}, {"Intro", "Intro", "Intro"},   {"7", "7", "7"},
               {"Part 8", "Part 8", "Part 9"},   {"B7", "B7", "B8"}};
  for (const auto& c : cases) {
    char source[40], destination[40];
    std::snprintf(source, sizeof source, "%s", c.name);
    NextName(destination, source, 31);
    EXPECT_STREQ(destination, c.copied) << c.name;
    EXPECT_STREQ(source, c.next) << c.name;
  }
  // Not counted at size - 2 characters or more.
  char longName[40] = "Twenty nine characters long 1";
  char out[40];
  NextName(out, longName, 31);
  EXPECT_STREQ(longName, "Twenty nine characters long 1");
}

TEST_F(ArrangeTest, RenamingThreeObjectsNumbersThemInTheFolderOrder) {
  int32_t s1 = 0, s2 = 0, s3 = 0;
  uint8_t* e1 = Launch(1, kBar1, kBar, kRootFolder, &s1);
  Launch(2, kBar1 + kBar, kBar, kRootFolder, &s2);
  Launch(3, kBar1 + 2 * kBar, kBar, kRootFolder, &s3);
  ASSERT_NE(e1, nullptr);
  for (int32_t s : {s1, s2, s3}) LaunchOf(s)[5] |= 0x80;
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  WindowView(a)->editor.leftTool = kToolText;
  Click(a, Inside(a, LaunchOf(s1)));
  ASSERT_NE(InlineEdit().edit, nullptr);
  SetWindowText(InlineEdit().edit, "Verse 1");
  CloseInlineEdit();
  auto name = [](int32_t s) {
    const char* p = reinterpret_cast<const char*>(GetSeq(s) + SeqField::Name);
    return std::string(p, strnlen(p, kSeqNameLength));
  };
  EXPECT_EQ(name(s1), "Verse 1");
  EXPECT_EQ(name(s2), "Verse 2");
  EXPECT_EQ(name(s3), "Verse 3");
  EXPECT_STREQ(UndoLabel(), "Renaming");
  // The undo step brings the names back.
  PerformUndo();
  EXPECT_NE(name(s2), "Verse 2");
}

// ---- Object drags --------------------------------------------------------------------------

TEST_F(ArrangeTest, DraggingAnObjectTwoBarsRightMovesItAndUndoBringsItBack) {
  int32_t seq = 0;
  uint8_t* e = Launch(1, kBar1, kBar, kRootFolder, &seq);
  ASSERT_NE(e, nullptr);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EditorView* v = WindowView(a);
  const int bar = XFromPos(v, kBar1 + kBar) - XFromPos(v, kBar1);
  ASSERT_EQ(bar, 48);
  const POINT from = Inside(a, e);
  Drag(a, {from, {from.x + 10, from.y}, {from.x + bar, from.y}, {from.x + 2 * bar + 3, from.y}});
  e = LaunchOf(seq);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(LaunchTime(kRootFolder, Get32(e)), kBar1 + 2 * kBar);
  EXPECT_EQ(-Get16(e + 14), 1);
  EXPECT_EQ(LastDrag().positionDelta, 2 * kBar);
  EXPECT_STREQ(UndoLabel(), "Drag");
  // The box is drawn at its new place.
  const POINT at = Inside(a, e);
  EXPECT_EQ(at.x, from.x + 2 * bar);
  PerformUndo();
  Step();
  e = LaunchOf(seq);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(LaunchTime(kRootFolder, Get32(e)), kBar1);
}

TEST_F(ArrangeTest, AnObjectDraggedPastTheRightEdgeScrollsTheWindowAndLandsUnderTheMouse) {
  int32_t seq = 0;
  uint8_t* e = Launch(1, kBar1, kBar, kRootFolder, &seq);
  ASSERT_NE(e, nullptr);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EditorView* v = WindowView(a);
  const int bar = XFromPos(v, kBar1 + kBar) - XFromPos(v, kBar1);
  const RECT c = GetContentRect(ArrangePlatformView(v, a->window), 0);
  const POINT from = Inside(a, e);
  const int grab = from.x - Box(a, e).left;
  // Out past the edge, held there, back 100 columns inside it.
  std::vector<POINT> path{from, {from.x + 10, from.y}};
  for (int i = 0; i < 200; ++i) path.push_back({c.right + 19, from.y});
  for (int i = 0; i < 3; ++i) path.push_back({c.right - 100, from.y});
  Drag(a, path);
  EXPECT_GE(v->editor.hScroll, 31);
  e = LaunchOf(seq);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(-Get16(e + 14), 1);
  // Its box starts where the grab point was let go (on the bar grid).
  EXPECT_LE(std::abs(Box(a, e).left - (c.right - 100 - grab)), bar);
  EXPECT_GT(LaunchTime(kRootFolder, Get32(e)), XToPos(v, c.right - 100 - grab - bar) - kBar);
}

TEST_F(ArrangeTest, AnObjectsLeftCornerDraggedPastTheLeftEdgeScrollsTheWindowBack) {
  int32_t seq = 0;
  uint8_t* e = Launch(1, kBar1 + 8 * kBar, 4 * kBar, kRootFolder, &seq);
  ASSERT_NE(e, nullptr);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EditorView* v = WindowView(a);
  ArrangeScrollTo(v, a->window, 6 * 48, 0);
  Step();
  ASSERT_EQ(v->editor.hScroll, 6 * 48);
  const RECT c = GetContentRect(ArrangePlatformView(v, a->window), 0);
  ObjectBox b = Box(a, e);
  const POINT left{b.left + 2, b.top + b.height - 2};
  std::vector<POINT> path{left, {left.x - 5, left.y}};
  for (int i = 0; i < 200; ++i) path.push_back({c.left - 19, left.y});
  Drag(a, path);
  EXPECT_LT(v->editor.hScroll, 6 * 48);
  EXPECT_STREQ(UndoLabel(), "Left Corner Change");
  e = LaunchOf(seq);
  ASSERT_NE(e, nullptr);
  EXPECT_LT(LaunchTime(kRootFolder, Get32(e)), kBar1 + 8 * kBar);
}

TEST_F(ArrangeTest, AControlDragCopiesOntoAnotherTrackAndTheOriginalStays) {
  int32_t seq = 0;
  uint8_t* e = Launch(1, kBar1, kBar, kRootFolder, &seq);
  ASSERT_NE(e, nullptr);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EditorView* v = WindowView(a);
  const int rowH = ArrangeRowHeight(v);
  const POINT from = Inside(a, e);
  const int before = Launches();
  Drag(a, {from, {from.x + 20, from.y + 5}, {from.x + 48 + 2, from.y + 2 * rowH}}, kModControl);
  EXPECT_EQ(Launches(), before + 1);
  EXPECT_TRUE(LastDrag().copied);
  EXPECT_STREQ(UndoLabel(), "Copy and Drag");
  // The original in place, the copy a bar later on track 3 with a sequence
  // of its own.
  e = LaunchOf(seq);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(LaunchTime(kRootFolder, Get32(e)), kBar1);
  EXPECT_EQ(-Get16(e + 14), 1);
  uint8_t* copy = nullptr;
  for (uint8_t* f = FirstHead(ObjectEvents(GetSeq(kRootFolder))); f; f = NextEvent(f))
    if (f[0] == kStatusLaunch && Get16(f + 12) != seq) copy = f;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(LaunchTime(kRootFolder, Get32(copy)), kBar1 + kBar);
  EXPECT_EQ(-Get16(copy + 14), 3);
  EXPECT_NE(Get16(copy + 12), seq);
  EXPECT_TRUE(IsSelected(copy));
  EXPECT_FALSE(IsSelected(e));
  // Undo takes the copy away.
  PerformUndo();
  EXPECT_EQ(Launches(), before);
}

TEST_F(ArrangeTest, AFineDragMovesOneTickAPixelAndTheAxisLockHoldsTheTrack) {
  int32_t seq = 0;
  uint8_t* e = Launch(2, kBar1 + kBar, kBar, kRootFolder, &seq);
  ASSERT_NE(e, nullptr);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  const POINT from = Inside(a, e);
  // Shift and Alt held during the drag: one tick per pixel, the track frozen.
  DragSteps(a, {{from, 0}, {{from.x + 3, from.y}, 0}, {{from.x + 3, from.y}, kModShift | kModAlt},
                {{from.x + 11, from.y + 40}, kModShift | kModAlt}});
  e = LaunchOf(seq);
  // Counted from the press, the first steps of which made it a drag.
  EXPECT_EQ(LaunchTime(kRootFolder, Get32(e)), kBar1 + kBar + 11 * 256);
  EXPECT_EQ(-Get16(e + 14), 2);
  // With the axis lock (the preference bit), a mostly horizontal drag keeps the track.
  PrefsBlock()[341] |= 0x40;
  const POINT again = Inside(a, e);
  Drag(a, {again, {again.x + 10, again.y}, {again.x + 96, again.y + 14}});
  PrefsBlock()[341] &= static_cast<uint8_t>(~0x40);
  e = LaunchOf(seq);
  EXPECT_EQ(-Get16(e + 14), 2);
  EXPECT_NE(LaunchTime(kRootFolder, Get32(e)), kBar1 + kBar + 11 * 256);
}

TEST_F(ArrangeTest, TheRightEdgeOfAnAudioRegionSetsTheRegionsLengthWithinItsFile) {
  // A file of four bars at the song's tempo and a region on it of one bar.
  const int32_t at = kBar1 + kBar;
  const int32_t bar = SamplesForLengthSong(at, kBar);
  const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
  ASSERT_GE(id, 0);
  uint8_t* r = GetAudioFile(id);
  r[AudioFileField::Found] = 1;
  SetAF32(r, AudioFileField::Frames, 4 * bar);
  SetAF16(r, AudioFileField::Channels, 1);
  SetAF32(RegionOf(r, 0), RegionField::Start, 0);
  SetAF32(RegionOf(r, 0), RegionField::Length, bar);
  uint8_t* e = InsertEventCells(GetSeq(kRootFolder), 6, LaunchPosition(kRootFolder, at) | kStatusRegionLaunch, 8);
  ASSERT_NE(e, nullptr);
  InitLaunchEvent(e, 1, kAudioRegionLaunch, 0);
  Put16(e + 12, static_cast<uint16_t>(id));
  Put16(e + 18, 0);
  Put16(e + 22, 0);
  e[4] = 0;
  auto region = [&] { return FirstHead(ObjectEvents(GetSeq(kRootFolder))); };
  auto samples = [&] { return AF32(GetRegionOfRef(region()), RegionField::Length); };
  ASSERT_EQ(region()[0], kStatusRegionLaunch);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  auto dragEnd = [&](int dx) {
    const ObjectBox b = Box(a, region());
    const POINT right{b.left + b.width - 2, b.top + b.height - 2};
    Drag(a, {right, {right.x + (dx > 0 ? 5 : -5), right.y}, {right.x + dx, right.y}});
  };
  // One bar to the right: the region plays two bars.
  dragEnd(48);
  EXPECT_STREQ(UndoLabel(), "Length Change");
  EXPECT_NEAR(samples(), 2 * bar, 2);
  EXPECT_EQ(GetEventLength(region()), 2 * kBar);
  // Past the end of the file: the region ends with it.
  dragEnd(5 * 48);
  EXPECT_EQ(samples(), 4 * bar);
  // Back by a bar and a half: the region is shortened.
  dragEnd(-72);
  EXPECT_NEAR(samples(), 2 * bar + bar / 2, 2);
  EXPECT_EQ(GetEventLength(region()), 2 * kBar + kBar / 2);
  // Undo gives the region the length it had before the last drag.
  PerformUndo();
  EXPECT_EQ(samples(), 4 * bar);
  EXPECT_EQ(GetEventLength(region()), 4 * kBar);
}

TEST_F(ArrangeTest, TheLeftEdgeOfAnAudioRegionTrimsItsStartAndUndoBringsItBack) {
  // A file of four bars; a region on its bars 2 and 3 at bar 3 of the song.
  const int32_t at = kBar1 + 2 * kBar;
  const int32_t bar = SamplesForLengthSong(at, kBar);
  const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
  ASSERT_GE(id, 0);
  uint8_t* r = GetAudioFile(id);
  r[AudioFileField::Found] = 1;
  SetAF32(r, AudioFileField::Frames, 4 * bar);
  SetAF16(r, AudioFileField::Channels, 1);
  SetAF32(RegionOf(r, 0), RegionField::Start, bar);
  SetAF32(RegionOf(r, 0), RegionField::Length, 2 * bar);
  uint8_t* e = InsertEventCells(GetSeq(kRootFolder), 6, LaunchPosition(kRootFolder, at) | kStatusRegionLaunch, 8);
  ASSERT_NE(e, nullptr);
  InitLaunchEvent(e, 1, kAudioRegionLaunch, 0);
  Put16(e + 12, static_cast<uint16_t>(id));
  Put16(e + 18, 0);
  Put16(e + 22, 0);
  e[4] = 0;
  auto region = [&] { return FirstHead(ObjectEvents(GetSeq(kRootFolder))); };
  auto borders = [&] {
    const uint8_t* g = GetRegionOfRef(region());
    return std::vector<int32_t>{AF32(g, RegionField::Start), AF32(g, RegionField::Length),
                                LaunchTime(kRootFolder, Get32(region()))};
  };
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  auto dragStart = [&](int dx) {
    const ObjectBox b = Box(a, region());
    const POINT left{b.left + 2, b.top + b.height - 2};
    Drag(a, {left, {left.x + (dx > 0 ? 5 : -5), left.y}, {left.x + dx, left.y}});
  };
  const struct {
    const char* name;
    int dx;  // 48 pixels a bar
    std::vector<int32_t> after;
  } cases[] = {
      {"half a bar later", 24, {bar + bar / 2, bar + bar / 2, at + kBar / 2}},
      {"half a bar earlier", -24, {bar / 2, 2 * bar + bar / 2, at - kBar / 2}},
      {"before the file's start", -3 * 48, {0, 3 * bar, at - kBar}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dragStart(c.dx);
    EXPECT_STREQ(UndoLabel(), "Left Corner Change");
    const std::vector<int32_t> got = borders();
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(got[i], c.after[i], 2) << i;
    EXPECT_EQ(got[2], c.after[2]);
    // The end stays where it was in song time.
    EXPECT_EQ(got[2] + GetEventLength(region()), at + 2 * kBar);
    PerformUndo();
    EXPECT_EQ(borders(), (std::vector<int32_t>{bar, 2 * bar, at}));
  }
  // A locked region keeps its start.
  GetRegionOfRef(region())[RegionField::Locked] = 1;
  dragStart(24);
  EXPECT_EQ(borders(), (std::vector<int32_t>{bar, 2 * bar, at}));
}

std::vector<std::vector<std::string>> gEditorStarts;

TEST_F(ArrangeTest, TheAudioWindowsSelectionOpensInTheExternalEditor) {
  // A file with a second region at frames 500..1500.
  const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
  ASSERT_GE(id, 0);
  uint8_t* r = GetAudioFile(id);
  std::strcpy(reinterpret_cast<char*>(r + AudioFileField::Name), "Take.wav");
  std::strcpy(reinterpret_cast<char*>(r + AudioFileField::Folder), "/songs/");
  r[AudioFileField::Found] = 1;
  SetAF32(r, AudioFileField::Frames, 4000);
  SetAF16(r, AudioFileField::Channels, 1);
  SetAF32(RegionOf(r, 0), RegionField::Length, 4000);
  SetAF16(r, AudioFileField::Next, -1);
  SetAF16(CurrentSong(), SongField::Word372, static_cast<int16_t>(id));
  const int32_t second = AddRegion(id, 0, false);
  ASSERT_EQ(second, 1);
  SetAF32(GetRegionAt(id, 1), RegionField::Start, 500);
  SetAF32(GetRegionAt(id, 1), RegionField::Length, 1000);
  gEditorStarts.clear();
  const auto start = gStartProgram;
  gStartProgram = [](const std::vector<std::string>& a) {
    gEditorStarts.push_back(a);
    return 0;
  };
  SetExternalEditorPath("/opt/wave/edit");
  ASSERT_EQ(OpenAudioWindowCommand(0), 1);
  Step();
  ASSERT_TRUE(FrontView() && FrontView()->classWord == kAudioWindowClassWord);
  // Nothing selected: the entry is grey.
  SelectOneAudio(-2, -1);
  EXPECT_EQ(OpenInExternalEditor(0x100), 0);
  // The selected region goes with its borders; the selected file alone
  // goes without.
  SelectOneAudio(id, 1);
  EXPECT_EQ(OpenInExternalEditor(0x100), 1);
  OpenInExternalEditor(0);
  SelectOneAudio(id, -1);
  OpenInExternalEditor(0);
  ASSERT_EQ(gEditorStarts.size(), 2u);
  EXPECT_EQ(gEditorStarts[0].size(), 3u);
  EXPECT_EQ(gEditorStarts[0].back(), "/REGION:500,1000");
  EXPECT_EQ(gEditorStarts[1].size(), 2u);
  for (const auto& a : gEditorStarts) EXPECT_NE(a[1].find("Take.wav"), std::string::npos) << a[1];
  SetExternalEditorPath("");
  gStartProgram = start;
}

TEST_F(ArrangeTest, TheLengthAndTheStartOfAnObjectByItsEdges) {
  int32_t seq = 0;
  uint8_t* e = Launch(1, kBar1 + kBar, 2 * kBar, kRootFolder, &seq);
  ASSERT_NE(e, nullptr);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  ObjectBox b = Box(a, e);
  // The lower right edge: the length follows the beat grid.
  const POINT right{b.left + b.width - 2, b.top + b.height - 2};
  Drag(a, {right, {right.x + 5, right.y}, {right.x + 48, right.y}});
  EXPECT_EQ(GetSeqLength(seq), 3 * kBar);
  EXPECT_STREQ(UndoLabel(), "Length Change");
  // The left edge: the start moves, the content stays in song time.
  e = LaunchOf(seq);
  b = Box(a, e);
  const POINT left{b.left + 2, b.top + b.height - 2};
  Drag(a, {left, {left.x + 5, left.y}, {left.x + 24, left.y}});
  e = LaunchOf(seq);
  EXPECT_EQ(LaunchTime(kRootFolder, Get32(e)), kBar1 + kBar + kBar / 2);
  EXPECT_EQ(GetSeqLength(seq), 3 * kBar - kBar / 2);
  EXPECT_STREQ(UndoLabel(), "Left Corner Change");
  // In objects of 16 pixels or less there is no left corner change: the
  // object moves instead.
  WindowView(a)->editor.hZoom = 18;  // 640 ticks a pixel: a bar is 6 pixels
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  e = LaunchOf(seq);
  b = Box(a, e);
  ASSERT_LE(b.width, 16);
  const int32_t start = LaunchTime(kRootFolder, Get32(e));
  Drag(a, {{b.left + 1, b.top + b.height - 2}, {b.left + 6, b.top + b.height - 2}, {b.left + 17, b.top + b.height - 2}});
  e = LaunchOf(seq);
  EXPECT_GT(LaunchTime(kRootFolder, Get32(e)), start);
  EXPECT_EQ(GetSeqLength(seq), 3 * kBar - kBar / 2);
}

TEST_F(ArrangeTest, TheScissorsDivideAndTheGlueMergesAgain) {
  int32_t seq = 0;
  uint8_t* e = Launch(1, kBar1, 4 * kBar, kRootFolder, &seq);
  ASSERT_NE(e, nullptr);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EditorView* v = WindowView(a);
  v->editor.leftTool = kToolScissors;
  const ObjectBox b = Box(a, e);
  const POINT p{b.left + 2 * 48 + 1, b.top + 4};
  Drag(a, {p, {p.x + 1, p.y}, {p.x, p.y}});
  EXPECT_EQ(Launches(), 2);
  EXPECT_EQ(GetSeqLength(seq), 2 * kBar);
  EXPECT_STREQ(UndoLabel(), "Divide");
  uint8_t* second = nullptr;
  for (uint8_t* f = FirstHead(ObjectEvents(GetSeq(kRootFolder))); f; f = NextEvent(f))
    if (f[0] == kStatusLaunch && Get16(f + 12) != seq) second = f;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(LaunchTime(kRootFolder, Get32(second)), kBar1 + 2 * kBar);
  EXPECT_EQ(GetSeqLength(Get16(second + 12)), 2 * kBar);
  // Both selected, the Glue makes one object of them.
  SelectAllEvents(ObjectEvents(GetSeq(kRootFolder)));
  v->editor.leftTool = kToolGlue;
  Click(a, Inside(a, LaunchOf(seq)));
  EXPECT_EQ(Launches(), 1);
  EXPECT_STREQ(UndoLabel(), "Merge Objects");
}

TEST_F(ArrangeTest, TheMuteToolAndTheEraser) {
  int32_t s1 = 0, s2 = 0;
  Launch(1, kBar1, kBar, kRootFolder, &s1);
  Launch(2, kBar1, kBar, kRootFolder, &s2);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  WindowView(a)->editor.leftTool = kToolMute;
  Click(a, Inside(a, LaunchOf(s1)));
  EXPECT_EQ(LaunchOf(s1)[4] & 1, 1);
  EXPECT_EQ(LaunchOf(s2)[4] & 1, 0);
  // A muted name starts with the marker.
  char name[40];
  Name(s1, " Lead");
  ObjectNameText(LaunchOf(s1), name, sizeof name);
  EXPECT_STREQ(name, "*Lead");
  Click(a, Inside(a, LaunchOf(s1)));
  EXPECT_EQ(LaunchOf(s1)[4] & 1, 0);
  ObjectNameText(LaunchOf(s1), name, sizeof name);
  EXPECT_STREQ(name, " Lead");
  WindowView(a)->editor.leftTool = kToolEraser;
  Click(a, Inside(a, LaunchOf(s2)));
  EXPECT_EQ(LaunchOf(s2), nullptr);
  EXPECT_NE(LaunchOf(s1), nullptr);
}

// Objects as a damaged song may hold them: one launching a sequence number
// past the table, one an unused entry, one on a track the folder does not
// have, one of length 0; the window draws and takes clicks on all of them.
TEST_F(ArrangeTest, ObjectsPointingOutsideTheTablesDrawAndTakeClicks) {
  int32_t good = 0, gone = 0, beyond = 0, empty = 0, past = 0;
  Launch(1, kBar1, kBar, kRootFolder, &good);
  Launch(2, kBar1, kBar, kRootFolder, &past);
  Launch(3, kBar1, kBar, kRootFolder, &gone);
  Launch(4, kBar1 + kBar, kBar, kRootFolder, &beyond);
  Launch(5, kBar1 + 2 * kBar, kBar, kRootFolder, &empty);
  uint8_t* pastLaunch = LaunchOf(past);
  Put16(pastLaunch + 12, 0x7F00);  // past every entry of the table
  ASSERT_EQ(seqdelete(kSeqTable, gone), 0);  // the entry left unused
  Put16(LaunchOf(beyond) + 14, static_cast<uint16_t>(-300));
  Put32(GetSeq(empty) + SeqField::Length, 0);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EditorView* v = WindowView(a);
  // The good object is drawn; the one of length 0 has the shortest length
  // a sequence has, and a box at least a pixel wide.
  const ObjectBox b = Box(a, LaunchOf(good));
  EXPECT_EQ(Pixel(a->window, b.left + b.width / 2, b.top + b.height - 2), 0x5090D0u);
  ObjectBox zero = Box(a, LaunchOf(empty));
  EXPECT_EQ(GetSeqLength(empty), kMinSeqLength);
  EXPECT_GE(zero.width, 1);
  EXPECT_LE(zero.width, 3);
  // No box on the rows for the track past the folder's tracks.
  const ArrangeGeometry g = ArrangeLayout(v, a->window);
  ObjectBox far;
  ASSERT_TRUE(ArrangeObjectBox(v, a->window, LaunchOf(beyond), &far));
  EXPECT_GT(far.top, ArrangeRowTop(v, a->window, ArrangeTrackCount(v) + 1) - 2);
  for (int y = g.rowsTop; y < g.areaBottom; y += 3)
    EXPECT_NE(ArrangeObjectAt(v, a->window, far.left + 2, y, nullptr), LaunchOf(beyond)) << y;
  // Clicks on each of the others keep the song as it is.
  const int before = Launches();
  for (int track : {2, 3, 5}) {
    const int y = ArrangeRowTop(v, a->window, track) + 8;
    const int x = track == 5 ? zero.left : XFromPos(v, kBar1) + 10;
    Click(a, {x, y});
  }
  EXPECT_EQ(Launches(), before);
  EXPECT_TRUE(IsSelected(LaunchOf(empty)));
  // A drag of the object of length 0 moves it a bar.
  Drag(a, {{zero.left, zero.top + 4}, {zero.left + 10, zero.top + 4}, {zero.left + BarPixels(v, kBar1), zero.top + 4}});
  EXPECT_EQ(LaunchTime(kRootFolder, Get32(LaunchOf(empty))), kBar1 + 3 * kBar);
}

// A damaged song's end far behind a folder start far before bar 1: the
// window still scrolls to the end instead of measuring a wrapped length.
TEST_F(ArrangeTest, ADamagedSongsFarEndStaysReachable) {
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EditorView* v = WindowView(a);
  Put32(GetSeq(kRootFolder) + SeqField::StartOffset, -0x50000000);
  Put32(CurrentSong() + SongField::SongEnd, 0x60000000);
  const int64_t span = int64_t{0x60000000} - TimeAxisOrigin(v);
  ASSERT_GT(span, int64_t{INT32_MAX});
  const View* p = ArrangePlatformView(v, a->window);
  ASSERT_NE(p, nullptr);
  EXPECT_GE(p->contentWidth, std::min<int64_t>((span >> 8) / ViewTicksPerPixel(v), 0x3FFFFFFF));
}

// A damaged folder reaching past the positions' word: its ruler is drawn
// as one that reaches past the window, with no grey part.
TEST_F(ArrangeTest, ADamagedFolderPastThePositionsWordIsNotGreyed) {
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EditorView* v = WindowView(a);
  const ArrangeGeometry g = ArrangeLayout(v, a->window);
  const int y = g.rulerTop + 3;
  const auto row = [&] {
    std::vector<uint32_t> pixels;
    for (int x = g.contentLeft + 40; x < g.areaRight - 40; x += 7) pixels.push_back(Pixel(a->window, x, y));
    return pixels;
  };
  Put32(GetSeq(kRootFolder) + SeqField::Length, 0x7A000000);
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  const std::vector<uint32_t> wide = row();
  Put32(GetSeq(kRootFolder) + SeqField::StartOffset, 0x10000000);
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  EXPECT_EQ(row(), wide);
}

TEST_F(ArrangeTest, AnObjectCannotBePutIntoItself) {
  // A folder with a folder inside it, moved into that inner folder.
  int32_t outer = 0, inner = 0;
  uint8_t* e = Launch(1, kBar1, kBar, kRootFolder, &outer);
  ASSERT_NE(e, nullptr);
  GetSeq(outer)[SeqField::FolderFlags] |= kFolderBit;
  ASSERT_NE(Launch(1, kBar1, kBar, outer, &inner), nullptr);
  GetSeq(inner)[SeqField::FolderFlags] |= kFolderBit;
  LaunchOf(outer)[5] |= 0x80;
  EXPECT_EQ(MergeSeqInto(kRootFolder, inner), 0);
  const std::vector<std::string> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "[3][An Object cannot be put|into itself!][Abort]");
  EXPECT_NE(LaunchOf(outer), nullptr);
  // Dragged onto a second arrange window that shows the inner folder: the
  // drag is circular, nothing moves and the drag ends with its alert.
  WindowRec* a = OpenArrange();
  WindowRec* b = OpenWindowByClass(kArrangeClassWord, inner);
  ASSERT_NE(b, nullptr);
  SetWindowPos(b->window, HWND_TOP, 520, 250, 420, 260, SWP_NOACTIVATE);
  Step();
  const POINT from = Inside(a, LaunchOf(outer));
  POINT target{200, 150};
  MapWindowPoints(b->window, a->window, &target, 1);
  Drag(a, {from, {from.x + 5, from.y + 5}, target});
  EXPECT_TRUE(LastDrag().circular);
  const std::vector<std::string> after = Alerts();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back(), "[3][An Object cannot be put|into itself!][ABORT]");
  EXPECT_EQ(LaunchTime(kRootFolder, Get32(LaunchOf(outer))), kBar1);
}

// ---- The bar ruler ------------------------------------------------------------------------------

TEST(BarRulerTest, StripsOfTheRuler) {
  const RulerStrips s = RulerStripsOf(34);
  EXPECT_EQ(s.inner, 29);
  EXPECT_EQ(s.unit, 8);
  EXPECT_EQ(s.locatorStrip, 17);
  const RulerClickStrips c = RulerClickStripsOf(34);
  EXPECT_EQ(c.h, 9);
  EXPECT_EQ(c.l, 18);
  const struct {
    int height, dy;
    bool control, drop;
    RulerTarget target;
  } cases[] = {{34, 20, false, false, kRulerCycle}, {34, 30, false, false, kRulerPosition},
               {34, 2, true, false, kRulerDrop},    {34, 12, false, true, kRulerDrop},
               {34, 4, false, true, kRulerCycle},   {15, 2, false, false, kRulerPosition},
               {16, 2, false, false, kRulerCycle}};
  for (const auto& t : cases)
    EXPECT_EQ(RulerTargetAt(t.height, t.dy, t.control, t.drop), t.target) << t.height << " " << t.dy;
  EXPECT_EQ(RulerStripsOf(4).unit, 0 + 1);
  EXPECT_EQ(RulerStripsOf(5).unit, 0);
}

TEST(BarRulerTest, RedrawSpansOfChangedRanges) {
  const struct {
    int32_t oldLo, oldHi, newLo, newHi, lo, hi;
  } cases[] = {{100, 500, 100, 700, 500, 700}, {100, 500, 300, 500, 100, 300}, {100, 500, 50, 900, 50, 900}};
  for (const auto& c : cases) {
    const RulerSpan s = RulerSpanOf(257, c.oldLo, c.oldHi, c.newLo, c.newHi, true);
    EXPECT_FALSE(s.whole);
    EXPECT_EQ(s.lower, c.lo);
    EXPECT_EQ(s.upper, c.hi);
  }
  EXPECT_TRUE(RulerSpanOf(257, 0, 1, 2, 3, false).whole);
  EXPECT_TRUE(RulerSpanOf(0, 0, 1, 2, 3, true).whole);
}

TEST_F(ArrangeTest, ARulerClickSetsThePositionOrSwitchesTheCycle) {
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EditorView* v = WindowView(a);
  const ArrangeGeometry g = ArrangeLayout(v, a->window);
  uint8_t* song = CurrentSong();
  // Below the locator strip: the song position goes to the position there.
  const int x = XFromPos(v, kBar1 + 3 * kBar);
  Click(a, {x, g.rulerTop + 30});
  EXPECT_EQ(Get32(song + SongField::SongPosition) & kPositionMask, kBar1 + 3 * kBar);
  // The position line moved there: the pixel inverted against its neighbour
  // in the rows.
  EXPECT_EQ(PositionLineX(v, a->window), x);
  EXPECT_EQ(v->editor.positionX, x);
  EXPECT_EQ(v->editor.positionShown, 1);
  // In the strip: the cycle goes on; a second click switches it off.
  ASSERT_EQ(song[EngineSongField::CycleSetting], 0);
  Click(a, {x, g.rulerTop + 20});
  EXPECT_EQ(song[EngineSongField::CycleSetting], 1);
  EXPECT_EQ(song[EngineSongField::CycleActive], 1);
  Click(a, {x, g.rulerTop + 20});
  EXPECT_EQ(song[EngineSongField::CycleSetting], 0);
  // Drawn from right to left: a reversed (skip) range.
  const int x1 = XFromPos(v, kBar1 + 2 * kBar), x2 = XFromPos(v, kBar1 + 5 * kBar);
  Drag(a, {{x2, g.rulerTop + 6}, {x2 - 10, g.rulerTop + 6}, {x1, g.rulerTop + 6}});
  EXPECT_EQ(song[EngineSongField::CycleSetting], 1);
  int32_t lo, hi;
  OrderedRange(SongWord(song, EngineSongField::LeftLocator), SongWord(song, EngineSongField::RightLocator), &lo, &hi);
  EXPECT_EQ(lo, kBar1 + 2 * kBar);
  EXPECT_EQ(hi, kBar1 + 5 * kBar);
  EXPECT_GT(SongWord(song, EngineSongField::LeftLocator), SongWord(song, EngineSongField::RightLocator));
  // Positions are clamped to 0 .. 0x7EF10000.
  EXPECT_EQ(SetSongPosition(0x7EF20000, 0), 1);
  EXPECT_EQ(Get32(song + SongField::SongPosition), 0x7EF10000);
  EXPECT_EQ(SetSongPosition(-5, 0), 0);
}

// ---- Functions --------------------------------------------------------------------------------

TEST_F(ArrangeTest, TheTrackLimitStopsMidiTracksButNotAudioTracks) {
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  // 255 MIDI tracks: one more may be made, then the limit.
  while (GetTrackCount(kRootFolder) < 255) ASSERT_GT(InsertTrack(kRootFolder, GetTrackCount(kRootFolder) + 1, 64), 0);
  Step();
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return CreateTrackCommand(kMidiTrack); }, 0, 0);
  EXPECT_EQ(GetTrackCount(kRootFolder), 256);
  EXPECT_TRUE(Alerts().empty());
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return CreateTrackCommand(kMidiTrack); }, 0, 0);
  EXPECT_EQ(GetTrackCount(kRootFolder), 256);
  const std::vector<std::string> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "[1][Couldn't create track.|Maximum number of tracks exceeded!][Abort]");
  // An audio track has no limit here.
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return CreateTrackCommand(kAudioTrack); }, 0, 0);
  EXPECT_EQ(GetTrackCount(kRootFolder), 257);
  EXPECT_TRUE(Alerts().empty());
  // The window draws its rows and scrolls to the last one without harm.
  MakeTrackVisible(WindowView(a), 257);
  Step();
  EXPECT_GT(WindowView(a)->editor.vScroll, 0);
}

TEST_F(ArrangeTest, CreatingAndDeletingATrackMovesTheObjectsBehindIt) {
  int32_t s2 = 0, s5 = 0;
  Launch(2, kBar1, kBar, kRootFolder, &s2);
  Launch(5, kBar1, kBar, kRootFolder, &s5);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  RecordIntoTrack(3, kRootFolder);
  const int tracks = GetTrackCount(kRootFolder);
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return CreateTrackCommand(kMidiTrack); }, 0, 0);
  EXPECT_EQ(GetTrackCount(kRootFolder), tracks + 1);
  // Behind the record track: track 4 is new, the object on 5 is on 6 now.
  EXPECT_EQ(Get16(CurrentSong() + SongField::RecordTrack), 4);
  EXPECT_EQ(-Get16(LaunchOf(s5) + 14), 6);
  EXPECT_EQ(-Get16(LaunchOf(s2) + 14), 2);
  EXPECT_STREQ(UndoLabel(), "Create Track");
  // The record track is deleted again: the object comes back to 5.
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return DeleteTrackCommand(0); }, 0, 0);
  EXPECT_EQ(GetTrackCount(kRootFolder), tracks);
  EXPECT_EQ(-Get16(LaunchOf(s5) + 14), 5);
  // The "No Output" object's track cannot be deleted.
  SetTrackInstrument(kRootFolder, 3, 0);
  RecordIntoTrack(3, kRootFolder);
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return DeleteTrackCommand(0); }, 0, 0);
  EXPECT_EQ(GetTrackCount(kRootFolder), tracks);
  const std::vector<std::string> alerts = Alerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), "[1][You cannot delete|the 'No Output' and|the Waveplayer track.][Cancel]");
}

TEST_F(ArrangeTest, LocatorsByObjectsCoverAtLeast240Ticks) {
  uint8_t* e = Launch(1, kBar1 + kBar, 100 << 8);
  ASSERT_NE(e, nullptr);
  e[5] |= 0x80;
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  uint8_t* song = CurrentSong();
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return SetLocatorsBySelection(0); }, 0, 0);
  EXPECT_EQ(SongWord(song, EngineSongField::LeftLocator), kBar1 + kBar);
  EXPECT_EQ(SongWord(song, EngineSongField::RightLocator) - SongWord(song, EngineSongField::LeftLocator), 240 << 8);
  // Flag 1: whole bars.
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return SetLocatorsBySelection(1); }, 0, 0);
  EXPECT_EQ(SongWord(song, EngineSongField::RightLocator) - SongWord(song, EngineSongField::LeftLocator), kBar);
  // Nothing selected: nothing happens.
  e[5] &= 0x7F;
  SetSongWord(song, EngineSongField::LeftLocator, kBar1);
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return SetLocatorsBySelection(0); }, 0, 0);
  EXPECT_EQ(SongWord(song, EngineSongField::LeftLocator), kBar1);
}

TEST(TempoFromObjectTest, TheTempoThatFitsADurationIntoTheLocators) {
  // Two bars at 120 BPM last 4 s (176400 samples).
  const struct {
    int32_t rangeTicks;
    int64_t samples;
    int32_t tempo;
  } cases[] = {{3840, 176400, 600000}, {4 * 3840, 176400, 2400000}, {2 * 3840, 176400, 1200000}, {3840, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(TempoForDuration(c.rangeTicks, c.samples), c.tempo) << c.rangeTicks;
}

TEST_F(ArrangeTest, ATempoOutsideSixtyToOneHundredEightyIsAsked) {
  uint8_t* e = Launch(1, kBar1, 2 * kBar);
  ASSERT_NE(e, nullptr);
  e[5] |= 0x80;
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  uint8_t* song = CurrentSong();
  SetFixedTempo(1200000, false);
  SetSongWord(song, EngineSongField::Tempo, 1200000);
  // Four bars of locators: 240 BPM, asked; Cancel keeps the tempo.
  SetSongWord(song, EngineSongField::LeftLocator, kBar1);
  SetSongWord(song, EngineSongField::RightLocator, kBar1 + 4 * kBar);
  answer_ = 1;
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return TempoFromObjectCommand(0); }, 0, 0);
  std::vector<std::string> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "[1][The resulting tempo|is 240|Do want to use it?][Cancel|Set Tempo]");
  EXPECT_EQ(SongWord(song, EngineSongField::Tempo), 1200000);
  // One bar: 60 BPM, the lower bound itself, not asked; set globally.
  SetSongWord(song, EngineSongField::RightLocator, kBar1 + kBar);
  answer_ = 1;
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return TempoFromObjectCommand(0); }, 0, 0);
  alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "[1][Change tempo of song globally|or create Tempo Change?][Globally|Create]");
  EXPECT_EQ(SongWord(song, EngineSongField::Tempo), 600000);
  const uint8_t* tempoEvent = GetTempoEventAt(kBar1, song);
  ASSERT_NE(tempoEvent, nullptr);
  EXPECT_EQ(GetU32(tempoEvent + 2 * kCellSize) & 0x7FFFFFFFu, 600000u);
  // Back at 120 BPM, three bars: 180 BPM, the upper bound itself, not asked.
  SetFixedTempo(1200000, false);
  SetSongWord(song, EngineSongField::Tempo, 1200000);
  SetSongWord(song, EngineSongField::RightLocator, kBar1 + 3 * kBar);
  answer_ = 1;
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return TempoFromObjectCommand(0); }, 0, 0);
  alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "[1][Change tempo of song globally|or create Tempo Change?][Globally|Create]");
  EXPECT_EQ(SongWord(song, EngineSongField::Tempo), 1800000);
}

// ---- Following the song position --------------------------------------------------------------

TEST_F(ArrangeTest, TheWindowFollowsTheSongPositionOnlyWithCatch) {
  // More tracks than the window shows, objects on the first three.
  while (GetTrackCount(kRootFolder) < 40) ASSERT_GT(InsertTrack(kRootFolder, GetTrackCount(kRootFolder) + 1, 64), 0);
  for (int i = 0; i < 12; ++i) Launch(1 + i % 3, kBar1 + i * kBar, kBar / 2 + i * 0x10000);
  WindowRec* a = OpenArrange();
  ASSERT_NE(a, nullptr);
  EditorView* v = WindowView(a);
  const ArrangeGeometry g = ArrangeLayout(v, a->window);
  // The pixels of the track column, the ruler, the rows and the scroll bar.
  auto picture = [&] {
    std::vector<uint32_t> p;
    for (int y = g.rulerTop; y < g.height; y += 2)
      for (int x = g.paramRight; x < g.areaRight; x += 2) p.push_back(Pixel(a->window, x, y));
    return p;
  };
  // A position 20 pixels left of the right edge of the area.
  const int32_t near = XToPos(v, g.areaRight - 20);
  SetSongPosition(near, 0);
  updates::PostSongMessage(281);
  Step();
  EXPECT_EQ(v->editor.hScroll, 0);
  EXPECT_EQ(v->editor.positionX, g.areaRight - 20);
  // With Catch the window scrolls: the bar start of the position comes 10
  // pixels right of the area's left edge.
  SetWindowCatch(v, true);
  updates::PostSongMessage(281);
  Step();
  EXPECT_GT(v->editor.hScroll, 0);
  const int32_t bar = QuantizePosition(near, 0, 1 | 0x200);
  EXPECT_EQ(XFromPos(v, bar), g.contentLeft + 10);
  EXPECT_EQ(v->editor.positionX, XFromPos(v, near));
  EXPECT_EQ(v->editor.positionShown, 1);
  // What the scroll drew is what a whole redraw draws.
  const std::vector<uint32_t> scrolled = picture();
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  const std::vector<uint32_t> redrawn = picture();
  ASSERT_EQ(scrolled.size(), redrawn.size());
  size_t differ = 0;
  for (size_t i = 0; i < scrolled.size(); ++i) differ += scrolled[i] != redrawn[i];
  EXPECT_EQ(differ, 0u);
  // So does a scroll down by two rows.
  CallWindowFunction(a, [](intptr_t view, intptr_t window) -> int32_t {
    auto* e = reinterpret_cast<EditorView*>(view);
    ArrangeScrollTo(e, reinterpret_cast<HWND>(window), e->editor.hScroll, 2 * ArrangeRowHeight(e));
    return 0;
  }, reinterpret_cast<intptr_t>(v), reinterpret_cast<intptr_t>(a->window));
  ASSERT_EQ(v->editor.vScroll, 2 * ArrangeRowHeight(v));
  const std::vector<uint32_t> down = picture();
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  EXPECT_EQ(down, picture());
}

}  // namespace
