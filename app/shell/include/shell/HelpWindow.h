// HelpWindow: the application's help pages, shown in the application (the search syntax
// page and the user's guide). Pages and in-page anchors load in place; a web link opens in
// the user's browser instead. The shell keeps one window and forgets it when it closes, so
// that the next request loads the page afresh. Main thread only.
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget {
  Q_OBJECT
public:
  // The pages of the application's resources.
  static QUrl searchPatternHelpPage() { return QUrl("qrc:/help/SearchPatternHelp.html"); }
  static QUrl userGuidePage() { return QUrl("qrc:/help/index.html"); }

  explicit HelpWindow(QWidget* parent = nullptr);
  // Loads `page`, at `anchor` when given, and brings the window to the front.
  void showPage(const QUrl& page, const QString& anchor = QString());
  QTextBrowser* browser() const { return mBrowser; }

  // Whether a link loads in place (resource and file pages, "about:") rather than in the
  // browser.
  static bool loadsInPlace(const QUrl& url);

signals:
  // A link was handed to the browser.
  void externalLinkOpened(const QUrl& url);

private:
  void linkClicked(const QUrl& url);

  QTextBrowser* mBrowser;
};
