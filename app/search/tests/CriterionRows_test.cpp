// Criterion rows without an index: the registered row defaults and the one-time addition to an
// older attribute list; operators refused first or with "Any Criterion" and the warnings of
// slow searches; the proximity slider's scale; the controls each kind of row shows and the
// records it yields; new rows preset from the last choices; the criteria stack adding and
// removing rows with the all/any choice and the rows' accessible names.
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/ComplexSearchViewController.h"
#include "search/CriteriaStack.h"
#include "search/CriterionRowDefaults.h"
#include "search/ProximityScale.h"
#include "search/SearchQueryRow.h"
#include "search/SpotlightAttributesManager.h"
#include "toolkit/UserDefaults.h"

namespace {
UserDefaults& Defaults() { return UserDefaults::standardUserDefaults(); }

using qtestsupport::AlertRecorder;

void ChooseOperator(ComplexSearchViewController& row, int op) {
  row.operatorMenu()->setCurrentIndex(row.operatorMenu()->findData(op));
  row.operatorChanged(true);
}
}  // namespace

class CriterionRowsTest : public QObject {
  Q_OBJECT
private slots:
  void registeredDefaultsAndTheAttributeListAddition();
  void forbiddenOperatorsAreRefusedWithTheirAlert();
  void proximitySliderScale_data();
  void proximitySliderScale();
  void eachKindShowsItsControlsAndYieldsItsRecords();
  void newRowsStartFromTheLastChoices();
  void theAttributeMenuOpensTheChooser();
  void theFileTypeWarningCanTurnEveryCategorizerOff();
  void theStackAddsAndRemovesRows();
};

void CriterionRowsTest::registeredDefaultsAndTheAttributeListAddition() {
  CriterionRowDefaults::registerDefaults();
  QCOMPARE(Defaults().integerForKey("complexLastOperator"), 0);
  QCOMPARE(Defaults().integerForKey("complexLastProximity"), 100);
  QCOMPARE(Defaults().integerForKey("complexLastIgnore"), 1);
  QCOMPARE(Defaults().integerForKey("complexLastFilterField"), 2);
  QCOMPARE(Defaults().integerForKey("complexLastFilterSpotlightAttributeOperator"), 1);
  QCOMPARE(Defaults().stringForKey("StringSeparator"), QString("—"));
  const QStringList seven = {"kMDItemWhereFroms",       "com_apple_mail_attachmentNames", "kMDItemAcquisitionMake",
                             "kMDItemAcquisitionModel", "kMDItemOrganizations",           "kMDItemLogicalSize",
                             "kMDItemTextContentLength"};
  QCOMPARE(Defaults().stringArrayForKey("activeSpotlightAttributes"), seven);

  // The default list is left alone; an older stored list gets the two keys once.
  QCOMPARE(CriterionRowDefaults::activeSpotlightAttributes(), seven);
  Defaults().removeObjectForKey("activeSpotlightAttributes-v8");
  Defaults().setStringArray("activeSpotlightAttributes", {"kMDItemWhereFroms", "kMDItemAuthors"});
  const QStringList migrated = {"kMDItemWhereFroms", "kMDItemAuthors", "kMDItemLogicalSize",
                                "kMDItemTextContentLength"};
  QCOMPARE(CriterionRowDefaults::activeSpotlightAttributes(), migrated);
  QCOMPARE(CriterionRowDefaults::activeSpotlightAttributes(), migrated);  // once only
  QCOMPARE(Defaults().stringArrayForKey("activeSpotlightAttributes"), migrated);
  QVERIFY(Defaults().boolForKey("activeSpotlightAttributes-v8"));
  Defaults().removeObjectForKey("activeSpotlightAttributes");
}

