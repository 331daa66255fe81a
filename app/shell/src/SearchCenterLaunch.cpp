// SearchCenterController: the local indexer's launch, its failures and the agents' quit.
#include <QCoreApplication>

#include "UpdateAtLaunch.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/EngineErrorTexts.h"
#include "shell/LocalIndex.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("SearchCenterController", key); }
}  // namespace

// Starts the indexer with its helper programs. The outcome is not known on return: it comes
// through launchNotificationCallback(), with this object as the context. Only exceptions thrown by
// the call itself are reported here.
void SearchCenterController::launchIndexer(bool rebuild) {
  if (!sSearchCenterRef) return;
  // The UTF-8 buffers are named locals so that the pointers from constData() stay valid during the
  // whole launch call.
  const QByteArray indexer = helperProgramPath("QVFileIndexer").toUtf8();
  const QByteArray crawler = helperProgramPath("QVFileCrawler").toUtf8();
  const QByteArray extractor = helperProgramPath("QVFileExtractor").toUtf8();
  const QByteArray index = getMainIndexPathForQVVersion(2).toUtf8();
  try {
    QVLaunchLocalFilesystemIndexer(sSearchCenterRef, indexer.constData(), crawler.constData(),
                                   extractor.constData(), nullptr, index.constData(), rebuild,
                                   &SearchCenterController::launchNotificationCallback, this);
  } catch (const HierarchicalException& e) {
    reportEngineError(e, "[SearchCenterController launchIndexer:]");
  }
}

// Static entry point for the engine. It only queues the result on the controller, so
// launchNotification() and its modal alerts run from the event loop of the controller's thread and
// not inside the engine's call. Qt drops the queued call if the controller is destroyed first.
void SearchCenterController::launchNotificationCallback(void*, void* context, QVErrorCode error,
                                                        QVDisconnectReason reason) {
  auto* self = static_cast<SearchCenterController*>(context);
  QMetaObject::invokeMethod(
      self, [self, error, reason] { self->launchNotification(error, reason); },
      Qt::QueuedConnection);
}

void SearchCenterController::launchNotification(int error, int reason) {
  // Listeners hear of each outcome, success included, before any alert blocks this method.
  emit localIndexerLaunched(error, reason);
  if (error == kQVErrorNone) {
    updateLocalIndexAtLaunch();
    return;
  }
  QString title, details;
  int answer;
  // Only an index that fails to open gets the Rebuild Index button. Other failures pass an empty
  // third label and offer just Quit and Send a Report.
  if (EngineErrorTexts::isIndexOpenError(error)) {
    title = Tr("An error occurred when opening the index.");
    // The placeholder is filled after translation, so a translator can place the error description
    // anywhere in the sentence.
    details = Tr("%@ Do you want to rebuild it?")
                  .replace("%@", EngineErrorTexts::errorDescription(error));
    answer = AlertFixWidth::runModalAlertWithMessage(title, details, Tr("Quit"), Tr("Send a Report"),
                                                     Tr("Rebuild Index"));
  } else {
    const EngineErrorTexts::LaunchFailure failure = EngineErrorTexts::launchFailure(error, reason);
    title = failure.title;
    details = failure.details;
    answer = AlertFixWidth::runModalAlertWithMessage(title, details, Tr("Quit"), Tr("Send a Report"),
                                                     QString());
  }
  // Rebuilding launches again with rebuild set, and that result comes back to this method. A
  // failed rebuild therefore asks again until the launch succeeds or the user quits.
  if (answer == Alert::ThirdButton) {
    launchIndexer(true);
    return;
  }
  // The two remaining answers both end the application. A report is handed over first, then the
  // indexer launch is aborted while the engine reference still exists.
  if (answer == Alert::SecondButton) sendReport(title, details);
  if (sSearchCenterRef) QVAbortLocalFilesystemIndexer(sSearchCenterRef);
  terminate();
}

void SearchCenterController::updateLocalIndexAtLaunch() {
  if (!sSearchCenterRef) return;
  // Created at the first successful launch and kept, so a later relaunch reuses the same object.
  if (!mUpdateAtLaunch) mUpdateAtLaunch = std::make_unique<UpdateAtLaunch>(mIdlePump);
  try {
    mUpdateAtLaunch->start(LocalIndex::collection());
  } catch (const HierarchicalException& e) {
    reportEngineError(e, "[SearchCenterController launchNotification:]");
  }
}

void SearchCenterController::sendReport(const QString& title, const QString& details) {
  log(QString("report: %1\n%2").arg(title, details));
  launchSendReportHelperAndQuitApp(false, false, title, details);
}

void SearchCenterController::quitAgents() {
  if (sSearchCenterRef) QVQuitLocalStarterAndIndexers(sSearchCenterRef);
}

// The agents are told first, since quitAgents() does nothing once sSearchCenterRef is null.
void SearchCenterController::quitAppAndAgents() {
  quitAgents();
  terminate();
}
