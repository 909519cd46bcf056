// A window program on a real X server (Xvfb): its window carries the
// desktop's properties, shows what it painted, receives keys typed with
// xdotool, and closes when the desktop asks; its windows stack as the
// program's z-order says and the active one gets the keys, with and without
// a window manager; it sends the server only what changed. Skipped when Xvfb
// or xdotool (or, for its test, openbox) is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "common/xsession/XSession.h"

namespace {

using xsession::Kill;
using xsession::Spawn;
using xsession::WaitExit;
using xsession::WaitFor;
using xsession::Which;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

class XvfbTest : public ::testing::Test {
 protected:
  void TearDown() override { Kill(probe); }
  // A server on a free display number, with openbox when asked for.
  bool StartSession(bool openbox) {
    std::string why;
    bool skip = false;
    if (session.Start(openbox, &why, &skip)) {
      display = session.X();
      return true;
    }
    if (skip) {
      skipped = true;
      return false;
    }
    ADD_FAILURE() << why;
    return false;
  }
  xsession::Session session;
  pid_t probe = -1;
  Display* display = nullptr;
  bool skipped = false;
};

TEST_F(XvfbTest, ProgramWindowShowsPaintsTakesKeysAndCloses) {
  std::string xdotool = Which("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed: the X11 display test is skipped";
  if (!StartSession(false)) {
    if (skipped) GTEST_SKIP() << "Xvfb is not installed";
    return;
  }
  const std::string name = session.Name();

  char dir[] = "/tmp/host-display-XXXXXX";
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp ? tmp : "/tmp") + "/host-display-XXXXXX";
  std::vector<char> templ(base.begin(), base.end());
  templ.push_back('\0');
  char* made = mkdtemp(templ.data());
  ASSERT_NE(made, nullptr) << dir;
  std::string log = std::string(made) + "/messages.txt";
  probe = Spawn({PROBE_PROGRAM, log}, {"DISPLAY=" + name, "HOST_DISPLAY=x11", "HOST_CONFIG_HOME=" + std::string(made)});
  ASSERT_GT(probe, 0);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("WM_PAINT") != std::string::npos; }, 10000)) << ReadFile(log);

  // The desktop finds the window by its title, and it has the standard properties.
  std::string found = Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " search --sync --name 'Probe window' 2>/dev/null");
  Window w = static_cast<Window>(std::strtoul(found.c_str(), nullptr, 10));
  ASSERT_NE(w, 0u) << "xdotool found no window";
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(display, w, &hint));
  EXPECT_STREQ(hint.res_name, "host_display_probe");
  XFree(hint.res_name);
  XFree(hint.res_class);
  Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False), type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data), Success);
  ASSERT_EQ(items, 1u);
  EXPECT_EQ(*reinterpret_cast<long*>(data), static_cast<long>(probe));
  XFree(data);
  Atom* protocols = nullptr;
  int count = 0;
  ASSERT_TRUE(XGetWMProtocols(display, w, &protocols, &count));
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  EXPECT_TRUE(std::find(protocols, protocols + count, deleteWindow) != protocols + count);
  XFree(protocols);

  // What the program painted is on the screen.
  unsigned long pixel = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        XImage* img = XGetImage(display, w, 10, 10, 1, 1, AllPlanes, ZPixmap);
        if (!img) return false;
        pixel = XGetPixel(img, 0, 0) & 0xFFFFFF;
        XDestroyImage(img);
        return pixel == 0x0080FF;
      },
      5000))
      << std::hex << pixel;

  // Keys typed by a user arrive as key and character messages.
  std::string id = std::to_string(w);
  Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " windowfocus --sync " + id + " 2>/dev/null");
  Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " type --delay 40 ab 2>/dev/null");
  Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " key --delay 40 shift+c 2>/dev/null");
  EXPECT_TRUE(WaitFor([&] { return ReadFile(log).find("WM_CHAR 67") != std::string::npos; }, 5000)) << ReadFile(log);
  std::string got = ReadFile(log);
  EXPECT_NE(got.find("WM_KEYDOWN 65"), std::string::npos);
  EXPECT_NE(got.find("WM_CHAR 97"), std::string::npos);
  EXPECT_NE(got.find("WM_CHAR 98"), std::string::npos);
  EXPECT_NE(got.find("WM_KEYDOWN 16"), std::string::npos);  // Shift
  EXPECT_LT(got.find("WM_CHAR 97"), got.find("WM_CHAR 98"));

  // A quick drag made while the program is held up waits at the server and
  // arrives in order: press, the moves with the button down, release (the
  // moves taken ahead of the press made it a click).
  kill(probe, SIGSTOP);
  Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " mousemove --window " + id + " 20 20 mousedown 1 mousemove --window " +
        id + " 60 20 mousemove --window " + id + " 90 20 mouseup 1 2>/dev/null");
  kill(probe, SIGCONT);
  EXPECT_TRUE(WaitFor([&] { return ReadFile(log).find("WM_LBUTTONUP") != std::string::npos; }, 5000)) << ReadFile(log);
  got = ReadFile(log);
  size_t down = got.find("WM_LBUTTONDOWN 20"), drag = got.find("WM_MOUSEMOVE_DRAG 90"), up = got.find("WM_LBUTTONUP 90");
  ASSERT_NE(down, std::string::npos) << got;
  ASSERT_NE(drag, std::string::npos) << got;
  ASSERT_NE(up, std::string::npos) << got;
  EXPECT_LT(down, drag);
  EXPECT_LT(drag, up);

  // Clicks keep the time the server gave them, however late the program
  // takes them: two clicks 700 ms apart made while it was held up are two
  // clicks, two 60 ms apart a double click.
  for (int delay : {700, 60}) {
    const size_t from = ReadFile(log).size();
    kill(probe, SIGSTOP);
    Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " mousemove --window " + id + " 30 30 click --repeat 2 --delay " +
          std::to_string(delay) + " 1 2>/dev/null");
    kill(probe, SIGCONT);
    auto ups = [&] {
      const std::string tail = ReadFile(log).substr(from);
      size_t n = 0;
      for (size_t at = tail.find("WM_LBUTTONUP 30"); at != std::string::npos; at = tail.find("WM_LBUTTONUP 30", at + 1)) ++n;
      return n;
    };
    EXPECT_TRUE(WaitFor([&] { return ups() >= 2; }, 5000)) << ReadFile(log).substr(from);
    const std::string tail = ReadFile(log).substr(from);
    EXPECT_EQ(tail.find("WM_LBUTTONDBLCLK 30") != std::string::npos, delay < 500) << delay << " ms apart: " << tail;
  }

  // A key let go while another program's window has the keyboard (its
  // release never reaches the program) is released when the window gets the
  // keyboard back, so that its next press is a fresh one.
  {
    Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 300, 100, 100, 0, 0, 0);
    XMapRaised(display, other);
    XSync(display, False);
    // A key still held when the window gets the keyboard back stays down.
    size_t from = ReadFile(log).size();
    Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " keydown q 2>/dev/null");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("WM_KEYDOWN 81", from) != std::string::npos; }, 5000));
    Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " windowfocus --sync " + std::to_string(other) + " 2>/dev/null");
    Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " windowfocus --sync " + id + " 2>/dev/null");
    ASSERT_TRUE(xsession::Settle(display, w));
    EXPECT_NE(ReadFile(log).find("WM_SETFOCUS", from), std::string::npos) << ReadFile(log).substr(from);
    EXPECT_EQ(ReadFile(log).find("WM_KEYUP 81", from), std::string::npos) << ReadFile(log).substr(from);
    Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " keyup q 2>/dev/null");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("WM_KEYUP 81", from) != std::string::npos; }, 5000));

    from = ReadFile(log).size();
    Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " keydown q 2>/dev/null");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("WM_KEYDOWN 81", from) != std::string::npos; }, 5000));
    // Each step a command of its own: a key command after a window command
    // of the same line would be sent to that window instead of typed.
    Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " windowfocus --sync " + std::to_string(other) + " 2>/dev/null");
    Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " keyup q 2>/dev/null");
    Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " windowfocus --sync " + id + " 2>/dev/null");
    ASSERT_TRUE(xsession::Settle(display, w));
    EXPECT_NE(ReadFile(log).find("WM_KEYUP 81", from), std::string::npos) << ReadFile(log).substr(from);
    XDestroyWindow(display, other);
    XSync(display, False);
  }

  // Settled, the program has handled what the server sent it before: the
  // slow key's work is done when the answer comes, without waiting more.
  Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " key --delay 40 s 2>/dev/null");
  ASSERT_TRUE(xsession::Settle(display, w));
  EXPECT_NE(ReadFile(log).find("SLOW_DONE"), std::string::npos) << ReadFile(log);

  // Work a key leaves to a timer due soon is done when the answer comes.
  Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " key t 2>/dev/null");
  ASSERT_TRUE(xsession::Settle(display, w));
  EXPECT_NE(ReadFile(log).find("TICK_DONE"), std::string::npos) << ReadFile(log);

  // The desktop's close request becomes SC_CLOSE and WM_CLOSE, and the program ends.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(deleteWindow);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, w, False, NoEventMask, &e);
  XFlush(display);
  int status = 0;
  ASSERT_TRUE(WaitExit(probe, 10000, &status)) << ReadFile(log);
  probe = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  got = ReadFile(log);
  size_t sc = got.find("WM_SYSCOMMAND 61536"), close = got.find("WM_CLOSE"), destroy = got.find("WM_DESTROY");
  ASSERT_NE(sc, std::string::npos) << got;
  ASSERT_NE(close, std::string::npos) << got;
  ASSERT_NE(destroy, std::string::npos) << got;
  EXPECT_LT(sc, close);
  EXPECT_LT(close, destroy);
  // Asked of a window that is gone, settling answers at once.
  EXPECT_TRUE(xsession::Settle(display, w, 1000));
  std::remove(log.c_str());
  rmdir(made);
}

