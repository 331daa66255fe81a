// The preview tab's toolbar: made for the viewer shown, its fields kept up to date, its items
// carried out and validated.
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include "preview/MorePDFView.h"
#include "preview/MoreWebView.h"
#include "preview/PdfViewCommands.h"
#include "preview/PdfViewScale.h"
#include "preview/PreviewController.h"
#include "preview/PreviewKindChoice.h"
#include "preview/PreviewPane.h"
#include "preview/PreviewTabController.h"
#include "preview/PreviewTabToolbar.h"
#include "toolkit/SegmentedControlWithMenu.h"

namespace {
// A waiting page counts as text, so a wait before text appears does not swap the toolbar. Pages
// not named here get the generic bar, which offers the choice of type alone.
PreviewTabToolbar::Viewer ViewerOf(PreviewPane::Page page) {
  switch (page) {
    case PreviewPane::kPDF: return PreviewTabToolbar::Viewer::PDF;
    case PreviewPane::kWeb: return PreviewTabToolbar::Viewer::Web;
    case PreviewPane::kText:
    case PreviewPane::kWaiting: return PreviewTabToolbar::Viewer::Text;
    default: return PreviewTabToolbar::Viewer::Generic;
  }
}

bool Searchable(PreviewPane::Page page) {
  return page == PreviewPane::kText || page == PreviewPane::kPDF || page == PreviewPane::kWeb;
}
}  // namespace

void PreviewTabController::setupToolbar() {
  const QString identifier = PreviewTabToolbar::identifierFor(ViewerOf(mPreview->getContainerView()->page()));
  // The bar is replaced only when the kind of viewer changes or the old one is gone. Another
  // document in the same viewer keeps the bar, and the window need not take in a new one.
  if (!mToolbar || mToolbar->identifier() != identifier) {
    delete mToolbar.data();
    mToolbar = new PreviewTabToolbar(identifier, this, this);
    mToolbar->hide();  // until the window shows it
    connect(mToolbar, &PreviewTabToolbar::actionTriggered, this, &PreviewTabController::toolbarAction);
    // The field is rewritten after the jump, so an entry that could not be followed gives way to
    // the page really shown.
    connect(mToolbar, &PreviewTabToolbar::pageEntered, this, [this](const QString& text) {
      mPreview->getContainerView()->pdfView()->commands()->goToPageFromField(text);
      updateToolbarFields();
    });
    connect(mToolbar, &PreviewTabToolbar::zoomEntered, this, [this](const QString& text) {
      mPreview->getContainerView()->pdfView()->commands()->zoomToField(text);
      updateToolbarFields();
    });
    // Sent once toolbar() returns the new bar and its signals are connected, so a receiver can put
    // it in the window at once.
    emit toolbarChanged();
  }
  // The pop-up is null when the user's set of items leaves it out.
  if (QComboBox* kinds = mToolbar->previewKindPopUp()) kinds->setCurrentIndex(kinds->findData(mPreview->kinds()->previewType()));
  mToolbar->validateItems();
}

void PreviewTabController::updateToolbarFields() {
  // The viewer's signals can arrive while there is no toolbar.
  if (!mToolbar) return;
  MorePDFView* pdf = mPreview->getContainerView()->pdfView();
  const bool shown = mPreview->getContainerView()->page() == PreviewPane::kPDF;
  // Pages count from 0 inside and from 1 in the field: index 4 shows "5". A negative index or
  // another viewer empties the field.
  if (QLineEdit* page = mToolbar->pageField())
    page->setText(shown && pdf->actualCurrentPage() >= 0 ? QString::number(pdf->actualCurrentPage() + 1) : QString());
  // The scale is shown as a whole percentage, so 1.25 gives "125".
  if (QLineEdit* zoom = mToolbar->zoomField())
    zoom->setText(shown ? QString::number(qRound(pdf->scale()->visibleScaleFactor() * 100)) : QString());
  mToolbar->validateItems();
}

