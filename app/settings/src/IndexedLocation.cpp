/*
 * Builds the rows of the indexed locations table in three forms: a location with a definition ID,
 * a plain folder with an empty ID, and a heading between groups. The signature joins a row's
 * label, path and ID into one string for comparison.
 */
#include "settings/IndexedLocation.h"

IndexedLocation::IndexedLocation(const QString& qvDefID, const QString& comments, const QString& path,
                                 const QString& label, const QString& iconPath, bool selected)
    : FilesTableItem(path, label, iconPath, selected, 0.0f, QIcon()), mQVDefID(qvDefID), mComments(comments) {}

IndexedLocationPtr IndexedLocation::indexedLocationWithQVDefID(const QString& qvDefID, const QString& comments,
                                                               const QString& path, const QString& label,
                                                               const QString& iconPath, bool selected) {
  return std::make_shared<IndexedLocation>(qvDefID, comments, path, label, iconPath, selected);
}

IndexedLocationPtr IndexedLocation::indexedLocationWithPath(const QString& path) {
  return std::make_shared<IndexedLocation>(QString(""), QString(""), path, QString(), QString(), true);
}

// A heading is an unticked row that cannot be removed. Code that walks the rows must test
// mIsSeparator, since a heading stands for no location.
IndexedLocationPtr IndexedLocation::separatorWithTitle(const QString& title) {
  auto row =
      std::make_shared<IndexedLocation>(QString(kSeparatorDefID), QString(""), QString(), title, QString(), false);
  row->mIsSeparator = true;
  row->mRemovable = false;
  return row;
}

// A null text is written as "(null)" and an empty one as nothing, so the two differ: a null label,
// path "/data" and empty ID give "(null)‖/data‖".
QString IndexedLocation::signature() const {
  const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("(null)") : s; };
  return text(mLabel) + QStringLiteral("‖") + text(mPath) + QStringLiteral("‖") + text(mQVDefID);
}