// The server going away ends the program with its message and status 1,
// not with an abort from threads waiting on each other while it exits.
TEST(XvfbGone, AProgramWhoseServerEndsSaysSoAndEndsWithStatusOne) {
  auto session = std::make_unique<xsession::Session>();
  std::string why;
  bool skip = false;
  if (!session->Start(false, &why, &skip)) {
    if (skip) GTEST_SKIP() << why;
    FAIL() << why;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/host-display-XXXXXX";
  std::vector<char> templ(base.begin(), base.end());
  templ.push_back('\0');
  char* made = mkdtemp(templ.data());
  ASSERT_NE(made, nullptr);
  const std::string log = std::string(made) + "/messages.txt", err = std::string(made) + "/stderr.txt";
  pid_t probe = Spawn({PROBE_PROGRAM, log}, {"DISPLAY=" + session->Name(), "HOST_DISPLAY=x11", "HOST_CONFIG_HOME=" + std::string(made)},
                      err);
  ASSERT_GT(probe, 0);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("WM_PAINT") != std::string::npos; }, 10000)) << ReadFile(log);
  session.reset();
  int status = 0;
  const bool ended = WaitExit(probe, 10000, &status);
  if (!ended) Kill(probe);
  ASSERT_TRUE(ended) << "the program went on without its display";
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
  EXPECT_NE(ReadFile(err).find("the connection to the X display was lost"), std::string::npos) << ReadFile(err);
  std::remove(log.c_str());
  std::remove(err.c_str());
  rmdir(made);
}

