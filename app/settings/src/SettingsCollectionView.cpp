/*
 * Builds the widgets of an index's settings pane and hands them back as a struct of pointers,
 * without connecting signals or filling in values. SettingsCollection lays out the frame with
 * name, location and status, then creates the tabs in their display order and passes each page to
 * the function that fills it. Small helpers make the controls, so that each gets its accessible
 * text along with its parent. Controls that appear and disappear together share a container
 * widget, which lets the pane's code switch a whole group with one call. Qt's parent links own
 * everything below the top widget, so the pointers are valid only while that widget lives.
 */
#include "settings/SettingsCollectionView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ScheduleEntries.h"
#include "TaggedPopup.h"
#include "settings/ArchiveActions.h"
#include "settings/GenericPathControl.h"
#include "toolkit/CheckTable.h"

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("SettingsCollection", key); }

// The accessible name falls back to the title. A separate one is needed where the title alone is
// ambiguous: three buttons read "Choose…", and a screen reader could not tell them apart.
QPushButton* Button(const QString& title, QWidget* parent, const QString& accessible = QString()) {
  auto* button = new QPushButton(title, parent);
  button->setAccessibleName(accessible.isEmpty() ? title : accessible);
  return button;
}

QCheckBox* Check(const QString& title, QWidget* parent) {
  auto* box = new QCheckBox(title, parent);
  box->setAccessibleName(title);
  return box;
}

// A label showing a value: read out as its text, described by what it shows.
QLabel* Value(const QString& description, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAccessibleDescription(description);
  // Lets the user select a value with the mouse and copy it, which a plain label does not allow.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QLineEdit* Field(const QString& accessible, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setAccessibleName(accessible);
  return field;
}

GenericPathControl* PathControl(const QString& accessible, QWidget* parent) {
  auto* control = new GenericPathControl(parent);
  control->setAccessibleName(accessible);
  return control;
}

// The identifier becomes the object name, which the status refresh compares with the remembered
// tab. The title cannot serve for that, since it changes with the language. Renaming an identifier
// makes a stored selection miss its tab. Pages appear in the order of these calls.
QWidget* Page(QTabWidget* tabs, const char* identifier, const QString& title) {
  auto* page = new QWidget(tabs);
  page->setObjectName(identifier);
  page->setAccessibleName(title);
  tabs->addTab(page, title);
  return page;
}

