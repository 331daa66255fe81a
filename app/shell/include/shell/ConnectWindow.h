// ConnectWindow: the connect-to-server dialog ("ConectToServer" frame name): one address
// field, "Cancel" and "Connect".
#pragma once

#include <QDialog>

class QLineEdit;

class ConnectWindow : public QDialog {
  Q_OBJECT
public:
  explicit ConnectWindow(QWidget* parent = nullptr);
  QLineEdit* addressField() const { return mAddress; }

private:
  QLineEdit* mAddress;
};
