// MoreImageView: an image label that tells of double clicks only; single clicks are
// ignored (not passed on). Main thread only.
#pragma once

#include <QLabel>
#include <QMouseEvent>

class MoreImageView : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;

Q_SIGNALS:
  void doubleClicked();

protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    event->accept();
    Q_EMIT doubleClicked();
  }
};
