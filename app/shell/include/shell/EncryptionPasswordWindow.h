// EncryptionPasswordWindow: asks the password of an encrypted index; the title is
// "Password of the encrypted index “%@”" filled with the index's name.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

class EncryptionPasswordWindow : public QDialog {
  Q_OBJECT
public:
  explicit EncryptionPasswordWindow(QWidget* parent = nullptr);
  void setIndexName(const QString& name);
  QLineEdit* passwordField() const { return mPassword; }
  QLabel* titleField() const { return mTitle; }

private:
  QLabel* mTitle;
  QLineEdit* mPassword;
};
