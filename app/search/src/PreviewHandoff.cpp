/*
 * Hands the selected rows to the preview, at once or after a pause in the requests, and reports
 * them through rowsHandedOver.
 */
#include "search/PreviewHandoff.h"

#include "search/ResultPreview.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/TabSearch.h"

PreviewHandoff::PreviewHandoff(SearchTab* tab) : QObject(tab), mTab(tab) {
  mDelay.setSingleShot(true);
  mDelay.setInterval(kDelayMs);
  connect(&mDelay, &QTimer::timeout, this, &PreviewHandoff::delayedUpdatePreview);
}

void PreviewHandoff::updatePreviewAfterDelay(double seconds) {
  if (!mTab->layoutManager()->previewVisible()) return;
  ++mUpdateCount;
  if (seconds > 0) {
    mDelay.start();  // a later request replaces the pending one: only the last acts
  } else if (!mDelay.isActive()) {
    // An immediate request that finds the timer running leaves the update to it.
    delayedUpdatePreview();
  }
}

void PreviewHandoff::delayedUpdatePreview() { updatePreviewForRows(mTab->resultViews()->selectedResultRows()); }

void PreviewHandoff::updatePreviewForRows(const QList<int>& rows) {
  // Before the first hand-over mPreviewedRows holds no value, so even an empty selection gets
  // through once.
  if (mPreviewedRows && *mPreviewedRows == rows) return;
  mPreviewedRows = rows;
  if (mPreview) {
    mPreview->setSearchString(mTab->tabSearch()->searchString(), true);
    mPreview->setPreviewItems(rows);
  }
  emit rowsHandedOver(rows);
}
