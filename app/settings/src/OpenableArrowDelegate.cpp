/*
 * Paints an openable row in three passes: the item without text or icon across the full width, the
 * normal item in a narrower rectangle, then the style's right arrow in the space left over. Other
 * rows, and rows painted without a widget to supply the style, go to the base class unchanged.
 */
#include "OpenableArrowDelegate.h"

#include <QPainter>

#include "RemoteBrowserColumnModel.h"

void OpenableArrowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  if (!index.data(RemoteBrowserColumnModel::kOpenableRole).toBool() || !option.widget) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyle* style = option.widget->style();
  // The row's background across the whole width, then the name short of the arrow.
  QStyleOptionViewItem background = option;
  // This fills in the model's text and icon, so both are cleared afterwards; otherwise they would
  // be drawn here and again in the name pass.
  initStyleOption(&background, index);
  background.text.clear();
  background.icon = QIcon();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
  QStyleOptionViewItem name = option;
  name.rect.adjust(0, 0, -kArrowWidth, 0);
  QStyledItemDelegate::paint(painter, name, index);
  QStyleOption arrow;
  arrow.initFrom(option.widget);
  arrow.state = option.state;
  // For a row starting at 0 and 200 wide, right() is 199, so the arrow covers 186 to 195: the name
  // ends at 185 and 4 pixels stay free at the edge.
  arrow.rect = QRect(option.rect.right() - kArrowWidth + 1, option.rect.top(), kArrowWidth - 4, option.rect.height());
  if (option.state & QStyle::State_Selected)
    arrow.palette.setColor(QPalette::ButtonText, option.palette.highlightedText().color());
  style->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, painter, option.widget);
}
