// A window built from an object list on an X server: the test program shows
// its fields under Xvfb, and what the server shows equals, pixel for pixel,
// what the window drew into its surface, before and after a user clicks a
// check box, types a value and opens a field's popup list; on a bare server and under openbox, whose
// frame holds the window. Skipped when Xvfb (or openbox) is not installed.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/display/tests/XServerSupport.h"

namespace {

using xtest::Kill;
using xtest::Spawn;
using xtest::WaitExit;
using xtest::WaitFor;
using xtest::Which;

// The surface the program wrote, with the part of it the server shows.
struct Dump {
  int width = 0, height = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  std::vector<unsigned char> rgb;
  uint32_t Pixel(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

bool ReadDump(const std::string& path, Dump* d) {
  std::ifstream in(path, std::ios::binary);
  std::string magic, hash, shown;
  if (!(in >> magic) || magic != "P6") return false;
  if (!(in >> hash >> shown >> d->left >> d->top >> d->right >> d->bottom >> d->width >> d->height)) return false;
  int maxval = 0;
  if (!(in >> maxval) || maxval != 255) return false;
  in.get();
  d->rgb.resize(static_cast<size_t>(d->width) * d->height * 3);
  in.read(reinterpret_cast<char*>(d->rgb.data()), static_cast<std::streamsize>(d->rgb.size()));
  return in.gcount() == static_cast<std::streamsize>(d->rgb.size());
}

// The viewable window of the program below start (a window manager puts it
// inside its frame).
Window FindWindowBelow(Display* display, Window start, pid_t pid, Atom pidAtom) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, start, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
      XWindowAttributes a;
      if (items == 1 && *reinterpret_cast<long*>(data) == pid && XGetWindowAttributes(display, children[i], &a) &&
          a.map_state == IsViewable && a.width > 1)
        found = children[i];
      XFree(data);
    }
    if (!found) found = FindWindowBelow(display, children[i], pid, pidAtom);
  }
  if (children) XFree(children);
  return found;
}

// Windows of the tree may go away while it is walked (the window manager's
// own): the test's error handler ignores their errors.
Window FindWindowOf(Display* display, pid_t pid) {
  return FindWindowBelow(display, DefaultRootWindow(display), pid, XInternAtom(display, "_NET_WM_PID", False));
}

// The viewable windows of the program (its popups included).
int CountWindowsOf(Display* display, Window start, pid_t pid, Atom pidAtom) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  int found = 0;
  if (!XQueryTree(display, start, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
      XWindowAttributes a;
      if (items == 1 && *reinterpret_cast<long*>(data) == pid && XGetWindowAttributes(display, children[i], &a) &&
          a.map_state == IsViewable && a.width > 1)
        ++found;
      XFree(data);
    }
    found += CountWindowsOf(display, children[i], pid, pidAtom);
  }
  if (children) XFree(children);
  return found;
}
int WindowsOf(Display* display, pid_t pid) {
  return CountWindowsOf(display, DefaultRootWindow(display), pid, XInternAtom(display, "_NET_WM_PID", False));
}

// A window manager runs on the display: the root names a check window that
// names itself.
bool ManagerRuns(Display* display) {
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  auto read = [&](Window w) -> Window {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    Window named = 0;
    if (XGetWindowProperty(display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      if (items == 1) named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return named;
  };
  const Window w = read(DefaultRootWindow(display));
  return w && read(w) == w;
}

// The parameter: whether openbox manages the windows.
class FieldWindowOnXTest : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override {
    if (display) XCloseDisplay(display);
    Kill(program);
    Kill(manager);
    Kill(server);
    if (!home.empty()) std::filesystem::remove_all(home);
  }

  // The pixels of the server's window that differ from the dump's shown part
  // (-1 when the sizes differ or nothing can be read).
  int Differences(Window w, const Dump& d) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, w, &a)) return -1;
    const int width = d.right - d.left, height = d.bottom - d.top;
    if (a.width != width || a.height != height) return -1;
    XImage* img = XGetImage(display, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!img) return -1;
    int differ = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if ((XGetPixel(img, x, y) & 0xFFFFFF) != d.Pixel(d.left + x, d.top + y)) ++differ;
    XDestroyImage(img);
    return differ;
  }

  // Waits until the server shows what the program last drew.
  bool ShowsTheDump(Window w, Dump* d) {
    return WaitFor([&] { return ReadDump(dumpPath, d) && Differences(w, *d) == 0; }, 10000);
  }

  void Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> all{xdotool};
    all.insert(all.end(), args.begin(), args.end());
    pid_t p = Spawn(all, {"DISPLAY=" + name});
    int status = 0;
    ASSERT_TRUE(WaitExit(p, 10000, &status));
  }

  pid_t server = -1, program = -1, manager = -1;
  Display* display = nullptr;
  std::string name, home, dumpPath, xdotool;
};

