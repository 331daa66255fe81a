// The catalogue of metadata attributes: the schema with its additions, the attributes of
// file-name extensions, the chooser's filtering (extensions, text ignoring case and accents,
// keys shown or not), declarations replacing system entries, the attribute menu of a row
// and confirming the chooser.
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/SpotlightAttributesManager.h"
#include "toolkit/UserDefaults.h"

namespace {
// Keeps the order of the rows, so tests can check sorting as well as membership.
QStringList Keys(const std::vector<std::pair<QString, SpotlightAttribute>>& rows) {
  QStringList keys;
  for (const auto& row : rows) keys << row.first;
  return keys;
}
}  // namespace

// The catalogue's functions are static and the settings are shared, so what one test declares or
// switches would reach the next; cleanup() undoes it after each test.
class SpotlightAttributesTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanup();
  void theCatalogueHasItsAdditions();
  void extensionsGiveTheirAttributes();
  void theChooserFiltersByExtensionsOrText();
  void keysWithoutNameShowOnlyWithKeys();
  void declarationsReplaceSystemEntries();
  void theRowMenuListsTheActiveKeys();
  void confirmingActivatesTheSelectedRow();
  void theChooserDeclaresAndTogglesAttributes();
};

// Runs once before the tests, so the search path is complete before one of them looks up an
// extension.
void SpotlightAttributesTest::initTestCase() {
  // The content types come from the system's shared MIME database (read only); the test's
  // own data folders come first.
  qputenv("XDG_DATA_DIRS", qgetenv("XDG_DATA_DIRS") + ":/usr/share");
}

void SpotlightAttributesTest::cleanup() {
  // Removing the key, rather than setting it to false, brings back the state of a setting never
  // made.
  UserDefaults::standardUserDefaults().removeObjectForKey("ShowSpotlightAttributesKey");
  SpotlightAttributesManager::resetDeclaredAttributes();
}

// A key the catalogue doesn't know gives type 0 and an empty name instead of an error, so 0 also
// serves below as the sign that an entry is gone. The enum values are cast because QCOMPARE wants
// both sides of the same type.
void SpotlightAttributesTest::theCatalogueHasItsAdditions() {
  using SA = SpotlightAttributesManager;
  QCOMPARE(SA::GetTypeIDForSpotlightAttribute("kMDItemNoSuchThing"), 0);
  QVERIFY(SA::GetDisplayNameForSpotlightAttribute("kMDItemNoSuchThing").isEmpty());
  QCOMPARE(SA::GetDisplayNameForSpotlightAttribute("kMDItemDownloadedDate"), QString("Downloaded date"));
  QCOMPARE(SA::GetTypeIDForSpotlightAttribute("kMDItemTextContentLength"), int(SA::kNumberType));
  QCOMPARE(SA::GetTypeIDForSpotlightAttribute("kMDItemEndDate"), int(SA::kDateType));
  QVERIFY(!SA::GetAllSpotlightAttributes().contains("kMDItemTextContent"));
  QCOMPARE(SA::GetTypeIDForSpotlightAttribute("kMDItemAuthors"), int(SA::kStringType));
  QCOMPARE(SA::GetTypeIDForSpotlightAttribute("kMDItemFSInvisible"), int(SA::kBooleanType));
  // Declared by default while the switch is on; gone when it is off.
  QCOMPARE(SA::GetTypeIDForSpotlightAttribute("kMDItemAestheticScore"), 22);
  SA::setDeclareAestheticScore(false);
  QCOMPARE(SA::GetTypeIDForSpotlightAttribute("kMDItemAestheticScore"), 0);
  // Turned on again by hand, because cleanup() doesn't touch this switch and later tests share it.
  SA::setDeclareAestheticScore(true);
  QCOMPARE(SA::typeLabel(SA::kDateType), QString("Date"));
  // A number that belongs to no type gets a question mark as its label.
  QCOMPARE(SA::typeLabel(5), QString("?"));
}