std::string Name(Display* d, Window w) {
  char* name = nullptr;
  std::string r;
  if (XFetchName(d, w, &name) && name) r = name;
  if (name) XFree(name);
  return r;
}

std::vector<Window> Children(Display* d, Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<Window> r;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) r.assign(kids, kids + n);  // bottom to top
  if (kids) XFree(kids);
  return r;
}

// The client window with this title, anywhere in the tree (a window manager
// puts it in a frame of its own).
Window FindByName(Display* d, Window under, const std::string& title) {
  for (Window w : Children(d, under)) {
    if (Name(d, w) == title) return w;
    if (Window found = FindByName(d, w, title)) return found;
  }
  return 0;
}

// The child of the root that holds w (w itself, or a window manager's frame).
Window TopOf(Display* d, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

// Place in the root's stacking order (higher is nearer the top); -1: none.
int StackPlace(Display* d, Window client) {
  Window top = TopOf(d, client);
  std::vector<Window> order = Children(d, DefaultRootWindow(d));
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == top) return static_cast<int>(i);
  return -1;
}

// A shown override-redirect window of the process: its menu.
Window FindMenu(Display* d, pid_t pid) {
  Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  for (Window w : Children(d, DefaultRootWindow(d))) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || !a.override_redirect || a.map_state != IsViewable) continue;
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    bool ours = XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
                    Success &&
                items == 1 && *reinterpret_cast<long*>(data) == static_cast<long>(pid);
    if (data) XFree(data);
    if (ours) return w;
  }
  return 0;
}

