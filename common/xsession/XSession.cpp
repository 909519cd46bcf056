/*
 * Gives tests a private X server and the means to act on it as a user would: start programs, find
 * their windows, press keys, compare pixels. A Session starts Xvfb, connects to it and, when
 * asked, brings up openbox and waits until it frames windows; its destructor takes all of this
 * down. DialogUser runs a script on a thread of its own with its own connection, so a dialog can
 * be worked while the test's thread is held in that dialog's modal loop. Nearly all waiting goes
 * through WaitFor, and input counts as handled once Settle sees the program's answer. Windows may
 * vanish at any moment, so queries on them rely on the error handler that Session::Start installs.
 */
#include "common/xsession/XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace xsession {
namespace {

namespace fs = std::filesystem;

// Windows of the programs and of the window manager come and go while a
// test looks at the tree: their errors are no failures.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Gives 0 when the property is missing, has another type or is empty, so callers can treat 0 as
// "no window".
Window ReadWindowProperty(Display* display, Window w, Atom property) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  Window named = 0;
  if (XGetWindowProperty(display, w, property, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) ==
          Success &&
      data) {
    // Xlib hands out 32-bit property items as longs, 8 bytes each on 64-bit systems, hence the
    // cast to unsigned long and not to a 32-bit type.
    if (items == 1) named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return named;
}

// Whether the window carries the process's id and is viewable.
bool IsWindowOf(Display* display, Window w, pid_t pid, Atom pidAtom) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  bool mine = false;
  if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
          Success &&
      data) {
    XWindowAttributes a;
    // IsViewable also requires every ancestor to be mapped. The width test leaves out windows one
    // pixel wide.
    mine = items == 1 && *reinterpret_cast<long*>(data) == pid && XGetWindowAttributes(display, w, &a) &&
           a.map_state == IsViewable && a.width > 1;
    XFree(data);
  }
  return mine;
}

// Calls `visit` for every window below `start` (depth first) until it
// returns false.
bool Walk(Display* display, Window start, const std::function<bool(Window)>& visit) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  // A window that went away since its parent was listed counts as visited, so the walk goes on
  // with its siblings.
  if (!XQueryTree(display, start, &root, &parent, &children, &count)) return true;
  bool go = true;
  // The window itself comes before its children. A false from any depth ends the loop at each
  // level above it, and each level still frees its own list.
  for (unsigned i = 0; i < count && go; ++i) go = visit(children[i]) && Walk(display, children[i], visit);
  if (children) XFree(children);
  return go;
}

// mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy. A
// relative TMPDIR is passed over for /tmp; an empty result means that no folder was made.
std::string MakeHome() {
  const char* t = std::getenv("TMPDIR");
  std::string pattern = std::string(t && *t == '/' ? t : "/tmp") + "/xsession-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return ::mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

}  // namespace

// The first match in PATH order wins, as in a shell; empty when there is none.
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

// Asks every 20 ms and once more after the deadline, so a condition that came true during the last
// sleep still counts and `done` runs at least once even with ms = 0. The time `done` itself takes
// is not cut short.
bool WaitFor(const std::function<bool()>& done, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// args[0] must be a path, as posix_spawn does not search PATH. Entries of extraEnv have the form
// NAME=value and replace inherited ones of the same name. The result is -1 on failure; otherwise
// the caller has to reap the child with WaitExit or Kill.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool replaced = false;
    // The comparison takes in the '=': for "HOME=/a" the first five characters count, so
    // "HOMEDIR=/b" is kept.
    for (const std::string& x : extraEnv)
      if (v.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
    if (!replaced) env.push_back(v);
  }
  for (const std::string& x : extraEnv) env.push_back(x);
  // The pointers are taken only once env is complete, since a growing vector moves its strings and
  // would leave earlier pointers dangling.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The descriptor itself closes on exec, while its copies made as 1 and 2 stay open in the child.
  // Appending keeps what earlier programs wrote to the same log.
  int out = log.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                        : open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (out >= 0) close(out);
  return pid;
}

