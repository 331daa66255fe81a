/*
 * Maintains the catalogue of metadata attributes and the dialog in which the user picks the active
 * ones. The catalogue merges a fixed schema with custom attributes kept in the user defaults; the
 * merged result is cached and must be dropped whenever the custom set changes. The dialog works on
 * mEditedCopy, a copy of the caller's active list: ticking changes the copy, OK writes it back and
 * saves it, and Cancel discards it. The filter produces mFiltered, whose positions match the table
 * rows, and the table is rebuilt from it.
 */
#include "search/SpotlightAttributesManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "toolkit/UserDefaults.h"

namespace {
using SA = SpotlightAttributesManager;
constexpr const char* kCustomKey = "customSpotlightAttributes";
constexpr const char* kShowKeysKey = "ShowSpotlightAttributesKey";
constexpr const char* kAnyFile = "application/octet-stream";

// The metadata schema of this platform: what the file-system layer and the extractors fill,
// and for which content types ("application/octet-stream": every file; "image/": a media
// type).
struct SchemaAttribute {
  const char* key;
  const char* name;
  const char* description;
  int type;
  const char* types;  // content types, separated by spaces
};
constexpr const char* kDocuments =
    "text/plain application/pdf application/msword application/vnd.openxmlformats-officedocument.wordprocessingml.document "
    "application/vnd.oasis.opendocument.text application/rtf text/html message/rfc822 application/epub+zip";
// The last column is read by TypeListHolds(), where an entry ending in a slash stands for a whole
// media type. Attributes without display texts stay hidden unless keys are shown.
const SchemaAttribute sSchema[] = {
    {"kMDItemFSName", "File name", "Name of the file", SA::kStringType, kAnyFile},
    {"kMDItemDisplayName", "Display name", "Name of the item as displayed", SA::kStringType, kAnyFile},
    {"kMDItemFSSize", "File size", "Size of the file in bytes", SA::kNumberType, kAnyFile},
    {"kMDItemLogicalSize", "Logical size", "Logical size of the item in bytes", SA::kNumberType, kAnyFile},
    {"kMDItemContentType", "Content type", "Type identifier of the item's content", SA::kStringType, kAnyFile},
    {"kMDItemContentTypeTree", "Content type tree", "Types the item's content conforms to", SA::kStringType, kAnyFile},
    {"kMDItemKind", "Kind", "Description of the kind of item", SA::kStringType, kAnyFile},
    {"kMDItemFSCreationDate", "File creation date", "Date the file was created", SA::kDateType, kAnyFile},
    {"kMDItemContentCreationDate", "Content created", "Date the content was created", SA::kDateType, kAnyFile},
    {"kMDItemFSContentChangeDate", "File modification date", "Date the file was last modified", SA::kDateType, kAnyFile},
    {"kMDItemContentModificationDate", "Content modified", "Date the content was last modified", SA::kDateType, kAnyFile},
    {"kMDItemAttributeChangeDate", "Attribute change date", "Date an attribute of the item last changed", SA::kDateType, kAnyFile},
    {"kMDItemFSInvisible", "File invisible", "Whether the file is invisible", SA::kBooleanType, kAnyFile},
    {"kMDItemFSLabel", "Label", "Colour label of the file", SA::kNumberType, kAnyFile},
    {"kMDItemUserTags", "Tags", "Tags of the item", SA::kStringType, kAnyFile},
    {"kMDItemFinderComment", "Comment", "Comment of the item", SA::kStringType, kAnyFile},
    {"kMDItemWhereFroms", "Where from", "Where the item was obtained from", SA::kStringType, kAnyFile},
    {"kMDItemTitle", "Title", "Title of the item", SA::kStringType, kDocuments},
    {"kMDItemAuthors", "Authors", "Authors of the item", SA::kStringType, kDocuments},
    {"kMDItemKeywords", "Keywords", "Keywords of the item", SA::kStringType, kDocuments},
    {"kMDItemDescription", "Description", "Description of the item", SA::kStringType, kDocuments},
    {"kMDItemCopyright", "Copyright", "Copyright of the item", SA::kStringType, kDocuments},
    {"kMDItemVersion", "Version", "Version of the item", SA::kStringType, kDocuments},
    {"kMDItemNumberOfPages", "Pages", "Number of pages of the document", SA::kNumberType,
     "application/pdf application/msword application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"kMDItemTextContent", "Text content", "Text content of the item", SA::kStringType, kDocuments},
    {"kMDItemDueDate", "Due date", "Date the item is due", SA::kDateType, "text/calendar"},
    {"kMDItemPixelWidth", "Pixel width", "Width of the image in pixels", SA::kNumberType, "image/ video/"},
    {"kMDItemPixelHeight", "Pixel height", "Height of the image in pixels", SA::kNumberType, "image/ video/"},
    {"kMDItemAcquisitionMake", "Device make", "Maker of the device that took the picture", SA::kStringType, "image/"},
    {"kMDItemAcquisitionModel", "Device model", "Model of the device that took the picture", SA::kStringType, "image/"},
    {"kMDItemAlbum", "Album", "Album of the recording", SA::kStringType, "audio/"},
    {"kMDItemMusicalGenre", "Genre", "Musical genre of the recording", SA::kStringType, "audio/"},
    {"kMDItemRecordingYear", "Recording year", "Year the recording was made", SA::kNumberType, "audio/"},
    {"kMDItemDurationSeconds", "Duration", "Duration in seconds", SA::kNumberType, "audio/ video/"},
    {"kMDItemKeyphraseLabels", "", "", SA::kStringType, kDocuments},  // no display texts in the schema
};

QString TrAdditions(const char* english) { return QCoreApplication::translate("MDImporterAdditions", english); }
QString TrPanel(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// Affects only the default custom set. As soon as a custom dictionary is stored, that dictionary
// is used and this flag no longer alters the set.
bool sDeclareAestheticScore = true;

// Built once on first use, so the translated texts are those of the language active at that
// moment.
SpotlightAttributeCatalogue& AllAttributes() {
  static SpotlightAttributeCatalogue sAll = [] {
    SpotlightAttributeCatalogue all;
    for (const SchemaAttribute& a : sSchema)
      all.insert(a.key, {QString::fromUtf8(a.name), QString::fromUtf8(a.description), a.type});
    // Keys the schema lacks.
    all.insert("kMDItemDownloadedDate", {TrAdditions("Downloaded date"), TrAdditions("Date when the item was downloaded"), SA::kDateType});
    all.insert("kMDItemStartDate", {TrAdditions("Start date"), TrAdditions("Start date of the item"), SA::kDateType});
    all.insert("kMDItemEndDate", {TrAdditions("End date"), TrAdditions("End date of the item"), SA::kDateType});
    all.insert("kMDItemTextContentLength",
               {TrAdditions("Text content length"), TrAdditions("Length of text content of this item"), SA::kNumberType});
    // Taken out of the catalogue but still present in the schema table, so an extension lookup can
    // return this key; filteredAttributes() drops it because the catalogue lacks it.
    all.remove("kMDItemTextContent");
    return all;
  }();
  return sAll;
}

SpotlightAttributeCatalogue RegisteredCustomAttributes() {
  SpotlightAttributeCatalogue custom;
  if (sDeclareAestheticScore)
    custom.insert("kMDItemAestheticScore",
                  {TrPanel("Aesthetic score"), TrPanel("Aesthetic score given by the system"), SA::kNumberType});
  return custom;
}

SpotlightAttributeCatalogue ReadCustomAttributes() {
  const auto stored = UserDefaults::standardUserDefaults().dictionaryForKey(kCustomKey);
  // A stored dictionary replaces the registered defaults entirely, even when it is empty; the two
  // are never merged.
  if (!stored) return RegisteredCustomAttributes();
  SpotlightAttributeCatalogue custom;
  for (const auto& [key, value] : *stored) {
    const CPropertyList::Dictionary* entry = value.AsDictionary();
    // Entries that are not dictionaries are skipped, so one malformed entry does not lose the
    // others.
    if (!entry) continue;
    SpotlightAttribute a;
    // Yields a null string when the field is missing or is not a string, which leaves the
    // attribute without that text.
    auto text = [entry](const char* field) {
      auto it = entry->find(field);
      const std::string* s = it == entry->end() ? nullptr : it->second.AsString();
      return s ? QString::fromStdString(*s) : QString();
    };
    a.name = text("name");
    a.description = text("description");
    auto type = entry->find("type");
    // A stored type that is not an integer becomes 0; a missing one keeps the default of
    // SpotlightAttribute.
    if (type != entry->end()) a.type = int(type->second.AsInteger().value_or(0));
    custom.insert(QString::fromStdString(key), a);
  }
  return custom;
}

// The defaults are read once, at first use. From then on this map is the working state, and
// whoever changes it has to save it and reset the merged cache.
SpotlightAttributeCatalogue& CustomAttributes() {
  static SpotlightAttributeCatalogue sCustom = ReadCustomAttributes();
  return sCustom;
}

// An empty optional means "rebuild on next access". Forgetting to reset it after a change would
// leave the dialog and the name lookups on old data.
std::optional<SpotlightAttributeCatalogue>& MergedAttributes() {
  static std::optional<SpotlightAttributeCatalogue> sMerged;
  return sMerged;
}

// Writes the whole map under the field names that ReadCustomAttributes() reads. That includes
// registered defaults such as the aesthetic score, which become stored attributes after the first
// save.
void SaveCustomAttributes() {
  CPropertyList::Dictionary stored;
  for (auto it = CustomAttributes().cbegin(); it != CustomAttributes().cend(); ++it) {
    CPropertyList::Dictionary entry;
    entry["name"] = CPropertyList::String(it->name.toStdString());
    entry["description"] = CPropertyList::String(it->description.toStdString());
    entry["type"] = CPropertyList::Integer(it->type);
    stored[it.key().toStdString()] = CPropertyList::MakeDictionary(std::move(entry));
  }
  UserDefaults::standardUserDefaults().setObject(kCustomKey, CPropertyList::MakeDictionary(std::move(stored)));
}

// Containment that ignores case and diacritics.
QString Folded(const QString& text) {
  QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  return out.toCaseFolded();
}

// An entry matches exactly or, when it ends in a slash, as a prefix: "image/png" matches the list
// "image/ video/", while "application/pdf" matches only when it is spelled out.
bool TypeListHolds(const char* types, const QString& type) {
  for (const QString& t : QString::fromLatin1(types).split(' ', Qt::SkipEmptyParts)) {
    if (t == type) return true;
    if (t.endsWith('/') && type.startsWith(t)) return true;
  }
  return false;
}
}  // namespace

// Custom attributes are inserted last, so they override a built-in one with the same key. The
// returned reference points into the cache and must not be held across a call that declares or
// resets attributes.
const SpotlightAttributeCatalogue& SpotlightAttributesManager::GetAllSpotlightAttributes() {
  std::optional<SpotlightAttributeCatalogue>& merged = MergedAttributes();
  if (!merged) {
    merged = AllAttributes();
    for (auto it = CustomAttributes().cbegin(); it != CustomAttributes().cend(); ++it) merged->insert(it.key(), *it);
  }
  return *merged;
}

// An unknown key yields a default-constructed attribute and thus an empty name. The description
// and type lookups behave the same way.
QString SpotlightAttributesManager::GetDisplayNameForSpotlightAttribute(const QString& key) {
  return GetAllSpotlightAttributes().value(key).name;
}
QString SpotlightAttributesManager::GetDescriptionForSpotlightAttribute(const QString& key) {
  return GetAllSpotlightAttributes().value(key).description;
}
int SpotlightAttributesManager::GetTypeIDForSpotlightAttribute(const QString& key) {
  return GetAllSpotlightAttributes().value(key).type;
}

// Appends to the given list without clearing it and without adding duplicates. Keys come in order
// from the type itself through its ancestors to those valid for every file, so for "image/png" the
// image attributes precede general ones such as the file size.
void SpotlightAttributesManager::CollectSpotlightAttributesForUTI(const QString& type, QStringList* keys) {
  static const QMimeDatabase sMimeDatabase;
  const QMimeType mime = sMimeDatabase.mimeTypeForName(type);
  QStringList types{type};
  if (mime.isValid()) types += mime.allAncestors();  // what the type conforms to
  // The every-file type is added by hand when it is not among the ancestors; without it, the
  // general attributes would be missing.
  if (!types.contains(kAnyFile)) types << kAnyFile;
  for (const QString& t : types)
    for (const SchemaAttribute& a : sSchema)
      if (TypeListHolds(a.types, t) && !keys->contains(a.key)) keys->append(a.key);
}

SpotlightAttributeCatalogue SpotlightAttributesManager::GetSpotlightAttributesForFilenameExtension(
    const QString& extension, bool filterEmptyName) {
  SpotlightAttributeCatalogue found;
  if (extension.isEmpty()) return found;
  static const QMimeDatabase sMimeDatabase;
  // Only the made-up name "x.<extension>" is examined, so no such file has to exist. An
  // unrecognized extension gives the default type, and the result is then empty.
  const QMimeType mime = sMimeDatabase.mimeTypeForFile("x." + extension, QMimeDatabase::MatchExtension);
  if (!mime.isValid() || mime.isDefault()) return found;  // no type for this extension
  QStringList keys;
  CollectSpotlightAttributesForUTI(mime.name(), &keys);
  // These mail keys have no row in the schema table, so they carry no texts in the loop below.
  // They survive only when filterEmptyName is false.
  if (extension.compare("emlx", Qt::CaseInsensitive) == 0) {
    for (const char* key : {"com_apple_mail_attachmentNames", "com_apple_mail_attachmentTypes",
                            "com_apple_mail_attachmentSpecificTypes", "com_apple_mail_attachmentKinds",
                            "com_apple_mail_dateReceived", "com_apple_mail_dateLastViewed", "com_apple_mail_read",
                            "com_apple_mail_flagColor", "com_apple_mail_flagged", "com_apple_mail_repliedTo",
                            "com_apple_mail_priority", "com_apple_mail_messageID", "kMDItemEmailConversationID"})
      if (!keys.contains(key)) keys << key;
  }
  for (const QString& key : keys) {
    SpotlightAttribute a;
    // Texts come from the schema table rather than the merged catalogue, so custom names have no
    // influence here; filteredAttributes() looks them up again in the catalogue.
    for (const SchemaAttribute& s : sSchema)
      if (key == QLatin1String(s.key)) a = {QString::fromUtf8(s.name), QString::fromUtf8(s.description), s.type};
    // A missing description is enough to drop a key here, whereas filteredAttributes() tests only
    // the name.
    if (filterEmptyName && (a.name.isEmpty() || a.description.isEmpty())) continue;
    found.insert(key, a);
  }
  return found;
}

bool SpotlightAttributesManager::declareAestheticScore() { return sDeclareAestheticScore; }
// Does nothing when the value stays the same, so the cache survives repeated calls.
void SpotlightAttributesManager::setDeclareAestheticScore(bool declare) {
  if (declare == sDeclareAestheticScore) return;
  sDeclareAestheticScore = declare;
  // The custom set is rebuilt only while nothing is stored; otherwise attributes the user declared
  // would be lost from memory.
  if (!UserDefaults::standardUserDefaults().objectForKey(kCustomKey)) CustomAttributes() = RegisteredCustomAttributes();
  MergedAttributes().reset();
}

// Replaces an existing custom attribute with the same key and saves at once. An empty key is
// ignored.
void SpotlightAttributesManager::declareAttribute(const QString& key, const SpotlightAttribute& attribute) {
  if (key.isEmpty()) return;
  CustomAttributes().insert(key, attribute);
  SaveCustomAttributes();
  MergedAttributes().reset();
}

// Removes the stored dictionary instead of saving an empty one, because an empty stored dictionary
// would suppress the registered defaults at the next start.
void SpotlightAttributesManager::resetDeclaredAttributes() {
  UserDefaults::standardUserDefaults().removeObjectForKey(kCustomKey);
  CustomAttributes() = RegisteredCustomAttributes();
  MergedAttributes().reset();
}

// An empty result tells the caller to leave the attribute out: it has no name, and keys are not to
// be shown in its place.
QString SpotlightAttributesManager::titleForKey(const QString& key, bool showKeys) {
  const QString name = GetDisplayNameForSpotlightAttribute(key);
  if (!name.isEmpty()) return name;
  return showKeys ? key : QString();
}

QString SpotlightAttributesManager::typeLabel(int type) {
  switch (type) {
    case kDateType: return TrPanel("Date");
    case kNumberType: return TrPanel("Number");
    case kStringType: return TrPanel("String");
    case kBooleanType: return TrPanel("Boolean");
  }
  return TrPanel("?");
}

// The active list belongs to the caller and is kept by pointer. It has to outlive this object,
// since OK writes the new selection straight into it.
SpotlightAttributesManager::SpotlightAttributesManager(QStringList* activeSpotlightAttributes, QObject* parent)
    : QObject(parent), mActive(activeSpotlightAttributes) {}

void SpotlightAttributesManager::updateSpotlightAttributePopup(QComboBox* menu, const QString& key) {
  if (!menu) return;
  // A null key means "keep the last selection"; an empty but non-null key replaces the remembered
  // one.
  if (!key.isNull()) mSpotlightPopupLastRepresentedObject = key;
  while (menu->count() > 2) menu->removeItem(0);
  // The loop above strips entries from the front until two remain, so the menu's last two items
  // are permanent. With three attributes plus those two, three removals leave the tail intact, and
  // the new attributes are inserted ahead of it.
  const bool showKeys = UserDefaults::standardUserDefaults().boolForKey(kShowKeysKey);
  int inserted = 0;
  for (const QString& active : *mActive) {
    const QString title = titleForKey(active, showKeys);
    // Attributes without a title are skipped, which is why inserted, and not the length of the
    // active list, counts the attribute entries.
    if (title.isEmpty()) continue;
    menu->insertItem(inserted++, title, active);
  }
  const int chosen = menu->findData(mSpotlightPopupLastRepresentedObject);
  // A match counts only among the inserted attributes, never in the two fixed items. Otherwise the
  // first entry is selected, which is the first fixed item when no attribute could be shown.
  menu->setCurrentIndex(chosen >= 0 && chosen < inserted ? chosen : 0);
}

QString SpotlightAttributesManager::getSelectedAttributeInPopup(const QComboBox* menu) const {
  return menu ? menu->currentData().toString() : QString();
}

std::vector<std::pair<QString, SpotlightAttribute>> SpotlightAttributesManager::filteredAttributes(const QString& text,
                                                                                                   bool showKeys) {
  const SpotlightAttributeCatalogue& all = GetAllSpotlightAttributes();
  QStringList candidates;
  // Each word is first tried as a filename extension and the results are combined, so "pdf png"
  // lists the attributes of both types.
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    const SpotlightAttributeCatalogue found = GetSpotlightAttributesForFilenameExtension(word, !showKeys);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
      if (!candidates.contains(it.key())) candidates << it.key();
  }
  // As soon as one word is a known extension, the text no longer filters by name. "pdf" therefore
  // lists what PDF files offer, whereas a text that is no extension is searched for in the names
  // and descriptions of the whole catalogue.
  const bool textFilters = candidates.isEmpty();
  if (textFilters) candidates = all.keys();
  const QString needle = Folded(text.trimmed());
  std::vector<std::pair<QString, SpotlightAttribute>> rows;
  for (const QString& key : candidates) {
    auto it = all.constFind(key);
    // Drops keys that an extension lookup returned but the catalogue does not hold, such as mail
    // keys nobody has declared.
    if (it == all.constEnd()) continue;
    if (!showKeys && it->name.isEmpty()) continue;
    // The whole trimmed text must occur in one field; its words are not searched separately. Keys
    // take part only while they are visible, so a row never matches for a reason the user cannot
    // see.
    if (textFilters && !needle.isEmpty() && !Folded(it->name).contains(needle) &&
        !Folded(it->description).contains(needle) && !(showKeys && Folded(key).contains(needle)))
      continue;
    rows.emplace_back(key, *it);
  }
  // Rows without a name go last, the others are sorted by name without regard to case. The key
  // breaks ties between equal names, which keeps the order stable from one filter run to the next.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (a.second.name.isEmpty() != b.second.name.isEmpty()) return !a.second.name.isEmpty();
    const int byName = a.second.name.compare(b.second.name, Qt::CaseInsensitive);
    if (byName != 0) return byName < 0;
    return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
  });
  return rows;
}

