// The preview kinds on the rows of a search window over the real local indexer: the bar over
// the preview shows the kind and the occurrences; "Just this Once" shows the row in the new
// kind and the next row in its stored kind; OK remembers the kind for the extension; Alt
// held shows a row as plain text once; the toolbar's kind item follows the selection; the
// export dialog proposes the name and writes the copy.
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QToolButton>

#include "PreviewWindowFixture.h"
#include "../../search/tests/ResultRowsFixture.h"
#include "preview/MoreTextView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewKindChoice.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewOccurrences.h"
#include "preview/PreviewOwnerBar.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "search/ResultViews.h"
#include "search/MatchesTable.h"
#include "search/PopoverThumbnailView.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "search/SearchWindowToolbar.h"
#include "toolkit/MoreToolbarItem.h"
#include "shell/QuorvalApp.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

namespace {
std::optional<CPropertyList::Dictionary> StoredKinds() {
  UserDefaults fresh(UserDefaults::standardUserDefaults().domain());
  return fresh.dictionaryForKey(PreviewKinds::kDefaultsKey);
}

struct AlertAnswer {
  QStringList messages;
  int answer = Alert::FirstButton;
  AlertAnswer() {
    Alert::setRunHookForTesting([this](Alert& alert) {
      messages << alert.messageText();
      return answer;
    });
  }
  ~AlertAnswer() { Alert::setRunHookForTesting(nullptr); }
};
}  // namespace

class PreviewKindsRowsTest : public previewtest::FoundRowsTest {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void theBarShowsTheKindAndTheOccurrences();
  void justThisOnceShowsTheRowInTheNewKindAndTheNextInItsStoredKind();
  void okRemembersTheKindForTheExtension();
  void altHeldShowsARowAsPlainTextOnce();
  void theToolbarKindItemFollowsTheSelection();
  void exportProposesTheNameAndWritesTheCopy();
  void aMailShowsItsSenderAndSubjectOverItsText();
  void theToggleCommandShrinksAndGrowsTheWindowByThePreview();

private:
  PreviewOwnerBar* bar() const { return mTab->findChild<PreviewOwnerBar*>(); }
  PreviewPane* pane() const { return preview()->getContainerView(); }
  void chooseKind(int kind);
  bool showsText(const QString& words) const;

  MatchesTable* mTable = nullptr;
};

void PreviewKindsRowsTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(mDocs, {
                                                {"lighthouse.txt", "the lighthouse keeper rows out at night"},
                                                {"harbour.txt", "the harbour keeper counts the boats"},
                                                {"note.eml", "From: Ann Rowe <ann@example.org>\n"
                                                             "To: crew@example.org\n"
                                                             "Subject: Boats at dawn\n"
                                                             "Date: Mon, 6 May 2024 07:08:00 +0000\n"
                                                             "Content-Type: text/plain\n\n"
                                                             "The keeper meets you at the pier.\n"},
                                            }));
  QCOMPARE(previewtest::OpenPreviewWindow(mDocs, 3, mShell, mWindow, mTab), QString());
  QVERIFY(preview() && bar());
  QCOMPARE(preview()->occurrencesController(), static_cast<OccurrencesController*>(bar()->occurrences()));
  mTable = mTab->matchesTable();
  QVERIFY(searchtest::SearchFor(mTab, "keeper", "3 items found"));
}

void PreviewKindsRowsTest::cleanupTestCase() {
  previewtest::ClosePreviewWindow(mShell, mWindow);
}

void PreviewKindsRowsTest::init() {
  UserDefaults::standardUserDefaults().removeObjectForKey(PreviewKinds::kDefaultsKey);
  UserDefaults::standardUserDefaults().removeObjectForKey("ignoreAlertsDict");
  PreviewKinds::reloadFromDefaults();
  mTable->clearSelection();
  QTRY_COMPARE(pane()->page(), PreviewPane::kNothing);
}