void CriterionRowsTest::forbiddenOperatorsAreRefusedWithTheirAlert() {
  AlertRecorder recorder;
  recorder.answer = Alert::SecondButton;  // "Cancel": no new row
  ComplexSearchViewController first;
  first.setupAsFirstOperator(true, false);
  ChooseOperator(first, 3);
  QCOMPARE(recorder.messages, QStringList{"“None of the Words” may not be used as a first criterion / "});
  QCOMPARE(first.operatorMenu()->currentData().toInt(), 0);

  // A regular expression first: the first-criterion alert with its details, no warning after.
  recorder.clear();
  ChooseOperator(first, 8);
  QCOMPARE(recorder.messages, QStringList{"“Regular Expression” may not be used as a first "
                                          "criterion / Regular expression searches are "
                                          "intricate, so you need to specify some restrictive "
                                          "criteria first."});
  QCOMPARE(first.operatorMenu()->currentData().toInt(), 0);

  // "Add Criterion" asks the tab for a row on every field.
  QSignalSpy added(&first, &ComplexSearchViewController::addCriterionRequested);
  recorder.answer = Alert::FirstButton;
  ChooseOperator(first, 5);
  QCOMPARE(added.size(), 1);
  QCOMPARE(added.front().front().toInt(), 255);

  // A later row under "Any Criterion".
  recorder.clear();
  ComplexSearchViewController later;
  later.setupAsFirstOperator(false, true);
  ChooseOperator(later, 9);
  QCOMPARE(recorder.messages, QStringList{"“Not the Regular Expression” may not be used with “Any "
                                          "Criterion” / "});
  QCOMPARE(later.operatorMenu()->currentData().toInt(), 0);

  // A later row under "All Criteria" may search a regular expression, after the warning;
  // "Cancel" there goes back to all the words.
  recorder.clear();
  recorder.answer = Alert::SecondButton;
  later.setupAsFirstOperator(false, false);
  ChooseOperator(later, 8);
  QCOMPARE(recorder.messages.size(), 1);
  QVERIFY(recorder.messages.front().startsWith("Please use “Regular Expression” searches with caution / "));
  QCOMPARE(later.operatorMenu()->currentData().toInt(), 0);
  recorder.answer = Alert::FirstButton;
  ChooseOperator(later, 8);
  QCOMPARE(later.operatorMenu()->currentData().toInt(), 8);

  // A row that becomes the first while on a forbidden operator takes the first allowed one;
  // restoring a row warns of nothing.
  recorder.clear();
  later.setupAsFirstOperator(true, false);
  QCOMPARE(later.operatorMenu()->currentData().toInt(), 0);
  CriterionRecord exact;
  exact.queryOperator = 7;
  exact.text = "Harbour Wall";
  later.setupWithRecord(exact);
  later.operatorChanged(false);
  QCOMPARE(recorder.messages, QStringList());
  QCOMPARE(later.operatorMenu()->currentData().toInt(), 7);
}

void CriterionRowsTest::proximitySliderScale_data() {
  QTest::addColumn<int>("slider");
  QTest::addColumn<int>("proximity");
  QTest::addColumn<bool>("inverse");  // setting the proximity puts the slider back there
  QTest::newRow("start") << 0 << 0 << true;
  QTest::newRow("first quarter") << 2500 << 10 << true;
  QTest::newRow("middle") << 5000 << 100 << true;
  QTest::newRow("end") << 10000 << 10000 << true;
  QTest::newRow("less than a word") << 100 << 1 << false;  // 10^0.04 - 1 = 0.096 counts as one word
}

void CriterionRowsTest::proximitySliderScale() {
  QFETCH(int, slider);
  QFETCH(int, proximity);
  QFETCH(bool, inverse);
  QCOMPARE(int(ProximityScale::proximityForSliderValue(slider)), proximity);
  if (inverse) QCOMPARE(ProximityScale::sliderValueForProximity(proximity), slider);
  ComplexSearchViewController row;
  row.proximitySlider()->setProximity(100);
  QCOMPARE(row.proximitySlider()->value(), 5000);
  row.proximitySlider()->setProximity(-1);  // no proximity: the slider stays
  QCOMPARE(row.proximitySlider()->value(), 5000);
  QCOMPARE(ProximityScale::tooltipForSliderValue(5000), QString("Around a few lines (maximum distance = 100 words)"));
}