void SpotlightAttributesManager::manageSpotlightAttributesSheetFromWindow(QWidget* parent) {
  // Widgets and connections are created on the first call only; later calls reuse them and refresh
  // the contents below. The parent passed in therefore counts only the first time.
  if (!mSheet) {
    mSheet = new QDialog(parent);
    mSheet->setObjectName("SpotlightAttributesManager");
    mSheet->setWindowTitle(TrPanel("Metadata Attributes"));
    mSearchField = new QLineEdit(mSheet);
    mSearchField->setObjectName("spotlightAttributesSearchField");
    mSearchField->setPlaceholderText(TrPanel("Name, description or file extensions"));
    connect(mSearchField, &QLineEdit::textChanged, this, &SpotlightAttributesManager::spotlightAttributesFilter);
    mFileTypeMenu = new QComboBox(mSheet);
    mFileTypeMenu->setObjectName("spotlightAttributesFileTypes");
    mShowKeys = new QCheckBox(TrPanel("Show attribute keys"), mSheet);
    mShowKeys->setObjectName("spotlightAttributesShowKeys");
    // Saves the choice, shows or hides the key column and filters again, because key visibility
    // also decides which rows are listed and what the text is compared with.
    connect(mShowKeys, &QCheckBox::toggled, this, [this](bool on) {
      UserDefaults::standardUserDefaults().setBool(kShowKeysKey, on);
      mTable->setColumnHidden(2, !on);
      spotlightAttributesFilter();
    });
    mTable = new QTableWidget(0, 5, mSheet);
    mTable->setObjectName("spotlightAttributesTable");
    mTable->setHorizontalHeaderLabels({TrPanel("Menu"), TrPanel("Name"), TrPanel("Key"), TrPanel("Type"), TrPanel("Description")});
    mTable->verticalHeader()->hide();
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->horizontalHeader()->setStretchLastSection(true);
    mTable->setWordWrap(false);
    mTable->verticalHeader()->setDefaultSectionSize(mTable->fontMetrics().height() + 6);
    for (const auto& [column, width] : {std::pair{0, 48}, {1, 190}, {2, 190}, {3, 70}}) mTable->setColumnWidth(column, width);
    connect(mTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
      // Column 0 carries the checkbox and the key in its UserRole data; changes in other columns
      // do not concern the selection.
      if (item->column() != 0) return;
      setKeyActiveInEditedCopy(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
      // Clears a single selection because OK treats one selected row as chosen and activates it.
      // Without this, unticking a selected row and pressing OK would tick it again.
      if (mTable->selectionModel()->selectedRows().size() == 1) mTable->clearSelection();
    });
    // A double click confirms the dialog with the clicked row as the chosen attribute.
    connect(mTable, &QTableWidget::cellDoubleClicked, this, &SpotlightAttributesManager::spotlightAttributesOK);
    // The shortcut is limited to the table's own focus, so spaces can still be typed in the search
    // field.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), mTable, nullptr, nullptr, Qt::WidgetShortcut);
    connect(space, &QShortcut::activated, this, &SpotlightAttributesManager::toggleSelectedRows);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, mSheet);
    QPushButton* add = buttons->addButton(TrPanel("Add Attribute…"), QDialogButtonBox::ActionRole);
    add->setObjectName("spotlightAttributesAdd");
    connect(add, &QPushButton::clicked, this, &SpotlightAttributesManager::addAttribute);
    connect(buttons, &QDialogButtonBox::accepted, this, &SpotlightAttributesManager::spotlightAttributesOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &SpotlightAttributesManager::spotlightAttributesCancel);
    auto* layout = new QVBoxLayout(mSheet);
    auto* top = new QHBoxLayout;
    top->addWidget(mSearchField, 1);
    top->addWidget(mFileTypeMenu);
    layout->addLayout(top);
    layout->addWidget(mTable, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mShowKeys);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    mSheet->resize(640, 420);
    // activated fires on the user's choice and not when the menu is refilled by code. Setting the
    // text triggers textChanged and with it the filter.
    connect(mFileTypeMenu, qOverload<int>(&QComboBox::activated), this, [this](int index) {
      const int kind = mFileTypeMenu->itemData(index).toInt();
      // The item data is an index into mFileKinds: a kind with the extensions jpg and png puts
      // "jpg png" in the field. The first two items carry -1 and -2, fail the range test and clear
      // the field, which lists everything.
      mSearchField->setText(kind >= 0 && size_t(kind) < mFileKinds.size() ? mFileKinds[size_t(kind)].filenameExtensions.join(' ')
                                                                           : QString());
    });
  }
  // The file-type menu: its first two items, then one per item type.
  mFileTypeMenu->clear();
  mFileTypeMenu->addItem(TrPanel("File types"), -1);
  mFileTypeMenu->addItem(TrPanel("All"), -2);
  for (size_t i = 0; i < mFileKinds.size(); ++i) mFileTypeMenu->addItem(mFileKinds[i].fileKind, int(i));
  mFileTypeMenu->setVisible(!mFileKinds.empty());
  // Must come before setChecked() below, whose toggled handler may rebuild the table and reads the
  // ticks from this copy.
  mEditedCopy = *mActive;
  const bool showKeys = UserDefaults::standardUserDefaults().boolForKey(kShowKeysKey);
  mShowKeys->setChecked(showKeys);
  mTable->setColumnHidden(2, !showKeys);
  // Needed even after setChecked(), since toggled is not emitted when the box already had that
  // state.
  spotlightAttributesFilter();
  mSheet->setWindowModality(Qt::WindowModal);
  mSheet->show();
}

