// A window program on a real X server (Xvfb): its window carries the
// desktop's properties, shows what it painted, receives keys typed with
// xdotool, and closes when the desktop asks. Skipped when Xvfb or xdotool
// is not installed.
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host/display/tests/XServerSupport.h"

namespace {

using xtest::Kill;
using xtest::Spawn;
using xtest::WaitExit;
using xtest::WaitFor;
using xtest::Which;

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
  void TearDown() override {
    if (display) XCloseDisplay(display);
    Kill(probe);
    Kill(server);
  }
  pid_t server = -1, probe = -1;
  Display* display = nullptr;
};

TEST_F(XvfbTest, ProgramWindowShowsPaintsTakesKeysAndCloses) {
  std::string xvfb = Which("Xvfb"), xdotool = Which("xdotool");
  if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed: the X11 display test is skipped";

  // A server on a free display number.
  std::string name = xtest::StartXvfb(xvfb, &server);
  ASSERT_FALSE(name.empty()) << "Xvfb did not start";
  display = XOpenDisplay(name.c_str());
  ASSERT_NE(display, nullptr);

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
  std::remove(log.c_str());
  rmdir(made);
}

}  // namespace
