// The arrangement skin read from a layout file with its pictures, and the
// painting of the arrangement view's frame from it: clipped and tiled
// looks, stretched bars, header columns and buttons, gap lines, track
// meters, the marker bar's pieces and the rows of time fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/ArrangementSkinDrawing.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/skin/tests/SkinTestSupport.h"

namespace {

const COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 200, 0), kBlue = RGB(0, 0, 200), kGrey = RGB(90, 90, 90);
const COLORREF kBack = RGB(1, 2, 3);

class ArrangementSkinDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/arrskinXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = std::string(pattern) + "/";
    savedSkin_ = g_Settings.VIPSkin;
    g_Settings.VIPSkin[0] = 0;
    g_SkinNoDeviceBitmaps = false;
    // A picture of columns: red, then green, then blue.
    skintest::WriteBmp(dir_ + "cols.bmp", 12, 6, [](int x, int) { return x < 2 ? kRed : x < 10 ? kGreen : kBlue; });
    // Two looks side by side (grey released, red pressed) and a tile of
    // rows alternating green and blue.
    skintest::WriteBmp(dir_ + "button.bmp", 20, 8, [](int x, int) { return x < 10 ? kGrey : kRed; });
    skintest::WriteBmp(dir_ + "tile.bmp", 4, 5, [](int, int y) { return y < 3 ? kGreen : kBlue; });
  }
  void TearDown() override {
    LoadDefaultArrangementSkin();
    std::strcpy(g_Settings.VIPSkin, savedSkin_.c_str());
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void Layout(const std::string& text) {
    FILE* f = std::fopen((dir_ + "vip.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    ASSERT_NE(LoadArrangementSkin(dir_.c_str()), 0);
  }
  std::string dir_, savedSkin_;
};

TEST_F(ArrangementSkinDrawingTest, TheLayoutFileGivesLooksPositionsColoursAndTheLaterTrackSectionWins) {
  Layout("[dialog]\ntrackheight_skin1=60\ntrackgapcolor0=1,2,3\ntrackselectcolor=0,255,0\ntooltipcolor2=9,9,9\n"
         "[TRACKRIGHT_TILE]\nbbox=0,0,4,5\nbitmap0=cols.bmp,0,0,+12,+6\n"
         "[TRACKLEFT_TILE]\nbbox=1,0,5,5\nbitmap0=tile.bmp,0,0,+4,+5\n"
         "[mute_button]\nbbox=10,20,+10,+8\nbitmap0=button.bmp,0,0,+10,+8\nbitmap1=button.bmp,10,0,+10,+8\n"
         "textcolorRGB=1,2,3\n"
         "[SOLO_BUTTON]\nskin=1\nbbox=1,1,+5,+5\n");
  const SkinElement* tile = GetSkinElement(SKIN_TRACK_TILE, 0);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->se_Position.left, 1);
  EXPECT_EQ(GetSkinPartSpan(SKIN_TRACK_TILE, 0, 0), 4);
  ASSERT_NE(tile->se_Bitmaps[0], nullptr);
  EXPECT_EQ(tile->se_Bitmaps[0]->width, 4);
  EXPECT_TRUE(HasSkinPartBitmap(SKIN_MUTE_BUTTON, 1, 0));
  EXPECT_FALSE(HasSkinPartBitmap(SKIN_MUTE_BUTTON, 2, 0));
  EXPECT_EQ(GetSkinPartHeight(SKIN_MUTE_BUTTON, 1, 0), 8);
  EXPECT_TRUE(IsSkinElementDefined(GetSkinElement(SKIN_SOLO_BUTTON, 1)));
  EXPECT_FALSE(IsSkinElementDefined(GetSkinElement(SKIN_SOLO_BUTTON, 0)));
  // Elements the file leaves out are empty: the built-in skin is gone.
  EXPECT_FALSE(IsSkinElementDefined(GetSkinElement(SKIN_LOCK_BUTTON, 0)));
  EXPECT_EQ(ChooseTrackSkin(50, SKIN_SOLO_BUTTON), 1);
  EXPECT_TRUE(HasTrackGapLine());
  EXPECT_EQ(GetTopBarHeight(), 1);  // no marker tile: only the gap line
  COLORREF two = 0, three = 0;
  GetTooltipColours(&two, &three);
  EXPECT_EQ(two, RGB(9, 9, 9));
  EXPECT_EQ(three, kSkinNoColour);
  // Text colours: the element's own, the fixed ones, the global one.
  const struct {
    LONG id;
    COLORREF colour;
  } colours[] = {{SKIN_MUTE_BUTTON, RGB(1, 2, 3)}, {SKIN_HSCROLLBAR, RGB(0, 0, 0)},
                 {SKIN_HSCROLL_RIGHTEND, RGB(0, 0, 0)}, {SKIN_VOLUME_FADERVALUE, RGB(235, 235, 235)},
                 {SKIN_PAN_FADERVALUE, RGB(235, 235, 235)}, {SKIN_SOLO_BUTTON, RGB(235, 235, 235)},
                 {-3, RGB(235, 235, 235)}};
  for (const auto& c : colours) EXPECT_EQ(GetSkinTextColour(c.id), c.colour) << c.id;
  // A folder without a layout file keeps the built-in skin.
  std::remove((dir_ + "vip.ini").c_str());
  EXPECT_EQ(LoadArrangementSkin(dir_.c_str()), 0);
  EXPECT_TRUE(IsSkinElementDefined(GetSkinElement(SKIN_LOCK_BUTTON, 0)));
}

TEST_F(ArrangementSkinDrawingTest, ClippedTiledAndStretchedLooksCoverExactlyTheirColumnsAndRows) {
  Layout("[TOP_MARKERTILE]\nbbox=5,0,+12,+6\nbitmap0=cols.bmp,0,0,+12,+6\n"
         "[TRACKLEFT_TILE]\nbitmap0=tile.bmp,0,0,+4,+5\n"
         "[MARKER_NORMAL]\nbbox=0,0,+12,+6\nbitmap0=cols.bmp,0,0,+12,+6\n");
  {
    // At x 0 its place is 5 .. 17; cut to 8 .. 12, the source starts 3 in.
    skintest::Canvas canvas(40, 10, kBack);
    DrawSkinPartClipped(SKIN_TOP_MARKERTILE, 0, canvas.dc(), 0, 0, 8, 12, 0);
    EXPECT_EQ(canvas.At(7, 2), kBack);
    for (int x = 8; x < 12; ++x) EXPECT_EQ(canvas.At(x, 2), kGreen) << x;
    EXPECT_EQ(canvas.At(12, 2), kBack);
    // Nothing left when the clip lies before the place.
    skintest::Canvas none(40, 10, kBack);
    DrawSkinPartClipped(SKIN_TOP_MARKERTILE, 0, none.dc(), 0, 0, 0, 5, 0);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(none.At(x, 2), kBack) << x;
  }
  {
    // Copies every 5 rows from 0; the last one cut so that it ends at 12.
    skintest::Canvas canvas(10, 20, kBack);
    TileSkinPartColumn(canvas.dc(), SKIN_TRACK_TILE, 0, 2, 0, 12);
    const COLORREF rows[] = {kGreen, kGreen, kGreen, kBlue, kBlue, kGreen, kGreen, kGreen, kBlue, kBlue,
                             kGreen, kGreen, kBack,  kBack};
    for (int y = 0; y < 14; ++y) EXPECT_EQ(canvas.At(3, y), rows[y]) << y;
    EXPECT_EQ(canvas.At(1, 0), kBack);
  }
  {
    // Stretched to 20: the two red columns, green between, the two blue ones.
    skintest::Canvas canvas(40, 10, kBack);
    DrawStretchedBar(SKIN_MARKER_NORMAL, canvas.dc(), 3, 1, 20);
    for (int x = 0; x < 26; ++x) {
      const COLORREF want = x < 3 || x >= 23 ? kBack : x < 5 ? kRed : x < 21 ? kGreen : kBlue;
      EXPECT_EQ(canvas.At(x, 2), want) << x;
    }
  }
}

// The bottom bar: its tile repeated from the left edge up to the right
// corner piece (the last copy cut there), the corner at the right end.
TEST_F(ArrangementSkinDrawingTest, TheBottomBarTilesUpToItsRightCornerPiece) {
  Layout("[BOTTOM_TILE]\nbitmap0=cols.bmp,0,0,+12,+6\n[BOTTOM_RIGHTCORNER]\nbitmap0=button.bmp,0,0,+10,+8\n");
  skintest::Canvas canvas(60, 12, kBack);
  DrawBottomBar(canvas.dc(), 4, 40, 1);
  for (int x = 0; x < 60; ++x) {
    const int t = (x - 4) % 12;
    const COLORREF want = x < 4 || x >= 40 ? kBack : x >= 30 ? kGrey : t < 2 ? kRed : t < 10 ? kGreen : kBlue;
    EXPECT_EQ(canvas.At(x, 2), want) << x;
  }
  EXPECT_EQ(canvas.At(10, 0), kBack);
  EXPECT_EQ(canvas.At(10, 6), kGreen);
  EXPECT_EQ(canvas.At(10, 7), kBack);  // the tile is 6 rows high, the corner 8
  EXPECT_EQ(canvas.At(35, 8), kGrey);
}

TEST_F(ArrangementSkinDrawingTest, ButtonsAndTheHeaderColumnAreDrawnFromTheirLooks) {
  Layout("[dialog]\ntrackselectcolor=255,0,0\n"
         "[MUTE_BUTTON]\nbbox=0,0,+10,+8\nbitmap0=button.bmp,0,0,+10,+8\nbitmap1=button.bmp,10,0,+10,+8\n"
         "[TRACKLEFT_TILE]\nbitmap0=tile.bmp,0,0,+4,+5\n"
         "[TRACKLEFT_UPPEREND]\nbitmap0=cols.bmp,0,0,+4,+1\n"
         "[TRACKLEFT_LOWEREND]\nbitmap0=cols.bmp,10,0,+2,+2\n");
  HeaderButton b{};
  b.hb_X = 4, b.hb_Y = 3, b.hb_Width = 10, b.hb_Height = 8, b.hb_Element = SKIN_MUTE_BUTTON;
  for (LONG part : {0L, 1L, 2L}) {
    skintest::Canvas canvas(30, 20, kBack);
    ASSERT_TRUE(DrawSkinButton(nullptr, &b, canvas.dc(), part));
    // Part 2 has no look of its own: the mute button shows part 1.
    EXPECT_EQ(canvas.At(5, 5), part == 0 ? kGrey : kRed) << part;
    EXPECT_EQ(canvas.At(3, 5), kBack);
    EXPECT_EQ(canvas.At(14, 5), kBack);
  }
  b.hb_Element = SKIN_SOLO_BUTTON;  // no element
  skintest::Canvas empty(30, 20, kBack);
  EXPECT_FALSE(DrawSkinButton(nullptr, &b, empty.dc(), 0));
  // The header column of the current one of two tracks: the upper end (red),
  // tiles, the lower end (blue, 2 wide and high) and the frame in red.
  skintest::Canvas column(10, 40, kBack);
  DrawTrackHeaderColumn(column.dc(), true, 2, false, 10, 20, 5, 30);
  EXPECT_EQ(column.At(1, 5), kRed);
  EXPECT_EQ(column.At(2, 6), kGreen);
  EXPECT_EQ(column.At(1, 28), kBlue);
  EXPECT_EQ(column.At(3, 28), kBack);
  EXPECT_EQ(column.At(1, 9), RGB(255, 0, 0));   // above the band
  EXPECT_EQ(column.At(1, 32), RGB(255, 0, 0));  // below it
  EXPECT_EQ(column.At(0, 20), RGB(255, 0, 0));  // its left edge
  skintest::Canvas single(10, 40, kBack);
  DrawTrackHeaderColumn(single.dc(), true, 1, false, 10, 20, 5, 30);
  EXPECT_EQ(single.At(0, 20), kBlue);  // one track: no frame, the tile
}

// The frame's test window: pixel x of sample v is 12 + v / 2; each button
// group draws a blue pixel on its corner and is recorded.
struct FrameRecord {
  std::vector<int> groups;
};
LONG HalfSample(LONG v, void*) { return 12 + v / 2; }
POINT GroupMark(int group) {
  if (group == 5) return POINT{69, 1};  // the right corner
  if (group >= 6) return POINT{group, 27};  // the bottom corner
  return POINT{group, 1};
}
void MarkGroup(HDC dc, int group, void* data) {
  static_cast<FrameRecord*>(data)->groups.push_back(group);
  const POINT at = GroupMark(group);
  FillRectColor(dc, at.x, at.y, 1, 1, kBlue);
}

TEST_F(ArrangementSkinDrawingTest, TheDisplayFrameDrawsCornersButtonsAndTheMarkerBarWithTheRange) {
  // Marker tile parts: 0 grey, 1 red, 2 blue; the corners grey (part 0) and
  // red (part 1); the marker start green, the right corner blue.
  skintest::WriteBmp(dir_ + "bar.bmp", 12, 5, [](int x, int) { return x < 4 ? kGrey : x < 8 ? kRed : kBlue; });
  Layout("[TOP_LEFTCORNER]\nbitmap0=button.bmp,0,0,+10,+5\nbitmap1=button.bmp,10,0,+10,+5\n"
         "[TOP_LEFTMARKERSTART]\nbitmap0=cols.bmp,2,0,+2,+5\n"
         "[TOP_MARKERTILE]\nbitmap0=bar.bmp,0,0,+4,+5\nbitmap1=bar.bmp,4,0,+4,+5\nbitmap2=bar.bmp,8,0,+4,+5\n"
         "[TOP_RIGHTCORNER]\nbitmap0=cols.bmp,10,0,+2,+5\n"
         "[BOTTOM_LEFTCORNER]\nbitmap0=button.bmp,0,0,+10,+4\nbitmap1=button.bmp,10,0,+10,+4\n");
  struct Row {
    const char* what;
    LONG display;
    bool headers, hasView;
    LONG rangeStart, rangeEnd, inactiveStart, inactiveEnd;
    DWORD flags;
    std::vector<int> groups;
    // Columns 0..79 of row 2 (the bar) and the corners' pixels.
    COLORREF corner, bottomCorner;
    LONG rangeFrom, rangeTo;  // the range's columns (from == to: none)
    COLORREF rangeColour;
  };
  const Row rows[] = {
      {"display 0 with its buttons", 0, true, true, 20, 60, 0, 0, 0x17, {2, 4}, kRed, kRed, 22, 42, kRed},
      {"a range given backwards", 0, true, true, 60, 20, 0, 0, 0x3, {}, kRed, kRed, 22, 42, kRed},
      {"display 1, no view", 1, true, false, 20, 60, 0, 0, 0x3, {}, kGrey, kGrey, 0, 0, kGrey},
      {"the last range in part 2", 0, true, true, 30, 30, 20, 60, 0x3, {}, kRed, kRed, 22, 42, kBlue},
      {"a range over the whole view", 0, true, true, 0, 500, 0, 0, 0x2, {}, kBack, kBack, 12, 68, kRed},
      {"no corners, no bar", 0, true, true, 20, 60, 0, 0, 0, {}, kBack, kBack, 0, 0, kBack},
      {"no headers", 0, false, true, 20, 60, 0, 0, 0x17, {}, kBack, kBack, 22, 42, kRed},
      {"buttons without corners", 0, true, true, 20, 60, 0, 0, 0x16, {}, kBack, kBack, 22, 42, kRed},
      {"the strip buttons only", 0, true, true, 20, 60, 0, 0, 0x13, {4}, kRed, kRed, 22, 42, kRed},
      {"corners without the bar", 0, true, true, 20, 60, 0, 0, 0x1, {}, kRed, kRed, 0, 0, kBack},
      {"the lock button on the right corner", 0, true, true, 20, 60, 0, 0, 0x23, {5}, kRed, kRed, 22, 42, kRed},
      {"the bottom corner's buttons", 0, true, true, 20, 60, 0, 0, 0x143, {6, 8}, kRed, kRed, 22, 42, kRed},
      {"no bottom buttons beside display 1", 1, true, true, 20, 60, 0, 0, 0x143, {}, kGrey, kGrey, 22, 42, kRed},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    skintest::Canvas canvas(80, 40, kBack);
    FrameRecord record;
    DisplayFrame f{};
    f.display = r.display;
    f.area = RECT{10, 5, 70, 30};
    f.columnLeft = 0;
    f.headers = r.headers;
    f.hasView = r.hasView;
    f.viewFirst = 0, f.viewLast = 112;
    f.rangeStart = r.rangeStart, f.rangeEnd = r.rangeEnd;
    f.inactiveStart = r.inactiveStart, f.inactiveEnd = r.inactiveEnd;
    f.toPixel = HalfSample;
    f.drawButtons = MarkGroup;
    f.data = &record;
    DrawDisplayFrameParts(canvas.dc(), f, r.flags);
    EXPECT_EQ(record.groups, r.groups);
    // The top bar lies 5 rows (the tile's height) above the display.
    EXPECT_EQ(canvas.At(3, 1), r.corner);
    EXPECT_EQ(canvas.At(3, 27), r.bottomCorner);
    for (int g : r.groups) EXPECT_EQ(canvas.At(GroupMark(g).x, GroupMark(g).y), kBlue) << g;
    // The marker start (green, 2 wide) at the display's left, always.
    EXPECT_EQ(canvas.At(10, 2), kGreen);
    EXPECT_EQ(canvas.At(11, 2), kGreen);
    const bool bar = (r.flags & 2) != 0;
    for (int x = 12; x < 68; ++x) {
      const bool inRange = x >= r.rangeFrom && x < r.rangeTo;
      const COLORREF want = !bar ? kBack : inRange ? r.rangeColour : kGrey;
      ASSERT_EQ(canvas.At(x, 2), want) << x;
    }
    EXPECT_EQ(canvas.At(68, 2), (r.flags & 1) ? kBlue : kBack);
    EXPECT_EQ(canvas.At(68, 4), (r.flags & 1) ? kBlue : kBack);
    EXPECT_EQ(canvas.At(70, 2), kBack);
  }
}

TEST(ArrangementSkinRules, GapLinesCountTheirPixelsAndTakeTheSelectColourAroundTheCurrentTrack) {
  LoadDefaultArrangementSkin();
  const ArrangementSkin& skin = GetArrangementSkin();
  const struct {
    LONG gap;
    int count;
  } counts[] = {{1, 1}, {2, 2}, {3, 3}, {0, 3}, {-2, 3}, {7, 3}};
  for (const auto& c : counts) EXPECT_EQ(GetTrackGapLines(100, 100 + c.gap, true, false, false).count, c.count) << c.gap;
  const COLORREF s = skin.as_TrackSelectColour, g1 = skin.as_TrackGapColours[1], g2 = skin.as_TrackGapColours[2],
                 g3 = skin.as_TrackGapColours[3];
  const struct {
    bool selectable, current, next;
    COLORREF c[3];
  } rows[] = {{true, false, false, {g1, g2, g3}},
              {true, true, false, {s, s, g3}},
              {true, false, true, {g1, s, s}},
              {false, true, true, {g1, g2, g3}}};
  for (const auto& r : rows) {
    const TrackGapLines lines = GetTrackGapLines(0, 3, r.selectable, r.current, r.next);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines.colours[i], r.c[i]) << r.current << r.next << i;
  }
  // Drawn one pixel high each from b.
  skintest::Canvas canvas(20, 20, kBack);
  DrawTrackGap(canvas.dc(), 2, 10, 5, GetTrackGapLines(5, 7, true, false, false), false, 0, false);
  EXPECT_EQ(canvas.At(3, 5), g1);
  EXPECT_EQ(canvas.At(3, 6), g2);
  EXPECT_EQ(canvas.At(3, 7), kBack);
  EXPECT_EQ(canvas.At(1, 5), kBack);
  EXPECT_EQ(canvas.At(12, 5), kBack);
  // "trackgapcolor0" adds a line above the first visible track, in the select
  // colour for the current track; never without the colour.
  const TrackGapLines none{0, {}};
  struct Top {
    COLORREF gap0;
    bool first, current;
    COLORREF at9;
  } tops[] = {{kBlue, true, false, kBlue}, {kBlue, true, true, s}, {kBlue, false, false, kBack},
              {kSkinNoColour, true, true, kBack}};
  for (const Top& t : tops) {
    GetArrangementSkin().as_TrackGapColours[0] = t.gap0;
    skintest::Canvas top(20, 20, kBack);
    DrawTrackGap(top.dc(), 2, 10, 5, none, t.first, 10, t.current);
    EXPECT_EQ(top.At(3, 9), t.at9) << t.first << t.current;
    EXPECT_EQ(top.At(3, 10), kBack);
    EXPECT_EQ(top.At(3, 8), kBack);
  }
  LoadDefaultArrangementSkin();
}

