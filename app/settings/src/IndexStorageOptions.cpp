/*
 * Runs the three check boxes that decide what an index stores: document texts, copies of the
 * documents, and encryption. showStored fills the boxes from the engine. A click goes the other
 * way: the user confirms, the setting is written, and the index is rebuilt or relaunched so that
 * it takes effect. The box has already flipped when its slot runs, so declining the first question
 * means setting it back. The write always comes before the rebuild, which would otherwise work
 * with the old setting.
 */
#include "settings/IndexStorageOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "IndexPaneContext.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/SettingsCollectionView.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Contents(const char* key) { return QCoreApplication::translate("Setting DocContents", key); }
QString RawFiles(const char* key) { return QCoreApplication::translate("Setting DocRawFiles", key); }
QString Encryption(const char* key) { return QCoreApplication::translate("Setting Encryption", key); }
QString Main(const char* key) { return LocalizableTr::tr(key); }

// Adds the stored size to a ticked box's title. The engine counts in KiB and the formatter takes
// bytes: 2048 KiB is passed on as 2,097,152.
QString WithSize(const QString& title, bool on, int64_t kib) {
  if (!on) return title;
  return TextFormat::fill(QStringLiteral("%@ (%@)"), {title, FileSizeFormatter::stringForFileSize(uint64_t(kib) * 1024)});
}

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
  // On Cancel the two output strings are left untouched, so the caller must look at them only
  // after true.
  if (sheet.exec() != QDialog::Accepted) return false;
  *password = passwordFld->text();
  *verify = verifyFld->text();
  return true;
}

// The sheet changeEncryptData opens, kept behind a pointer so that a test can answer in its place.
// It is shared by every instance.
IndexStorageOptions::PasswordPrompt sPasswordPrompt = &RunPasswordSheet;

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

// Keeps the two plain titles as they are before a size is added. Each refresh builds on these;
// building on the box's present text would add a second size at the next refresh.
IndexStorageOptions::IndexStorageOptions(const SettingsCollectionView& ui, const IndexPaneContext& context,
                                         QObject* parent)
    : QObject(parent),
      mUi(ui),
      mContext(context),
      mStoreContentsChkTitle(ui.storeContentsChk->text()),
      mStoreRawFilesChkTitle(ui.storeRawFilesChk->text()) {
  // Connected to clicked, which Qt emits for the user's clicks but not for setChecked. Refreshing
  // a box or setting it back therefore does not ask the question again.
  connect(mUi.storeContentsChk, &QCheckBox::clicked, this, &IndexStorageOptions::changeStoreContents);
  connect(mUi.storeRawFilesChk, &QCheckBox::clicked, this, &IndexStorageOptions::changeStoreRawFiles);
  connect(mUi.encryptDataChk, &QCheckBox::clicked, this, &IndexStorageOptions::changeEncryptData);
}

// The boxes depend on two separate arrivals: the store options on the collection's settings,
// encryption on the server's. Each part is refreshed only when its source is there, and otherwise
// keeps what it shows.
void IndexStorageOptions::showStored(const IndexHandles& h, const QVIndexingProgress& progress) {
  if (mContext.settingsReceived()) {
    const bool contents = QVCollectionSettingsGetStoreContents(h.infos.collection);
    const bool raw = QVCollectionSettingsGetStoreRawFiles(h.infos.collection);
    mUi.storeContentsChk->setChecked(contents);
    mUi.storeContentsChk->setText(WithSize(mStoreContentsChkTitle, contents, progress.storedContentsSizeKiB));
    mUi.storeRawFilesChk->setChecked(raw);
    mUi.storeRawFilesChk->setText(WithSize(mStoreRawFilesChkTitle, raw, progress.storedDocumentsSizeKiB));
  }
  if (h.server && h.serverReceived) {
    bool encrypted = false;
    QVServerSettingsGetEncryptionPassword(h.server, h.infos.indexNumber, &encrypted);
    mUi.encryptDataChk->setChecked(encrypted);
  }
}