void SpotlightAttributesTest::extensionsGiveTheirAttributes() {
  using SA = SpotlightAttributesManager;
  const SpotlightAttributeCatalogue pdf = SA::GetSpotlightAttributesForFilenameExtension("pdf", true);
  QVERIFY(pdf.contains("kMDItemNumberOfPages"));
  QVERIFY(pdf.contains("kMDItemFSSize"));  // every file's
  // Shows that the result is really limited to the type: the whole catalogue would pass the two
  // checks before this one.
  QVERIFY(!pdf.contains("kMDItemAlbum"));
  const SpotlightAttributeCatalogue jpg = SA::GetSpotlightAttributesForFilenameExtension("jpg", true);
  QVERIFY(jpg.contains("kMDItemAcquisitionModel"));
  // HTML conforms to plain text: the document attributes come with it.
  QVERIFY(SA::GetSpotlightAttributesForFilenameExtension("html", true).contains("kMDItemAuthors"));
  const SpotlightAttributeCatalogue mail = SA::GetSpotlightAttributesForFilenameExtension("emlx", false);
  // Whether the extension is known depends on the system's MIME database, so an empty result is
  // accepted and the entry is checked only when there is one.
  if (!mail.isEmpty()) QVERIFY(mail.contains("com_apple_mail_flagged"));
  QVERIFY(SA::GetSpotlightAttributesForFilenameExtension("", false).isEmpty());
  QVERIFY(SA::GetSpotlightAttributesForFilenameExtension("nosuchextensionatall", false).isEmpty());
}

void SpotlightAttributesTest::theChooserFiltersByExtensionsOrText() {
  using SA = SpotlightAttributesManager;
  // Each word is taken as an extension and the results are joined: the page count comes with pdf,
  // the acquisition make with jpg.
  const QStringList both = Keys(SA::filteredAttributes("pdf jpg", false));
  QVERIFY(both.contains("kMDItemNumberOfPages"));
  QVERIFY(both.contains("kMDItemAcquisitionMake"));
  // A word that is no extension filters by name and description, ignoring case and accents.
  const QStringList byText = Keys(SA::filteredAttributes("PÍXEL", false));
  // The whole list is compared, so the accented capital must match the plain letter, nothing else
  // may match, and Height comes before Width.
  QCOMPARE(byText, (QStringList{"kMDItemPixelHeight", "kMDItemPixelWidth"}));
  // An empty text filters nothing out. The bound is loose so that the catalogue can change without
  // breaking the test.
  QVERIFY(Keys(SA::filteredAttributes("", false)).size() > 30);
  // Sorted by name.
  const auto rows = SA::filteredAttributes("date", false);
  // Each row is compared with the one before it, starting at 1; equal names are allowed.
  for (size_t i = 1; i < rows.size(); ++i)
    QVERIFY(rows[i - 1].second.name.compare(rows[i].second.name, Qt::CaseInsensitive) <= 0);
  // The key matches only while keys are shown.
  QVERIFY(!Keys(SA::filteredAttributes("kMDItemFSSize", false)).contains("kMDItemFSSize"));
  QVERIFY(Keys(SA::filteredAttributes("kMDItemFSSize", true)).contains("kMDItemFSSize"));
}

// An entry without a name has nothing to show in the chooser or the menu until keys are shown,
// when its key takes the place of the name.
void SpotlightAttributesTest::keysWithoutNameShowOnlyWithKeys() {
  using SA = SpotlightAttributesManager;
  QVERIFY(!Keys(SA::filteredAttributes("", false)).contains("kMDItemKeyphraseLabels"));
  const QStringList shown = Keys(SA::filteredAttributes("", true));
  QVERIFY(shown.contains("kMDItemKeyphraseLabels"));
  QCOMPARE(shown.last(), QString("kMDItemKeyphraseLabels"));  // without a name: last

  QStringList active{"kMDItemKeyphraseLabels", "kMDItemAuthors"};
  // The manager works on the caller's list through this pointer, so the list must outlive it.
  SpotlightAttributesManager manager(&active);
  QComboBox menu;
  // The menu starts with its two fixed entries, and the manager puts the attributes in front of
  // them. The numbers are item data, by which the entries can be recognised wherever they end up.
  menu.addItem("Other…", 50);
  menu.addItem("Keys", 51);
  manager.updateSpotlightAttributePopup(&menu, QString());
  // One named attribute and the two fixed entries; the active key without a name is left out.
  QCOMPARE(menu.count(), 3);
  QCOMPARE(menu.itemText(0), QString("Authors"));
  UserDefaults::standardUserDefaults().setBool("ShowSpotlightAttributesKey", true);
  manager.updateSpotlightAttributePopup(&menu, QString());
  QCOMPARE(menu.count(), 4);
  // The setting is read again at each update. The entries follow the order of the active list,
  // which is why this key comes before Authors.
  QCOMPARE(menu.itemText(0), QString("kMDItemKeyphraseLabels"));
}