// A true result has also reaped the child: its pid must not be waited for or signalled after that.
bool WaitExit(pid_t pid, int ms, int* status) {
  return WaitFor([&] { return waitpid(pid, status, WNOHANG) == pid; }, ms);
}

// Values of 0 and below must stop here, because kill() would take them as process groups or as
// every process it may signal. A child gets 3 s to end after SIGTERM; after SIGKILL the wait has
// no limit, so no zombie is left.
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

// A hard link costs no copying but works only within one file system; elsewhere the program is
// copied. A file of that name already in the folder is returned as it is, without a look at
// whether it is the same program.
std::string PrivateProgram(const std::string& program, const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string to = folder + "/" + fs::path(program).filename().string();
  if (fs::exists(to, ec)) return to;
  fs::create_hard_link(program, to, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(program, to, ec);
    if (ec) return {};
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add, ec);
  }
  return to;
}

// The connection goes first, because Xlib ends the whole process when it finds its server gone.
// The home folder goes last, when the manager that uses it no longer runs.
Session::~Session() {
  if (display_) XCloseDisplay(display_);
  Kill(manager_);
  Kill(server_);
  if (!home_.empty()) {
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
}

// On false, *why holds the reason, and *skip is true only when a needed program is not installed,
// which lets a test tell that from a real failure. Whatever was started by then stays in the
// members for the destructor to end.
bool Session::Start(bool openbox, std::string* why, bool* skip, int width, int height) {
  *skip = false;
  const std::string xvfb = Which("Xvfb");
  const std::string manager = openbox ? Which("openbox") : std::string();
  if (xvfb.empty() || (openbox && manager.empty())) {
    *why = xvfb.empty() ? "Xvfb is not installed" : "openbox is not installed";
    *skip = true;
    return false;
  }
  // Made without close-on-exec, since the server has to inherit the writing end.
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe";
    return false;
  }
  // The server reports the number it took through the pipe.
  server_ = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                  {});
  // With our copy of the writing end closed, a server that dies early gives end of file in the
  // loop below instead of a wait of the full 15 s.
  close(fds[1]);
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // A read may bring only part of the number, so reading goes on to the newline. The 200 ms poll
  // lets the deadline be checked while nothing arrives.
  while (server_ > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    if (poll(&pfd, 1, 200) > 0) {
      char buf[16];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    *why = "Xvfb did not start";
    return false;
  }
  name_ = ":" + number;
  // A busy server refuses a connection now and then.
  WaitFor([&] { return (display_ = XOpenDisplay(name_.c_str())) != nullptr; }, 5000);
  if (!display_) {
    *why = "the server " + name_ + " takes no connection";
    return false;
  }
  // The handler holds for the whole process, so it also covers the connections DialogUser opens
  // later. Without it Xlib's default would end the test at the first window that vanished.
  XSetErrorHandler(IgnoreXErrors);
  home_ = MakeHome();
  if (!openbox) return true;
  // The system's own configuration, as a user would have it (an empty file
  // would be a syntax error that openbox shows in a window on the screen).
  manager_ = Spawn({manager, "--sm-disable"},
                   {"DISPLAY=" + name_, "HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/.config"});
  if (!WaitFor([&] { return ManagerRuns(display_); }, 15000)) {
    *why = "openbox did not start";
    return false;
  }
  // An announced manager need not handle new windows yet, so a real window is tried as well.
  if (!ManagerFramesWindows(display_, 10000)) {
    *why = "openbox frames no window";
    return false;
  }
  return true;
}

// The root's property must name a window whose own property names itself. A property left by a
// manager that has ended fails the second read, as its window is gone.
bool ManagerRuns(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window w = ReadWindowProperty(display, DefaultRootWindow(display), check);
  return w && ReadWindowProperty(display, w, check) == w;
}

