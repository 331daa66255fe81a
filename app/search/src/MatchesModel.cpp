/*
 * Presents the matches of a search to Qt's views as a table, with extra roles for what delegates
 * draw. It keeps the number of rows but no match data: data reads a row from the search at each
 * call, and gives nothing while the row's infos can't be read. requestInfos and requestExcerpts
 * ask the search for ranges of rows, and rowsArrived makes the views read them again. Dragged rows
 * leave as file URLs.
 */
#include "search/MatchesModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMimeData>
#include <set>
#include <QTimeZone>

#include "search/LocationText.h"
#include "search/MatchFiles.h"
#include "search/MatchIcon.h"
#include "search/MatchInfos.h"
#include "searchcenter/QVSearch.h"
#include "shell/DisplayNames.h"
#include "toolkit/FileContextual.h"
#include "toolkit/FileSizeFormatter.h"

namespace {
// Indexed by column, so the order must be that of the column enum. MatchesColumnChooser builds its
// defaults keys from these words; renaming one would lose the user's stored choice.
const char* const kColumnIdentifiers[MatchesModel::ColumnCount] = {"name", "rank", "excerpt",
                                                                   "size", "date", "location"};
}

MatchesModel::MatchesModel(QObject* parent) : QAbstractTableModel(parent) {}

// Null for a column out of range; callers have to check.
const char* MatchesModel::columnIdentifier(int column) {
  return column >= 0 && column < ColumnCount ? kColumnIdentifiers[column] : nullptr;
}

int MatchesModel::columnForIdentifier(const QString& identifier) {
  for (int column = 0; column < ColumnCount; ++column)
    if (identifier == QLatin1String(kColumnIdentifiers[column])) return column;
  return -1;
}

QString MatchesModel::dateText(int32_t date) {
  // In the zone Qt has read once: a local-time conversion through the C library checks the
  // zone file again for every date drawn.
  static const QTimeZone sZone = QTimeZone::systemTimeZone();
  // Zero stands for no date and gives an empty text instead of a day in 1970.
  return date ? QLocale().toString(QDateTime::fromSecsSinceEpoch(date, sZone), QLocale::ShortFormat) : QString();
}

QString MatchesModel::sizeText(uint64_t size) { return FileSizeFormatter::stringForFileSize(size); }

// A negative count becomes 0. The reset makes views drop their indexes and selection, so it suits
// a new set of rows; for rows filled in later there is rowsArrived.
void MatchesModel::reset(int rows) {
  beginResetModel();
  mRows = rows < 0 ? 0 : rows;
  endResetModel();
}

