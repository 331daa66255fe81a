#include "search/MatchesModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMimeData>
#include <set>
#include <QTimeZone>

#include "search/MatchFiles.h"
#include "search/SearchTabAppearance.h"
#include "searchcenter/QVSearch.h"
#include "toolkit/FileContextual.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/TagsManager.h"

namespace {
struct RowInfos {
  const char* path = nullptr;
  const char* title = nullptr;
  const char* tags = nullptr;
  int32_t date = 0;
  int32_t label = 0;
  uint64_t size = 0;
};

bool ReadRow(QVSearchRef search, int row, RowInfos* infos) {
  if (!search) return false;
  int32_t rank = 0, itemKind = 0;
  const char *displayName = nullptr, *author = nullptr;
  QVSourceRef source = nullptr;
  uint64_t documentID = 0;
  return QVGetMatchInfos(search, row, 0, &rank, &infos->path, &infos->title, &displayName, &author,
                         &infos->date, &infos->size, &itemKind, &source, &documentID, nullptr,
                         nullptr, &infos->tags, &infos->label);
}
// Desktop tags carry no colour: a tag without one takes the colour the tag list gives its
// name.
QString TagsWithColors(const char* tags) {
  const QString text = QString::fromUtf8(tags ? tags : "");
  if (text.isEmpty()) return text;
  const QString separator = QStringLiteral("‖ↂ‖");
  QStringList items = text.split(separator);
  for (QString& item : items) {
    if (item.contains('\n')) continue;
    const int color = TagsManager::tagsManager()->colorIndexForTag(item);
    if (color > 0) item += '\n' + QString::number(color);
  }
  return items.join(separator);
}

QString DateText(int32_t date) {
  // In the zone Qt has read once: a local-time conversion through the C library checks the
  // zone file again for every date drawn.
  static const QTimeZone sZone = QTimeZone::systemTimeZone();
  return date ? QLocale().toString(QDateTime::fromSecsSinceEpoch(date, sZone), QLocale::ShortFormat) : QString();
}
}  // namespace

MatchesModel::MatchesModel(QObject* parent) : QAbstractTableModel(parent) {}

namespace {
const char* const kColumnIdentifiers[MatchesModel::ColumnCount] = {"name", "rank", "excerpt", "size", "date", "location"};
}

const char* MatchesModel::columnIdentifier(int column) {
  return column >= 0 && column < ColumnCount ? kColumnIdentifiers[column] : nullptr;
}

int MatchesModel::columnForIdentifier(const QString& identifier) {
  for (int column = 0; column < ColumnCount; ++column)
    if (identifier == QLatin1String(kColumnIdentifiers[column])) return column;
  return -1;
}

void MatchesModel::reset(int rows) {
  beginResetModel();
  mRows = rows < 0 ? 0 : rows;
  endResetModel();
}

void MatchesModel::rowsArrived(int first, int last) {
  if (mRows == 0 || last < first) return;
  first = std::max(first, 0);
  last = std::min(last, mRows - 1);
  if (first > last) return;
  emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

QString MatchesModel::pathAt(int row) const {
  RowInfos infos;
  return ReadRow(mSearch, row, &infos) && infos.path ? QString::fromUtf8(infos.path) : QString();
}

int MatchesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : mRows; }
int MatchesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant MatchesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole)
    return index.column() == SizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
  if (role != Qt::DisplayRole && (role < NameRole || role > ArrivedRole)) return {};
  RowInfos infos;
  if (!ReadRow(mSearch, index.row(), &infos)) return role == ArrivedRole ? QVariant(false) : QVariant();
  switch (role) {
    case NameRole: return QString::fromUtf8(infos.path ? infos.path : "").section('/', -1, -1, QString::SectionSkipEmpty);
    case TitleRole: return QString::fromUtf8(infos.title ? infos.title : "");
    case DateTextRole: return DateText(infos.date);
    case SizeTextRole: return FileSizeFormatter::stringForFileSize(infos.size);
    case TagColorsRole:
      return QVariant::fromValue(SearchTabAppearance::badgeColors(TagsWithColors(infos.tags), infos.label));
    case ArrivedRole: return true;
  }
  const QString path = QString::fromUtf8(infos.path ? infos.path : "");
  switch (index.column()) {
    case NameColumn: return path.section('/', -1, -1, QString::SectionSkipEmpty);
    case DateColumn: return DateText(infos.date);
    case SizeColumn: return FileSizeFormatter::stringForFileSize(infos.size);
    case LocationColumn: return path.section('/', -2, -2, QString::SectionSkipEmpty);
  }
  return {};
}

QVariant MatchesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* sTitles[ColumnCount] = {QT_TRANSLATE_NOOP("SearchPanelController", "Name"),
                                             QT_TRANSLATE_NOOP("SearchPanelController", "Relevance"),
                                             QT_TRANSLATE_NOOP("SearchPanelController", "Excerpt"),
                                             QT_TRANSLATE_NOOP("SearchPanelController", "Size"),
                                             QT_TRANSLATE_NOOP("SearchPanelController", "Date"),
                                             QT_TRANSLATE_NOOP("SearchPanelController", "Location")};
  return section >= 0 && section < ColumnCount
             ? QCoreApplication::translate("SearchPanelController", sTitles[section])
             : QVariant();
}

Qt::ItemFlags MatchesModel::flags(const QModelIndex& index) const {
  return QAbstractTableModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

QStringList MatchesModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* MatchesModel::mimeData(const QModelIndexList& indexes) const {
  std::set<int> rows;
  for (const QModelIndex& index : indexes) rows.insert(index.row());
  const QStringList paths = MatchFiles::reachablePaths(mSearch, QList<int>(rows.begin(), rows.end()));
  return paths.isEmpty() ? nullptr : NewFileURLsMimeData(paths);
}

Qt::DropActions MatchesModel::supportedDragActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}