void CriterionRowsTest::eachKindShowsItsControlsAndYieldsItsRecords() {
  ComplexSearchViewController row;
  struct Case {
    CriterionRecord record;
    int shown;  // the number of controls after the field menu
    bool query, filter;
  };
  auto make = [](int tag, int op = 0) {
    CriterionRecord r = CriterionRowDefaults::presetForTag(tag);
    if (tag > 0) r.queryOperator = uint32_t(op);
    if (tag == CriterionRecord::kDateRow) r.dateOperator = op ? op : 100;
    if (tag == CriterionRecord::kSpotlightRow) r.attributeOperator = op;
    if (tag == CriterionRecord::kTextualRow) r.textualOperator = op;
    return r;
  };
  const Case cases[] = {
      {make(255, 0), 2, true, false},                              // operator, text
      {make(255, 6), 3, true, false},                              // operator, slider, text
      {make(3, 7), 3, true, false},                                // operator, ignore menu, text
      {make(CriterionRecord::kFileTypeRow), 1, true, true},        // item type
      {make(CriterionRecord::kTextualRow, 0), 4, false, true},     // field, operator, options, text
      {make(CriterionRecord::kTextualRow, 4), 4, false, true},     // regex options instead
      {make(CriterionRecord::kDateRow, 100), 4, false, true},      // field, operator, age, unit
      {make(CriterionRecord::kDateRow, 105), 4, false, true},      // field, operator, two dates
      {make(CriterionRecord::kDateRow, 106), 2, false, true},      // today: nothing more
      {make(CriterionRecord::kSpotlightRow, 1), 4, true, true},    // attribute, operator, options, text
      {make(CriterionRecord::kSpotlightRow, 200), 4, true, true},  // attribute, operator, unit, value
      {make(CriterionRecord::kSpotlightRow, 0), 2, true, true},    // exists: nothing more
  };
  for (const Case& c : cases) {
    row.setupWithRecord(c.record);
    const QString what = QString("kind %1 operators %2/%3/%4")
                             .arg(c.record.fieldTag)
                             .arg(c.record.queryOperator)
                             .arg(c.record.dateOperator)
                             .arg(c.record.attributeOperator);
    QVERIFY2(row.shownDynamicViews().size() == c.shown, qPrintable(what));
    QVQuery q;
    QVFilter f;
    QVERIFY2(row.getQuery(&q) == c.query, qPrintable(what));
    QVERIFY2(row.getFilter(&f) == c.filter, qPrintable(what));
  }
  // The regex options show for a regular-expression filter, the string options otherwise.
  row.setupWithRecord(make(CriterionRecord::kTextualRow, 4));
  QCOMPARE(row.shownDynamicViews().at(2)->accessibleName(), QString("Regular expression options"));
  row.setupWithRecord(make(CriterionRecord::kTextualRow, 0));
  QCOMPARE(row.shownDynamicViews().at(2)->accessibleName(), QString("Text options"));

  // The records read the controls: a date row two weeks old, a words row from its field.
  CriterionRecord age = make(CriterionRecord::kDateRow, 100);
  age.ageText = "2";
  age.ageUnit = 1;
  row.setupWithRecord(age);
  QVFilter f;
  QVERIFY(row.getFilter(&f));
  QCOMPARE(f.ageInSeconds, 1209600);
  row.setupWithRecord(make(1, 2));
  QTest::keyClicks(row.textField(), "harbour wall");
  QVQuery q;
  QVERIFY(row.getQuery(&q));
  QCOMPARE(q.searchString, std::string("harbour wall"));
  QCOMPARE(q.searchFields, 1u);
  QCOMPARE(q.queryOperator, 2u);

  // A change of only the operator counts as a change of the records.
  QVERIFY(!row.updateCurrentQueryAndFilter());
  row.operatorMenu()->setCurrentIndex(row.operatorMenu()->findData(0));
  QVERIFY(row.updateCurrentQueryAndFilter());
}

