// Bookmarks and templates over the real local indexer: a three-criteria search saved through
// "Add Search Bookmark" and reopened from the Bookmarks menu runs in a new window with the same
// rows; how a bookmark is applied by its flags and whether the tab is still unused; the
// default template a new tab starts from; the templates edited in "Edit Templates…".
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "HarbourWindowsFixture.h"
#include "LocalIndexFixture.h"
#include "ResultRowsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/MatchesModel.h"
#include "search/SearchSourceList.h"
#include "search/CriteriaStack.h"
#include "search/SearchTab.h"
#include "search/SearchWindowToolbar.h"
#include "search/SearchWindow.h"
#include "search/SearchWindowMenus.h"
#include "search/TabMenus.h"
#include "search/TabSearch.h"
#include "search/TemplatesEditor.h"
#include "search/TemplatesMenu.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/UserDefaults.h"

namespace {
QStringList Names(SearchTab* tab) {
  QStringList names;
  for (int row = 0; row < tab->matches()->rowCount(); ++row) names << tab->matches()->pathAt(row).section('/', -1);
  names.sort();
  return names;
}

CriterionRecord Words(const char* text) {
  CriterionRecord row;
  row.fieldTag = 255;
  row.text = text;
  return row;
}

QVBookmark Template(const char* name, const char* text, uint32_t fields, const std::string& folder, bool isDefault) {
  QVBookmark b;
  b.kind = 1;
  b.name = name;
  b.queries.push_back(QVQuery{text, fields, 4, 0, 0});
  b.searchFolder = folder;
  b.defaultTemplate = isDefault;
  return b;
}
}  // namespace

class SearchBookmarksTest : public QObject, private searchtest::HarbourWindowsFixture {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void cleanup();
  void aThreeCriteriaBookmarkReopensWithTheSameRows();
  void aBookmarkIsAppliedAsItsFlagsSay();
  void aNewTabStartsFromTheDefaultTemplate();
  void editTemplatesRenamesRemovesAndTicks();

private:
  // The window shown, then its first tab once its sources are checked.
  SearchTab* readyTab(SearchWindow* window) {
    if (window) window->showWindow();
    return checkedTab(window, 0, 20000);
  }
};

void SearchBookmarksTest::initTestCase() { QVERIFY(startHarbourIndex()); }

void SearchBookmarksTest::cleanupTestCase() { stopIndex(); }

void SearchBookmarksTest::cleanup() {
  UserDefaults::standardUserDefaults().removeObjectForKey("AlwaysUseSystemMenuTemplate");
  QVSetBookmarks(sSearchCenterRef, 1, {});
  mShell->windows().closeAll();
}

void SearchBookmarksTest::aThreeCriteriaBookmarkReopensWithTheSameRows() {
  SearchWindow* window = newWindow();
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  // Any of three words: three files, where the first word alone finds one.
  tab->tabSearch()->query().setCriteria({Words("master"), Words("walk"), Words("night")}, true);
  tab->performSearch();
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 30000);
  const QStringList rows = Names(tab);
  QCOMPARE(rows, (QStringList{"alpha.txt", "beta.txt", "gamma.txt"}));

  // Saved through the menu, under the name typed.
  QAction* add = window->menus()->tabMenus()->item("addBookmark");
  emit window->menus()->bookmarksMenu()->aboutToShow();
  QVERIFY(add->isEnabled());
  add->trigger();
  QInputDialog* ask = window->findChild<QInputDialog*>();
  QVERIFY(ask && ask->isVisible());
  QCOMPARE(ask->textValue(), tab->getTabName());
  ask->setTextValue("Three words");
  ask->accept();
  const std::vector<QVBookmark*>* saved = QVGetBookmarks(sSearchCenterRef, 2);
  QVERIFY(saved && !saved->empty());
  const QVBookmark& bookmark = *saved->back();
  QCOMPARE(bookmark.name, std::string("Three words"));
  QCOMPARE(bookmark.queries.size(), size_t(3));
  QCOMPARE(bookmark.any, uint8_t(1));

  // The toolbar's "Bookmarks and History" opens the same menu.
  QCOMPARE(window->tabCommands().validateToolbarItem(window->toolbar()->itemForIdentifier("HistoryItemID")),
           std::optional<bool>(true));
  window->tabCommands().toolbarAction("HistoryItemID", -1);
  QTRY_VERIFY(window->menus()->bookmarksMenu()->isVisible());
  window->menus()->bookmarksMenu()->hide();
  // Reopened from the Bookmarks menu: a new window runs the same search.
  window->menus()->bookmarksMenu()->fill();
  QAction* entry = nullptr;
  for (QAction* a : window->menus()->bookmarksMenu()->actions())
    if (a->text() == "Three words") entry = a;
  QVERIFY(entry);
  const size_t windows = mShell->windows().searchWindows().size();
  entry->trigger();
  QCOMPARE(mShell->windows().searchWindows().size(), windows + 1);
  auto* reopened = dynamic_cast<SearchWindow*>(mShell->windows().searchWindows().back().get());
  SearchTab* again = reopened->tabAt(0);
  QTRY_COMPARE_WITH_TIMEOUT(again->resultCountField()->text(), QString("3 items found"), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(Names(again), rows, 30000);
  QCOMPARE(again->tabSearch()->query().countCriteria(), 3);
  QVERIFY(!again->isVirgin());
  // The criteria are shown as rows the user can change, not kept out of sight.
  QCOMPARE(again->criteriaStack()->countCriteria(), 3);
  QVERIFY(again->criteriaStack()->complexSearch());
  QCOMPARE(again->criteriaStack()->records().size(), size_t(3));
  again->criteriaStack()->removeCriterion(again->criteriaStack()->rowAt(2));
  QCOMPARE(again->tabSearch()->query().countCriteria(), 2);
}

