// The Hyper Draw lanes: the lane definition of a setting, the value scale,
// filling and thinning of points, the sequence growing with a point, and
// the lane edited with the mouse in the arrange window (points made, moved
// and deleted, the sustain lane's two values, the velocity line's modes).
#include "kestrom/editors/tests/ArrangeTestSupport.h"

#include <tuple>

#include <functional>

#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/HyperDraw.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/HyperSets.h"
#include "kestrom/song/LaunchEdits.h"
#include "kestrom/song/Selection.h"

int32_t SamplesForLengthSong(int32_t from, int32_t length);

namespace {

using namespace arrange_test;
using kestrom::test::MouseStep;

class HyperDrawTest : public ArrangeTest {
 protected:
  void SetUp() override {
    ArrangeTest::SetUp();
    AuditionSuppressed() = true;
    launch_ = Launch(1, kBar1, 2 * kBar, kRootFolder, &seq_);
  }
  void TearDown() override {
    AuditionSuppressed() = false;
    ArrangeTest::TearDown();
  }
  void SetLane(int channelByte, int type) {
    uint8_t* s = HyperDrawSetting(seq_);
    s[2] = static_cast<uint8_t>(channelByte);
    s[3] = static_cast<uint8_t>(type);
  }
  uint8_t* Add(int32_t ticks, uint8_t status, int data1, int value) {
    uint8_t e[3 * kCellSize] = {};
    Put32(e, status);
    e[4] = static_cast<uint8_t>(value);
    e[5] = static_cast<uint8_t>(data1);
    if ((status & 0xF0) == kStatusNote) {
      Put32(e + kCellSize, (0u - static_cast<uint32_t>(240 << 8)) + 128);
      Put32(e + 2 * kCellSize, static_cast<uint32_t>(kRecordEndCell));
      NoteLengthOverride() = 240 << 8;
    } else {
      Put32(e + kCellSize, static_cast<uint32_t>(kRecordEndCell));
    }
    uint8_t* n = InsertEventIntoSeq(kSeqTable, seq_, kBar1 + (ticks << 8), e, false);
    NoteLengthOverride() = 0;
    if (n) {
      n[4] = static_cast<uint8_t>(value);
      n[5] &= 0x7F;
    }
    return n;
  }
  // The lane's points: tick, value (temporary mark kept), selected.
  std::vector<std::tuple<int32_t, int, bool>> Points() {
    uint8_t def[kDefinitionSize];
    HyperDrawDefinition(seq_, HyperDrawSetting(seq_), def);
    std::vector<std::tuple<int32_t, int, bool>> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e))
      if (e[0] >= 0x80 && DefinitionMatches(def, e))
        out.push_back({((Get32(e) & ~0xFF) - kBar1) >> 8, e[4], IsSelected(e)});
    return out;
  }
  // An arrange window whose rows show lanes (28 pixels and more).
  WindowRec* OpenWithLanes() {
    WindowRec* a = OpenArrange();
    if (!a) return nullptr;
    EditorView* v = WindowView(a);
    v->editor.vZoom = 25;  // rows of 100 pixels
    // Wide enough for the points of a quarter note apart.
    while (v->editor.hZoom > 0 && ViewTicksPerPixel(v) > 10) --v->editor.hZoom;
    InvalidateRect(a->window, nullptr, FALSE);
    Step();
    return a;
  }
  RECT Lane(WindowRec* a) { return HyperDrawLaneBox(Box(a, LaunchOf(seq_))); }
  int X(WindowRec* a, int32_t ticks) {
    return Box(a, LaunchOf(seq_)).left + ticks / ViewTicksPerPixel(WindowView(a));
  }
  int Y(WindowRec* a, int value) {
    const RECT r = Lane(a);
    return LaneValueY(value, r.top, r.bottom - r.top);
  }

  // A drag whose clock runs 250 ms a look: held longer than a click.
  void HoldFor(WindowRec* a, const std::vector<POINT>& path, int16_t modifiers = 0) {
    static uint32_t now = 0;
    HyperDrawClock() = [] { return now += 250; };
    Drag(a, path, modifiers);
    HyperDrawClock() = saved_;
  }

  uint32_t (*saved_)() = HyperDrawClock();
  uint8_t* launch_ = nullptr;
  int32_t seq_ = -1;
};

TEST_F(HyperDrawTest, TheLaneDefinitionFollowsTheSetting) {
  const std::tuple<int, int, int, int, int> cases[] = {
      // channel byte, type, status, -1-, Cha
      {0x10 | 3, 7, 0xB3, 7, 3},        // a controller on a fixed channel
      {0x00, 10, 0xB0, 10, 0x80},       // any channel: the instrument's (0), "all"
      {0x10, kLanePressure, 0xD0, 0x80, 0},
      {0x10, kLanePitchBend, 0xE0, 0x80, 0},
      {0x10, kLaneProgram, 0xC0, 0x80, 0},
      {0x10 | 9, kLaneVelocity, 0x99, 0x80, 9},
      {0x10 | kLaneAutomation | 2, 5, 0x52, 5, 2},  // automation: fader events
      {0x10, 0x84, 0xB0, 0, 0},         // another type with bit 7: controller 0
  };
  for (auto [channel, type, status, data1, cha] : cases) {
    SetLane(channel, type);
    uint8_t def[kDefinitionSize];
    HyperDrawDefinition(seq_, HyperDrawSetting(seq_), def);
    EXPECT_EQ(def[DefField::Status], status) << channel << " " << type;
    EXPECT_EQ(def[DefField::Data1], data1) << type;
    EXPECT_EQ(def[DefField::Cha], cha) << type;
  }
}

