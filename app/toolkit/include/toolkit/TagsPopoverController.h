// TagsPopoverController and TagsTableView: the popover of a TagsTokenField: a list of tags
// with their colour badges, either the completions of the typed text or the default list
// (the sidebar tags and a last "Show All…" row, or all known tags). The popover is a window
// that never takes the keyboard focus, so typing stays in the field. The popover owns the
// controller (deleting the popover window deletes it). Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

#include "toolkit/MoreTableView.h"

class QFrame;
class TagsPopoverModel;
class TagsTokenField;

// The popover's table: it never takes the focus.
class TagsTableView : public MoreTableView {
  Q_OBJECT
public:
  explicit TagsTableView(QWidget* parent = nullptr);
};

class TagsPopoverController : public QObject {
  Q_OBJECT
public:
  TagsPopoverController(TagsTokenField* field, QFrame* popover);

  TagsTokenField* tokenField() const { return mTokenField; }
  QFrame* popover() const { return mPopover; }
  TagsTableView* tableView() const { return mTableView; }

  // A list shows as given (completions; row 0 selected when not empty); nullopt shows the
  // default list (no row selected).
  void setTags(const std::optional<QStringList>& tags);
  const QStringList& shownTags() const { return mShownTags; }
  bool showingMatchingTags() const { return mShowingMatchingTags; }
  int rowCount() const;
  bool hasShowAllRow() const;
  // Sizes the popover: one row per entry (at least one), at most 20.6 rows.
  void adjustHeight();
  // Moves the selection by `delta` (+1 or -1); answers the newly selected tag, if any.
  // Down on the last default row switches the field to all tags.
  std::optional<QString> selectNext(int delta);
  QString selectedTag() const;
  // A click on a row.
  void tableViewAction(int row);
  // Places the popover under the field.
  void placeUnderField();

private:
  void selectRow(int row);

  TagsTokenField* mTokenField;
  QFrame* mPopover;
  TagsTableView* mTableView;
  TagsPopoverModel* mModel;
  QStringList mShownTags;
  bool mShowingMatchingTags = false;
  int mDisableSelectionChangeNotification = 0;
};
