// The panel kit's background, faders, skin-part controls, strip buttons
// and palette look, drawn into a 32-bit bitmap and read back by pixel; the
// key map window's filter looks, trigger fields and message texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/waveplayer/WavePlayer.h"
#include "kestrom/waveplayer/keymap/PanelControls.h"
#include "kestrom/waveplayer/keymap/WaveMapWindow.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 0xFF, 0);
const PanelPalette kPalette{RGB(0x30, 0x50, 0x70), RGB(0xE0, 0xE0, 0xD0), RGB(0x10, 0x10, 0x10), RGB(0x80, 0x90, 0xA0)};

// A green 100 x 60 bitmap made the port's for the test's drawing.
class Canvas {
 public:
  Canvas() {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(100, 60, 1, 32, nullptr);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH brush = CreateSolidBrush(kGreen);
    RECT all{0, 0, 100, 60};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
    SetPortDC(dc_, nullptr);
    TextFont(2);
  }
  ~Canvas() {
    SetPortDC(nullptr, nullptr);
    SetPanelPalette(nullptr);
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
  int Count(int x0, int y0, int x1, int y1, bool (*pick)(COLORREF)) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pick(At(x, y));
    return n;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

int Sum(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }
bool IsLight(COLORREF c) { return Sum(c) > 600; }

TEST(PanelKit, TheBackgroundIsThePalettesColourOrAHalfGreyPattern) {
  {
    Canvas c;
    SetPanelPalette(&kPalette);
    FillPanelBackground(10, 10, 20, 10);
    EXPECT_EQ(c.At(10, 10), kPalette.background);
    EXPECT_EQ(c.At(29, 19), kPalette.background);
    EXPECT_EQ(c.At(30, 19), kGreen) << "nothing beyond the box";
  }
  Canvas c;
  FillPanelBackground(10, 10, 20, 10);
  int black = 0, white = 0;
  for (int y = 10; y < 20; ++y) {
    for (int x = 10; x < 30; ++x) {
      const COLORREF p = c.At(x, y);
      ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << x << " " << y;
      black += p == 0;
      white += p == 0xFFFFFF;
      // Each pixel differs from its right and lower neighbours.
      if (x < 29) {
        EXPECT_NE(p, c.At(x + 1, y)) << x << " " << y;
      }
      if (y < 19) {
        EXPECT_NE(p, c.At(x, y + 1)) << x << " " << y;
      }
    }
  }
  EXPECT_EQ(black, 100);
  EXPECT_EQ(white, 100);
  EXPECT_EQ(c.At(9, 9), kGreen);
}

// In a palette the knob is tinted and its pointer white; without one it
// keeps its picture's grey and its pointer is black.
TEST(PanelKit, APaletteTintsTheKnobAndWhitensItsPointer) {
  struct Case {
    const PanelPalette* palette;
    COLORREF pointer;
  } cases[] = {{nullptr, RGB(0, 0, 0)}, {&kPalette, RGB(0xFF, 0xFF, 0xFF)}};
  int capLight[2] = {};
  for (int i = 0; i < 2; ++i) {
    Canvas c;
    SetPanelPalette(cases[i].palette);
    DrawKnob(5, 5, 30, 30, 150, false);  // centre 20, 20; 27-pixel picture
    EXPECT_EQ(c.At(20, 15), cases[i].pointer) << i;
    EXPECT_EQ(c.At(5, 5), kGreen) << "the corners keep what was there: " << i;
    EXPECT_EQ(c.At(33, 33), kGreen) << i;
    const COLORREF cap = c.At(14, 14);
    capLight[i] = Sum(cap);
    if (cases[i].palette) {
      // The picture's grey times the tint: blue above red.
      EXPECT_GT(GetBValue(cap), GetRValue(cap) + 10);
    } else {
      EXPECT_EQ(GetRValue(cap) / 16, GetGValue(cap) / 16);
    }
  }
  EXPECT_LT(capLight[1], capLight[0] - 100) << "the tinted cap is darker";
  EXPECT_EQ(Port().penWidth, 1) << "the port's pen is given back";
  // Framed: the box's frame, its background and a raised frame inside.
  Canvas c;
  DrawKnob(0, 0, 40, 40, 0, true);
  EXPECT_EQ(c.At(20, 0), 0u) << "the outer frame";
  EXPECT_EQ(c.At(20, 39), 0u) << "the outer frame";
  EXPECT_NE(c.At(3, 3), kGreen) << "the background";
}

TEST(PanelKit, TheFaderCapSitsAtTheValueWithItsCentreLine) {
  struct Case {
    int height, value, top;
  } cases[] = {
      {48, 0, 41},  {48, 127, 0}, {48, 64, 20},  // cap 7, travel 41
      {16, 0, 13},  {16, 127, 0}, {16, 200, 0}, {16, -5, 13},
  };
  for (const Case& t : cases) EXPECT_EQ(FaderCapTop(0, t.height, t.value), t.top) << t.height << " " << t.value;
  EXPECT_EQ(FaderCapTop(10, 48, 127), 10);
  Canvas c;
  DrawFader(10, 4, 20, 48, 64);  // cap rows 24 .. 30
  EXPECT_EQ(c.At(20, 27), 0u) << "the cap's centre line";
  // The cap is 48 / 8 + 1 = 7 rows: its lower edge on row 30, the track below.
  EXPECT_EQ(c.At(13, 30), RGB(0x80, 0x80, 0x80)) << "the cap's lower edge";
  EXPECT_EQ(c.At(13, 31), kGreen) << "below the cap";
  EXPECT_EQ(c.At(13, 24), RGB(0xFF, 0xFF, 0xFF)) << "the cap's upper edge";
  EXPECT_EQ(c.At(13, 23), kGreen) << "above the cap";
  EXPECT_EQ(c.At(12, 27), 0u);
  EXPECT_EQ(c.At(20, 10), 0u) << "the track's centre line above the cap";
  EXPECT_EQ(c.At(18, 10), RGB(0x40, 0x40, 0x40)) << "its slot";
  EXPECT_EQ(c.At(13, 10), kGreen) << "the track is only the slot";
  EXPECT_EQ(c.At(13, 26), RGB(0x90, 0x90, 0x90)) << "a groove";
  EXPECT_NE(c.At(13, 25), RGB(0x90, 0x90, 0x90)) << "between the grooves";
}

TEST(PanelKit, SkinControlsPlaceTheValueOnTheirLength) {
  struct Case {
    int start, end, value, length, at;
  } cases[] = {
      {0, 127, 0, 270, 0},   {0, 127, 127, 270, 270}, {0, 127, 64, 270, 136},
      {0, 100, 50, 270, 135}, {20, 40, 30, 100, 50},  {20, 40, 10, 100, 0},
      {20, 40, 90, 100, 100}, {5, 5, 5, 100, 0},      {0, 127, 64, 0, 0},
  };
  for (const Case& t : cases) {
    ParamDisplay d;
    d.rangeStart = t.start;
    d.rangeEnd = t.end;
    EXPECT_EQ(ValueOnLength(d, t.value, t.length), t.at) << t.start << ".." << t.end << " " << t.value;
  }
  EXPECT_EQ(SkinKnobSize(33), 17);
  EXPECT_EQ(SkinKnobSize(34), 34);
  // The bars: filled from the left (or the bottom) up to the value's place.
  ParamDisplay d;
  d.rangeStart = 0;
  d.rangeEnd = 100;
  const COLORREF fill = RGB(0x50, 0x70, 0xA0);
  {
    Canvas c;
    DrawFaderWithText(d, 25, 0, 0, 82, 20);  // 80 inner pixels, 20 filled
    EXPECT_EQ(c.At(3, 3), fill);
    EXPECT_EQ(c.At(20, 3), fill);
    EXPECT_EQ(c.At(21, 3), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(c.At(79, 3), RGB(0xFF, 0xFF, 0xFF));
  }
  {
    Canvas c;
    DrawFaderValue(d, 50, 0, 0, 20, 52);  // 50 inner rows, 25 filled from the bottom
    EXPECT_EQ(c.At(3, 50), fill);
    EXPECT_EQ(c.At(3, 26), fill);
    EXPECT_EQ(c.At(3, 25), RGB(0xFF, 0xFF, 0xFF));
  }
  {
    // The slider's thumb moves with the value (both on one canvas).
    int thumbs[2] = {};
    Canvas c;
    for (int i = 0; i < 2; ++i) {
      DrawSliderValue(d, i ? 100 : 0, 0, 20 * i, 90, 12);
      for (int x = 0; x < 90; ++x)
        if (c.At(x, 20 * i + 2) == RGB(0xC8, 0xC8, 0xC8)) {
          thumbs[i] = x;
          break;
        }
    }
    EXPECT_LT(thumbs[0], 5);
    EXPECT_GT(thumbs[1], 30);
  }
}

// The skin knob writes its value in white over it, but not a lone "0".
TEST(PanelKit, TheSkinKnobShowsItsValueButNotAZero) {
  ParamDisplay d;
  d.rangeStart = 0;
  d.rangeEnd = 127;
  int white[2] = {};
  const int values[2] = {0, 88};
  for (int i = 0; i < 2; ++i) {
    Canvas c;
    SetPanelPalette(&kPalette);
    DrawSkinKnob(d, values[i], 0, 0, 40, 40);
    // Left of the centre and above it: the text, away from both pointers
    // (to the lower left for 0, the upper right for 88).
    white[i] = c.Count(8, 12, 20, 20, IsLight);
  }
  EXPECT_EQ(white[0], 0);
  EXPECT_GT(white[1], 4);
  // Its shadow: black one pixel down and right of the text.
  Canvas c;
  SetPanelPalette(&kPalette);
  DrawSkinKnob(d, 88, 0, 0, 40, 40);
  int shadowed = 0;
  for (int y = 12; y < 28; ++y)
    for (int x = 8; x < 20; ++x) shadowed += IsLight(c.At(x, y)) && Sum(c.At(x + 1, y + 1)) < 150;
  EXPECT_GT(shadowed, 2);
}

TEST(PanelKit, StripTextsShortenUntilTheyFit) {
  struct Case {
    const char* text;
    const char* shorter;
  } cases[] = {{"Initialize", "Initializ"}, {"Dev ice", "Device"}, {"Lnk", "Ln"}, {"A", ""}, {"", ""},
               {"Ae", "A"}, {"Aeb", "Ab"}, {"Roland", "Rolnd"}, {"Sound Box", "SoundBox"}};
  for (const Case& t : cases) EXPECT_EQ(ShortenStripText(t.text), t.shorter) << t.text;
  Canvas c;
  const std::string fitted = FitStripText("Initialize", 30);
  EXPECT_LE(StringWidth(fitted.c_str()), 30);
  EXPECT_FALSE(fitted.empty());
  EXPECT_EQ(FitStripText("Initialize", 1000), "Initialize");
  EXPECT_EQ(FitStripText("Initialize", 0), "");
}

TEST(PanelKit, StripButtonsShowPressedOnlyWhileHeldAndInvertWhenSelected) {
  const COLORREF face = RGB(0xC0, 0xC0, 0xC0);
  struct Case {
    int flags;
    bool held;
    bool sunken;
    bool dark;
  } cases[] = {{0, false, false, false}, {kStripPressed, false, false, false}, {kStripPressed, true, true, false},
               {0, true, false, false},  {kStripSelected, false, false, true}};
  for (const Case& t : cases) {
    Canvas c;
    StripButtonHeld() = t.held;
    DrawStripButton(10, 10, 40, 16, "", nullptr, t.flags, face);
    StripButtonHeld() = false;
    // A raised frame is white at its top left, a sunken one grey.
    EXPECT_EQ(c.At(10, 10), t.sunken ? RGB(0x80, 0x80, 0x80) : RGB(0xFF, 0xFF, 0xFF)) << t.flags << " " << t.held;
    EXPECT_EQ(c.At(30, 18) == RGB(0x20, 0x20, 0x20), t.dark) << t.flags;
    if (!t.dark) {
      EXPECT_EQ(c.At(30, 18), face) << t.flags;
    }
  }
  // A text drawn inside; two texts one in each half.
  Canvas c;
  DrawStripButton(0, 0, 60, 16, "Lnk", nullptr, 0, RGB(0xFF, 0xFF, 0xFF));
  EXPECT_GT(c.Count(2, 2, 58, 14, [](COLORREF p) { return p == 0u; }), 5);
  Canvas two;
  DrawStripButton(0, 0, 80, 16, "A", "B", 0, RGB(0xFF, 0xFF, 0xFF));
  auto ink = [](COLORREF p) { return p == 0u; };
  EXPECT_GT(two.Count(2, 2, 40, 14, ink), 3);
  EXPECT_GT(two.Count(40, 2, 78, 14, ink), 3);
}

// A value box writes a text wider than itself in the small font: nothing
// is written beyond its right edge, and the port's font is given back.
TEST(PanelKit, AValueBoxFitsItsTextByTheFontSize) {
  Canvas c;
  const int font = Port().fontNumber;
  const int wide = StringWidth("88200");
  ASSERT_GT(wide, 27) << "the test wants a text wider than the box";
  DrawValueBox(nullptr, 88200, 10, 10, 30, 16);
  EXPECT_EQ(Port().fontNumber, font);
  auto ink = [](COLORREF p) { return GetRValue(p) < 150 && GetGValue(p) < 150 && GetBValue(p) < 150; };
  EXPECT_GT(c.Count(11, 11, 39, 25, ink), 5) << "the text is written";
  EXPECT_EQ(c.Count(40, 8, 70, 28, ink), 0) << "nothing beyond the box";
  // A text that fits keeps the font and ends two pixels inside the box.
  Canvas d;
  DrawValueBox(nullptr, 7, 10, 10, 30, 16);
  EXPECT_EQ(d.Count(38, 11, 40, 25, ink), 0);
  EXPECT_GT(d.Count(30, 11, 38, 25, ink), 2);
}

TEST(WaveMapPanel, FilterValuesAreFieldsKnobsOrSkinKnobsByZoom) {
  struct Case {
    int flags, zoom, look;
  } cases[] = {{kViewFilter, 3, 0}, {kViewFilter | kViewKnobs, 0, 0}, {kViewFilter | kViewKnobs, 1, 0},
               {kViewFilter | kViewKnobs, 2, 1}, {kViewFilter | kViewKnobs, 3, 2}};
  for (const Case& t : cases) EXPECT_EQ(WaveMapFilterLook(t.flags, t.zoom), t.look) << t.flags << " " << t.zoom;
  // The trigger: velocity low, velocity high and the start offset, in this
  // order after the file's columns and before the filter's.
  WaveMapColumn cols[kFieldCount];
  const int n = WaveMapColumns(kViewParameters | kViewFilter, 0, cols);
  int at[kFieldCount];
  for (int& a : at) a = -1;
  for (int i = 0; i < n; ++i) at[cols[i].field] = i;
  EXPECT_EQ(at[kFieldTriggerHigh], at[kFieldTrigger] + 1);
  EXPECT_EQ(at[kFieldTriggerOffset], at[kFieldTrigger] + 2);
  EXPECT_EQ(at[kFieldLink], at[kFieldTrigger] + 3);
  EXPECT_GT(at[kFieldTrigger], at[kFieldLength]);
  EXPECT_EQ(WaveMapPalette().boxFill, RGB(0xF4, 0xF4, 0xEC));
}

// The wave player's messages are the program's texts of group C; the
// caption is "wg".
TEST(WaveMapPanel, TheMessagesAreTextsOfGroupC) {
  struct Case {
    int code;
    uint32_t id;
    const char* text;
  } cases[] = {
      {0, 0xFF437730, "No error"},          {2, 0xFF437732, "Not enough memory"},
      {3, 0xFF437733, "Invalid format: %s"}, {9, 0xFF437739, "DirectSound not initialized"},
      {10, 0xFF437761, "File %s not found"}, {13, 0xFF437764, "Failed to create buffer"},
      {14, 0, nullptr},                      {15, 0xFF437767, "WavePlayer Error"},
      {16, 0, nullptr},                      {-1, 0, nullptr},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(WavePlayerTextId(t.code), t.id) << t.code;
    if (t.text) {
      EXPECT_STREQ(LookupText(t.id), t.text) << t.code;
    }
  }
  EXPECT_EQ(WavePlayerTextId(15), MakeTextId('C', 'w', 'g'));
  // The player takes them in place of its own: the path goes into "%s".
  WavePlayerHostServices().text = [](int code) -> const char* {
    return WavePlayerTextId(code) ? LookupText(WavePlayerTextId(code)) : nullptr;
  };
  WaveKeyInfo r{};
  std::snprintf(r.path, sizeof r.path, "%s", "/x/a.wav");
  EXPECT_EQ(WavePlayerErrorText(10, &r), "File /x/a.wav not found");
  EXPECT_EQ(WavePlayerErrorText(14, &r), "");
  WavePlayerHostServices().text = nullptr;
}

}  // namespace
