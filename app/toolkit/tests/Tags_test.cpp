// Tags: the "user.xdg.tags" attribute, the tag lists and colours of TagsManager, and the
// tag token field: partial tokens, writing only the files that change, inline completion,
// the popover's keys and clicks, Escape, and closing the popover on a click elsewhere.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <sys/xattr.h>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/TagPopoverCloser.h"
#include "toolkit/FileTags.h"
#include "toolkit/TagsManager.h"
#include "toolkit/TagsPopoverController.h"
#include "toolkit/TagsTokenField.h"
#include "toolkit/UserDefaults.h"

namespace {
// Reads the attribute with the system call and not through FileTags, so the tests compare the
// bytes on disk. A missing attribute, a missing file and a value longer than 512 bytes all make
// the call return a negative number, and the result is then empty.
QByteArray RawTags(const QString& path) {
  char buffer[512];
  const ssize_t n = lgetxattr(QFile::encodeName(path).constData(), "user.xdg.tags", buffer, sizeof buffer);
  return n < 0 ? QByteArray() : QByteArray(buffer, int(n));
}

// Makes an empty file and returns its path, or an empty string if it can't be opened. With no tags
// the attribute isn't written, so the file starts without one.
QString NewFile(const QString& folder, const QString& name, const QStringList& tags) {
  const QString path = folder + "/" + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.close();
  if (!tags.isEmpty()) FileTags::write(path, tags);
  return path;
}

// Picks the tokens on one side of the partial flag, in field order, so a test can check whole and
// partial tags apart.
QStringList Names(const TagTokenList& tokens, bool partial) {
  QStringList names;
  for (const TagToken& t : tokens)
    if (t.partial() == partial) names << t.name();
  return names;
}

// A window holding a field and a button after it, shown and active.
struct FieldWindow {
  // The layout makes the field and the button children of this window, which deletes them when the
  // struct goes out of scope.
  QWidget window;
  TagsTokenField* field;
  QPushButton* next;
  FieldWindow() {
    auto* layout = new QVBoxLayout(&window);
    field = new TagsTokenField;
    next = new QPushButton("Next");
    layout->addWidget(field);
    layout->addWidget(next);
    // The stretch leaves bare window below the button, which clickElsewhereClosesThePopover needs
    // for its click near the bottom edge.
    layout->addStretch();
    window.resize(360, 200);
  }
  // Keyboard focus needs an active window, so each test verifies this result before it calls
  // setFocus().
  bool show() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
  }
};
}  // namespace

// Qt Test runs the slots in the order of their declaration, and they share one TagsManager. Tags
// that one test adds are still known to the next, so moving a test can change which completion
// comes first.
class TagsTest : public QObject {
  Q_OBJECT
  QString mFolder;

private Q_SLOTS:
  void initTestCase() {
    // Stored lists of an earlier start, with a colour number out of range.
    CPropertyList::Dictionary dict{
        {"Odd", CPropertyList::MakeDictionary({{"color", CPropertyList::Integer(12)}})}};
    // Both stored lists are set before the test first asks for the manager, which must show them
    // without having scanned a folder.
    UserDefaults::standardUserDefaults().setObject("tags dict", CPropertyList::MakeDictionary(dict));
    UserDefaults::standardUserDefaults().setStringArray("tags all", {"Odd", "Red"});
    TagsManager* manager = TagsManager::tagsManager();
    QCOMPARE(manager->allTags(), (QStringList{"Odd", "Red"}));  // before any scan
    // The stored 12 isn't a usable colour number, so the tag falls back to index 0, whose colour
    // is white.
    QCOMPARE(manager->colorIndexForTag("Odd"), 0);
    QCOMPARE(manager->colorForTag("Odd"), QColor(255, 255, 255));
    TagPopoverCloser::install(*qApp);
  }

  // Runs before each test. The random number gives each one a folder of its own, so a scan doesn't
  // count files left by another test.
  void init() {
    mFolder = qtestsupport::TestRoot() + "/tags-" + QString::number(QRandomGenerator::global()->generate());
    QVERIFY(QDir().mkpath(mFolder));
  }

