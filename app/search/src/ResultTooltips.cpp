/*
 * Answers the tooltip events of a view's viewport with the text of the row under the pointer,
 * asking the source for the context each time, so the source has to outlive this filter.
 */
#include "search/ResultTooltips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

ResultTooltips::ResultTooltips(QAbstractItemView* view, const Source* source, bool rich)
    : QObject(view), mView(view), mSource(source), mRich(rich) {
  mView->viewport()->installEventFilter(this);
}

bool ResultTooltips::eventFilter(QObject* watched, QEvent* event) {
  if (watched != mView->viewport() || event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = mView->indexAt(help->pos());
  // Nothing while the window is not the active one, or over no row.
  std::optional<QString> text;
  if (index.isValid() && mView->window()->isActiveWindow()) {
    if (const std::optional<ResultTooltip::Context> context = mSource->toolTipContext(mView))
      text = mRich ? ResultTooltip::richToolTipForRow(index.row(), *context)
                   : ResultTooltip::toolTipForRow(index.row(), *context);
  }
  // The item's rectangle is passed so that the tip goes when the pointer leaves it.
  if (text)
    QToolTip::showText(help->globalPos(), *text, mView->viewport(), mView->visualRect(index));
  else
    QToolTip::hideText();
  // Consumed, so the view's own tooltip handling does not run.
  return true;
}
