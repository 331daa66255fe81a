// ThumbnailQueue: thumbnails for a view of many cells, made in the background a short while
// after they are asked for, so that cells scrolled past cost nothing. A request for a visible
// cell waits "buildThumbnailsInVisibleAreaAfterSeconds" (0.1 s), one for the prefetch band
// around it "buildThumbnailsInPrefetchAreaAfterSeconds" (0.5 s); a request of the other
// priority for the same (path, side) replaces a waiting one, and withdraw() drops it (its cell
// left both areas), so it is never built. The builds run on one process-wide thread pool of
// "thumbnailsThreads" threads (ThumbnailSettings::queueWidth), made at first use.
//
// A visible cell's request also reads the freedesktop cache at once, off the main thread: a
// stored thumbnail answers it without its delay (nothing is built for it). A build reads the
// freedesktop thumbnail cache first; else it generates the thumbnail
// (ThumbnailProvider::generateThumbnail) and, when that took at least
// "thumbnailsCacheThumbnailWhenLongerThanSeconds" (0.5 s), stores it in the freedesktop cache,
// still on the build's thread. A file nothing draws gets its content type's icon.
// Each request built is answered once by thumbnailReady; requests arriving while the same
// (path, side) is being built are answered by that build. A queue made with a ThumbnailBuilder
// builds its keys with it instead, leaving the desktop's cache and the icons aside. Main
// thread only.
#pragma once

#include <QHash>
#include <QSet>
#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "toolkit/ThumbnailSettings.h"

class QThreadPool;
class ThumbnailBuilder;
class QTimer;

enum class ThumbnailPriority { Visible, Prefetch };
enum class ThumbnailOrigin { Cache, Generated, Icon };

class ThumbnailQueue : public QObject {
  Q_OBJECT
public:
  explicit ThumbnailQueue(QObject* parent = nullptr);  // with ThumbnailSettings::fromDefaults()
  ThumbnailQueue(const ThumbnailSettings& settings, QObject* parent);
  // Keys are built by `builder` (a null answer is handed on as a null image, origin Generated).
  ThumbnailQueue(const ThumbnailSettings& settings, std::shared_ptr<const ThumbnailBuilder> builder, QObject* parent);

  void request(const QString& path, int side, ThumbnailPriority priority);
  // A waiting request of (path, side) is dropped; a build already started still answers.
  void withdraw(const QString& path, int side);
  // Requests waiting for their delay.
  int waitingCount() const { return int(mWaiting.size()); }

  // The pool every queue builds on, made with the width of the first queue's settings.
  static QThreadPool* pool(const ThumbnailSettings& settings);
  // Builds started in this process (tests see that a withdrawn request was never built).
  static int buildsStarted();

Q_SIGNALS:
  void thumbnailReady(const QString& path, int side, const QImage& image, ThumbnailOrigin origin);

private:
  struct Waiting {
    QTimer* timer = nullptr;
    ThumbnailPriority priority = ThumbnailPriority::Visible;
  };
  using Key = QPair<QString, int>;

  void probeCache(const Key& key);
  void build(const Key& key);
  void finish(const Key& key, const QImage& image, ThumbnailOrigin origin);

  ThumbnailSettings mSettings;
  std::shared_ptr<const ThumbnailBuilder> mBuilder;
  QHash<Key, Waiting> mWaiting;
  QSet<Key> mBuilding;
  QSet<Key> mProbing;
};
