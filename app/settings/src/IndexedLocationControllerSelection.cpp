// The detail area of the indexed-locations editor: committing the shown row, showing the
// selected one, the invisible-items pop-up and the folder chooser.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>

#include "settings/GenericPathControl.h"
#include "settings/IndexedLocationController.h"
#include "settings/RemoteFilesTable.h"
#include "toolkit/FilesTableModel.h"

namespace {
constexpr const char* kHomeFolderDefIDPrefix = "com.apple.homefolder";
}

IndexedLocationPtr IndexedLocationController::locationAt(int row) const {
  const auto& rows = mUi.mLocationsTable->getItems();
  if (row < 0 || row >= rows.size()) return nullptr;
  return std::static_pointer_cast<IndexedLocation>(rows[row]);
}

IndexedLocationPtr IndexedLocationController::selectedLocation() const {
  const QVector<int> rows = mUi.mLocationsTable->selectedRowIndexes();
  return rows.size() == 1 ? locationAt(rows.first()) : nullptr;
}

void IndexedLocationController::commitCurrentLocation() {
  if (!mCurrentLocation || !mUi.mLocationsTable->getItems().contains(mCurrentLocation)) return;
  IndexedLocation& row = *mCurrentLocation;
  if (row.isCustomFolder()) {
    const QString path = mSourceIsLocal ? mUi.mPathCtrl->url().toLocalFile() : mUi.mPathCtrl->genericPath();
    if (!path.isEmpty()) row.setPath(path);
  }
  row.mIgnoredFolders = mUi.mIgnoredFoldersTable->getFiles();
  row.mIndexInvisibleFlags = invisibleFlagsOfPopup();
  row.mOnlyIndexFilenameWhenIndexingContent = mUi.mOnlyIndexFilenameWhenIndexingContentRadio->isChecked();
  uint32_t types = IndexedLocation::kAllFileTypes;
  for (const CheckItemPtr& item : mTypeItems) {
    const auto& type = static_cast<const TypeItem&>(*item);
    if (!type.mChecked) types &= ~(1u << (type.mType % 32));
  }
  row.mFileTypes = types;
}

void IndexedLocationController::tableViewSelectionDidChange() {
  commitCurrentLocation();
  IndexedLocationPtr row = selectedLocation();
  if (!row || row->mIsSeparator) {
    mUi.mTabView->setCurrentIndex(IndexedLocationsView::kEmptyTab);
    mCurrentLocation.reset();
    return;
  }
  showLocation(*row);
  mCurrentLocation = row;
}

void IndexedLocationController::showLocation(IndexedLocation& row) {
  const bool custom = row.isCustomFolder();
  if (custom) {
    mUi.mContainerLayout->setCurrentWidget(mUi.mCustomLocationGroup);
    if (mSourceIsLocal)
      mUi.mPathCtrl->setURL(QUrl::fromLocalFile(localPath(row.mPath)));
    else
      mUi.mPathCtrl->setGenericPath(row.mPath);
    mUi.mPathCtrl->show();
    mUi.mIgnoredFoldersTable->setFiles(row.mIgnoredFolders);
  } else {
    const QString icon = row.mIconPath.isEmpty() ? localPath(row.mPath) : row.mIconPath;
    mUi.mIconView->setPixmap(mUi.mLocationsTable->imageForPath(icon).pixmap(48, 48));
    mUi.mCommentsField->setText(row.mComments);
    mUi.mContainerLayout->setCurrentWidget(mUi.mQVDefLocationGroup);
    mUi.mPathCtrl->hide();
  }
  mUi.mTabView->setCurrentIndex(IndexedLocationsView::kFolderTab);

  for (QAction* entry : mUi.mIndexHiddenPopupButton->menu()->actions()) {
    const uint32_t tag = entry->data().toUInt();
    if (tag != 0) entry->setChecked((tag & row.mIndexInvisibleFlags) != 0);
  }
  updateEnabledStateOfItemsOfHiddenPopup();
  if (row.mOnlyIndexFilenameWhenIndexingContent)
    mUi.mOnlyIndexFilenameWhenIndexingContentRadio->setChecked(true);
  else
    mUi.mIndexAllFilenamesRadio->setChecked(true);
  for (const CheckItemPtr& item : mTypeItems) {
    auto& type = static_cast<TypeItem&>(*item);
    type.mChecked = (row.mFileTypes >> (type.mType % 32)) & 1u;
  }
  mUi.mTypesTable->setItems(mTypeItems);

  // Only folders the user chose and the home folder say which types they index.
  const bool typesShown = custom || row.mQVDefID.startsWith(QLatin1String(kHomeFolderDefIDPrefix));
  for (QWidget* widget :
       {static_cast<QWidget*>(mUi.mTypesTableTitle), static_cast<QWidget*>(mUi.mTypesTable),
        static_cast<QWidget*>(mUi.mIndexHiddenPopupButton), static_cast<QWidget*>(mUi.mIndexAllFilenamesRadio),
        static_cast<QWidget*>(mUi.mOnlyIndexFilenameWhenIndexingContentRadio)})
    widget->setVisible(typesShown);
}

uint32_t IndexedLocationController::invisibleFlagsOfPopup() const {
  uint32_t flags = 0;
  for (QAction* entry : mUi.mIndexHiddenPopupButton->menu()->actions())
    if (entry->isChecked()) flags |= entry->data().toUInt();
  return flags;
}

void IndexedLocationController::toggleHidden(QAction* entry) {
  // A checkable action has already flipped its state when it is triggered.
  Q_UNUSED(entry);
  updateEnabledStateOfItemsOfHiddenPopup();
}

void IndexedLocationController::updateEnabledStateOfItemsOfHiddenPopup() {
  // Entries 4 and 8 refine entry 2 (looking inside packages): without it they do nothing.
  bool insidePackages = true;
  for (QAction* entry : mUi.mIndexHiddenPopupButton->menu()->actions()) {
    const int tag = entry->data().toInt();
    if (tag == IndexedLocationsView::kInsidePackagesTag) {
      insidePackages = entry->isChecked();
      entry->setEnabled(true);
    } else if (tag == IndexedLocationsView::kPackageContentsTag || tag == IndexedLocationsView::kDocumentPackagesTag) {
      entry->setEnabled(insidePackages);
      if (!insidePackages) entry->setChecked(false);
    } else {
      entry->setEnabled(true);
    }
  }
}

void IndexedLocationController::locationsAction(int segment) {
  // Adding and removing go through the table's own buttons.
  if (segment == IndexedLocationsView::kHogsSegment)
    hogsOpen();
  else if (segment == IndexedLocationsView::kBlackListSegment)
    blackListOpen();
}

void IndexedLocationController::setPath() {
  mUi.mLocationsTable->chooseFiles(false, [this](const QStringList& paths) { setPathResult(paths); });
}

void IndexedLocationController::setPathResult(const QStringList& paths) {
  if (paths.size() != 1) return;
  if (mSourceIsLocal)
    mUi.mPathCtrl->setURL(QUrl::fromLocalFile(paths.first()));
  else
    mUi.mPathCtrl->setGenericPath(paths.first());
}
