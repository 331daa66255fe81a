// NewRemoteFolderDialog: asks for the name of a new folder on an index server. "Create" is
// enabled for a name that makes one folder (no separator, not "." or ".."). Its frame is
// kept under "NewRemoteFolder". Main thread only.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class NewRemoteFolderDialog : public QDialog {
  Q_OBJECT
public:
  explicit NewRemoteFolderDialog(QWidget* parent = nullptr);

  // Centres the window over its parent (or the screen), restores its saved frame and runs
  // it modally; the typed name, or a null QString when cancelled.
  QString runForName();
  QLineEdit* nameField() const { return mName; }

private:
  QLineEdit* mName;
  QPushButton* mCreate;
};
