#include "host/display/X11Display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "host/base/Config.h"
#include "host/base/Strings.h"
#include "host/display/Display.h"
#include "host/gdi/Surface.h"
#include "host/kernel/Time.h"
#include "host/user/Cursors.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "host/user/UserPrograms.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

// X's headers come last: they define short macros (None, Status, Bool).
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>

namespace host::display {
namespace {

// X errors of the calls that may fail (shared memory, focus) are noted, not fatal.
std::atomic<bool> gXError{false};
int OnXError(Display*, XErrorEvent*) {
  gXError = true;
  return 0;
}

// The server went away (it ended, or the connection broke). Xlib's own
// handler calls exit() on whichever thread saw it, and the program's static
// objects then wait for that very thread: the program ends with a message
// and status 1 instead, before anything waits on anything.
int OnXConnectionLost(Display*) {
  static const char text[] = "the connection to the X display was lost: the program ends\n";
  ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
  (void)ignored;
  _exit(1);
}

X11Display::Impl* gImpl = nullptr;
void OnDamage(host::gdi::Surface*);

// Code page 1252 text as ISO 8859-1 for STRING properties ('?' where 1252
// differs).
std::string ToLatin1(const std::string& ansi) {
  std::string r = ansi;
  for (char& c : r) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 && u < 0xA0) c = '?';
  }
  return r;
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

std::string PercentDecode(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      char hex[3] = {s[i + 1], s[i + 2], 0};
      char* end = nullptr;
      long v = std::strtol(hex, &end, 16);
      if (end == hex + 2) {
        r += static_cast<char>(v);
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

}  // namespace

struct X11Display::Impl {
  ::Display* dpy = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 24;
  Colormap colormap = 0;
  bool shm = false;
  int screenWidth = 1024, screenHeight = 768;

  std::thread thread;
  int pipe[2] = {-1, -1};
  std::atomic<bool> running{false};
  std::mutex mutex;
  std::deque<std::function<void()>> requests;

  struct Win {
    HWND hwnd = nullptr;
    Window xwin = 0;
    XImage* image = nullptr;
    XShmSegmentInfo shmInfo{};
    bool shmUsed = false;
    int width = 0, height = 0;
    RECT shown{};     // in window coordinates of the surface
    RECT geometry{};  // of the X window, screen coordinates
    bool mapped = false;
    // The server exposed the window since it was last mapped (it is on the
    // screen), and all of it was sent after that.
    bool exposed = false, onScreen = false;
    // A window manager has taken the window in (framed it, or told the
    // frame it gives it); until then an exposure may be undone by its
    // reparenting.
    bool managed = false;
    bool transient = false;   // override-redirect: menus, drop-down lists, tool tips
    bool ownerHinted = false;  // WM_TRANSIENT_FOR names the owner
    bool userTimeZero = false;  // _NET_WM_USER_TIME 0: shown without activation
    // What must be sent again whatever the image holds: the X window lost
    // it (exposed) or the image is new. Window coordinates of the surface.
    RECT stale{0, 0, 0, 0};
    // The places reported to the program since it last stood where the
    // window is: the program taking in one of the older ones is no move of
    // its own (telling it back would move the window there again).
    std::vector<RECT> reported;
  };
  std::map<HWND, Win> wins;
  std::map<Window, HWND> byX;

  Atom wmProtocols, wmDeleteWindow, netWmPid, netWmUserTime, netWmName, utf8String, clipboard, targets, text, hostClip, hostDnd;
  Atom netWmType, typeNormal, typeDialog, typeMenu, typeTooltip, typeCombo, motifHints;
  Atom netActiveWindow, netSupportingWmCheck, netSupported, netFrameExtents;
  Atom netWmState, netWmStateMaxVert, netWmStateMaxHorz;
  Atom xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop, xdndFinished, xdndSelection,
      xdndActionCopy, uriList;
  Atom hostSettle, hostSettled;
  Window utility = 0;

  // Settle requests: another client asked (a "HOST_SETTLE" client message to
  // one of our windows) to be told when the program has handled the input
  // the server sent before it. Each waits until every window thread has
  // drained its input; then what they drew is presented and the window's
  // "HOST_SETTLED" property is set to the request's number.
  // Per window thread: its input drained, then two of its timer messages
  // (the work it defers to its timers), then drained again.
  struct SettleThread {
    DWORD thread = 0;
    uint64_t drained = 0;  // the drain count to pass
    uint64_t timers = 0;   // the timer count to reach
    int phase = 0;         // 0 input, 1 timers, 2 after the timers, 3 done
    std::chrono::steady_clock::time_point timersFrom;  // phase 1 since
  };
  struct Settle {
    Window xwin = 0;
    long token = 0;
    std::vector<SettleThread> threads;
    std::chrono::steady_clock::time_point until;
  };
  std::vector<Settle> settles;

  std::string clipText;
  bool ownClip = false;
  std::mutex fetchMutex;
  std::mutex clipMutex;
  std::condition_variable clipCv;
  bool clipDone = false, clipOk = false, clipTriedString = false;
  std::string clipResult;

  HCURSOR cursor = nullptr;
  Cursor xcursor = 0;
  bool cursorHidden = false;

  HWND focusOut = nullptr;
  bool focusOutPending = false;
  // The keys pressed in our windows and not released yet, by key code.
  std::map<unsigned, InputEvent> keysDown;

  // A window manager stacks and focuses the windows it manages; without one
  // the display stacks its windows in the program's z-order itself.
  bool windowManager = false;
  bool wmActivates = false;  // it takes _NET_ACTIVE_WINDOW requests
  // The window the display last asked to focus, until its focus arrives:
  // focus changes the server reports meanwhile answer older requests and are
  // not the user's (taking them would activate the old window again).
  HWND focusWanted = nullptr;
  unsigned long focusSerial = 0;
  std::chrono::steady_clock::time_point focusWantedUntil{};
  bool focusReasserted = false;
  bool focusRequested = false;  // a request for focusWanted went out
  // A request a press overrode may still be answered until then.
  std::chrono::steady_clock::time_point requestAnsweredBy{};
  // Activations and stacking changes asked for since the last batch: only
  // the last activation of a batch goes to the server.
  HWND activatePending = nullptr;
  HWND activateOnShow = nullptr;  // activated while hidden: focused when shown
  bool reassertPending = false;
  bool restackPending = false;
  bool raisePending = false;
  HWND raiseWindow = nullptr;
  Time lastInputTime = CurrentTime;
  // The tick count less the server's time, at its smallest so far: input
  // keeps the time the server gave it (a double click is two presses close
  // in the user's time, however late the program takes them), on the tick
  // clock and never ahead of it.
  bool serverTimeKnown = false;
  DWORD serverTimeOffset = 0;  // modulo 2^32, as both clocks are
  DWORD MessageTimeOf(Time serverTime) {
    const DWORD now = GetTickCount();
    const DWORD t = static_cast<DWORD>(serverTime);
    const DWORD offset = now - t;
    if (!serverTimeKnown || static_cast<int32_t>(offset - serverTimeOffset) < 0) serverTimeOffset = offset;
    serverTimeKnown = true;
    const DWORD time = t + serverTimeOffset;
    // Never after now (a server clock running ahead of ours), nor 0 ("now").
    const DWORD shown = static_cast<int32_t>(now - time) < 0 ? now : time;
    return shown ? shown : 1;
  }

  Window dndSource = 0;
  POINT dndPoint{0, 0};
  HWND dndTarget = nullptr;

  void Wake() {
    if (pipe[1] < 0) return;
    char c = 1;
    ssize_t n = write(pipe[1], &c, 1);
    (void)n;
  }

  void Post(std::function<void()> f) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(std::move(f));
    }
    Wake();
  }

  Atom A(const char* name) { return XInternAtom(dpy, name, False); }

