// MatchesGestures: what a person does to the rows of a result view, turned into requests of
// the view's owner. A double click on a selected row (neither Shift nor Ctrl held), a middle
// click on a row (selecting it alone unless it is already selected), Return or Enter, and
// Space become the signals below; a right click on a row asks the owner to fill the rows'
// context menu, for that row alone when it was not selected (the earlier selection comes
// back once the menu has closed). Clicks and menus outside the rows do nothing. Dragging
// selected rows is the view's own (the model gives the files as "text/uri-list"). Installed
// on a view, owned by it; main thread only.
#pragma once

#include <QObject>

class QAbstractItemView;
class QMenu;

class MatchesGestures : public QObject {
  Q_OBJECT
public:
  // Watches `view` and makes its rows draggable.
  explicit MatchesGestures(QAbstractItemView* view);

  QAbstractItemView* view() const { return mView; }
  // The rows' context menu, filled by the owner on populateContextualMenu.
  QMenu* contextualMenu() const { return mContextualMenu; }

signals:
  void doubleClick(QAbstractItemView* view);
  void otherClick(QAbstractItemView* view);
  // withControl: Ctrl (or Meta) was held with Return or Enter.
  void hitEnter(QAbstractItemView* view, bool withControl);
  void hitSpace(QAbstractItemView* view);
  // Fill `menu` for the selected rows; the menu opens when it has items.
  void populateContextualMenu(QMenu* menu);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool mouseDoubleClick(QEvent* event);
  bool middleClick(QEvent* event);
  bool keyPress(QEvent* event);
  bool contextMenu(QEvent* event);
  void selectRowAloneUnlessSelected(int row);

  QAbstractItemView* mView;
  QMenu* mContextualMenu;
};
