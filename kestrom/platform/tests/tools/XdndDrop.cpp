// Drops files on an X window as a file manager does, through the X
// drag-and-drop protocol: xdnd-drop WINDOW X Y PATH... (WINDOW an X window
// id, X and Y in the window's coordinates). Exits 0 when the target
// finished the drop and accepted it, 1 otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

Display* dpy;
Window source, target;
Atom aware, enter, position, status, drop, finished, selection, copy, uriList;

// Every message to the target carries the source window in data.l[0], so the arguments fill l[1]
// to l[4]. With NoEventMask the event goes to the client that created the target window. The flush
// is needed because XSendEvent only queues the request.
void Send(Atom type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(source);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(dpy, target, False, NoEventMask, &e);
  XFlush(dpy);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: xdnd-drop WINDOW X Y PATH...\n");
    // A wrong call gives 2, which keeps it apart from a failed drop, which gives 1.
    return 2;
  }
  dpy = XOpenDisplay(nullptr);
  if (!dpy) return 1;
  // Base 0 takes the window id in decimal or, with a 0x prefix, in hexadecimal.
  target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  aware = XInternAtom(dpy, "XdndAware", False);
  enter = XInternAtom(dpy, "XdndEnter", False);
  position = XInternAtom(dpy, "XdndPosition", False);
  status = XInternAtom(dpy, "XdndStatus", False);
  drop = XInternAtom(dpy, "XdndDrop", False);
  finished = XInternAtom(dpy, "XdndFinished", False);
  selection = XInternAtom(dpy, "XdndSelection", False);
  copy = XInternAtom(dpy, "XdndActionCopy", False);
  uriList = XInternAtom(dpy, "text/uri-list", False);

  std::string uris;
  for (int i = 4; i < argc; ++i) uris += std::string("file://") + argv[i] + "\r\n";

  // This window is never mapped. It stands for the drag source and owns the selection, which must
  // be held before the target is told of the drag and can ask for the data.
  source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(dpy, source, PropertyChangeMask);
  XSetSelectionOwner(dpy, selection, source, CurrentTime);

  // The version the target speaks.
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long version = 5;
  // The call also succeeds when the property is missing, so data and count are tested too. Xlib
  // returns 32-bit items as longs, which is why the value is read as an Atom. A target that speaks
  // 4 lowers version to 4.
  if (XGetWindowProperty(dpy, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data && count) {
    version = std::min<long>(version, static_cast<long>(*reinterpret_cast<Atom*>(data)));
  }
  if (data) XFree(data);

  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(dpy, target, DefaultRootWindow(dpy), std::atoi(argv[2]), std::atoi(argv[3]), &rootX, &rootY,
                        &child);
  // The version goes in the top byte, so 5 gives 0x05000000. Bit 0 stays clear, which means that
  // the types offered, here one, are all in the message.
  Send(enter, version << 24, static_cast<long>(uriList), 0, 0);
  // The root position is packed as x in the high 16 bits and y in the low: 300, 200 gives
  // 19661000.
  Send(position, 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime, static_cast<long>(copy));

  bool dropped = false, accepted = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    // XNextEvent blocks on an empty queue, so it is called only while events are pending;
    // otherwise the ten-second limit could be missed.
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      // The drop may be sent only once the target has answered the position, and dropped keeps a
      // later status from sending it again.
      if (e.type == ClientMessage && e.xclient.message_type == status && !dropped) {
        if (!(e.xclient.data.l[1] & 1)) return 1;  // the target refuses
        Send(drop, 0, CurrentTime, 0, 0);
        dropped = true;
      } else if (e.type == SelectionRequest) {
        XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        // None tells the requestor that the conversion was refused. It is replaced only for the
        // URI list, after the data is on the requestor's window, so the target never hears of data
        // that is not there yet.
        reply.xselection.property = None;
        if (r.target == uriList) {
          XChangeProperty(dpy, r.requestor, r.property, uriList, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
          reply.xselection.property = r.property;
        }
        XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
        XFlush(dpy);
      } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
        accepted = (e.xclient.data.l[1] & 1) != 0;
        XCloseDisplay(dpy);
        return accepted ? 0 : 1;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XCloseDisplay(dpy);
  return 1;
}
