// NotificationCenter: the application's named notifications (NSNotificationCenter's role):
// a poster names what changed and passes itself as the object; an observer connects to
// notificationPosted, or through observe(), to hear one name. Posting delivers at once, on
// the poster's thread, to every observer connected. Main thread only.
#pragma once

#include <QObject>
#include <QString>

class NotificationCenter : public QObject {
  Q_OBJECT
public:
  // The process-wide centre (made on first use, never freed).
  static NotificationCenter& defaultCenter();

  void postNotificationName(const QString& name, QObject* object = nullptr);

  // Calls `handler(object)` for each notification of that name while `context` lives.
  template <typename Handler>
  QMetaObject::Connection observe(const QString& name, const QObject* context, Handler handler) {
    return connect(this, &NotificationCenter::notificationPosted, context,
                   [name, handler](const QString& posted, QObject* object) {
                     if (posted == name) handler(object);
                   });
  }

Q_SIGNALS:
  void notificationPosted(const QString& name, QObject* object);
};
