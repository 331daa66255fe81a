/*
 * Delays, builds and answers thumbnail requests, keyed by path and side. A key sits in mWaiting
 * until its timer fires, moves to mBuilding while a worker runs, and leaves when finish emits the
 * result; a look-up in the store may answer it earlier. These containers are touched on the
 * queue's own thread, while the workers get copies. A request can be withdrawn until its build
 * starts.
 */
#include "toolkit/ThumbnailQueue.h"

#include "toolkit/FreedesktopThumbnails.h"
#include "toolkit/SystemHelpers.h"
#include "toolkit/ThumbnailBuilder.h"
#include "toolkit/ThumbnailProvider.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace {
std::atomic<int> sBuildsStarted{0};

struct Built {
  QImage image;
  bool fromCache = false;
};

Built Build(const QString& path, int side, double cacheWhenLongerThanSeconds) {
  // Looks in the store even though visible requests were probed: prefetch requests were not, and a
  // build may start before its probe has answered.
  if (QImage cached = FreedesktopThumbnails::read(path, side); !cached.isNull()) return {cached, true};
  // Times the generation alone, without the look-up above. A limit of 0.5 means 500,000,000 ns,
  // and a limit of 0 stores every image made.
  QElapsedTimer took;
  took.start();
  QImage image = ThumbnailProvider::generateThumbnail(path, side);
  // Only slow thumbnails are kept on disk: a fast one costs less to make again than to store.
  if (!image.isNull() && took.nsecsElapsed() >= std::llround(cacheWhenLongerThanSeconds * 1e9))
    FreedesktopThumbnails::write(path, image, side);
  return {image, false};
}
}  // namespace

ThumbnailQueue::ThumbnailQueue(QObject* parent) : ThumbnailQueue(ThumbnailSettings::fromDefaults(), parent) {}

ThumbnailQueue::ThumbnailQueue(const ThumbnailSettings& settings, QObject* parent)
    : QObject(parent), mSettings(settings) {}

ThumbnailQueue::ThumbnailQueue(const ThumbnailSettings& settings, std::shared_ptr<const ThumbnailBuilder> builder,
                               QObject* parent)
    : QObject(parent), mSettings(settings), mBuilder(std::move(builder)) {}

QThreadPool* ThumbnailQueue::pool(const ThumbnailSettings& settings) {
  // Created on the first call and shared by all queues, so the first settings passed fix its width
  // and later ones have no effect on it.
  static QThreadPool* const sPool = [&settings] {
    int logical = 1;
    SystemCountCPUCores(nullptr, &logical, nullptr, nullptr);
    auto* pool = new QThreadPool;  // lives as long as the process: builds may still be running at exit
    pool->setMaxThreadCount(ThumbnailSettings::queueWidth(settings.threads, logical));
    return pool;
  }();
  return sPool;
}

int ThumbnailQueue::buildsStarted() { return sBuildsStarted.load(); }

void ThumbnailQueue::request(const QString& path, int side, ThumbnailPriority priority) {
  const Key key{path, side};
  // A key already being built needs no second job, because the coming signal answers this request
  // as well.
  if (path.isEmpty() || side <= 0 || mBuilding.contains(key)) return;
  auto waiting = mWaiting.find(key);
  if (waiting != mWaiting.end()) {
    // The same request again keeps its delay running; the other priority starts over.
    if (waiting->priority == priority) return;
    waiting->timer->stop();
  } else {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // The timer keeps its own copy of the key, as the caller's is gone by the time it fires.
    connect(timer, &QTimer::timeout, this, [this, key] { build(key); });
    waiting = mWaiting.insert(key, Waiting{timer, priority});
  }
  waiting->priority = priority;
  // A stored thumbnail can thus be shown before the build delay is over. The probe answers through
  // the event loop, so the iterator is still valid below.
  if (priority == ThumbnailPriority::Visible) probeCache(key);
  const double delay = priority == ThumbnailPriority::Visible ? mSettings.buildInVisibleAreaAfterSeconds
                                                              : mSettings.buildInPrefetchAreaAfterSeconds;
  // Seconds become milliseconds: 0.25 gives 250. Even 0 waits for the event loop, so no answer
  // arrives inside the call to request.
  waiting->timer->start(std::max(0, int(std::lround(delay * 1000))));
}

