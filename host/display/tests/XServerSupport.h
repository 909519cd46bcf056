// Helpers of the tests that run programs on a private X server: finding a
// tool on PATH, starting processes with extra environment, waiting for and
// ending them, starting Xvfb on a free display number and waiting until a
// window manager frames new windows.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace xtest {

inline std::string Which(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string full = dir + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return {};
}

inline bool WaitFor(const std::function<bool()>& done, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Starts args[0] with the environment plus `extraEnv` ("NAME=value", which
// replace variables of the same name); its stdout and stderr go to
// /dev/null, so that a process left behind by a test that died holds no
// pipe of the test runner open.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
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
  if (devnull >= 0) {
    posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (devnull >= 0) close(devnull);
  return pid;
}

inline bool WaitExit(pid_t pid, int ms, int* status) {
  return WaitFor([&] { return waitpid(pid, status, WNOHANG) == pid; }, ms);
}

// SIGTERM, and SIGKILL when that does not end it within 3 s.
inline void Kill(pid_t pid) {
  if (pid <= 0) return;
  int status;
  if (waitpid(pid, &status, WNOHANG) == pid) return;
  kill(pid, SIGTERM);
  if (!WaitExit(pid, 3000, &status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

// Starts Xvfb (800x600x24) on a free display number, which it reports
// through a pipe; the display name, "" when it did not come up.
inline std::string StartXvfb(const std::string& xvfb, pid_t* server) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  *server = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   "-noreset"},
                  {});
  close(fds[1]);
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (*server > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    if (poll(&pfd, 1, 200) > 0) {
      char buf[16];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  return number.empty() ? std::string() : ":" + number;
}

// An X error handler for tests that walk the window tree: windows of the
// programs and of the window manager come and go while the test looks.
inline int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Whether a window manager frames windows mapped now, waiting up to `ms`: a
// manager names itself on the root window before it has finished starting,
// and a window mapped in between may stay unmapped. A probe window is
// mapped and replaced by a new one each second until one has a parent other
// than the root.
inline bool ManagerFramesWindows(Display* display, int ms) {
  const Window root = DefaultRootWindow(display);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  bool framed = false;
  while (!framed && std::chrono::steady_clock::now() < until) {
    Window probe = XCreateSimpleWindow(display, root, 0, 0, 8, 8, 0, 0, 0);
    XMapWindow(display, probe);
    XSync(display, False);
    framed = WaitFor(
        [&] {
          Window r = 0, parent = 0, *children = nullptr;
          unsigned count = 0;
          if (!XQueryTree(display, probe, &r, &parent, &children, &count)) return false;
          if (children) XFree(children);
          return parent != 0 && parent != root;
        },
        1000);
    XDestroyWindow(display, probe);
    XSync(display, False);
  }
  return framed;
}

}  // namespace xtest
