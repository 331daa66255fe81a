// ThumbnailCacheBuild: thumbnails of every file of a sheet made at once and stored in the
// desktop's thumbnail cache, so that the sheet shows them at once from then on. Files whose
// entry is already valid are read, not made again. While it runs, a progress window shows the
// count and the time left, with Stop (the builds not yet started are dropped) and Continue in
// Background (the builds go on); its "Do not show this window again" box is kept under
// "BuildThumbnailCache" in "ignoreAlertsDict", after which the builds simply run. The window
// waits modally and closes by itself when the last build is done. Made by the sheet for one
// build; main thread only.
#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

class DurationEstimator;
class QCheckBox;
class QDialog;
class QLabel;
class QProgressBar;
class ThumbnailQueue;

class ThumbnailCacheBuild : public QObject {
  Q_OBJECT
public:
  // Builds thumbnails of `side` pixels for `paths` (owned by `parent`).
  ThumbnailCacheBuild(const QStringList& paths, int side, QObject* parent);
  ~ThumbnailCacheBuild() override;

  // Starts the builds; shows the progress window modally unless it was declined, and returns
  // when it closes (at once without it). Nothing to build shows no window.
  void run();
  int queued() const { return mQueued; }
  int done() const { return mDone; }
  // The progress window while it shows (tests press its buttons).
  QDialog* progressWindow() const { return mWindow; }

  // The builds not started yet are dropped and the window closes.
  void stopProgress();
  // The window closes; the builds go on.
  void continueProgress();

Q_SIGNALS:
  // Every build asked for (and not stopped) is done.
  void finished();

private:
  void thumbnailGenerationProgress(const QString& path);
  void makeProgressWindow();

  QStringList mPaths;
  int mSide;
  ThumbnailQueue* mQueue;
  QSet<QString> mWaiting;
  int mQueued = 0;
  int mDone = 0;
  qint64 mLastProgressTime = 0;
  std::unique_ptr<DurationEstimator> mEstimator;
  QDialog* mWindow = nullptr;
  QProgressBar* mProgress = nullptr;
  QLabel* mProgressFld = nullptr;
  QCheckBox* mDoNotShowAgainChk = nullptr;
};
