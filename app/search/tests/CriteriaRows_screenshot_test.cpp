// Pictures of a search tab with three criterion rows under a real X server: words, a date
// filter and a metadata attribute over a real index, with the rows they find; the
// search-folder menu opened; then a row of each other kind. Kept in build/screenshots/ to be
// looked at.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "LocalIndexFixture.h"
#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/PictureCheck.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/ComplexSearchViewController.h"
#include "search/CriteriaStack.h"
#include "search/SearchFolderPopup.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "search/TabSearch.h"
#include "toolkit/Alert.h"

class CriteriaRowsScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void threeRowsOverARealIndex();
  void theFileTypeWarningOverALargeIndex();
};

void CriteriaRowsScreenshotTest::threeRowsOverARealIndex() {
  qtestsupport::AlertRecorder alerts;
  const QString docs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(
      docs, {
                {"harbour-notes.txt", "the harbour lights at night, seen from the harbour wall"},
                {"harbour-report.html",
                 "<html><head><title>Harbour report</title><meta name=\"author\" "
                 "content=\"Ann Smith\"></head><body>the harbour master's report</body></html>"},
                {"harbour-plan.html",
                 "<html><head><title>Harbour plan</title><meta name=\"author\" "
                 "content=\"Bob Stone\"></head><body>a plan for the harbour</body></html>"},
                {"town.txt", "lights of the town"},
            }));
  SearchCenterController shell;
  SearchWindow::installFactory();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(shell, docs);
  QVERIFY(collection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 4), 120000);
  SearchWindow window;
  window.showWindow();
  window.resize(1280, 800);
  SearchTab* tab = window.tabAt(0);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY_WITH_TIMEOUT(!tab->sourceList()->checkedSources().empty(), 20000);

  CriteriaStack* stack = tab->criteriaStack();
  tab->queryField()->setText("harbour");
  stack->addCriterionWithTag(CriterionRecord::kDateRow);  // modified within the last day
  ComplexSearchViewController* author = stack->addCriterionWithTag(CriterionRecord::kSpotlightRow);
  CriterionRecord row;
  row.fieldTag = CriterionRecord::kSpotlightRow;
  row.attributeKey = "kMDItemAuthors";
  row.attributeOperator = 1;
  row.ignoreMask = 1;
  row.text = "smith";
  author->setupWithRecord(row);
  QCOMPARE(stack->countCriteria(), 3);
  QTest::keyClick(author->textField(), Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 30000);
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "criteria-three-rows"));

  // The search folder's menu, with the indexed folder as a recent folder.
  SearchFolderPopup* folder = stack->searchFolderPopup();
  folder->openPanelDidEnd(docs, true);
  QTest::keyClick(author->textField(), Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found in “docs” (0 outside)"), 30000);
  QString menuShot;
  QTimer::singleShot(500, folder, [&] {
    menuShot = qtestsupport::SaveScreenShot("criteria-search-folder-menu");
    folder->menu()->close();
  });
  folder->showMenu();  // returns when the menu closes
  QUORVAL_VERIFY_PICTURE_IN(menuShot, qtestsupport::ScreenRegion(&window));

  // The other kinds of rows: words near each other (the slider), an exact string (the ignore
  // menu), a text filter, a file type, a date range.
  std::vector<CriterionRecord> kinds(5);
  kinds[0].queryOperator = 6;
  kinds[0].proximity = 10;
  kinds[0].text = "harbour wall";
  kinds[1].fieldTag = 1;
  kinds[1].queryOperator = 7;
  kinds[1].ignoreMask = 3;
  kinds[1].text = "Harbour Lights";
  kinds[2].fieldTag = CriterionRecord::kTextualRow;
  kinds[2].textualField = 1;
  kinds[2].textualOperator = 1;
  kinds[2].text = "harbour";
  kinds[3].fieldTag = CriterionRecord::kFileTypeRow;
  kinds[3].fileType = 5;
  kinds[4].fieldTag = CriterionRecord::kDateRow;
  kinds[4].dateOperator = 105;
  kinds[4].date = QDate::currentDate().addDays(-7);
  kinds[4].endDate = QDate::currentDate();
  tab->takeCriteria(kinds, false, QString());
  QCOMPARE(stack->countCriteria(), 5);
  QTest::keyClick(stack->rowAt(0)->textField(), Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 30000);
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "criteria-row-kinds"));
  shell.applicationWillTerminate();
}

void CriteriaRowsScreenshotTest::theFileTypeWarningOverALargeIndex() {
  // The row's tab over an index of 150,000 files (more than the warning's 100,000).
  struct LargeIndexTab : CriterionRowHost {
    bool oneCheckedIndexHasMoreFilesThan(int64_t files) const override { return files < 150000; }
    void verifyCreationDatesOfCheckedIndexes() const override {}
    void collapseAllCategorizers() override {}
  } tab;
  QStringList shots, messages;
  Alert::setRunHookForTesting([&](Alert& alert) {
    alert.layoutAlert();
    alert.show();
    QTest::qWait(150);
    shots << qtestsupport::SaveScreenshot(&alert, "criteria-file-type-warning");
    messages << alert.messageText();
    alert.hide();
    return int(Alert::FirstButton);
  });
  ComplexSearchViewController row;
  row.setSearchTabController(&tab);
  row.setupAsFirstOperator(false, false);
  row.fieldMenu()->setCurrentIndex(row.fieldMenu()->findData(int(CriterionRecord::kFileTypeRow)));
  row.searchOnFieldsChanged(true);
  Alert::setRunHookForTesting(nullptr);
  QCOMPARE(messages.size(), 1);
  QVERIFY(messages.front().endsWith("searches with caution"));
  QUORVAL_VERIFY_PICTURE(shots.front());
}

QUORVAL_QTEST_MAIN(CriteriaRowsScreenshotTest)
#include "CriteriaRows_screenshot_test.moc"
