// ThumbnailSheetAccessible: what a screen reader (and an end-to-end test) finds of a
// ThumbnailSheetView: a list whose items are the cells shown, each named by its label,
// selectable, and placed where it is drawn. Main thread only.
#pragma once

#include <QAccessibleWidget>
#include <QHash>

class ThumbnailSheetView;

class ThumbnailSheetAccessible : public QAccessibleWidget {
public:
  explicit ThumbnailSheetAccessible(QWidget* sheet);
  ~ThumbnailSheetAccessible() override;
  // Makes Qt use this interface for every ThumbnailSheetView (once per process).
  static void install();

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  ThumbnailSheetView* sheet() const;

private:
  mutable QHash<int, QAccessible::Id> mCells;  // by display position
};
