#include "settings/IndexedLocationsView.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "SettingsStrings.h"
#include "settings/BlacklistTable.h"
#include "settings/GenericPathControl.h"
#include "settings/HogsTable.h"
#include "toolkit/CheckTable.h"
#include "toolkit/SegmentedControlWithMenu.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Tr(const char* english) { return IndexedLocationsTr::tr(english); }

// Appends a segment that shows `label` and is read out as `name`.
void AddSegment(SegmentedControlWithMenu* control, const QString& label, const QString& name) {
  const int index = control->addSegment(label, QIcon(), name);
  control->segment(index)->setAccessibleName(name);
}

SegmentedControlWithMenu* AddRemoveControl(const QString& addName, const QString& removeName) {
  auto* control = new SegmentedControlWithMenu;
  AddSegment(control, QStringLiteral("+"), addName);
  AddSegment(control, QStringLiteral("−"), removeName);
  return control;
}

QProgressBar* Spinner(const QString& name) {
  auto* spinner = new QProgressBar;
  spinner->setRange(0, 0);  // busy
  spinner->setTextVisible(false);
  spinner->setFixedSize(60, 12);
  spinner->setAccessibleName(name);
  spinner->hide();
  return spinner;
}

QWidget* CustomLocationGroup(IndexedLocationsView& v) {
  auto* group = new QWidget;
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* pathRow = new QHBoxLayout;
  auto* folderLabel = new QLabel(Tr("Folder:"));
  v.mPathCtrl = new GenericPathControl;
  v.mPathCtrl->setAccessibleName(Tr("Folder path"));
  v.mPathCtrl->setMinimumHeight(22);
  v.mChooseButton = new QPushButton(Tr("Choose…"));
  pathRow->addWidget(folderLabel);
  pathRow->addWidget(v.mPathCtrl, 1);
  pathRow->addWidget(v.mChooseButton);
  layout->addLayout(pathRow);
  layout->addWidget(new QLabel(Tr("Skip these subfolders:")));
  v.mIgnoredFoldersTable = new RemoteFilesTable;
  v.mIgnoredFoldersTable->setAccessibleName(Tr("Skipped subfolders"));
  v.mIgnoredFoldersTable->setMinimumHeight(60);
  layout->addWidget(v.mIgnoredFoldersTable, 1);
  v.mIgnoredFoldersSegments = AddRemoveControl(Tr("Add Subfolder"), Tr("Remove Subfolder"));
  v.mIgnoredFoldersTable->setAddRemoveButtons(v.mIgnoredFoldersSegments->segment(0),
                                              v.mIgnoredFoldersSegments->segment(1));
  layout->addWidget(v.mIgnoredFoldersSegments, 0, Qt::AlignLeft);
  return group;
}

QWidget* QVDefLocationGroup(IndexedLocationsView& v) {
  auto* group = new QWidget;
  auto* layout = new QHBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  v.mIconView = new QLabel;
  v.mIconView->setFixedSize(48, 48);
  v.mIconView->setAccessibleName(Tr("Location icon"));
  v.mCommentsField = new QLabel;
  v.mCommentsField->setWordWrap(true);
  v.mCommentsField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  v.mCommentsField->setAccessibleName(Tr("Location description"));
  layout->addWidget(v.mIconView, 0, Qt::AlignTop);
  layout->addWidget(v.mCommentsField, 1);
  return group;
}

