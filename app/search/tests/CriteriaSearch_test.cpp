// Criterion rows against the real local indexer: rows built as a person builds them (the query
// field, then "Add Criterion") find exactly the documents that satisfy every row; a
// metadata-attribute row compares the attribute's value; "Any Criterion" finds those that
// satisfy one; the search folder limits the results to one folder and the count line counts
// the rest "outside", and the recent search folders follow.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "HarbourWindowsFixture.h"
#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/ComplexSearchViewController.h"
#include "search/CriteriaStack.h"
#include "search/MatchesModel.h"
#include "search/SearchFolderPopup.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "search/TabSearch.h"
#include "shell/SearchCenterController.h"
#include "shell/RecentFolders.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/UserDefaults.h"

namespace {
using qtestsupport::AlertRecorder;

// The file names of a tab's result rows, sorted.
QStringList FoundNames(SearchTab* tab) {
  QStringList names;
  for (int row = 0; row < tab->matches()->rowCount(); ++row) names << tab->matches()->pathAt(row).section('/', -1);
  names.sort();
  return names;
}

void Choose(QComboBox* menu, int tag) { menu->setCurrentIndex(menu->findData(tag)); }
}  // namespace

class CriteriaSearchTest : public QObject, private searchtest::HarbourWindowsFixture {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void twoRowsFindTheDocumentsThatHoldBoth();
  void aMetadataRowComparesTheAttributesValue();
  void aSearchFolderLimitsTheResults();
  void rowsSearchAsTheyChangeWhenSearchAsYouTypeIsOn();

private:
  SearchTab* readyTab(SearchWindow& window);
  // Runs the tab's search with Return in `field` and waits for its count line.
  QString searchFrom(SearchTab* tab, QLineEdit* field);
};

void CriteriaSearchTest::initTestCase() {
  QVERIFY(startIndex({
      {"alpha.txt", "the harbour lights at night"},
      {"beta.txt", "a walk along the harbour wall"},
      {"delta.txt", "lights of the town"},
      {"page.html",
       "<html><head><title>Harbour notes</title><meta name=\"author\" content=\"Ann Smith\"></head>"
       "<body>notes on the harbour</body></html>"},
      {"Projects/gamma.txt", "harbour master report"},
      // A sibling whose name begins with the folder's: outside the folder all the same.
      {"Projects Old/epsilon.txt", "old harbour plans"},
  }));
}

void CriteriaSearchTest::cleanupTestCase() { stopIndex(); }

SearchTab* CriteriaSearchTest::readyTab(SearchWindow& window) {
  window.showWindow();
  return checkedTab(&window, 0, 10000);
}

QString CriteriaSearchTest::searchFrom(SearchTab* tab, QLineEdit* field) {
  tab->resultCountField()->clear();
  QTest::keyClick(field, Qt::Key_Return);
  searchtest::WaitFor(
      [&] { return !tab->tabSearch()->searchInProgress() && !tab->resultCountField()->text().isEmpty(); }, 20000);
  return tab->resultCountField()->text();
}

