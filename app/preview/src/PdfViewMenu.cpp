#include "PdfViewMenu.h"

#include <QCoreApplication>

#include "preview/MorePDFView.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

QAction* Item(QMenu* menu, const char* title, MorePDFView* view, void (MorePDFView::*command)(), bool enabled = true,
              int checked = -1) {
  QAction* action = menu->addAction(Tr(title), view, command);
  action->setEnabled(enabled);
  if (checked >= 0) {
    action->setCheckable(true);
    action->setChecked(checked == 1);
  }
  return action;
}
}  // namespace

PdfViewMenu::PdfViewMenu(MorePDFView* view) : QMenu(view) {
  const int mode = view->displayMode();
  const bool document = view->pageCount() > 0;
  Item(this, "Zoom In", view, &MorePDFView::zoomIn, document);
  Item(this, "Zoom Out", view, &MorePDFView::zoomOut, document);
  Item(this, "Actual Size", view, &MorePDFView::zoomActualSize, document && view->visibleScaleFactor() != 1.0);
  Item(this, "Zoom to Fit", view, &MorePDFView::zoomToFit, document && !view->autoScales());
  Item(this, "Zoom To…", view, &MorePDFView::zoomToPrompt, document);
  Item(this, "Automatically Resize", view, &MorePDFView::toggleAutoScales, true, view->autoScales());
  Item(this, "Use Physical Screen Resolution", view, &MorePDFView::togglePhysicalScreenResolution, !view->autoScales(),
       view->usePhysicalScreenResolution());
  addSeparator();
  Item(this, "Single Page", view, &MorePDFView::displaySinglePages, true, mode == 0 || mode == 1);
  Item(this, "Two Pages", view, &MorePDFView::displayFacingPages, true, mode == 2 || mode == 3);
  Item(this, "Continuous", view, &MorePDFView::displayContinuous, true, mode == 1 || mode == 3);
  Item(this, "Book Mode", view, &MorePDFView::toggleBookMode, mode >= 2, view->displaysAsBook());
  Item(this, "Show Page Breaks", view, &MorePDFView::togglePageBreaks, true, view->displaysPageBreaks());
  // The page boxes other than the crop box are left out: Poppler's renderer draws the crop box only.
  addSeparator();
  Item(this, "Rotate Left", view, &MorePDFView::rotateLeft, document);
  Item(this, "Rotate Right", view, &MorePDFView::rotateRight, document);
  addSeparator();
  Item(this, "Go to Page…", view, &MorePDFView::goToOtherPage, document);
}