void CriterionRowsTest::newRowsStartFromTheLastChoices() {
  // A words row remembers its operator and proximity for the next one.
  {
    ComplexSearchViewController row;
    CriterionRecord near;
    near.queryOperator = 6;
    near.text = "harbour lights";
    row.setupWithRecord(near);
    row.proximitySlider()->setProximity(10);
    QVQuery q;
    QVERIFY(row.getQuery(&q));
  }
  const CriterionRecord words = CriterionRowDefaults::presetForTag(1);
  QCOMPARE(words.queryOperator, 6u);
  QCOMPARE(words.proximity, 10u);
  QCOMPARE(words.fieldTag, 1);
  QVERIFY(words.text.isEmpty());
  Defaults().setInteger("complexLastOperator", 0);

  // A text filter's separator follows the token item of the options its operator uses.
  Defaults().setBool("complexLastFilterStringOptionsTokens", true);
  Defaults().setBool("complexLastFilterRegexOptionsTokens", false);
  struct Case {
    int op;
    const char* separator;
  };
  for (const Case& c : {Case{0, "—"}, Case{4, ""}}) {
    Defaults().setInteger("complexLastFilterOperator", c.op);
    QVFilter f;
    QVERIFY(CriterionRowDefaults::presetForTag(CriterionRecord::kTextualRow).getFilter(&f));
    QCOMPARE(f.filterTokenSeparator, std::string(c.separator));
  }
  Defaults().setInteger("complexLastFilterOperator", 0);
  Defaults().setBool("complexLastFilterStringOptionsTokens", false);

  // A date row: one day of age; a metadata row: the last attribute and comparison.
  QVFilter date;
  QVERIFY(CriterionRowDefaults::presetForTag(CriterionRecord::kDateRow).getFilter(&date));
  QCOMPARE(date.filterKind, 100);
  QCOMPARE(date.filterOperator, 100);
  QCOMPARE(date.ageInSeconds, 86400);
  Defaults().setString("complexLastFilterSpotlightAttribute", "kMDItemAuthors");
  Defaults().setInteger("complexLastFilterSpotlightAttributeOperator", 1);
  QVFilter attribute;
  QVERIFY(CriterionRowDefaults::presetForTag(CriterionRecord::kSpotlightRow).getFilter(&attribute));
  QCOMPARE(attribute.filterKind, 50);
  QCOMPARE(attribute.filterOperator, 4);
  QCOMPARE(attribute.filterRegexResultOperator, 1);
  QCOMPARE(QString::fromStdString(attribute.filterString),
           QString("^(?:.*‖)?kMDItemAuthors＝([^‖]*)(?:‖.*)?$(?#kMDItemAuthors)"));
  Defaults().removeObjectForKey("complexLastFilterSpotlightAttribute");
}

