/*
 * Runs recognition jobs one after another on a dedicated low-priority thread. enqueue posts a
 * closure to a worker object living there, and that thread's event loop gives the serial order.
 * The closure runs the tool and emits through the worker, whose queued connections carry the
 * signals back to the queue's own thread. Two atomics are shared by both threads: mAborted makes
 * jobs not yet begun report failure, and mStopNow reaches the running tool as a pointer in its
 * options.
 */
#include "TextRecognitionQueue.h"

#include <QMetaObject>

namespace {
// The queue's object on its thread: what it reports is handed on to the queue's thread.
class Worker : public QObject {
  Q_OBJECT
signals:
  void performing(const QString& path);
  void performed(const QString& path, const TextRecognitionOutcome& outcome);
};
}  // namespace

TextRecognitionQueue::TextRecognitionQueue(Work work, QObject* parent) : QObject(parent), mWork(work) {
  // Queued signals store their arguments for the other thread, which needs the outcome's type
  // registered.
  qRegisterMetaType<TextRecognitionOutcome>();
  auto* worker = new Worker;
  worker->moveToThread(&mThread);
  connect(&mThread, &QThread::finished, worker, &QObject::deleteLater);
  connect(worker, &Worker::performing, this, &TextRecognitionQueue::performing, Qt::QueuedConnection);
  connect(worker, &Worker::performed, this, &TextRecognitionQueue::performed, Qt::QueuedConnection);
  mWorker = worker;
  mThread.setObjectName("Text recognition");
  mThread.start(QThread::LowPriority);
}

TextRecognitionQueue::~TextRecognitionQueue() {
  // Both flags are set before the wait: the running tool is told to end, and closures still
  // delivered do no work. The wait then keeps the members alive until the thread has stopped using
  // them.
  mAborted = true;
  mStopNow = true;
  mThread.quit();
  mThread.wait();
}

void TextRecognitionQueue::enqueue(const QString& path, const TextRecognitionOptions& given) {
  TextRecognitionOptions options = given;
  options.stopNow = &mStopNow;
  auto* worker = static_cast<Worker*>(mWorker);
  QMetaObject::invokeMethod(
      worker,
      [this, worker, path, options] {
        TextRecognitionOutcome outcome;
        // Read when the job's turn comes, not when it is queued, so an abort also reaches jobs
        // queued before it. Such a job reports performed without a preceding performing.
        if (mAborted) {
          outcome.failure = "stopped";
        } else {
          emit worker->performing(path);
          outcome = mWork == Work::RecognizePdf ? TextRecognitionFile::recognizePdf(path, options)
                                                : TextRecognitionFile::convertImage(path, options);
        }
        emit worker->performed(path, outcome);
      },
      Qt::QueuedConnection);
}

#include "TextRecognitionQueue.moc"