void SpotlightAttributesManager::spotlightAttributesFilter() {
  if (!mSheet) return;
  mFiltered = filteredAttributes(mSearchField->text(), mShowKeys->isChecked());
  reloadTable();
}

void SpotlightAttributesManager::reloadTable() {
  // Filling the table would otherwise emit itemChanged for the check items and run the handler
  // that edits mEditedCopy, reordering the active list without any user action.
  const QSignalBlocker block(mTable);
  mTable->setRowCount(int(mFiltered.size()));
  for (int row = 0; row < int(mFiltered.size()); ++row) {
    const auto& [key, a] = mFiltered[size_t(row)];
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    check->setCheckState(mEditedCopy.contains(key) ? Qt::Checked : Qt::Unchecked);
    // The key travels with the checkbox item, so the handlers can identify the attribute without
    // consulting the row order.
    check->setData(Qt::UserRole, key);
    mTable->setItem(row, 0, check);
    // In column order from 1: table column 1 reads texts[0], the name, and column 4 reads
    // texts[3], the description.
    const QString texts[] = {a.name, key, typeLabel(a.type), a.description};
    for (int column = 1; column < 5; ++column) {
      auto* item = new QTableWidgetItem(texts[column - 1]);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      mTable->setItem(row, column, item);
    }
  }
}