// Fills the members of v that belong to this page. Layouts made here without a parent are taken
// over by the layout they are added to, so none has to be deleted by hand.
void BuildStatusTab(SettingsCollectionView& v, QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  // The activity with what belongs to it below: the progress, the time left and the file
  // being read, each hidden while it has nothing to say.
  auto* activity = new QVBoxLayout;
  activity->setSpacing(4);
  v.indexingStatusFld = Value(Tr("Indexing state"), page);
  activity->addWidget(v.indexingStatusFld);
  auto* progressRow = new QHBoxLayout;
  v.indexingProgressBar = new QProgressBar(page);
  v.indexingProgressBar->setAccessibleName(Tr("Indexing progress"));
  // The bar carries no text of its own because the label beside it shows the counts, which also
  // works while the bar is only a busy indicator.
  v.indexingProgressBar->setTextVisible(false);
  v.indexingProgressFld = Value(Tr("Files indexed"), page);
  // The stretch of 1 gives the bar the spare width, while the label takes only what its text
  // needs.
  progressRow->addWidget(v.indexingProgressBar, 1);
  progressRow->addWidget(v.indexingProgressFld);
  activity->addLayout(progressRow);
  v.remainingTimeFld = Value(Tr("Remaining time"), page);
  activity->addWidget(v.remainingTimeFld);
  v.indexingNextExtractedPathFld = Value(Tr("File being read"), page);
  // A long path breaks over several lines where it can, instead of forcing the whole pane to grow
  // wider.
  v.indexingNextExtractedPathFld->setWordWrap(true);
  activity->addWidget(v.indexingNextExtractedPathFld);
  v.updateDate = Value(Tr("Last update"), page);
  v.nbFilesFld = Value(Tr("Items in the index"), page);
  v.indexSizeFld = Value(Tr("Index size"), page);
  form->addRow(Tr("Activity:"), activity);
  form->addRow(Tr("Last update:"), v.updateDate);
  form->addRow(Tr("Items:"), v.nbFilesFld);
  form->addRow(Tr("Index size:"), v.indexSizeFld);
  layout->addLayout(form);

  // What needs the index's settings sits in this one widget: the status refresh shows it once they
  // have arrived and hides it when the index stops. A control added here must have this widget as
  // its parent to follow along.
  v.configRunningView = new QWidget(page);
  auto* running = new QVBoxLayout(v.configRunningView);
  running->setContentsMargins(0, 0, 0, 0);
  auto* maintenance = new QHBoxLayout;
  v.updateBtn = Button(Tr("Update"), v.configRunningView, Tr("Update Index"));
  v.rebuildBtn = Button(Tr("Rebuild…"), v.configRunningView, Tr("Rebuild Index"));
  v.compactBtn = Button(Tr("Compact"), v.configRunningView, Tr("Compact Index"));
  maintenance->addWidget(v.updateBtn);
  maintenance->addWidget(v.rebuildBtn);
  maintenance->addWidget(v.compactBtn);
  maintenance->addStretch(1);
  running->addLayout(maintenance);
  v.storeContentsChk = Check(Tr("Store the document textual contents"), v.configRunningView);
  v.storeRawFilesChk = Check(Tr("Store a copy of the documents"), v.configRunningView);
  v.encryptDataChk = Check(Tr("Encrypt the index data"), v.configRunningView);
  running->addWidget(v.storeContentsChk);
  running->addWidget(v.storeRawFilesChk);
  running->addWidget(v.encryptDataChk);
  layout->addWidget(v.configRunningView);

  // The log buttons belong to the page and not to configRunningView, so hiding that view leaves
  // them in place.
  auto* logs = new QHBoxLayout;
  logs->addWidget(new QLabel(Tr("Logs:"), page));
  v.indexerLogBtn = Button(Tr("Indexer Log"), page);
  v.mainLogsBtn = Button(Tr("Main Logs"), page);
  v.allLogsBtn = Button(Tr("All Logs"), page);
  logs->addWidget(v.indexerLogBtn);
  logs->addWidget(v.mainLogsBtn);
  logs->addWidget(v.allLogsBtn);
  logs->addStretch(1);
  layout->addLayout(logs);
  // The stretch at the end takes the leftover height and keeps the rows together at the top; the
  // other built pages end the same way.
  layout->addStretch(1);
}

void BuildScheduleTab(SettingsCollectionView& v, QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  v.scheduleEveryChk = Check(Tr("Update the index automatically"), page);
  layout->addWidget(v.scheduleEveryChk);
  auto* row = new QHBoxLayout;
  // Indents the time row so that it reads as belonging to the check box above it.
  row->addSpacing(22);
  // The three popups get their entries from ScheduleEntries as titles with tags, so code that
  // reads a choice can go by the tag and not by the translated title or the row.
  v.scheduleDayPopup = TaggedPopup::make(page, Tr("When to update"), ScheduleEntries::days());
  v.scheduleHourPopup = TaggedPopup::make(page, Tr("Hour of the update"), ScheduleEntries::hours());
  v.scheduleMinutePopup = TaggedPopup::make(page, Tr("Minute of the update"), ScheduleEntries::minutes());
  row->addWidget(v.scheduleDayPopup);
  row->addWidget(new QLabel(Tr("at"), page));
  row->addWidget(v.scheduleHourPopup);
  row->addWidget(new QLabel(QStringLiteral(":"), page));
  row->addWidget(v.scheduleMinutePopup);
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(1);
}

