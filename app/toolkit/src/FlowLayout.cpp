/*
 * Lays items out from left to right and starts a new line when the next one does not fit.
 * arrange() does the work for both measuring and placing, so the height promised by
 * heightForWidth() comes from the same line breaks that setGeometry() uses.
 */
#include "toolkit/FlowLayout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) { setSpacing(spacing); }

// The layout owns its items; takeAt() returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { mItems.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < mItems.size() ? mItems.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  // The narrowest it can be: its widest item's own minimum (words wrap below their hint).
  QSize size;
  for (const QLayoutItem* item : mItems)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // Everything on one line.
  int width = 0, height = 0, shown = 0;
  for (const QLayoutItem* item : mItems) {
    if (item->isEmpty()) continue;
    // Spacing is added before each shown item but the first.
    width += item->sizeHint().width() + (shown++ > 0 ? spacing() : 0);
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// Returns the height used, margins included, and moves items only if place is true.
int FlowLayout::arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int lineWidth = std::max(area.width(), 1);
  int x = area.x(), y = area.y(), lineHeight = 0;
  bool lineEmpty = true;
  for (QLayoutItem* item : mItems) {
    if (item->isEmpty()) continue;  // a hidden or empty label takes no room
    int width = std::min(item->sizeHint().width(), lineWidth);
    // With a line of 100 and spacing 5, widths 60 and 30 share a line (60 + 5 + 30 = 95), and a
    // following 40 wraps (95 + 5 + 40 = 140). The first item on a line never wraps, so no line
    // stays empty.
    if (!lineEmpty && x - area.x() + spacing() + width > lineWidth) {
      x = area.x();
      y += lineHeight + spacing();
      lineHeight = 0;
      lineEmpty = true;
    }
    if (!lineEmpty) x += spacing();
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    if (place) item->setGeometry(QRect(x, y, width, height));
    x += width;
    lineHeight = std::max(lineHeight, height);
    lineEmpty = false;
  }
  return y + lineHeight - rect.y() + contentsMargins().bottom();
}