TEST_F(HyperDrawTest, ValuesRunFromTheLaneBottomToItsTopLessItsMargins) {
  const std::tuple<int, int, int, int> cases[] = {
      // value, top, height, y
      {0, 100, 56, 153}, {127, 100, 56, 103}, {64, 100, 56, 128}, {200, 100, 56, 103}, {-5, 100, 56, 153},
  };
  for (auto [value, top, height, y] : cases) {
    EXPECT_EQ(LaneValueY(value, top, height), y) << value;
    EXPECT_EQ(LaneValueAt(y, top, height), std::clamp(value, 0, 127)) << value;
  }
  EXPECT_EQ(LaneValueAt(90, 100, 56), 127);
  EXPECT_EQ(LaneValueAt(170, 100, 56), 0);
}

TEST_F(HyperDrawTest, TheVelocityLineModeComesFromTheButtonsAndKeys) {
  const std::tuple<int, int, const char*> cases[] = {
      {0, 0, ""},
      {kModRightButton, kLineScale, "Scale"},
      {kModShift, kLineSelected, "Selected"},
      {kModControl, kLineSelected, "Selected"},
      {kModRightButton | kModControl, kLineScale | kLineSelected, "Scale & Sel."},
      {kModAlt, 0, ""},
  };
  for (auto [mods, mode, text] : cases) {
    EXPECT_EQ(VelocityLineMode(mods), mode) << mods;
    EXPECT_STREQ(VelocityLineModeText(mode), text);
  }
}

TEST_F(HyperDrawTest, ARampIsFilledAtTheSpacingOfItsController) {
  struct Case {
    int controller;
    int32_t span;
    int from, to;
    int32_t widest;  // the largest gap between points after filling
  };
  const Case cases[] = {
      // 15 ticks for 7 to 10; from 120 the spacing halves while a step jumps
      // by 3 or more (6 after one halving), at most twice.
      {7, 960, 0, 127, 15}, {10, 960, 0, 127, 15}, {11, 960, 0, 127, 30}, {1, 3840, 0, 127, 60},
      {11, 3840, 0, 20, 192},  // a slow ramp: span / difference
  };
  for (const Case& c : cases) {
    ClearAllEvents(kSeqTable, seq_, 0);
    SetLane(0x10, c.controller);
    Add(0, 0xB0, c.controller, c.from);
    Add(c.span, 0xB0, c.controller, c.to);
    uint8_t def[kDefinitionSize];
    HyperDrawDefinition(seq_, HyperDrawSetting(seq_), def);
    EXPECT_GT(FillInterpolatedPoints(seq_, def), 0) << c.controller;
    const auto pts = Points();
    int32_t widest = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) widest = std::max(widest, std::get<0>(pts[i + 1]) - std::get<0>(pts[i]));
    EXPECT_EQ(widest, c.widest) << c.controller << " " << c.span;
    // The filled points are temporary, rising, and taken out again.
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
      EXPECT_TRUE(std::get<1>(pts[i]) & 0x80) << i;
      EXPECT_GE(std::get<1>(pts[i]) & 0x7F, std::get<1>(pts[i - 1]) & 0x7F);
    }
    EXPECT_EQ(RemoveTemporaryPoints(seq_, def), static_cast<int>(pts.size()) - 2);
    EXPECT_EQ(Points().size(), 2u);
  }
  // Sustain and program changes are steps: nothing filled.
  for (int type : {64, kLaneProgram}) {
    ClearAllEvents(kSeqTable, seq_, 0);
    SetLane(0x10, type);
    const uint8_t status = type == 64 ? 0xB0 : 0xC0;
    Add(0, status, type == 64 ? 64 : 5, type == 64 ? 0 : 5);
    Add(960, status, type == 64 ? 64 : 40, type == 64 ? 127 : 40);
    uint8_t def[kDefinitionSize];
    HyperDrawDefinition(seq_, HyperDrawSetting(seq_), def);
    EXPECT_EQ(FillInterpolatedPoints(seq_, def), 0) << type;
  }
}