QToolButton* InvisibleItemsPopup() {
  auto* button = new QToolButton;
  button->setText(Tr("Invisible items"));
  button->setAccessibleName(Tr("Invisible items"));
  button->setPopupMode(QToolButton::InstantPopup);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* menu = new QMenu(button);
  const struct {
    int tag;
    const char* title;
  } entries[] = {
      {IndexedLocationsView::kInvisibleItemsTag,
       QT_TRANSLATE_NOOP("IndexedLocations", "Index invisible files and folders")},
      {IndexedLocationsView::kInsidePackagesTag, QT_TRANSLATE_NOOP("IndexedLocations", "Look inside packages")},
      {IndexedLocationsView::kPackageContentsTag,
       QT_TRANSLATE_NOOP("IndexedLocations", "Include the “Contents” folders of packages")},
      {IndexedLocationsView::kDocumentPackagesTag,
       QT_TRANSLATE_NOOP("IndexedLocations", "Look inside document packages")},
      {IndexedLocationsView::kFrameworksTag, QT_TRANSLATE_NOOP("IndexedLocations", "Look inside frameworks")},
  };
  for (const auto& entry : entries) {
    QAction* action = menu->addAction(Tr(entry.title));
    action->setCheckable(true);
    action->setData(entry.tag);
  }
  button->setMenu(menu);
  return button;
}

QWidget* DetailArea(IndexedLocationsView& v) {
  v.mTabView = new QStackedWidget;
  v.mTabView->setAccessibleName(Tr("Location settings"));
  auto* empty = new QLabel(Tr("Select one location to see what is indexed there."));
  empty->setAlignment(Qt::AlignCenter);
  empty->setEnabled(false);
  v.mTabView->insertWidget(IndexedLocationsView::kEmptyTab, empty);

  auto* folder = new QWidget;
  auto* layout = new QVBoxLayout(folder);
  layout->setContentsMargins(0, 0, 0, 0);
  v.mCustomOrQVDefContainer = new QWidget;
  v.mContainerLayout = new QStackedLayout(v.mCustomOrQVDefContainer);
  v.mCustomLocationGroup = CustomLocationGroup(v);
  v.mQVDefLocationGroup = QVDefLocationGroup(v);
  v.mContainerLayout->addWidget(v.mCustomLocationGroup);
  v.mContainerLayout->addWidget(v.mQVDefLocationGroup);
  layout->addWidget(v.mCustomOrQVDefContainer, 1);

  v.mTypesTableTitle = new QLabel(Tr("Index the contents of these file types:"));
  layout->addWidget(v.mTypesTableTitle);
  auto* typesRow = new QHBoxLayout;
  v.mTypesTable = new CheckTable;
  v.mTypesTable->setAccessibleName(Tr("File types"));
  v.mTypesTable->setMinimumHeight(120);
  typesRow->addWidget(v.mTypesTable, 1);
  auto* options = new QVBoxLayout;
  v.mIndexHiddenPopupButton = InvisibleItemsPopup();
  options->addWidget(v.mIndexHiddenPopupButton, 0, Qt::AlignLeft);
  v.mIndexAllFilenamesRadio = new QRadioButton(Tr("Index the names of all files"));
  v.mOnlyIndexFilenameWhenIndexingContentRadio = new QRadioButton(Tr("Index only files of the chosen types"));
  auto* radios = new QButtonGroup(folder);
  radios->addButton(v.mIndexAllFilenamesRadio);
  radios->addButton(v.mOnlyIndexFilenameWhenIndexingContentRadio);
  v.mIndexAllFilenamesRadio->setChecked(true);
  options->addWidget(v.mIndexAllFilenamesRadio);
  options->addWidget(v.mOnlyIndexFilenameWhenIndexingContentRadio);
  options->addStretch(1);
  typesRow->addLayout(options);
  layout->addLayout(typesRow, 2);
  v.mTabView->insertWidget(IndexedLocationsView::kFolderTab, folder);
  return v.mTabView;
}

QDialog* Sheet(QWidget* parent, const QString& title, const QString& explanation) {
  auto* sheet = new QDialog(parent);
  sheet->setWindowTitle(title);
  sheet->setAccessibleName(title);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->resize(560, 360);
  auto* layout = new QVBoxLayout(sheet);
  auto* label = new QLabel(explanation);
  label->setWordWrap(true);
  layout->addWidget(label);
  return sheet;
}

QPushButton* OKButton(QDialog* sheet, QHBoxLayout* row) {
  auto* ok = new QPushButton(LocalizableTr::tr("OK"));
  ok->setDefault(true);
  row->addStretch(1);
  row->addWidget(ok);
  static_cast<QVBoxLayout*>(sheet->layout())->addLayout(row);
  return ok;
}

