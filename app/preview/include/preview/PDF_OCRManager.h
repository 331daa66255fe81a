// PDF_OCRManager: a text-recognition job over files the user picked among the results: scanned
// PDF files given their recognised text in place (`pdf_ocrManager`, prefix "PDF OCR"), or
// images turned into searchable PDF files (`pdf_converterManager`, prefix "PDF Converter").
// `performOnFiles` asks first (the options: zip backup, modification date kept, a tag, the
// index updated when done), then queues the files; they are worked on one at a time on a
// thread of the job's own (TextRecognitionFile says how the user's files are kept safe). The
// progress panel shows the file in work, the count and the time left, and can stop the job;
// the summary alert ends it, and the rewritten files are handed to their indexes.
//
// The two process-wide managers are made on first use and deleted as the application quits;
// tests may make their own. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "preview/TextRecognitionFile.h"
#include "preview/TextRecognitionSummary.h"

class DurationEstimator;
class QLabel;
class QProgressBar;
class QPushButton;
class TextRecognitionQueue;
namespace PDF_OCRManagerNib {
struct Options;
}

class PDF_OCRManager : public QObject {
  Q_OBJECT
public:
  enum class Job { RecognizePdf, ConvertImages };

  static PDF_OCRManager* pdf_ocrManager();
  static PDF_OCRManager* pdf_converterManager();
  // Hands the two managers to the search windows' commands and menus.
  static void installInSearchWindows();

  PDF_OCRManager(Job job, const QString& prefsPrefix, const QString& defaultTag, const QString& fileDescription,
                 const QString& actionButton, QObject* parent = nullptr);
  ~PDF_OCRManager() override;

  // Confirmation with the options, then queueing. A job running already takes the files
  // into its counts and panel.
  void performOnFiles(const QStringList& paths);
  // Brings the progress panel to the front.
  void showProgressWindow();
  // Stop: files still queued are left alone, the one in work finishes.
  void stopProgress();

  bool isRunning() const { return mQueueCountQueued > mQueueCountDone; }
  const QString& prefsPrefix() const { return mPrefsPrefix; }
  // The progress panel (made with the manager; shown while a job runs).
  QWidget* progressPanel() const { return mProgressWnd; }
  // How long each tool may run per file; none: a bound from the page count.
  void setToolTimeout(std::optional<int> milliseconds) { mToolTimeoutMs = milliseconds; }

  // The user-defaults key of an option: "<prefix> backup", "<prefix> reindex"…
  QString defaultsKey(const char* format) const;

signals:
  // The last file of a job was reported and the summary shown.
  void jobFinished(const TextRecognitionCounts& counts);

private:
  void registerDefaults();
  void takeOptions();
  void performing(const QString& path);
  void didPerform(const QString& path, const TextRecognitionOutcome& outcome);
  void updateProgress(bool force);
  void finishJob();

  Job mJob;
  QString mPrefsPrefix, mDefaultTag, mFileDescription, mActionButton;
  TextRecognitionQueue* mQueue;
  std::unique_ptr<DurationEstimator> mEstimator;

  // The progress panel.
  QPointer<QWidget> mProgressWnd;
  QProgressBar* mProgress = nullptr;
  QLabel* mCurrentFilePathCtrl = nullptr;
  QLabel* mProgressFld = nullptr;
  QPushButton* mStopBtn = nullptr;
  QString mStopBtnTitle;

  // What the options view of the confirmation shows and the user changes there (the view is
  // made for each alert, which owns it).
  std::unique_ptr<PDF_OCRManagerNib::Options> mChoices;

  int64_t mQueueCountQueued = 0, mQueueCountDone = 0, mEligibleCount = 0, mSuccessCount = 0;
  QStringList mSuccessFiles;
  double mLastProgressTime = 0;
  bool mPreserveZipArchive = false, mPreserveModificationDate = true, mIndexWhenDone = true;
  QString mAddTag;  // empty: none
  std::optional<int> mToolTimeoutMs;
};