TEST_F(HyperDrawTest, StepsBetweenDistantPointsAreMadeExplicit) {
  SetLane(0x10, 7);
  Add(0, 0xB0, 7, 10);
  Add(480, 0xB0, 7, 100);  // far and different: a copy of 10 at 460
  Add(560, 0xB0, 7, 101);  // near
  Add(1000, 0xB0, 7, 100); // far, but only one apart
  uint8_t def[kDefinitionSize];
  HyperDrawDefinition(seq_, HyperDrawSetting(seq_), def);
  EXPECT_EQ(MakeStepsExplicit(seq_, def), 1);
  const std::vector<std::tuple<int32_t, int, bool>> want = {
      {0, 10, false}, {460, 10, false}, {480, 100, false}, {560, 101, false}, {1000, 100, false}};
  EXPECT_EQ(Points(), want);
}

TEST_F(HyperDrawTest, ThePointsInARangeAreSelectedAndTheNearestGiven) {
  SetLane(0x10, 7);
  Add(100, 0xB0, 7, 50);
  Add(120, 0xB0, 7, 60);
  Add(140, 0xB0, 7, 90);  // out of the value range
  Add(400, 0xB0, 7, 55);  // out of the position range
  uint8_t def[kDefinitionSize];
  HyperDrawDefinition(seq_, HyperDrawSetting(seq_), def);
  uint8_t* n = SelectPointsInRange(seq_, kBar1 + (90 << 8), kBar1 + (150 << 8), kBar1 + (118 << 8), 40, 70, def);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(((Get32(n) & ~0xFF) - kBar1) >> 8, 120);
  const std::vector<std::tuple<int32_t, int, bool>> want = {
      {100, 50, true}, {120, 60, true}, {140, 90, false}, {400, 55, false}};
  EXPECT_EQ(Points(), want);
  EXPECT_EQ(SelectPointsInRange(seq_, kBar1 + (200 << 8), kBar1 + (300 << 8), kBar1, 0, 127, def), nullptr);
}

TEST_F(HyperDrawTest, ThePointsPositionMakesTheSequenceLongerInWholeQuarters) {
  SetSeqLength(seq_, 2 * kBar);
  const std::tuple<int32_t, int32_t> cases[] = {
      // point's tick, new length in ticks (0: unchanged)
      {1000, 0},                              // inside
      {7680, (7680 + 1440) / 960 * 960},      // at the end: a margin of one and a half quarters
      {8000, 0},                              // inside the margin
      {20000, (20000 + 1440) / 960 * 960},
  };
  for (auto [ticks, length] : cases) {
    const int32_t before = GetSeqLength(seq_);
    const int32_t r = ExtendSeqToPosition(seq_, kBar1 + (ticks << 8));
    if (length == 0) {
      EXPECT_EQ(r, 0) << ticks;
      EXPECT_EQ(GetSeqLength(seq_), before);
    } else {
      EXPECT_EQ(r, length << 8) << ticks;
      EXPECT_EQ(GetSeqLength(seq_), length << 8);
    }
  }
  // Never shorter.
  EXPECT_EQ(ExtendSeqToPosition(seq_, kBar1 + (8000 << 8)), 0);
  EXPECT_EQ(GetSeqLength(seq_), ((20000 + 1440) / 960 * 960) << 8);
}

TEST_F(HyperDrawTest, TheLaneIsDrawnInTheObjectBoxWithItsPoints) {
  SetLane(0x10, 7);
  Add(0, 0xB0, 7, 20);
  Add(1920, 0xB0, 7, 100);
  WindowRec* a = OpenWithLanes();
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(HasHyperDrawLane(WindowView(a), LaunchOf(seq_)));
  const RECT r = Lane(a);
  ASSERT_GT(r.bottom - r.top, 12);
  // The lane's background, its frame at the left, the points' squares.
  const uint32_t back = Pixel(a->window, r.left + 40, r.top + 4);
  EXPECT_EQ(back, 0xF8F8F0u);
  EXPECT_NE(Pixel(a->window, r.left, r.top + 8), back);
  EXPECT_NE(Pixel(a->window, X(a, 1920), Y(a, 100)), back);
  // Without the lane the miniature: no lane background.
  SetLane(0, 0);
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  EXPECT_NE(Pixel(a->window, r.left + 40, r.top + 4), back);
}

TEST_F(HyperDrawTest, AClickMakesAPointAClickOnAPointDeletesItADragMovesIt) {
  SetLane(0x10, 7);
  WindowRec* a = OpenWithLanes();
  ASSERT_NE(a, nullptr);
  // A click in the empty lane: a point where the mouse is released.
  Click(a, {X(a, 960), Y(a, 64)});
  auto pts = Points();
  ASSERT_EQ(pts.size(), 1u);
  const int32_t tpp = ViewTicksPerPixel(WindowView(a));
  EXPECT_NEAR(std::get<0>(pts[0]), 960, tpp);
  EXPECT_NEAR(std::get<1>(pts[0]), 64, 3);
  EXPECT_STREQ(UndoLabel(), "Hyper Draw");
  // A click on it released at once deletes it.
  Click(a, {X(a, std::get<0>(pts[0])), Y(a, std::get<1>(pts[0]))});
  EXPECT_TRUE(Points().empty());
  // A held drag of a point moves it in time and value.
  Add(960, 0xB0, 7, 40);
  const int x0 = X(a, 960), y0 = Y(a, 40);
  std::vector<POINT> path;
  for (int i = 0; i < 40; ++i) path.push_back({x0 + i, y0 - i / 4});
  HoldFor(a, path);
  pts = Points();
  ASSERT_FALSE(pts.empty());
  EXPECT_NEAR(std::get<0>(pts[0]), 960 + 39 * tpp, tpp);
  EXPECT_GT(std::get<1>(pts[0]) & 0x7F, 40);
  for (const std::string& a : Alerts()) ADD_FAILURE() << a;
}

