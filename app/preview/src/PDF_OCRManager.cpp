/*
 * Runs one kind of text-recognition job, OCR of scanned PDFs or conversion of images to PDF, from
 * its confirmation to its summary. performOnFiles asks for the options, hands the files to a
 * TextRecognitionQueue and shows the progress panel. The queue reports back through performing and
 * didPerform, which name and count the files, until finishJob closes the panel, updates the search
 * index and shows the result. These steps share the counters, so files added while a job runs join
 * that job instead of starting a new one.
 */
#include "preview/PDF_OCRManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "PDF_OCRManagerNib.h"
#include "TextRecognitionQueue.h"
#include "search/SearchEngineCalls.h"
#include "shell/SearchCenterController.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/DurationEstimator.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("PDF_OCRManager-str", english); }

double Now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// A process-wide manager goes as the application quits, while its windows can still be closed:
// the tool in work is stopped and its file left as it was.
PDF_OCRManager* EndingWithTheApplication(PDF_OCRManager* manager) {
  // The connection hangs on qApp, not on the manager, so the QPointer is what guards it: if the
  // manager has gone already, the pointer is null and the delete does nothing.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [manager = QPointer(manager)] { delete manager; });
  return manager;
}
}  // namespace

PDF_OCRManager* PDF_OCRManager::pdf_ocrManager() {
  static QPointer<PDF_OCRManager> sManager;
  // The QPointer turns null when the manager is deleted, so a call after that builds a new one
  // instead of returning a dangling pointer.
  if (!sManager)
    sManager = EndingWithTheApplication(
        new PDF_OCRManager(Job::RecognizePdf, "PDF OCR", Tr("OCR"), Tr("a scanned PDF file"), Tr("Perform OCR")));
  return sManager;
}

PDF_OCRManager* PDF_OCRManager::pdf_converterManager() {
  static QPointer<PDF_OCRManager> sManager;
  if (!sManager)
    sManager = EndingWithTheApplication(new PDF_OCRManager(Job::ConvertImages, "PDF Converter", Tr("OCR"),
                                                           Tr("an image file"), Tr("Convert to PDF")));
  return sManager;
}

PDF_OCRManager::PDF_OCRManager(Job job, const QString& prefsPrefix, const QString& defaultTag,
                               const QString& fileDescription, const QString& actionButton, QObject* parent)
    : QObject(parent),
      mJob(job),
      mPrefsPrefix(prefsPrefix),
      mDefaultTag(defaultTag),
      mFileDescription(fileDescription),
      mActionButton(actionButton),
      mQueue(new TextRecognitionQueue(job == Job::RecognizePdf ? TextRecognitionQueue::Work::RecognizePdf
                                                               : TextRecognitionQueue::Work::ConvertImage,
                                      this)),
      mEstimator(std::make_unique<DurationEstimator>()),
      mChoices(std::make_unique<PDF_OCRManagerNib::Options>()) {
  const PDF_OCRManagerNib::ProgressPanel panel = PDF_OCRManagerNib::buildProgressPanel(
      job == Job::RecognizePdf ? Tr("Text Recognition") : Tr("Conversion to PDF"),
      job == Job::RecognizePdf ? Tr("Recognizing the text of:") : Tr("Converting to PDF:"));
  mProgressWnd = panel.window;
  mProgress = panel.bar;
  mCurrentFilePathCtrl = panel.currentFile;
  mProgressFld = panel.remaining;
  mStopBtn = panel.stop;
  // Kept because stopProgress overwrites the button's text; performOnFiles puts this title back
  // for the next files.
  mStopBtnTitle = mStopBtn->text();
  connect(mStopBtn, &QPushButton::clicked, this, &PDF_OCRManager::stopProgress);
  connect(mQueue, &TextRecognitionQueue::performing, this, &PDF_OCRManager::performing);
  connect(mQueue, &TextRecognitionQueue::performed, this, &PDF_OCRManager::didPerform);
}

PDF_OCRManager::~PDF_OCRManager() {
  delete mQueue;  // stops the tool in work before the panel goes
  delete mProgressWnd;
}

QString PDF_OCRManager::defaultsKey(const char* format) const { return TextFormat::fill(format, {mPrefsPrefix}); }

// Supplies the values performOnFiles reads as long as none have been saved. Backup starts on for
// image conversion and off for PDF recognition; the other switches start on in both.
void PDF_OCRManager::registerDefaults() {
  auto key = [this](const char* format) { return defaultsKey(format).toStdString(); };
  UserDefaults::standardUserDefaults().registerDefaults({
      {key("%@ backup"), CPropertyList::Bool(mJob == Job::ConvertImages)},
      {key("%@ preserve modification date"), CPropertyList::Bool(true)},
      {key("%@ add Finder tag"), CPropertyList::Bool(true)},
      {key("%@ custom Finder tag"), CPropertyList::String(mDefaultTag.toStdString())},
      {key("%@ reindex"), CPropertyList::Bool(true)},
  });
}

