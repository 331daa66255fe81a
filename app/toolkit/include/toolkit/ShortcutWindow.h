// ShortcutWindow: a window whose subclass may take key equivalents (Ctrl shortcuts) before
// the window's own handling, and in which a mouse press elsewhere closes the open tag
// popovers. Main thread only.
#pragma once

#include <QWidget>

class QKeyEvent;

class ShortcutWindow : public QWidget {
  Q_OBJECT
public:
  explicit ShortcutWindow(QWidget* parent = nullptr);

protected:
  // A Ctrl (or Meta) key before the window's own handling: true takes it.
  virtual bool takeKeyEquivalent(QKeyEvent*) { return false; }
  bool event(QEvent* event) override;
};