TEST_F(HyperDrawTest, TheSustainLaneTakesOnlyItsTwoValuesAndAltMovesOnePerPixel) {
  SetLane(0x10, 64);
  Add(960, 0xB0, 64, 64);
  WindowRec* a = OpenWithLanes();
  ASSERT_NE(a, nullptr);
  const int x0 = X(a, 960), y0 = Y(a, 64);
  HoldFor(a, {{x0, y0}, {x0, y0 - 6}, {x0, Y(a, 100)}});
  EXPECT_EQ(std::get<1>(Points().at(0)), 127);
  HoldFor(a, {{x0, Y(a, 127)}, {x0, Y(a, 20)}});
  EXPECT_EQ(std::get<1>(Points().at(0)), 0);
  // Controller 11 with Alt: one value per pixel up.
  ClearAllEvents(kSeqTable, seq_, 0);
  SetLane(0x10, 11);
  Add(960, 0xB0, 11, 50);
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  const int y1 = Y(a, 50);
  HoldFor(a, {{x0, y1}, {x0 + 30, y1 - 9}}, kModAlt);
  const auto pts = Points();
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(std::get<0>(pts[0]), 960);
  EXPECT_EQ(std::get<1>(pts[0]), 59);
}

// Dragged on the sustain lane, values above 80 become 127 and below 48
// become 0; the values from 48 to 80 are kept.
TEST_F(HyperDrawTest, TheSustainLaneThresholdsLieAt48And80) {
  SetLane(0x10, 64);
  WindowRec* a = OpenWithLanes();
  ASSERT_NE(a, nullptr);
  WindowView(a)->editor.vZoom = 27;  // rows of 160 pixels: a pixel a value
  const int x0 = X(a, 960);
  const struct {
    int dragged, kept;
  } rows[] = {{0, 0}, {47, 0}, {48, 48}, {64, 64}, {80, 80}, {81, 127}, {127, 127}};
  for (const auto& r : rows) {
    ClearAllEvents(kSeqTable, seq_, 0);
    Add(960, 0xB0, 64, 64);
    InvalidateRect(a->window, nullptr, FALSE);
    Step();
    // The height whose value less the grab offset is the row's value.
    const RECT lane = Lane(a);
    const int h = lane.bottom - lane.top, y0 = Y(a, 64);
    const int grab = LaneValueAt(y0, lane.top, h) - 64;
    int y = -1;
    for (int t = lane.top; t < lane.bottom && y < 0; ++t)
      if (LaneValueAt(t, lane.top, h) - grab == r.dragged) y = t;
    ASSERT_GE(y, 0) << "no height gives " << r.dragged << " in a lane of " << h;
    HoldFor(a, {{x0, y0}, {x0, y0 - 6}, {x0, y}});
    const auto pts = Points();
    ASSERT_EQ(pts.size(), 1u) << r.dragged;
    EXPECT_EQ(std::get<1>(pts[0]), r.kept) << r.dragged;
  }
}

TEST_F(HyperDrawTest, TheVelocityLineSetsOrScalesAllOrTheSelectedNotes) {
  struct Case {
    const char* what;
    int16_t modifiers;
    int buttons;
    std::vector<int> after;  // the velocities of the notes at 960, 1440, 1920 and 2400
  };
  // The line from 100 at 480 to 40 at 2880 over notes of velocity 80, of
  // which those at 1440 and 2400 are selected.
  const Case cases[] = {
      {"replaced along the line", 0, 1, {88, 76, 64, 52}},
      {"scaled by the line", kModRightButton, 2, {70, 61, 51, 42}},
      {"only the selected", kModShift, 1, {80, 76, 80, 52}},
      {"scaled, only the selected", kModRightButton | kModControl, 2, {80, 61, 80, 42}},
  };
  SetLane(0x10 | 9, kLaneVelocity);
  WindowRec* a = OpenWithLanes();
  ASSERT_NE(a, nullptr);
  const ObjectBox box = Box(a, LaunchOf(seq_));
  ASSERT_GT(X(a, 480), box.left + 10) << ViewTicksPerPixel(WindowView(a));
  ASSERT_LT(X(a, 2880), box.left + box.width - 10);
  for (const Case& c : cases) {
    ClearAllEvents(kSeqTable, seq_, 0);
    for (int32_t t : {960, 1440, 1920, 2400}) {
      uint8_t* n = Add(t, 0x99, 36, 80);
      ASSERT_NE(n, nullptr);
      if (t == 1440 || t == 2400) n[5] |= 0x80;
    }
    InvalidateRect(a->window, nullptr, FALSE);
    Step();
    // Held at the start (no note there), then the end followed until a click.
    const int xs = X(a, 480), xe = X(a, 2880);
    const int ys = Y(a, 100), ye = Y(a, 40);
    DragSteps(a, {MouseStep{{xs, ys}}, MouseStep{{xs, ys - 6}}, MouseStep{{xs, ys}}, MouseStep{{xs, ys}, 0, 0},
                  MouseStep{{xe, ye}, c.modifiers, 0}, MouseStep{{xe, ye}, c.modifiers, c.buttons}});
    std::vector<int> v;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e))
      if ((e[0] & 0xF0) == kStatusNote && e[4]) v.push_back(e[4]);
    ASSERT_EQ(v.size(), 4u) << c.what;
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.after[i], 3) << c.what << " " << i;
  }
}


