/*
 * Refuses requests for non-local schemes while the flag is off and reports each refused address
 * through a queued signal.
 */
#include "RemoteContentBlocker.h"

#include <QMetaObject>
#include <QUrl>

RemoteContentBlocker::RemoteContentBlocker(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

bool RemoteContentBlocker::isLocalUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == "file" || scheme == "data" || scheme == "blob" || scheme == "qrc" || scheme == "about";
}

void RemoteContentBlocker::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (mAllowed || isLocalUrl(info.requestUrl())) return;
  info.block(true);
  // Taken by value, as the queued lambda may run after info has gone.
  const QUrl url = info.requestUrl();
  QMetaObject::invokeMethod(
      this, [this, url] { emit remoteContentBlocked(url); }, Qt::QueuedConnection);
}