void CriteriaSearchTest::twoRowsFindTheDocumentsThatHoldBoth() {
  AlertRecorder alerts;  // the regular-expression warning: "OK"
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  CriteriaStack* stack = tab->criteriaStack();
  tab->queryField()->setText("harbour");
  QTest::mouseClick(stack->addCriterionButton(), Qt::LeftButton, {}, QPoint(4, 4));
  ComplexSearchViewController* regex = stack->rowAt(1);
  QVERIFY(regex);
  Choose(regex->fieldMenu(), 1);  // the contents
  regex->searchOnFieldsChanged(true);
  Choose(regex->operatorMenu(), 8);
  regex->operatorChanged(true);
  QCOMPARE(alerts.messageTexts(), QStringList{"Please use “Regular Expression” searches with caution"});
  QTest::keyClicks(regex->textField(), "l[a-z]ghts");

  // Words and a regular expression: only the document that holds both.
  QCOMPARE(searchFrom(tab, regex->textField()), QString("1 item found"));
  QCOMPARE(FoundNames(tab), QStringList{"alpha.txt"});
  QCOMPARE(tab->tabSearch()->query().countCriteria(), 2);

  // Ctrl+Return runs the rows, not only the first one, in a new tab.
  QTest::keyClick(regex->textField(), Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(window.tabCount(), 2);
  SearchTab* copy = window.tabAt(1);
  QCOMPARE(copy->criteriaStack()->countCriteria(), 2);
  QTRY_COMPARE_WITH_TIMEOUT(copy->resultCountField()->text(), QString("1 item found"), 20000);
  QCOMPARE(FoundNames(copy), QStringList{"alpha.txt"});

  // "Any Criterion" cannot take a regular expression: the row falls back to all the words, and
  // either row now suffices.
  Choose(regex->operatorMenu(), 0);
  regex->operatorChanged(true);
  regex->textField()->setText("lights");
  Choose(stack->booleanPopup(), 1);
  emit stack->booleanPopup()->activated(1);
  QCOMPARE(searchFrom(tab, regex->textField()), QString("6 items found"));
  QCOMPARE(FoundNames(tab),
           (QStringList{"alpha.txt", "beta.txt", "delta.txt", "epsilon.txt", "gamma.txt", "page.html"}));
  window.close();
}

void CriteriaSearchTest::aMetadataRowComparesTheAttributesValue() {
  AlertRecorder alerts;
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  CriteriaStack* stack = tab->criteriaStack();
  tab->queryField()->setText("harbour");
  ComplexSearchViewController* author = stack->addCriterionWithTag(CriterionRecord::kSpotlightRow);
  CriterionRecord row;
  row.fieldTag = CriterionRecord::kSpotlightRow;
  row.attributeKey = "kMDItemAuthors";
  row.attributeOperator = 1;  // contains
  row.ignoreMask = 1;         // whatever the case
  row.text = "ann";
  author->setupWithRecord(row);
  QCOMPARE(searchFrom(tab, author->textField()), QString("1 item found"));
  QCOMPARE(FoundNames(tab), QStringList{"page.html"});

  // Another value: nothing; the negation: every other harbour document.
  author->textField()->setText("bob");
  QCOMPARE(searchFrom(tab, author->textField()), QString("No item found"));
  row.attributeOperator = 5;  // does not contain
  row.text = "ann";
  author->setupWithRecord(row);
  // Only documents with authors are candidates.
  QCOMPARE(searchFrom(tab, author->textField()), QString("No item found"));
  window.close();
}

void CriteriaSearchTest::aSearchFolderLimitsTheResults() {
  AlertRecorder alerts;  // "Clear" for the recent list
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  SearchFolderPopup* folder = tab->criteriaStack()->searchFolderPopup();
  QCOMPARE(folder->text(), QString("Anywhere"));
  tab->queryField()->setText("harbour");
  QCOMPARE(searchFrom(tab, tab->queryField()), QString("5 items found"));

  // The chooser's answer: Projects, outside which four documents hold the word.
  folder->changeSearchFolder(SearchFolderPopup::kChooseFolder);
  QVERIFY(folder->openPanel());
  folder->openPanel()->reject();
  folder->openPanelDidEnd(mDocs + "/Projects", true);
  QCOMPARE(folder->text(), QString("Projects"));
  QCOMPARE(mShell->recentFolders().searchFolders().front(), mDocs + "/Projects");
  QCOMPARE(searchFrom(tab, tab->queryField()), QString("1 item found in “Projects” (4 outside)"));
  QCOMPARE(FoundNames(tab), QStringList{"gamma.txt"});

  // Anywhere again, then the recent folder from the menu.
  folder->changeSearchFolder(SearchFolderPopup::kAnywhere);
  QCOMPARE(searchFrom(tab, tab->queryField()), QString("5 items found"));
  folder->changeSearchFolder(0);
  QCOMPARE(folder->searchFolder(), mDocs + "/Projects");
  QCOMPARE(searchFrom(tab, tab->queryField()), QString("1 item found in “Projects” (4 outside)"));

  // Removing the folder searched from the recent list searches anywhere; clearing empties it.
  folder->changeSearchFolder(-100);
  QVERIFY(folder->searchFolder().isEmpty());
  QVERIFY(mShell->recentFolders().searchFolders().isEmpty());
  QVERIFY(!UserDefaults::standardUserDefaults().objectForKey("RecentSearchFolders"));
  folder->openPanelDidEnd(mDocs + "/Projects Old", true);
  folder->changeSearchFolder(SearchFolderPopup::kClearRecent);
  QCOMPARE(alerts.messageTexts(), QStringList{"Do you really want to clear the list of recent folders?"});
  QVERIFY(mShell->recentFolders().searchFolders().isEmpty());
  QVERIFY(folder->searchFolder().isEmpty());
  window.close();
}

void CriteriaSearchTest::rowsSearchAsTheyChangeWhenSearchAsYouTypeIsOn() {
  UserDefaults::standardUserDefaults().setBool("SearchAsYouType", true);
  NotificationCenter::defaultCenter().postNotificationName("SearchAsYouTypeChanged");
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  CriteriaStack* stack = tab->criteriaStack();
  tab->queryField()->setText("harbour");
  ComplexSearchViewController* near = stack->addCriterionWithTag(1);
  Choose(near->operatorMenu(), 6);  // words near each other
  near->operatorChanged(true);
  near->proximitySlider()->setProximity(10);
  // Typing searches: no Return, no button.
  QTest::keyClicks(near->textField(), "harbour wall");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 20000);
  QCOMPARE(FoundNames(tab), QStringList{"beta.txt"});
  // The search left the row's choices for the next new row.
  QCOMPARE(UserDefaults::standardUserDefaults().integerForKey("complexLastOperator"), 6);
  QCOMPARE(UserDefaults::standardUserDefaults().integerForKey("complexLastProximity"), 10);
  // Removing the row searches again at once.
  tab->resultCountField()->clear();
  stack->removeCriterion(near);
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("5 items found"), 20000);
  UserDefaults::standardUserDefaults().setBool("SearchAsYouType", false);
  NotificationCenter::defaultCenter().postNotificationName("SearchAsYouTypeChanged");
  UserDefaults::standardUserDefaults().setInteger("complexLastOperator", 0);
  window.close();
}

QUORVAL_QTEST_MAIN(CriteriaSearchTest)
#include "CriteriaSearch_test.moc"