TEST_F(HyperDrawTest, BehindTheLaneTheNotesAndTheOtherControllersAreDrawn) {
  SetLane(0x10, 7);
  Add(0, 0xB0, 7, 20);
  // Three notes at one place: only two marks within 5 pixels.
  Add(960, 0x90, 60, 90);
  Add(960, 0x90, 48, 90);
  Add(960, 0x90, 72, 90);
  Add(1920, 0xB0, 10, 100);  // another controller: a dot at its value
  Add(2400, 0xB0, 7, 20);
  WindowRec* a = OpenWithLanes();
  ASSERT_NE(a, nullptr);
  const RECT r = Lane(a);
  const uint32_t back = 0xF8F8F0u, note = 0x9090A0u;
  EXPECT_EQ(Pixel(a->window, X(a, 960) + 1, r.top + (84 - 60) / 3), note);
  EXPECT_EQ(Pixel(a->window, X(a, 960) + 1, r.top + (84 - 48) / 3), note);
  EXPECT_EQ(Pixel(a->window, X(a, 960) + 1, r.top + (84 - 72) / 3), back);
  EXPECT_EQ(Pixel(a->window, X(a, 1920), Y(a, 100)), 0x2040C0u);  // controller 10's colour
  // A controller of the lane itself is a point, not a dot.
  EXPECT_EQ(Pixel(a->window, X(a, 2400) - 2, Y(a, 20) - 2), 0x000080u);
  // The thinning: a third note 5 pixels on is drawn, 4 on is not; a
  // controller's next dot 3 pixels on is drawn, 2 on is not.
  const int tpp = ViewTicksPerPixel(WindowView(a));
  ClearAllEvents(kSeqTable, seq_, 0);
  Add(0, 0xB0, 7, 20);
  Add(960, 0x90, 60, 90);
  Add(960, 0x90, 48, 90);
  Add(960 + 4 * tpp, 0x90, 72, 90);
  Add(960 + 5 * tpp, 0x90, 36, 90);
  Add(1920, 0xB0, 10, 100);
  Add(1920 + 2 * tpp, 0xB0, 10, 60);
  Add(1920 + 3 * tpp, 0xB0, 10, 30);
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  EXPECT_EQ(Pixel(a->window, X(a, 960 + 4 * tpp) + 1, r.top + (84 - 72) / 3), back);
  EXPECT_EQ(Pixel(a->window, X(a, 960 + 5 * tpp) + 1, r.top + (84 - 36) / 3), note);
  EXPECT_EQ(Pixel(a->window, X(a, 1920 + 2 * tpp), Y(a, 60)), back);
  EXPECT_EQ(Pixel(a->window, X(a, 1920 + 3 * tpp), Y(a, 30)), 0x2040C0u);
  // A note-off (velocity 0) is no note.
  ClearAllEvents(kSeqTable, seq_, 0);
  Add(0, 0xB0, 7, 20);
  Add(960, 0x90, 60, 0);
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  EXPECT_EQ(Pixel(a->window, X(a, 960) + 1, r.top + (84 - 60) / 3), back);
  // High notes stay inside the lane's top.
  ClearAllEvents(kSeqTable, seq_, 0);
  Add(0, 0xB0, 7, 20);
  Add(960, 0x90, 127, 90);
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  EXPECT_EQ(Pixel(a->window, X(a, 960) + 1, r.top), note);
}