// The page has two separate forms because the user table and the file-sharing check box stand
// between them at full width. Nothing here ties the fields to their check boxes; enabling them is
// left to the code that uses the view.
void BuildSharingTab(SettingsCollectionView& v, QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  v.sharingSharedChk = Check(Tr("Share this index with other computers"), page);
  layout->addWidget(v.sharingSharedChk);
  auto* form = new QFormLayout;
  v.sharingAnonymousPasswordFld = Field(Tr("Password for anonymous access"), page);
  // The typed password is shown as dots, as in the password field of the archive tab.
  v.sharingAnonymousPasswordFld->setEchoMode(QLineEdit::Password);
  form->addRow(Tr("Password for anonymous access:"), v.sharingAnonymousPasswordFld);
  layout->addLayout(form);
  layout->addWidget(new QLabel(Tr("Users of the server who may search this index:"), page));
  v.sharingUsersTable = new CheckTable(page);
  v.sharingUsersTable->setAccessibleName(Tr("Users"));
  // Capped so that a long list of users scrolls inside the table instead of pushing the shared
  // folder fields down.
  v.sharingUsersTable->setMaximumHeight(110);
  layout->addWidget(v.sharingUsersTable);
  v.sharingSharedFolderChk = Check(Tr("Let clients open the found files through file sharing"), page);
  layout->addWidget(v.sharingSharedFolderChk);
  auto* folderForm = new QFormLayout;
  auto* folderRow = new QHBoxLayout;
  v.sharingSharedFolderPathPath = PathControl(Tr("Shared folder"), page);
  v.sharingSharedFolderPathBtn = Button(Tr("Choose…"), page, Tr("Choose Shared Folder"));
  folderRow->addWidget(v.sharingSharedFolderPathPath, 1);
  folderRow->addWidget(v.sharingSharedFolderPathBtn);
  v.sharingSharedFolderNameFld = Field(Tr("Volume name"), page);
  v.sharingSharedFolderURLFld = Field(Tr("Auto-mount URL"), page);
  folderForm->addRow(Tr("Shared folder:"), folderRow);
  folderForm->addRow(Tr("Volume name:"), v.sharingSharedFolderNameFld);
  folderForm->addRow(Tr("Auto-mount URL:"), v.sharingSharedFolderURLFld);
  layout->addLayout(folderForm);
  layout->addStretch(1);
}

