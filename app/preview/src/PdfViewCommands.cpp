/*
 * Carries out the viewer's commands by changing a MorePDFView and its scale object, reading the
 * current state from the view on each call. Zoom and display commands call saveDefaults after the
 * change; rotation and page moves do not. The two prompts pass their text to goToPageFromField and
 * zoomToField, which check it before touching the view.
 */
#include "preview/PdfViewCommands.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include "preview/MorePDFView.h"
#include "preview/PdfViewScale.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

bool Continuous(PdfPageLayout::DisplayMode mode) {
  return mode == PdfPageLayout::kSinglePageContinuous || mode == PdfPageLayout::kTwoUpContinuous;
}
}  // namespace

// The view is also the QObject parent and deletes this object with itself, so mView needs no check
// for null later on.
PdfViewCommands::PdfViewCommands(MorePDFView* view) : QObject(view), mView(view) {}

void PdfViewCommands::zoomIn() {
  // Zooming multiplies here and divides in zoomOut, so one step each way leads back to the same
  // scale unless a limit steps in.
  mView->scale()->setVisibleScaleFactor(mView->scale()->visibleScaleFactor() * MorePDFView::kZoomStep);
  mView->saveDefaults();
}

void PdfViewCommands::zoomOut() {
  mView->scale()->setVisibleScaleFactor(mView->scale()->visibleScaleFactor() / MorePDFView::kZoomStep);
  mView->saveDefaults();
}

void PdfViewCommands::zoomActualSize() {
  mView->scale()->setVisibleScaleFactor(1.0);
  mView->saveDefaults();
}

void PdfViewCommands::zoomToFit() {
  // Fitting has to be switched on first, so that there is a fitting scale to keep.
  mView->scale()->setAutoScales(true);
  mView->scale()->keepCurrentScale();  // the fitting scale stays when the view is resized
  mView->saveDefaults();
}

void PdfViewCommands::toggleAutoScales() {
  if (mView->scale()->autoScales())
    mView->scale()->keepCurrentScale();
  else
    mView->scale()->setAutoScales(true);
  mView->saveDefaults();
}

void PdfViewCommands::togglePhysicalScreenResolution() {
  mView->scale()->setUsePhysicalScreenResolution(!mView->scale()->usePhysicalScreenResolution());
  mView->saveDefaults();
}

void PdfViewCommands::displaySinglePages() {
  // Only the number of pages side by side changes; scrolling stays as it was, so kTwoUpContinuous
  // becomes kSinglePageContinuous.
  mView->setDisplayMode(Continuous(mView->settings().mode) ? PdfPageLayout::kSinglePageContinuous
                                                           : PdfPageLayout::kSinglePage);
  mView->saveDefaults();
}

void PdfViewCommands::displayFacingPages() {
  mView->setDisplayMode(Continuous(mView->settings().mode) ? PdfPageLayout::kTwoUpContinuous : PdfPageLayout::kTwoUp);
  mView->saveDefaults();
}

void PdfViewCommands::displayContinuous() {
  // Indexed by the current mode, so the entries must follow the order of the enum's values 0 to 3:
  // the entry for kTwoUp, for one, is kTwoUpContinuous. A new mode needs an entry here.
  static constexpr PdfPageLayout::DisplayMode kToggled[] = {PdfPageLayout::kSinglePageContinuous,
                                                            PdfPageLayout::kSinglePage, PdfPageLayout::kTwoUpContinuous,
                                                            PdfPageLayout::kTwoUp};
  mView->setDisplayMode(kToggled[mView->settings().mode]);
  mView->saveDefaults();
}

void PdfViewCommands::toggleBookMode() {
  mView->setDisplaysAsBook(!mView->settings().book);
  mView->saveDefaults();
}

void PdfViewCommands::togglePageBreaks() {
  mView->setDisplaysPageBreaks(!mView->settings().pageBreaks);
  mView->saveDefaults();
}

// Adding 270 instead of taking away 90 keeps the angle from going negative, as % keeps the sign in
// C++: 0 becomes 270 and 90 becomes 0.
void PdfViewCommands::rotateLeft() { mView->setRotation((mView->rotation() + 270) % 360); }

void PdfViewCommands::rotateRight() { mView->setRotation((mView->rotation() + 90) % 360); }

void PdfViewCommands::goToOtherPage() {
  if (mView->pageCount() == 0) return;
  auto* prompt = new QInputDialog(mView);
  // open() returns at once, so the prompt cannot live on the stack and has to delete itself when
  // closed.
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  prompt->setWindowTitle(Tr("Go to Page"));
  prompt->setLabelText(Tr("Page number (1 to %1):").arg(mView->pageCount()));
  // Pages count from 0 in the view and from 1 for the user; goToPageFromField takes the 1 off
  // again.
  prompt->setTextValue(QString::number(mView->actualCurrentPage() + 1));
  if (auto* field = prompt->findChild<QLineEdit*>()) field->setAccessibleName(Tr("Page number"));
  prompt->setWindowModality(Qt::WindowModal);
  connect(prompt, &QInputDialog::textValueSelected, this, [this](const QString& text) { goToPageFromField(text); });
  prompt->open();
}

void PdfViewCommands::zoomToPrompt() {
  auto* prompt = new QInputDialog(mView);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  prompt->setWindowTitle(Tr("Zoom"));
  prompt->setLabelText(Tr("Zoom (percent):"));
  // Rounded to whole percent, so accepting the prompt unchanged turns a scale of 1.254 into 1.25.
  prompt->setTextValue(QString::number(qRound(mView->scale()->visibleScaleFactor() * 100)));
  if (auto* field = prompt->findChild<QLineEdit*>()) field->setAccessibleName(Tr("Zoom percentage"));
  prompt->setWindowModality(Qt::WindowModal);
  connect(prompt, &QInputDialog::textValueSelected, this, [this](const QString& text) { zoomToField(text); });
  prompt->open();
}

bool PdfViewCommands::goToPageFromField(const QString& text) {
  bool number = false;
  const int page = text.trimmed().toInt(&number);
  // Empty text or "3a" is no number; 0 and anything above the page count are out of range. The
  // view then stays where it is.
  if (!number || page < 1 || page > mView->pageCount()) {
    QApplication::beep();
    return false;
  }
  mView->goToPage(page - 1);
  return true;
}

bool PdfViewCommands::zoomToField(const QString& text) {
  bool number = false;
  // Read by the rules of the default locale, so a decimal comma works where that is the custom.
  // "150%" gives 150 and thus a scale of 1.5.
  const double percent = QLocale().toDouble(text.trimmed().remove('%'), &number);
  if (!number || percent < 0) {
    QApplication::beep();
    return false;
  }
  // Zero is refused too, as no page can be shown at that scale, but without the beep.
  if (percent == 0) return false;
  mView->scale()->setVisibleScaleFactor(percent / 100.0);
  mView->saveDefaults();
  return true;
}
