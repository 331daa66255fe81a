/*
 * Shows a modal dialog with three tabs of HTML read from the application's resources, and opens
 * the store page when the user accepts. The static run() builds the dialog on the stack, and the
 * constructor registers it in sCurrent until its destructor runs. runOnPage() fills the tabs,
 * selects the requested one, blocks in exec() and then acts on the result code.
 */
#include "shell/SatchelFeatures.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SatchelFeatures", english); }

SatchelFeatures* sCurrent = nullptr;

constexpr int kPageCount = 3;
constexpr int kStoreCode = 1;

// The page's object name carries its position, which runOnPage() uses to find it again. The tab
// widget takes ownership of the page, and the page owns its browser.
QTextBrowser* Page(QTabWidget* tabs, int position, const QString& title) {
  auto* page = new QWidget;
  page->setObjectName(QString::number(position));
  auto* layout = new QVBoxLayout(page);
  auto* text = new QTextBrowser(page);
  // The browser neither follows nor opens a link that is clicked, so the loaded page stays in
  // place.
  text->setOpenLinks(false);
  text->setAccessibleName(title);
  layout->addWidget(text);
  tabs->addTab(page, title);
  return text;
}
}  // namespace

void SatchelFeatures::run(int page) {
  if (sCurrent) {
    sCurrent->runOnPage(page);
    return;
  }
  SatchelFeatures window;
  window.runOnPage(page);
}

SatchelFeatures* SatchelFeatures::current() { return sCurrent; }

void SatchelFeatures::loadPages(const QString& prefix, QTabWidget* tabView) {
  for (int i = 0; i < tabView->count(); ++i) {
    // Tab 0 with the prefix "SatchelFeatures-" reads :/satchel/SatchelFeatures-0.html. A file that
    // cannot be opened leaves its tab as it was, and the loop goes on with the next.
    QFile file(QStringLiteral(":/satchel/%1%2.html").arg(prefix).arg(i));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString html = QString::fromUtf8(file.readAll());
    // Page() makes the browser a direct child of the tab's widget, so the search need not go
    // deeper.
    for (QTextBrowser* text : tabView->widget(i)->findChildren<QTextBrowser*>(Qt::FindDirectChildrenOnly)) {
      text->setHtml(html);
    }
  }
}

SatchelFeatures::SatchelFeatures(QWidget* parent) : QDialog(parent) {
  sCurrent = this;
  setObjectName("SatchelFeatures");
  setWindowTitle(Tr("Discover Satchel"));
  auto* layout = new QVBoxLayout(this);
  mTabView = new QTabWidget(this);
  mTabView->setAccessibleName(Tr("Satchel features"));
  const char* titles[kPageCount] = {"In Your Pocket", "Up to Date", "Search as Here"};
  for (int i = 0; i < kPageCount; ++i) Page(mTabView, i, Tr(titles[i]));
  layout->addWidget(mTabView, 1);
  auto* buttons = new QDialogButtonBox;
  QPushButton* notNow = buttons->addButton(Tr("Not Now"), QDialogButtonBox::RejectRole);
  QPushButton* store = buttons->addButton(Tr("Open Store Page"), QDialogButtonBox::AcceptRole);
  store->setDefault(true);
  // Closing the dialog with Escape also ends with 0, so only the store button yields kStoreCode.
  connect(notNow, &QPushButton::clicked, this, [this] { done(0); });
  connect(store, &QPushButton::clicked, this, [this] { done(kStoreCode); });
  layout->addWidget(buttons);
  resize(560, 380);
}

SatchelFeatures::~SatchelFeatures() {
  if (sCurrent == this) sCurrent = nullptr;
}

void SatchelFeatures::runOnPage(int page) {
  loadPages("SatchelFeatures-", mTabView);
  for (int i = 0; i < mTabView->count(); ++i) {
    // A page number that matches no tab leaves the current tab selected.
    if (mTabView->widget(i)->objectName() == QString::number(page)) mTabView->setCurrentIndex(i);
  }
  // The guarded pointer turns null if that window is destroyed while exec() runs its event loop.
  QPointer<QWidget> previous = QApplication::activeWindow();
  const int code = exec();
  // The window the user was in comes back to the front.
  if (previous) previous->activateWindow();
  if (code == kStoreCode) QDesktopServices::openUrl(QUrl(QString::fromLatin1(kStorePage)));
}
