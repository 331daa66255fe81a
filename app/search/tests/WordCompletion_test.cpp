// Word completion while typing in the query field, over the real local indexer: what each word
// asks the engine (starting-with from two letters, near words from three within the edit
// distance set, ten words), completions offered as the user types, one request in flight at a
// time, and text commands that change nothing ask nothing; a proposed typo fix replaces the
// word everywhere in the field and in the criteria that query a text.
#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>

#include "HarbourWindowsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/SearchQueryRow.h"
#include "search/SearchSourceList.h"
#include "search/SuggestPopover.h"
#include "search/SearchTab.h"
#include "search/TabSearch.h"
#include "search/CompletionRequests.h"
#include "search/SearchWindow.h"
#include "search/WordCompletion.h"
#include "shell/SearchCenterController.h"
#include "toolkit/UserDefaults.h"

class WordCompletionTest : public QObject, private searchtest::HarbourWindowsFixture {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void cleanup();
  void eachWordAsksItsRequest_data();
  void eachWordAsksItsRequest();
  void typingOffersTheIndexsWords_data();
  void typingOffersTheIndexsWords();
  void oneRequestIsInFlightAndCursorMovesAskNothing();
  void aTypoFixReplacesEveryOccurrenceButInAllDocuments();

private:
  SearchTab* readyTab(SearchWindow& window);
  QStringList offered(SearchTab* tab);
};

void WordCompletionTest::initTestCase() {
  QVERIFY(startIndex({
      {"a.txt", "zebra zebras zebu zebec zebrafish zebrawood"},
      {"b.txt", "zebroid zebulon zebadiah zebedee zebrine zebrula"},
      {"c.txt", "the harbour lights and the harbourmaster"},
  }));
}

void WordCompletionTest::cleanupTestCase() { stopIndex(); }

void WordCompletionTest::cleanup() {
  UserDefaults::standardUserDefaults().removeObjectForKey("AutocompleteSuggestMaxEditDistance");
  UserDefaults::standardUserDefaults().removeObjectForKey("AutocompleteSuggestStartingWith");
  UserDefaults::standardUserDefaults().removeObjectForKey("ProposeFixingTypos");
}

SearchTab* WordCompletionTest::readyTab(SearchWindow& window) {
  window.showWindow();
  if (!QTest::qWaitForWindowActive(&window)) return nullptr;
  SearchTab* tab = checkedTab(&window, 0, 20000);
  if (!tab || tab->sourceList()->checkedSources().empty()) return nullptr;
  tab->queryField()->setFocus();
  return tab;
}

// The words the popup offers once the request in flight has been answered.
QStringList WordCompletionTest::offered(SearchTab* tab) {
  searchtest::WaitFor([&] { return tab->tabSearch()->completions()->commandTag() == 0; }, 20000);
  QApplication::processEvents();
  auto* completer = tab->findChild<QCompleter*>("wordCompleter");
  if (!completer || !completer->popup()->isVisible()) return {};
  QStringList words;
  for (int row = 0; row < completer->popup()->model()->rowCount(); ++row)
    words << completer->popup()->model()->index(row, 0).data().toString();
  return words;
}

void WordCompletionTest::eachWordAsksItsRequest_data() {
  QTest::addColumn<int>("length");
  QTest::addColumn<bool>("startingWithSetting");
  QTest::addColumn<int>("distanceSetting");
  QTest::addColumn<bool>("startingWith");
  QTest::addColumn<uint>("distance");
  QTest::newRow("one letter") << 1 << true << 2 << false << 0u;
  QTest::newRow("two letters") << 2 << true << 2 << true << 0u;
  QTest::newRow("three letters") << 3 << true << 2 << true << 1u;
  QTest::newRow("six letters, distance 2") << 6 << true << 2 << true << 2u;
  QTest::newRow("six letters, default distance") << 6 << true << 0 << true << 0u;
  QTest::newRow("starting-with off") << 6 << false << 0 << false << 0u;
  QTest::newRow("negative distance") << 6 << true << -3 << true << 0u;
}

void WordCompletionTest::eachWordAsksItsRequest() {
  QFETCH(int, length);
  QFETCH(bool, startingWithSetting);
  QFETCH(int, distanceSetting);
  QFETCH(bool, startingWith);
  QFETCH(uint, distance);
  const WordCompletion::Request r = WordCompletion::requestFor(length, startingWithSetting, distanceSetting, 100.0);
  QCOMPARE(r.startingWith, startingWith);
  QCOMPARE(r.maxEditDistance, distance);
  QCOMPARE(r.count, 10u);
  QCOMPARE(r.rankFactor, 100.0f);
  // The registered defaults: starting-with, no near words, rank factor 100.
  const WordCompletion::Request d = WordCompletion::requestFor(length);
  QCOMPARE(d.startingWith, length >= 2);
  QCOMPARE(d.maxEditDistance, 0u);
  QCOMPARE(d.rankFactor, 100.0f);
}