// A null prompt brings the real password sheet back.
void IndexStorageOptions::setPasswordPromptForTesting(PasswordPrompt prompt) {
  sPasswordPrompt = prompt ? prompt : &RunPasswordSheet;
}


// Asks before a store option changes, in one of four wordings: texts or documents, ticked or
// unticked. Returns true only for the first button, the one that goes ahead.
bool IndexStorageOptions::askStoredChange(bool ticked, bool contents) {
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
  // The long explanation is handed over as the argument of a "%@" format, so its own characters
  // are not read as format marks.
  return ModernRunAlertPanel(title, QStringLiteral("%@"), first, Main("Cancel"), QString(), {details}) == 1;
}


// Handles a click on the box for stored texts. Before the collection's settings have arrived there
// is nothing to write to, so the click is ignored.
void IndexStorageOptions::changeStoreContents() {
  if (!mContext.settingsReceived()) return;
  QCheckBox* box = mUi.storeContentsChk;
  const bool ticked = box->isChecked();
  if (!askStoredChange(ticked, true)) {
    // The click had already changed the box; !ticked puts it back to the state before it.
    box->setChecked(!ticked);
    return;
  }
  // Looked up after the question, as the index may have changed or gone away while the panel was
  // open.
  const IndexHandles h = mContext.handles();
  try {
    QVCollectionSettingsSetStoreContents(h.infos.collection, ticked);
    // The pane's other edits are written too before the index restarts, so that it comes up with
    // them as well.
    mContext.applyEdits();
    if (ticked) QVRebuildIndex(h.source, 0);
    else QVRelaunchIndex(h.source);  // removing the texts does not need a rebuild
  } catch (const HierarchicalException&) {
    QApplication::beep();
  }
}


// The same steps as changeStoreContents, for the copies of the original documents: confirm, write,
// apply the pane's edits, then rebuild when ticked or just relaunch when unticked.
void IndexStorageOptions::changeStoreRawFiles() {
  if (!mContext.settingsReceived()) return;
  QCheckBox* box = mUi.storeRawFilesChk;
  const bool ticked = box->isChecked();
  if (!askStoredChange(ticked, false)) {
    box->setChecked(!ticked);
    return;
  }
  const IndexHandles h = mContext.handles();
  try {
    QVCollectionSettingsSetStoreRawFiles(h.infos.collection, ticked);
    mContext.applyEdits();
    if (ticked) QVRebuildIndex(h.source, 0);
    else QVRelaunchIndex(h.source);
  } catch (const HierarchicalException&) {
    QApplication::beep();
  }
}


// Both directions need a rebuild, so both ask first. Unlike the store options, the encryption
// setting lives in the server's settings, so this needs a known index and a server instead of the
// received collection settings.
void IndexStorageOptions::changeEncryptData() {
  const IndexHandles h = mContext.handles();
  if (!h.known || !h.server) return;
  QCheckBox* box = mUi.encryptDataChk;
  try {
    if (!box->isChecked()) {
      const int answer = ModernRunAlertPanel(Encryption("Do you wish to disable encryption of the index? "),
                                             Encryption("Note that this requires to rebuild the index. "),
                                             Encryption("Disable and Rebuild"), Main("Cancel"));
      if (answer != 1) {
        // Declined: the click had unticked the box, and the index is still encrypted.
        box->setChecked(true);
        return;
      }
      QVServerSettingsSetEncryptionPassword(h.server, h.infos.indexNumber, false, "");
      // Saved before the rebuild, so the changed setting is already stored when the index starts
      // over.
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
    // Opens the sheet again after each unusable answer, until the password is accepted or the user
    // cancels. "abc" with "abd" is refused and asked again; "abc" twice is stored and leaves the
    // loop. Nothing is written to the engine before both tests pass.
    for (;;) {
      QString password, verify;
      // Cancelled: the next refresh shows the stored state.
      if (!sPasswordPrompt(mContext.dialogParent(), &password, &verify)) return;
      // Tested before the comparison, since two empty fields would match each other.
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
