// PreviewController: the commands on the shown document: zoom, the view the menus walk up
// from, text only, Export with Highlights and the validation of the preview's menu items.
#include "preview/HighlightsExport.h"
#include "preview/MoreTextView.h"
#include "preview/OccurrencesController.h"
#include "preview/PreviewController.h"
#include "preview/PreviewKindChoice.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewPane.h"

QWidget* PreviewController::targetPreview() const { return mPane ? mPane->viewerCommands()->targetPreview() : nullptr; }

bool PreviewController::canZoom(int segment) const { return mPane && mPane->viewerCommands()->canZoom(segment); }

void PreviewController::zoom(int segment) {
  if (mPane) mPane->viewerCommands()->zoom(segment);
}

void PreviewController::exportDocumentWithHighlights() { mExport->exportDocumentWithHighlights(mShown.path); }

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
      if (checked) *checked = tag == mKinds->previewType();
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