void CriterionRowsTest::theFileTypeWarningCanTurnEveryCategorizerOff() {
  // The row's tab over an index of 150,000 files (more than the warning's 100,000).
  struct LargeIndexTab : CriterionRowHost {
    int collapses = 0;
    bool oneCheckedIndexHasMoreFilesThan(int64_t files) const override { return files < 150000; }
    void verifyCreationDatesOfCheckedIndexes() const override {}
    void collapseAllCategorizers() override { ++collapses; }
  } tab;
  ComplexSearchViewController row;
  row.setSearchTabController(&tab);
  row.setupAsFirstOperator(false, false);
  AlertRecorder recorder;
  const auto chooseFileType = [&row] {
    row.fieldMenu()->setCurrentIndex(row.fieldMenu()->findData(255));
    row.searchOnFieldsChanged(true);
    row.fieldMenu()->setCurrentIndex(row.fieldMenu()->findData(int(CriterionRecord::kFileTypeRow)));
    row.searchOnFieldsChanged(true);
  };
  const struct {
    int answer;
    int collapses;
  } cases[] = {{Alert::FirstButton, 0}, {Alert::SecondButton, 1}};
  for (const auto& c : cases) {
    recorder.clear();
    recorder.answer = c.answer;
    tab.collapses = 0;
    chooseFileType();
    QCOMPARE(recorder.seen.size(), size_t(1));
    QVERIFY(recorder.seen.front().message.startsWith("Please use “"));
    QVERIFY(recorder.seen.front().informative.contains("You may want to disable some categorizers"));
    QCOMPARE(recorder.seen.front().buttons, (QStringList{"OK", "Disable All Categorizers"}));
    QCOMPARE(tab.collapses, c.collapses);
  }
}

void CriterionRowsTest::theAttributeMenuOpensTheChooser() {
  QWidget window;
  auto* row = new ComplexSearchViewController(&window);
  row->setupWithRecord(CriterionRowDefaults::presetForTag(CriterionRecord::kSpotlightRow));
  QComboBox* attributes = row->attributeMenu();
  const int other = attributes->findData(50);
  QVERIFY(other >= 0);
  QCOMPARE(attributes->itemText(other), QString("Other…"));
  attributes->setCurrentIndex(other);
  emit attributes->activated(other);
  auto* manager = row->findChild<SpotlightAttributesManager*>();
  QVERIFY(manager && manager->sheet() && manager->sheet()->isVisible());
  auto* table = manager->sheet()->findChild<QTableWidget*>("spotlightAttributesTable");
  manager->sheet()->findChild<QLineEdit*>("spotlightAttributesSearchField")->setText("album");
  table->selectRow(0);
  manager->spotlightAttributesOK();
  // The chosen attribute is the row's, and a text attribute offers no number comparisons.
  QCOMPARE(row->record().attributeKey, QString("kMDItemAlbum"));
  QCOMPARE(attributes->currentData().toString(), QString("kMDItemAlbum"));
  auto* comparisons = qobject_cast<QListView*>(row->attributeOperatorMenu()->view());
  QVERIFY(comparisons);
  QVERIFY(comparisons->isRowHidden(row->attributeOperatorMenu()->findData(200)));
  QVERIFY(!comparisons->isRowHidden(row->attributeOperatorMenu()->findData(1)));
  QVERIFY(!comparisons->isRowHidden(row->attributeOperatorMenu()->findData(0)));
}