TEST_F(HyperDrawTest, PointsFarApartHoldTheirValueAndNearOnesAreJoinedByALine) {
  SetLane(0x10, 7);
  Add(0, 0xB0, 7, 20);
  Add(1920, 0xB0, 7, 100);  // 1920 ticks on: a step
  Add(2000, 0xB0, 7, 20);   // 80 ticks on: a line
  WindowRec* a = OpenWithLanes();
  ASSERT_NE(a, nullptr);
  const uint32_t line = 0x606060u, back = 0xF8F8F0u;  // controller 7's colour
  EXPECT_EQ(Pixel(a->window, X(a, 960), Y(a, 20)), line);
  EXPECT_EQ(Pixel(a->window, X(a, 960), Y(a, 60)), back);
  EXPECT_EQ(Pixel(a->window, X(a, 1920), Y(a, 60)), line);  // the step's riser
  // Between the near two the value is not held.
  EXPECT_EQ(Pixel(a->window, (X(a, 1920) + X(a, 2000)) / 2, Y(a, 100)), back);
  // A first point far into the sequence: no held value before it.
  ClearAllEvents(kSeqTable, seq_, 0);
  Add(1920, 0xB0, 7, 100);
  InvalidateRect(a->window, nullptr, FALSE);
  Step();
  EXPECT_EQ(Pixel(a->window, X(a, 960), Y(a, 100)), back);
}

// The drag previews its result on a copy: the lane shows the moved point
// (and a first point's value held from the lane's start) while the song
// still holds the point where it was.
std::function<void()> gOnLook;
void (*gSavedPeriodic)() = nullptr;
void LookingPeriodic() {
  if (gOnLook) gOnLook();
  if (gSavedPeriodic) gSavedPeriodic();
}

TEST_F(HyperDrawTest, ADragIsPreviewedOnACopyOfTheSequence) {
  SetLane(0x10, 7);
  Add(960, 0xB0, 7, 40);
  Add(2400, 0xB0, 7, 100);  // stays where it is, in the copy too
  WindowRec* a = OpenWithLanes();
  ASSERT_NE(a, nullptr);
  const int x0 = X(a, 960), y0 = Y(a, 40);
  const int x1 = x0 + 30, y1 = Y(a, 90);
  const int xOther = X(a, 2400), yOther = Y(a, 100);
  const RECT lane = Lane(a);
  int sequences = 0;
  for (int32_t n = 4; n < TableSizeOf(CurrentSong(), kSeqTable); n += 4) sequences += SeqUsable(n) ? 1 : 0;
  int looks = 0, previewed = 0, held = 0, songUnchanged = 0, otherShown = 0;
  std::vector<std::tuple<int32_t, int, bool>> atPress;
  gOnLook = [&] {
    // From the edit's start on: the clicked point selected.
    const auto pts = Points();
    if (pts.empty() || !std::get<2>(pts[0])) return;
    ++looks;
    if (atPress.empty()) atPress = pts;
    if (pts == atPress && std::get<0>(pts[0]) == 960 && (std::get<1>(pts[0]) & 0x7F) == 40) ++songUnchanged;
    const bool moved = Pixel(a->window, x1 - 1, y1 - 1) == (~0xE02020u & 0xFFFFFF);
    if (moved && Pixel(a->window, xOther - 1, yOther - 1) == (~0x000080u & 0xFFFFFF)) ++otherShown;
    // The selected point's square at the mouse, the value held before it
    // (the clicked object is selected: its box is drawn inverted).
    if (Pixel(a->window, x1 - 1, y1 - 1) == (~0xE02020u & 0xFFFFFF)) ++previewed;
    if (Pixel(a->window, lane.left + 3, y1) == (~0x606060u & 0xFFFFFF)) ++held;
  };
  gSavedPeriodic = PeriodicStep();
  PeriodicStep() = LookingPeriodic;
  HoldFor(a, {{x0, y0}, {x0 + 10, y0}, {x1, y1}, {x1, y1}, {x1, y1}});
  PeriodicStep() = gSavedPeriodic;
  gOnLook = nullptr;
  EXPECT_GT(looks, 2);
  EXPECT_EQ(songUnchanged, looks);  // the song changes only at the release
  EXPECT_GT(previewed, 0);
  EXPECT_GT(held, 0);
  EXPECT_EQ(otherShown, previewed);
  const auto pts = Points();
  ASSERT_FALSE(pts.empty());
  EXPECT_NEAR(std::get<0>(pts[0]), 960 + 30 * ViewTicksPerPixel(WindowView(a)), ViewTicksPerPixel(WindowView(a)));
  EXPECT_NEAR(std::get<1>(pts[0]) & 0x7F, 90, 3);
  // The copies are gone: no sequence is left behind.
  int used = 0;
  for (int32_t n = 4; n < TableSizeOf(CurrentSong(), kSeqTable); n += 4) used += SeqUsable(n) ? 1 : 0;
  EXPECT_EQ(used, sequences);
}

TEST_F(HyperDrawTest, TheKindsOfLaneDataAreSteppedInTheirOrder) {
  Add(0, 0x90, 60, 90);
  Add(0, 0xE0, 0, 64);
  Add(0, 0xB1, 10, 5);
  Add(0, 0xB2, 7, 5);
  Add(0, 0xB0, 7, 5);
  Add(0, 0x53, 5, 5);
  const std::tuple<int, int> steps[] = {
      {0x53, 5}, {0x10, 7}, {0x12, 7}, {0x11, 10}, {0x10, kLanePitchBend}, {0x10, kLaneVelocity},
  };
  uint8_t lane[2] = {0, 0};
  for (auto [channelByte, type] : steps) {
    ASSERT_EQ(AutoDefineLane(seq_, lane, true), 1);
    EXPECT_EQ(lane[0], channelByte) << type;
    EXPECT_EQ(lane[1], type);
  }
  EXPECT_EQ(AutoDefineLane(seq_, lane, true), 0);
  EXPECT_EQ(lane[1], 0);
}

