// GenericPathControl: a path bar that shows either a local file URL or a path on an index
// server's machine (a generic path, possibly written with backslashes): one flat button per
// path component (with the item's icon for local items). A left click on a component pops up
// its reveal menu (its enclosing folders; for a local item, choosing one shows it in the
// file manager); a right click shows no menu. Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QToolButton;

class GenericPathControl : public QWidget {
  Q_OBJECT
public:
  explicit GenericPathControl(QWidget* parent = nullptr);
  ~GenericPathControl() override;

  // Keeps the server path and shows the URL made from it (or from displayPath, a display
  // form of the same location).
  void setGenericPath(const QString& path);
  void setGenericPath(const QString& path, const QString& displayPath);
  // The server path last set; null while a local URL is shown.
  QString genericPath() const { return mGenericPath; }
  // Shows a local URL and forgets the server path.
  void setURL(const QUrl& url);
  QUrl url() const { return mUrl; }
  // The URL text of a server path: "/"-rooted, slashes for backslashes, every byte outside
  // [A-Za-z0-9-._/] as %xx (lower-case hexadecimal).
  static QString convertAndEncodePath(const QString& path);

  // The component buttons, from the top level down.
  const QList<QToolButton*>& componentButtons() const { return mButtons; }
  // The path (decoded) of component i.
  QString componentPath(int index) const;
  // Where the reveal menu's first item is placed for a component rectangle (control
  // coordinates), by the control's font size.
  QPoint revealMenuOrigin(const QRect& componentRect) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showURL(const QUrl& url);
  void popUpRevealMenu(int index);
  void menuAction(const QString& path);

  QString mGenericPath;
  QUrl mUrl;
  QHBoxLayout* mLayout;
  QList<QToolButton*> mButtons;
  QList<QWidget*> mSeparators;
  QStringList mComponentPaths;
  QMenu* mMenu;
};