  void attributeIsCommaSeparated() {
    const QString path = NewFile(mFolder, "a.txt", {});
    QVERIFY(FileTags::write(path, {"Red", "Work"}));
    QCOMPARE(RawTags(path), QByteArray("Red,Work"));
    QCOMPARE(*FileTags::read(path), (QStringList{"Red", "Work"}));
    // Splitting at the commas gives " Red ", " " and "Work"; the names are trimmed and the blank
    // one is dropped.
    QCOMPARE(FileTags::parse(" Red , ,Work"), (QStringList{"Red", "Work"}));
    // A comma inside a name would read back as two tags, so join takes it out: "A,B" becomes "AB".
    QCOMPARE(FileTags::join({"A,B", " C "}), QByteArray("AB,C"));
    QVERIFY(FileTags::write(path, {}));
    QCOMPARE(*FileTags::read(path), QStringList());
    // A file that can't be read gives no value at all, unlike the empty list of a file without
    // tags just above.
    QVERIFY(!FileTags::read(mFolder + "/missing"));
  }

  void scanOrdersUsedTagsAndKeepsSidebarFirst() {
    for (int i = 0; i < 5; ++i) NewFile(mFolder, QString("five%1").arg(i), {"Often"});
    for (int i = 0; i < 3; ++i) NewFile(mFolder, QString("three%1").arg(i), {"Seldom", "Work"});
    QDir().mkpath(mFolder + "/.hidden");
    // The scan must pass over hidden folders: if it counted this file, usedTags() would hold four
    // names and not three.
    NewFile(mFolder + "/.hidden", "x", {"Secret"});
    TagsManager* manager = TagsManager::tagsManager();
    // The spy has to exist before the scan starts. Its wait() counts signals that arrive while it
    // waits, so the scan must report through the event loop and not from inside the call.
    QSignalSpy changed(manager, &TagsManager::tagListsChanged);
    manager->updateTagListInFolders({mFolder});
    QVERIFY(changed.wait(20000));
    QCOMPARE(manager->usedTags().first(), QString("Often"));
    QCOMPARE(manager->usedTags().size(), 3);
    QCOMPARE(manager->occurrencesOfTag("Often"), 5);
    const QStringList builtIn{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Grey", "Work", "Home", "Important"};
    QCOMPARE(manager->finderSidebarTags(), builtIn);
    QCOMPARE(manager->allTags().mid(0, 10), builtIn);
    QVERIFY(manager->allTags().contains("Often") && !manager->allTags().contains("Secret"));
    QCOMPARE(manager->colorIndexForTag("Red"), 6);
    QCOMPARE(manager->colorIndexForTag("Work"), 0);
    // Stored for the next start.
    QCOMPARE(UserDefaults::standardUserDefaults().stringArrayForKey("tags used").first(), QString("Often"));
  }

  void prefixMatchingAndAddedTags() {
    TagsManager* manager = TagsManager::tagsManager();
    manager->updateTagListFromTags({"Étude"});
    // The second, identical call checks that a known tag isn't appended again.
    manager->updateTagListFromTags({"Étude"});
    QCOMPARE(manager->allTags().count("Étude"), 1);
    QCOMPARE(manager->allTags().last(), QString("Étude"));
    QVERIFY(manager->tagsMatchingPrefix("r").contains("Red"));
    // A plain "e" finds "Étude", so matching ignores both case and accents.
    QVERIFY(manager->tagsMatchingPrefix("e").contains("Étude"));
    QVERIFY(manager->tagsMatchingPrefix("").isEmpty());
    QCOMPARE(manager->colorIndexForTag("never seen"), 0);
    // Comparing addresses checks that a colour index gives the same badge object on each call, not
    // a new copy.
    QCOMPARE(&TagsManager::colorBadgeForColorIndex(3), &TagsManager::colorBadgeForColorIndex(3));
  }

  void partialTokensAndWritingOnlyChangedFiles() {
    const QString a = NewFile(mFolder, "a", {"Red", "Work"});
    const QString b = NewFile(mFolder, "b", {"Red"});
    TagsTokenField field;
    // Red is on both real files and so is whole, while Work is on a alone and so is partial. The
    // unreadable third entry must not count, or Red would be partial too.
    field.setTagsFromFiles({a, b, "not a path"});
    QCOMPARE(Names(field.objectValue(), false), QStringList{"Red"});
    QCOMPARE(Names(field.objectValue(), true), QStringList{"Work"});
    QVERIFY(!field.hasBeenEdited());
    QCOMPARE(field.assignTagsToFiles({a, b}), QStringList());  // nothing changed
    // Add Home, remove Red: a keeps Work and gets Home; b gets Home.
    TagTokenList tokens = field.objectValue();
    // The partial Work token stays in the list. It stands for "leave each file as it is", which is
    // why a keeps Work and b doesn't gain it.
    tokens.removeAll(TagToken("Red", false));
    tokens.append(TagToken("Home", false));
    field.setObjectValue(tokens);
    QCOMPARE(field.assignTagsToFiles({a, b}), (QStringList{a, b}));
    QCOMPARE(RawTags(a), QByteArray("Work,Home"));
    QCOMPARE(RawTags(b), QByteArray("Home"));
    // Same tags in another order: nothing written.
    const QString c = NewFile(mFolder, "c", {"Work", "Red"});
    field.setObjectValue({TagToken("Red", false), TagToken("Work", false)});
    QCOMPARE(field.assignTagsToFiles({c}), QStringList());
    // The file's own order is still there; writing the field's tokens would have left "Red,Work".
    QCOMPARE(RawTags(c), QByteArray("Work,Red"));
  }

  void typingCompletesInlineAndArrowsMoveThroughMatches() {
    TagsManager::tagsManager()->updateTagListFromTags({"Reading", "Recipes"});
    FieldWindow w;
    QVERIFY(w.show());
    w.field->setFocus();
    QTRY_VERIFY(w.field->isPopoverShown());
    QLineEdit* editor = w.field->fieldEditor();
    QTest::keyClicks(editor, "re");
    // The typed letters keep their lower case and the completion adds "d" as selected text, so the
    // next key typed replaces it.
    QCOMPARE(editor->text(), QString("red"));
    QCOMPARE(editor->selectedText(), QString("d"));
    TagsPopoverController* popover = w.field->popoverController();
    QVERIFY(popover->showingMatchingTags());
    QCOMPARE(popover->shownTags().first(), QString("Red"));
    QVERIFY(popover->shownTags().contains("Reading"));
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(editor->text(), popover->shownTags()[1]);  // the tag in place of the token
    // The selection starts after the two typed characters, so mid(2) is the part that the
    // completion supplied.
    QCOMPARE(editor->selectedText(), popover->shownTags()[1].mid(2));
    QCOMPARE(popover->selectedTag(), popover->shownTags()[1]);
    // Taken before Return, because finishing the token may change what the popover has selected.
    const QString chosen = popover->selectedTag();
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(w.field->tagNames(), QStringList{chosen});
    QVERIFY(w.field->hasBeenEdited());
  }

  void shorterTagReplacesTheWholeToken() {
    // "Reading" was added by the test before this one and so precedes "Readme" in the list. This
    // test relies on running after it.
    TagsManager::tagsManager()->updateTagListFromTags({"Readme", "Re"});
    FieldWindow w;
    QVERIFY(w.show());
    w.field->setFocus();
    QTest::keyClicks(w.field->fieldEditor(), "rea");
    QCOMPARE(w.field->fieldEditor()->text(), QString("reading"));  // "Reading" comes first
    // "Re" is shorter than the typed "rea", so the field must replace the typed letters as well,
    // not just the selected completion.
    w.field->replaceCurrentTokenWith("Re");
    QCOMPARE(w.field->fieldEditor()->text(), QString("Re"));
  }

  void downOnLastSidebarTagShowsAllTags() {
    FieldWindow w;
    QVERIFY(w.show());
    w.field->setFocus();
    QTRY_VERIFY(w.field->isPopoverShown());
    TagsPopoverController* popover = w.field->popoverController();
    const int sidebar = int(popover->shownTags().size());
    QVERIFY(popover->hasShowAllRow());
    QCOMPARE(popover->rowCount(), sidebar + 1);
    // The first step selects row 0, so with ten sidebar tags the tenth step lands on row 9, the
    // last tag before the row that shows all.
    for (int i = 0; i < sidebar; ++i) popover->selectNext(1);
    QCOMPARE(popover->selectedTag(), QString("Important"));
    auto next = popover->selectNext(1);
    QVERIFY(w.field->showingAllKnownTags());
    QVERIFY(!popover->hasShowAllRow());
    QVERIFY(next);
    // allTags() begins with the sidebar tags, so the index equal to their number is the first tag
    // the sidebar didn't show.
    QCOMPARE(*next, TagsManager::tagsManager()->allTags()[sidebar]);
  }

  void escapeRestoresAndClickAddsFinishedToken() {
    FieldWindow w;
    QVERIFY(w.show());
    w.field->setObjectValue({TagToken("Work", false)});
    w.field->setFocus();
    QTRY_VERIFY(w.field->isPopoverShown());
    // The comma finishes the token, so "zz" is already in the field when Escape has to take it out
    // again.
    QTest::keyClicks(w.field->fieldEditor(), "zz,");
    QCOMPARE(w.field->tagNames(), (QStringList{"Work", "zz"}));
    QTest::keyClick(w.field->fieldEditor(), Qt::Key_Escape);
    QCOMPARE(w.field->tagNames(), QStringList{"Work"});
    QVERIFY(!w.field->hasBeenEdited());
    QVERIFY(!w.field->popoverController()->showingMatchingTags());
    // A click on a tag row puts that tag in as a finished token.
    TagsPopoverController* popover = w.field->popoverController();
    TagsTableView* table = popover->tableView();
    const QRect row = table->visualRect(table->model()->index(0, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    // The clicked row 0 is Red, the first sidebar tag. It joins behind Work, and the editor stays
    // empty because the token is finished.
    QCOMPARE(w.field->tagNames(), (QStringList{"Work", "Red"}));
    QVERIFY(w.field->fieldEditor()->text().isEmpty());
  }

  void backspaceSelectsThenRemovesTheLastToken() {
    FieldWindow w;
    QVERIFY(w.show());
    w.field->setObjectValue({TagToken("A", false), TagToken("B", true)});
    w.field->setFocus();
    // With no text to delete, the first Backspace just selects the last token, index 1; a second
    // press is needed to remove it.
    QTest::keyClick(w.field->fieldEditor(), Qt::Key_Backspace);
    QCOMPARE(w.field->selectedTokens(), QSet<int>{1});
    QTest::keyClick(w.field->fieldEditor(), Qt::Key_Backspace);
    QCOMPARE(w.field->tagNames(), QStringList{"A"});
  }

  void clickElsewhereClosesThePopover() {
    FieldWindow w;
    QVERIFY(w.show());
    QSignalSpy ended(w.field, &TagsTokenField::editingEnded);
    w.field->setFocus();
    QTRY_VERIFY(w.field->isPopoverShown());
    // A click in another window leaves it open.
    QWidget other;  // (not shown, so this window stays active)
    // Called directly, since a widget that isn't shown can't receive a real press.
    TagPopoverCloser::closePopoversNotRelatedToPress(&other);
    QVERIFY(w.field->isPopoverShown());
    // A click elsewhere in the same window closes it and moves the focus on.
    QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, w.window.height() - 5));
    // The popover must be closed as soon as the click returns, whereas the focus may move later
    // and is therefore polled for.
    QVERIFY(!w.field->isPopoverShown());
    // The click both closes the popover and moves the focus, yet editing must be reported as ended
    // once.
    QCOMPARE(ended.count(), 1);
    QTRY_VERIFY(w.next->hasFocus());
  }

  void emptyListStillHasOneRow() {
    FieldWindow w;
    QVERIFY(w.show());
    // Showing all tags leaves out the extra "show all" row, so an empty list really gives a row
    // count of 0. The popover must still be at least one row high.
    w.field->setShowingAllKnownTags(true);
    w.field->setFocus();
    QTRY_VERIFY(w.field->isPopoverShown());
    TagsPopoverController* popover = w.field->popoverController();
    popover->setTags(QStringList());
    QCOMPARE(popover->rowCount(), 0);
    QVERIFY(popover->popover()->height() >= popover->tableView()->verticalHeader()->defaultSectionSize());
  }
};

QUORVAL_QTEST_MAIN(TagsTest)
#include "Tags_test.moc"
