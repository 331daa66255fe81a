#include "search/SearchWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QApplication>
#include <QPointer>

#include "search/SearchTab.h"
#include "shell/SearchCenterController.h"
#include "shell/WindowRegistry.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

SearchWindow::SearchWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("searchWindow");
  setAttribute(Qt::WA_DeleteOnClose, false);  // the registry owns the controller
  mTabs = new QTabWidget(this);
  mTabs->setTabsClosable(true);
  mTabs->setMovable(true);
  mTabs->setDocumentMode(true);
  connect(mTabs, &QTabWidget::tabCloseRequested, this, &SearchWindow::closeTab);
  connect(mTabs, &QTabWidget::currentChanged, this, &SearchWindow::updateWindowTitle);
  setCentralWidget(mTabs);
  setMinimumSize(480, 300);
  resize(960, 600);
  createNewTabAndSelect(true);
}

SearchWindow::~SearchWindow() {
  mClosing = true;
  while (mTabs->count() > 0) {
    QWidget* page = mTabs->widget(0);
    mTabs->removeTab(0);
    delete page;
  }
}

SearchTab* SearchWindow::createNewTabAndSelect(bool select) {
  auto* tab = new SearchTab;
  const QString label = Tr("Tab %1").arg(++mTabsMade);
  const int index = mTabs->addTab(tab, label);
  connect(tab, &SearchTab::tabNameChanged, this, [this, tab](const QString& name) {
    const int at = mTabs->indexOf(tab);
    if (at >= 0 && !name.isEmpty()) mTabs->setTabText(at, name);
    updateWindowTitle();
  });
  if (select) mTabs->setCurrentIndex(index);
  mTabs->tabBar()->setVisible(mTabs->count() > 1);
  updateWindowTitle();
  return tab;
}

void SearchWindow::closeTab(int index) {
  if (index < 0 || index >= mTabs->count()) return;
  if (mTabs->count() == 1) {  // the only tab: the window goes
    close();
    return;
  }
  QWidget* page = mTabs->widget(index);
  mTabs->removeTab(index);
  delete page;
  mTabs->tabBar()->setVisible(mTabs->count() > 1);
  updateWindowTitle();
}

SearchTab* SearchWindow::tabAt(int index) const { return qobject_cast<SearchTab*>(mTabs->widget(index)); }
int SearchWindow::tabCount() const { return mTabs->count(); }

SearchTabController* SearchWindow::selectedTab() {
  return qobject_cast<SearchTab*>(mTabs->currentWidget());
}

void SearchWindow::showWindow() {
  show();
  raise();
  activateWindow();
}

void SearchWindow::close() { QMainWindow::close(); }

void SearchWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (!mNotifyClose || mClosing) return;
  mClosing = true;
  // The registry deletes this controller: leave the close event first.
  QPointer<SearchWindow> self(this);
  QMetaObject::invokeMethod(qApp, [self] {
    SearchCenterController* shell = SearchCenterController::sharedInstance();
    if (self && shell) shell->windows().closeSearchWindow(self.data());
  }, Qt::QueuedConnection);
}

void SearchWindow::updateWindowTitle() {
  auto* tab = qobject_cast<SearchTab*>(mTabs->currentWidget());
  const QString name = tab ? tab->tabName() : QString();
  setWindowTitle(name.isEmpty() ? QStringLiteral("Quorval Search") : name);
}

void SearchWindow::installFactory() {
  WindowRegistry::setSearchWindowFactory([] { return std::make_unique<SearchWindow>(); });
}
