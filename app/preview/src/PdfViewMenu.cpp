/*
 * Builds the viewer's menu, with each entry calling a method of the view's PdfViewCommands. Which
 * entries are enabled or ticked is worked out once, in the constructor, from the state of the view
 * at that moment. A menu kept through later changes would therefore show old ticks, so a new one
 * is needed for each showing.
 */
#include "PdfViewMenu.h"

#include <QCoreApplication>

#include "preview/MorePDFView.h"
#include "preview/PdfViewCommands.h"
#include "preview/PdfViewScale.h"

namespace {
// The context has to match the one the translations are filed under; PdfViewCommands uses the
// same.
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

// checked has three states: -1 makes a plain entry, 0 one that can be ticked but is not, and 1 a
// ticked one. A bool passed here turns into 0 or 1.
QAction* Item(QMenu* menu, const char* title, PdfViewCommands* commands, void (PdfViewCommands::*command)(),
              bool enabled = true, int checked = -1) {
  QAction* action = menu->addAction(Tr(title), commands, command);
  action->setEnabled(enabled);
  if (checked >= 0) {
    action->setCheckable(true);
    action->setChecked(checked == 1);
  }
  return action;
}
}  // namespace

PdfViewMenu::PdfViewMenu(MorePDFView* view) : QMenu(view) {
  PdfViewCommands* commands = view->commands();
  const PdfDisplaySettings settings = view->settings();
  const int mode = settings.mode;
  // Entries that act on pages need a document. The display choices stay enabled without one, as
  // they change settings of the view.
  const bool document = view->pageCount() > 0;
  Item(this, "Zoom In", commands, &PdfViewCommands::zoomIn, document);
  Item(this, "Zoom Out", commands, &PdfViewCommands::zoomOut, document);
  // The comparison is exact, so a scale of 0.999 still leaves the entry enabled.
  Item(this, "Actual Size", commands, &PdfViewCommands::zoomActualSize,
       document && view->scale()->visibleScaleFactor() != 1.0);
  // Greyed while automatic resizing is on, as the scale is a fitting one already.
  Item(this, "Zoom to Fit", commands, &PdfViewCommands::zoomToFit, document && !settings.autoScales);
  Item(this, "Zoom To…", commands, &PdfViewCommands::zoomToPrompt, document);
  Item(this, "Automatically Resize", commands, &PdfViewCommands::toggleAutoScales, true, settings.autoScales);
  Item(this, "Use Physical Screen Resolution", commands, &PdfViewCommands::togglePhysicalScreenResolution,
       !settings.autoScales, settings.usePhysicalScreenResolution);
  addSeparator();
  // The modes run from 0 to 3, where 2 and 3 show two pages and the odd ones scroll. Mode 3 thus
  // ticks both Two Pages and Continuous.
  Item(this, "Single Page", commands, &PdfViewCommands::displaySinglePages, true, mode == 0 || mode == 1);
  Item(this, "Two Pages", commands, &PdfViewCommands::displayFacingPages, true, mode == 2 || mode == 3);
  Item(this, "Continuous", commands, &PdfViewCommands::displayContinuous, true, mode == 1 || mode == 3);
  // The tick shows the stored setting even while single pages are shown and the entry is disabled.
  Item(this, "Book Mode", commands, &PdfViewCommands::toggleBookMode, mode >= 2, settings.book);
  Item(this, "Show Page Breaks", commands, &PdfViewCommands::togglePageBreaks, true, settings.pageBreaks);
  // The page boxes other than the crop box are left out: Poppler's renderer draws the crop box only.
  addSeparator();
  Item(this, "Rotate Left", commands, &PdfViewCommands::rotateLeft, document);
  Item(this, "Rotate Right", commands, &PdfViewCommands::rotateRight, document);
  addSeparator();
  Item(this, "Go to Page…", commands, &PdfViewCommands::goToOtherPage, document);
}