void PreviewKindsRowsTest::chooseKind(int kind) {
  QComboBox* kinds = bar()->kindPopUp();
  const int index = kinds->findData(kind);
  QVERIFY(index >= 0 && kinds->isEnabled());
  kinds->setCurrentIndex(index);
  emit kinds->activated(index);  // as when the user picks it
}

bool PreviewKindsRowsTest::showsText(const QString& words) const {
  return pane()->page() == PreviewPane::kText && pane()->textView()->toPlainText().contains(words);
}

void PreviewKindsRowsTest::theBarShowsTheKindAndTheOccurrences() {
  QComboBox* kinds = bar()->kindPopUp();
  QCOMPARE(kinds->accessibleName(), QString("Preview Kind"));
  QStringList names;
  for (int i = 0; i < kinds->count(); ++i) names << kinds->itemText(i);
  QCOMPARE(names, (QStringList{"Automatic", "Text with Metadata", "Plain Text", "Quick Preview", "File Thumbnail"}));
  QVERIFY(!kinds->isEnabled());  // nothing shown: no kind to change

  selectRowNamed("lighthouse.txt");
  QTRY_VERIFY_WITH_TIMEOUT(showsText("lighthouse keeper"), 20000);
  QTRY_VERIFY(preview()->hits()->textHighlighter()->finished());
  // A text file is shown by the file road in the text view: the kind stays Automatic.
  QCOMPARE(kinds->currentText(), QString("Automatic"));
  QCOMPARE(mTab->previewType(), int(PreviewKinds::PreviewTypeAutomatic));
  QVERIFY(kinds->isEnabled());
  QCOMPARE(PreviewKinds::table().at("txt"), 0);
  QTRY_COMPARE(bar()->occurrencesButton()->text(), QString("1/1"));
  QVERIFY(!bar()->progress()->isVisible());
  QMenu* menu = bar()->occurrencesMenu();
  const QList<QAction*> items = menu->actions();
  QCOMPARE(items.size(), 3);
  QCOMPARE(items[0]->text(), QString("keeper (1)"));
  QVERIFY(items[0]->isChecked());
  QVERIFY(items[1]->isSeparator());
  QVERIFY2(items[2]->text().contains("lighthouse keeper rows"), qPrintable(items[2]->text()));
  QVERIFY(items[2]->isChecked());
  // The word switched off: its hits go from the text and the list.
  items[0]->trigger();
  QTRY_VERIFY(preview()->hits()->textHighlighter()->finished());
  QTRY_COMPARE(bar()->occurrencesButton()->text(), QString("-"));
  QCOMPARE(preview()->hits()->textHighlighter()->occurrences().size(), 0);
  bar()->occurrencesMenu()->actions().first()->trigger();
  QTRY_COMPARE(bar()->occurrencesButton()->text(), QString("1/1"));
}

void PreviewKindsRowsTest::justThisOnceShowsTheRowInTheNewKindAndTheNextInItsStoredKind() {
  selectRowNamed("lighthouse.txt");
  QTRY_VERIFY_WITH_TIMEOUT(showsText("lighthouse keeper"), 20000);
  AlertAnswer alerts;
  alerts.answer = Alert::SecondButton;  // "Just this Once"
  chooseKind(PreviewKinds::PreviewTypeThumbnail);
  QCOMPARE(alerts.messages, QStringList{"Please note that changing preview type is persistent"});
  // This row in the new kind: the file's thumbnail (a text file's is its type's icon).
  QCOMPARE(pane()->page(), PreviewPane::kPicture);
  QCOMPARE(pane()->pictureView()->accessibleName(), QString("File Thumbnail"));
  QTRY_VERIFY(!pane()->pictureView()->thumbnail().isNull());
  QCOMPARE(bar()->kindPopUp()->currentText(), QString("File Thumbnail"));
  QCOMPARE(mTab->previewType(), int(PreviewKinds::PreviewTypeThumbnail));
  QVERIFY(!StoredKinds());
  QVERIFY(!preview()->kinds()->previewTypeTemporary());  // used up by showing the row again
  // The next row in its stored kind.
  selectRowNamed("harbour.txt");
  QTRY_VERIFY_WITH_TIMEOUT(showsText("harbour keeper"), 20000);
  QCOMPARE(bar()->kindPopUp()->currentText(), QString("Automatic"));
  QCOMPARE(PreviewKinds::table().at("txt"), 0);
}

