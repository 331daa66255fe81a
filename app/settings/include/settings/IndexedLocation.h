// IndexedLocation: one row of the indexed-locations table: a predefined location (one the
// indexer adds from its file-type definitions, named by its definition id) or a custom
// folder, with what is indexed there. A predefined row stands for every position of the
// collection settings' location list that carries its definition id; a custom row stands
// for none (its position is given anew at every apply, in row order). The two heading rows
// of the table are separator rows. Plain values, read and written by the editor.
#pragma once

#include <QStringList>
#include <QVector>
#include <memory>

#include "toolkit/FilesTableItem.h"

class IndexedLocation;
using IndexedLocationPtr = std::shared_ptr<IndexedLocation>;

class IndexedLocation : public FilesTableItem {
public:
  static constexpr const char* kSeparatorDefID = "com.hvnsoft.quorval.separator";
  static constexpr uint32_t kAllFileTypes = 0xFFFFFFFF;
  // What a folder the user adds indexes: every type but XML (17) and logs (18).
  static constexpr uint32_t kUserFolderFileTypes = 0xFFF9FFFF;
  static constexpr uint32_t kDefaultInvisibleFlags = 2;

  IndexedLocation(const QString& qvDefID, const QString& comments, const QString& path, const QString& label,
                  const QString& iconPath, bool selected);

  static IndexedLocationPtr indexedLocationWithQVDefID(const QString& qvDefID, const QString& comments,
                                                       const QString& path, const QString& label,
                                                       const QString& iconPath, bool selected);
  // A custom folder row: no definition id, comments, label or icon; ticked.
  static IndexedLocationPtr indexedLocationWithPath(const QString& path);
  // A heading row ("Predefined locations:", "Custom folders:").
  static IndexedLocationPtr separatorWithTitle(const QString& title);

  void setQVDefID(const QString& qvDefID) { mQVDefID = qvDefID; }
  bool isCustomFolder() const { return mQVDefID.isEmpty(); }
  // "<label>‖<path>‖<definition id>": equal signatures are duplicate rows.
  QString signature() const override;

  QString mQVDefID;
  QString mComments;
  QStringList mIgnoredFolders;
  uint32_t mFileTypes = kAllFileTypes;
  uint32_t mIndexInvisibleFlags = kDefaultInvisibleFlags;
  bool mOnlyIndexFilenameWhenIndexingContent = false;
  QVector<int32_t> mLocationIndexes;
};
