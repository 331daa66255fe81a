// HeaderView: the header bar of panes: a background colour framed by one-pixel lines. The
// colours follow the palette (light and dark) unless set.
#pragma once

#include <QColor>
#include <QWidget>

class HeaderView : public QWidget {
  Q_OBJECT
public:
  explicit HeaderView(QWidget* parent = nullptr);
  void setColors(const QColor& background, const QColor& frame);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor mBackground, mFrame;
};
