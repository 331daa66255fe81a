/*
 * Turns a match's path into a short text for where it is: a fixed name for some data folders, the
 * mailbox for mail, otherwise the name of the enclosing folder. The path is brought to POSIX form
 * first, and the first test that fits decides.
 */
#include "search/LocationText.h"

#include <QCoreApplication>

#include "shell/DisplayNames.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("Locations", english); }

// The path without its last `drop` components, then its last component.
QString ComponentAbove(const QString& path, int drop) {
  QString head = path;
  while (head.endsWith('/') && head.size() > 1) head.chop(1);
  // /a/b/c with drop 1 becomes /a/b and yields b. An item directly under the root leaves only the
  // slash, which yields an empty text.
  for (int i = 0; i < drop; ++i) {
    const int slash = int(head.lastIndexOf('/'));
    head = slash > 0 ? head.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
  }
  return head.section('/', -1, -1, QString::SectionSkipEmpty);
}
}  // namespace

QString LocationText::forPath(const QString& rawPath) {
  const QString path = DisplayNames::convertPathToPosix(rawPath);
  if (path.contains(QLatin1String("/Library/Caches/Metadata/iCal/"))) return Tr("iCal");
  if (path.contains(QLatin1String("/Library/Caches/com.apple.AddressBook/MetaData/"))) return Tr("Address Book");
  if (path.contains(QLatin1String("/Library/Mail/"))) {
    // …/INBOX.mbox/Messages/1234.emlx: the mailbox, without its extension.
    const QString mailbox = ComponentAbove(path, 2);
    const int dot = int(mailbox.lastIndexOf('.'));
    // INBOX.mbox becomes INBOX; a name whose only dot comes first stays whole.
    return dot > 0 ? mailbox.left(dot) : mailbox;
  }
  if (path.contains(QLatin1String("/Message Database Spotlight cache/"))) return Tr("Corvane");
  return ComponentAbove(path, 1);
}