// Maps a small probe window and waits up to 1 s for the manager to put it into a frame, then tries
// a new one until the time is over. With ms = 10000 that is at most about ten probes, and the last
// may run past the deadline.
bool ManagerFramesWindows(Display* display, int ms) {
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
          // An unframed top-level window has the root as its parent; framing moves it under a
          // window of the manager.
          return parent != 0 && parent != root;
        },
        1000);
    XDestroyWindow(display, probe);
    XSync(display, False);
  }
  return framed;
}

// The first match in Walk's order, or 0 when the process shows no window.
Window FindWindowOf(Display* display, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Window found = 0;
  Walk(display, DefaultRootWindow(display), [&](Window w) {
    if (IsWindowOf(display, w, pid, pidAtom)) found = w;
    return found == 0;
  });
  return found;
}

// Here the visitor never stops the walk, and matching windows nested in one another each count.
int WindowsOf(Display* display, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  int count = 0;
  Walk(display, DefaultRootWindow(display), [&](Window w) {
    count += IsWindowOf(display, w, pid, pidAtom);
    return true;
  });
  return count;
}

// Sends the window a token and waits until its HOST_SETTLED property holds the same one, so the
// program must take part in this exchange. A window that has gone counts as settled.
bool Settle(Display* display, Window window, int ms) {
  const Atom settle = XInternAtom(display, "HOST_SETTLE", False);
  const Atom settled = XInternAtom(display, "HOST_SETTLED", False);
  static long counter = 0;
  // The counter makes each call's token differ from the last, so an older answer still on the
  // window is not taken for the new one. Process 1000's first call gives 1000 * 4096 + 1 =
  // 4096001; the mask keeps the value positive in a 32-bit property.
  const long token = ((static_cast<long>(getpid()) << 12) + ++counter) & 0x3FFFFFFF;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = settle;
  e.xclient.format = 32;
  e.xclient.data.l[0] = token;
  XSendEvent(display, window, False, NoEventMask, &e);
  XSync(display, False);
  return WaitFor(
      [&] {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, window, &a)) return true;  // gone
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        bool answered = false;
        if (XGetWindowProperty(display, window, settled, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data) {
          answered = items == 1 && format == 32 && *reinterpret_cast<long*>(data) == token;
          XFree(data);
        }
        return answered;
      },
      ms);
}