void SpotlightAttributesTest::declarationsReplaceSystemEntries() {
  using SA = SpotlightAttributesManager;
  // The declaration covers the system entry without destroying it: after the reset the old name,
  // Album, is back, while a key that existed only by declaration is unknown again.
  SA::declareAttribute("kMDItemAlbum", {"Record", "The record it is on", SA::kStringType});
  QCOMPARE(SA::GetDisplayNameForSpotlightAttribute("kMDItemAlbum"), QString("Record"));
  // Declarations are also written to the user defaults, under this key.
  QVERIFY(UserDefaults::standardUserDefaults().dictionaryForKey("customSpotlightAttributes"));
  SA::declareAttribute("com_example_rating", {"Rating", "", SA::kNumberType});
  QCOMPARE(SA::GetTypeIDForSpotlightAttribute("com_example_rating"), int(SA::kNumberType));
  SA::resetDeclaredAttributes();
  QCOMPARE(SA::GetDisplayNameForSpotlightAttribute("kMDItemAlbum"), QString("Album"));
  QCOMPARE(SA::GetTypeIDForSpotlightAttribute("com_example_rating"), 0);
}

void SpotlightAttributesTest::theRowMenuListsTheActiveKeys() {
  QStringList active{"kMDItemAuthors", "kMDItemTitle", "kMDItemNoSuchThing"};
  SpotlightAttributesManager manager(&active);
  QComboBox menu;
  menu.addItem("Other…", 50);
  menu.addItem("Keys", 51);
  manager.updateSpotlightAttributePopup(&menu, "kMDItemTitle");
  // Authors, Title and the two fixed entries make 4.
  QCOMPARE(menu.count(), 4);  // the unknown key has no title
  QCOMPARE(manager.getSelectedAttributeInPopup(&menu), QString("kMDItemTitle"));
  QCOMPARE(menu.itemData(3).toInt(), 51);  // the last two stay
  // This key isn't in the active list, so there is no entry to select for it.
  manager.updateSpotlightAttributePopup(&menu, "kMDItemGone");
  QCOMPARE(manager.getSelectedAttributeInPopup(&menu), QString("kMDItemAuthors"));  // else the first
}

