// ShortcutWindow: a window whose owner may take key equivalents (Ctrl shortcuts) before
// the window's own handling, and in which a mouse press elsewhere closes the open tag
// popovers. Main thread only.
#pragma once

#include <QWidget>
#include <functional>

class QKeyEvent;

class ShortcutWindow : public QWidget {
  Q_OBJECT
public:
  explicit ShortcutWindow(QWidget* parent = nullptr);
  // True from the handler: the key is taken.
  void setKeyEquivalentHandler(std::function<bool(QKeyEvent*)> handler) { mHandler = std::move(handler); }

protected:
  bool event(QEvent* event) override;

private:
  std::function<bool(QKeyEvent*)> mHandler;
};
