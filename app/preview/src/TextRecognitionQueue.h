// TextRecognitionQueue: the serial queue of a text-recognition job: files are worked on one at
// a time on a thread of the queue's own, and each is reported to the owner's thread (queued
// signals, never waited for). Owned by one manager on the main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>

#include "preview/TextRecognitionFile.h"

class TextRecognitionQueue : public QObject {
  Q_OBJECT
public:
  enum class Work { RecognizePdf, ConvertImage };

  TextRecognitionQueue(Work work, QObject* parent);
  // Stops a running tool (its file stays as it was) and ends the thread.
  ~TextRecognitionQueue() override;

  // Queues `path`, to be worked on with `options` (taken now) after the files queued before.
  void enqueue(const QString& path, const TextRecognitionOptions& options);
  // Files still queued are reported as failed without being touched; the one in work ends.
  void abort() { mAborted = true; }
  void clearAbort() { mAborted = false; }

signals:
  // `path` is being worked on.
  void performing(const QString& path);
  // `path` is done; `outcome` says how (an aborted file: not eligible, not succeeded).
  void performed(const QString& path, const TextRecognitionOutcome& outcome);

private:
  Work mWork;
  QThread mThread;
  QObject* mWorker;  // lives on mThread
  std::atomic<bool> mAborted{false};
  std::atomic<bool> mStopNow{false};
};
