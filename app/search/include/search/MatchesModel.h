// MatchesModel: the rows of a tab's engine search as a table (name, rank, excerpt, size, date,
// location). Rows
// are read from the engine only when a view asks for them, with flag 0 (never waiting): a row
// whose infos have not arrived stays blank until rowsArrived() for its range. The roles
// below give the compact rows and the thumbnails what they draw of a match.
#pragma once

#include <QAbstractTableModel>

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
  };
  explicit MatchesModel(QObject* parent = nullptr);

  void setSearch(QVSearchRef search) { mSearch = search; }
  // A new result list of `rows` listed matches (everything is read again).
  void reset(int rows);
  // The infos of rows first to last (inclusive) came.
  void rowsArrived(int first, int last);
  // The path of a row, empty while unknown.
  QString pathAt(int row) const;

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

private:
  QVSearchRef mSearch = nullptr;
  int mRows = 0;
};
