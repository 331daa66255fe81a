// FolderDrops: files and folders dropped on a window go to the shell as if opened: a folder
// is searched or updated (the user is asked), a file opens in the default application. The
// window's own controls keep the drops they take (a text field takes text). Main thread
// only.
#pragma once

#include <QObject>

class QWidget;

class FolderDrops : public QObject {
  Q_OBJECT
public:
  // Makes `window` take dropped local files; the filter lives as long as the window.
  static void install(QWidget* window);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  using QObject::QObject;
};