TEST_P(FieldWindowOnXTest, TheServerShowsWhatTheWindowDrew) {
  const std::string xvfb = Which("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  const std::string openbox = Which("openbox");
  if (GetParam() && openbox.empty()) GTEST_SKIP() << "openbox is not installed";
  name = xtest::StartXvfb(xvfb, &server);
  ASSERT_FALSE(name.empty()) << "Xvfb did not start";
  display = XOpenDisplay(name.c_str());
  ASSERT_NE(display, nullptr);
  XSetErrorHandler(xtest::IgnoreXErrors);
  home = host::test::MakeTempFolder("fieldwindow");
  if (GetParam()) {
    manager = Spawn({openbox, "--sm-disable", "--config-file", "/dev/null"}, {"DISPLAY=" + name, "HOME=" + home});
    ASSERT_TRUE(WaitFor([&] { return ManagerRuns(display); }, 15000)) << "openbox did not start";
    ASSERT_TRUE(xtest::ManagerFramesWindows(display, 10000)) << "openbox frames no window";
  }
  dumpPath = home + "/surface.ppm";
  program = Spawn({FIELD_WINDOW_PROGRAM}, {"DISPLAY=" + name, "HOST_DISPLAY=x11", "HOST_CONFIG_HOME=" + home,
                                           "FIELD_DEMO_DUMP=" + dumpPath});
  ASSERT_GT(program, 0);
  Window w = 0;
  ASSERT_TRUE(WaitFor([&] { return (w = FindWindowOf(display, program)) != 0; }, 10000)) << "no window shows";

  Dump first;
  ASSERT_TRUE(ShowsTheDump(w, &first)) << Differences(w, first) << " pixels differ";
  // The fields are drawn: ink in the check box, the value fields and the bars.
  int inked = 0;
  for (int y = first.top; y < first.bottom; ++y)
    for (int x = first.left; x < first.right; ++x) inked += first.Pixel(x, y) == 0x000000;
  EXPECT_GT(inked, 2000);

  xdotool = Which("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed: the input half is skipped";
  // A click on the check box and a typed volume.
  const std::string id = std::to_string(w);
  Xdotool({"mousemove", "--window", id, "18", "140", "click", "1"});
  Xdotool({"mousemove", "--window", id, "100", "38", "click", "1"});
  Xdotool({"type", "--window", id, "42"});
  Dump after;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!ReadDump(dumpPath, &after) || Differences(w, after) != 0) return false;
        // Both changes have reached the picture.
        int box = 0, volume = 0;
        for (int y = 134; y < 149; ++y)
          for (int x = 12; x < 27; ++x) box += after.Pixel(after.left + x, after.top + y) != first.Pixel(first.left + x, first.top + y);
        for (int y = 32; y < 46; ++y)
          for (int x = 90; x < 130; ++x)
            volume += after.Pixel(after.left + x, after.top + y) != first.Pixel(first.left + x, first.top + y);
        return box > 0 && volume > 0;
      },
      10000))
      << Differences(w, after) << " pixels differ";

  // A press on the mode field pops up its values over the field; Escape
  // closes the list again, and the window shows as drawn. (What the mouse
  // and keys choose in the list is the popup's own test.)
  Xdotool({"mousemove", "--window", id, "120", "99", "mousedown", "1"});
  EXPECT_TRUE(WaitFor([&] { return WindowsOf(display, program) >= 2; }, 10000)) << "no popup list shows";
  Xdotool({"mouseup", "1"});
  if (WindowsOf(display, program) >= 2) Xdotool({"key", "--window", id, "Escape"});
  EXPECT_TRUE(WaitFor([&] { return WindowsOf(display, program) == 1; }, 10000)) << "the popup list stays";
  Dump closed;
  EXPECT_TRUE(ShowsTheDump(w, &closed)) << Differences(w, closed) << " pixels differ";

  // The desktop's close request ends the program normally.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, w, False, NoEventMask, &e);
  XFlush(display);
  int status = 0;
  ASSERT_TRUE(WaitExit(program, 10000, &status));
  program = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FieldWindowOnXTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Openbox" : "Bare");
                         });

}  // namespace
