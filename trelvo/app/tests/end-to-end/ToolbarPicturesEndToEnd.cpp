// The main frame's toolbars on a real X display (run by
// toolbar-pictures-end-to-end.sh under Xvfb, bare or under openbox), read
// back from the X server's screen:
// 1. Every button of the four bars shows the picture of its command (an
//    enabled button exactly, a disabled one in its shape), each different
//    from every other button and none the hatched square of a placeholder.
// 2. The mouse moved onto a button by X events shows the button's tool tip
//    on the screen with the command's name and its keys, and leaving the
//    bar takes the tip away.
// Screenshots go to $E2E_WORK (bars.png and tip-<command>.png).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/kernel/Modules.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ToolbarImages.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"

CVex4App gApp;

namespace {

// The X server's whole screen, read through ImageMagick's import.
struct Screen {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFFu;
    const size_t i = 3 * (static_cast<size_t>(y) * w + x);
    return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
  }
};

bool Grab(Screen* s) {
  FILE* f = popen("import -window root -depth 8 ppm:- 2>/dev/null", "r");
  if (!f) return false;
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  pclose(f);
  // P6, width, height, maximum, then the pixels.
  size_t at = 0;
  std::vector<std::string> fields;
  while (fields.size() < 4 && at < data.size()) {
    while (at < data.size() && std::isspace(data[at])) ++at;
    if (at < data.size() && data[at] == '#') {
      while (at < data.size() && data[at] != '\n') ++at;
      continue;
    }
    std::string field;
    while (at < data.size() && !std::isspace(data[at])) field += static_cast<char>(data[at++]);
    fields.push_back(field);
  }
  if (fields.size() < 4 || fields[0] != "P6" || fields[3] != "255") return false;
  s->w = std::stoi(fields[1]);
  s->h = std::stoi(fields[2]);
  ++at;
  if (data.size() < at + 3u * s->w * s->h) return false;
  s->rgb.assign(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + 3u * s->w * s->h));
  return true;
}

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A picture's colour as the bar shows it: its four greys in the button
// colours of the system.
uint32_t Shown(COLORREF c) {
  switch (c) {
    case RGB(0, 0, 0): return Rgb(::GetSysColor(COLOR_BTNTEXT));
    case RGB(128, 128, 128): return Rgb(::GetSysColor(COLOR_BTNSHADOW));
    case RGB(192, 192, 192): return Rgb(::GetSysColor(COLOR_BTNFACE));
    case RGB(255, 255, 255): return Rgb(::GetSysColor(COLOR_BTNHIGHLIGHT));
    default: return Rgb(c);
  }
}

struct Button {
  UINT bar;
  UINT command;
  bool enabled;
  RECT screen;  // the button on the screen
};

std::vector<Button> BarButtons(CMainFrame* frame) {
  std::vector<Button> out;
  for (UINT id : {ID_BAR_TOOLS, ID_BAR_POSITION, ID_BAR_RANGE, ID_BAR_MOUSEMODE}) {
    auto* bar = dynamic_cast<CToolBar*>(frame->GetControlBar(id));
    if (!bar) continue;
    for (int i = 0; i < bar->GetCount(); ++i) {
      UINT command, style;
      int image;
      bar->GetButtonInfo(i, command, style, image);
      if (LOWORD(style) & TBSTYLE_SEP) continue;
      RECT r;
      bar->GetItemRect(i, &r);
      POINT a{r.left, r.top}, b{r.right, r.bottom};
      ::ClientToScreen(bar->m_hWnd, &a);
      ::ClientToScreen(bar->m_hWnd, &b);
      out.push_back({id, command, !(style & TBBS_DISABLED), RECT{a.x, a.y, b.x, b.y}});
    }
  }
  return out;
}

// Where the command's picture lies whole inside the button on the screen.
bool ShowsPicture(const Screen& s, const Button& b) {
  ToolbarImage image;
  if (!DrawToolbarImage(b.command, &image)) return false;
  for (int y = b.screen.top; y + kToolbarImageHeight <= b.screen.bottom; ++y)
    for (int x = b.screen.left; x + kToolbarImageWidth <= b.screen.right; ++x) {
      bool same = true;
      for (int j = 0; j < kToolbarImageHeight && same; ++j)
        for (int i = 0; i < kToolbarImageWidth && same; ++i) same = s.At(x + i, y + j) == Shown(image[j][i]);
      if (same) return true;
    }
  return false;
}

// The pixels of a button on the screen.
std::vector<uint32_t> Block(const Screen& s, const Button& b) {
  std::vector<uint32_t> out;
  for (int y = b.screen.top; y < b.screen.bottom; ++y)
    for (int x = b.screen.left; x < b.screen.right; ++x) out.push_back(s.At(x, y));
  return out;
}

// A placeholder's square: a frame of ink on its left and bottom edges with
// diagonal hatching inside, drawn in one colour on the face.
bool ShowsHatch(const Screen& s, const Button& b) {
  const uint32_t face = Rgb(::GetSysColor(COLOR_BTNFACE));
  for (int y = b.screen.top; y + 11 <= b.screen.bottom; ++y)
    for (int x = b.screen.left; x + 10 <= b.screen.right; ++x)
      for (int phase = 0; phase < 4; ++phase) {
        const uint32_t ink = s.At(x, y);
        if (ink == face) continue;
        bool hatch = true;
        for (int j = 0; j < 11 && hatch; ++j)
          for (int i = 0; i < 10 && hatch; ++i) {
            const bool mark = (i + j + phase) % 4 == 0 || i == 0 || j == 10;
            hatch = s.At(x + i, y + j) == (mark ? ink : face);
          }
        if (hatch) return true;
      }
  return false;
}