unsigned long PixelAt(Display* d, Window w, int x, int y) {
  XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0xFFFFFFFF;
  unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The probe in its stacking mode on a bare server and under openbox.
class StackingTest : public XvfbTest, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    XvfbTest::TearDown();
    if (!log.empty()) std::remove(log.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }
  std::string X(const std::string& args) {
    return Shell("DISPLAY=" + name + " timeout 10 " + xdotool + " " + args + " 2>/dev/null");
  }
  bool LogHas(const std::string& line, int ms = 5000) {
    return WaitFor([&] { return ReadFile(log).find(line) != std::string::npos; }, ms);
  }
  // Whether the window the program activated last is `which` ("main", "owned").
  bool Activated(const std::string& which) {
    return WaitFor(
        [&] {
          std::string text = ReadFile(log);
          size_t at = text.rfind("WM_ACTIVATE");
          return at != std::string::npos && text.substr(at, text.find('\n', at) - at).ends_with(" " + which);
        },
        5000);
  }
  // Waits until the probe has repainted n more times (it goes on for a while).
  bool Repaints(int n) {
    const int from = Count(ReadFile(log), "REPAINT");
    return WaitFor([&] { return Count(ReadFile(log), "REPAINT") >= from + n; }, 5000);
  }
  std::string name, xdotool, log, dir;
};