// Tries again after any failure, unlike XdotoolLine; only a missing xdotool returns at once.
bool Xdotool(const std::string& displayName, const std::vector<std::string>& args) {
  const std::string tool = Which("xdotool");
  if (tool.empty()) return false;
  std::vector<std::string> all{tool};
  all.insert(all.end(), args.begin(), args.end());
  for (int attempt = 0; attempt < 20; ++attempt) {
    pid_t p = Spawn(all, {"DISPLAY=" + displayName});
    int status = 0;
    if (p > 0 && WaitExit(p, 10000, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (p > 0) Kill(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

namespace {

// The keys of a "key [options] KEY..." line; none for other commands.
std::string KeysOfKeyLine(const std::string& arguments) {
  // "key --delay 50 ctrl+s Return" gives " ctrl+s Return"; the leading space lets the result
  // follow "xdotool keyup" directly.
  std::istringstream in(arguments);
  std::string word, keys;
  if (!(in >> word) || word != "key") return "";
  while (in >> word) {
    // These options take a value, which would otherwise be read as a key.
    if (word == "--window" || word == "--delay" || word == "--repeat" || word == "--repeat-delay") {
      in >> word;
      continue;
    }
    if (word.rfind("--", 0) == 0) continue;
    keys += " " + word;
  }
  return keys;
}

}  // namespace

// The shell splits the line, so arguments with spaces or special characters must come already
// quoted.
bool XdotoolLine(const std::string& arguments) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    // The order of the redirections matters: errors go to the captured output first, then normal
    // output is dropped. The echo carries the exit status, which Capture does not return.
    const std::string error = Capture("xdotool " + arguments + " 2>&1 >/dev/null; echo \"status $?\"");
    // "status 0" has 8 characters and Capture has cut the newline; "status 10" ends in "tatus 10"
    // and does not match.
    if (error.size() >= 8 && error.compare(error.size() - 8, 8, "status 0") == 0) {
      // xdotool presses through the server while the window has the keyboard
      // and releases to the window itself once a key has moved the keyboard
      // elsewhere (a menu item that opens a dialog): the server would hold
      // the key down, and its next press would be lost. What it still holds
      // is let go; keys already up stay as they are.
      const std::string keys = KeysOfKeyLine(arguments);
      if (!keys.empty()) Capture("xdotool keyup" + keys + " 2>/dev/null");
      return true;
    }
    // Only a refused connection is worth another try.
    if (error.find("open display") == std::string::npos) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Blocks until the command closes its output. Empty stands both for no output and for a command
// that could not be started.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string FindWindowByTitle(const std::string& pattern, int ms) {
  std::string quoted;
  // A quote within single quotes has to close them, add an escaped quote and open them again: it's
  // becomes it'\''s.
  for (char c : pattern) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  std::string found;
  WaitFor([&] { return !(found = Capture("xdotool search --name '" + quoted + "' 2>/dev/null | head -1")).empty(); },
          ms);
  return found;
}

// False for a destroyed window as well as for an unmapped one, so waiting for false covers both
// ways a dialog closes.
bool WindowShown(Display* display, Window window) {
  XWindowAttributes a;
  return XGetWindowAttributes(display, window, &a) != 0 && a.map_state == IsViewable;
}

void Screenshot(const std::string& path) {
  if (Which("import").empty()) return;
  Capture("import -window root '" + path + "' >/dev/null 2>&1");
}

// The steps and the path are captured by value, since the script runs on after this call returns.
// The picture is taken before the last step, which may close the dialog. A failed step skips
// WaitClosed, which leaves a dialog still on the screen to be closed by Run.
void DialogUser::Start(const std::string& title, std::vector<std::string> steps, const std::string& shot) {
  Start(title, [steps, shot](DialogUser& user) {
    for (size_t i = 0; i < steps.size(); ++i) {
      if (i + 1 == steps.size() && !shot.empty()) Screenshot(shot);
      if (!user.Do(steps[i])) return;
    }
    user.WaitClosed();
  });
}

void DialogUser::Start(const std::string& title, std::function<void(DialogUser&)> script) {
  Run(title, {}, std::move(script));
}

// For a window whose id is already known: Run then neither searches for it, gives it the keyboard,
// nor closes it at the end.
void DialogUser::StartOn(const std::string& window, std::function<void(DialogUser&)> script) {
  Run({}, window, std::move(script));
}

void DialogUser::Run(const std::string& title, const std::string& known, std::function<void(DialogUser&)> script) {
  // The earlier script must end first: it uses the same members, and assigning to a std::thread
  // that is still joinable terminates the program.
  Join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    window_.clear();
  }
  closed_ = finished_ = false;
  thread_ = std::thread([this, title, known, script] {
    const char* name = std::getenv("DISPLAY");
    WaitFor([&] { return (display_ = XOpenDisplay(name)) != nullptr; }, 5000);
    if (!display_) {
      finished_ = true;
      return;
    }
    const std::string found = known.empty() ? FindWindowByTitle(title) : known;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      window_ = found;
    }
    // When no window was found the script does not run at all, yet finished_ is still set below.
    if (!found.empty()) {
      // The dialog shown and drawn, then it takes the keyboard.
      Settled();
      if (known.empty()) {
        XdotoolLine("windowfocus --sync " + found);
        Settled();
      }
      script(*this);
      // A dialog the script could not end would hold the program's modal
      // loop for ever: it is closed as the desktop's close button does, and
      // the test sees it did not close by itself.
      const ::Window w = std::strtoul(found.c_str(), nullptr, 10);
      // closed_ is set only by WaitClosed, so a script that never called it is judged by the
      // window itself.
      if (known.empty() && !closed_ && WindowShown(display_, w)) {
        std::fprintf(stderr, "xsession: the window \"%s\" stays after its user's steps: closed\n", title.c_str());
        RequestClose(display_, w);
      }
    }
    XCloseDisplay(display_);
    display_ = nullptr;
    // Set last, when the thread no longer uses its connection.
    finished_ = true;
  });
}

// A copy under the lock, as the script's thread sets the id while the test may be asking for it;
// empty until the window is found.
std::string DialogUser::Window() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return window_;
}

void DialogUser::Join() {
  if (thread_.joinable()) thread_.join();
}

bool DialogUser::Settled() {
  const std::string w = Window();
  if (!display_ || w.empty()) return false;
  if (Settle(display_, std::strtoul(w.c_str(), nullptr, 10))) return true;
  std::fprintf(stderr, "xsession: the program did not handle its input on window %s\n", w.c_str());
  return false;
}

// True only once the program has also handled the input, so the next step meets the dialog in its
// new state.
bool DialogUser::Do(const std::string& arguments) {
  // A key that closes the window has its release refused by the server
  // (the window is gone): done all the same.
  if (XdotoolLine(arguments) || !WindowShown(display_, std::strtoul(Window().c_str(), nullptr, 10))) return Settled();
  std::fprintf(stderr, "xsession: xdotool %s failed\n", arguments.c_str());
  return false;
}

bool DialogUser::WaitClosed() {
  // Inside this class plain Window names the method, so the X type needs the leading colons.
  const ::Window w = std::strtoul(Window().c_str(), nullptr, 10);
  closed_ = display_ && WaitFor([&] { return !WindowShown(display_, w); }, 10000);
  return closed_;
}

// Only asks: the program gets the message and decides itself whether to close.
void RequestClose(Display* display, Window window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  // The second value of a WM_PROTOCOLS message is its time.
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &e);
  XFlush(display);
}

