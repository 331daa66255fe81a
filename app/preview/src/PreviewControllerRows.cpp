// PreviewController: the road of the rows a search tab hands over. One row shows its file
// when its kind allows, else its indexed text asked of the engine; a change of kind or a file
// the file road cannot show brings the row of origin back.
#include <QCoreApplication>

#include "preview/OccurrencesController.h"
#include "preview/PreviewController.h"
#include "preview/PreviewKindChoice.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewPane.h"
#include "search/SearchTab.h"
#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/SearchCenterController.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
}  // namespace

void PreviewController::setPreviewItems(const QList<int>& rows) {
  mPreviewOriginSearchRef = rows.size() == 1 && mTab ? mTab->search() : nullptr;
  mPreviewOriginItemIndex = mPreviewOriginSearchRef ? rows[0] : -1;
  updatePreviewWithItems(rows);
  emit previewItemsSet(rows);
}

void PreviewController::updatePreviewWithItems(const QList<int>& rows) {
  updatePreviewInit();
  mItems = rows;
  const bool fileShown = mTab && mTab->search() && mPane && showRows(rows);
  if (!fileShown && mOccurrencesController) mOccurrencesController->animateProgress(false);
}

bool PreviewController::showRows(const QList<int>& rows) {
  if (rows.size() >= 2) {
    mPane->showItems(rows, mTab->matches());
    return false;
  }
  if (rows.size() != 1) return false;
  QVSearchRef search = mTab->search();
  const char *path = nullptr, *displayName = nullptr;
  QVSourceRef source = nullptr;
  uint64_t documentID = 0;
  if (!QVGetMatchInfos(search, rows[0], 1, nullptr, &path, nullptr, &displayName, nullptr, nullptr, nullptr, nullptr,
                       &source, &documentID, nullptr, nullptr, nullptr, nullptr))
    return false;
  mShown.path = QString::fromUtf8(path ? path : "");
  mShown.displayName = QString::fromUtf8(displayName ? displayName : "");
  mShown.documentID = documentID;
  QVSourceInfos infos;
  if (source) QVGetSourceInfos(source, &infos);
  mShown.sourceID = infos.indexNumber;

  // Alt held shows this one row as plain text, unless a kind chosen for once is pending.
  const bool altOnce = SearchCenterController::keyIsDown(58) && !mKinds->previewTypeTemporary();
  mKinds->previewTypeForFile(mShown.path);
  if (altOnce) mKinds->setPreviewType(PreviewKinds::PreviewTypeText);
  // The file road of this row found nothing to show it with: its indexed text follows it.
  bool afterFailedFileRoad = mFileRoadFellBack;
  mFileRoadFellBack = false;
  const int32_t kind = mKinds->previewType();
  if (!infos.filesReachable) {
    if (kind != PreviewKinds::PreviewTypeText) mKinds->setPreviewType(PreviewKinds::PreviewTypeText);
  } else if (kind != PreviewKinds::PreviewTypeTextWithMetadata && kind != PreviewKinds::PreviewTypeText) {
    if (previewWithFile(mShown.path, mShown.sourceID, documentID, mShown.displayName, infos.storesContents))
      return true;
    mKinds->setPreviewType(PreviewKinds::PreviewTypeText);
    afterFailedFileRoad = true;
  }
  if (!infos.storesContents) {
    mPane->showMessage(Tr("No preview available for this file type"));
    return false;
  }
  mRequestMatchContentPath = mShown.path;
  mRequestMatchContentForEmail = afterFailedFileRoad && (mShown.path.endsWith(".eml") || mShown.path.endsWith(".emlx"));
  mRequestMatchContentTag =
      QVRequestMatchContent(search, rows[0], 0, mKinds->previewType() == PreviewKinds::PreviewTypeTextWithMetadata);
  mPane->showPage(PreviewPane::kWaiting);
  emit contentRequested(mRequestMatchContentTag);
  return false;
}

void PreviewController::receivedContentForPath(const QString& path, int64_t sourceID, uint64_t documentID,
                                               const QString& text, const QString& title, const QString& people,
                                               const QString& keywords, const QString& otherMetadata,
                                               const QString& spotlightMetadata, const QString& displayName,
                                               const QString& tags, uint32_t tag) {
  if (tag != mRequestMatchContentTag || tag == 0) return;
  updatePreviewWithContents(
      {path, sourceID, documentID, text, title, people, keywords, otherMetadata, spotlightMetadata, displayName, tags});
}

void PreviewController::changePreviewType(int32_t kind, bool temporarily) {
  if (!PreviewKinds::isKind(kind)) return;
  mKinds->changePreviewType(kind, temporarily);
  showOriginAgain();
}

void PreviewController::showOriginAgain() {
  // The row is shown again through the row road, which looks the kind up again (so a kind
  // chosen for once is used up by it); without a row of origin nothing is shown again.
  if (mPreviewOriginItemIndex >= 0 && mTab && mTab->search() == mPreviewOriginSearchRef)
    updatePreviewWithItems({mPreviewOriginItemIndex});
}

void PreviewController::fallBackToIndexedText() {
  if (mPreviewOriginItemIndex >= 0 && mTab && mTab->search() == mPreviewOriginSearchRef) {
    // The row is shown again as its indexed text (the kind for this once).
    mFileRoadFellBack = true;
    mKinds->setPreviewTypeForOnce(PreviewKinds::PreviewTypeText);
    showOriginAgain();
    return;
  }
  if (mPane) mPane->showMessage(Tr("No preview available for this file type"));
  if (mOccurrencesController) mOccurrencesController->animateProgress(false);
}