TEST_P(StackingTest, LaterWindowsAndMenusStackAboveTheirOwnerAndTheActiveWindowGetsTheKeys) {
  bool withManager = GetParam();
  xdotool = Which("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
  if (!StartSession(withManager)) {
    if (skipped) GTEST_SKIP() << "Xvfb or openbox is not installed";
    return;
  }
  name = session.Name();
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp ? tmp : "/tmp") + "/host-stacking-XXXXXX";
  std::vector<char> templ(base.begin(), base.end());
  templ.push_back('\0');
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  dir = templ.data();
  log = dir + "/messages.txt";
  probe = Spawn({PROBE_PROGRAM, log, "stack"}, {"DISPLAY=" + name, "HOST_DISPLAY=x11", "HOST_CONFIG_HOME=" + dir});
  ASSERT_GT(probe, 0);
  ASSERT_TRUE(LogHas("OWNED_SHOWN", 10000)) << ReadFile(log);
  Window mainWin = 0, owned = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        mainWin = FindByName(display, DefaultRootWindow(display), "Probe window");
        owned = FindByName(display, DefaultRootWindow(display), "Probe owned");
        return mainWin && owned;
      },
      5000));

  // The activations of the start settle: the display does not hand the
  // program its own focus requests back (which activated the windows in
  // turn for ever). Counted over 30 repaints of the program, once it has
  // handled what came before.
  ASSERT_TRUE(xsession::Settle(display, mainWin));
  ASSERT_TRUE(Repaints(30));
  int activations = Count(ReadFile(log), "WM_ACTIVATE");
  ASSERT_TRUE(Repaints(30));
  EXPECT_EQ(Count(ReadFile(log), "WM_ACTIVATE"), activations) << ReadFile(log);

  // Shown later, the owned window is above its owner; the owner, active
  // again, has the keyboard.
  EXPECT_GT(StackPlace(display, owned), StackPlace(display, mainWin));
  Window focus = 0;
  int revert = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        XGetInputFocus(display, &focus, &revert);
        return focus == mainWin;
      },
      3000))
      << std::hex << focus << " main " << mainWin << " owned " << owned;
  X("key --delay 40 a");
  EXPECT_TRUE(LogHas("WM_KEYDOWN 65 main")) << ReadFile(log);

  // Another program's window comes on top; a click on the program's window
  // brings it back above, its owned window above it.
  Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 200, 100, 300, 250, 0, 0, 0x808080);
  XStoreName(display, other, "Other program");
  XMapRaised(display, other);
  XSync(display, False);
  ASSERT_TRUE(WaitFor([&] { return StackPlace(display, other) > StackPlace(display, owned); }, 3000));
  X("windowfocus --sync " + std::to_string(other));  // it takes the keyboard, as a program brought to the front does
  // A tip the program shows now, in the background, goes above that
  // program's window; the program's other windows stay behind it.
  ASSERT_TRUE(LogHas("TIP_SHOWN")) << ReadFile(log);
  Window tip = 0;
  ASSERT_TRUE(WaitFor([&] { return (tip = FindByName(display, DefaultRootWindow(display), "Probe tip")) != 0; }, 5000));
  EXPECT_TRUE(WaitFor(
      [&] {
        int o = StackPlace(display, other);
        return StackPlace(display, tip) > o && StackPlace(display, mainWin) < o && StackPlace(display, owned) < o;
      },
      3000))
      << StackPlace(display, tip) << " " << StackPlace(display, other) << " " << StackPlace(display, mainWin);
  X("mousemove --window " + std::to_string(mainWin) + " 40 150 click 1");
  EXPECT_TRUE(WaitFor(
      [&] {
        int o = StackPlace(display, other), m = StackPlace(display, mainWin), w = StackPlace(display, owned);
        return m > o && w > m;
      },
      3000))
      << StackPlace(display, other) << " " << StackPlace(display, mainWin) << " " << StackPlace(display, owned) << "\n"
      << ReadFile(log);
  EXPECT_TRUE(LogHas("TIP_HIDDEN")) << ReadFile(log);  // back in front
  XDestroyWindow(display, other);
  XSync(display, False);

  // A click activates a window and the keys follow it; the owned window
  // stays above its owner whichever is active.
  X("mousemove --window " + std::to_string(owned) + " 100 100 click 1");
  EXPECT_TRUE(Activated("owned")) << ReadFile(log);
  X("key --delay 40 b");
  EXPECT_TRUE(LogHas("WM_KEYDOWN 66 owned")) << ReadFile(log);
  EXPECT_GT(StackPlace(display, owned), StackPlace(display, mainWin));
  X("mousemove --window " + std::to_string(mainWin) + " 40 150 click 1");
  EXPECT_TRUE(Activated("main")) << ReadFile(log);
  X("key --delay 40 c");
  EXPECT_TRUE(LogHas("WM_KEYDOWN 67 main")) << ReadFile(log);
  ASSERT_TRUE(xsession::Settle(display, mainWin));
  EXPECT_GT(StackPlace(display, owned), StackPlace(display, mainWin));

  // A pop-up menu opens above every window of the program and takes the keys.
  X("key --delay 40 m");
  ASSERT_TRUE(LogHas("MENU_OPEN")) << ReadFile(log);
  Window menu = 0;
  ASSERT_TRUE(WaitFor([&] { return (menu = FindMenu(display, probe)) != 0; }, 5000));
  // Its owner brought to the top while it is open, the menu stays above.
  ASSERT_TRUE(LogHas("RAISED")) << ReadFile(log);
  EXPECT_TRUE(WaitFor([&] { return StackPlace(display, menu) > StackPlace(display, owned); }, 3000));
  EXPECT_GT(StackPlace(display, menu), StackPlace(display, owned));
  EXPECT_GT(StackPlace(display, menu), StackPlace(display, mainWin));
  X("key --delay 40 Escape");
  EXPECT_TRUE(LogHas("MENU_CLOSED")) << ReadFile(log);

  // A dialog activated before it was shown has the keyboard once shown.
  X("key --delay 40 d");
  ASSERT_TRUE(LogHas("DIALOG_SHOWN")) << ReadFile(log);
  Window dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = FindByName(display, DefaultRootWindow(display), "Probe dialog")) != 0; }, 5000));
  EXPECT_TRUE(WaitFor(
      [&] {
        XGetInputFocus(display, &focus, &revert);
        return focus == dialog;
      },
      3000));
  EXPECT_GT(StackPlace(display, dialog), StackPlace(display, mainWin));
  X("key --delay 40 x");
  EXPECT_TRUE(LogHas("WM_KEYDOWN 88 dialog")) << ReadFile(log);
  // Back to the main window for what follows.
  X("mousemove --window " + std::to_string(mainWin) + " 20 20 click 1");
  EXPECT_TRUE(Activated("main")) << ReadFile(log);

  // Repainting the same picture sends nothing: a mark drawn into the X
  // window by another client stays while the program repaints every 30 ms.
  // A new picture is sent.
  GC gc = XCreateGC(display, mainWin, 0, nullptr);
  XSetForeground(display, gc, 0xFF0000);
  XFillRectangle(display, mainWin, gc, 4, 4, 8, 8);
  XFreeGC(display, gc);
  XSync(display, False);
  ASSERT_TRUE(Repaints(20));
  ASSERT_TRUE(xsession::Settle(display, mainWin));
  EXPECT_EQ(PixelAt(display, mainWin, 6, 6), 0xFF0000u);
  // Keys the server still gives a window of the program that holds no
  // window active reach that window.
  X("key --delay 40 n");
  ASSERT_TRUE(LogHas("DEACTIVATED")) << ReadFile(log);
  X("key --delay 40 k");
  EXPECT_TRUE(LogHas("WM_KEYDOWN 75 main")) << ReadFile(log);
  X("key --delay 40 g");
  unsigned long pixel = 0;
  EXPECT_TRUE(WaitFor([&] { return (pixel = PixelAt(display, mainWin, 6, 6)) == 0x00A000u; }, 3000)) << std::hex << pixel;
}

