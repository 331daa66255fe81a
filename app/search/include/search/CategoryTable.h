// CategoryTable: the outline of one categories section. A click in a row's disclosure area
// opens or closes it; a click elsewhere on a selected row deselects that row only, on an
// unselected row selects it as usual; a middle click adds the row to the selection or takes
// it out. No header, no scroll bars: the section gives it the height of its rows. Main thread
// only.
#pragma once

#include "toolkit/MoreOutlineView.h"

class CategoryTable : public MoreOutlineView {
  Q_OBJECT
public:
  explicit CategoryTable(QWidget* parent = nullptr);
  // The number of rows shown (open rows' children included).
  int visibleRowCount() const;
  // The height all those rows take.
  int rowsHeight() const;
  // Deselects the rows inside `index` (a row that closed).
  void deselectInside(const QModelIndex& index);

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  bool inDisclosureArea(const QModelIndex& index, int x) const;
};