// For the type item, segment carries the chosen kind, not a position; for the segmented items it
// is the index of the button pressed.
void PreviewTabController::toolbarAction(const QString& identifier, int segment) {
  PreviewPane* pane = mPreview->getContainerView();
  // Null unless a PDF is shown, so the branches that test it do nothing in the other viewers.
  MorePDFView* pdf = pane->page() == PreviewPane::kPDF ? pane->pdfView() : nullptr;
  if (identifier == "printItemID") {
    mPreview->getContainerView()->viewerCommands()->printDocument();
  } else if (identifier == "toggleDrawerItemID") {
    toggleAccessoryPane();
  } else if (identifier == "changePreviewTypeItemID") {
    mPreview->changePreviewType(segment, QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
    setup();
  } else if (identifier == "zoomItemID") {
    mPreview->zoom(segment);
    updateToolbarFields();
  } else if (identifier == "backForwardItemID") {
    if (MoreWebView* web = mPreview->getContainerView()->viewerCommands()->webView()) web->goBackForward(segment);
  } else if (pdf && identifier == "pageUpOrDownItemID") {
    // Segment 0 goes back, any other forward. From the first page, index 0, going back gives -1
    // and the range check drops it.
    const int page = pdf->actualCurrentPage() + (segment == 0 ? -1 : 1);
    if (page >= 0 && page < pdf->pageCount()) pdf->goToPage(page);
    updateToolbarFields();
  } else if (pdf && identifier == "rotateItemID") {
    if (segment == 0) pdf->commands()->rotateLeft();
    else pdf->commands()->rotateRight();
  }
}

// Returns the state of the whole item and sets its segments on the way. An identifier not handled
// here gives nullopt, which leaves the decision to the caller.
std::optional<bool> PreviewTabController::validateToolbarItem(MoreToolbarItem* item) {
  const QString id = item->objectName();
  PreviewPane* pane = mPreview->getContainerView();
  MorePDFView* pdf = pane->page() == PreviewPane::kPDF ? pane->pdfView() : nullptr;
  auto* segments = qobject_cast<SegmentedControlWithMenu*>(item->itemWidget());
  // An item may have both a segmented control and a menu, whose entries hold the segment number as
  // data. Both are set, so they cannot disagree.
  auto enable = [&](int segment, bool on) {
    if (segments) segments->setSegmentEnabled(segment, on);
    if (QMenu* menu = item->menu())
      for (QAction* entry : menu->actions())
        if (entry->data().toInt() == segment) entry->setEnabled(on);
  };
  if (id == "printItemID") return mPreview->getContainerView()->viewerCommands()->canPrintDocument();
  if (id == "toggleDrawerItemID") return Searchable(pane->page());
  if (id == "changePreviewTypeItemID") {
    // QComboBox has no call to disable one row, so this goes through the standard model it uses by
    // default.
    if (auto* kinds = qobject_cast<QComboBox*>(item->itemWidget()))
      if (auto* model = qobject_cast<QStandardItemModel*>(kinds->model()))
        for (int i = 0; i < kinds->count(); ++i)
          model->item(i)->setEnabled(
              mPreview->validateMenuItem(PreviewController::Command::ChangePreviewType, kinds->itemData(i).toInt()));
    return mPreview->previewTypeCanBeChanged();
  }
  if (id == "zoomItemID") {
    bool any = false;
    // Without a segmented control, four segments are assumed. The item stays on as long as one of
    // them can be used.
    for (int segment = 0; segment < (segments ? segments->segmentCount() : 4); ++segment) {
      enable(segment, mPreview->canZoom(segment));
      any = any || mPreview->canZoom(segment);
    }
    return any;
  }
  if (id == "backForwardItemID") {
    MoreWebView* web = mPreview->getContainerView()->viewerCommands()->webView();
    // Another viewer or a web view without a page has no history, which turns the item off; with a
    // history the item stays on even if neither direction is open.
    QWebEngineHistory* history = web && web->shownPage() ? web->shownPage()->history() : nullptr;
    enable(0, history && history->canGoBack());
    enable(1, history && history->canGoForward());
    return history != nullptr;
  }
  if (id == "pageUpOrDownItemID") {
    // Index -1 stands for no PDF. On the last of ten pages, index 9, next is off because 10 is not
    // below the count.
    const int page = pdf ? pdf->actualCurrentPage() : -1;
    enable(0, pdf && page > 0);
    enable(1, pdf && page >= 0 && page + 1 < pdf->pageCount());
    return pdf != nullptr;
  }
  if (id == "rotateItemID" || id == "goPageItemID" || id == "zoomToItemID") return pdf != nullptr;
  return std::nullopt;
}
