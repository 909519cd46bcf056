// The test application's main frame as a picture: headless, the pixels of
// its surface show the frame, the toolbar buttons (one greyed by the idle
// update) and the status bar panes; under Xvfb the demo program shows the
// same picture on the X server, of the same size and with the same pixels
// at those places. The Xvfb half is skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "AppFixture.h"
#include "common/xsession/XSession.h"
#include "host/gdi/SystemColors.h"
#include "host/user/DisplayHook.h"
#include "host/user/Paint.h"


namespace {

// ---- The headless picture -------------------------------------------------------

// One place of the picture: surface coordinates of the main frame (window
// coordinates) and the colour expected there (0xRRGGBB), or the colour that
// must not be there.
struct Probe {
  const char* what;
  POINT at;
  uint32_t colour;
  bool unlike = false;
};

void ExpectProbe(const Probe& p, uint32_t pixel) {
  SCOPED_TRACE(p.what);
  if (p.unlike)
    EXPECT_NE(pixel, p.colour) << p.at.x << "," << p.at.y;
  else
    EXPECT_EQ(pixel, p.colour) << p.at.x << "," << p.at.y;
}

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class ScreenshotTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // As the demo program does: two documents, tiled.
    ASSERT_NE(NewDocument(), nullptr);
    ASSERT_NE(NewDocument(), nullptr);
    Command(ID_WINDOW_TILE_HORZ);
    ASSERT_TRUE(host::user::DescribeTopLevel(Frame()->m_hWnd, &info));
    surface = host::test::WindowSurface(Frame()->m_hWnd);
    ASSERT_NE(surface, nullptr);
  }

  // A point of a window of the frame, in the frame's surface coordinates.
  POINT InFrame(CWnd* wnd, int x, int y) const {
    POINT p{x, y};
    wnd->ClientToScreen(&p);
    CRect frame;
    Frame()->GetWindowRect(&frame);
    return POINT{p.x - frame.left, p.y - frame.top};
  }

  std::vector<Probe> Probes() const {
    CMainFrame* f = Frame();
    std::vector<Probe> probes;
    CRect r;
    // The toolbar: the middle of the first button's red square, and of the
    // button without a handler, greyed (not its own yellow).
    f->m_wndToolBar.GetItemRect(0, &r);
    probes.push_back({"first toolbar button", InFrame(&f->m_wndToolBar, r.CenterPoint().x, r.CenterPoint().y),
                      0xFF0000});
    int disabled = f->m_wndToolBar.CommandToIndex(ID_TEST_NOHANDLER);
    f->m_wndToolBar.GetItemRect(disabled, &r);
    probes.push_back({"greyed toolbar button", InFrame(&f->m_wndToolBar, r.CenterPoint().x, r.CenterPoint().y),
                      0xFFFF00, true});
    // The status bar: the face inside the caps indicator pane and its
    // sunken edge (shadow at the top left).
    f->m_wndStatusBar.GetItemRect(1, &r);
    probes.push_back({"inside the indicator pane", InFrame(&f->m_wndStatusBar, r.CenterPoint().x, r.CenterPoint().y),
                      Rgb(::GetSysColor(COLOR_BTNFACE))});
    probes.push_back({"edge of the indicator pane", InFrame(&f->m_wndStatusBar, r.left, r.top),
                      Rgb(::GetSysColor(COLOR_BTNSHADOW))});
    // The frame's client: each document's view in its child frame.
    CMDIChildWnd* active = f->MDIGetActive();
    CView* view = active->GetActiveView();
    view->GetClientRect(&r);
    probes.push_back({"active view", InFrame(view, r.right - 10, r.bottom - 10), 0xC8E6FF});
    // The active child's caption in the active colour.
    CRect child, frame;
    active->GetWindowRect(&child);
    f->GetWindowRect(&frame);
    POINT caption{child.CenterPoint().x - frame.left,
                  child.top - frame.top + ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2};
    probes.push_back({"active child caption", caption, Rgb(::GetSysColor(COLOR_ACTIVECAPTION))});
    return probes;
  }

  host::user::TopLevelInfo info;
  std::shared_ptr<host::gdi::Surface> surface;
};

