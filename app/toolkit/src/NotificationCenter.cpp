/*
 * Relays named notifications, with the object they concern, to whatever is connected to one
 * process-wide signal.
 */
#include "toolkit/NotificationCenter.h"

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* sCenter = new NotificationCenter;  // lives as long as the process
  return *sCenter;
}

void NotificationCenter::postNotificationName(const QString& name, QObject* object) {
  Q_EMIT notificationPosted(name, object);
}
