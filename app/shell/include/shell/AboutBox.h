// AboutBox: the About window: the application's icon, name, version and processor text,
// with the web site one click away. Main thread only.
#pragma once

#include <QDialog>

class AboutBox : public QDialog {
  Q_OBJECT
public:
  explicit AboutBox(QWidget* parent = nullptr);
  // "Version 8.6.2 (Intel 64-bit)".
  static QString versionText();
};
