// LocalIndexerLauncher: the launch, its failures and the agents' quit.
#include "shell/LocalIndexerLauncher.h"

#include <QCoreApplication>

#include "UpdateAtLaunch.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/EngineErrorTexts.h"
#include "shell/LocalIndex.h"
#include "shell/ReportHandOff.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellPaths.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("SearchCenterController", key); }
}  // namespace

LocalIndexerLauncher::LocalIndexerLauncher(EngineIdlePump& pump, QObject* parent) : QObject(parent), mPump(pump) {}

LocalIndexerLauncher::~LocalIndexerLauncher() = default;

// Starts the engine's indexer with the paths of its helper programs. The result arrives later
// through the callback; only an exception from the call itself is reported here.
void LocalIndexerLauncher::launchIndexer(bool rebuild) {
  if (!sSearchCenterRef) return;
  // The byte arrays are named variables so that the pointers from constData() stay valid
  // throughout the engine call.
  const QByteArray indexer = ShellPaths::helperProgramPath("QVFileIndexer").toUtf8();
  const QByteArray crawler = ShellPaths::helperProgramPath("QVFileCrawler").toUtf8();
  const QByteArray extractor = ShellPaths::helperProgramPath("QVFileExtractor").toUtf8();
  const QByteArray index = ShellPaths::getMainIndexPathForQVVersion(2).toUtf8();
  try {
    QVLaunchLocalFilesystemIndexer(sSearchCenterRef, indexer.constData(), crawler.constData(), extractor.constData(),
                                   nullptr, index.constData(), rebuild,
                                   &LocalIndexerLauncher::launchNotificationCallback, this);
  } catch (const HierarchicalException& e) {
    emit engineErrorOccurred(e, "[SearchCenterController launchIndexer:]");
  }
}

void LocalIndexerLauncher::launchNotificationCallback(void*, void* context, QVErrorCode error,
                                                      QVDisconnectReason reason) {
  auto* self = static_cast<LocalIndexerLauncher*>(context);
  // Queued, so the alerts of launchNotification() run from this object's event loop and not inside
  // the engine's callback. A call still waiting is dropped if the object is destroyed.
  QMetaObject::invokeMethod(
      self, [self, error, reason] { self->launchNotification(error, reason); }, Qt::QueuedConnection);
}

void LocalIndexerLauncher::launchNotification(int error, int reason) {
  // Sent before any alert, so listeners learn the outcome without waiting for the user's answer.
  emit launched(error, reason);
  if (error == kQVErrorNone) {
    updateLocalIndexAtLaunch();
    return;
  }
  QString title, details;
  int answer;
  // Only a failure to open the index offers a rebuild; the other alert has an empty third button.
  if (EngineErrorTexts::isIndexOpenError(error)) {
    title = Tr("An error occurred when opening the index.");
    details = Tr("%@ Do you want to rebuild it?").replace("%@", EngineErrorTexts::errorDescription(error));
    answer = AlertFixWidth::runModalAlertWithMessage(title, details, Tr("Quit"), Tr("Send a Report"),
                                                     Tr("Rebuild Index"));
  } else {
    const EngineErrorTexts::LaunchFailure failure = EngineErrorTexts::launchFailure(error, reason);
    title = failure.title;
    details = failure.details;
    answer = AlertFixWidth::runModalAlertWithMessage(title, details, Tr("Quit"), Tr("Send a Report"), QString());
  }
  if (answer == Alert::ThirdButton) {
    // The new attempt reports through the same callback, so another failure asks the user again.
    launchIndexer(true);
    return;
  }
  // Sending a report does not keep the program running: it goes on to the abort and quit below,
  // just as "Quit" does.
  if (answer == Alert::SecondButton) ReportHandOff::sendReport(title, details);
  // Tested again because the search centre may have gone while the modal alert was up.
  if (sSearchCenterRef) QVAbortLocalFilesystemIndexer(sSearchCenterRef);
  emit quitRequested();
}

void LocalIndexerLauncher::updateLocalIndexAtLaunch() {
  if (!sSearchCenterRef) return;
  // Made on the first successful launch and reused by later ones, such as after a rebuild; after
  // stop() the next launch makes a new one.
  if (!mUpdateAtLaunch) mUpdateAtLaunch = std::make_unique<UpdateAtLaunch>(mPump);
  try {
    mUpdateAtLaunch->start(LocalIndex::collection());
  } catch (const HierarchicalException& e) {
    emit engineErrorOccurred(e, "[SearchCenterController launchNotification:]");
  }
}

void LocalIndexerLauncher::quitAgents() {
  if (sSearchCenterRef) QVQuitLocalStarterAndIndexers(sSearchCenterRef);
}

// Destroys the update object, if there is one; calling it twice does no harm.
void LocalIndexerLauncher::stop() { mUpdateAtLaunch.reset(); }
