// ManagedWindow: a window (with a key look that can be forced) whose close box closes its
// whole group when Alt is held. The group (WindowLayout) is implemented by the preview,
// which places and closes the windows of one autosave name. Main thread only.
#pragma once

#include "toolkit/PseudoKeyWindow.h"

// The group of windows of one autosave name (see the preview).
class WindowLayout {
public:
  virtual ~WindowLayout() = default;
  // Closes every window of the group that agrees to close, last first.
  virtual void performCloseAll() = 0;
  virtual bool closingAll() const = 0;
};

class ManagedWindow : public PseudoKeyWindow {
  Q_OBJECT
public:
  explicit ManagedWindow(QWidget* parent = nullptr);
  // Set and cleared by the layout itself; not owned.
  void setWindowLayout(WindowLayout* layout) { mWindowLayout = layout; }
  WindowLayout* windowLayout() const { return mWindowLayout; }

protected:
  // Alt + close (with a layout that is not already closing all) closes the whole group.
  void closeEvent(QCloseEvent* event) override;

private:
  WindowLayout* mWindowLayout = nullptr;
};