// Pixels are stored row by row from the top, with the bits above the lower 24 cleared. On false
// the image is left as it was.
bool WindowImage(Display* display, Window window, Image* image) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a) || a.width <= 0 || a.height <= 0) return false;
  XImage* img = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                          AllPlanes, ZPixmap);
  if (!img) return false;
  image->width = a.width;
  image->height = a.height;
  image->pixels.resize(static_cast<size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      image->pixels[static_cast<size_t>(y) * a.width + x] = static_cast<uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
  XDestroyImage(img);
  return true;
}

// Takes only a binary PPM with a "# seq N" line right after the magic and a maximum of 255. A file
// cut short is refused too; by then dump->seq may already be changed, while the image is not.
bool ReadDump(const std::string& folder, Window window, Dump* dump) {
  std::ifstream in(folder + "/" + std::to_string(window) + ".ppm", std::ios::binary);
  std::string magic, hash, word;
  int width = 0, height = 0, maximum = 0;
  if (!(in >> magic) || magic != "P6") return false;
  if (!(in >> hash >> word >> dump->seq) || hash != "#" || word != "seq") return false;
  if (!(in >> width >> height >> maximum) || maximum != 255 || width <= 0 || height <= 0) return false;
  // Exactly one whitespace byte ends the header. Skipping more could swallow pixel bytes that have
  // a whitespace value.
  in.get();
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  if (in.gcount() != static_cast<std::streamsize>(rgb.size())) return false;
  dump->image.width = width;
  dump->image.height = height;
  dump->image.pixels.resize(static_cast<size_t>(width) * height);
  // Packed like WindowImage's pixels so the two compare directly: the bytes 18, 52, 86 give
  // 0x123456.
  for (size_t i = 0; i < dump->image.pixels.size(); ++i)
    dump->image.pixels[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  return true;
}

// Counts differing pixels, so 0 means equal; -1 means that the window could not be read or has
// another size, and callers must not take it for a count.
int Differences(Display* display, Window window, const Dump& dump) {
  Image shown;
  if (!WindowImage(display, window, &shown) || shown.width != dump.image.width ||
      shown.height != dump.image.height)
    return -1;
  int differ = 0;
  for (size_t i = 0; i < shown.pixels.size(); ++i) differ += shown.pixels[i] != dump.image.pixels[i];
  return differ;
}

}  // namespace xsession