  void InitAtoms() {
    wmProtocols = A("WM_PROTOCOLS");
    wmDeleteWindow = A("WM_DELETE_WINDOW");
    netWmPid = A("_NET_WM_PID");
    netWmUserTime = A("_NET_WM_USER_TIME");
    netWmName = A("_NET_WM_NAME");
    utf8String = A("UTF8_STRING");
    clipboard = A("CLIPBOARD");
    targets = A("TARGETS");
    text = A("TEXT");
    hostClip = A("HOST_CLIPBOARD");
    hostDnd = A("HOST_DROP");
    netWmType = A("_NET_WM_WINDOW_TYPE");
    typeNormal = A("_NET_WM_WINDOW_TYPE_NORMAL");
    typeDialog = A("_NET_WM_WINDOW_TYPE_DIALOG");
    typeMenu = A("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    typeTooltip = A("_NET_WM_WINDOW_TYPE_TOOLTIP");
    typeCombo = A("_NET_WM_WINDOW_TYPE_COMBO");
    motifHints = A("_MOTIF_WM_HINTS");
    netActiveWindow = A("_NET_ACTIVE_WINDOW");
    netSupportingWmCheck = A("_NET_SUPPORTING_WM_CHECK");
    netFrameExtents = A("_NET_FRAME_EXTENTS");
    netWmState = A("_NET_WM_STATE");
    netWmStateMaxVert = A("_NET_WM_STATE_MAXIMIZED_VERT");
    netWmStateMaxHorz = A("_NET_WM_STATE_MAXIMIZED_HORZ");
    netSupported = A("_NET_SUPPORTED");
    xdndAware = A("XdndAware");
    xdndEnter = A("XdndEnter");
    xdndPosition = A("XdndPosition");
    xdndStatus = A("XdndStatus");
    xdndLeave = A("XdndLeave");
    xdndDrop = A("XdndDrop");
    xdndFinished = A("XdndFinished");
    xdndSelection = A("XdndSelection");
    xdndActionCopy = A("XdndActionCopy");
    uriList = A("text/uri-list");
    hostSettle = A("HOST_SETTLE");
    hostSettled = A("HOST_SETTLED");
  }

  // The threads of our shown windows, with their drain counts now.
  std::vector<SettleThread> WindowThreadCounts() {
    std::vector<SettleThread> counts;
    for (const auto& [hwnd, w] : wins) {
      if (!w.mapped) continue;
      const DWORD thread = host::WindowThread(hwnd);
      if (!thread || std::any_of(counts.begin(), counts.end(), [&](const auto& c) { return c.thread == thread; }))
        continue;
      SettleThread t;
      t.thread = thread;
      t.drained = host::user::InputDrainCount(thread);
      counts.push_back(t);
    }
    return counts;
  }

  // Moves a thread's settling on as far as it has come.
  static bool Advance(SettleThread& t) {
    using namespace host::user;
    const auto now = std::chrono::steady_clock::now();
    if (t.phase == 0 && InputDrainedSince(t.thread, t.drained)) {
      t.phase = 1;
      t.timers = TimerDispatchCount(t.thread) + 2;
      t.timersFrom = now;
    }
    // A thread in a loop of its own (a drag) takes no timer messages: 200 ms
    // without them end the wait for them.
    if (t.phase == 1 && (TimerDispatchCount(t.thread) >= t.timers || !TimerDueSoon(t.thread) ||
                         now - t.timersFrom > std::chrono::milliseconds(200))) {
      t.phase = 2;
      t.drained = InputDrainCount(t.thread);
    }
    if (t.phase == 2 && InputDrainedSince(t.thread, t.drained)) t.phase = 3;
    return t.phase == 3;
  }

  // The settle requests whose input every thread has handled (taken out);
  // a request nobody can wait for any more (30 s) is dropped.
  std::vector<Settle> TakeSettled() {
    std::vector<Settle> done;
    const auto now = std::chrono::steady_clock::now();
    for (auto it = settles.begin(); it != settles.end();) {
      bool drained = true;
      for (SettleThread& t : it->threads) drained = Advance(t) && drained;
      if (drained) done.push_back(*it);
      if (drained || now > it->until)
        it = settles.erase(it);
      else
        ++it;
    }
    return done;
  }

  void AnswerSettled(const std::vector<Settle>& done) {
    for (const Settle& st : done) {
      const long token = st.token;
      XChangeProperty(dpy, st.xwin, hostSettled, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&token), 1);
    }
  }

  // Reads what the server holds for us and turns it into input, then
  // presents what the windows drew (the display thread).
  void SyncNow() {
    XSync(dpy, False);
    while (running && XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      Handle(ev);
    }
    PresentAll();
    XSync(dpy, False);
  }

  // --- Images -----------------------------------------------------------

  void FreeImage(Win& w) {
    if (!w.image) return;
    if (w.shmUsed) {
      XShmDetach(dpy, &w.shmInfo);
      XSync(dpy, False);
      shmdt(w.shmInfo.shmaddr);
      w.image->data = nullptr;
    }
    XDestroyImage(w.image);
    w.image = nullptr;
    w.shmUsed = false;
  }

