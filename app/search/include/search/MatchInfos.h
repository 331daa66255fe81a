// MatchInfos: the engine's infos of one result row, copied out of the engine at once (its
// strings live only until the next call). Read with flag 0 by what draws rows: the answer
// comes from the engine's cache and is empty while the row's infos have not arrived.
#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <optional>

#include "searchcenter/QVTypes.h"

struct MatchInfos {
  static constexpr int32_t kFolderKind = 14;

  int32_t rank = 0;  // 0 to 2,147,483,647
  QString path, title, displayName, author;
  int32_t date = 0;  // of the tab's active date kind, seconds since 1970
  uint64_t size = 0;
  int32_t itemKind = 0;
  QString tags;  // items "name\ncolour" joined by "‖ↂ‖"
  int32_t label = 0;

  // The infos of `row`, or nothing while they are missing (or without a search).
  static std::optional<MatchInfos> read(QVSearchRef search, int row, int32_t flag = 0);

  // The relevance from 0 to 1.
  float relevance() const { return float(double(rank) / 2147483647.0); }
  QString fileName() const;
  bool isFolder() const { return itemKind == kFolderKind; }
};

Q_DECLARE_METATYPE(MatchInfos)