void PreviewKindsRowsTest::okRemembersTheKindForTheExtension() {
  selectRowNamed("lighthouse.txt");
  QTRY_VERIFY_WITH_TIMEOUT(showsText("lighthouse keeper"), 20000);
  AlertAnswer alerts;
  chooseKind(PreviewKinds::PreviewTypeQuickLook);
  QCOMPARE(alerts.messages.size(), 1);
  QCOMPARE(pane()->page(), PreviewPane::kPicture);
  QCOMPARE(pane()->pictureView()->accessibleName(), QString("Quick Preview"));
  auto stored = StoredKinds();
  QVERIFY(stored);
  QCOMPARE(stored->at("txt").AsInteger().value_or(-1), 3);
  // Every file with the extension now shows so.
  selectRowNamed("harbour.txt");
  QTRY_COMPARE(pane()->page(), PreviewPane::kPicture);
  QCOMPARE(bar()->kindPopUp()->currentText(), QString("Quick Preview"));
  // Back to Automatic: written again, and the text shows.
  chooseKind(PreviewKinds::PreviewTypeAutomatic);
  QTRY_VERIFY_WITH_TIMEOUT(showsText("harbour keeper"), 20000);
  QCOMPARE(StoredKinds()->at("txt").AsInteger().value_or(-1), 0);
}

