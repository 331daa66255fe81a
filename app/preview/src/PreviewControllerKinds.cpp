// PreviewController: its owner, the preview kinds, the file road's choice of viewer, text
// only and the validation of the preview's commands.
#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>

#include "preview/MoreTextView.h"
#include "preview/OccurrencesController.h"
#include "preview/PreviewController.h"
#include "preview/HtmlFile.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "search/PopoverThumbnailView.h"
#include "search/SearchTab.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ThumbnailProvider.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

constexpr int kThumbnailSide = 256;  // the freedesktop "large" thumbnail

}  // namespace

PreviewController::FileViewer PreviewController::fileViewerFor(const QString& path) {
  if (HtmlFile::isHtmlName(path)) return FileViewer::Web;
  if (PreviewKinds::extensionOf(path) == "pdf") return FileViewer::PDF;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  if (type.inherits("application/pdf")) return FileViewer::PDF;
  return FileViewer::None;
}

void PreviewController::setOccurrencesController(OccurrencesController* owner) { mOccurrencesController = owner; }

void PreviewController::previewTypeForFile(const QString& path) {
  if (mPreviewTypeTemporary) {
    mPreviewTypeTemporary = false;  // a kind chosen for once serves exactly one preview
    return;
  }
  mPreviewExtension = PreviewKinds::extensionOf(path);
  setPreviewType(PreviewKinds::kindForExtension(mPreviewExtension));
}

void PreviewController::setPreviewType(int32_t kind) {
  mPreviewType = kind;
  if (mOccurrencesController) mOccurrencesController->updatePreviewType(kind);
}

void PreviewController::changePreviewType(int32_t kind, bool temporarily) {
  if (!PreviewKinds::isKind(kind)) return;
  if (temporarily) {
    mPreviewTypeTemporary = true;
  } else {
    const QString extension =
        mPreviewExtension.isEmpty() ? Tr("<none>") : Tr(".%1").arg(mPreviewExtension);
    const QString details =
        Tr("The kind of preview you select will be used by default for other files with the same filename "
           "extension (%1).\n\nPress the Alt key when you want to switch the preview kind just once (or Alt-click "
           "a file in the result list to view it as plain text, just once).\n\nNote that found words won’t be "
           "highlighted or navigable if you choose “Quick Preview” or “File Thumbnail”.")
            .arg(extension);
    const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
        Tr("Please note that changing preview type is persistent"), details,
        LocalizableTr::tr("OK"), Tr("Just this Once"), QString(), QString(), -1,
        "changingPreviewFileTypePersistant");
    if (answer == Alert::SecondButton) mPreviewTypeTemporary = true;
    else PreviewKinds::storeKindForExtension(mPreviewExtension, kind);
  }
  setPreviewType(kind);
  showOriginAgain();
}

void PreviewController::showOriginAgain() {
  // The row is shown again through the row road, which looks the kind up again (so a kind
  // chosen for once is used up by it); without a row of origin nothing is shown again.
  if (mPreviewOriginItemIndex >= 0 && mTab && mTab->search() == mPreviewOriginSearchRef)
    updatePreviewWithItems({mPreviewOriginItemIndex});
}

bool PreviewController::previewWithFile(const QString& path, int64_t sourceID, uint64_t documentID,
                                        const QString& displayName, bool skipIfNotFound) {
  if (!mPane) return false;
  if (mPreviewType == PreviewKinds::PreviewTypeQuickLook || mPreviewType == PreviewKinds::PreviewTypeThumbnail) {
    if (!QFileInfo(path).isFile()) return false;
    showFilePicture(path, mPreviewType);
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
    return true;
  }
  return updatePreviewWithFile(path, sourceID, documentID, displayName, skipIfNotFound);
}