void SpotlightAttributesManager::setKeyActiveInEditedCopy(const QString& key, bool active) {
  if (key.isEmpty()) return;
  // Removing before prepending prevents duplicates and moves the key to the front: activating B in
  // [A, B] gives [B, A], and deactivating it gives [A].
  mEditedCopy.removeAll(key);
  if (active) mEditedCopy.prepend(key);
}

void SpotlightAttributesManager::spotlightAttributesOK() {
  QString chosen;
  // Exactly one selected row becomes the chosen attribute and is activated if it was not. With
  // none or several selected, chosen stays null and only the ticks count.
  if (mTable) {
    const QModelIndexList rows = mTable->selectionModel()->selectedRows();
    if (rows.size() == 1 && rows.front().row() < int(mFiltered.size())) {
      chosen = mFiltered[size_t(rows.front().row())].first;
      if (!mEditedCopy.contains(chosen)) mEditedCopy.prepend(chosen);
    }
  }
  *mActive = mEditedCopy;
  UserDefaults::standardUserDefaults().setStringArray("activeSpotlightAttributes", *mActive);
  if (mSheet) {
    // Has to run while mEditedCopy is still filled, because the ticks are drawn from it. It makes
    // an attribute activated by selection appear ticked.
    reloadTable();
    mSheet->done(1000);
  }
  mEditedCopy.clear();
  // Emitted last, so that receivers find the active list and the saved defaults already updated.
  emit attributeChosen(chosen);
}