// The page is built from blocks that changeArchiveAction shows or hides: the description, the
// folder controls, the server fields with the script row, and the archive options. They are all
// created here whatever the action, so switching only changes visibility and typed values survive
// it.
void BuildArchiveTab(SettingsCollectionView& v, QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* top = new QFormLayout;
  // The AppleScript action has no counterpart here: no entry. The cloud-drive entry is
  // hidden: it is not offered, but an index whose settings hold it shows it.
  v.archiveActionPopup = TaggedPopup::make(page, Tr("Archive action"),
                                           {{Tr("None"), ArchiveActions::kNone},
                                            {Tr("Save into a web server folder"), ArchiveActions::kWebFolder},
                                            {Tr("Save into the Google Drive folder"), ArchiveActions::kCloudDrive},
                                            {Tr("FTP"), ArchiveActions::kFTP},
                                            {Tr("FTPS (implicit TLS)"), ArchiveActions::kFTPS},
                                            {Tr("FTP with TLS"), ArchiveActions::kFTPTLS},
                                            {Tr("SFTP"), ArchiveActions::kSFTP},
                                            {Tr("HTTP"), ArchiveActions::kHTTP},
                                            {Tr("HTTPS"), ArchiveActions::kHTTPS},
                                            {Tr("Shell script"), ArchiveActions::kScript}});
  // The row is looked up by its tag, so reordering the entries above does not hide the wrong one.
  // The cast is needed because setRowHidden belongs to QListView and not to the general item view
  // that a combo box returns.
  if (auto* list = qobject_cast<QListView*>(v.archiveActionPopup->view()))
    list->setRowHidden(v.archiveActionPopup->findData(ArchiveActions::kCloudDrive), true);
  top->addRow(Tr("After archiving:"), v.archiveActionPopup);
  layout->addLayout(top);
  // Starts empty: the text depends on the action and is set when one is chosen. Word wrap matters
  // because these texts run to several sentences.
  v.archiveDescription = new QLabel(page);
  v.archiveDescription->setWordWrap(true);
  layout->addWidget(v.archiveDescription);

  auto* folderForm = new QFormLayout;
  auto* folderRow = new QHBoxLayout;
  v.archiveFolderPath = PathControl(Tr("Archive folder"), page);
  v.archiveFolderBtn = Button(Tr("Choose…"), page, Tr("Choose Archive Folder"));
  folderRow->addWidget(v.archiveFolderPath, 1);
  folderRow->addWidget(v.archiveFolderBtn);
  folderForm->addRow(Tr("Archive folder:"), folderRow);
  layout->addLayout(folderForm);

  v.archiveFTPView = new QWidget(page);
  auto* ftp = new QFormLayout(v.archiveFTPView);
  // Without margins of their own the nested blocks line up with the rows around them; the script
  // row and the archive options below do the same.
  ftp->setContentsMargins(0, 0, 0, 0);
  // The script row lies inside the server view, so hiding that view hides the row too. For the
  // script action both must be shown, and then the server fields appear along with the script.
  v.archiveFTPScriptView = new QWidget(v.archiveFTPView);
  auto* scriptRow = new QHBoxLayout(v.archiveFTPScriptView);
  scriptRow->setContentsMargins(0, 0, 0, 0);
  scriptRow->addWidget(new QLabel(Tr("Upload script:"), v.archiveFTPScriptView));
  v.archiveFTPScriptPath = PathControl(Tr("Upload script"), v.archiveFTPScriptView);
  v.archiveFTPScriptBtn = Button(Tr("Choose…"), v.archiveFTPScriptView, Tr("Choose Upload Script"));
  v.archiveFTPNewScriptBtn = Button(Tr("New…"), v.archiveFTPScriptView, Tr("New Upload Script"));
  v.archiveFTPEditScriptBtn = Button(Tr("Edit…"), v.archiveFTPScriptView, Tr("Edit Upload Script"));
  v.archiveScriptLogBtn = Button(Tr("Show Log"), v.archiveFTPScriptView, Tr("Show Upload Script Log"));
  scriptRow->addWidget(v.archiveFTPScriptPath, 1);
  scriptRow->addWidget(v.archiveFTPScriptBtn);
  scriptRow->addWidget(v.archiveFTPNewScriptBtn);
  scriptRow->addWidget(v.archiveFTPEditScriptBtn);
  scriptRow->addWidget(v.archiveScriptLogBtn);
  ftp->addRow(v.archiveFTPScriptView);  // the script row hides with its own label
  v.archiveFTPServerFld = Field(Tr("Server"), v.archiveFTPView);
  v.archiveFTPUsernameFld = Field(Tr("User name"), v.archiveFTPView);
  v.archiveFTPPasswordFld = Field(Tr("Password"), v.archiveFTPView);
  v.archiveFTPPasswordFld->setEchoMode(QLineEdit::Password);
  v.archiveFTPPortFld = Field(Tr("Port"), v.archiveFTPView);
  v.archiveFTPPathFld = Field(Tr("Path on the server"), v.archiveFTPView);
  ftp->addRow(Tr("Server:"), v.archiveFTPServerFld);
  ftp->addRow(Tr("User name:"), v.archiveFTPUsernameFld);
  ftp->addRow(Tr("Password:"), v.archiveFTPPasswordFld);
  ftp->addRow(Tr("Port:"), v.archiveFTPPortFld);
  ftp->addRow(Tr("Path:"), v.archiveFTPPathFld);
  layout->addWidget(v.archiveFTPView);

  // Groups the two check boxes with the archive's state and its buttons, so that one call hides
  // them all when the action is none.
  v.archiveSyncView = new QWidget(page);
  auto* sync = new QVBoxLayout(v.archiveSyncView);
  sync->setContentsMargins(0, 0, 0, 0);
  v.archiveAfterManualBtn = Check(Tr("Archive after a manual update"), v.archiveSyncView);
  v.archiveAfterScheduledBtn = Check(Tr("Archive after a scheduled update"), v.archiveSyncView);
  sync->addWidget(v.archiveAfterManualBtn);
  sync->addWidget(v.archiveAfterScheduledBtn);
  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(new QLabel(Tr("Archive:"), v.archiveSyncView));
  v.archiveStatusFld = Value(Tr("Archive state"), v.archiveSyncView);
  statusRow->addWidget(v.archiveStatusFld, 1);
  v.archiveNowBtn = Button(Tr("Archive Now"), v.archiveSyncView);
  v.archiveStopBtn = Button(Tr("Stop Archiving"), v.archiveSyncView);
  statusRow->addWidget(v.archiveNowBtn);
  statusRow->addWidget(v.archiveStopBtn);
  sync->addLayout(statusRow);
  layout->addWidget(v.archiveSyncView);
  // The archives are for the companion mobile application: its presentation, one click away.
  v.archiveDiscoverSatchelBtn = Button(Tr("About Satchel…"), page);
  // The button sits outside the archive options and stays visible when no action is chosen. The
  // stretch keeps it at its natural width on the left.
  auto* satchelRow = new QHBoxLayout;
  satchelRow->addWidget(v.archiveDiscoverSatchelBtn);
  satchelRow->addStretch(1);
  layout->addLayout(satchelRow);
  layout->addStretch(1);
}
}  // namespace

