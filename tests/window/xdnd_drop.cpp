// Drops files onto an X window as a file manager does, through the XDND protocol (version 5):
// enter, position, and once the window accepts, drop; the window then asks for the
// "text/uri-list" of the selection XdndSelection, which is answered with the files' URIs, and
// says it has finished. Exits 0 when the window finished having taken the drop, 1 otherwise.
//
//   xdnd_drop WINDOW_ID FILE...
//
// WINDOW_ID as xdotool prints it (decimal) or in hexadecimal with 0x.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr long kXdndVersion = 5;
constexpr auto kDeadline = std::chrono::seconds(30);

struct Drag {
  Display* display = nullptr;
  Window source = None, target = None;
  Atom selection = None, uriList = None;
};

Atom Intern(const Drag& drag, const char* name) { return XInternAtom(drag.display, name, False); }

void Send(const Drag& drag, const char* message, long l1, long l2, long l3 = None, long l4 = None) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = drag.display;
  event.xclient.window = drag.target;
  event.xclient.message_type = Intern(drag, message);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(drag.source);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(drag.display, drag.target, False, NoEventMask, &event);
  XFlush(drag.display);
}

// The file names as a URI list, percent-encoded but for unreserved characters and '/'.
std::string UriList(int count, char** files) {
  constexpr std::string_view kKept = "/-._~";
  std::string list;
  for (int i = 0; i < count; ++i) {
    list += "file://";
    for (const unsigned char c : std::string_view(files[i])) {
      if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
          kKept.find(char(c)) != std::string_view::npos) {
        list += char(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        list += escaped;
      }
    }
    list += "\r\n";
  }
  return list;
}

// A request for the selection: the list for "text/uri-list", nothing for another type.
void Answer(const Drag& drag, const XSelectionRequestEvent& request, const std::string& list) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = drag.display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  if (request.target == drag.uriList && request.property != None) {
    XChangeProperty(drag.display, request.requestor, request.property, drag.uriList, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(list.data()),
                    int(list.size()));
    reply.xselection.property = request.property;
  }
  XSendEvent(drag.display, request.requestor, False, NoEventMask, &reply);
  XFlush(drag.display);
}

// The next event; false once the deadline passed.
bool NextEvent(Display* display, XEvent& event, std::chrono::steady_clock::time_point deadline) {
  while (!XPending(display)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    poll(&ready, 1, 100);
  }
  XNextEvent(display, &event);
  return true;
}

// The XDND version the window takes; 0 when it takes no drops.
long AwareVersion(const Drag& drag) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* value = nullptr;
  long version = 0;
  if (XGetWindowProperty(drag.display, drag.target, Intern(drag, "XdndAware"), 0, 1, False, XA_ATOM,
                         &type, &format, &items, &left, &value) == Success &&
      items == 1)
    version = *reinterpret_cast<long*>(value);
  if (value) XFree(value);
  return version;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xdnd_drop WINDOW_ID FILE...\n");
    return 2;
  }
  Drag drag;
  drag.display = XOpenDisplay(nullptr);
  if (!drag.display) {
    std::fprintf(stderr, "xdnd_drop: cannot open the display\n");
    return 1;
  }
  drag.target = Window(std::strtoul(argv[1], nullptr, 0));
  const long version = std::min(AwareVersion(drag), kXdndVersion);
  if (version == 0) {
    std::fprintf(stderr, "xdnd_drop: window %s takes no drops (no XdndAware)\n", argv[1]);
    return 1;
  }
  const Window root = DefaultRootWindow(drag.display);
  drag.source = XCreateSimpleWindow(drag.display, root, 0, 0, 1, 1, 0, 0, 0);
  drag.selection = Intern(drag, "XdndSelection");
  drag.uriList = Intern(drag, "text/uri-list");
  XSetSelectionOwner(drag.display, drag.selection, drag.source, CurrentTime);
  const std::string list = UriList(argc - 2, argv + 2);

  // Over the middle of the window, in the root's coordinates.
  XWindowAttributes attributes{};
  XGetWindowAttributes(drag.display, drag.target, &attributes);
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(drag.display, drag.target, root, attributes.width / 2,
                        attributes.height / 2, &x, &y, &child);

  Send(drag, "XdndEnter", version << 24, long(drag.uriList));
  Send(drag, "XdndPosition", 0, (long(x) << 16) | (y & 0xFFFF), CurrentTime,
       long(Intern(drag, "XdndActionCopy")));
  const Atom status = Intern(drag, "XdndStatus"), finished = Intern(drag, "XdndFinished");
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  bool dropped = false;
  XEvent event{};
  while (NextEvent(drag.display, event, deadline)) {
    if (event.type == SelectionRequest) {
      Answer(drag, event.xselectionrequest, list);
    } else if (event.type == ClientMessage && event.xclient.message_type == status) {
      if (!(event.xclient.data.l[1] & 1)) {
        std::fprintf(stderr, "xdnd_drop: the window does not accept the drop\n");
        return 1;
      }
      if (!dropped) Send(drag, "XdndDrop", 0, CurrentTime);
      dropped = true;
    } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
      // Before version 5 the window does not say whether it took the drop.
      const bool taken = version < 5 || (event.xclient.data.l[1] & 1);
      if (!taken) std::fprintf(stderr, "xdnd_drop: the window finished without taking it\n");
      XCloseDisplay(drag.display);
      return taken ? 0 : 1;
    }
  }
  std::fprintf(stderr, "xdnd_drop: no answer from window %s in time\n", argv[1]);
  return 1;
}
