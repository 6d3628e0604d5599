// The test as an X11 drag-and-drop (XDND) source: drops one file onto the program's window
// the way a file manager does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

#include "e2e/x_session.h"

namespace {

// Plays the source side of one drag and drop over the test's own X connection. DropFile takes the
// selection, announces the drag with enter and position, and from then on is driven by the
// window's replies until one deadline shared by the whole exchange. The file's URI is handed over
// when a SelectionRequest comes, at whatever stage that is. The drop message goes out only after a
// status that accepts.
constexpr long XdndVersion = 5;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// file:///path with every byte outside the unreserved set percent-encoded.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  // Unsigned, because isalnum must not be given a negative value and %02X must print two digits: a
  // space becomes %20, the byte 0xC3 becomes %C3.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}

// Passing False creates a name the server does not know yet, so the order in which the two clients
// start does not matter.
struct Atoms {
  Atom aware, enter, position, status, drop, finished, leave, selection, actionCopy, uriList;
  explicit Atoms(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        leave(XInternAtom(d, "XdndLeave", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        actionCopy(XInternAtom(d, "XdndActionCopy", False)),
        uriList(XInternAtom(d, "text/uri-list", False)) {}
};

void SendMessage(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  // With an empty event mask the server delivers the event to the client that created the target
  // window, whatever that client has selected.
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

// The next event for the source window, answering the target's request for the data on
// the way; false on timeout.
bool NextEvent(Display* d, XEvent& e, int64_t deadline) {
  while (NowMs() < deadline) {
    // Xlib may already have read events off the socket into its queue, where poll would not see
    // them, so the queue is asked first.
    if (XPending(d) > 0) {
      XNextEvent(d, &e);
      return true;
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 20);
  }
  return false;
}

void AnswerSelectionRequest(Display* d, const XSelectionRequestEvent& request, const Atoms& atoms,
                            const std::string& data) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  // None tells the requestor that the conversion was refused. A reply goes out either way, and
  // names the property only once the data is stored in it.
  reply.xselection.property = None;
  if (request.target == atoms.uriList && request.property != None) {
    XChangeProperty(d, request.requestor, request.property, atoms.uriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    reply.xselection.property = request.property;
  }
  XSendEvent(d, request.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

}  // namespace

bool ProgramWindow::DropFile(const std::string& path, int mouseX, int mouseY, int timeoutMs) {
  Display* d = static_cast<Display*>(dpy_);
  const Atoms atoms(d);
  UpdateGeometry();
  int rootX = 0, rootY = 0;
  // The sprite's corner lies 8 pixels up and left of the drop point: corner (40, 45) drops at
  // frame pixel (48, 53).
  FramePointToRoot(mouseX + 8, mouseY + 8, rootX, rootY);
  // Never mapped: it exists to own the selection and to be the address for replies.
  const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, atoms.selection, source, CurrentTime);
  const std::string data = FileUri(path) + "\r\n";
  const int64_t deadline = NowMs() + timeoutMs;
  bool finished = false, accepted = false;

  // The version sits in the top byte. The clear lowest bit says that the types offered are all
  // listed in this message.
  SendMessage(d, window_, atoms.enter, static_cast<long>(source), XdndVersion << 24, static_cast<long>(atoms.uriList),
              None, None);
  // Root x goes in the upper 16 bits and y in the lower: (300, 200) is sent as 19661000.
  SendMessage(d, window_, atoms.position, static_cast<long>(source), 0, (long{rootX} << 16) | rootY, CurrentTime,
              static_cast<long>(atoms.actionCopy));
  // The stage lets a single status trigger the drop; repeated ones are ignored.
  enum { WaitStatus, WaitFinished } stage = WaitStatus;
  XEvent e;
  while (!finished && NextEvent(d, e, deadline)) {
    if (e.type == SelectionRequest) {
      AnswerSelectionRequest(d, e.xselectionrequest, atoms, data);
    } else if (e.type == ClientMessage && e.xclient.window == source) {
      if (e.xclient.message_type == atoms.status && stage == WaitStatus) {
        if ((e.xclient.data.l[1] & 1) == 0) break;  // the target does not take it
        SendMessage(d, window_, atoms.drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
        stage = WaitFinished;
      } else if (e.xclient.message_type == atoms.finished) {
        finished = true;
        accepted = (e.xclient.data.l[1] & 1) != 0;
      }
    }
  }
  // Reached after a refusal or a timeout, so that the target can forget the drag.
  if (!finished) SendMessage(d, window_, atoms.leave, static_cast<long>(source), 0, 0, 0, 0);
  // This also gives up the selection, so it has to wait until the exchange is over.
  XDestroyWindow(d, source);
  XFlush(d);
  return finished && accepted;
}