// The returned widget has no parent, so the caller must put it into a window or delete it. The
// struct is returned by value, and its copies point to the same widgets.
SettingsCollectionView SettingsCollection() {
  SettingsCollectionView v;
  v.view = new QWidget;
  v.view->setObjectName("SettingsCollection");
  auto* layout = new QVBoxLayout(v.view);
  layout->setContentsMargins(16, 12, 16, 12);

  // Column 0 holds the labels, column 1 the values and column 2 the buttons. The name field and
  // the start check box span columns 1 and 2, as their rows have no button.
  auto* frame = new QGridLayout;
  frame->addWidget(new QLabel(Tr("Name:"), v.view), 0, 0);
  v.nameFld = Field(Tr("Index name"), v.view);
  frame->addWidget(v.nameFld, 0, 1, 1, 2);
  frame->addWidget(new QLabel(Tr("Location:"), v.view), 1, 0);
  v.locationPath = PathControl(Tr("Index location"), v.view);
  frame->addWidget(v.locationPath, 1, 1);
  v.changeLocationBtn = Button(Tr("Change…"), v.view, Tr("Change Location"));
  frame->addWidget(v.changeLocationBtn, 1, 2);
  frame->addWidget(new QLabel(Tr("Status:"), v.view), 2, 0);
  auto* statusRow = new QHBoxLayout;
  v.statusFld = Value(Tr("Index status"), v.view);
  v.fixSanityButton = Button(Tr("Details…"), v.view, Tr("Index Health Details"));
  v.configRunningProgress = new QProgressBar(v.view);
  v.configRunningProgress->setAccessibleName(Tr("Reading the index settings"));
  // A zero range shows a busy bar without an end, since the time until the settings arrive is
  // unknown. The status refresh shows it only while it waits for them.
  v.configRunningProgress->setRange(0, 0);
  v.configRunningProgress->setMaximumWidth(80);
  v.configRunningProgress->setTextVisible(false);
  statusRow->addWidget(v.statusFld, 1);
  statusRow->addWidget(v.fixSanityButton);
  statusRow->addWidget(v.configRunningProgress);
  frame->addLayout(statusRow, 2, 1);
  auto* startRow = new QHBoxLayout;
  // The title switches between "Start" and "Stop" with the run state, so the accessible name
  // covers both and need not change with it.
  v.startStopBtn = Button(Tr("Start"), v.view, Tr("Start or Stop Index"));
  v.startStopRebuildBtn = Button(Tr("Start and Rebuild…"), v.view, Tr("Start and Rebuild Index"));
  startRow->addWidget(v.startStopBtn);
  startRow->addWidget(v.startStopRebuildBtn);
  frame->addLayout(startRow, 2, 2);
  v.startAutoChk = Check(Tr("Start this index automatically"), v.view);
  frame->addWidget(v.startAutoChk, 3, 1, 1, 2);
  // Only the middle column grows with the window, so the path and the status get the extra width.
  frame->setColumnStretch(1, 1);
  layout->addLayout(frame);

  v.tabView = new QTabWidget(v.view);
  v.tabView->setAccessibleName(Tr("Index settings"));
  BuildStatusTab(v, Page(v.tabView, SettingsCollectionTabs::kStatus, Tr("Status")));
  QWidget* indexed = Page(v.tabView, SettingsCollectionTabs::kIndexedData, Tr("Indexed Data"));
  auto* indexedLayout = new QVBoxLayout(indexed);
  indexedLayout->setContentsMargins(0, 4, 0, 0);
  // An empty widget that reserves the place for the indexed locations; this function puts nothing
  // into it.
  v.locationsPlaceholder = new QWidget(indexed);
  indexedLayout->addWidget(v.locationsPlaceholder);
  BuildScheduleTab(v, Page(v.tabView, SettingsCollectionTabs::kSchedule, Tr("Schedule")));
  BuildSharingTab(v, Page(v.tabView, SettingsCollectionTabs::kSharing, Tr("Sharing")));
  BuildArchiveTab(v, Page(v.tabView, SettingsCollectionTabs::kArchive, Tr("Archive and Upload")));
  // The tabs take the height that is left, and the frame above keeps its own.
  layout->addWidget(v.tabView, 1);
  return v;
}
