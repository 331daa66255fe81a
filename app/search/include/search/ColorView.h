// ColorView: a view filled with one colour; without one, the window's base colour (dark grey
// 30/255 under a dark palette, else white). Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

class ColorView : public QWidget {
  Q_OBJECT
public:
  explicit ColorView(QWidget* parent = nullptr);
  void setColor(const QColor& color);
  QColor color() const { return mColor; }
  // The colour drawn: the colour set, else the default for the palette.
  QColor effectiveColor() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor mColor;
};
