// FilesTableItem: one row of a FilesTable. Its fields are read and written directly by the
// table, its subclasses and clients (separator rows, rows that may not be removed, check
// states). Two rows are duplicates when their signatures are equal.
#pragma once

#include <QIcon>
#include <QString>
#include <memory>

class FilesTableItem;
using FilesTableItemPtr = std::shared_ptr<FilesTableItem>;

class FilesTableItem {
public:
  FilesTableItem(const QString& path, const QString& label, const QString& iconPath, bool selected, float rank,
                 const QIcon& statusIcon);
  virtual ~FilesTableItem() = default;

  static FilesTableItemPtr itemWithPath(const QString& path);
  static FilesTableItemPtr itemWithPath(const QString& path, const QIcon& statusIcon);
  static FilesTableItemPtr itemWithPath(const QString& path, const QString& label, const QString& iconPath,
                                        bool selected);
  static FilesTableItemPtr itemWithPath(const QString& path, float rank);

  void setPath(const QString& path) { mPath = path; }
  void setStatusIcon(const QIcon& icon) { mStatusIcon = icon; }
  // "<label>‖<path>" ("(null)" for no label).
  virtual QString signature() const;

  QString mPath;       // absolute path (local table) or a server path, maybe with "\"
  QString mLabel;      // shown instead of the file's name; null for none
  QString mIconPath;   // a file whose icon stands for the row; null for none
  bool mSelected;      // the check state
  bool mRemovable = true;
  bool mIsSeparator = false;
  float mRank;         // 0.0 to 1.0
  QIcon mStatusIcon;
};
