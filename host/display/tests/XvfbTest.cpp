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

extern char** environ;

namespace {

std::string Which(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string full = dir + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return {};
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int keepFd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool replaced = false;
    for (const std::string& x : extraEnv)
      if (v.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
    if (!replaced) env.push_back(v);
  }
  for (const std::string& x : extraEnv) env.push_back(x);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int devnull = open("/dev/null", O_WRONLY);
  if (devnull >= 0) posix_spawn_file_actions_adddup2(&actions, devnull, 2);
  (void)keepFd;
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (devnull >= 0) close(devnull);
  return pid;
}

bool WaitExit(pid_t pid, int ms, int* status) {
  return WaitFor([&] { return waitpid(pid, status, WNOHANG) == pid; }, ms);
}

void Kill(pid_t pid) {
  if (pid <= 0) return;
  int status;
  if (waitpid(pid, &status, WNOHANG) == pid) return;
  kill(pid, SIGTERM);
  if (!WaitExit(pid, 3000, &status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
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

  // A server on a free display number, which it reports through a pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  server = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                  "-noreset"},
                 {}, fds[1]);
  close(fds[1]);
  ASSERT_GT(server, 0);
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    if (poll(&pfd, 1, 200) > 0) {
      char buf[16];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  std::string name = ":" + number;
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
