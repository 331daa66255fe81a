// PseudoKeyWindow: a window whose key (active) look can be forced, whatever the window
// system says. Main thread only.
#pragma once

#include <QWidget>

class PseudoKeyWindow : public QWidget {
  Q_OBJECT
public:
  explicit PseudoKeyWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
  // While forced, isKeyWindow() answers `keyWindowFlag`; no redisplay of its own.
  void force(bool forceKeyWindow, bool keyWindowFlag);
  bool isKeyWindow() const;

private:
  bool mForceKeyWindow = false;
  bool mKeyWindowFlag = false;
};
