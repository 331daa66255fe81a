// RemoteContentBlocker: keeps a previewed local page from reaching the network. Images, style
// sheets, frames and links of other schemes than the local ones (file, data, blob, qrc) are
// not loaded until the user allows remote content for the page; each refused request is
// told once through remoteContentBlocked (on the main thread). One per page; the page's
// request interceptor, asked on WebEngine's threads, so the flag is atomic.
#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <atomic>

class RemoteContentBlocker : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
public:
  explicit RemoteContentBlocker(QObject* parent = nullptr);

  // Whether a request for `url` stays on this machine.
  static bool isLocalUrl(const QUrl& url);

  void setRemoteContentAllowed(bool allowed) { mAllowed = allowed; }
  bool remoteContentAllowed() const { return mAllowed; }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

signals:
  void remoteContentBlocked(const QUrl& url);

private:
  std::atomic<bool> mAllowed{false};
};