TEST(ArrangementSkinRules, MeterColumnsFollowTheThresholdsTheLevelAndTheHeldPeak) {
  TrackMeterLook m{};
  for (int k = 0; k < 48; ++k) m.tm_Thresholds[k] = (k + 1) * 100;
  m.tm_Width = 96;
  m.tm_Level = 2400;  // 24 thresholds reached
  m.tm_HeldPeak = 4800;  // threshold 47
  MeterColumns c = GetMeterColumns(&m, true);
  EXPECT_EQ(c.lit, 48);
  EXPECT_EQ(c.hold, 94);
  EXPECT_EQ(m.tm_HoldIndex, 47);
  // The hold index stays up when the peak falls back.
  m.tm_HeldPeak = 1000;
  EXPECT_EQ(GetMeterColumns(&m, true).hold, 94);
  m.tm_Level = 50;
  EXPECT_EQ(GetMeterColumns(&m, true).lit, 0);
  m.tm_Level = 100000;
  EXPECT_EQ(GetMeterColumns(&m, true).lit, 96);
  // Without the level: only the held peak's threshold counts, none gives 0.
  m.tm_HeldPeak = 1000;  // threshold 9
  c = GetMeterColumns(&m, false);
  EXPECT_EQ(c.lit, 0);
  EXPECT_EQ(c.hold, 9 * 96 / 47 - 2);
  m.tm_HeldPeak = 1234;
  EXPECT_EQ(GetMeterColumns(&m, false).hold, 0);
  m.tm_Width = 470;  // wide enough that threshold 1 would place a mark
  EXPECT_EQ(GetMeterColumns(&m, false).hold, 0);
}