  void MakeImage(Win& w, int width, int height) {
    FreeImage(w);
    w.width = std::max(1, width);
    w.height = std::max(1, height);
    w.stale = RECT{w.shown.left, w.shown.top, w.shown.left + w.width, w.shown.top + w.height};
    if (shm) {
      XImage* img = XShmCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &w.shmInfo,
                                    static_cast<unsigned>(w.width), static_cast<unsigned>(w.height));
      if (img) {
        w.shmInfo.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * static_cast<size_t>(img->height),
                                 IPC_CREAT | 0600);
        if (w.shmInfo.shmid >= 0) {
          w.shmInfo.shmaddr = img->data = static_cast<char*>(shmat(w.shmInfo.shmid, nullptr, 0));
          w.shmInfo.readOnly = False;
          gXError = false;
          bool attached = w.shmInfo.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(dpy, &w.shmInfo);
          XSync(dpy, False);
          shmctl(w.shmInfo.shmid, IPC_RMID, nullptr);
          if (attached && !gXError) {
            w.image = img;
            w.shmUsed = true;
            return;
          }
          if (w.shmInfo.shmaddr != reinterpret_cast<char*>(-1)) shmdt(w.shmInfo.shmaddr);
        }
        img->data = nullptr;
        XDestroyImage(img);
      }
      shm = false;  // the server cannot share memory with us: plain images from now on
    }
    int bytes = 4 * w.width * w.height;
    char* data = static_cast<char*>(std::calloc(static_cast<size_t>(bytes), 1));
    w.image = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, data, static_cast<unsigned>(w.width),
                           static_cast<unsigned>(w.height), 32, 0);
    if (!w.image) std::free(data);
  }

  static int Shift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  }

  // Copies the part of `r` that differs from what the image holds into the
  // image and sends only that part; with `force` all of `r` (the X window
  // lost it). A window repainted with what it showed sends nothing.
  void Present(Win& w, host::gdi::Surface& s, RECT r, bool force) {
    if (!w.image || !w.mapped) return;
    RECT src{std::max(r.left, w.shown.left), std::max(r.top, w.shown.top), std::min(r.right, w.shown.right),
             std::min(r.bottom, w.shown.bottom)};
    src.right = std::min<LONG>(src.right, std::min<LONG>(s.width, w.shown.left + w.width));
    src.bottom = std::min<LONG>(src.bottom, std::min<LONG>(s.height, w.shown.top + w.height));
    if (src.left >= src.right || src.top >= src.bottom) return;
    int dx = src.left - w.shown.left, dy = src.top - w.shown.top;
    int cw = src.right - src.left, ch = src.bottom - src.top;
    XImage* img = w.image;
    bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 &&
                  img->blue_mask == 0xFF && img->byte_order == LSBFirst;
    // The changed box, relative to (dx, dy).
    int top = ch, bottom = 0, left = cw, right = 0;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      for (int y = 0; y < ch; ++y) {
        const BYTE* from = s.Row(src.top + y) + static_cast<size_t>(src.left) * 4;
        char* to = img->data + static_cast<size_t>(dy + y) * static_cast<size_t>(img->bytes_per_line) +
                   static_cast<size_t>(dx) * 4;
        if (direct) {
          int a = 0, b = cw;
          if (!force) {
            if (std::memcmp(to, from, static_cast<size_t>(cw) * 4) == 0) continue;
            while (a < b && std::memcmp(to + a * 4, from + a * 4, 4) == 0) ++a;
            while (b > a && std::memcmp(to + (b - 1) * 4, from + (b - 1) * 4, 4) == 0) --b;
          }
          std::memcpy(to + a * 4, from + a * 4, static_cast<size_t>(b - a) * 4);
          left = std::min(left, a);
          right = std::max(right, b);
        } else {
          int rs = Shift(img->red_mask), gs = Shift(img->green_mask), bs = Shift(img->blue_mask);
          for (int x = 0; x < cw; ++x) {
            unsigned long px = (static_cast<unsigned long>(from[x * 4 + 2]) << rs) |
                               (static_cast<unsigned long>(from[x * 4 + 1]) << gs) |
                               (static_cast<unsigned long>(from[x * 4 + 0]) << bs);
            XPutPixel(img, dx + x, dy + y, px);
          }
          left = 0;
          right = cw;
        }
        top = std::min(top, y);
        bottom = y + 1;
      }
    }
    if (top >= bottom || left >= right) return;
    GC gc = DefaultGC(dpy, screen);
    int x = dx + left, y = dy + top;
    unsigned pw = static_cast<unsigned>(right - left), ph = static_cast<unsigned>(bottom - top);
    if (w.shmUsed) {
      XShmPutImage(dpy, w.xwin, gc, img, x, y, x, y, pw, ph, False);
      // The image is shared with the server: it must have read it before
      // the next copy changes it.
      XSync(dpy, False);
    } else {
      XPutImage(dpy, w.xwin, gc, img, x, y, x, y, pw, ph);
    }
  }

  void PresentAll() {
    for (auto& [hwnd, w] : wins) {
      if (!w.mapped) continue;
      std::shared_ptr<host::gdi::Surface> s = host::user::WindowSurface(hwnd);
      if (!s) continue;
      RECT r{0, 0, 0, 0};
      bool damaged = s->TakeDamage(&r);
      if (!damaged && Empty(w.stale)) continue;
      // A window that changed size: its image follows.
      host::user::TopLevelInfo info;
      if (host::user::DescribeTopLevel(hwnd, &info)) {
        w.shown = info.shownRect;
        int width = w.shown.right - w.shown.left, height = w.shown.bottom - w.shown.top;
        if (width != w.width || height != w.height) MakeImage(w, width, height);
      }
      if (damaged) Present(w, *s, r, false);
      if (!Empty(w.stale)) {
        RECT stale = w.stale;
        w.stale = RECT{0, 0, 0, 0};
        Present(w, *s, stale, true);
      }
      if (w.exposed && w.image) w.onScreen = true;
      host::user::NotePresented(hwnd, static_cast<unsigned long>(w.xwin), w.shown);
    }
  }

  // --- Windows ----------------------------------------------------------

  RECT ScreenGeometry(const host::user::TopLevelInfo& info) {
    return RECT{info.windowRect.left + info.shownRect.left, info.windowRect.top + info.shownRect.top,
                info.windowRect.left + info.shownRect.right, info.windowRect.top + info.shownRect.bottom};
  }

  void SetTitle(Win& w, const std::string& title) {
    std::string utf8 = host::AnsiToUtf8(title);
    XChangeProperty(dpy, w.xwin, netWmName, utf8String, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    std::string latin = ToLatin1(title);
    XChangeProperty(dpy, w.xwin, XA_WM_NAME, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(latin.data()),
                    static_cast<int>(latin.size()));
  }

  void SetSizeHints(Win& w, const host::user::TopLevelInfo& info, const RECT& g) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    // Static gravity: a window manager puts the window itself (not its
    // frame) where the program asks, on the first map and on every move.
    hints->flags = USPosition | USSize | PWinGravity;
    hints->win_gravity = StaticGravity;
    hints->x = g.left;
    hints->y = g.top;
    hints->width = g.right - g.left;
    hints->height = g.bottom - g.top;
    if (!info.resizable) {
      hints->flags |= PMinSize | PMaxSize;
      hints->min_width = hints->max_width = hints->width;
      hints->min_height = hints->max_height = hints->height;
    }
    XSetWMNormalHints(dpy, w.xwin, hints);
    XFree(hints);
  }

  void Create(Win& w, const host::user::TopLevelInfo& info) {
    RECT g = ScreenGeometry(info);
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(dpy, screen);
    a.colormap = colormap;
    a.override_redirect = info.transient ? True : False;
    a.bit_gravity = NorthWestGravity;
    a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   ExposureMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    w.transient = info.transient;
    unsigned width = static_cast<unsigned>(std::max<LONG>(1, g.right - g.left));
    unsigned height = static_cast<unsigned>(std::max<LONG>(1, g.bottom - g.top));
    const RECT placed = g;
    w.xwin = XCreateWindow(dpy, root, placed.left, placed.top, width, height, 0, depth, InputOutput, visual,
                           CWBackPixel | CWColormap | CWOverrideRedirect | CWBitGravity | CWEventMask, &a);
    byX[w.xwin] = w.hwnd;
    w.geometry = g;
    w.shown = info.shownRect;
    // The desktop's standard properties: class, process, machine, title,
    // close protocol, owner, kind of window and drop support.
    std::string program = host::ProgramName();
    std::string klass = program;
    if (!klass.empty()) klass[0] = host::UpperChar(klass[0]);
    XClassHint* ch = XAllocClassHint();
    if (ch) {
      ch->res_name = program.data();
      ch->res_class = klass.data();
      XSetClassHint(dpy, w.xwin, ch);
      XFree(ch);
    }
    long pid = static_cast<long>(getpid());
    XChangeProperty(dpy, w.xwin, netWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    XChangeProperty(dpy, w.xwin, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));
    Atom protocols[] = {wmDeleteWindow};
    XSetWMProtocols(dpy, w.xwin, protocols, 1);
    SetTitle(w, info.title);
    XWMHints* wm = XAllocWMHints();
    if (wm) {
      wm->flags = InputHint | StateHint;
      wm->input = True;
      wm->initial_state = NormalState;
      XSetWMHints(dpy, w.xwin, wm);
      XFree(wm);
    }
    SetSizeHints(w, info, placed);
    HintOwner(w, info);
    Atom type = info.transient ? (info.className == "tooltips_class32" ? typeTooltip
                                  : host::EqualNoCase(info.className, "ComboLBox") ? typeCombo
                                                                                   : typeMenu)
                : info.dialog ? typeDialog
                              : typeNormal;
    XChangeProperty(dpy, w.xwin, netWmType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    if (!info.decorated && !info.transient) {
      long motif[5] = {2, 0, 0, 0, 0};  // decorations: none
      XChangeProperty(dpy, w.xwin, motifHints, motifHints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
    } else if (info.decorated && !info.transient) {
      // What the desktop may do to the window and which buttons its frame
      // shows: those of the window's own caption (a dialog or a message box
      // has no minimise or maximise button, a fixed size no resize frame).
      enum : long {
        kFunctions = 1, kDecorations = 2,
        kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32,
        kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32, kDecorMaximize = 64,
      };
      long functions = kFuncMove, decorations = kDecorBorder | kDecorTitle;
      if (info.resizable) {
        functions |= kFuncResize;
        decorations |= kDecorResize;
      }
      if (info.closeBox) {
        functions |= kFuncClose;
        decorations |= kDecorMenu;
      }
      if (info.minimizeBox) {
        functions |= kFuncMinimize;
        decorations |= kDecorMinimize;
      }
      if (info.maximizeBox && info.resizable) {
        functions |= kFuncMaximize;
        decorations |= kDecorMaximize;
      }
      long motif[5] = {kFunctions | kDecorations, functions, decorations, 0, 0};
      XChangeProperty(dpy, w.xwin, motifHints, motifHints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
    }
    long version = 5;
    XChangeProperty(dpy, w.xwin, xdndAware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
    if (xcursor) XDefineCursor(dpy, w.xwin, xcursor);
    MakeImage(w, static_cast<int>(width), static_cast<int>(height));
  }

  // WM_TRANSIENT_FOR: the window manager keeps an owned window above its
  // owner (once the owner has an X window of its own).
  void HintOwner(Win& w, const host::user::TopLevelInfo& info) {
    if (w.ownerHinted || w.transient || !info.owner) return;
    auto owner = wins.find(info.owner);
    if (owner == wins.end() || !owner->second.xwin) return;
    XSetTransientForHint(dpy, w.xwin, owner->second.xwin);
    w.ownerHinted = true;
  }

  void SetUserTimeZero(Win& w, bool zero) {
    if (zero == w.userTimeZero) return;
    w.userTimeZero = zero;
    if (zero) {
      long time = 0;
      XChangeProperty(dpy, w.xwin, netWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&time), 1);
    } else {
      XDeleteProperty(dpy, w.xwin, netWmUserTime);
    }
  }

  void Show(HWND hwnd) {
    host::user::TopLevelInfo info;
    if (!host::user::DescribeTopLevel(hwnd, &info) || !info.visible) return;
    Win& w = wins[hwnd];
    w.hwnd = hwnd;
    if (!w.xwin) {
      Create(w, info);
      if (!info.outline.empty()) Reshape(hwnd);
      // Windows it owns that came up before it (a start-up picture shown
      // before its frame) are kept above it from now on.
      for (auto& [owned, o] : wins) {
        host::user::TopLevelInfo oi;
        if (owned != hwnd && o.xwin && !o.ownerHinted && host::user::DescribeTopLevel(owned, &oi) && oi.owner == hwnd)
          HintOwner(o, oi);
      }
    } else {
      Move(hwnd);
    }
    HintOwner(w, info);
    if (!w.mapped) {
      // A window shown without activation asks the window manager not to
      // give it the keyboard when it appears (a user time of 0).
      if (!w.transient) SetUserTimeZero(w, info.shownInactive);
      XMapWindow(dpy, w.xwin);
      w.mapped = true;
      w.exposed = w.onScreen = false;
      w.stale = RECT{w.shown.left, w.shown.top, w.shown.left + w.width, w.shown.top + w.height};
    }
    if (activateOnShow == hwnd) activatePending = hwnd;
    // Shown where the program's z-order puts it.
    restackPending = true;
    if (OnTopOfItsKind(hwnd)) {
      raisePending = true;
      raiseWindow = hwnd;
    }
  }

  void StackingChanged(HWND hwnd) {
    restackPending = true;
    if (OnTopOfItsKind(hwnd)) {
      raisePending = true;
      raiseWindow = hwnd;
    }
  }

  void Hide(HWND hwnd) {
    auto it = wins.find(hwnd);
    if (it == wins.end() || !it->second.xwin) return;
    XUnmapWindow(dpy, it->second.xwin);
    it->second.mapped = false;
    it->second.exposed = it->second.onScreen = false;
    if (focusWanted == hwnd) focusWanted = nullptr;
  }

  // Whether the window manager holds the window maximized (its own menu or
  // button did it): it then keeps the size whatever the program asks.
  bool MaximizedByManager(const Win& w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool maximized = false;
    if (XGetWindowProperty(dpy, w.xwin, netWmState, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i)
        if (atoms[i] == netWmStateMaxVert || atoms[i] == netWmStateMaxHorz) maximized = true;
    }
    if (data) XFree(data);
    return maximized;
  }

  // Asks the window manager to let go of its maximized state.
  void EndManagerMaximize(const Win& w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w.xwin;
    e.xclient.message_type = netWmState;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 0;  // remove
    e.xclient.data.l[1] = static_cast<long>(netWmStateMaxVert);
    e.xclient.data.l[2] = static_cast<long>(netWmStateMaxHorz);
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }

  void Move(HWND hwnd) {
    auto it = wins.find(hwnd);
    host::user::TopLevelInfo info;
    if (it == wins.end() || !it->second.xwin || !host::user::DescribeTopLevel(hwnd, &info)) return;
    Win& w = it->second;
    RECT g = ScreenGeometry(info);
    w.shown = info.shownRect;
    if (EqualRect(&g, &w.geometry)) {
      w.reported.clear();
      return;
    }
    if (std::any_of(w.reported.begin(), w.reported.end(), [&](const RECT& r) { return EqualRect(&r, &g); })) return;
    w.reported.clear();
    bool sized = (g.right - g.left) != (w.geometry.right - w.geometry.left) || (g.bottom - g.top) != (w.geometry.bottom - w.geometry.top);
    w.geometry = g;
    // The size hints' static gravity puts the window itself there, inside
    // any frame a window manager gives it.
    const RECT placed = g;
    if (sized) SetSizeHints(w, info, placed);
    // A size the program sets itself ends a maximize of the window manager's.
    if (sized && windowManager && w.managed && !w.transient && MaximizedByManager(w)) EndManagerMaximize(w);
    XMoveResizeWindow(dpy, w.xwin, placed.left, placed.top,
                      static_cast<unsigned>(std::max<LONG>(1, g.right - g.left)),
                      static_cast<unsigned>(std::max<LONG>(1, g.bottom - g.top)));
    if (sized) MakeImage(w, g.right - g.left, g.bottom - g.top);
  }

  // The window's outline as its X shape (bounding and input): the
  // rectangles, or the whole window again.
  void Reshape(HWND hwnd) {
    auto it = wins.find(hwnd);
    host::user::TopLevelInfo info;
    if (it == wins.end() || !it->second.xwin || !host::user::DescribeTopLevel(hwnd, &info)) return;
    int event = 0, error = 0;
    if (!XShapeQueryExtension(dpy, &event, &error)) return;
    if (info.outline.empty()) {
      XShapeCombineMask(dpy, it->second.xwin, ShapeBounding, 0, 0, None, ShapeSet);
      return;
    }
    std::vector<XRectangle> rects;
    for (const RECT& r : info.outline)
      if (r.right > r.left && r.bottom > r.top)
        rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                   static_cast<unsigned short>(r.right - r.left),
                                   static_cast<unsigned short>(r.bottom - r.top)});
    XShapeCombineRectangles(dpy, it->second.xwin, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, Unsorted);
  }

  void Retitle(HWND hwnd) {
    auto it = wins.find(hwnd);
    host::user::TopLevelInfo info;
    if (it == wins.end() || !it->second.xwin || !host::user::DescribeTopLevel(hwnd, &info)) return;
    SetTitle(it->second, info.title);
  }

  void Destroy(HWND hwnd) {
    auto it = wins.find(hwnd);
    if (it == wins.end()) return;
    FreeImage(it->second);
    if (it->second.xwin) {
      byX.erase(it->second.xwin);
      XDestroyWindow(dpy, it->second.xwin);
    }
    wins.erase(it);
    if (focusWanted == hwnd) focusWanted = nullptr;
    if (activatePending == hwnd) activatePending = nullptr;
    if (activateOnShow == hwnd) activateOnShow = nullptr;
    if (raiseWindow == hwnd) raiseWindow = nullptr;
  }

  // --- Stacking and focus ---------------------------------------------

  // Whether a window manager runs (it names itself on the root window).
  void CheckWindowManager() {
    windowManager = wmActivates = false;
    Window check = 0;
    std::string data;
    Atom type = 0;
    if (ReadWindowProperty(root, netSupportingWmCheck, XA_WINDOW, &data, &type) && data.size() >= sizeof(long)) {
      check = static_cast<Window>(*reinterpret_cast<const unsigned long*>(data.data()));
      // The check window names itself: the property of a manager that ended does not.
      std::string self;
      if (ReadWindowProperty(check, netSupportingWmCheck, XA_WINDOW, &self, &type) && self.size() >= sizeof(long) &&
          static_cast<Window>(*reinterpret_cast<const unsigned long*>(self.data())) == check)
        windowManager = true;
    }
    if (!windowManager) return;
    std::string supported;
    if (ReadWindowProperty(root, netSupported, XA_ATOM, &supported, &type))
      for (size_t i = 0; i + sizeof(long) <= supported.size(); i += sizeof(long))
        if (static_cast<Atom>(*reinterpret_cast<const unsigned long*>(supported.data() + i)) == netActiveWindow)
          wmActivates = true;
  }

  // One 32-bit-format property (as the longs Xlib gives); false when missing.
  bool ReadWindowProperty(Window w, Atom property, Atom wanted, std::string* out, Atom* type) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 4096, False, wanted, type, &format, &items, &after, &bytes) != Success)
      return false;
    bool ok = bytes && format == 32 && items > 0;
    if (ok) out->assign(reinterpret_cast<char*>(bytes), items * sizeof(long));
    if (bytes) XFree(bytes);
    return ok;
  }

  // The program's shown windows in its z-order, the topmost first.
  std::vector<HWND> Stacking() {
    std::vector<HWND> order;
    for (HWND h : host::user::TopLevelStacking()) {
      auto it = wins.find(h);
      if (it != wins.end() && it->second.mapped && it->second.xwin) order.push_back(h);
    }
    return order;
  }

  // Whether the program put the window on top: above all its other visible
  // windows but its own owned ones (which go with it), or above all those
  // that are not topmost.
  bool OnTopOfItsKind(HWND hwnd) {
    host::user::TopLevelInfo info;
    if (!host::user::DescribeTopLevel(hwnd, &info)) return false;
    for (HWND h : host::user::TopLevelStacking()) {
      if (h == hwnd) return true;
      host::user::TopLevelInfo other;
      if (!host::user::DescribeTopLevel(h, &other) || !other.visible) continue;
      if (other.topmost && !info.topmost) continue;
      bool owned = false;
      host::user::TopLevelInfo up = other;
      for (int depth = 0; depth < 16 && up.owner && !owned; ++depth) {
        owned = up.owner == hwnd;
        if (!host::user::DescribeTopLevel(up.owner, &up)) break;
      }
      if (!owned) return false;
    }
    return false;
  }

  // Stacks the X windows as the program's z-order says. Without a window
  // manager the display does it all: the program's windows in its order,
  // its topmost ones (menus, tool tips) above every window, the others
  // raised above other programs' when one of them went on top. With one,
  // the manager stacks the windows it manages (owned windows above their
  // owners, through WM_TRANSIENT_FOR) and the display only asks it to raise
  // a window the program put on top.
  void Restack() {
    bool raise = raisePending;
    HWND raised = raiseWindow;
    restackPending = raisePending = false;
    raiseWindow = nullptr;
    std::vector<Window> topmost, others;
    bool raisedTopmost = false;
    for (HWND h : Stacking()) {
      host::user::TopLevelInfo info;
      bool top = host::user::DescribeTopLevel(h, &info) && info.topmost;
      (top ? topmost : others).push_back(wins[h].xwin);
      if (h == raised) raisedTopmost = top;
    }
    if (!windowManager) {
      if (raise && !raisedTopmost && !others.empty()) XRaiseWindow(dpy, others[0]);
      if (others.size() > 1) XRestackWindows(dpy, others.data(), static_cast<int>(others.size()));
      if (!topmost.empty()) XRaiseWindow(dpy, topmost[0]);
      if (topmost.size() > 1) XRestackWindows(dpy, topmost.data(), static_cast<int>(topmost.size()));
    } else if (raise && raised) {
      auto it = wins.find(raised);
      if (it != wins.end() && it->second.mapped && !it->second.transient) {
        // Its owner named again: a window manager that met the name before
        // it managed the owner keeps the window above the owner only now.
        host::user::TopLevelInfo info;
        auto owner = it->second.ownerHinted && host::user::DescribeTopLevel(raised, &info) ? wins.find(info.owner)
                                                                                            : wins.end();
        if (owner != wins.end() && owner->second.xwin) XSetTransientForHint(dpy, it->second.xwin, owner->second.xwin);
        XRaiseWindow(dpy, it->second.xwin);
      }
    }
  }

  // Gives the window the keyboard: through the window manager where one
  // takes activation requests, else directly.
  void Focus(HWND hwnd) {
    auto it = wins.find(hwnd);
    if (it == wins.end() || !it->second.xwin || !it->second.mapped) {
      activateOnShow = hwnd;
      return;
    }
    activateOnShow = nullptr;
    Win& w = it->second;
    Window current = 0;
    int revert = 0;
    XGetInputFocus(dpy, &current, &revert);
    auto now = std::chrono::steady_clock::now();
    // A request for another window may still be on its way to the window
    // manager: this one must follow it even if the focus is here now.
    bool outstanding = (focusWanted && focusWanted != hwnd && focusRequested && now < focusWantedUntil) ||
                       now < requestAnsweredBy;
    requestAnsweredBy = {};
    focusWanted = hwnd;
    focusSerial = NextRequest(dpy);
    focusWantedUntil = now + std::chrono::seconds(1);
    focusReasserted = false;
    focusRequested = false;
    // Already there: the window stays wanted a while, so that a window
    // manager focusing a window it has just mapped does not win.
    if (current == w.xwin && !outstanding) return;
    focusRequested = true;
    // The program activates it now: no longer a window that wants no keyboard.
    if (!w.transient) SetUserTimeZero(w, false);
    if (windowManager && wmActivates && !w.transient) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w.xwin;
      e.xclient.message_type = netActiveWindow;
      e.xclient.format = 32;
      e.xclient.data.l[0] = 1;  // from an application
      e.xclient.data.l[1] = static_cast<long>(lastInputTime);
      e.xclient.data.l[2] = byX.count(current) ? static_cast<long>(current) : 0;
      XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      return;
    }
    XWindowAttributes a;
    gXError = false;
    if (XGetWindowAttributes(dpy, w.xwin, &a) && a.map_state == IsViewable)
      XSetInputFocus(dpy, w.xwin, RevertToParent, CurrentTime);
    else
      focusWanted = nullptr;
  }

  // What a focus change the server reports is: the answer to a request
  // older than the display's last one (stale), the answer to the last one
  // (the program knows already: telling it again would activate the window
  // it may have left since), or news from the user or the window manager.
  // While the last request is on its way, other changes are taken as
  // stale; after a second they are news again.
  enum class FocusReport { Stale, Answer, News };
  FocusReport ClassifyFocus(HWND hwnd, unsigned long serial) {
    if (!focusWanted) return FocusReport::News;
    if (std::chrono::steady_clock::now() > focusWantedUntil) {
      focusWanted = nullptr;
      return FocusReport::News;
    }
    if (static_cast<long>(serial - focusSerial) < 0) return FocusReport::Stale;
    if (hwnd && hwnd == focusWanted) {
      focusWanted = nullptr;
      return FocusReport::Answer;
    }
    // Another window took the focus meanwhile (a window manager focusing a
    // window it mapped): the program's choice is asked for once more.
    if (hwnd && !focusReasserted) {
      focusReasserted = true;
      reassertPending = true;
    }
    return FocusReport::Stale;
  }

  // --- Cursors ----------------------------------------------------------

  unsigned FontCursor(int id) {
    switch (id) {
      case 32513: return XC_xterm;
      case 32514:
      case 32650: return XC_watch;
      case 32515: return XC_crosshair;
      case 32516: return XC_center_ptr;
      case 32640:
      case 32646: return XC_fleur;
      case 32642: return XC_bottom_right_corner;
      case 32643: return XC_bottom_left_corner;
      case 32644: return XC_sb_h_double_arrow;
      case 32645: return XC_sb_v_double_arrow;
      case 32648: return XC_X_cursor;
      case 32649: return XC_hand2;
      case 32651: return XC_question_arrow;
      default: return XC_left_ptr;
    }
  }

  Cursor MakeCursor(HCURSOR h) {
    host::user::CursorImage shape;
    if (!host::user::CursorShown()) {
      // An empty cursor: the pointer is hidden.
      static char empty[1] = {0};
      Pixmap p = XCreateBitmapFromData(dpy, root, empty, 1, 1);
      XColor black{};
      Cursor c = XCreatePixmapCursor(dpy, p, p, &black, &black, 0, 0);
      XFreePixmap(dpy, p);
      return c;
    }
    if (!h || !host::user::DescribeCursor(h, &shape)) return XCreateFontCursor(dpy, XC_left_ptr);
    if (shape.systemId || shape.andMask.empty()) return XCreateFontCursor(dpy, FontCursor(shape.systemId));
    // The platform's masks (most significant bit first, rows of 16 bits) as
    // X bitmaps (least significant bit first, rows of 8 bits).
    int w = shape.width, hgt = shape.height;
    int inStride = ((w + 15) / 16) * 2, outStride = (w + 7) / 8;
    std::vector<char> source(static_cast<size_t>(outStride * hgt), 0), mask(source.size(), 0);
    auto bit = [&](const std::vector<BYTE>& plane, int x, int y) {
      size_t i = static_cast<size_t>(y * inStride + x / 8);
      return i < plane.size() && (plane[i] & (0x80 >> (x % 8)));
    };
    for (int y = 0; y < hgt; ++y)
      for (int x = 0; x < w; ++x) {
        bool a = bit(shape.andMask, x, y), xr = bit(shape.xorMask, x, y);
        size_t i = static_cast<size_t>(y * outStride + x / 8);
        char b = static_cast<char>(1 << (x % 8));
        if (!(a && !xr)) mask[i] |= b;  // anything but "keep the screen" shows
        if (xr && !a) source[i] |= b;   // white; the rest black
      }
    Pixmap sp = XCreateBitmapFromData(dpy, root, source.data(), static_cast<unsigned>(w), static_cast<unsigned>(hgt));
    Pixmap mp = XCreateBitmapFromData(dpy, root, mask.data(), static_cast<unsigned>(w), static_cast<unsigned>(hgt));
    XColor white{}, black{};
    white.red = white.green = white.blue = 0xFFFF;
    white.flags = black.flags = DoRed | DoGreen | DoBlue;
    Cursor c = XCreatePixmapCursor(dpy, sp, mp, &white, &black, static_cast<unsigned>(shape.hotX), static_cast<unsigned>(shape.hotY));
    XFreePixmap(dpy, sp);
    XFreePixmap(dpy, mp);
    return c;
  }

  void ApplyCursor(HCURSOR h) {
    Cursor c = MakeCursor(h);
    for (auto& [hwnd, w] : wins)
      if (w.xwin) XDefineCursor(dpy, w.xwin, c);
    if (xcursor) XFreeCursor(dpy, xcursor);
    xcursor = c;
    cursor = h;
  }

  // --- Clipboard --------------------------------------------------------

  void FinishFetch(bool ok, std::string text) {
    std::lock_guard<std::mutex> lock(clipMutex);
    clipDone = true;
    clipOk = ok;
    clipResult = std::move(text);
    clipCv.notify_all();
  }

  void StartFetch() {
    Window owner = XGetSelectionOwner(dpy, clipboard);
    if (owner == 0 || owner == utility || ownClip) {
      FinishFetch(false, {});
      return;
    }
    clipTriedString = false;
    XConvertSelection(dpy, clipboard, utf8String, hostClip, utility, CurrentTime);
  }

  std::string ReadProperty(Window w, Atom property, Atom* type) {
    std::string data;
    long offset = 0;
    for (int guard = 0; guard < 1024; ++guard) {
      Atom actual;
      int format;
      unsigned long items = 0, after = 0;
      unsigned char* bytes = nullptr;
      if (XGetWindowProperty(dpy, w, property, offset, 65536, False, AnyPropertyType, &actual, &format, &items, &after,
                             &bytes) != Success)
        break;
      if (type) *type = actual;
      if (bytes) {
        data.append(reinterpret_cast<char*>(bytes), items * static_cast<unsigned long>(format / 8));
        XFree(bytes);
      }
      if (!after || data.size() > 16u * 1024u * 1024u) break;
      offset += static_cast<long>(items * static_cast<unsigned long>(format / 8) / 4);
    }
    XDeleteProperty(dpy, w, property);
    return data;
  }

  void OnSelectionNotify(const XSelectionEvent& e) {
    if (e.property == 0) {
      if (e.selection == clipboard && !clipTriedString) {
        clipTriedString = true;
        XConvertSelection(dpy, clipboard, XA_STRING, hostClip, utility, CurrentTime);
      } else if (e.selection == clipboard) {
        FinishFetch(false, {});
      }
      return;
    }
    if (e.property == hostClip) {
      Atom type = 0;
      std::string data = ReadProperty(utility, hostClip, &type);
      FinishFetch(true, type == utf8String ? host::Utf8ToAnsi(data) : data);
    } else if (e.property == hostDnd) {
      Atom type = 0;
      auto it = byX.find(e.requestor);
      std::string data = ReadProperty(e.requestor, hostDnd, &type);
      std::vector<std::string> files;
      size_t start = 0;
      while (start < data.size()) {
        size_t end = data.find_first_of("\r\n", start);
        std::string line = data.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind("file://", 0) == 0) {
          std::string path = line.substr(7);
          size_t slash = path.find('/');
          if (slash != std::string::npos) path = path.substr(slash);  // a host name before the path
          files.push_back(host::Utf8ToAnsi(PercentDecode(path)));
        }
        if (end == std::string::npos) break;
        start = end + 1;
      }
      if (!files.empty() && it != byX.end()) {
        InputEvent ev;
        ev.type = InputEvent::Type::Drop;
        ev.screen = dndPoint;
        ev.files = files;
        InjectInput(ev);
      }
      SendDnd(dndSource, xdndFinished, e.requestor, files.empty() ? 0 : 1, files.empty() ? 0 : static_cast<long>(xdndActionCopy));
      dndSource = 0;
    }
  }

  void OnSelectionRequest(const XSelectionRequestEvent& r) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = dpy;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = 0;
    Atom property = r.property ? r.property : r.target;
    if (r.selection == clipboard && ownClip) {
      if (r.target == targets) {
        Atom list[] = {targets, utf8String, XA_STRING, text};
        XChangeProperty(dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(list), 4);
        reply.property = property;
      } else if (r.target == utf8String || r.target == text) {
        std::string utf8 = host::AnsiToUtf8(clipText);
        XChangeProperty(dpy, r.requestor, property, utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        reply.property = property;
      } else if (r.target == XA_STRING) {
        std::string latin = ToLatin1(clipText);
        XChangeProperty(dpy, r.requestor, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin.data()), static_cast<int>(latin.size()));
        reply.property = property;
      }
    }
    XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
  }

  // --- Drag and drop ----------------------------------------------------

  void SendDnd(Window to, Atom type, Window from, long l1, long l2) {
    if (!to) return;
    XClientMessageEvent m{};
    m.type = ClientMessage;
    m.display = dpy;
    m.window = to;
    m.message_type = type;
    m.format = 32;
    m.data.l[0] = static_cast<long>(from);
    m.data.l[1] = l1;
    m.data.l[2] = 0;
    m.data.l[3] = 0;
    m.data.l[4] = l2;
    if (type == xdndFinished) m.data.l[2] = l2;
    XSendEvent(dpy, to, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
  }

  void OnClientMessage(const XClientMessageEvent& m) {
    auto it = byX.find(m.window);
    if (it == byX.end()) return;
    HWND hwnd = it->second;
    if (m.message_type == hostSettle) {
      // Everything the server sent before this has been turned into input.
      settles.push_back(Settle{m.window, m.data.l[0], WindowThreadCounts(),
                               std::chrono::steady_clock::now() + std::chrono::seconds(30)});
    } else if (m.message_type == wmProtocols && static_cast<Atom>(m.data.l[0]) == wmDeleteWindow) {
      InputEvent e;
      e.type = InputEvent::Type::Close;
      e.window = hwnd;
      InjectInput(e);
    } else if (m.message_type == xdndEnter) {
      dndSource = static_cast<Window>(m.data.l[0]);
    } else if (m.message_type == xdndPosition) {
      dndSource = static_cast<Window>(m.data.l[0]);
      dndPoint = POINT{static_cast<LONG>((m.data.l[2] >> 16) & 0xFFFF), static_cast<LONG>(m.data.l[2] & 0xFFFF)};
      // Accept anywhere; the window under the point decides when the files arrive.
      XClientMessageEvent s{};
      s.type = ClientMessage;
      s.display = dpy;
      s.window = dndSource;
      s.message_type = xdndStatus;
      s.format = 32;
      s.data.l[0] = static_cast<long>(m.window);
      s.data.l[1] = 1;
      s.data.l[4] = static_cast<long>(xdndActionCopy);
      XSendEvent(dpy, dndSource, False, NoEventMask, reinterpret_cast<XEvent*>(&s));
    } else if (m.message_type == xdndLeave) {
      dndSource = 0;
    } else if (m.message_type == xdndDrop) {
      dndSource = static_cast<Window>(m.data.l[0]);
      XConvertSelection(dpy, xdndSelection, uriList, hostDnd, m.window, static_cast<Time>(m.data.l[2]));
    }
  }

  // --- Events -----------------------------------------------------------

  bool KeyHeldByServer(unsigned keycode) {
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    return keycode < 256 && (keys[keycode / 8] & (1 << (keycode % 8)));
  }

  void OnKey(XKeyEvent& k, bool down) {
    char buf[16];
    KeySym sym = 0;
    int len = XLookupString(&k, buf, sizeof buf, &sym, nullptr);
    bool extended = false;
    int vk = VirtualKeyFromKeysym(sym, &extended);
    if (!vk) {
      KeySym base = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(k.keycode), 0, 0);
      vk = VirtualKeyFromKeysym(base, &extended);
    }
    if (!vk) return;
    if (!down && k.send_event && KeyHeldByServer(k.keycode)) {
      // A release another client sent while the server still holds the key
      // down: the key is held, and its repeats and real release follow.
      return;
    }
    if (down) {
      // The server gives a key to a window of ours while its program holds no
      // window active (a loss of focus it was told of came after the focus had
      // come back, and no new report follows): the window has the keyboard.
      auto it = byX.find(k.window);
      if (it != byX.end() && !host::user::ThreadActive(host::WindowThread(it->second))) {
        InputEvent f;
        f.type = InputEvent::Type::Focus;
        f.window = it->second;
        InjectInput(f);
      }
    }
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.vk = vk;
    e.extended = extended;
    unsigned code = k.keycode >= 8 ? k.keycode - 8 : 0;
    e.scan = code < 0x59 && !extended ? code : 0;
    e.ch = len == 1 ? static_cast<unsigned char>(buf[0]) : 0;
    if (down)
      keysDown[k.keycode] = e;
    else
      keysDown.erase(k.keycode);
    e.time = MessageTimeOf(k.time);
    InjectInput(e);
  }

  // Modifier keys already held when the display opens (a key held to choose
  // how the program starts) count as down from the start, as the keyboard
  // state of the system would have them. No key event is made of them; their
  // release comes as a key event, or, when no window of ours had the
  // keyboard then, when one gets it (ReleaseKeysLetGo).
  void TakeHeldModifiers() {
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    for (unsigned code = 8; code < 256; ++code) {
      if (!(keys[code / 8] & (1 << (code % 8)))) continue;
      bool extended = false;
      const int vk = VirtualKeyFromKeysym(XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(code), 0, 0), &extended);
      if (vk != VK_LSHIFT && vk != VK_RSHIFT && vk != VK_LCONTROL && vk != VK_RCONTROL && vk != VK_LMENU &&
          vk != VK_RMENU)
        continue;
      InputEvent e;
      e.type = InputEvent::Type::KeyDown;
      e.vk = vk;
      e.extended = extended;
      keysDown[code] = e;
      host::SetKeyState(vk, true);
    }
  }

  // Keys let go while no window of ours had the keyboard (a key whose press
  // closed its window, released over the desktop) sent us no release: they
  // would stay down, and their next press would count as a repeat. When one
  // of our windows gets the keyboard back, those the server no longer holds
  // are released.
  void ReleaseKeysLetGo() {
    if (keysDown.empty()) return;
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    for (auto it = keysDown.begin(); it != keysDown.end();) {
      const unsigned code = it->first;
      if (code < 256 && (keys[code / 8] & (1 << (code % 8)))) {
        ++it;
        continue;
      }
      InputEvent up = it->second;
      up.type = InputEvent::Type::KeyUp;
      up.ch = 0;
      up.time = 0;
      up.letGo = true;
      it = keysDown.erase(it);
      InjectInput(up);
    }
  }

  void OnConfigure(const XConfigureEvent& c) {
    auto it = byX.find(c.window);
    if (it == byX.end()) return;
    Win& w = wins[it->second];
    int x = c.x, y = c.y;
    if (!c.send_event) {
      Window child;
      XTranslateCoordinates(dpy, c.window, root, 0, 0, &x, &y, &child);
    }
    RECT g{x, y, x + c.width, y + c.height};
    if (EqualRect(&g, &w.geometry)) return;
    bool sized = c.width != w.width || c.height != w.height;
    w.geometry = g;
    if (sized) MakeImage(w, c.width, c.height);
    if (w.reported.size() >= 16) w.reported.erase(w.reported.begin());
    w.reported.push_back(g);
    InputEvent e;
    e.type = InputEvent::Type::Moved;
    e.window = w.hwnd;
    e.rect = g;
    InjectInput(e);
  }

  void Handle(XEvent& ev) {
    switch (ev.type) {
      case KeyPress:
      case KeyRelease:
        lastInputTime = ev.xkey.time;
        OnKey(ev.xkey, ev.type == KeyPress);
        break;
      case ButtonPress:
      case ButtonRelease: {
        lastInputTime = ev.xbutton.time;
        if (ev.type == ButtonPress && focusWanted) {
          // A press in another of our windows overrides the program's last
          // focus request: the focus the window manager then gives that
          // window is the user's choice, not a stale answer. A request sent
          // (a reassertion too) may still be answered after the press: the
          // program's activation of the pressed window must follow it.
          auto pressed = byX.find(ev.xbutton.window);
          if (pressed != byX.end() && pressed->second != focusWanted) {
            if (focusRequested) requestAnsweredBy = focusWantedUntil;
            focusWanted = nullptr;
            reassertPending = false;
          }
        }
        InputEvent e;
        e.time = MessageTimeOf(ev.xbutton.time);
        e.screen = POINT{ev.xbutton.x_root, ev.xbutton.y_root};
        unsigned b = ev.xbutton.button;
        if (b == Button4 || b == Button5) {
          if (ev.type == ButtonRelease) break;
          e.type = InputEvent::Type::Wheel;
          e.wheel = b == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
        } else if (b <= Button3) {
          e.type = ev.type == ButtonPress ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp;
          e.button = b == Button1 ? 0 : b == Button3 ? 1 : 2;
        } else {
          break;
        }
        InjectInput(e);
        break;
      }
      case MotionNotify: {
        // Only the last of a run of motions counts; a motion after a press or
        // a release stays behind it (taken ahead, a drag read as a click).
        while (XPending(dpy) > 0) {
          XEvent next;
          XPeekEvent(dpy, &next);
          if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window) break;
          XNextEvent(dpy, &ev);
        }
        InputEvent e;
        e.type = InputEvent::Type::MouseMove;
        e.screen = POINT{ev.xmotion.x_root, ev.xmotion.y_root};
        e.time = MessageTimeOf(ev.xmotion.time);
        InjectInput(e);
        break;
      }
      case FocusIn: {
        if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior) break;
        auto it = byX.find(ev.xfocus.window);
        if (it == byX.end()) break;
        FocusReport report = ClassifyFocus(it->second, ev.xfocus.serial);
        if (report != FocusReport::Stale) {
          focusOutPending = false;
          if (report == FocusReport::News) {
            InputEvent e;
            e.type = InputEvent::Type::Focus;
            e.window = it->second;
            InjectInput(e);
          }
        }
        // After the focus: the releases go to the window that has it.
        ReleaseKeysLetGo();
        break;
      }
      case FocusOut: {
        if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior) break;
        auto it = byX.find(ev.xfocus.window);
        if (it == byX.end() || ClassifyFocus(nullptr, ev.xfocus.serial) != FocusReport::News) break;
        // Decided after the events at hand: focus may move to another of ours.
        focusOutPending = true;
        focusOut = it->second;
        break;
      }
      case ConfigureNotify:
        OnConfigure(ev.xconfigure);
        break;
      case Expose: {
        // The server lost that part of the window: it is sent again as it is.
        auto it = byX.find(ev.xexpose.window);
        if (it == byX.end()) break;
        Win& w = wins[it->second];
        RECT r{w.shown.left + ev.xexpose.x, w.shown.top + ev.xexpose.y, w.shown.left + ev.xexpose.x + ev.xexpose.width,
               w.shown.top + ev.xexpose.y + ev.xexpose.height};
        w.stale = Union(w.stale, r);
        // The last of a series: the window is viewable (a window manager
        // maps its frame after it).
        if (w.mapped && ev.xexpose.count == 0 && (w.transient || !windowManager || w.managed)) w.exposed = true;
        break;
      }
      case UnmapNotify: {
        // Unmapped by us, or by a window manager that reparents it: shown
        // again only at its next exposure.
        auto it = byX.find(ev.xunmap.window);
        if (it != byX.end()) wins[it->second].exposed = wins[it->second].onScreen = false;
        break;
      }
      case ReparentNotify: {
        auto it = byX.find(ev.xreparent.window);
        if (it != byX.end()) Managed(wins[it->second], ev.xreparent.parent != root);
        break;
      }
      case PropertyNotify:
        if (ev.xproperty.window == root && ev.xproperty.atom == netSupportingWmCheck) CheckWindowManager();
        if (ev.xproperty.atom == netFrameExtents && ev.xproperty.state == PropertyNewValue) {
          auto it = byX.find(ev.xproperty.window);
          if (it != byX.end()) Managed(wins[it->second], true);
        }
        break;
      case ClientMessage:
        OnClientMessage(ev.xclient);
        break;
      case SelectionRequest:
        OnSelectionRequest(ev.xselectionrequest);
        break;
      case SelectionNotify:
        OnSelectionNotify(ev.xselection);
        break;
      case SelectionClear:
        if (ev.xselectionclear.selection == clipboard) ownClip = false;
        break;
      default:
        break;
    }
  }

  // A window manager took the window in (or gave it back). Already viewable
  // then, it counts as exposed: what it is sent from now on is seen.
  void Managed(Win& w, bool managed) {
    if (managed == w.managed) return;
    w.managed = managed;
    if (!managed || !w.mapped || w.exposed) return;
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, w.xwin, &a) && a.map_state == IsViewable) {
      w.exposed = true;
      w.stale = RECT{w.shown.left, w.shown.top, w.shown.left + w.width, w.shown.top + w.height};
    }
  }

  // Sleeps until the server or the program has something: no polling.
  void Run() {
    while (running) {
      if (!XPending(dpy)) {
        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {pipe[0], POLLIN, 0}};
        // Settle requests are looked at again every 10 ms until answered.
        poll(fds, 2, settles.empty() ? -1 : 10);
      }
      char drain[64];
      while (read(pipe[0], drain, sizeof drain) > 0) {
      }
      std::deque<std::function<void()>> todo;
      {
        std::lock_guard<std::mutex> lock(mutex);
        todo.swap(requests);
      }
      for (auto& f : todo) f();
      while (running && XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        Handle(ev);
      }
      if (restackPending) Restack();
      if (HWND a = activatePending) {
        activatePending = nullptr;
        Focus(a);
      } else if (reassertPending && focusWanted) {
        bool again = focusReasserted;
        Focus(focusWanted);
        focusReasserted = again;
      }
      reassertPending = false;
      if (focusOutPending) {
        focusOutPending = false;
        InputEvent e;
        e.type = InputEvent::Type::Unfocus;
        e.window = focusOut;
        InjectInput(e);
      }
      // Drained first: then the picture presented holds what was drawn. A
      // request the windows made meanwhile (a window shown) goes out first.
      bool asked = false;
      {
        std::lock_guard<std::mutex> lock(mutex);
        asked = !requests.empty();
      }
      const std::vector<Settle> settled = settles.empty() || asked ? std::vector<Settle>() : TakeSettled();
      PresentAll();
      AnswerSettled(settled);
      XFlush(dpy);
    }
  }
};