TEST_F(HyperDrawTest, TheFirstPointLaterThanThreeTicksIsCopiedToBarOne) {
  SetLane(0x10, 7);
  struct Case {
    int32_t first;  // ticks
    bool copied;
  } cases[] = {{3, false}, {4, true}, {0, false}, {500, true}};
  for (const Case& c : cases) {
    ClearAllEvents(kSeqTable, seq_, 0);
    uint8_t* p = Add(c.first, 0xB0, 7, 0x80 | 33);  // temporary and selected
    ASSERT_NE(p, nullptr);
    p[5] |= 0x80;
    Add(c.first + 2000, 0xB0, 7, 0x80 | 90);
    Add(c.first + 3000, 0xB0, 7, 0x80 | 95);
    KeepAutomationAt(seq_, kBar1 + (c.first << 8), kBar1 + (c.first << 8), 1);
    const auto pts = Points();
    ASSERT_EQ(pts.size(), c.copied ? 4u : 3u) << c.first;
    // A point at the place itself counts as the one before it: it and the
    // next one are permanent, the one after them stays temporary.
    const size_t at = c.copied ? 1 : 0;
    EXPECT_EQ(std::get<1>(pts[at]), 33) << c.first;
    EXPECT_EQ(std::get<1>(pts[at + 1]), 90) << c.first;
    EXPECT_EQ(std::get<1>(pts[at + 2]), 0x80 | 95) << c.first;
    if (c.copied) {
      EXPECT_EQ(pts[0], (std::tuple<int32_t, int, bool>{0, 33, false})) << c.first;
    }
  }
  // Notes are no automation: no copy.
  ClearAllEvents(kSeqTable, seq_, 0);
  Add(500, 0x90, 60, 90);
  EXPECT_EQ(KeepAutomationAt(seq_, kBar1, kBar1, 1), 0);
}

TEST_F(HyperDrawTest, ACutKeepsThePointsNextToItAndTheSecondPartStartsWithItsValue) {
  SetLane(0x10 | 2, 64);  // the sequence's own lane, restored afterwards
  // Two ramps of filled (temporary) points across tick 500.
  for (int number : {7, 10}) {
    Add(0, 0xB0, number, 0);
    for (int32_t t : {240, 480, 720}) Add(t, 0xB0, number, 0x80 | (t / 10));
    Add(960, 0xB0, number, 100);
  }
  EXPECT_EQ(KeepAutomationAt(seq_, kBar1 + (500 << 8), kBar1 + (500 << 8), 0), 4);
  for (int number : {7, 10}) {
    std::vector<int> marks;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e))
      if (EventData1(e) == number) marks.push_back(e[4] >> 7);
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 0, 0, 0})) << number;
  }
  EXPECT_EQ(HyperDrawSetting(seq_)[2], 0x12);
  EXPECT_EQ(HyperDrawSetting(seq_)[3], 64);

  // The arrange's split: the first part keeps the points before the cut,
  // the second starts at bar 1 with its first point's value.
  ClearAllEvents(kSeqTable, seq_, 0);
  SetLane(0x10, 7);
  Add(0, 0xB0, 7, 0);
  for (int32_t t : {1920, 3840, 5760}) Add(t, 0xB0, 7, 0x80 | (t / 80));
  Add(7000, 0xB0, 7, 100);
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e)) e[5] &= 0x7F;
  LaunchOf(seq_)[5] |= 0x80;
  // The object's start in the folder's time.
  const int32_t start = (Get32(LaunchOf(seq_)) & ~0xFF) - Get32(CurrentSong() + SongField::FolderOrigin) + kBar1;
  ASSERT_EQ(SplitObjects(kRootFolder, start + (4800 << 8), 0), 1);
  int32_t second = -1;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && Get16(e + 12) != seq_ && (Get32(e) & ~0xFF) > (Get32(LaunchOf(seq_)) & ~0xFF))
      second = Get16(e + 12);
  ASSERT_GT(second, 0);
  std::vector<std::tuple<int32_t, int>> first, rest;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e))
    first.push_back({((Get32(e) & ~0xFF) - kBar1) >> 8, e[4]});
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(second))); e; e = NextEvent(e))
    rest.push_back({((Get32(e) & ~0xFF) - kBar1) >> 8, e[4]});
  EXPECT_EQ(first, (std::vector<std::tuple<int32_t, int>>{{0, 0}, {1920, 0x80 | 24}, {3840, 48}}));
  EXPECT_EQ(rest, (std::vector<std::tuple<int32_t, int>>{{0, 72}, {960, 72}, {2200, 100}}));
}

