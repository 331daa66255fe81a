// RemoteFileBrowserDialog: the window of one server file browser run: the columns, the
// file name field when saving, the new-folder button, the spinner shown while a folder is
// listed, and Cancel and the confirm button ("Choose", "Open" or "Save"). Runs modally for
// the whole run (alerts about an existing name keep it open); its frame is kept under
// "RemoteBrowser". Main thread only.
#pragma once

#include <QDialog>
#include <QString>

#include "RemoteBrowserChoice.h"
#include "RemoteBrowserColumns.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RemoteBrowserColumnView;

class RemoteFileBrowserDialog : public QDialog {
  Q_OBJECT
public:
  struct Request {
    RemoteBrowserChoice choice;
    bool allowNewFolder = false;
    bool invisible = false;
    QVServerSettingsRef server = nullptr;
    QString selecting;  // the server path to select first; null for none
    int32_t action = 0;
    bool showSaveAsField = false;
    QString defaultFilename;
  };

  explicit RemoteFileBrowserDialog(const Request& request, QWidget* parent = nullptr);

  // Runs the window modally. Answers the selected item's path, or, with the file name
  // field, the chosen folder once its name is confirmed; a null QString when cancelled.
  QString run();
  // The file name field's text.
  QString filename() const;
  // The selected folder's server path joined with the file name field's text; empty
  // without a selection.
  QString savePath() const;

  // Selects, column after column, the items whose paths lead to `path` ("/" or "\"
  // separated); a null path does nothing.
  void selectPath(const QString& path);
  // The item at (column, row) of the columns; null out of range.
  const BrowserItem* findItemAtColumn(int column, int row) const;
  // The item selected in the rightmost column with a selection; null for none.
  const BrowserItem* findSelectedItem() const;

protected:
  // The confirm: only while the button is enabled, and when saving only once an existing
  // item of the same name is to be replaced.
  void accept() override;

private:
  void buildWindow(const Request& request);
  void updateColumns();
  void browserSelectionChanged();
  void updateButtons();
  bool confirmSaveTarget();
  void newFolder();
  void placeWindow();

  Request mRequest;
  RemoteBrowserColumns mColumns;
  RemoteBrowserColumnView* mBrowser = nullptr;
  QPushButton* mOKButton = nullptr;
  QPushButton* mNewFolderButton = nullptr;
  QProgressBar* mSpinningIndicator = nullptr;
  QLabel* mSaveAsLabelFld = nullptr;
  QLineEdit* mSaveAsFilenameFld = nullptr;
  bool mSelectingPath = false;
};
