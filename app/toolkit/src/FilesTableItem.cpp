/*
 * Creates the row items of a files table and gives them a text signature. The itemWithPath()
 * overloads fill in what the caller leaves out: a null label and icon path, a ticked checkbox,
 * rank 0 and an empty status icon.
 */
#include "toolkit/FilesTableItem.h"

FilesTableItem::FilesTableItem(const QString& path, const QString& label, const QString& iconPath, bool selected,
                               float rank, const QIcon& statusIcon)
    : mPath(path), mLabel(label), mIconPath(iconPath), mSelected(selected), mRank(rank), mStatusIcon(statusIcon) {}

FilesTableItemPtr FilesTableItem::itemWithPath(const QString& path) {
  return std::make_shared<FilesTableItem>(path, QString(), QString(), true, 0.0f, QIcon());
}
FilesTableItemPtr FilesTableItem::itemWithPath(const QString& path, const QIcon& statusIcon) {
  return std::make_shared<FilesTableItem>(path, QString(), QString(), true, 0.0f, statusIcon);
}
FilesTableItemPtr FilesTableItem::itemWithPath(const QString& path, const QString& label, const QString& iconPath,
                                               bool selected) {
  return std::make_shared<FilesTableItem>(path, label, iconPath, selected, 0.0f, QIcon());
}
FilesTableItemPtr FilesTableItem::itemWithPath(const QString& path, float rank) {
  return std::make_shared<FilesTableItem>(path, QString(), QString(), true, rank, QIcon());
}

// A null label is written as "(null)" and so differs from an empty one: path "/a" gives
// "(null)‖/a" without a label and "‖/a" with an empty one.
QString FilesTableItem::signature() const {
  return (mLabel.isNull() ? QStringLiteral("(null)") : mLabel) + QStringLiteral("‖") + mPath;
}
