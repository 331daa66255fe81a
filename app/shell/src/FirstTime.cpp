#include "shell/FirstTime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include "FirstIndexingProgressWindow.h"
#include "WelcomeWindow.h"
#include "searchcenter/QVCollections.h"
#include "shell/LocalIndex.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/DurationEstimator.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/TextFormat.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr const char* kFlag = "FirstTimeAssistantRun";
constexpr int kSettingsTimeoutSeconds = 10;
constexpr int kRefreshMilliseconds = 1000;

QString Tr(const char* key) { return QCoreApplication::translate("IndexingProgress", key); }
QString Count(int32_t n) { return IntegerFormatter::stringForIntegerValue(n); }

// The position of the predefined location (one the indexer adds from its definitions, such
// as Documents) whose folder is `folder`, or -1.
int32_t PredefinedLocationOf(QVCollectionRef collection, const QString& folder) {
  const QString wanted = QDir::cleanPath(folder);
  for (int32_t i = 0; i < QVCollectionSettingsCountIndexedLocations(collection); ++i) {
    const char* definitionID = nullptr;
    const char* path = nullptr;
    if (!QVCollectionSettingsIndexedLocationGetInfo(collection, i, nullptr, &definitionID, nullptr,
                                                    nullptr, nullptr, &path, nullptr, nullptr,
                                                    nullptr, nullptr) ||
        !definitionID || !*definitionID || !path)
      continue;
    QString location = QString::fromUtf8(path);
    if (location == "~" || location.startsWith("~/")) location.replace(0, 1, QDir::homePath());
    if (QDir::cleanPath(location) == wanted) return i;
  }
  return -1;
}
}  // namespace

FirstTime::FirstTime(SearchCenterController& shell) : mShell(shell) {
  // A quit asked for elsewhere (a signal, the session's end) ends the modal windows too.
  connect(&mShell, &SearchCenterController::terminateRequested, this, &FirstTime::abort);
}

FirstTime::~FirstTime() = default;

std::vector<FirstTime::ProposedFolder> FirstTime::proposedFolders() {
  const struct {
    QStandardPaths::StandardLocation location;
    bool ticked;
  } kProposed[] = {{QStandardPaths::DocumentsLocation, true},
                   {QStandardPaths::DesktopLocation, false},
                   {QStandardPaths::PicturesLocation, false}};
  const QString home = QDir::cleanPath(QDir::homePath());
  std::vector<ProposedFolder> folders;
  for (const auto& proposed : kProposed) {
    const QString path = QDir::cleanPath(QStandardPaths::writableLocation(proposed.location));
    // Without a configured folder of its own a location may fall back to the home folder,
    // which is not what is proposed here.
    if (path.isEmpty() || path == home || !QFileInfo(path).isDir()) continue;
    if (std::any_of(folders.begin(), folders.end(),
                    [&](const ProposedFolder& f) { return f.path == path; }))
      continue;
    folders.push_back({path, proposed.ticked});
  }
  return folders;
}

void FirstTime::runFirstTime(bool force) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  if (!mShell.shouldHaveLocalIndexer()) return;
  if (!force && defaults.boolForKey(kFlag)) return;
  mCollection = LocalIndex::collection();
  if (!mCollection) return;
  // The one wait the assistant allows itself (the index's settings, up to 10 s); settings that
  // do not come in time read as no location, and the welcome window shows.
  QVGetCollectionSettingsWithTimeout(mCollection, kSettingsTimeoutSeconds);
  if (LocalIndex::hasEnabledLocation(mCollection)) {
    defaults.setBool(kFlag, true);
    return;
  }

  mWelcomeWnd = std::make_unique<WelcomeWindow>();
  for (const ProposedFolder& folder : proposedFolders())
    mWelcomeWnd->addFolder(folder.path, folder.ticked);
  const WelcomeWindow::Outcome outcome = mWelcomeWnd->run();
  const QStringList folders = mWelcomeWnd->tickedFolders();
  mWelcomeWnd.reset();
  if (mAborted) return;  // the application is quitting already
  if (outcome == WelcomeWindow::Quit) {
    mShell.terminate();
    return;
  }
  defaults.setBool(kFlag, true);
  if (outcome == WelcomeWindow::Index && !folders.isEmpty() && sSearchCenterRef) {
    addLocations(folders);
    runProgress(folders.front());
    if (mAborted) return;
  }
  QApplication::alert(nullptr);  // the user may have turned to something else meanwhile
}