INSTANTIATE_TEST_SUITE_P(Desktops, StackingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Openbox" : "Bare"; });

// A program that waits for its window to be on the screen, then stops
// itself: the server shows what it painted, though the program can present
// nothing more.
class OnScreenTest : public StackingTest {};

TEST_P(OnScreenTest, AWindowWaitedForIsOnTheScreenWithItsPicture) {
  if (!StartSession(GetParam())) {
    if (skipped) GTEST_SKIP() << "Xvfb or openbox is not installed";
    return;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp ? tmp : "/tmp") + "/host-onscreen-XXXXXX";
  std::vector<char> templ(base.begin(), base.end());
  templ.push_back('\0');
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  dir = templ.data();
  log = dir + "/messages.txt";
  // A busy window manager: it maps the window only a while after the
  // program asked (until the program stopped, a second at most).
  const pid_t manager = session.Manager();
  if (manager > 0) kill(manager, SIGSTOP);
  probe = Spawn({PROBE_PROGRAM, log, "held"}, {"DISPLAY=" + session.Name(), "HOST_DISPLAY=x11", "HOST_CONFIG_HOME=" + dir});
  int status = 0;
  auto stoppedOrEnded = [&] { return waitpid(probe, &status, WUNTRACED | WNOHANG) == probe; };
  bool waited = false;
  if (manager > 0) {
    waited = probe > 0 && WaitFor(stoppedOrEnded, 1000);
    kill(manager, SIGCONT);
  }
  ASSERT_GT(probe, 0);
  const bool stopped = (waited || WaitFor(stoppedOrEnded, 30000)) && WIFSTOPPED(status);
  // Read while the program is stopped.
  Window w = stopped ? FindByName(display, DefaultRootWindow(display), "Probe window") : 0;
  const unsigned long nearCorner = w ? PixelAt(display, w, 10, 10) : 0, inside = w ? PixelAt(display, w, 200, 150) : 0;
  kill(probe, SIGCONT);
  ASSERT_TRUE(stopped) << ReadFile(log);
  EXPECT_NE(ReadFile(log).find("ON_SCREEN 0"), std::string::npos) << ReadFile(log);
  EXPECT_EQ(ReadFile(log).find("NOT_ON_SCREEN"), std::string::npos);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(nearCorner, 0x0080FFu) << std::hex << nearCorner;
  EXPECT_EQ(inside, 0x0080FFu) << std::hex << inside;
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnScreenTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Openbox" : "Bare"; });

}  // namespace