void BlackListSheet(IndexedLocationsView& v) {
  v.mBlackListSheet = Sheet(v.view, Tr("Blacklist"),
                            Tr("The indexer never indexes the files of the blacklist. Files marked with a "
                               "warning were added by the indexer because they caused it trouble."));
  v.mBlackListTable = new BlacklistTable;
  v.mBlackListTable->setAccessibleName(Tr("Blacklisted files"));
  v.mBlackListSheet->layout()->addWidget(v.mBlackListTable);
  v.mBlackListSegments = AddRemoveControl(Tr("Add File"), Tr("Remove"));
  AddSegment(v.mBlackListSegments, Tr("Report…"), Tr("Report…"));
  v.mBlackListTable->setSegmentedControl(v.mBlackListSegments);
  auto* row = new QHBoxLayout;
  row->addWidget(v.mBlackListSegments);
  v.mBlackListOK = OKButton(v.mBlackListSheet, row);
}

void HogsSheet(IndexedLocationsView& v) {
  v.mHogsSheet = Sheet(v.view, Tr("Troublesome Files"),
                       Tr("These files cost the indexer the most time. Add the ones you do not need to the "
                          "blacklist, and they will not be indexed again."));
  v.mHogsTable = new HogsTable;
  v.mHogsTable->setAccessibleName(Tr("Troublesome files"));
  v.mHogsSheet->layout()->addWidget(v.mHogsTable);
  v.mHogsSegments = new SegmentedControlWithMenu;
  AddSegment(v.mHogsSegments, Tr("Open"), Tr("Open"));
  // Quick Preview of a troublesome file is left out: the shell has no way yet to open files
  // in preview windows.
  AddSegment(v.mHogsSegments, Tr("Show in Folder"), Tr("Show in Folder"));
  AddSegment(v.mHogsSegments, Tr("Add to Blacklist"), Tr("Add to Blacklist"));
  v.mHogsTable->setHogsSegmentedControl(v.mHogsSegments);
  v.mHogsTable->setBlackListTable(v.mBlackListTable);
  auto* row = new QHBoxLayout;
  row->addWidget(v.mHogsSegments);
  v.mHogsSpinner = Spinner(Tr("Reading the troublesome files"));
  row->addWidget(v.mHogsSpinner);
  v.mHogsOK = OKButton(v.mHogsSheet, row);
}
}  // namespace

IndexedLocationsView IndexedLocations() {
  IndexedLocationsView v;
  v.view = new QWidget;
  v.view->setAccessibleName(Tr("Indexed locations"));
  auto* layout = new QVBoxLayout(v.view);
  v.mLocationsTable = new RemoteFilesTable;
  v.mLocationsTable->setAccessibleName(Tr("Indexed folders"));
  v.mLocationsTable->setMinimumHeight(120);
  layout->addWidget(v.mLocationsTable, 2);

  auto* controls = new QHBoxLayout;
  v.mLocationsSegments = AddRemoveControl(Tr("Add Folder"), Tr("Remove"));
  AddSegment(v.mLocationsSegments, Tr("Troublesome Files…"), Tr("Troublesome Files…"));
  AddSegment(v.mLocationsSegments, Tr("Blacklist…"), Tr("Blacklist…"));
  controls->addWidget(v.mLocationsSegments);
  controls->addStretch(1);
  v.mSpinningIndicator = Spinner(Tr("Reading the index settings"));
  controls->addWidget(v.mSpinningIndicator);
  layout->addLayout(controls);
  layout->addSpacing(6);
  auto* detail = new QFrame;
  detail->setFrameShape(QFrame::StyledPanel);
  auto* detailLayout = new QVBoxLayout(detail);
  detailLayout->addWidget(DetailArea(v));
  layout->addWidget(detail, 3);

  BlackListSheet(v);
  HogsSheet(v);
  return v;
}
