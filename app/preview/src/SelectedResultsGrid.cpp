/*
 * Shows the selected results as a sheet of thumbnails under a line with their count. setItems
 * narrows mRows, a filter over the results model, to the selected rows, and the sheet shows what
 * the filter lets through. When the sheet wants rows, requestInfos turns its row numbers back into
 * those of the results and asks the results model for them.
 */
#include "preview/SelectedResultsGrid.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "SelectedRowsModel.h"
#include "search/MatchesModel.h"
#include "toolkit/QuickLookThumbnailSheetView.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
}  // namespace

SelectedResultsGrid::SelectedResultsGrid(QWidget* parent) : QWidget(parent), mRows(new SelectedRowsModel(this)) {
  mCount = new QLabel(this);
  mCount->setAlignment(Qt::AlignCenter);  // a screen reader reads its text
  mSheet = new QuickLookThumbnailSheetView(this);
  mSheet->setObjectName("selectedResultsGrid");
  mSheet->setAccessibleName(Tr("Selected items"));
  mSheet->setRoles(
      {MatchesModel::PathRole, MatchesModel::IsFolderRole, Qt::DisplayRole, MatchesModel::TagColorsRole});
  mSheet->setModel(mRows);
  connect(mSheet, &QuickLookThumbnailSheetView::rowsWanted, this, &SelectedResultsGrid::requestInfos);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(mCount);
  layout->addWidget(mSheet, 1);
}

void SelectedResultsGrid::setItems(const QList<int>& rows, MatchesModel* matches) {
  mCount->setText(Tr("%1 items selected").arg(rows.size()));
  // Set only when it differs, since a new source model resets the proxy and with it the sheet.
  if (mRows->sourceModel() != matches) mRows->setSourceModel(matches);
  mRows->setRows(rows);
  mSheet->setVisible(matches != nullptr);
}

void SelectedResultsGrid::requestInfos(int first, int last) {
  auto* matches = qobject_cast<MatchesModel*>(mRows->sourceModel());
  if (!matches) return;
  // The selected rows may lie far apart in the results: each run of neighbours is one request.
  int runStart = -1, runEnd = -1;
  for (int row = std::max(0, first); row <= last && row < mRows->rowCount(); ++row) {
    const int source = mRows->mapToSource(mRows->index(row, 0)).row();
    // Selected rows 4, 5, 6 and 9 give the requests 4 to 6 and 9 to 9. This relies on the proxy
    // being unsorted, so that source rows rise with its own.
    if (runStart >= 0 && source == runEnd + 1) {
      runEnd = source;
      continue;
    }
    if (runStart >= 0) matches->requestInfos(runStart, runEnd);
    runStart = runEnd = source;
  }
  if (runStart >= 0) matches->requestInfos(runStart, runEnd);
}
