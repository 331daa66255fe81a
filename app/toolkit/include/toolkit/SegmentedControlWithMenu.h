// SegmentedControlWithMenu: a row of momentary segments; the first and the last may carry a
// menu, which opens when the segment is pressed; a click on any other segment tells its
// index. No segment stays selected. Main thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QMenu;
class QToolButton;

class SegmentedControlWithMenu : public QWidget {
  Q_OBJECT
public:
  explicit SegmentedControlWithMenu(QWidget* parent = nullptr);

  // Appends a segment with a label or an icon.
  int addSegment(const QString& label, const QIcon& icon = QIcon(), const QString& toolTip = QString());
  int segmentCount() const { return int(mSegments.size()); }
  QToolButton* segment(int index) const { return mSegments.value(index); }
  void setFirstSegmentMenu(QMenu* menu);
  void setLastSegmentMenu(QMenu* menu);
  void setSegmentEnabled(int index, bool enabled);

Q_SIGNALS:
  void segmentClicked(int index);

private:
  void attachMenus();

  QList<QToolButton*> mSegments;
  QPointer<QMenu> mFirstSegmentMenu, mLastSegmentMenu;
};