void PreviewController::showFilePicture(const QString& path, int32_t kind) {
  if (!mThumbnails) {
    mThumbnails = new ThumbnailProvider(this);
    connect(mThumbnails, &ThumbnailProvider::thumbnailReady, this,
            [this](const QString& path, const QImage& image, bool isIcon) {
              // An answer for a file shown before is dropped.
              if (!mPane || mPane->page() != PreviewPane::kPicture || path != mPicturePath) return;
              QImage shown = image;
              if (!isIcon) shown.setDevicePixelRatio(1.0);
              // A thumbnail keeps its own size; the Quick Preview picture is shown large.
              mPane->showPicture(shown, isIcon || mPictureKind == PreviewKinds::PreviewTypeThumbnail,
                                 PreviewKinds::userName(mPictureKind));
            });
  }
  mPicturePath = path;
  mPictureKind = kind;
  mPane->showPicture(QImage(), false, PreviewKinds::userName(kind));
  const int side = kind == PreviewKinds::PreviewTypeThumbnail ? kThumbnailSide : PopoverThumbnailView::kThumbnailSide;
  mThumbnails->requestThumbnail(path, int(side * mPane->devicePixelRatioF()));
}

void PreviewController::reportOccurrences() {
  const QList<Occurrence>& occurrences = shownOccurrences();
  const bool noneBefore = mOccurrencesReported == 0;
  if (mOccurrencesController)
    for (int i = mOccurrencesReported; i < occurrences.size(); ++i) {
      const Occurrence& o = occurrences[i];
      mOccurrencesController->addOccurrence(o.excerpt, o.excerptHit, 0, QRectF(), o.searchItemIdx);
    }
  mOccurrencesReported = int(occurrences.size());
  occurrencesChanged();
  // The first hits of a document bring the first occurrence into view (through the owner's list).
  if (noneBefore && !occurrences.isEmpty() && !mDontGoToFirstOccurrence) {
    if (mOccurrencesController) mOccurrencesController->goToOccurrence(0);
    else goToOccurrence(0);
  } else if (mOccurrencesController) {
    mOccurrencesController->updateOccurrencesWidgets(-1);
  }
}

void PreviewController::toggleTextOnly(std::optional<bool> textOnly) {
  const bool toTextOnly = textOnly.value_or(!mDisplayAsTextOnly);
  if (!mPane) return;
  if (toTextOnly) {
    if (mDisplayAsTextOnly) return;
    // The text of the viewer showing: rich text as its plain string (the PDF and web viewers
    // give their documents' texts here); plain text is already what it would be.
    QString text;
    if (mPane->page() == PreviewPane::kText && !mPane->textView()->displaysPlainText())
      text = mPane->textView()->toPlainText();
    if (text.isEmpty()) return;
    const IndexedContent shown = mShown;
    const QList<int> items = mItems;
    IndexedContent plain;
    plain.path = shown.path;
    plain.sourceID = shown.sourceID;
    plain.documentID = shown.documentID;
    plain.text = text;
    const bool mail = mRequestMatchContentForEmail;
    mRequestMatchContentForEmail = false;
    updatePreviewWithContents(plain);
    mRequestMatchContentForEmail = mail;
    mShown = shown;
    mItems = items;
    mDisplayAsTextOnly = mTextOnlyToggleable = true;
    return;
  }
  if (!mDisplayAsTextOnly || mShown.path.isEmpty()) return;
  const IndexedContent shown = mShown;
  updatePreviewInit();
  mShown = shown;
  if (!previewWithFile(shown.path, shown.sourceID, shown.documentID, shown.displayName, false)) {
    showOriginAgain();
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
  }
  mDisplayAsTextOnly = false;
  mTextOnlyToggleable = true;
}

bool PreviewController::validateMenuItem(Command command, int tag, bool* checked) const {
  if (checked) *checked = false;
  switch (command) {
    case Command::ToggleTextOnly:
      if (checked) *checked = mDisplayAsTextOnly == (tag == 1);
      return mTextOnlyToggleable;
    case Command::ChangePreviewType:
      if (checked) *checked = tag == mPreviewType;
      // Only a search result has an indexed text to show.
      return previewTypeCanBeChanged() ||
             (tag != PreviewKinds::PreviewTypeTextWithMetadata && tag != PreviewKinds::PreviewTypeText);
    case Command::ExportDocumentWithHighlights:
      // A shown file whose viewer writes a copy (the PDF and web viewers join the text here).
      return !mShown.path.isEmpty() && mPane && mPane->page() == PreviewPane::kText;
    case Command::AddTextToCompendium:
      return mPane && mPane->page() == PreviewPane::kText && mPane->textView()->textCursor().hasSelection();
  }
  return true;
}