void PreviewKindsRowsTest::altHeldShowsARowAsPlainTextOnce() {
  PreviewKinds::storeKindForExtension("txt", PreviewKinds::PreviewTypeThumbnail);
  selectRowNamed("lighthouse.txt");
  QTRY_COMPARE_WITH_TIMEOUT(pane()->page(), PreviewPane::kPicture, 20000);
  // Alt held while the next row comes: it is shown as its indexed text, this once.
  QTest::keyPress(mWindow->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
  if (!SearchCenterController::keyIsDown(58)) {
    QTest::keyRelease(mWindow->windowHandle(), Qt::Key_Alt);
    QSKIP("this platform does not report a held Alt key to the application");
  }
  selectRowNamed("harbour.txt");
  QTRY_VERIFY_WITH_TIMEOUT(showsText("harbour keeper"), 20000);
  QCOMPARE(preview()->kinds()->previewType(), int(PreviewKinds::PreviewTypeText));
  // A kind chosen for once wins over the held key.
  preview()->changePreviewType(PreviewKinds::PreviewTypeQuickLook, true);
  QCOMPARE(pane()->page(), PreviewPane::kPicture);
  QCOMPARE(preview()->kinds()->previewType(), int(PreviewKinds::PreviewTypeQuickLook));
  QTest::keyRelease(mWindow->windowHandle(), Qt::Key_Alt);
  QVERIFY(!SearchCenterController::keyIsDown(58));
  QCOMPARE(PreviewKinds::table().at("txt"), int(PreviewKinds::PreviewTypeThumbnail));
  selectRowNamed("lighthouse.txt");
  QTRY_COMPARE_WITH_TIMEOUT(pane()->page(), PreviewPane::kPicture, 20000);
}

void PreviewKindsRowsTest::theToolbarKindItemFollowsTheSelection() {
  QVERIFY(!mTab->validateToolbarItemIdentifier("changePreviewTypeItemID"));
  selectRowNamed("lighthouse.txt");
  QTRY_VERIFY_WITH_TIMEOUT(showsText("lighthouse keeper"), 20000);
  QVERIFY(mTab->validateToolbarItemIdentifier("changePreviewTypeItemID"));
  // The window's toolbar item: enabled, its menu of kinds (no "Text with Metadata") with
  // the kind shown ticked; choosing from it changes the kind as the pop-up does.
  MoreToolbarItem* item = mWindow->toolbar()->itemForIdentifier("changePreviewTypeItemID");
  QVERIFY(item && item->menu());
  QTRY_VERIFY(item->isEnabled());
  QStringList entries;
  for (QAction* entry : item->menu()->actions())
    entries << entry->text() + (entry->isChecked() ? " ✓" : "");
  QCOMPARE(entries, (QStringList{"Automatic ✓", "Plain Text", "Quick Preview", "File Thumbnail"}));
  AlertAnswer alerts;
  alerts.answer = Alert::SecondButton;
  item->menu()->actions().last()->trigger();
  QCOMPARE(alerts.messages.size(), 1);
  QCOMPARE(pane()->page(), PreviewPane::kPicture);
  QCOMPARE(mTab->previewType(), int(PreviewKinds::PreviewTypeThumbnail));
  QTRY_VERIFY(item->menu()->actions().last()->isChecked());
  mTable->selectAll();
  QTRY_COMPARE(pane()->page(), PreviewPane::kItems);
  QVERIFY(!mTab->validateToolbarItemIdentifier("changePreviewTypeItemID"));
  QVERIFY(!bar()->kindPopUp()->isEnabled());
}

void PreviewKindsRowsTest::exportProposesTheNameAndWritesTheCopy() {
  selectRowNamed("lighthouse.txt");
  QTRY_VERIFY_WITH_TIMEOUT(showsText("lighthouse keeper"), 20000);
  QTRY_VERIFY(preview()->hits()->textHighlighter()->finished());
  QVERIFY(preview()->validateMenuItem(PreviewController::Command::ExportDocumentWithHighlights, 0));
  preview()->exportDocumentWithHighlights();
  QFileDialog* dialog = nullptr;
  QTRY_VERIFY((dialog = mWindow->findChild<QFileDialog*>("exportWithHighlightsDialog")) && dialog->isVisible());
  QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
  QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(mDocs).canonicalPath());
  QVERIFY2(dialog->selectedFiles().value(0).endsWith("/lighthouse.txt.rtf"),
           qPrintable(dialog->selectedFiles().join(',')));
  // The web page kind of file proposes the name of a web page.
  dialog->selectNameFilter(dialog->nameFilters().value(1));
  emit dialog->filterSelected(dialog->nameFilters().value(1));
  QVERIFY2(dialog->selectedFiles().value(0).endsWith("/lighthouse.txt.html"),
           qPrintable(dialog->selectedFiles().join(',')));
  const QString copy = qtestsupport::TestRoot() + "/lighthouse-copy.rtf";
  dialog->selectFile(copy);
  QMetaObject::invokeMethod(dialog, "accept");  // the dialog's Save button
  QTRY_VERIFY(QFile::exists(copy));
  QFile file(copy);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray rtf = file.readAll();
  QVERIFY(rtf.startsWith("{\\rtf1"));
  QVERIFY(rtf.contains("\\highlight"));
  QVERIFY(rtf.contains(" keeper}"));
}

