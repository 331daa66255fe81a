// MatchesModel: the rows of a tab's engine search as a table (name, rank, excerpt, size,
// date, location). The model holds nothing of a row: every answer is read from the engine's
// cache with flag 0 (never waiting); a row whose infos have not arrived answers nothing and
// stays blank until rowsArrived() for its range. Views ask for the rows they are about to
// draw through requestInfos()/requestExcerpts() (see VisibleRowsRequester); the model counts
// the rows asked so that a benchmark can read the figure. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "search/ExcerptText.h"
#include "searchcenter/QVTypes.h"

class MatchesModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { NameColumn, RankColumn, ExcerptColumn, SizeColumn, DateColumn, LocationColumn, ColumnCount };
  // The stable identifier of a column ("name", "rank", "excerpt", "size", "date", "location"),
  // used for the stored column choices and sort orders; nullptr past the end.
  static const char* columnIdentifier(int column);
  // The column of an identifier, -1 when there is none.
  static int columnForIdentifier(const QString& identifier);
  enum Role {
    NameRole = Qt::UserRole + 1,  // the file's name (last path component)
    TitleRole,                    // the document's title, empty when it has none
    DateTextRole,                 // the date as the date column shows it
    SizeTextRole,                 // the size as the size column shows it
    TagColorsRole,                // QList<int>: the colour badges of its tags (at most 7)
    ArrivedRole,                  // bool: whether the row's infos have arrived
    InfosRole,                    // MatchInfos: the row's record
    LocationRole,                 // the location text
    RelevanceRole,                // float 0 to 1; 0 while the results are not ranked
    ExcerptRole,                  // FormattedExcerpt, invalid while the row has none
    PathRole,                     // the file's full path
    IsFolderRole,                 // bool: the match is a folder
  };
  explicit MatchesModel(QObject* parent = nullptr);

  void setSearch(QVSearchRef search) { mSearch = search; }
  QVSearchRef search() const { return mSearch; }
  // A new result list of `rows` listed matches (everything is read again).
  void reset(int rows);
  // The infos of rows first to last (inclusive) came.
  void rowsArrived(int first, int last);
  // The path of a row, empty while unknown.
  QString pathAt(int row) const;

  // What the excerpts show in bold (the tab's search words) and the metadata attributes the
  // search filters on (their values lead the excerpt).
  void setHighlight(std::vector<QuorvalSearchWord> words, QStringList filterAttributes);
  void setResultsAreRanked(bool ranked) { mResultsAreRanked = ranked; }

  // Asks the engine for the infos of rows first to last (clamped to the rows), or for their
  // excerpts of `words` words; the infos and excerpts arrive later (rowsArrived).
  void requestInfos(int first, int last) const;
  void requestExcerpts(int first, int last, int words) const;
  // A row drawn while its infos are missing asks for them again, on its own.
  void requestMissingInfos(int row) const { requestInfos(row, row); }
  // Rows asked of the engine since the model was made.
  qint64 rowsRequested() const { return mRowsRequested; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Dragging rows: their reachable files as "text/uri-list" (no plain text), for any drop
  // operation.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;

  // The text of a date and of a size as the cells write them.
  static QString dateText(int32_t date);
  static QString sizeText(uint64_t size);

  // The date column's title: the dates it shows ("Date", or "Creation Date").
  void setDateColumnTitle(const QString& title);

private:
  QString mDateColumnTitle;  // empty: "Date"
  QVSearchRef mSearch = nullptr;
  int mRows = 0;
  bool mResultsAreRanked = true;
  std::vector<QuorvalSearchWord> mSearchWords;
  QStringList mFilterAttributes;
  mutable qint64 mRowsRequested = 0;
};
