// GenericPathControl: a path bar that shows either a local file URL or a path on an index
// server's machine (a generic path, possibly written with backslashes); a click on a
// component pops up a menu of its enclosing folders.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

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

private:
  void showURL(const QUrl& url);

  QString mGenericPath;
  QUrl mUrl;
};