void MatchesModel::rowsArrived(int first, int last) {
  if (mRows == 0 || last < first) return;
  // Clipped to the present rows: with 100 rows, an arrival of 90 to 120 announces 90 to 99.
  // Indexes past the end would be invalid.
  first = std::max(first, 0);
  last = std::min(last, mRows - 1);
  if (first > last) return;
  // All columns, and with no roles named, all roles: a row's infos feed each of its cells.
  emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

// Emits no signal, so excerpts already drawn keep their old highlights until the view asks for
// them again.
void MatchesModel::setHighlight(std::vector<QuorvalSearchWord> words, QStringList filterAttributes) {
  mSearchWords = std::move(words);
  mFilterAttributes = std::move(filterAttributes);
}

void MatchesModel::requestInfos(int first, int last) const {
  first = std::max(first, 0);
  last = std::min(last, mRows - 1);
  if (!mSearch || first > last) return;
  // Counts rows asked for, repeats included: 10 to 19 adds 10 each time.
  mRowsRequested += last - first + 1;
  QVRequestMatchesInfos(mSearch, first, last);
}

void MatchesModel::requestExcerpts(int first, int last, int words) const {
  // Same clipping as in requestInfos, but these rows are not added to mRowsRequested.
  first = std::max(first, 0);
  last = std::min(last, mRows - 1);
  if (!mSearch || first > last) return;
  QVRequestMatchesExcerpts(mSearch, first, last, words);
}

QString MatchesModel::pathAt(int row) const {
  const std::optional<MatchInfos> infos = MatchInfos::read(mSearch, row);
  return infos ? infos->path : QString();
}

// A table has no children, so a valid parent has 0 rows.
int MatchesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : mRows; }
int MatchesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant MatchesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole)
    return index.column() == SizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
  // Turned away before the search is read, since views ask for many other roles per cell. The
  // range test relies on NameRole being the first and IsFolderRole the last of the model's roles;
  // a role added outside them would get no answer.
  if (role != Qt::DisplayRole && (role < NameRole || role > IsFolderRole)) return {};
  const std::optional<MatchInfos> infos = MatchInfos::read(mSearch, index.row());
  // ArrivedRole is the one role with an answer here, so a delegate can tell a row still awaited
  // from one with empty fields.
  if (!infos) return role == ArrivedRole ? QVariant(false) : QVariant();
  // A lambda, so that the text is fetched and formatted only when ExcerptRole is asked for.
  auto excerpt = [&]() -> QVariant {
    const std::optional<QString> text = ExcerptText::forRow(mSearch, index.row(), mFilterAttributes);
    if (!text) return {};
    return QVariant::fromValue(ExcerptText::format(*text, mSearchWords));
  };
  // These roles give the same answer in each column. DisplayRole matches no case and goes on to
  // the switch by column.
  switch (role) {
    case NameRole:
      return infos->fileName();
    case TitleRole:
      return infos->title;
    case DateTextRole:
      return dateText(infos->date);
    case SizeTextRole:
      return sizeText(infos->size);
    case TagColorsRole:
      return QVariant::fromValue(MatchIcon::badgeColors(*infos));
    case ArrivedRole:
      return true;
    case InfosRole:
      return QVariant::fromValue(*infos);
    case LocationRole:
      return LocationText::forPath(infos->path);
    case RelevanceRole:
      // Unranked results report 0, whatever relevance the match carries.
      return mResultsAreRanked ? infos->relevance() : 0.0f;
    case ExcerptRole:
      return excerpt();
    case PathRole:
      return infos->path;
    case IsFolderRole:
      return infos->isFolder();
  }
  switch (index.column()) {
    case NameColumn:
      return DisplayNames::displayNameForPath(infos->path, infos->title, infos->displayName, infos->author);
    case RankColumn:
      return double(infos->relevance());
    case ExcerptColumn: {  // what is read out; the cell draws ExcerptRole with its hits
      const std::optional<QString> text = ExcerptText::forRow(mSearch, index.row(), mFilterAttributes);
      // No excerpt gives an empty string here, whereas ExcerptRole gives an invalid QVariant.
      return text ? ExcerptText::plain(*text) : QString();
    }
    case DateColumn:
      return dateText(infos->date);
    case SizeColumn:
      return sizeText(infos->size);
    case LocationColumn:
      return LocationText::forPath(infos->path);
  }
  return {};
}

QVariant MatchesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // In the order of the column enum. The macro only marks the titles for translation; the lookup
  // happens at each call below.
  static const char* sTitles[ColumnCount] = {
      QT_TRANSLATE_NOOP("SearchPanelController", "Name"),    QT_TRANSLATE_NOOP("SearchPanelController", "Relevance"),
      QT_TRANSLATE_NOOP("SearchPanelController", "Excerpt"), QT_TRANSLATE_NOOP("SearchPanelController", "Size"),
      QT_TRANSLATE_NOOP("SearchPanelController", "Date"),    QT_TRANSLATE_NOOP("SearchPanelController", "Location")};
  // A title set by setDateColumnTitle wins; setting an empty one brings back the standard title.
  if (section == DateColumn && !mDateColumnTitle.isEmpty()) return mDateColumnTitle;
  return section >= 0 && section < ColumnCount ? QCoreApplication::translate("SearchPanelController", sTitles[section])
                                               : QVariant();
}

void MatchesModel::setDateColumnTitle(const QString& title) {
  // Spares the views a header update when nothing changed.
  if (title == mDateColumnTitle) return;
  mDateColumnTitle = title;
  emit headerDataChanged(Qt::Horizontal, DateColumn, DateColumn);
}

Qt::ItemFlags MatchesModel::flags(const QModelIndex& index) const {
  // Without this flag a view starts no drag from a cell.
  return QAbstractTableModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

QStringList MatchesModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* MatchesModel::mimeData(const QModelIndexList& indexes) const {
  // A selected row comes with one index per cell. The set keeps each row once and in ascending
  // order: cells of rows 3, 3 and 1 give 1, 3, so no file is dragged twice.
  std::set<int> rows;
  for (const QModelIndex& index : indexes) rows.insert(index.row());
  const QStringList paths = MatchFiles::reachablePaths(mSearch, QList<int>(rows.begin(), rows.end()));
  // With null the view starts no drag, as when none of the rows has a reachable file.
  return paths.isEmpty() ? nullptr : NewFileURLsMimeData(paths);
}

// What a drop target may choose from; MatchesGestures makes copying the view's default.
Qt::DropActions MatchesModel::supportedDragActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}