namespace {
void OnDamage(host::gdi::Surface*) {
  if (X11Display::Impl* impl = gImpl) impl->Wake();
}
}  // namespace

X11Display::X11Display() : impl_(std::make_unique<Impl>()) {}

X11Display::~X11Display() { Close(); }

bool X11Display::Open(const char* name) {
  XInitThreads();
  Impl& d = *impl_;
  // A busy server refuses connections now and then (a full listen queue);
  // those are tried again for a while. A server that is not there at all
  // fails at once.
  int error = 0;
  for (int attempt = 0; attempt < 40; ++attempt) {
    errno = 0;
    d.dpy = XOpenDisplay(name);
    error = errno;
    if (d.dpy || (error != EAGAIN && error != ECONNRESET && error != EINTR)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!d.dpy) {
    const char* shown = name ? name : std::getenv("DISPLAY");
    std::fprintf(stderr, "cannot open display %s (%s): the windows stay off screen\n", shown ? shown : "",
                 std::strerror(error));
    return false;
  }
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXConnectionLost);
  d.screen = DefaultScreen(d.dpy);
  d.root = RootWindow(d.dpy, d.screen);
  d.visual = DefaultVisual(d.dpy, d.screen);
  d.depth = DefaultDepth(d.dpy, d.screen);
  d.colormap = DefaultColormap(d.dpy, d.screen);
  d.screenWidth = DisplayWidth(d.dpy, d.screen);
  d.screenHeight = DisplayHeight(d.dpy, d.screen);
  d.shm = XShmQueryExtension(d.dpy) == True;
  d.InitAtoms();
  Bool supported = False;
  XkbSetDetectableAutoRepeat(d.dpy, True, &supported);
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  // The root's properties say when a window manager starts or ends.
  XSelectInput(d.dpy, d.root, PropertyChangeMask);
  d.CheckWindowManager();
  d.TakeHeldModifiers();
  d.utility = XCreateWindow(d.dpy, d.root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
  if (::pipe(d.pipe) != 0) {
    XCloseDisplay(d.dpy);
    d.dpy = nullptr;
    return false;
  }
  fcntl(d.pipe[0], F_SETFL, O_NONBLOCK);
  fcntl(d.pipe[1], F_SETFL, O_NONBLOCK);
  gImpl = &d;
  host::gdi::SetSurfaceDamageHook(OnDamage);
  d.running = true;
  d.thread = std::thread([&d] { d.Run(); });
  return true;
}

void X11Display::Close() {
  Impl& d = *impl_;
  if (!d.dpy) return;
  host::gdi::SetSurfaceDamageHook(nullptr);
  d.running = false;
  d.Wake();
  if (d.thread.joinable()) d.thread.join();
  gImpl = nullptr;
  for (auto& [hwnd, w] : d.wins) {
    d.FreeImage(w);
    if (w.xwin) XDestroyWindow(d.dpy, w.xwin);
  }
  d.wins.clear();
  d.byX.clear();
  XCloseDisplay(d.dpy);
  d.dpy = nullptr;
  close(d.pipe[0]);
  close(d.pipe[1]);
  d.pipe[0] = d.pipe[1] = -1;
  // A thread waiting for the desktop's clipboard gives up.
  d.FinishFetch(false, {});
}

void X11Display::WindowShown(HWND hwnd) {
  Impl* d = impl_.get();
  d->Post([d, hwnd] { d->Show(hwnd); });
}

void X11Display::WindowHidden(HWND hwnd) {
  Impl* d = impl_.get();
  d->Post([d, hwnd] { d->Hide(hwnd); });
}

void X11Display::WindowMoved(HWND hwnd) {
  Impl* d = impl_.get();
  d->Post([d, hwnd] { d->Move(hwnd); });
}

void X11Display::WindowOutlineChanged(HWND hwnd) {
  Impl* d = impl_.get();
  d->Post([d, hwnd] { d->Reshape(hwnd); });
}

void X11Display::WindowTextChanged(HWND hwnd) {
  Impl* d = impl_.get();
  d->Post([d, hwnd] { d->Retitle(hwnd); });
}

void X11Display::WindowDestroyed(HWND hwnd) {
  Impl* d = impl_.get();
  d->Post([d, hwnd] { d->Destroy(hwnd); });
}

void X11Display::WindowActivated(HWND hwnd) {
  Impl* d = impl_.get();
  d->Post([d, hwnd] { d->activatePending = hwnd; });
}

void X11Display::StackingChanged(HWND hwnd) {
  Impl* d = impl_.get();
  d->Post([d, hwnd] { d->StackingChanged(hwnd); });
}

void X11Display::CursorChanged(HCURSOR cursor) {
  Impl* d = impl_.get();
  d->Post([d, cursor] { d->ApplyCursor(cursor); });
}

void X11Display::ClipboardChanged(bool hasText, const std::string& ansiText) {
  Impl* d = impl_.get();
  d->Post([d, hasText, ansiText] {
    d->clipText = ansiText;
    if (hasText) {
      XSetSelectionOwner(d->dpy, d->clipboard, d->utility, CurrentTime);
      d->ownClip = XGetSelectionOwner(d->dpy, d->clipboard) == d->utility;
    } else if (d->ownClip) {
      XSetSelectionOwner(d->dpy, d->clipboard, 0, CurrentTime);
      d->ownClip = false;
    }
  });
}

bool X11Display::FetchClipboardText(std::string* ansiText) {
  Impl* d = impl_.get();
  if (!d->dpy || std::this_thread::get_id() == d->thread.get_id()) return false;
  std::lock_guard<std::mutex> one(d->fetchMutex);
  {
    std::lock_guard<std::mutex> lock(d->clipMutex);
    d->clipDone = false;
  }
  d->Post([d] { d->StartFetch(); });
  std::unique_lock<std::mutex> lock(d->clipMutex);
  if (!d->clipCv.wait_for(lock, std::chrono::seconds(1), [d] { return d->clipDone; })) return false;
  if (!d->clipOk) return false;
  if (ansiText) *ansiText = d->clipResult;
  return true;
}

namespace {
// Runs `ask` on the display thread and waits for it, `ms` at most, serving
// what other threads send to this one meanwhile, as a sender would. False
// when it did not run in time, or on the display thread itself.
bool AskDisplay(X11Display::Impl* d, std::function<bool()> ask, std::chrono::steady_clock::time_point until) {
  if (!d->dpy || std::this_thread::get_id() == d->thread.get_id()) return false;
  // 0 not yet, 1 false, 2 true.
  auto answer = std::make_shared<std::atomic<int>>(0);
  d->Post([ask = std::move(ask), answer] { *answer = ask() ? 2 : 1; });
  while (!*answer && std::chrono::steady_clock::now() < until) {
    host::user::ServePending();
    host::user::WaitForSentWork(5);
  }
  return *answer == 2;
}
}  // namespace

bool X11Display::Sync(int ms) {
  Impl* d = impl_.get();
  return AskDisplay(
      d,
      [d] {
        d->SyncNow();
        return true;
      },
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

bool X11Display::WaitOnScreen(HWND hwnd, int ms) {
  Impl* d = impl_.get();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  auto shown = [d, hwnd] {
    d->SyncNow();
    auto it = d->wins.find(hwnd);
    return it != d->wins.end() && it->second.onScreen;
  };
  while (!AskDisplay(d, shown, until)) {
    if (!d->dpy || std::chrono::steady_clock::now() >= until) return false;
    host::user::ServePending();
    host::user::WaitForSentWork(5);
  }
  return true;
}

bool X11Display::ScreenSize(int* width, int* height) {
  if (!impl_->dpy) return false;
  *width = impl_->screenWidth;
  *height = impl_->screenHeight;
  return true;
}

}  // namespace host::display
