// SettingPaneCollection: the actions on the index: start and stop, update, rebuild,
// compaction, location, stored contents, encryption, the health warning, schedule.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "IndexPaneContext.h"
#include "LibraryFolderAdvice.h"
#include "ScheduleEntries.h"
#include "TaggedPopup.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/GenericPathControl.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsController.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Setting(const char* key) { return QCoreApplication::translate("Setting", key); }
QString Contents(const char* key) { return QCoreApplication::translate("Setting DocContents", key); }
QString RawFiles(const char* key) { return QCoreApplication::translate("Setting DocRawFiles", key); }
QString Encryption(const char* key) { return QCoreApplication::translate("Setting Encryption", key); }
QString Main(const char* key) { return LocalizableTr::tr(key); }

// The text extractor count a start or rebuild uses: 0, the indexer chooses.
int32_t PromptNumberOfExtractors() { return 0; }

// The encryption password sheet: two masked fields, emptied each time it opens.
bool RunPasswordSheet(QWidget* parent, QString* password, QString* verify) {
  QDialog sheet(parent);
  sheet.setWindowTitle(Encryption("Encryption Password"));
  auto* layout = new QVBoxLayout(&sheet);
  auto* form = new QFormLayout;
  auto* passwordFld = new QLineEdit(&sheet);
  passwordFld->setEchoMode(QLineEdit::Password);
  passwordFld->setAccessibleName(Encryption("Password"));
  auto* verifyFld = new QLineEdit(&sheet);
  verifyFld->setEchoMode(QLineEdit::Password);
  verifyFld->setAccessibleName(Encryption("Verify password"));
  form->addRow(Encryption("Password:"), passwordFld);
  form->addRow(Encryption("Verify:"), verifyFld);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(&sheet);
  buttons->addButton(Main("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(Main("Cancel"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
  layout->addWidget(buttons);
  if (sheet.exec() != QDialog::Accepted) return false;
  *password = passwordFld->text();
  *verify = verifyFld->text();
  return true;
}

SettingPaneCollection::PasswordPrompt sPasswordPrompt = &RunPasswordSheet;

const char* kContentsDetails =
    "Quorval Professional can store in the index a compressed copy of your document textual contents; this "
    "enables multiple features, including:\n\n- showing excerpts containing the searched words in the result "
    "list\n\n- displaying a plain text version of the found documents even when they are not currently "
    "accessible (offline external volume), or have been moved, renamed or deleted since the index was "
    "updated\n\n- “includes the exact string” queries (with optional sensitivity to case, accents or "
    "punctuation)\n\n- regular expression matching using the Quorval Query syntax\n\n- advanced filters applied "
    "on file contents (including regular expressions, or searching for one among several exact strings)\n\n"
    "However, this will almost double the size of the index file.";
const char* kRawFilesDetails =
    "Quorval Professional can store in the index a compressed copy of your original document files; this allows "
    "viewing the documents on an iPhone or iPad, when using Quorval Satchel Search. However, this will make the "
    "index file much larger, and will slow down indexing.";
}  // namespace

void SettingPaneCollection::setPasswordPromptForTesting(PasswordPrompt prompt) {
  sPasswordPrompt = prompt ? prompt : &RunPasswordSheet;
}

void SettingPaneCollection::startOrStopAndRebuild(bool rebuild) {
  IndexHandles h = mContext->handles();
  if (!h.known) return;
  const int32_t remembered = mRunningState;
  applyChanges(true);
  try {
    h = mContext->handles();
    const QString name = SearchCenterController::localizedSourceName(h.infos.name);
    switch (remembered) {
      case kQVRunStateNotRunning:
      case kQVRunStateFailed: {
        bool doRebuild = false;
        if (rebuild) {
          const int answer = ModernRunAlertPanel(Setting("Do you really want to rebuild the index?"), QString(),
                                                 Setting("Rebuild"), Setting("Start"), Main("Cancel"));
          const int32_t extractors = PromptNumberOfExtractors();
          if (answer == -1 || extractors < 0) return;
          QVLaunchSource(h.source, answer == 1, extractors, nullptr);
          break;
        }
        if (h.infos.runState == kQVRunStateFailed) {
          const int answer = ModernRunAlertPanel(
              TextFormat::fill(Setting("The “%@” index previously failed to start. Do you want to rebuild it?"), {name}),
              QString(), Setting("Start"), Setting("Rebuild"), Main("Cancel"));
          if (answer == -1) return;
          doRebuild = answer == 0;
        }
        QVLaunchSource(h.source, doRebuild, 0, nullptr);
        break;
      }
      case kQVRunStateRunning: QVQuitSource(h.source, 0, nullptr); break;
      default: QApplication::beep(); break;
    }
  } catch (const HierarchicalException&) {
    QApplication::beep();
  }
  updateStatus();
}

void SettingPaneCollection::updateIndex() {
  if (mUi.updateBtn->text() == Main("Cancel")) {
    cancelUpdate();
    return;
  }
  const IndexHandles h = mContext->handles();
  if (!h.known || !h.infos.collection) return;
  try {
    QVUpdateIndex(h.infos.collection);
  } catch (const HierarchicalException&) {
  }
}

void SettingPaneCollection::cancelUpdate() {
  const IndexHandles h = mContext->handles();
  if (!h.known || !h.infos.collection) return;
  try {
    QVAbortUpdateIndex(h.infos.collection);
  } catch (const HierarchicalException&) {
  }
}

void SettingPaneCollection::rebuildIndex() {
  if (ModernRunAlertPanel(Setting("Do you really want to rebuild the index?"), Setting("This can take a while."),
                          Setting("Rebuild"), Main("Cancel")) != 1)
    return;
  applyChanges(true);
  const int32_t extractors = PromptNumberOfExtractors();
  if (extractors < 0) return;
  const IndexHandles h = mContext->handles();
  try {
    if (h.known) QVRebuildIndex(h.source, extractors);
  } catch (const HierarchicalException&) {
    QApplication::beep();
  }
}

void SettingPaneCollection::compactIndex() {
  const IndexHandles h = mContext->handles();
  if (mMissingDiskSpaceForCompact < 1) {
    try {
      if (h.known && h.infos.collection) QVCompactIndex(h.infos.collection);
    } catch (const HierarchicalException&) {
    }
    return;
  }
  QString details = TextFormat::fill(
      Setting("Quorval is unable to complete compaction because it temporarily needs an additional %@ free space."),
      {FileSizeFormatter::stringForFileSize(uint64_t(mMissingDiskSpaceForCompact))});
  if (mIndexCompactSize >= 1)
    details = TextFormat::fill(QStringLiteral("%@\n%@"),
                               {details, TextFormat::fill(Setting("The temporary index data (%@) can only be reclaimed "
                                                                  "by completing compaction."),
                                                          {FileSizeFormatter::stringForFileSize(uint64_t(mIndexCompactSize))})});
  // The details are already filled: shown as they are.
  ModernRunAlertPanel(Setting("Your disk is almost full."), QStringLiteral("%@"), Main("Cancel"), QString(), QString(),
                      {details});
}

void SettingPaneCollection::changeLocation() {
  if (!mNameAndPathEditable) {
    const int answer = ModernRunAlertPanel(Setting("You can’t change the location of the index while it's running"),
                                           QString(), Main("OK"), Setting("Stop Index"));
    if (answer == 0) startStop();
    return;
  }
  const IndexHandles h = mContext->handles();
  if (mContext->remote()) return;  // a remote server's files are not reachable through the protocol
  QString start;
  try {
    if (h.server) start = QString::fromUtf8(QVServerSettingsGetQuorvalFolder(h.server));
  } catch (const HierarchicalException&) {
  }
  QFileDialog panel(mSubview, QCoreApplication::translate("Admin", "Choose"), start);
  panel.setOption(QFileDialog::DontUseNativeDialog);
  panel.setFileMode(QFileDialog::Directory);
  panel.setOption(QFileDialog::ShowDirsOnly);
  panel.setLabelText(QFileDialog::Accept, QCoreApplication::translate("Admin", "Choose"));
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
  const QString chosen = panel.selectedFiles().first();
  mContext->showPath(mUi.locationPath, chosen);
  mAdvice->warnIfNonLibraryIndexLocation(chosen);
}

bool SettingPaneCollection::askStoredChange(bool ticked, bool contents) {
  QString title, first;
  if (contents) {
    title = ticked ? Contents("Storing the document textual contents will rebuild the index")
                   : Contents("Do you want to remove the document textual contents from the index?");
    first = ticked ? Contents("Rebuild and Store Contents") : Contents("Remove Contents");
  } else {
    title = ticked ? RawFiles("Storing a copy of the documents will rebuild the index")
                   : RawFiles("Do you want to remove the copy of documents from the index?");
    first = ticked ? RawFiles("Rebuild and Store Documents") : RawFiles("Remove Documents");
  }
  const QString details = Contents(contents ? kContentsDetails : kRawFilesDetails);
  return ModernRunAlertPanel(title, QStringLiteral("%@"), first, Main("Cancel"), QString(), {details}) == 1;
}

void SettingPaneCollection::changeStoreContents() {
  if (!mContext->settingsReceived()) return;
  QCheckBox* box = mUi.storeContentsChk;
  const bool ticked = box->isChecked();
  if (!askStoredChange(ticked, true)) {
    box->setChecked(!ticked);
    return;
  }
  const IndexHandles h = mContext->handles();
  try {
    QVCollectionSettingsSetStoreContents(h.infos.collection, ticked);
    applyChanges(true);
    if (ticked) QVRebuildIndex(h.source, 0);
    else QVRelaunchIndex(h.source);  // removing the texts does not need a rebuild
  } catch (const HierarchicalException&) {
    QApplication::beep();
  }
}

void SettingPaneCollection::changeStoreRawFiles() {
  if (!mContext->settingsReceived()) return;
  QCheckBox* box = mUi.storeRawFilesChk;
  const bool ticked = box->isChecked();
  if (!askStoredChange(ticked, false)) {
    box->setChecked(!ticked);
    return;
  }
  const IndexHandles h = mContext->handles();
  try {
    QVCollectionSettingsSetStoreRawFiles(h.infos.collection, ticked);
    applyChanges(true);
    if (ticked) QVRebuildIndex(h.source, 0);
    else QVRelaunchIndex(h.source);
  } catch (const HierarchicalException&) {
    QApplication::beep();
  }
}

void SettingPaneCollection::changeEncryptData() {
  const IndexHandles h = mContext->handles();
  if (!h.known || !h.server) return;
  QCheckBox* box = mUi.encryptDataChk;
  try {
    if (!box->isChecked()) {
      const int answer = ModernRunAlertPanel(Encryption("Do you wish to disable encryption of the index? "),
                                             Encryption("Note that this requires to rebuild the index. "),
                                             Encryption("Disable and Rebuild"), Main("Cancel"));
      if (answer != 1) {
        box->setChecked(true);
        return;
      }
      QVServerSettingsSetEncryptionPassword(h.server, h.infos.indexNumber, false, "");
      QVSaveServerSettings(h.server);
      QVRebuildIndex(h.source, 0);
      return;
    }
    const int answer = ModernRunAlertPanel(
        Encryption("Do you wish to encrypt the index?"),
        Encryption("You will have to enter the encryption password when using the index on iOS with Quorval Satchel "
                   "Search.\n\nNote that this requires to rebuild the index. "),
        Encryption("Encrypt and Rebuild"), Main("Cancel"));
    if (answer != 1) {
      box->setChecked(false);
      return;
    }
    for (;;) {
      QString password, verify;
      if (!sPasswordPrompt(mSubview, &password, &verify)) return;  // the next refresh shows the stored state
      if (password.isEmpty()) {
        ModernRunAlertPanel(Encryption("Your password should not be empty."), QString(), Main("OK"));
        continue;
      }
      if (password != verify) {
        ModernRunAlertPanel(Encryption("Your password is not the same as the verify password."), QString(), Main("OK"));
        continue;
      }
      QVServerSettingsSetEncryptionPassword(h.server, h.infos.indexNumber, true, password.toUtf8().constData());
      QVSaveServerSettings(h.server);
      QVRebuildIndex(h.source, 0);
      return;
    }
  } catch (const HierarchicalException&) {
    QApplication::beep();
  }
}

void SettingPaneCollection::fixSanityWarning() {
  const QString title = mWordsTableSaturated ? Setting("Quorval has reached its internal limits. The index should be rebuilt.")
                                             : Setting("Quorval is nearing its internal limits");
  // The FAQ has no page to open here: the alert explains, with no "Read FAQ" button.
  ModernRunAlertPanel(title,
                      Setting("Please read our FAQ topic “Avoid large non-linguistic textual data” and then check for "
                              "Resource Hogs to resolve this situation."),
                      Main("OK"));
}

void SettingPaneCollection::scheduleClickEvery() {
  const bool on = mUi.scheduleEveryChk->isChecked();
  mUi.scheduleDayPopup->setEnabled(on);
  const bool atTime = on && ScheduleEntries::takesTimeOfDay(TaggedPopup::selectedTag(mUi.scheduleDayPopup));
  mUi.scheduleHourPopup->setEnabled(atTime);
  mUi.scheduleMinutePopup->setEnabled(atTime);
}
