// WelcomeWindow: the first window of the first-run assistant: a greeting, the folders to
// index (a FilesTable with check boxes) and the buttons "Add Folder…", "Start Indexing",
// "Skip" and "Quit". It is left only by one of the three last buttons (its close button and
// Escape do nothing), and answers which one. Main thread only.
#pragma once

#include <QDialog>

#include "toolkit/FilesTable.h"

class QLabel;
class QPushButton;

class WelcomeWindow : public QDialog, private FilesTableClient {
  Q_OBJECT
 public:
  enum Outcome { Index, Skip, Quit };

  explicit WelcomeWindow(QWidget* parent = nullptr);

  // Proposes a folder, ticked or not.
  void addFolder(const QString& path, bool ticked);
  // The ticked folders, in the table's order.
  QStringList tickedFolders() const;
  // Runs the window modally until a button leaves it.
  Outcome run();

 protected:
  void reject() override {}
  void closeEvent(QCloseEvent* event) override;

 private:
  FilesTableItemPtr filesTableItemWithPath(FilesTable*, const QString& path) override;
  void filesTableChanged(FilesTable*) override;
  void leave(Outcome outcome);

  QLabel* mWelcomeTitle;
  QLabel* mWelcomeText2;
  FilesTable* mWelcomeFilesTable;
  QPushButton* mSelectFolderButton;
  QPushButton* mIndexButton;
  Outcome mOutcome = Quit;
};
