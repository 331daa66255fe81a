/*
 * Reads the fields of one match from the search into a value that stands on its own.
 */
#include "search/MatchInfos.h"

#include "searchcenter/QVSearch.h"

// Gives nullopt for a null search, a negative row or a row the search can't describe.
std::optional<MatchInfos> MatchInfos::read(QVSearchRef search, int row, int32_t flag) {
  if (!search || row < 0) return std::nullopt;
  const char *path = nullptr, *title = nullptr, *displayName = nullptr, *author = nullptr, *tags = nullptr;
  MatchInfos infos;
  if (!QVGetMatchInfos(search, row, flag, &infos.rank, &path, &title, &displayName, &author, &infos.date, &infos.size,
                       &infos.itemKind, nullptr, nullptr, nullptr, nullptr, &tags, &infos.label))
    return std::nullopt;
  // fromUtf8 copies the text, so the result doesn't depend on the search's buffers; null becomes
  // an empty string.
  auto str = [](const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); };
  infos.path = str(path);
  infos.title = str(title);
  infos.displayName = str(displayName);
  infos.author = str(author);
  infos.tags = str(tags);
  return infos;
}

// Empty sections are skipped: /a/b/ gives b.
QString MatchInfos::fileName() const { return path.section('/', -1, -1, QString::SectionSkipEmpty); }
