// NewIndexWindow: where a new index on an index server is named and placed: a name field
// proposed unique among the server's indexes (from "New Index"), the server folder that will
// hold it (chosen with the server file browser) and OK / Cancel. A server's folders are not
// this machine's, so no local file panel can serve here. Its frame is kept under "NewIndex".
// Main thread only.
#pragma once

#include <QDialog>

#include "searchcenter/QVTypes.h"

class GenericPathControl;
class QLineEdit;
class QPushButton;

class NewIndexWindow : public QDialog {
  Q_OBJECT
public:
  NewIndexWindow(QVServerSettingsRef server, const QString& folder, QWidget* parent = nullptr);

  // Runs the window modally; true for OK with a name and a folder.
  bool runModal();
  QString name() const;
  QString folder() const;

  QLineEdit* nameField() const { return mNewCollNameField; }
  GenericPathControl* pathControl() const { return mNewCollPathCtrl; }
  QPushButton* okButton() const { return mOK; }

  // Chooses another folder on the server (the server file browser, new folders allowed,
  // invisible items with Alt held).
  void newCollSetPath();

private:
  void updateOK();

  QVServerSettingsRef mServer;
  QLineEdit* mNewCollNameField;
  GenericPathControl* mNewCollPathCtrl;
  QPushButton* mOK;
};