LONG TenthOfView(LONG sample, void* data) { return (sample - *static_cast<LONG*>(data)) / 10; }

TEST(ArrangementSkinRules, TheMarkerBarShowsTheRangeInUpToThreePieces) {
  LONG vs = 100;  // the view 100 .. 1100 over pixels 0 .. 100
  const struct {
    LONG s, e;
    std::vector<BarPiece> want;
  } rows[] = {
      {300, 600, {{0, 20, 0}, {20, 50, 1}, {50, 100, 0}}},
      {600, 300, {{0, 20, 0}, {20, 50, 1}, {50, 100, 0}}},
      {300, 2000, {{0, 20, 0}, {20, 100, 1}}},
      {1200, 1500, {{0, 100, 0}}},
      {0, 400, {{0, 30, 1}, {30, 100, 0}}},
      {0, 50, {{0, 100, 0}}},
      {0, 5000, {{0, 100, 1}}},
      {500, 500, {{0, 100, 0}}},
  };
  for (const auto& r : rows) {
    const std::vector<BarPiece> got = GetMarkerBarPieces(0, 100, vs, 1100, r.s, r.e, 1, TenthOfView, &vs);
    ASSERT_EQ(got.size(), r.want.size()) << r.s << ".." << r.e;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].from, r.want[i].from) << r.s << ".." << r.e << " " << i;
      EXPECT_EQ(got[i].to, r.want[i].to) << r.s << ".." << r.e << " " << i;
      EXPECT_EQ(got[i].part, r.want[i].part) << r.s << ".." << r.e << " " << i;
    }
  }
  // Without a view the whole bar is part 0.
  const std::vector<BarPiece> none = GetMarkerBarPieces(0, 100, vs, 1100, 300, 600, 1, nullptr, nullptr);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].part, 0);
}

