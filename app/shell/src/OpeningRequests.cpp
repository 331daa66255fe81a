// OpeningRequests: files, folders and URLs given on the command line, handed over by a second
// copy or dropped: a folder is searched or updated, anything else opens in the default
// application.
#include "shell/OpeningRequests.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QWidget>

#include "searchcenter/QVTypes.h"
#include "shell/IndexUpdateCommands.h"
#include "shell/QuorvalApp.h"
#include "shell/SearchCenterController.h"
#include "shell/WindowRegistry.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchCenterController", english); }

// The relaunch marker of the command line is the launcher's, not a file to open.
bool IsOption(const QString& argument) { return argument.startsWith("--"); }
}  // namespace

OpeningRequests::OpeningRequests(WindowRegistry& windows, IndexUpdateCommands& indexUpdates)
    : mWindows(windows), mIndexUpdates(indexUpdates) {}

void OpeningRequests::setReadyForOpening() {
  mReadyForOpening = true;
  const QStringList pending = std::exchange(mPendingArguments, {});
  if (!pending.isEmpty()) openArguments(pending);
}

void OpeningRequests::openArguments(const QStringList& arguments) {
  if (!mReadyForOpening) {
    mPendingArguments << arguments;
    return;
  }
  bringToFront();
  QStringList paths;
  for (const QString& argument : arguments) {
    if (argument.isEmpty() || IsOption(argument)) continue;
    const QUrl url(argument, QUrl::StrictMode);
    if (!url.scheme().isEmpty() && url.scheme().size() > 1 && !url.isLocalFile()) {
      openURL(url);
    } else {
      paths << (url.isLocalFile() ? url.toLocalFile() : QFileInfo(argument).absoluteFilePath());
    }
  }
  if (!paths.isEmpty()) openFiles(paths);
}

void OpeningRequests::openURL(const QUrl& url) {
  if (!sSearchCenterRef || !url.isValid()) return;
  if (url.isLocalFile()) {
    openFiles({url.toLocalFile()});
    return;
  }
  // Web pages open in the user's browser (the application has no web viewer of its own).
  QDesktopServices::openUrl(url);
}

void OpeningRequests::openFiles(const QStringList& paths) {
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir() || info.isBundle()) {
      // The document previews are not part of this application yet: the default application shows it.
      if (info.exists()) QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
      continue;
    }
    const int answer = AlertFixWidth::runModalAlertWithMessage(
        TextFormat::fill(Tr("Do you want to update the folder “%@” in running indices, or to search in this folder?"),
                         {info.fileName().isEmpty() ? path : info.fileName()}),
        QString(), Tr("Search"), Tr("Update"), LocalizableTr::tr("Cancel"));
    if (answer == Alert::SecondButton) {
      mIndexUpdates.updateFolder(info.absoluteFilePath());
    } else if (answer == Alert::FirstButton) {
      searchInFolder(info.absoluteFilePath());
    }
  }
}

void OpeningRequests::searchInFolder(const QString& folder) {
  QVBookmark bookmark;
  QuorvalApp::getSearchTemplateWithName(QString(), &bookmark);
  bookmark.searchFolder = folder.toStdString();
  const bool newTab = UserDefaults::standardUserDefaults().boolForKey("SearchInNewTabs");
  if (SearchTabController* tab = mWindows.getNewSearchTabController(true, newTab)) {
    tab->setupWithBookmark(bookmark, true, true, false, true, false);
  }
  bringToFront();
}

void OpeningRequests::bringToFront() {
  if (mWindows.searchWindows().empty()) mWindows.newSearch();
  if (mWindows.searchWindows().empty()) return;
  SearchWindowController* front = mWindows.searchWindows().back().get();
  front->showWindow();
  QWidget* window = front->window();
  if (!window) return;
  window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->raise();
  window->activateWindow();
}
