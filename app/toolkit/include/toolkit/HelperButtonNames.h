// HelperButtonNames: an application-wide event filter that names the buttons Qt adds to widgets
// by itself (a toolbar's button for the items that do not fit, a line edit's clear button), so
// that a screen reader says what they do. Installed once by ApplicationSetup.
#pragma once

#include <QObject>

class HelperButtonNames : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  static void install(QObject* application);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