void SpotlightAttributesManager::toggleSelectedRows() {
  if (!mTable) return;
  QModelIndexList rows = mTable->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  // Puts the rows in table order, since the selection's own order is not guaranteed; the topmost
  // row then decides the direction.
  std::sort(rows.begin(), rows.end());
  // All selected rows take the same state, the opposite of the topmost one: if that row is
  // unticked, the whole selection gets ticked.
  const bool activate = mTable->item(rows.front().row(), 0)->checkState() != Qt::Checked;
  bool changed = false;
  for (const QModelIndex& row : rows) {
    const QString key = mTable->item(row.row(), 0)->data(Qt::UserRole).toString();
    // Rows already in the target state are left alone, so they keep their place in the active
    // list. Newly ticked ones are each prepended, so A, B and C end up as C, B, A.
    if (mEditedCopy.contains(key) == activate) continue;
    setKeyActiveInEditedCopy(key, activate);
    changed = true;
  }
  if (changed) reloadTable();
}

void SpotlightAttributesManager::addAttribute() {
  // Created once as a child of the main sheet. Nothing here clears the fields on a later opening,
  // so they still hold the previous input.
  if (!mAddSheet) {
    mAddSheet = new QDialog(mSheet);
    mAddSheet->setObjectName("spotlightAttributesAddSheet");
    mAddSheet->setWindowTitle(TrPanel("Add Attribute"));
    mAddName = new QLineEdit(mAddSheet);
    mAddName->setObjectName("addAttributeName");
    mAddKey = new QLineEdit(mAddSheet);
    mAddKey->setObjectName("addAttributeKey");
    mAddDescription = new QLineEdit(mAddSheet);
    mAddDescription->setObjectName("addAttributeDescription");
    mAddType = new QComboBox(mAddSheet);
    mAddType->setObjectName("addAttributeType");
    // The numeric type is stored as item data and read back in addAttributeOK(), so the entries
    // may be reordered or translated freely.
    for (int type : {kStringType, kNumberType, kDateType, kBooleanType}) mAddType->addItem(typeLabel(type), type);
    auto* form = new QFormLayout;
    form->addRow(TrPanel("Name:"), mAddName);
    form->addRow(TrPanel("Key:"), mAddKey);
    form->addRow(TrPanel("Description:"), mAddDescription);
    form->addRow(TrPanel("Type:"), mAddType);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, mAddSheet);
    connect(buttons, &QDialogButtonBox::accepted, this, &SpotlightAttributesManager::addAttributeOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &SpotlightAttributesManager::addAttributeCancel);
    connect(buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &SpotlightAttributesManager::addAttributeReset);
    auto* layout = new QVBoxLayout(mAddSheet);
    layout->addLayout(form);
    layout->addWidget(buttons);
  }
  mAddSheet->setWindowModality(Qt::WindowModal);
  mAddSheet->show();
}

