/*
 * Lays out the progress window and guards the way out of it. The button and the inherited reject
 * both lead to closeProgress, which asks in a sheet before the window ends. The owner feeds in
 * texts and counts through the setters and can end the window without the question by calling done
 * directly.
 */
#include "FirstIndexingProgressWindow.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "toolkit/Alert.h"

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("IndexingProgress", key); }
}  // namespace

FirstIndexingProgressWindow::FirstIndexingProgressWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Tr("Indexing"));
  setModal(true);
  mProgressTitle = new QLabel;
  mProgressTitle->setObjectName("progressTitle");
  QFont bold = mProgressTitle->font();
  bold.setBold(true);
  mProgressTitle->setFont(bold);
  mProgressTitle->setMinimumWidth(420);
  mProgressBar = new QProgressBar;
  mProgressBar->setAccessibleName(Tr("Indexing progress"));
  mProgressBar->setTextVisible(false);
  mProgressBar->setRange(0, 0);  // busy until the counts are known
  mProgressCaption = new QLabel;
  mProgressCaption->setObjectName("progressCaption");
  auto* searchAnyway = new QPushButton(Tr("Search Anyway"));
  // Keeps Return from pressing the button just because it is the only one in the dialog.
  searchAnyway->setAutoDefault(false);
  connect(searchAnyway, &QPushButton::clicked, this, &FirstIndexingProgressWindow::closeProgress);
  auto* quit = new QShortcut(QKeySequence::Quit, this);
  connect(quit, &QShortcut::activated, this, &FirstIndexingProgressWindow::quitRequested);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(searchAnyway);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 18);
  layout->setSpacing(10);
  layout->addWidget(mProgressTitle);
  layout->addWidget(mProgressBar);
  layout->addWidget(mProgressCaption);
  layout->addSpacing(6);
  layout->addLayout(buttons);
}

void FirstIndexingProgressWindow::setTitleText(const QString& text) {
  mProgressTitle->setText(text);
}

void FirstIndexingProgressWindow::setCaption(const QString& text) {
  mProgressCaption->setText(text);
}

void FirstIndexingProgressWindow::setProgress(int total, int done) {
  // A range of 0 to 0 would make the bar busy again, so the maximum is at least 1. With total 10
  // and done 12 the bar stops at 10; with total 0 and done 0 it stays empty.
  mProgressBar->setRange(0, std::max(total, 1));
  mProgressBar->setValue(std::clamp(done, 0, std::max(total, 1)));
}

void FirstIndexingProgressWindow::closeProgress() {
  // Further attempts to close while the sheet is up are ignored, so sheets do not pile up.
  if (mSheetShown) return;
  mSheetShown = true;
  auto* sheet = new Alert(this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setMessageText(
      Tr("If you begin searching now, indexing will continue in the background, and you will "
         "only find within file names and the already indexed documents."));
  sheet->setInformativeText(
      Tr("Also, note that searching before indexing is finished may be much slower."));
  sheet->addButtonWithTitle(Tr("Search anyway"));
  sheet->addButtonWithTitle(Tr("Continue indexing"));
  sheet->beginSheetModalForWindow(this, [this](int code) {
    // Cleared for either answer, so that the question can be asked again after “Continue
    // indexing”.
    mSheetShown = false;
    // Names the base class on purpose: the override of reject would open the sheet again instead
    // of ending the window.
    if (code == Alert::FirstButton) QDialog::reject();
  });
}