void Shot(const std::string& name) { xsession::Screenshot(gWork + "/" + name); }

CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(gApp.m_pMainWnd); }

// The main frame in front on the X display, with the range bar shown too.
void ShowAllBars() {
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  frame->ShowControlBar(&frame->m_wndRange, TRUE, FALSE);
  frame->RecalcLayout();
  Settle();
  std::string w;
  ASSERT_TRUE(PumpFor([&] {
    return !(w = Capture("xdotool search --onlyvisible --name '^Quarn Trelvo' | head -1")).empty();
  })) << "no X window shows the main frame";
  Xdo("windowactivate --sync " + w);
  Settle();
}

TEST(ToolbarPictures, EveryButtonShowsThePictureOfItsCommand) {
  ShowAllBars();
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  const std::vector<Button> buttons = BarButtons(frame);
  EXPECT_EQ(buttons.size(), 74u) << "the four bars hold 24, 29, 9 and 12 buttons";
  // The X server shows what was drawn once the first enabled button's
  // picture is there.
  Screen screen;
  const Button* probe = nullptr;
  for (const Button& b : buttons)
    if (b.enabled) {
      probe = &b;
      break;
    }
  ASSERT_NE(probe, nullptr) << "every button is disabled";
  ASSERT_TRUE(PumpFor([&] { return Grab(&screen) && ShowsPicture(screen, *probe); }))
      << "the screen never showed the picture of command " << probe->command << " at " << probe->screen.left
      << "," << probe->screen.top;
  Shot("bars.png");
  std::map<UINT, std::vector<uint32_t>> seen;
  int enabled = 0;
  for (const Button& b : buttons) {
    SCOPED_TRACE(testing::Message() << "bar " << b.bar << ", command " << b.command);
    if (b.enabled) {
      ++enabled;
      EXPECT_TRUE(ShowsPicture(screen, b)) << "the button does not show its command's picture";
    }
    EXPECT_FALSE(ShowsHatch(screen, b)) << "the button shows a hatched placeholder";
    const std::vector<uint32_t> block = Block(screen, b);
    int drawn = 0;
    for (uint32_t p : block) drawn += p != Rgb(::GetSysColor(COLOR_BTNFACE));
    EXPECT_GE(drawn, 15) << "the button shows next to nothing";
    for (const auto& [other, pixels] : seen) EXPECT_NE(pixels, block) << "it looks the same as command " << other;
    seen[b.command] = block;
  }
  EXPECT_GT(enabled, 10);
}

TEST(ToolbarPictures, TheMouseOnAButtonShowsItsToolTip) {
  ShowAllBars();
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  const std::vector<Button> buttons = BarButtons(frame);
  const struct {
    UINT command;
    const char* tip;
  } cases[] = {{32983, "Open Audio File [W]"},
               {32899, "Open Virtual Project [O]"},
               {102, "Play Once"},
               {32772, "zoom in [Ctrl+Cursor Left]"},
               {33302, "Zoom Mouse Mode"}};
  RECT client;
  frame->GetClientRect(&client);
  POINT away{client.right / 2, client.bottom / 2};
  ::ClientToScreen(frame->m_hWnd, &away);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tip);
    const Button* button = nullptr;
    for (const Button& b : buttons)
      if (b.command == c.command) button = &b;
    ASSERT_NE(button, nullptr) << "no button for the command";
    auto* bar = dynamic_cast<CToolBar*>(frame->GetControlBar(button->bar));
    ASSERT_NE(bar, nullptr);
    HWND tip = reinterpret_cast<HWND>(bar->SendMessage(TB_GETTOOLTIPS));
    ASSERT_TRUE(::IsWindow(tip)) << "the bar has no tool tip";
    // Off the bars first, so that the tip of the last button has gone.
    Xdo("mousemove " + std::to_string(away.x) + " " + std::to_string(away.y));
    ASSERT_TRUE(PumpFor([&] { return !::IsWindowVisible(tip); })) << "the last tip stays";
    const int x = (button->screen.left + button->screen.right) / 2, y = (button->screen.top + button->screen.bottom) / 2;
    Xdo("mousemove " + std::to_string(x - 2) + " " + std::to_string(y - 2));
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
    char text[256] = "";
    std::string seen;
    ASSERT_TRUE(PumpFor([&] {
      ::GetWindowText(tip, text, sizeof text);
      if (*text) seen = text;
      return ::IsWindowVisible(tip) && std::string(text) == c.tip;
    })) << "the tip showed \"" << seen << "\"";
    // On the screen: the tip's window as it drew it, with its text in it.
    RECT r;
    ::GetWindowRect(tip, &r);
    Screen screen;
    int dark = 0;
    const bool shown = PumpFor([&] {
      if (!Grab(&screen)) return false;
      dark = 0;
      for (int j = 0; j < r.bottom - r.top; ++j)
        for (int i = 0; i < r.right - r.left; ++i) {
          const uint32_t p = screen.At(r.left + i, r.top + j);
          if (p != host::test::WindowPixel(tip, i, j, false)) return false;
          // Ink inside the tip's frame is its text.
          const bool inside = i > 0 && j > 0 && i < r.right - r.left - 1 && j < r.bottom - r.top - 1;
          dark += inside && (p >> 16) + ((p >> 8) & 255) + (p & 255) < 200;
        }
      return true;
    });
    EXPECT_TRUE(shown) << "the screen does not show the tip as drawn";
    // Text of that length leaves at least a few pixels of ink per letter.
    EXPECT_GT(dark, static_cast<int>(std::string(c.tip).size()) * 4) << "the tip shows no text";
    Shot("tip-" + std::to_string(c.command) + ".png");
  }
  Xdo("mousemove " + std::to_string(away.x) + " " + std::to_string(away.y));
}

}  // namespace