bool SpotlightAttributesManager::addAttributeOK() {
  if (!mAddSheet) return false;
  const QString key = mAddKey->text().trimmed();
  // Only the key is mandatory. An empty one beeps and leaves the sheet open for correction; an
  // attribute with an empty name is accepted but listed only while keys are shown.
  if (key.isEmpty()) {
    QApplication::beep();
    return false;
  }
  declareAttribute(key, {mAddName->text(), mAddDescription->text(), mAddType->currentData().toInt()});
  // Filtering again makes the new attribute visible if it fits the current text. It is declared
  // but not activated, so its box starts unticked unless the key was already active.
  spotlightAttributesFilter();
  mAddSheet->done(1000);
  return true;
}

void SpotlightAttributesManager::addAttributeCancel() {
  if (mAddSheet) mAddSheet->done(1001);
}

void SpotlightAttributesManager::addAttributeReset() {
  // Must run before the reset, which replaces the custom map and with it the list of keys to
  // remove. Registered defaults sit in that map too, so they are unticked as well although they
  // remain declared.
  for (auto it = CustomAttributes().cbegin(); it != CustomAttributes().cend(); ++it) mEditedCopy.removeAll(it.key());
  // The declarations are erased from the user defaults at once, so cancelling the main sheet
  // afterwards does not bring them back; only the ticks are still pending.
  resetDeclaredAttributes();
  spotlightAttributesFilter();
  if (mAddSheet) mAddSheet->done(1000);
}

void SpotlightAttributesManager::spotlightAttributesCancel() {
  // Closing with 1001 tells this path apart from OK's 1000. The caller's active list was never
  // touched, so discarding the copy undoes all ticks.
  if (mSheet) mSheet->done(1001);
  mEditedCopy.clear();
}