TEST_F(ScreenshotTest, HeadlessFrameShowsItsBarsAndViews) {
  CRect frame;
  Frame()->GetWindowRect(&frame);
  EXPECT_EQ(frame.Width(), 640);
  EXPECT_EQ(frame.Height(), 480);
  EXPECT_GE(surface->width, 640);
  EXPECT_GE(surface->height, 480);
  // What the desktop shows is the frame without its caption and border.
  EXPECT_GT(info.shownRect.top, 0);
  EXPECT_LT(info.shownRect.right - info.shownRect.left, 640);
  for (const Probe& p : Probes()) ExpectProbe(p, surface->Pixel(p.at.x, p.at.y) & 0xFFFFFF);
  // Disabling a command greys its button at idle time, enabling it brings
  // the button's own blue back.
  Frame()->m_checkEnabled = FALSE;
  Pump();
  CRect r;
  Frame()->m_wndToolBar.GetItemRect(Frame()->m_wndToolBar.CommandToIndex(ID_TEST_CHECK), &r);
  POINT check = InFrame(&Frame()->m_wndToolBar, r.CenterPoint().x, r.CenterPoint().y);
  EXPECT_NE(surface->Pixel(check.x, check.y) & 0xFFFFFF, 0x0000FFu);
  Frame()->m_checkEnabled = TRUE;
  Pump();
  EXPECT_EQ(surface->Pixel(check.x, check.y) & 0xFFFFFF, 0x0000FFu);

  // A pane in the pop-out style is raised: its top left edge turns light.
  CStatusBar& bar = Frame()->m_wndStatusBar;
  bar.SetPaneStyle(1, bar.GetPaneStyle(1) | SBPS_POPOUT);
  bar.SetPaneText(1, "POP");
  Pump();
  bar.GetItemRect(1, &r);
  POINT edge = InFrame(&bar, r.left, r.top);
  EXPECT_EQ(surface->Pixel(edge.x, edge.y) & 0xFFFFFF, Rgb(::GetSysColor(COLOR_BTNHIGHLIGHT)));
}

// ---- The same picture on an X server --------------------------------------------

class XvfbScreenshotTest : public ScreenshotTest {
 protected:
  void TearDown() override {
    xsession::Kill(demo);
    ScreenshotTest::TearDown();
  }
  xsession::Session session;
  pid_t demo = -1;
};

TEST_F(XvfbScreenshotTest, DemoOnTheServerShowsTheHeadlessPicture) {
  std::string why;
  bool skip = false;
  if (!session.Start(false, &why, &skip)) {
    if (skip) GTEST_SKIP() << why << ": the screenshot on an X server is skipped";
    FAIL() << why;
  }
  Display* display = session.X();
  const std::string name = session.Name();

  std::string demoHome = MakeTempFolder("demo");
  ASSERT_FALSE(demoHome.empty());
  // Run from a folder of its own: nothing beside it in the build tree counts.
  const std::string program = xsession::PrivateProgram(DEMO_PROGRAM, demoHome + "/program");
  ASSERT_FALSE(program.empty());
  demo = xsession::Spawn({program}, {"DISPLAY=" + name, "HOST_DISPLAY=x11", "HOST_CONFIG_HOME=" + demoHome});
  ASSERT_GT(demo, 0);
  Window w = 0;
  ASSERT_TRUE(xsession::WaitFor([&] { return (w = xsession::FindWindowOf(display, demo)) != 0; }, 10000))
      << "the demo shows no window";

  // The X window is the part of the frame that the desktop does not draw.
  const int width = info.shownRect.right - info.shownRect.left, height = info.shownRect.bottom - info.shownRect.top;
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(display, w, &a));
  EXPECT_EQ(a.width, width);
  EXPECT_EQ(a.height, height);

  // Once the demo has painted and run its idle update, every probe shows on
  // the server what the headless surface holds.
  std::vector<Probe> probes = Probes();
  auto serverPixel = [&](POINT at) -> uint32_t {
    int x = at.x - info.shownRect.left, y = at.y - info.shownRect.top;
    XImage* img = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xFFFFFFFF;
    uint32_t p = static_cast<uint32_t>(XGetPixel(img, 0, 0) & 0xFFFFFF);
    XDestroyImage(img);
    return p;
  };
  auto allMatch = [&] {
    for (const Probe& p : probes)
      if (serverPixel(p.at) != (surface->Pixel(p.at.x, p.at.y) & 0xFFFFFF)) return false;
    return true;
  };
  EXPECT_TRUE(xsession::WaitFor(allMatch, 10000));
  for (const Probe& p : probes) ExpectProbe(p, serverPixel(p.at));

  // The desktop's close request ends the demo normally.
  xsession::RequestClose(display, w);
  int status = 0;
  ASSERT_TRUE(xsession::WaitExit(demo, 10000, &status));
  demo = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