void PreviewKindsRowsTest::aMailShowsItsSenderAndSubjectOverItsText() {
  // The mail file itself: the file road lays out its header lines over its body.
  selectRowNamed("note.eml");
  QTRY_VERIFY_WITH_TIMEOUT(showsText("meets you at the pier"), 20000);
  MoreTextView* view = pane()->textView();
  QVERIFY2(view->toPlainText().startsWith("Subject: Boats at dawn\nFrom: Ann Rowe <ann@example.org>\n"),
           qPrintable(view->toPlainText()));
  // A mail gone since it was indexed: its indexed text comes with the mail's header lines.
  const QString path = mDocs + "/note.eml", away = mDocs + "/../note.eml.away";
  QVERIFY(QFile::rename(path, away));
  mTable->clearSelection();
  QTRY_COMPARE(pane()->page(), PreviewPane::kNothing);
  selectRowNamed("note.eml");
  QTRY_VERIFY_WITH_TIMEOUT(showsText("meets you at the pier") && !view->toPlainText().startsWith("Subject: "), 20000);
  const QStringList lines = view->toPlainText().split('\n');
  QVERIFY2(lines.value(0).contains("Ann Rowe"), qPrintable(view->toPlainText()));
  QCOMPARE(lines.value(1), QString("Boats at dawn"));
  QVERIFY(!view->toPlainText().contains("Title: "));
  QVERIFY(view->document()->firstBlock().begin().fragment().charFormat().font().bold());
  QCOMPARE(view->widthFont(), MoreTextView::WidthFont::VariableWidth);
  QVERIFY(QFile::rename(away, path));
  // Chosen as plain text directly (Alt held, or the kind stored), it is not laid out as a mail.
  PreviewKinds::storeKindForExtension("eml", PreviewKinds::PreviewTypeText);
  mTable->clearSelection();
  QTRY_COMPARE(pane()->page(), PreviewPane::kNothing);
  selectRowNamed("note.eml");
  QTRY_VERIFY_WITH_TIMEOUT(showsText("meets you at the pier"), 20000);
  QVERIFY(view->toPlainText().startsWith("Title: Boats at dawn"));
}

void PreviewKindsRowsTest::theToggleCommandShrinksAndGrowsTheWindowByThePreview() {
  SearchTabLayout* layout = mTab->layoutManager();
  const bool vertical = layout->layout() == SearchTabLayout::kVerticalLayout;
  // A window with room around it on the screen.
  const QRect room = mWindow->screen()->availableGeometry();
  mWindow->setGeometry(room.adjusted(20, 20, -120, -80));
  QTRY_COMPARE(mWindow->geometry(), room.adjusted(20, 20, -120, -80));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the panes follow the new size
  QWidget* container = layout->previewPane()->parentWidget();
  QVERIFY(layout->previewVisible());
  const QRect before = mWindow->geometry();
  const int size = vertical ? container->height() : container->width();
  QVERIFY(size > 50);

  mTab->resultViews()->togglePreview();
  QVERIFY(!layout->previewVisible());
  QVERIFY(layout->previewToggledOff());
  // As far as the window's smallest size allows.
  const QSize smallest = mWindow->minimumSizeHint().expandedTo(mWindow->minimumSize());
  const int expected = vertical ? std::max(before.height() - size, smallest.height())
                                : std::max(before.width() - size, smallest.width());
  QVERIFY(expected < (vertical ? before.height() : before.width()));
  QTRY_COMPARE(vertical ? mWindow->geometry().height() : mWindow->geometry().width(), expected);
  QCOMPARE(mWindow->geometry().topLeft(), before.topLeft());
  const char* key = vertical ? "browserLayoutVerticalPreviewSize" : "browserLayoutHorizontalPreviewSize";
  QCOMPARE(UserDefaults::standardUserDefaults().doubleForKey(key), double(size));
  QTRY_VERIFY(UserDefaults::standardUserDefaults().boolForKey("browserLayoutPreviewToggledOff"));

  // Shown again: the window is as it was and the preview has its size back.
  mTab->resultViews()->togglePreview();
  QVERIFY(layout->previewVisible());
  QVERIFY(!layout->previewToggledOff());
  QTRY_COMPARE(mWindow->geometry(), before);
  QTRY_VERIFY(std::abs((vertical ? container->height() : container->width()) - size) <= 2);
  QTRY_VERIFY(!UserDefaults::standardUserDefaults().boolForKey("browserLayoutPreviewToggledOff"));
  mWindow->resize(1200, 800);
}

QUORVAL_QTEST_MAIN_WITH_APP(PreviewKindsRowsTest, QuorvalApp)
#include "PreviewKindsRows_test.moc"
