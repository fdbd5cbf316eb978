#include "platform/x11/x11_window_list.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern "C" {
#include <xdo.h>
}

#include <algorithm>

#include "platform/text.h"
#include "platform/virtual_keys.h"

namespace pino {

namespace {

// Delay between typed characters, in microseconds.
constexpr useconds_t kTypeDelay = 12000;
constexpr useconds_t kRemapDelay = 100000;

// The key names X knows for the keys that type no character.
const char* KeysymNameOf(int vk) {
  static const char* const kFunctionKeys[] = {"F1", "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                              "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16"};
  if (vk >= 112 && vk <= 127) return kFunctionKeys[vk - 112];
  switch (vk) {
    case 3: return "Break";
    case 8: return "BackSpace";
    case 9: return "Tab";
    case 12: return "Clear";
    case 13: return "Return";
    case 20: return "Caps_Lock";
    case 25: return "Zenkaku_Hankaku";
    case 27: return "Escape";
    case 33: return "Prior";
    case 34: return "Next";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 44: return "Print";
    case 45: return "Insert";
    case 46: return "Delete";
    case 47: return "Help";
    case 144: return "Num_Lock";
    case 145: return "Scroll_Lock";
    default: return nullptr;
  }
}

}  // namespace

struct X11WindowList::Impl {
  xdo_t* xdo = nullptr;
  Display* dpy = nullptr;
  Window root = 0;
  bool shift = false, control = false, alt = false;

  Atom Intern(const char* name) { return XInternAtom(dpy, name, False); }

  // A property of the window as a list of 32-bit items (Window, CARDINAL).
  std::vector<unsigned long> Longs(Window w, const char* name, Atom type) {
    std::vector<unsigned long> out;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, Intern(name), 0, 65536, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data) {
      if (actual == type && format == 32) {
        const auto* items = reinterpret_cast<unsigned long*>(data);
        out.assign(items, items + count);
      }
      XFree(data);
    }
    return out;
  }

  std::string Title(Window w) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, Intern("_NET_WM_NAME"), 0, 1024, False, Intern("UTF8_STRING"), &actual, &format,
                           &count, &after, &data) == Success &&
        data) {
      if (format == 8) title.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    if (!title.empty()) return title;
    XTextProperty prop{};
    if (XGetWMName(dpy, w, &prop) && prop.value) {
      char** list = nullptr;
      int n = 0;
      if (Xutf8TextPropertyToTextList(dpy, &prop, &list, &n) >= Success && list) {
        if (n > 0 && list[0]) title = list[0];
        XFreeStringList(list);
      }
      XFree(prop.value);
    }
    return title;
  }

  // The top-level windows, the top of the stacking order first.
  std::vector<Window> TopLevels() {
    std::vector<unsigned long> clients = Longs(root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    std::vector<Window> out(clients.begin(), clients.end());
    if (out.empty()) {
      Window rootReturn = 0, parent = 0;
      Window* children = nullptr;
      unsigned int n = 0;
      if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &n) && children) {
        out.assign(children, children + n);
        XFree(children);
      }
    }
    std::reverse(out.begin(), out.end());
    return out;
  }

  // The top-level window holding w (w itself when it is one).
  Window TopLevelOf(Window w) {
    while (w && w != root) {
      Window rootReturn = 0, parent = 0;
      Window* children = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(dpy, w, &rootReturn, &parent, &children, &n)) return 0;
      if (children) XFree(children);
      if (parent == root) return w;
      w = parent;
    }
    return 0;
  }

  void Type(const std::string& utf8) {
    // A character outside the keyboard map is typed on a key xdo maps to
    // it for the moment; the program must have read the new map before
    // the key comes, so those characters go slower.
    const bool mapped = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    xdo_enter_text_window(xdo, CURRENTWINDOW, utf8.c_str(), mapped ? kTypeDelay : kRemapDelay);
  }
  void Sequence(const std::string& keys) { xdo_send_keysequence_window(xdo, CURRENTWINDOW, keys.c_str(), kTypeDelay); }
};

