// What the end-to-end tests written in C++ share with the shell ones
// (xsession.sh): a private X server, bare or with openbox; programs run
// from a folder of their own; waits for what a step needs, with a deadline
// and never for a fixed time (a window shown, a file written, the program
// done with the input it was sent); xdotool; window images and the display's
// dumps of what a program drew.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Xlib's connection, without its header (whose macros would reach the
// code under test).
typedef struct _XDisplay Display;

namespace xsession {

// An X window id (Xlib's Window).
using Window = unsigned long;

// A tool on the PATH ("" when there is none).
std::string Which(const std::string& name);

// Polls `done` every 20 ms until it holds, `ms` at most.
bool WaitFor(const std::function<bool()>& done, int ms);

// Starts args[0] with the environment plus `extraEnv` ("NAME=value", which
// replace variables of the same name); its stdout and stderr go to `log`
// (appended), /dev/null when empty, so that a process left behind holds no
// pipe of the test runner open. -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& log = {});
// Waits for the child to end, `ms` at most; its status.
bool WaitExit(pid_t pid, int ms, int* status);
// SIGTERM, and SIGKILL when that does not end it within 3 s.
void Kill(pid_t pid);

// The program as a test runs it: a link (a copy across file systems) in
// `folder`, so that nothing beside it in the build tree (settings of an
// earlier run) reaches the test. Empty when it could not be made.
std::string PrivateProgram(const std::string& program, const std::string& folder);

// A private X server (Xvfb on a free display number) and, when asked for,
// openbox managing it; both end with the object.
class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // False with the reason when Xvfb (or openbox) is missing or did not
  // come up; `skip` tells whether that is a missing tool.
  bool Start(bool openbox, std::string* why, bool* skip, int width = 800, int height = 600);
  const std::string& Name() const { return name_; }  // ":N"
  Display* X() const { return display_; }
  // The window manager's process (-1 without one).
  pid_t Manager() const { return manager_; }
  // A folder of the session's own (HOME of the window manager; removed at the end).
  const std::string& Home() const { return home_; }

 private:
  pid_t server_ = -1, manager_ = -1;
  std::string name_, home_;
  Display* display_ = nullptr;
};

// Whether a window manager runs on the display: the root names a check
// window that names itself.
bool ManagerRuns(Display* display);
// Whether a window manager frames windows mapped now, waiting up to `ms`: a
// probe window is mapped (a new one each second) until one has a parent
// other than the root.
bool ManagerFramesWindows(Display* display, int ms);

// The viewable window of the process (inside a window manager's frame too);
// 0 when none shows.
Window FindWindowOf(Display* display, pid_t pid);
// How many viewable windows the process shows (its popups included).
int WindowsOf(Display* display, pid_t pid);

// Waits until the program that shows `window` has handled the input the
// server sent it so far and what it drew is on the server (see
// xsession.py settle); true then and when the window is gone.
bool Settle(Display* display, Window window, int ms = 10000);

// xdotool on the session's display, run again while a busy server refuses
// the connection; true when it succeeded.
bool Xdotool(const std::string& displayName, const std::vector<std::string>& args);

// xdotool with its arguments as one line for the shell ("key --window 12
// ctrl+a"), on $DISPLAY; run again while a busy server refuses the
// connection.
bool XdotoolLine(const std::string& arguments);
// What a command printed, without the final line break.
std::string Capture(const std::string& command);
// The first window (an X window id in decimal) whose title matches the
// extended regular expression, waiting up to `ms` for one to show; "" when
// none did.
std::string FindWindowByTitle(const std::string& pattern, int ms = 10000);
// Whether the window exists on the server and is shown.
bool WindowShown(Display* display, Window window);
// A screenshot of the whole screen of $DISPLAY into `path` (ImageMagick's
// import; nothing when it is missing).
void Screenshot(const std::string& path);

// A user answering a window of the program on a thread of its own, while
// the program's thread runs the window's modal loop: waits for a window
// whose title matches `title` (10 s), gives it the keyboard, and does each
// step (xdotool arguments, as for XdotoolLine) once the program has
// handled the one before; a screenshot goes to `shot` (a path; none when
// empty) before the last step. Then waits until the window is gone (10 s).
// A script of its own may be given instead of the steps.
class DialogUser {
 public:
  DialogUser() = default;
  ~DialogUser() { Join(); }
  DialogUser(const DialogUser&) = delete;
  DialogUser& operator=(const DialogUser&) = delete;

  void Start(const std::string& title, std::vector<std::string> steps, const std::string& shot = {});
  void Start(const std::string& title, std::function<void(DialogUser&)> script);
  // A script on a window that shows already (X window id): no looking for
  // it, no keyboard given.
  void StartOn(const std::string& window, std::function<void(DialogUser&)> script);
  void Join();
  // The dialog's window ("" when none showed) and whether it went away
  // (also while the user works).
  std::string Window() const;
  bool Closed() const { return closed_; }
  // Whether the user is through (its script ended, or no window showed).
  bool Finished() const { return finished_; }
  // Within a script: xdotool, then the program done with it.
  bool Do(const std::string& arguments);
  bool Settled();
  // Within a script: waits until the dialog is gone (10 s).
  bool WaitClosed();

 private:
  void Run(const std::string& title, const std::string& known, std::function<void(DialogUser&)> script);

  std::thread thread_;
  mutable std::mutex mutex_;
  std::string window_;
  std::atomic<bool> closed_{false}, finished_{false};
  Display* display_ = nullptr;
};

// Asks the window to close as the desktop's close button does.
void RequestClose(Display* display, Window window);

// Pixels 0xRRGGBB.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// What the server shows of the window (its whole area); false when it
// cannot be read.
bool WindowImage(Display* display, Window window, Image* image);

// The display's dump of a window as the program last presented it: with
// HOST_DISPLAY_DUMP naming a folder, "<folder>/<X window id>.ppm" holds the
// part of the window's surface the server shows, with a sequence number
// (see host/user/DisplayHook.h). False while there is none, or it is
// being replaced.
struct Dump {
  unsigned long seq = 0;
  Image image;
};
bool ReadDump(const std::string& folder, Window window, Dump* dump);
// How many pixels of the server's picture of the window differ from the
// dump (-1 when the sizes differ or the window cannot be read).
int Differences(Display* display, Window window, const Dump& dump);

}  // namespace xsession