void SearchBookmarksTest::aBookmarkIsAppliedAsItsFlagsSay() {
  SearchWindow* window = newWindow();
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  QVERIFY(tab->isVirgin());
  QVBookmark folder = Template("Folder", "harbour", 2, mDocs.toStdString(), false);
  folder.kind = 0;
  tab->setupWithBookmark(folder, true, true, false, true, true);  // a folder changes nothing
  QCOMPARE(tab->queryField()->text(), QString());
  QVERIFY(tab->isVirgin());

  // Only the basics: no text, the bookmark's fields and folder, nothing searched.
  const QVBookmark names = Template("Names", "harbour", 2, mDocs.toStdString(), false);
  tab->setupWithBookmark(names, true, true, true, false, false);
  QCOMPARE(tab->queryField()->text(), QString());
  QCOMPARE(tab->tabSearch()->query().searchOnFields(), 2u);
  QCOMPARE(tab->tabSearch()->query().searchFolder(), mDocs);
  // Nothing to wait for: the check is that no search starts within 0.2 s either.
  QTest::qWait(200);
  QVERIFY(!tab->tabSearch()->searchInProgress());
  QVERIFY(tab->isVirgin());

  // Searched: the text goes to the field and the search runs; the tab is used.
  const QVBookmark contents = Template("Contents", "harbour", 255, std::string(), false);
  tab->setupWithBookmark(contents, true, true, false, true, true);
  QCOMPARE(tab->queryField()->text(), QString("harbour"));
  QVERIFY(!tab->isVirgin());
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 30000);
  // Without its sources nothing is searched, whatever was asked.
  SearchTab* other = window->createNewTabAndSelect(true);
  QVERIFY(searchtest::WaitFor([&] { return !other->sourceList()->checkedSources().empty(); }, 20000));
  other->setupWithBookmark(contents, false, true, false, true, true);
  QVERIFY(other->isVirgin());
  QCOMPARE(other->queryField()->text(), QString("harbour"));
}

void SearchBookmarksTest::aNewTabStartsFromTheDefaultTemplate() {
  // The last template ticked for new tabs, once the user asked for it.
  QVSetBookmarks(sSearchCenterRef, 1,
                 {Template("First", "harbour", 2, mDocs.toStdString(), true), Template("Other", "lights", 1, "", false),
                  Template("Last", "walk", 3, mDocs.toStdString(), true)});
  SearchWindow* window = newWindow();
  QCOMPARE(window->tabAt(0)->tabSearch()->query().searchOnFields(), 255u);  // not asked: no template
  UserDefaults::standardUserDefaults().setBool("AlwaysUseSystemMenuTemplate", true);
  SearchTab* tab = window->createNewTabAndSelect(true);
  QCOMPARE(tab->tabSearch()->query().searchOnFields(), 3u);
  QCOMPARE(tab->tabSearch()->query().searchFolder(), mDocs);
  QCOMPARE(tab->queryField()->text(), QString());  // only the basics, nothing searched
  QVERIFY(tab->isVirgin());
}

void SearchBookmarksTest::editTemplatesRenamesRemovesAndTicks() {
  QVSetBookmarks(sSearchCenterRef, 1,
                 {Template("First", "harbour", 2, "", true), Template("Second", "lights", 1, "", false),
                  Template("", "walk", 3, "", false)});
  SearchWindow* window = newWindow();
  TemplatesMenu* templates = window->menus()->templatesMenu();
  emit templates->aboutToShow();
  QAction* edit = templates->findChild<QAction*>("editTemplates");
  QVERIFY(edit && templates->actions().contains(edit));
  edit->trigger();
  auto* editor = window->findChild<TemplatesEditor*>();
  QVERIFY(editor && editor->isVisible());
  QListWidget* list = editor->list();
  QCOMPARE(list->count(), 3);
  QCOMPARE(list->item(2)->text(), QString("walk"));  // unnamed: its query's text
  QCOMPARE(list->item(0)->checkState(), Qt::Checked);
  list->item(1)->setText("Lights at night");
  list->item(2)->setCheckState(Qt::Checked);  // one tick at most
  QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
  list->setCurrentRow(0);
  for (QPushButton* b : editor->findChildren<QPushButton*>())
    if (b->text() == "Remove") b->click();
  editor->startFromDefault()->setChecked(true);
  editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();

  const std::vector<QVBookmark*>* saved = QVGetBookmarks(sSearchCenterRef, 1);
  QCOMPARE(saved->size(), size_t(2));
  QCOMPARE(saved->at(0)->name, std::string("Lights at night"));
  QVERIFY(!saved->at(0)->defaultTemplate);
  QCOMPARE(saved->at(1)->name, std::string());  // left unnamed
  QVERIFY(saved->at(1)->defaultTemplate);
  QVERIFY(UserDefaults::standardUserDefaults().boolForKey("AlwaysUseSystemMenuTemplate"));
  // The Templates menu shows the list as edited.
  templates->fill();
  QStringList titles;
  for (QAction* a : templates->actions()) titles << (a->isSeparator() ? "-" : a->text());
  QCOMPARE(titles, (QStringList{"New Template…", "Lights at night", "walk", "-", "Edit Templates…"}));
}

QUORVAL_QTEST_MAIN(SearchBookmarksTest)
#include "SearchBookmarks_test.moc"
