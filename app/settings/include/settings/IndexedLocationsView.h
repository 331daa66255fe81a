// IndexedLocationsView: the widgets of the indexed-locations editor, made by the builder
// IndexedLocations(): the locations table with its segmented control (add, remove,
// troublesome files, blacklist) and spinner, the detail area (tabs "empty" and "folder")
// with the custom-folder and predefined-location groups, the file-types table, the
// invisible-items pop-up and the file-names radio buttons, and the two sheets (blacklist,
// troublesome files). The widgets belong to `view` (the sheets are its children too); the
// editor's controller fills and reads them. Main thread only.
#pragma once

class BlacklistTable;
class CheckTable;
class GenericPathControl;
class HogsTable;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedLayout;
class QStackedWidget;
class QToolButton;
class QWidget;
class RemoteFilesTable;
class SegmentedControlWithMenu;

struct IndexedLocationsView {
  // Segments of the control under the locations table.
  enum LocationsSegment : int { kAddSegment = 0, kRemoveSegment = 1, kHogsSegment = 2, kBlackListSegment = 3 };
  // Pages of the detail area.
  enum Tab : int { kEmptyTab = 0, kFolderTab = 1 };
  // Bit tags of the invisible-items entries (what the indexer does with each bit is its own).
  enum InvisibleTag : int {
    kInvisibleItemsTag = 1,
    kInsidePackagesTag = 2,
    kPackageContentsTag = 4,
    kDocumentPackagesTag = 8,
    kFrameworksTag = 16,
  };

  QWidget* view = nullptr;
  RemoteFilesTable* mLocationsTable = nullptr;
  SegmentedControlWithMenu* mLocationsSegments = nullptr;
  QProgressBar* mSpinningIndicator = nullptr;

  QStackedWidget* mTabView = nullptr;
  QWidget* mCustomOrQVDefContainer = nullptr;
  QStackedLayout* mContainerLayout = nullptr;
  QWidget* mCustomLocationGroup = nullptr;
  GenericPathControl* mPathCtrl = nullptr;
  QPushButton* mChooseButton = nullptr;
  RemoteFilesTable* mIgnoredFoldersTable = nullptr;
  SegmentedControlWithMenu* mIgnoredFoldersSegments = nullptr;
  QWidget* mQVDefLocationGroup = nullptr;
  QLabel* mIconView = nullptr;
  QLabel* mCommentsField = nullptr;

  QLabel* mTypesTableTitle = nullptr;
  CheckTable* mTypesTable = nullptr;  // its own scroll view
  QToolButton* mIndexHiddenPopupButton = nullptr;
  QRadioButton* mIndexAllFilenamesRadio = nullptr;
  QRadioButton* mOnlyIndexFilenameWhenIndexingContentRadio = nullptr;

  QDialog* mBlackListSheet = nullptr;
  BlacklistTable* mBlackListTable = nullptr;
  SegmentedControlWithMenu* mBlackListSegments = nullptr;
  QPushButton* mBlackListOK = nullptr;

  QDialog* mHogsSheet = nullptr;
  HogsTable* mHogsTable = nullptr;
  SegmentedControlWithMenu* mHogsSegments = nullptr;
  QProgressBar* mHogsSpinner = nullptr;
  QPushButton* mHogsOK = nullptr;
};

// Builds the editor's widgets (the view has no parent; the caller owns it).
IndexedLocationsView IndexedLocations();