void WordCompletionTest::typingOffersTheIndexsWords_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("distanceSetting");
  QTest::addColumn<QStringList>("expected");  // words that must be offered
  QTest::addColumn<int>("count");             // how many words in all (-1: any)
  QTest::newRow("twelve words start so: ten") << "zeb" << 0 << QStringList{} << 10;
  QTest::newRow("starting with") << "harb" << 0 << QStringList{"harbour", "harbourmaster"} << 2;
  QTest::newRow("one letter completes nothing") << "z" << 0 << QStringList{} << 0;
  QTest::newRow("a typo, no near words set") << "harbuor" << 0 << QStringList{} << 0;
  QTest::newRow("a typo, near words within 2") << "harbuor" << 2 << QStringList{"harbour"} << -1;
}

void WordCompletionTest::typingOffersTheIndexsWords() {
  QFETCH(QString, typed);
  QFETCH(int, distanceSetting);
  QFETCH(QStringList, expected);
  QFETCH(int, count);
  UserDefaults::standardUserDefaults().setInteger("AutocompleteSuggestMaxEditDistance", distanceSetting);
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  QTest::keyClicks(tab->queryField(), "lights ");  // the word at the cursor is the one completed
  QTest::keyClicks(tab->queryField(), typed);     // no F5, no Return: completion while typing
  const QStringList words = offered(tab);
  for (const QString& word : expected) QVERIFY2(words.contains(word), qPrintable(words.join(",")));
  if (count >= 0) QCOMPARE(words.size(), count);
  if (typed == "zeb")
    for (const QString& word : words) QVERIFY2(word.startsWith("zeb"), qPrintable(word));
  QCOMPARE(tab->queryField()->text(), "lights " + typed);  // nothing put in unasked
}

void WordCompletionTest::oneRequestIsInFlightAndCursorMovesAskNothing() {
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  QLineEdit* field = tab->queryField();
  QTest::keyClicks(field, "ze");
  const uint32_t first = tab->tabSearch()->completions()->commandTag();
  QVERIFY(first != 0);
  QTest::keyClicks(field, "bra");  // typed before the answer came: no second request yet
  QCOMPARE(tab->tabSearch()->completions()->commandTag(), first);
  // The stale answer is dropped and the word as it stands now is asked for.
  QStringList words = offered(tab);
  QVERIFY2(words.contains("zebrafish") && words.contains("zebrawood") && !words.contains("zebu"),
           qPrintable(words.join(",")));

  // Cursor moves change no text: nothing is asked.
  QTest::keyClick(field, Qt::Key_Escape);  // closes the popup
  for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End}) {
    QTest::keyClick(field, key);
    QCOMPARE(tab->tabSearch()->completions()->commandTag(), 0u);
  }
  // Deleting does: "zebr" again.
  QTest::keyClick(field, Qt::Key_Backspace);
  QVERIFY(tab->tabSearch()->completions()->commandTag() != 0);
  words = offered(tab);
  QVERIFY2(words.contains("zebroid") && words.contains("zebra"), qPrintable(words.join(",")));
}

void WordCompletionTest::aTypoFixReplacesEveryOccurrenceButInAllDocuments() {
  UserDefaults::standardUserDefaults().setBool("ProposeFixingTypos", true);
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto row = [](const char* text, uint32_t op) {
    CriterionRecord r;
    r.fieldTag = 255;
    r.queryOperator = op;
    r.text = text;
    return r;
  };
  // Two criteria that query the misspelt word, one "all documents" whose text means nothing,
  // and the field holding the word twice.
  tab->tabSearch()->query().setCriteria({row("harbuor lights", 0), row("harbuor", 1), row("harbuor", 12)}, false);
  tab->queryField()->setText("harbuor and harbuor");
  tab->performSearch();
  QTRY_VERIFY_WITH_TIMEOUT(tab->queryRow()->suggestPopover() && tab->queryRow()->suggestPopover()->isVisible(), 20000);
  tab->queryRow()->suggestPopover()->fixButton()->click();
  QCOMPARE(tab->queryField()->text(), QString("harbour and harbour"));
  const std::vector<CriterionRecord>& criteria = tab->tabSearch()->query().criteria();
  QCOMPARE(criteria.size(), size_t(3));
  QCOMPARE(criteria[0].text, QString("harbour lights"));
  QCOMPARE(criteria[1].text, QString("harbour"));
  QCOMPARE(criteria[2].text, QString("harbuor"));
  // The corrected criteria run: the one file with both words.
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 20000);
}

QUORVAL_QTEST_MAIN(WordCompletionTest)
#include "WordCompletion_test.moc"