// The sheet edits a copy of the active list. Confirming writes the copy to the caller's list and
// the user defaults; cancelling drops it.
void SpotlightAttributesTest::confirmingActivatesTheSelectedRow() {
  QStringList active{"kMDItemAuthors"};
  SpotlightAttributesManager manager(&active);
  QWidget parent;
  // A value no key has, so a signal that never came can be told from one with an empty key.
  QString chosen = "unset";
  connect(&manager, &SpotlightAttributesManager::attributeChosen, this, [&](const QString& key) { chosen = key; });
  manager.manageSpotlightAttributesSheetFromWindow(&parent);
  // The widgets are found by object name, and findChild gives null when a name doesn't match; the
  // check below ends the test before such a pointer is used.
  auto* table = manager.sheet()->findChild<QTableWidget*>("spotlightAttributesTable");
  auto* search = manager.sheet()->findChild<QLineEdit*>("spotlightAttributesSearchField");
  QVERIFY(table && search);
  search->setText("album");
  QCOMPARE(table->rowCount(), 1);
  QCOMPARE(table->item(0, 0)->checkState(), Qt::Unchecked);
  table->selectRow(0);
  // The row is selected but not ticked: confirming activates it all the same and reports its key.
  // The signal is delivered directly, so the key is there when the call returns.
  manager.spotlightAttributesOK();
  QCOMPARE(chosen, QString("kMDItemAlbum"));
  QCOMPARE(active, (QStringList{"kMDItemAlbum", "kMDItemAuthors"}));
  QCOMPARE(UserDefaults::standardUserDefaults().stringArrayForKey("activeSpotlightAttributes"), active);

  // Cancelling leaves the active list as it was.
  manager.manageSpotlightAttributesSheetFromWindow(&parent);
  // The pointers found at the first opening are used again, so the sheet has to be kept between
  // openings rather than rebuilt.
  search->setText("");
  // The state is flipped whatever it was, so the edited copy must differ from the active list
  // whichever attribute comes first.
  table->item(0, 0)->setCheckState(table->item(0, 0)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  QVERIFY(manager.activeSpotlightAttributesEditedCopy() != active);
  manager.spotlightAttributesCancel();
  QCOMPARE(active, (QStringList{"kMDItemAlbum", "kMDItemAuthors"}));
}

void SpotlightAttributesTest::theChooserDeclaresAndTogglesAttributes() {
  QStringList active;
  SpotlightAttributesManager manager(&active);
  QWidget parent;
  manager.manageSpotlightAttributesSheetFromWindow(&parent);
  auto* table = manager.sheet()->findChild<QTableWidget*>("spotlightAttributesTable");
  auto* search = manager.sheet()->findChild<QLineEdit*>("spotlightAttributesSearchField");

  // Declaring: no key beeps and keeps the sheet; a key adds the entry to the catalogue.
  manager.addAttribute();
  QVERIFY(manager.addSheet()->isVisible());
  // Without a key the call returns false and declares nothing.
  QVERIFY(!manager.addAttributeOK());
  manager.addSheet()->findChild<QLineEdit*>("addAttributeKey")->setText("com_example_stars");
  manager.addSheet()->findChild<QLineEdit*>("addAttributeName")->setText("Stars");
  auto* type = manager.addSheet()->findChild<QComboBox*>("addAttributeType");
  // The type is looked up by its number, so the order of the entries in the box doesn't matter.
  type->setCurrentIndex(type->findData(int(SpotlightAttributesManager::kNumberType)));
  QVERIFY(manager.addAttributeOK());
  QCOMPARE(SpotlightAttributesManager::GetDisplayNameForSpotlightAttribute("com_example_stars"), QString("Stars"));
  search->setText("stars");
  QCOMPARE(table->rowCount(), 1);
  // Column 3 holds the label of the type chosen in the box.
  QCOMPARE(table->item(0, 3)->text(), QString("Number"));
  search->setText("date");
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(manager.sheet(), "spotlight-attributes-chooser"));

  // Space over two selected rows: both take the opposite of the first one's state.
  search->setText("pixel");
  QCOMPARE(table->rowCount(), 2);
  table->selectAll();
  // Both rows start unticked, so the first call ticks both and the copy holds 2 keys; at the
  // second the first row is ticked, so both are cleared.
  manager.toggleSelectedRows();
  QCOMPARE(manager.activeSpotlightAttributesEditedCopy().size(), 2);
  manager.toggleSelectedRows();
  QVERIFY(manager.activeSpotlightAttributesEditedCopy().isEmpty());

  // Reset forgets the declarations (and drops them from the list being edited).
  search->setText("stars");
  // Ticking a row by its check box goes straight into the edited copy, with no confirmation
  // needed.
  table->item(0, 0)->setCheckState(Qt::Checked);
  QVERIFY(manager.activeSpotlightAttributesEditedCopy().contains("com_example_stars"));
  manager.addAttribute();
  manager.addAttributeReset();
  QVERIFY(!manager.activeSpotlightAttributesEditedCopy().contains("com_example_stars"));
  QCOMPARE(SpotlightAttributesManager::GetTypeIDForSpotlightAttribute("com_example_stars"), 0);
  // The search still reads "stars", so the table is filled again at once and finds nothing now
  // that the declaration is gone.
  QCOMPARE(table->rowCount(), 0);
  manager.spotlightAttributesCancel();
  // Nothing was confirmed, so the caller's list is as empty as at the start despite all the
  // ticking.
  QVERIFY(active.isEmpty());
}

QUORVAL_QTEST_MAIN(SpotlightAttributesTest)
#include "SpotlightAttributes_test.moc"
