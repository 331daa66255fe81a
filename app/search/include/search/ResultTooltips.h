// ResultTooltips: answers the tooltip events of a result view with its rows' tooltips
// (ResultTooltip), and only while the view's window is the active window. The view's owner says
// through an abstract source what the tooltip needs of the tab. The view owns it; main thread
// only.
#pragma once

#include <QObject>
#include <optional>

#include "search/ResultTooltip.h"

class QAbstractItemView;

class ResultTooltips : public QObject {
  Q_OBJECT
public:
  class Source {
  public:
    virtual ~Source() = default;
    // The context for rows of `view`, or nothing when the view is not the tab's current one.
    virtual std::optional<ResultTooltip::Context> toolTipContext(const QAbstractItemView* view) const = 0;
  };
  ResultTooltips(QAbstractItemView* view, const Source* source, bool rich);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QAbstractItemView* mView;
  const Source* mSource;
  bool mRich;
};
