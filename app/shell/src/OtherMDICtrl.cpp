/*
 * Runs a dialog of check boxes that choose which built-in extractors are preferred. run() shows
 * it: load() fills the boxes from the stored defaults, and save() writes them back only after OK.
 * Loading already changes the stores, because every key it reads is moved into the shared defaults
 * if the application's own domain or the other edition's domain holds it. Cancel therefore drops
 * the changes to the boxes, but not that move.
 */
#include "shell/OtherMDICtrl.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/ApplicationSetup.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("OtherMDImporters", english); }

constexpr const char* kOtherEditionDomain = "com.hvnsoft.QuorvalPro";
// The size limit the plain-text extractor gets when the box is turned on with no setting yet.
constexpr int64_t kPlainTextDefaultLimitMB = 10;

// The allowance goes one way: a real passes where an integer is asked for, but an integer does not
// pass for a real, and a bool must be stored as a bool.
bool OfKind(const CPropertyList& value, CPropertyList::Kind kind) {
  if (value.GetKind() == kind) return true;
  // A number may have been written as a whole number or as a real one.
  return kind == CPropertyList::Kind::kInteger && value.GetKind() == CPropertyList::Kind::kReal;
}

// A missing value and one that does not read as a bool both count as off.
bool BoolOf(const std::optional<CPropertyList>& value) { return value && value->AsBool().value_or(false); }

// The box starts without a parent. Adding it to the layout, which is already installed on the
// dialog, makes the dialog its owner.
QCheckBox* Box(const char* title, QVBoxLayout* layout) {
  auto* box = new QCheckBox(Tr(title));
  layout->addWidget(box);
  return box;
}

// A YES stored, or the key removed.
void SetOrRemove(UserDefaults& shared, const char* key, bool on) {
  // Off is stored as absence, which BoolOf() reads back as false, so a switch turned off looks the
  // same as one never set.
  if (on) shared.setBool(key, true);
  else shared.removeObjectForKey(key);
}
}  // namespace

void OtherMDICtrl::run() {
  OtherMDICtrl dialog;
  dialog.load();
  if (dialog.exec() == QDialog::Accepted) dialog.save();
}

// The application's own domain is asked first, then the other edition's. The first value found
// leaves its domain and replaces the one in the shared defaults; only when neither has the key is
// the shared value used.
std::optional<CPropertyList> OtherMDICtrl::mutableCopySharedUserDefaultObjectForKey(
    const QString& key, CPropertyList::Kind kind, const std::optional<CPropertyList>& defaultValue) {
  UserDefaults& shared = UserDefaults::sharedUserDefaults();
  UserDefaults otherEdition(kOtherEditionDomain);
  std::optional<CPropertyList> value;
  for (UserDefaults* domain : {&UserDefaults::standardUserDefaults(), &otherEdition}) {
    value = domain->objectForKey(key);
    if (!value) continue;
    domain->removeObjectForKey(key);
    shared.setObject(key, *value);
    break;
  }
  if (!value) value = shared.objectForKey(key);
  // The kind is checked after the move, so a value of the wrong kind has already reached the
  // shared defaults although the caller gets defaultValue.
  if (!value || !OfKind(*value, kind)) return defaultValue;
  return value;
}

