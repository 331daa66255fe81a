// InfoFileFacts: what the disk says of a file the info pane describes: whether it is there,
// its size, creation and modification dates, its kind (the shared MIME database's comment)
// and its tags. A plain value; read() touches the disk, so the info pane calls it on a worker
// thread.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

struct InfoFileFacts {
  bool found = false;
  uint64_t size = 0;
  QDateTime created, modified;
  QString kind;
  QStringList tags;
  // The facts of `path`; `found` false (the rest empty) when nothing is there. Any thread.
  static InfoFileFacts read(const QString& path);
};
