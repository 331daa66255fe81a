// FilesTableModel: the rows and columns of a FilesTable (no widgets here). Columns are
// named by identifier: "file" (name or path, with the file's icon), "checkbox", "status",
// "rank", "size" (formatted size, folders through FolderSizeCache, "N/A" otherwise) and any
// other identifier (empty). The model owns its rows; the table edits them through rows().
// Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QAbstractFileIconProvider>
#include <QStringList>
#include <QVector>
#include <functional>

#include "toolkit/FilesTableItem.h"

class FolderSizeCache;

class FilesTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The text shown while a folder's size is being computed.
  static QString pendingSizeText() { return QStringLiteral("…"); }

  explicit FilesTableModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Columns.
  const QStringList& columnIdentifiers() const { return mColumns; }
  int columnWithIdentifier(const QString& identifier) const { return int(mColumns.indexOf(identifier)); }
  void insertColumnWithIdentifier(int position, const QString& identifier, const QString& title = QString());
  void removeColumnWithIdentifier(const QString& identifier);

  // Rows.
  const QVector<FilesTableItemPtr>& rows() const { return mItems; }
  void setRows(QVector<FilesTableItemPtr> rows);
  void appendRow(FilesTableItemPtr item);
  void removeRowAt(int row);
  // Tells the views that every row may have changed (the table's "reload").
  void reload();

  void setLocalFilesystem(bool local) { mLocal = local; }
  bool localFilesystem() const { return mLocal; }
  void setAcceptFiles(bool accept) { mAcceptFiles = accept; }
  // The row being edited shows its raw path.
  void setEditedRow(int row) { mEditedRow = row; }
  // Whether a path exists (the table's override point); dims missing files.
  void setFileExists(std::function<bool(const QString&)> test) { mFileExists = std::move(test); }
  void setIconForPath(std::function<QIcon(const QString&)> provider) { mIconForPath = std::move(provider); }

  // The shown name of a server path (the part after the last "\" or "/").
  static QString serverDisplayName(const QString& path);


Q_SIGNALS:
  // The user typed into the "file" column (the new text).
  void fileEdited(int row, const QString& text);
  void checkboxToggled(int row);
private:
  QVariant fileColumnData(const FilesTableItem& item, int row, int role) const;
  QString sizeText(const QString& path) const;
  void onFolderSizeReady(const QString& folder);

  QVector<FilesTableItemPtr> mItems;
  QStringList mColumns{QStringLiteral("file")};
  QStringList mTitles{QString()};
  bool mLocal = true;
  bool mAcceptFiles = false;
  int mEditedRow = -1;
  std::function<bool(const QString&)> mFileExists;
  std::function<QIcon(const QString&)> mIconForPath;
  FolderSizeCache* mSizes;
};