void ThumbnailQueue::probeCache(const Key& key) {
  // With a custom builder the store is not consulted, and a key already being probed is not probed
  // twice.
  if (mBuilder || mProbing.contains(key)) return;
  mProbing.insert(key);
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
    const QImage cached = watcher->result();
    watcher->deleteLater();
    mProbing.remove(key);
    // Still waiting (neither withdrawn nor started): the stored thumbnail answers it now.
    const auto waiting = mWaiting.constFind(key);
    if (cached.isNull() || waiting == mWaiting.cend()) return;
    waiting->timer->deleteLater();
    mWaiting.erase(waiting);
    Q_EMIT thumbnailReady(key.first, key.second, cached, ThumbnailOrigin::Cache);
  });
  watcher->setFuture(
      QtConcurrent::run(pool(mSettings), [key] { return FreedesktopThumbnails::read(key.first, key.second); }));
}

// Affects waiting requests alone. A build that has started runs to its end and still emits its
// signal.
void ThumbnailQueue::withdraw(const QString& path, int side) {
  const auto waiting = mWaiting.constFind(Key{path, side});
  if (waiting == mWaiting.cend()) return;
  waiting->timer->deleteLater();
  mWaiting.erase(waiting);
}

void ThumbnailQueue::build(const Key& key) {
  const auto waiting = mWaiting.constFind(key);
  // The request may have been answered or withdrawn before its timer was deleted; there is then
  // nothing to build.
  if (waiting == mWaiting.cend()) return;
  // Deleted later and not at once, because this code runs inside that timer's own timeout signal.
  waiting->timer->deleteLater();
  mWaiting.erase(waiting);
  // Entered in the same pass that leaves mWaiting, so a repeated request finds the key in one of
  // the two and starts no second build.
  mBuilding.insert(key);
  ++sBuildsStarted;
  auto* watcher = new QFutureWatcher<Built>(this);
  connect(watcher, &QFutureWatcher<Built>::finished, this, [this, watcher, key] {
    const Built built = watcher->result();
    watcher->deleteLater();
    // A null image from a custom builder is passed on as it is; without one, an icon takes its
    // place. This runs on the queue's thread, where the icon's pixmap can be made.
    if (!built.image.isNull() || mBuilder) {
      finish(key, built.image, built.fromCache ? ThumbnailOrigin::Cache : ThumbnailOrigin::Generated);
    } else {
      // Icons are drawn small: a 512-pixel icon says no more than a 128-pixel one.
      finish(key, ThumbnailProvider::contentTypeIcon(key.first, std::min(key.second, 128)), ThumbnailOrigin::Icon);
    }
  });
  if (mBuilder) {
    // The job holds its own reference to the builder, so it can finish after the queue is gone.
    watcher->setFuture(QtConcurrent::run(pool(mSettings), [key, builder = mBuilder] {
      return Built{builder->build(key.first, key.second), false};
    }));
    return;
  }
  // Copied out so that the worker does not reach into the queue.
  const double cacheAfter = mSettings.cacheWhenLongerThanSeconds;
  watcher->setFuture(QtConcurrent::run(pool(mSettings), [key, cacheAfter] { return Build(key.first, key.second, cacheAfter); }));
}

void ThumbnailQueue::finish(const Key& key, const QImage& image, ThumbnailOrigin origin) {
  // Removed before the signal, so a slot that asks for the same thumbnail again is not turned away
  // as already building.
  mBuilding.remove(key);
  Q_EMIT thumbnailReady(key.first, key.second, image, origin);
}