void FirstTime::addLocations(const QStringList& folders) {
  QVIndexingProgress progress;
  QVGetIndexingProgress(mCollection, &progress);  // answers at once from the last status
  mBaseline = progress.lastUpdate;
  for (const QString& folder : folders) {
    // A folder that a predefined location names is that location, ticked as the definition
    // has it, not a second row for the same folder beside it.
    if (const int32_t predefined = PredefinedLocationOf(mCollection, folder); predefined >= 0) {
      int32_t fileTypes = -1, invisibleFlags = 2;
      bool onlyFileNames = false;
      QVCollectionSettingsIndexedLocationGetInfo(mCollection, predefined, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, &fileTypes,
                                                 &invisibleFlags, &onlyFileNames);
      QVCollectionSettingsIndexedLocationSetEnabled(mCollection, predefined, true, fileTypes,
                                                    invisibleFlags, onlyFileNames);
      continue;
    }
    const int32_t count = QVCollectionSettingsAddIndexedLocation(mCollection);
    if (count <= 0) continue;  // refused by the engine: passed over
    QVCollectionSettingsIndexedLocationSetInfo(mCollection, count - 1, true,
                                               folder.toUtf8().constData(), -1, 2, false);
  }
  QVSetCollectionSettings(mCollection);
}

void FirstTime::runProgress(const QString& firstFolder) {
  mFirstFolderName = QFileInfo(firstFolder).fileName();
  mProgressWnd = std::make_unique<FirstIndexingProgressWindow>();
  connect(mProgressWnd.get(), &FirstIndexingProgressWindow::quitRequested, &mShell,
          &SearchCenterController::terminate);
  mProgressTimer = new QTimer(this);
  mProgressTimer->setInterval(kRefreshMilliseconds);
  connect(mProgressTimer, &QTimer::timeout, this, &FirstTime::refreshProgress);
  mProgressTimer->start();
  QTimer::singleShot(0, this, &FirstTime::refreshProgress);  // the first figures at once
  mProgressWnd->exec();
  mProgressTimer->stop();
  mProgressWnd.reset();
}

void FirstTime::refreshProgress() {
  if (!mProgressWnd || !sSearchCenterRef) return;
  QVIndexingProgress progress;
  try {
    QVGetIndexingProgress(mCollection, &progress);
  } catch (const HierarchicalException& e) {
    mShell.reportEngineError(e, "[FirstTime runFirstTime:]");
    mProgressWnd->done(QDialog::Rejected);
    return;
  }
  if (progress.blacklistChanged == 1) mShell.blacklistUpdated();
  mShell.indexerDiskFull(progress.state == 1);
  if (!mProgressWnd) return;  // an alert above ran while the window was ended

  const bool firstPassOver =
      progress.state <= 100 && (progress.state == 1 || progress.lastUpdate > mBaseline);
  if (progress.state <= 200) {
    QString title = TextFormat::fill(Tr("Indexing file names in “%@”"), {mFirstFolderName});
    if (progress.done > 0) title += TextFormat::fill(Tr(" (%@)"), {Count(progress.done)});
    mProgressWnd->setTitleText(title);
    if (progress.eligible > 0)
      mProgressWnd->setCaption(TextFormat::fill(
          Tr("Preparing content indexing for %@ eligible files"), {Count(progress.eligible)}));
  } else {
    mProgressWnd->setTitleText(
        TextFormat::fill(Tr("Indexing file content in “%@”"), {mFirstFolderName}));
    QString caption =
        TextFormat::fill(Tr("%@ files of %@"), {Count(progress.done), Count(progress.total)});
    if (progress.remainingSeconds > 0)
      caption = caption + " - " + DurationEstimator::stringForDuration(progress.remainingSeconds);
    mProgressWnd->setCaption(caption);
    mProgressWnd->setProgress(progress.total, progress.done);
  }
  if (firstPassOver) mProgressWnd->done(QDialog::Accepted);
}

void FirstTime::abort() {
  mAborted = true;
  if (mWelcomeWnd) mWelcomeWnd->done(QDialog::Rejected);
  if (mProgressWnd) mProgressWnd->done(QDialog::Rejected);
}
