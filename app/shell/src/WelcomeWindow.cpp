/*
 * A modal first-run dialog in which the user lists and ticks the folders to index, then starts
 * indexing, skips or quits. The folder table reports back to the window as its client: it asks for
 * an item when a path is added and tells of changes, which unlock the index button. The buttons
 * end the dialog through leave(); run() returns the chosen outcome, and tickedFolders() then gives
 * the folders. Callers may fill the table with addFolder() before run().
 */
#include "WelcomeWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/FilesTableColumns.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/TextFormat.h"

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("Welcome", key); }
}  // namespace

WelcomeWindow::WelcomeWindow(QWidget* parent) : QDialog(parent) {
  // The application's name stands for "[NSApp]" in the greeting.
  const QString title =
      Tr("Welcome to [NSApp]").replace("[NSApp]", QGuiApplication::applicationDisplayName());
  setWindowTitle(title);
  // Together with closeEvent(), this leaves the choice to the buttons and does not let the window
  // be closed past them.
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  setModal(true);

  mWelcomeTitle = new QLabel(title);
  QFont big = mWelcomeTitle->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  mWelcomeTitle->setFont(big);

  auto* text1 = new QLabel(
      Tr("Quorval finds your documents by their names and their contents, within the folders "
         "it indexes. Tick the folders to index, or add others."));
  text1->setWordWrap(true);
  mWelcomeText2 = new QLabel(TextFormat::fill(
      Tr("Indexing runs in the background and keeps the index up to date. You can change the "
         "indexed folders at any time in %@."),
      {Tr("Quorval’s preferences")}));
  mWelcomeText2->setWordWrap(true);

  mWelcomeFilesTable = new FilesTable;
  mWelcomeFilesTable->setAccessibleName(Tr("Folders to index"));
  mWelcomeFilesTable->setClient(this);
  FilesTableOptions options = mWelcomeFilesTable->options();
  options.acceptFiles = false;
  options.acceptFolders = true;
  mWelcomeFilesTable->setOptions(options);
  mWelcomeFilesTable->columns().setShowCheckboxes(true);
  mWelcomeFilesTable->setMinimumHeight(130);

  mSelectFolderButton = new QPushButton(Tr("Add Folder…"));
  mIndexButton = new QPushButton(Tr("Start Indexing"));
  auto* skip = new QPushButton(Tr("Skip"));
  auto* quit = new QPushButton(LocalizableTr::tr("Quit"));
  quit->setShortcut(QKeySequence::Quit);
  // Auto-default buttons would take over the Return key when they get the focus; here the default
  // is set by hand and moves from adding a folder to indexing.
  for (QPushButton* b : {mSelectFolderButton, mIndexButton, skip, quit}) b->setAutoDefault(false);
  // The table gets an add button but no remove button: a folder is left out by clearing its tick.
  mWelcomeFilesTable->setAddRemoveButtons(mSelectFolderButton, nullptr);
  connect(mIndexButton, &QPushButton::clicked, this, [this] { leave(Index); });
  connect(skip, &QPushButton::clicked, this, [this] { leave(Skip); });
  connect(quit, &QPushButton::clicked, this, [this] { leave(Quit); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(mSelectFolderButton);
  buttons->addStretch(1);
  buttons->addWidget(quit);
  buttons->addWidget(skip);
  buttons->addWidget(mIndexButton);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 18);
  layout->setSpacing(12);
  layout->addWidget(mWelcomeTitle);
  layout->addWidget(text1);
  layout->addWidget(mWelcomeFilesTable, 1);
  layout->addWidget(mWelcomeText2);
  layout->addLayout(buttons);
  setMinimumWidth(520);

  // Until a folder is listed, Return adds one.
  mIndexButton->setEnabled(false);
  mSelectFolderButton->setDefault(true);
}

// Works on the list from getItems() and hands it back whole through setItems(). The direct call to
// filesTableChanged() brings the buttons up to date; a repeated call does no harm, as it sets the
// same states again.
void WelcomeWindow::addFolder(const QString& path, bool ticked) {
  QVector<FilesTableItemPtr> items = mWelcomeFilesTable->getItems();
  FilesTableItemPtr item = FilesTableItem::itemWithPath(path);
  item->mSelected = ticked;
  items.append(item);
  mWelcomeFilesTable->setItems(items);
  filesTableChanged(mWelcomeFilesTable);
}

// Returns the paths in table order, without separators. The list can be empty even after Index,
// because the button depends on listed rows and not on ticks.
QStringList WelcomeWindow::tickedFolders() const {
  QStringList folders;
  for (const FilesTableItemPtr& item : mWelcomeFilesTable->getItems())
    if (item->mSelected && !item->mIsSeparator) folders << item->mPath;
  return folders;
}

WelcomeWindow::Outcome WelcomeWindow::run() {
  // Covers an end that does not pass through leave(), such as the Escape key, and resets the
  // outcome of an earlier run.
  mOutcome = Quit;
  // No row is current at first: the keyboard starts on the buttons, the table shows no focus.
  mWelcomeFilesTable->selectionModel()->clearCurrentIndex();
  (mIndexButton->isEnabled() ? mIndexButton : mSelectFolderButton)->setFocus();
  exec();
  return mOutcome;
}

void WelcomeWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

FilesTableItemPtr WelcomeWindow::filesTableItemWithPath(FilesTable*, const QString& path) {
  // A folder the user adds is meant to be indexed.
  FilesTableItemPtr item = FilesTableItem::itemWithPath(path);
  item->mSelected = true;
  return item;
}

// The first listed folder enables indexing and makes it the answer to Return; an empty table
// changes nothing.
void WelcomeWindow::filesTableChanged(FilesTable* table) {
  if (table->getItems().isEmpty()) return;
  mSelectFolderButton->setDefault(false);
  mIndexButton->setEnabled(true);
  mIndexButton->setDefault(true);
}

void WelcomeWindow::leave(Outcome outcome) {
  mOutcome = outcome;
  // done() ends the exec() in run(), so the outcome must be stored before it.
  done(outcome == Index ? Accepted : Rejected);
}