void PDF_OCRManager::performOnFiles(const QStringList& paths) {
  registerDefaults();
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  *mChoices = {defaults.boolForKey(defaultsKey("%@ backup")),
               defaults.boolForKey(defaultsKey("%@ preserve modification date")),
               defaults.boolForKey(defaultsKey("%@ add Finder tag")), defaults.boolForKey(defaultsKey("%@ reindex")),
               defaults.stringForKey(defaultsKey("%@ custom Finder tag"))};
  // The options view writes straight into *mChoices, a member, so the target outlives the view.
  // After Cancel the edits stay there unused, since the next call fills mChoices again from the
  // defaults.
  const int answer = AlertAccessoryViews::runAlertPanel(
      TextFormat::fill(Tr("When some text has been optically recognized in %@:"), {mFileDescription}), QString(),
      mActionButton, LocalizableTr::tr("Cancel"), QString(), PDF_OCRManagerNib::buildOptionsView(mChoices.get()));
  if (answer == Alert::SecondButton) return;
  takeOptions();

  mQueue->clearAbort();
  // Counters and time estimate start afresh only when no job is running. With 3 of 10 files done,
  // adding 5 keeps the 3 and raises the total to 15, so the bar falls from 30 to 20 percent.
  if (!isRunning()) {
    mQueueCountQueued = mQueueCountDone = mEligibleCount = mSuccessCount = 0;
    mEstimator->restart();
    PDF_OCRManagerNib::showCurrentFile(mCurrentFilePathCtrl, QString());
    mProgressFld->clear();
  }
  TextRecognitionOptions options;
  options.backup = mPreserveZipArchive;
  options.preserveDate = mPreserveModificationDate;
  options.tag = mAddTag;
  options.timeoutMs = mToolTimeoutMs;
  for (const QString& path : paths) {
    ++mQueueCountQueued;
    mQueue->enqueue(path, options);
  }
  if (!isRunning()) return;
  mProgress->setMaximum(int(mQueueCountQueued));
  mProgress->setValue(int(mQueueCountDone));
  mStopBtn->setText(mStopBtnTitle);
  mStopBtn->setEnabled(true);
  // Centred only while hidden, so adding files to a running job does not pull back a panel the
  // user has moved.
  if (!mProgressWnd->isVisible()) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
      mProgressWnd->move(screen->availableGeometry().center() - mProgressWnd->rect().center());
  }
  showProgressWindow();
}

void PDF_OCRManager::takeOptions() {
  PDF_OCRManagerNib::Options& chosen = *mChoices;
  chosen.tag = chosen.tag.trimmed();
  // A tag of nothing but spaces switches tagging off and restores the default text, so the field
  // is not empty the next time. Spaces around a real tag are simply dropped.
  if (chosen.tag.isEmpty()) {
    chosen.tag = mDefaultTag;
    chosen.addTag = false;
  }
  mPreserveZipArchive = chosen.backup;
  mPreserveModificationDate = chosen.preserveDate;
  mAddTag = chosen.addTag ? chosen.tag : QString();
  mIndexWhenDone = chosen.reindex;
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setBool(defaultsKey("%@ backup"), chosen.backup);
  defaults.setBool(defaultsKey("%@ preserve modification date"), chosen.preserveDate);
  defaults.setBool(defaultsKey("%@ add Finder tag"), chosen.addTag);
  defaults.setString(defaultsKey("%@ custom Finder tag"), chosen.tag);
  defaults.setBool(defaultsKey("%@ reindex"), chosen.reindex);
}

void PDF_OCRManager::showProgressWindow() {
  if (!mProgressWnd) return;
  mProgressWnd->show();
  mProgressWnd->raise();
  mProgressWnd->activateWindow();
}

// Asks the queue to abort and shows that the request was taken. The panel stays up, because
// closing it is left to finishJob.
void PDF_OCRManager::stopProgress() {
  mQueue->abort();
  mStopBtn->setEnabled(false);
  mStopBtn->setText(Tr("Finishing…"));
}

void PDF_OCRManager::performing(const QString& path) { PDF_OCRManagerNib::showCurrentFile(mCurrentFilePathCtrl, path); }

void PDF_OCRManager::didPerform(const QString&, const TextRecognitionOutcome& outcome) {
  if (outcome.succeeded) mSuccessFiles << outcome.changedPaths;
  mEligibleCount += outcome.eligible ? 1 : 0;
  mSuccessCount += outcome.succeeded ? 1 : 0;
  ++mQueueCountDone;
  // Forced once all queued files are counted, so the 0.1 second limit in updateProgress cannot
  // leave the bar short of its end.
  updateProgress(mQueueCountDone >= mQueueCountQueued);
  if (isRunning()) return;
  finishJob();
}

void PDF_OCRManager::updateProgress(bool force) {
  const double now = Now();
  if (!force && now - mLastProgressTime < 0.1) return;
  mLastProgressTime = now;
  mProgress->setValue(int(mQueueCountDone));
  // With 3 of 12 files done the fraction is 0.25; an empty queue counts as done, which avoids a
  // division by zero.
  const double fraction = mQueueCountQueued > 0 ? double(mQueueCountDone) / double(mQueueCountQueued) : 1.0;
  mProgressFld->setText(mEstimator->stringForValue(fraction, Tr("%@ remaining")));
}

void PDF_OCRManager::finishJob() {
  mProgressWnd->close();
  // Copied before the summary panel opens, so the numbers reported and emitted below stay those of
  // this job.
  const TextRecognitionCounts counts{mQueueCountDone, mEligibleCount, mSuccessCount};
  if (mIndexWhenDone && !mSuccessFiles.isEmpty()) {
    std::vector<std::string> paths;
    for (const QString& path : mSuccessFiles) paths.push_back(path.toStdString());
    SearchEngineCalls::shared().updatePathsForRelevantCollections(sSearchCenterRef, nullptr, paths);
  }
  // Emptied here because performOnFiles does not do it; otherwise the next job would reindex these
  // files again.
  mSuccessFiles.clear();
  const TextRecognitionSummary summary = TextRecognitionSummary::of(counts);
  ModernRunAlertPanel(summary.title, summary.details.isEmpty() ? QString() : summary.details, LocalizableTr::tr("OK"));
  emit jobFinished(counts);
}