TEST(ArrangementSkinRules, TheInactiveRangeUsesPartTwoOnlyWhenTheTileHasIt) {
  LoadDefaultArrangementSkin();
  EXPECT_EQ(MarkerBarRangePart(true), 1);
  EXPECT_EQ(MarkerBarRangePart(false), 1);
  static SkinBitmap picture;
  GetSkinElement(SKIN_TOP_MARKERTILE, 0)->se_Bitmaps[2] = &picture;
  EXPECT_EQ(MarkerBarRangePart(false), 2);
  GetSkinElement(SKIN_TOP_MARKERTILE, 0)->se_Bitmaps[2] = nullptr;
  EXPECT_TRUE(IsPunchMarker(0x2000));
  EXPECT_TRUE(IsPunchMarker(0x4000));
  EXPECT_FALSE(IsPunchMarker(0x1000));
}

TEST(ArrangementSkinRules, TimeFieldRowsFollowTheWindowsLayoutWord) {
  const struct {
    DWORD layout;
    LONG display, row;
  } rows[] = {
      {0, 0, 0},  {0, 1, 1},  {0, 2, 2},  {0, 3, -1},  {0, -1, -1},  // each display its own row
      {TFL_TWO_ROWS, 0, 2}, {TFL_TWO_ROWS, 1, 1}, {TFL_TWO_ROWS, 2, -1},
      {TFL_NO_FIELDS, 0, -1}, {TFL_NO_FIELDS | TFL_TWO_ROWS, 1, -1},
  };
  for (const auto& r : rows)
    EXPECT_EQ(GetTimeFieldRow(r.layout, r.display), r.row) << r.layout << " " << r.display;
  // The stored status bits at the same places mean nothing here.
  ProjektInfo project{};
  project.pi_Status = PS_NO_UNDO | PS_KEEP_NO_UNDO;
  EXPECT_EQ(GetTimeFieldRow(&project, 0), 0);
  project.pi_TimeFieldLayout = TFL_TWO_ROWS;
  EXPECT_EQ(GetTimeFieldRow(&project, 0), 2);
  EXPECT_EQ(GetTimeFieldRow(nullptr, 0), -1);
}

}  // namespace
