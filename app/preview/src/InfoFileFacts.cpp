/*
 * Gathers what the disk says about one path; a path that does not exist returns the defaults
 * early, and tags that cannot be read become an empty list.
 */
#include "preview/InfoFileFacts.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include "toolkit/FileTags.h"

InfoFileFacts InfoFileFacts::read(const QString& path) {
  InfoFileFacts facts;
  const QFileInfo info(path);
  if (!info.exists()) return facts;
  facts.found = true;
  facts.size = uint64_t(info.size());
  facts.created = info.birthTime();
  facts.modified = info.lastModified();
  facts.kind = QMimeDatabase().mimeTypeForFile(info).comment();
  facts.tags = FileTags::read(path).value_or(QStringList());
  return facts;
}
