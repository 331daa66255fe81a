/*
 * Turns the raw key events of an X display into shortcutPressed signals. start() opens a
 * connection of its own and lets a socket notifier run readEvents() from the event loop; each
 * press or release goes to the tap detector, and a release that completes the pattern emits the
 * signal. The detector starts with zero keys and count, so setShortcut() has to supply the real
 * ones.
 */
#include "DisplayModifierWatcher.h"

#include <QSocketNotifier>
#include <QString>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace {
// The preference domain's bit of a modifier key; 0 for any other key.
int64_t ModifierBitOfKeysym(KeySym sym) {
  switch (sym) {
    case XK_Caps_Lock: return 0x10000;
    case XK_Shift_L: case XK_Shift_R: return 0x20000;
    case XK_Control_L: case XK_Control_R: return 0x40000;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return 0x80000;
    case XK_Super_L: case XK_Super_R: case XK_Hyper_L: case XK_Hyper_R: return 0x100000;
    default: return 0;
  }
}
}  // namespace

DisplayModifierWatcher::DisplayModifierWatcher(QObject* parent)
    : QObject(parent), mDetector(std::make_unique<ModifierTapDetector>(0, 0)) {}

DisplayModifierWatcher::~DisplayModifierWatcher() {
  // The notifier watches the connection's descriptor, so it goes before the display is closed.
  delete mNotifier;
  if (mDisplay) XCloseDisplay(mDisplay);
}

bool DisplayModifierWatcher::start(QString* why) {
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay) {
    *why = "no X display";
    return false;
  }
  int event = 0, error = 0;
  int major = 2, minor = 2;
  if (!XQueryExtension(mDisplay, "XInputExtension", &mInputOpcode, &event, &error) ||
      XIQueryVersion(mDisplay, &major, &minor) != Success) {
    *why = "the X display has no XInput 2";
    XCloseDisplay(mDisplay);
    mDisplay = nullptr;
    return false;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof(bits);
  mask.mask = bits;
  XISelectEvents(mDisplay, DefaultRootWindow(mDisplay), &mask, 1);
  // Xlib buffers requests. Without the flush the selection could stay unsent while the notifier
  // waits for events.
  XFlush(mDisplay);
  mNotifier = new QSocketNotifier(ConnectionNumber(mDisplay), QSocketNotifier::Read);
  connect(mNotifier, &QSocketNotifier::activated, this, &DisplayModifierWatcher::readEvents);
  return true;
}

void DisplayModifierWatcher::setShortcut(int64_t modifierKeys, int64_t count) {
  // A new detector also forgets the taps counted so far.
  mDetector = std::make_unique<ModifierTapDetector>(modifierKeys, count);
}

void DisplayModifierWatcher::readEvents() {
  // One read can queue several events inside Xlib, where the socket notifier no longer sees them,
  // so the queue is emptied here.
  while (XPending(mDisplay) > 0) {
    XEvent event;
    XNextEvent(mDisplay, &event);
    XGenericEventCookie* cookie = &event.xcookie;
    // XGetEventData comes last: once it succeeds, the data must be freed below.
    if (cookie->type != GenericEvent || cookie->extension != mInputOpcode || !XGetEventData(mDisplay, cookie))
      continue;
    const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
    // Group 0, level 0 gives the key's unshifted symbol, whatever modifiers are held. Other keys
    // reach the detector as 0.
    const int64_t bit = ModifierBitOfKeysym(XkbKeycodeToKeysym(mDisplay, KeyCode(raw->detail), 0, 0));
    const int64_t ms = int64_t(raw->time);  // the server's clock, in milliseconds
    bool complete = false;
    if (cookie->evtype == XI_RawKeyPress && !(raw->flags & XIKeyRepeat))
      mDetector->keyPressed(bit, ms);
    else if (cookie->evtype == XI_RawKeyRelease)
      complete = mDetector->keyReleased(bit, ms);
    XFreeEventData(mDisplay, cookie);
    if (complete) emit shortcutPressed();
  }
}