std::unique_ptr<X11WindowList> X11WindowList::Open(const std::string& display) {
  auto impl = std::make_unique<Impl>();
  impl->xdo = xdo_new(display.empty() ? nullptr : display.c_str());
  if (!impl->xdo || !impl->xdo->xdpy) {
    if (impl->xdo) xdo_free(impl->xdo);
    return nullptr;
  }
  impl->dpy = impl->xdo->xdpy;
  impl->root = DefaultRootWindow(impl->dpy);
  return std::unique_ptr<X11WindowList>(new X11WindowList(std::move(impl)));
}

X11WindowList::X11WindowList(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11WindowList::~X11WindowList() { xdo_free(impl_->xdo); }

std::vector<TTopWindow> X11WindowList::VisibleWindows() {
  std::vector<TTopWindow> list;
  for (Window w : impl_->TopLevels()) {
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(impl_->dpy, w, &attrs) || attrs.map_state != IsViewable) continue;
    const std::string title = impl_->Title(w);
    if (title.empty()) continue;
    TTopWindow entry;
    entry.id = w;
    entry.title = platform::Utf8ToCp932(title);
    XClassHint hint{};
    if (XGetClassHint(impl_->dpy, w, &hint)) {
      if (hint.res_class) entry.className = hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    const std::vector<unsigned long> pid = impl_->Longs(w, "_NET_WM_PID", XA_CARDINAL);
    if (!pid.empty()) entry.processId = static_cast<long>(pid[0]);
    list.push_back(std::move(entry));
  }
  return list;
}

bool X11WindowList::RaiseWindow(uint64_t id) {
  Display* dpy = impl_->dpy;
  const Window w = static_cast<Window>(id);
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(dpy, w, &attrs)) return false;
  if (!impl_->Longs(impl_->root, "_NET_ACTIVE_WINDOW", XA_WINDOW).empty()) {
    // A window manager is running: ask it, as a pager would.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = impl_->Intern("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, impl_->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XRaiseWindow(dpy, w);
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
  }
  XFlush(dpy);
  return true;
}

uint64_t X11WindowList::ForegroundWindow() {
  const std::vector<unsigned long> active = impl_->Longs(impl_->root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (!active.empty() && active[0]) return active[0];
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(impl_->dpy, &focus, &revert);
  if (focus == None || focus == PointerRoot) return 0;
  return impl_->TopLevelOf(focus);
}

void X11WindowList::SendKeyActions(const std::vector<TKeyAction>& actions) {
  Impl& x = *impl_;
  for (const TKeyAction& action : actions) {
    if (action.kind == TKeyAction::Kind::Text) {
      x.Type(platform::Cp932ToUtf8(action.text));
      continue;
    }
    const bool down = action.kind == TKeyAction::Kind::Down;
    if (action.key == kVkShift) {
      x.shift = down;
      continue;
    }
    if (action.key == kVkControl) {
      x.control = down;
      continue;
    }
    if (action.key == kVkMenu) {
      x.alt = down;
      continue;
    }
    if (!down) continue;  // a key is pressed and released as it goes down
    std::string prefix;
    if (x.control) prefix += "ctrl+";
    if (x.alt) prefix += "alt+";
    const char c = CharOfVirtualKey(action.key, x.shift);
    if (c) {
      // A character is typed as itself, so the X keyboard layout does not
      // matter; with Ctrl or Alt it is sent as that key combination.
      if (prefix.empty()) {
        x.Type(std::string(1, c));
      } else if (const char* name = XKeysymToString(static_cast<KeySym>(static_cast<unsigned char>(c)))) {
        x.Sequence(prefix + name);
      }
      continue;
    }
    if (const char* name = KeysymNameOf(action.key)) x.Sequence(prefix + (x.shift ? "shift+" : "") + name);
  }
  XFlush(x.dpy);
}

}  // namespace pino
