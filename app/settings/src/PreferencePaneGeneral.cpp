/*
 * Offers to bring back dismissed warnings, clear the preview cache and empty the recent folder
 * lists. Warnings and recent folders are handled at once, while the cache is cleared and measured
 * on a pool thread, its size returning through mSizeWatcher to showCacheSize(). The cache button
 * is disabled from the start of that work until the size is shown, so a click cannot start a
 * second run meanwhile.
 */
#include "settings/PreferencePaneGeneral.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "PaneControls.h"
#include "PreferencesStrings.h"
#include "shell/SearchCenterController.h"
#include "shell/RecentFolders.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/PreviewCacheMgr.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return PreferencesTr::tr(english); }
}  // namespace

PreferencePaneGeneral::PreferencePaneGeneral(Preferences* preferences) : PreferencePane(preferences) {
  mView = new QWidget;
  mView->setObjectName("PreferencesGeneral");
  QVBoxLayout* layout = PaneControls::column(mView);

  mResertWarningsBtn = PaneControls::button(Tr("Reset Warnings"), mView);
  connect(mResertWarningsBtn, &QPushButton::clicked, this, &PreferencePaneGeneral::resetWarnings);
  layout->addWidget(mResertWarningsBtn, 0, Qt::AlignLeft);
  layout->addWidget(PaneControls::note(Tr("Shows again the warnings and tips you chose not to see again."), mView));
  layout->addSpacing(12);

  auto* cacheRow = new QHBoxLayout;
  auto* cacheLabel = new QLabel(Tr("Preview cache size:"), mView);
  mPDFCacheSizeFld = new QLabel(Tr("Measuring…"), mView);
  mPDFCacheSizeFld->setObjectName("cacheSize");
  mPDFCacheSizeFld->setAccessibleName(Tr("Preview cache size"));
  mPDFCacheSizeFld->setTextInteractionFlags(Qt::TextSelectableByMouse);
  cacheLabel->setBuddy(mPDFCacheSizeFld);
  mClearCacheBtn = PaneControls::button(Tr("Clear Preview Cache"), mView);
  connect(mClearCacheBtn, &QPushButton::clicked, this, &PreferencePaneGeneral::clearPDFCache);
  cacheRow->addWidget(cacheLabel);
  cacheRow->addWidget(mPDFCacheSizeFld, 1);
  cacheRow->addWidget(mClearCacheBtn);
  layout->addLayout(cacheRow);
  layout->addWidget(PaneControls::note(Tr("Texts and pictures of documents already previewed are kept to show them "
                            "faster next time."), mView));
  layout->addSpacing(12);

  QPushButton* clearRecent = PaneControls::button(Tr("Clear Recent Folders"), mView);
  connect(clearRecent, &QPushButton::clicked, this, &PreferencePaneGeneral::clearRecentFolders);
  layout->addWidget(clearRecent, 0, Qt::AlignLeft);
  layout->addWidget(PaneControls::note(Tr("Empties the lists of folders recently searched in and moved to."), mView));
  layout->addStretch(1);

  // Connected before load() starts the first measurement, so its result cannot be missed. The
  // watcher reports in the thread it lives in, which lets showCacheSize() touch the widgets.
  connect(&mSizeWatcher, &QFutureWatcher<qint64>::finished, this,
          [this] { showCacheSize(mSizeWatcher.result()); });
}

// Stops a result from reaching a pane being destroyed. The task is not waited for; it captures
// only a bool, so it can outlive the pane.
PreferencePaneGeneral::~PreferencePaneGeneral() {
  mSizeWatcher.disconnect(this);
}

void PreferencePaneGeneral::load() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // Either entry alone is enough to enable the button, since resetWarnings() removes both.
  mResertWarningsBtn->setEnabled(defaults.objectForKey("ignoreAlertsDict") || defaults.objectForKey("tips"));
  measureCacheSize(false);
}

void PreferencePaneGeneral::resetWarnings() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // The keys are removed whole, not emptied, because load() looks at whether they exist.
  defaults.removeObjectForKey("ignoreAlertsDict");
  defaults.removeObjectForKey("tips");
  mResertWarningsBtn->setEnabled(false);
}

void PreferencePaneGeneral::clearPDFCache() { measureCacheSize(true); }

void PreferencePaneGeneral::clearRecentFolders() {
  // Does nothing when there is no shell instance to hold the lists.
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->recentFolders().clear();
}

void PreferencePaneGeneral::measureCacheSize(bool clearFirst) {
  // A cache can hold many files: the walk (and the clearing) would hold up the window.
  mClearCacheBtn->setEnabled(false);
  mSizeWatcher.setFuture(QtConcurrent::run([clearFirst]() -> qint64 {
    // Clearing and measuring share one task, so the size is always taken after the clearing has
    // returned.
    if (clearFirst) PreviewCacheMgr::clearCache();
    return PreviewCacheMgr::getCacheSize();
  }));
}

void PreferencePaneGeneral::showCacheSize(qint64 bytes) {
  // A negative size is shown as zero: cast directly, -1 would become 18446744073709551615. The
  // signal below still carries the unclamped value.
  mPDFCacheSizeFld->setText(FileSizeFormatter::stringForFileSize(uint64_t(std::max<qint64>(bytes, 0))));
  mClearCacheBtn->setEnabled(true);
  emit cacheSizeShown(bytes);
}