OtherMDICtrl::OtherMDICtrl(QWidget* parent) : QDialog(parent) {
  setObjectName("OtherMDImporters");
  setWindowTitle(Tr("Extractor Options"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(Tr("Quorval Search reads most files with its own extractors. For these kinds of files, "
                              "use its own extractor before the system’s metadata:"));
  intro->setWordWrap(true);
  layout->addWidget(intro);
  mPreferAntiwordChk = Box("Word documents (Antiword)", layout);
  mPreferGumboChk = Box("Web pages (HTML extractor)", layout);
  mPreferMailCoreChk = Box("Mail messages (mail extractor)", layout);
  mPreferBuiltinTextChk = Box("Other text files, up to 10 MB (plain-text extractor)", layout);
  mPreferXpdfChk = Box("PDF documents (PDF extractor)", layout);
  // The list of the system's metadata importers is left out: Linux has no importer plug-ins
  // to choose from. The PDF extractor's raw text order has no switch here either: this
  // system's PDF extractor always reads the text in reading order.
  mNoteField = new QLabel(Tr("The choices apply to files indexed from now on: rebuild the index to apply them to "
                             "every file."));
  mNoteField->setWordWrap(true);
  layout->addWidget(mNoteField);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(LocalizableTr::tr("Cancel"), QDialogButtonBox::RejectRole);
  // As the default button, OK also answers the Return key.
  buttons->addButton(LocalizableTr::tr("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(460);
}

void OtherMDICtrl::load() {
  using Kind = CPropertyList::Kind;
  mDisabledImporters = mutableCopySharedUserDefaultObjectForKey("DisabledMDImporters", Kind::kArray);
  mPreferAntiwordChk->setChecked(BoolOf(mutableCopySharedUserDefaultObjectForKey("PreferAntiword", Kind::kBool)));
  mPreferGumboChk->setChecked(BoolOf(mutableCopySharedUserDefaultObjectForKey("PreferGumbo", Kind::kBool)));
  mPreferMailCoreChk->setChecked(BoolOf(mutableCopySharedUserDefaultObjectForKey("PreferMailCore", Kind::kBool)));
  // Two keys stand behind one box, and the presence of either one checks it, whatever its value.
  // Both are read before they are combined: calling the second inside the || would skip it, and
  // its move to the shared defaults, whenever the first is set.
  const bool limit = mutableCopySharedUserDefaultObjectForKey("PlainTextFileLimitMB", Kind::kInteger).has_value();
  const bool encodings =
      mutableCopySharedUserDefaultObjectForKey("PlainTextPreferredEncodings", Kind::kString).has_value();
  mPreferBuiltinTextChk->setChecked(limit || encodings);
  mPreferXpdfChk->setChecked(BoolOf(mutableCopySharedUserDefaultObjectForKey("PreferXpdf", Kind::kBool)));
}

void OtherMDICtrl::save() {
  UserDefaults& shared = UserDefaults::sharedUserDefaults();
  // No importer can be turned on or off here: the list read stays, and an empty one goes.
  const CPropertyList::Array* disabled = mDisabledImporters ? mDisabledImporters->AsArray() : nullptr;
  // The list is written back just as load() read it, since no box changes it.
  if (disabled && !disabled->empty()) shared.setObject("DisabledMDImporters", *mDisabledImporters);
  else shared.removeObjectForKey("DisabledMDImporters");
  SetOrRemove(shared, "PreferAntiword", mPreferAntiwordChk->isChecked());
  SetOrRemove(shared, "PreferGumbo", mPreferGumboChk->isChecked());
  SetOrRemove(shared, "PreferMailCore", mPreferMailCoreChk->isChecked());
  // Turning the box off removes both keys. Leaving it on keeps what is there: a stored limit of 25
  // stays 25, and a stored encodings entry alone is enough. The default of 10 is written only when
  // neither key exists.
  if (!mPreferBuiltinTextChk->isChecked()) {
    shared.removeObjectForKey("PlainTextFileLimitMB");
    shared.removeObjectForKey("PlainTextPreferredEncodings");
  } else if (!shared.objectForKey("PlainTextFileLimitMB") && !shared.objectForKey("PlainTextPreferredEncodings")) {
    shared.setInteger("PlainTextFileLimitMB", kPlainTextDefaultLimitMB);
  }
  SetOrRemove(shared, "PreferXpdf", mPreferXpdfChk->isChecked());
  // save() changes neither of these two domains itself; what they can have to write out are the
  // keys load() removed.
  UserDefaults::standardUserDefaults().synchronize();
  UserDefaults(kOtherEditionDomain).synchronize();
}
