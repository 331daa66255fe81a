// MoreTableView: the base of every table of the application. It refits its last column
// after it is shown (at once) and after a resize (once, a second after the last step), and
// lets a key delegate take key presses away from it.
//
// Refitting acts only with the last-column-only or first-column-only autoresizing style
// and when some column's resizing mask is exactly "autoresizing" (not user-resizable): the
// last column then fills the viewport, and row heights are measured again. Main thread only.
#pragma once

#include <QTableView>
#include <QTimer>
#include <QVector>
#include <QVector>

class QKeyEvent;
class MoreTableView;

// Optional key handling of a table's owner.
class MoreTableViewKeyDelegate {
public:
  virtual ~MoreTableViewKeyDelegate() = default;
  // False: the delegate has dealt with the key and the table ignores it.
  virtual bool tableViewWillHandleKeyDown(MoreTableView* table, QKeyEvent* event) = 0;
};

class MoreTableView : public QTableView {
  Q_OBJECT
public:
  enum ColumnAutoresizingStyle {
    NoColumnAutoresizing = 0,
    UniformColumnAutoresizing = 1,
    SequentialColumnAutoresizing = 2,
    ReverseSequentialColumnAutoresizing = 3,
    LastColumnOnlyAutoresizing = 4,
    FirstColumnOnlyAutoresizing = 5
  };
  // Bits of a column's resizing mask.
  enum ColumnResizing { ColumnNoResizing = 0, ColumnAutoresizing = 1, ColumnUserResizing = 2 };

  explicit MoreTableView(QWidget* parent = nullptr);

  void setColumnAutoresizingStyle(ColumnAutoresizingStyle style) { mAutoresizingStyle = style; }
  ColumnAutoresizingStyle columnAutoresizingStyle() const { return mAutoresizingStyle; }
  void setColumnResizingMask(int column, int mask);
  int columnResizingMask(int column) const;

  void setKeyDelegate(MoreTableViewKeyDelegate* delegate) { mKeyDelegate = delegate; }
  MoreTableViewKeyDelegate* keyDelegate() const { return mKeyDelegate; }

  // The refit itself (also called by subclasses after they change the columns).
  void adjustAutoresizeColumn();
  // Makes the last column fill the rest of the viewport's width.
  void sizeLastColumnToFit();

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Whether `mask` makes a column count for the refit (MoreOutlineView is more lenient).
  virtual bool columnCountsForRefit(int mask) const { return mask == ColumnAutoresizing; }

private:
  ColumnAutoresizingStyle mAutoresizingStyle = LastColumnOnlyAutoresizing;
  QVector<int> mResizingMasks;
  MoreTableViewKeyDelegate* mKeyDelegate = nullptr;
  QTimer mRefitTimer;
  int mUniformFitWidth = -1;  // the viewport width the columns were last fitted to
  bool mUniformFitting = false;
  QVector<int> mUniformWeights;  // the widths the columns were given (by code or by the user)
};