// ---- The lane of an audio region object --------------------------------------------

class RegionLaneTest : public HyperDrawTest {
 protected:
  // A region event of two quarters at tick 960 of the sequence, on a file
  // that has no overview (drawn as the grey pattern).
  void AddRegion() {
    const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
    ASSERT_GE(id, 0);
    uint8_t* r = GetAudioFile(id);
    r[AudioFileField::Found] = 1;
    const int32_t samples = SamplesForLengthSong(kBar1, 2 * 960 * 256);
    SetAF32(r, AudioFileField::Frames, 4 * samples);
    SetAF16(r, AudioFileField::Channels, 1);
    SetAF32(RegionOf(r, 0), RegionField::Start, 0);
    SetAF32(RegionOf(r, 0), RegionField::Length, samples);
    uint8_t* e = InsertEventCells(GetSeq(seq_), 6, (kBar1 + (960 << 8)) | kStatusRegionLaunch, 8);
    ASSERT_NE(e, nullptr);
    InitLaunchEvent(e, 1, kAudioRegionLaunch, 0);
    Put16(e + 12, static_cast<uint16_t>(id));
    Put16(e + 18, 0);
    Put16(e + 22, 0);
    e[4] = 0;
  }
  void Name(const char* name) {
    char* n = reinterpret_cast<char*>(GetSeq(seq_) + SeqField::Name);
    std::memset(n, ' ', kSeqNameLength - 1);
    std::memcpy(n, name, std::strlen(name));
  }
  // Whether the grey of a region without overview lies in 8 x 2 pixels.
  static bool Grey(WindowRec* a, int x, int y) {
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 8; ++dx)
        if (Pixel(a->window, x + dx, y + dy) == 0x808080u) return true;
    return false;
  }
};

TEST_F(RegionLaneTest, BehindTheLaneOfAnAudioRegionObjectItsRegionsAreDrawn) {
  SetLane(0x10, 7);
  Add(0, 0xB0, 7, 20);
  Add(3840, 0xB0, 7, 20);
  AddRegion();
  struct Row {
    const char* name;
    bool region;
  } rows[] = {{"$Vocals", true}, {"Vocals$", false}, {"Vocals", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Name(row.name);
    WindowRec* a = OpenWithLanes();
    ASSERT_NE(a, nullptr);
    const RECT r = Lane(a);
    const int y = r.top + (r.bottom - r.top) / 2;
    // The region from tick 960 to 2880, nothing of it before or after.
    EXPECT_EQ(Grey(a, X(a, 1000), y), row.region);
    EXPECT_EQ(Grey(a, X(a, 2700), y), row.region);
    EXPECT_FALSE(Grey(a, X(a, 400), y));
    EXPECT_FALSE(Grey(a, X(a, 3100), y));
    // The points stay drawn over it.
    EXPECT_EQ(Pixel(a->window, X(a, 3840) - 2, Y(a, 20) - 2), 0x000080u);
    CloseProgramWindow(a);
  }
}

TEST_F(RegionLaneTest, SustainInAnAudioRegionObjectIsALineNotAnOnOffStep) {
  SetLane(0x10, 64);
  // Near enough not to be held as a step for being far apart.
  Add(0, 0xB0, 64, 0);
  Add(120, 0xB0, 64, 127);
  struct Row {
    const char* name;
    bool line;
  } rows[] = {{"$Vocals", true}, {"Vocals", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Name(row.name);
    WindowRec* a = OpenWithLanes();
    ASSERT_NE(a, nullptr);
    // Half way: ink on the line from 0 to 127, or on the step's low level.
    auto ink = [&](int x, int y) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (Pixel(a->window, x + dx, y + dy) != 0xF8F8F0u) return true;
      return false;
    };
    ASSERT_GE(X(a, 120) - X(a, 0), 12);
    EXPECT_EQ(ink(X(a, 60), Y(a, 64)), row.line);
    EXPECT_EQ(ink(X(a, 60), Y(a, 0)), !row.line);
    CloseProgramWindow(a);
  }
}

TEST_F(RegionLaneTest, ASustainPointOfAnAudioRegionObjectTakesTheValueItIsDraggedTo) {
  Name("$Vocals");
  SetLane(0x10, 64);
  Add(960, 0xB0, 64, 64);
  WindowRec* a = OpenWithLanes();
  ASSERT_NE(a, nullptr);
  const int x0 = X(a, 960), y0 = Y(a, 64);
  // Above 80 and below 48 (where the on/off lane gives 127 and 0).
  HoldFor(a, {{x0, y0}, {x0, y0 - 6}, {x0, Y(a, 100)}});
  EXPECT_NEAR(std::get<1>(Points().at(0)), 100, 2);
  HoldFor(a, {{x0, Y(a, 100)}, {x0, Y(a, 20)}});
  EXPECT_NEAR(std::get<1>(Points().at(0)), 20, 2);
}

}  // namespace
