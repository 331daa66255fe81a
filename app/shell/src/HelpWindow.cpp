/*
 * Shows help pages in a text browser inside a window of its own. showPage() sets the page and
 * brings the window forward; clicked links come back through linkClicked(), which keeps local
 * pages in the browser and sends the rest to the desktop.
 */
#include "shell/HelpWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), mBrowser(new QTextBrowser) {
  setObjectName("SearchPatternHelp");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QCoreApplication::translate("SearchCenterController", "Quorval Search Help"));
  mBrowser->setAccessibleName(QCoreApplication::translate("SearchCenterController", "Help page"));
  // The browser must not follow links itself, or web addresses would never reach linkClicked().
  mBrowser->setOpenLinks(false);
  connect(mBrowser, &QTextBrowser::anchorClicked, this, &HelpWindow::linkClicked);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mBrowser);
  resize(640, 560);
  // Centres the window: on an available area of 1920 by 1080 at the origin, 959,539 minus 319,279
  // puts the corner at 640,260.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void HelpWindow::showPage(const QUrl& page, const QString& anchor) {
  QUrl url = page;
  // setFragment() wants no leading '#', so "#rules" and "rules" lead to the same place.
  if (!anchor.isEmpty()) url.setFragment(anchor.startsWith(u'#') ? anchor.mid(1) : anchor);
  mBrowser->setSource(url);
  show();
  raise();
  activateWindow();
}

bool HelpWindow::loadsInPlace(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme.isEmpty() || scheme == "qrc" || scheme == "file" || scheme == "about";
}

void HelpWindow::linkClicked(const QUrl& url) {
  if (loadsInPlace(url)) {
    // A relative link is resolved against the page being shown.
    mBrowser->setSource(mBrowser->source().resolved(url));
    return;
  }
  QDesktopServices::openUrl(url);
  emit externalLinkOpened(url);
}
