// The query field under the running application (QuorvalApp) over the real local indexer:
// what is typed there is read as the search syntax (a minus word excludes, quotes make a
// phrase, a star a prefix), and a tab filled by a scripting search or a template holds its
// query in the field alone, so that the next query typed there is the one that runs.
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "HarbourWindowsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/MatchesModel.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/TabSearch.h"
#include "search/SearchWindow.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/QuorvalApp.h"
#include "shell/SearchCenterController.h"

namespace {

QStringList Names(SearchTab* tab) {
  QStringList names;
  for (int row = 0; row < tab->matches()->rowCount(); ++row)
    names << tab->matches()->pathAt(row).section('/', -1);
  names.sort();
  return names;
}

// Types the query into the field and presses Return, as a person does.
void TypeAndReturn(SearchTab* tab, const QString& text) {
  tab->queryField()->clear();
  QTest::keyClicks(tab->queryField(), text);
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
}

}  // namespace

class SearchFieldSyntaxTest : public QObject, private searchtest::HarbourWindowsFixture {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void theFieldIsReadAsTheSearchSyntax_data();
  void theFieldIsReadAsTheSearchSyntax();
  void aScriptingSearchLeavesOnlyTheFieldToTheNextQuery();
  void aTemplateAppliesItsFirstQueryToTheFieldOnly();

private:
  void waitForSources(SearchTab* tab);

  std::unique_ptr<SearchWindow> mWindow;
};

void SearchFieldSyntaxTest::initTestCase() {
  QVERIFY(startIndex({
      {"keeper.txt", "the lighthouse keeper writes his log"},
      {"gulls.txt", "gulls circle the lighthouse at dawn"},
      {"lamp.txt", "the lighthouse lamp turns all night"},
      {"harbour.txt", "boats in the harbour"},
  }));
}

void SearchFieldSyntaxTest::cleanupTestCase() {
  mWindow.reset();
  stopIndex();
}

void SearchFieldSyntaxTest::waitForSources(SearchTab* tab) {
  QVERIFY(searchtest::WaitFor([tab] { return !tab->sourceList()->checkedSources().empty(); }, 60000));
}

void SearchFieldSyntaxTest::theFieldIsReadAsTheSearchSyntax_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("found");
  QTest::newRow("a minus word excludes") << "lighthouse -gulls" << QStringList{"keeper.txt", "lamp.txt"};
  QTest::newRow("two minus words") << "lighthouse -gulls -lamp" << QStringList{"keeper.txt"};
  QTest::newRow("a quoted phrase") << "\"lighthouse keeper\"" << QStringList{"keeper.txt"};
  QTest::newRow("all words") << "lighthouse night" << QStringList{"lamp.txt"};
  QTest::newRow("a star ends a prefix") << "lighthouse kee*" << QStringList{"keeper.txt"};
}

void SearchFieldSyntaxTest::theFieldIsReadAsTheSearchSyntax() {
  QFETCH(QString, typed);
  QFETCH(QStringList, found);
  if (!mWindow) {
    mWindow = std::make_unique<SearchWindow>();
    mWindow->showWindow();
  }
  SearchTab* tab = mWindow->tabAt(0);
  QVERIFY(tab);
  waitForSources(tab);
  TypeAndReturn(tab, typed);
  QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress(), 60000);
  QTRY_COMPARE_WITH_TIMEOUT(Names(tab), found, 60000);
}

void SearchFieldSyntaxTest::aScriptingSearchLeavesOnlyTheFieldToTheNextQuery() {
  // As the D-Bus command "SearchText" asks.
  QCOMPARE(QuorvalApp::searchService(QString("lighthouse")), QString());
  SearchTab* tab = newestTab();
  QVERIFY(tab);
  QCOMPARE(tab->queryField()->text(), QString("lighthouse"));
  QCOMPARE(tab->tabSearch()->query().countCriteria(), 1);
  QTRY_COMPARE_WITH_TIMEOUT(Names(tab), (QStringList{"gulls.txt", "keeper.txt", "lamp.txt"}), 60000);
  QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress(), 60000);

  TypeAndReturn(tab, "gulls");
  QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress(), 60000);
  QTRY_COMPARE_WITH_TIMEOUT(Names(tab), QStringList{"gulls.txt"}, 60000);
  QCOMPARE(tab->resultCountField()->text(), QString("1 item found"));
  QCOMPARE(tab->tabSearch()->queryName(), QString("gulls"));
}

void SearchFieldSyntaxTest::aTemplateAppliesItsFirstQueryToTheFieldOnly() {
  SearchWindow window;
  window.showWindow();
  SearchTab* tab = window.tabAt(0);
  QVERIFY(tab);
  waitForSources(tab);
  // A template whose first query is not an all-words one, with a second query behind it.
  QVBookmark bookmark;
  bookmark.kind = 1;
  bookmark.queries.push_back(QVQuery{"lighthouse -keeper", 255, 1, 0, 0});
  bookmark.queries.push_back(QVQuery{"harbour", 255, 0, 0, 0});
  tab->setupWithBookmark(bookmark, false, true, false, false, false);
  QCOMPARE(tab->queryField()->text(), QString("lighthouse -keeper"));
  QCOMPARE(tab->tabSearch()->query().countCriteria(), 1);
  QCOMPARE(tab->tabSearch()->query().searchOnFields(), 255u);
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress(), 60000);
  QTRY_COMPARE_WITH_TIMEOUT(Names(tab), (QStringList{"gulls.txt", "lamp.txt"}), 60000);

  TypeAndReturn(tab, "gulls");
  QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress(), 60000);
  QTRY_COMPARE_WITH_TIMEOUT(Names(tab), QStringList{"gulls.txt"}, 60000);
}

// The application object as it runs, with its own event rewriting, rather than a plain one.
QUORVAL_QTEST_MAIN_WITH_APP(SearchFieldSyntaxTest, QuorvalApp)

#include "SearchFieldSyntax_test.moc"