void CriterionRowsTest::theStackAddsAndRemovesRows() {
  AlertRecorder recorder;
  SearchQueryRow* queryRow = new SearchQueryRow;
  CriteriaStack stack(queryRow, nullptr);
  stack.resize(900, 200);
  stack.show();
  queryRow->queryField()->setText("harbour");
  queryRow->showSearchOnFields(2);  // the file names
  QCOMPARE(stack.countCriteria(), 1);
  QVERIFY(!stack.complexSearch());
  QVERIFY(stack.records().empty());

  // The first added row takes over the query; the all/any choice shows with two rows.
  QTest::mouseClick(stack.addCriterionButton(), Qt::LeftButton, {}, QPoint(4, 4));
  QVERIFY(stack.complexSearch());
  QCOMPARE(stack.countCriteria(), 2);
  QVERIFY(stack.booleanPopup()->isVisible());
  QVERIFY(!queryRow->queryField()->isVisible());
  std::vector<CriterionRecord> rows = stack.records();
  QCOMPARE(rows.size(), size_t(2));
  QCOMPARE(rows[0].text, QString("harbour"));
  QCOMPARE(rows[0].queryOperator, 4u);  // as typed in the query field: the search syntax
  QCOMPARE(rows[0].fieldTag, 2);
  QCOMPARE(rows[1].fieldTag, 255);

  // Controls are named by the row's number; rows stack from the top.
  QCOMPARE(stack.rowAt(1)->textField()->accessibleName(), QString("Text of criterion 2"));
  QCOMPARE(stack.rowAt(1)->deleteButton()->accessibleName(), QString("Remove criterion 2"));
  QCOMPARE(stack.rowAt(0)->geometry().top(), 0);
  QCOMPARE(stack.rowAt(1)->geometry().top(), stack.rowAt(0)->geometry().bottom() + 1);

  // A date filter joins as the third row; a filter asked for as the first row is refused.
  ComplexSearchViewController* date = stack.addCriterionWithTag(CriterionRecord::kDateRow);
  QCOMPARE(stack.countCriteria(), 3);
  QCOMPARE(stack.records()[2].fieldTag, int(CriterionRecord::kDateRow));
  QCOMPARE(stack.findCriterionFromView(date->ageField()), 2);
  QCOMPARE(stack.findCriterionFromView(nullptr), 0);

  // Removing the middle row renumbers the rest; the last row left cannot go.
  QTest::mouseClick(stack.rowAt(1)->deleteButton(), Qt::LeftButton);
  QCOMPARE(stack.countCriteria(), 2);
  QCOMPARE(stack.rowAt(1), date);
  QCOMPARE(date->textField()->accessibleName(), QString("Text of criterion 2"));
  stack.removeCriterion(date);
  QCoreApplication::processEvents();
  QCOMPARE(stack.countCriteria(), 1);
  QVERIFY(!stack.booleanPopup()->isVisible());
  QVERIFY(!stack.rowAt(0)->deleteButton()->isEnabled());
  stack.removeCriterion(stack.rowAt(0));
  QCOMPARE(stack.countCriteria(), 1);

  // "Any Criterion" turns a forbidden operator of a later row into an allowed one.
  ComplexSearchViewController* later = stack.addCriterionWithTag(255);
  later->operatorMenu()->setCurrentIndex(later->operatorMenu()->findData(3));
  stack.booleanPopup()->setCurrentIndex(1);
  emit stack.booleanPopup()->activated(1);
  QVERIFY(stack.anyCriterion());
  QCOMPARE(later->operatorMenu()->currentData().toInt(), 0);
  QCOMPARE(recorder.messages, QStringList());

  // A filter chosen for the first row: refused; "Apply on All Files" makes the first row every
  // file of any type and the filter a new row after it.
  stack.booleanPopup()->setCurrentIndex(0);
  emit stack.booleanPopup()->activated(0);
  stack.removeCriterion(later);
  recorder.answer = Alert::ThirdButton;
  ComplexSearchViewController* first = stack.rowAt(0);
  first->fieldMenu()->setCurrentIndex(first->fieldMenu()->findData(int(CriterionRecord::kDateRow)));
  first->searchOnFieldsChanged(true);
  QCOMPARE(recorder.messages, QStringList{"“Date” may not be used as a first criterion / "});
  QCOMPARE(recorder.buttons.back(), (QStringList{"Add Criterion", "Cancel", "Apply on All Files"}));
  QCOMPARE(stack.countCriteria(), 2);
  rows = stack.records();
  QCOMPARE(rows[0].fieldTag, int(CriterionRecord::kFileTypeRow));
  QCOMPARE(rows[0].fileType, -1);
  QCOMPARE(rows[1].fieldTag, int(CriterionRecord::kDateRow));

  // A date row that becomes the first turns into words on the first field.
  stack.removeCriterion(stack.rowAt(0));
  QCOMPARE(stack.countCriteria(), 1);
  QCOMPARE(stack.records()[0].fieldTag, 255);
}

QUORVAL_QTEST_MAIN(CriterionRowsTest)
#include "CriterionRows_test.moc"
