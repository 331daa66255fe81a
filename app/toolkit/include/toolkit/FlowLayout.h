// FlowLayout: lays its items out left to right and starts a new line for an item that does not
// fit on the current one, so that nothing it holds is ever cut. An item wider than a whole line
// gets the line's width (a word-wrapped label then wraps within it). It has a height for each
// width, so a widget that holds it grows or shrinks in height as it narrows or widens. Main
// thread only; it owns its items.
#pragma once

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
  // `spacing`: the room between two items on a line and between two lines.
  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(mItems.size()); }
  QLayoutItem* itemAt(int index) const override { return mItems.value(index); }
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

private:
  // Places the items in `rect` (only measures with `place` false); answers the height used.
  int arrange(const QRect& rect, bool place) const;

  QList<QLayoutItem*> mItems;
};
