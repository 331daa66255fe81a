// The preview kinds remembered per extension, the change of kind with its alert, the owner's
// protocol in the order a text preview sends it, the mail layout, text only, and the text
// written with its highlights (read back from the file).
#include <QCheckBox>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "preview/HighlightsExport.h"
#include "PdfFixture.h"
#include "preview/IndexedTextLayout.h"
#include "preview/JVMarkedScroller.h"
#include "preview/HighlightPalette.h"
#include "preview/MoreTextView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/OccurrencesController.h"
#include "preview/PreviewFileType.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewKindChoice.h"
#include "preview/PreviewOccurrences.h"
#include "preview/PreviewOwnerBar.h"
#include "preview/PreviewController.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewPane.h"
#include "preview/TextExport.h"
#include "preview/TextHitHighlighter.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

namespace {
// What is stored on disk, read by a store of its own (not the application's cached one).
std::optional<CPropertyList::Dictionary> StoredKinds() {
  UserDefaults fresh(UserDefaults::standardUserDefaults().domain());
  // Without the key the optional is empty, which the tests read as "nothing was written".
  return fresh.dictionaryForKey(PreviewKinds::kDefaultsKey);
}

// Clears the stored table and the remembered alert answers, then the table in memory. The reload
// has to come last: it reads the store, and before the removal it would bring the old kinds back.
void ForgetKinds() {
  UserDefaults::standardUserDefaults().removeObjectForKey(PreviewKinds::kDefaultsKey);
  UserDefaults::standardUserDefaults().removeObjectForKey("ignoreAlertsDict");
  PreviewKinds::reloadFromDefaults();
}

// Copies of what an alert displayed, because the hook gets the Alert by reference and the test
// looks at the texts after the alert is done.
struct ShownAlert {
  QString message, details;
  QStringList buttons;
  bool suppressionBox = false;
};

// Answers every alert with `answer` and keeps what it showed.
struct AlertAnswer {
  QList<ShownAlert> shown;
  // Read when an alert runs, not when the hook is set, so a test can change it between two alerts.
  int answer = Alert::FirstButton;
  bool tickSuppression = false;
  AlertAnswer() {
    // The hook keeps a pointer to this object, so the object must stay where it is while alerts
    // can run, and must not be copied or moved.
    Alert::setRunHookForTesting([this](Alert& alert) {
      ShownAlert a{alert.messageText(), alert.informativeText(), {}, alert.showsSuppressionButton()};
      for (QPushButton* button : alert.buttons()) a.buttons << button->text();
      shown << a;
      // Ticked before the answer is returned, as a user ticks the box before pressing a button, so
      // the alert can remember that answer.
      if (tickSuppression && alert.suppressionButton()) alert.suppressionButton()->setChecked(true);
      return answer;
    });
  }
  // Takes the hook out before the object goes; a later alert would otherwise write into a
  // destroyed list.
  ~AlertAnswer() { Alert::setRunHookForTesting(nullptr); }
};

// An owner that writes down every call, and makes an asked-for occurrence current as an
// owner's list does.
class RecordingOwner : public OccurrencesController {
public:
  // Keeps a plain pointer and the preview is given one back, so neither owns the other. The
  // preview has to outlive any call to goToOccurrence() here.
  explicit RecordingOwner(PreviewController* preview) : mPreview(preview) {}
  QStringList calls;
  // Set before a search in a PDF, to pass over the checks that hold for a text's hits alone.
  bool pdf = false;
  QStringList excerpts;
  // A bool goes through arg() as a number, so the lists below have animateProgress(1) for true and
  // animateProgress(0) for false.
  void animateProgress(bool a) override { calls << QString("animateProgress(%1)").arg(a); }
  void determinateProgress(float) override { calls << "determinateProgress"; }
  void clearOccurrencesList() override { calls << "clearOccurrencesList"; }
  void setSearchWords(const QStringList& w) override { calls << "setSearchWords(" + w.join(',') + ")"; }
  void updateOccurrencesWidgets(int32_t i) override { calls << QString("updateOccurrencesWidgets(%1)").arg(i); }
  // Written down before it is passed on, so the calls the preview makes in answer come after it in
  // the list: goToOccurrence(2), then clearTOCItem and updateOccurrencesWidgets(2).
  void goToOccurrence(int32_t i) override {
    calls << QString("goToOccurrence(%1)").arg(i);
    mPreview->goToOccurrence(i);
  }
  void addOccurrence(const QString& excerpt, HitExtractor::Range hit, uint32_t page, const QRectF& rect,
                     int64_t word) override {
    calls << QString("addOccurrence(%1)").arg(word);
    // The range counts from the start of the excerpt, not of the document, so this cuts out the
    // matched word. A wrong offset shows up as a wrong word in the comparison of excerpts.
    excerpts << excerpt.mid(hit.location, hit.length);
    if (pdf) return;  // a PDF's hits have their pages and rectangles
    // A text has no pages, so its hits come with page 0 and a null rectangle.
    QCOMPARE(page, 0u);
    QVERIFY(rect.isNull());
  }
  void updateOccurrencesInThumbnails() override { calls << "updateOccurrencesInThumbnails"; }
  void setTOCRoot(const PdfOutline*, int) override { calls << "setTOCRoot"; }
  void resetHits() override { calls << "resetHits"; }
  void addHitForTOCItemForPage(uint32_t, const QPointF&) override { calls << "addHitForTOCItemForPage"; }
  void reloadTOC() override { calls << "reloadTOC"; }
  void highlightTOCItemForPage(uint32_t, const QRectF&, bool, bool) override { calls << "highlightTOCItemForPage"; }
  void clearTOCItem() override { calls << "clearTOCItem"; }
  void setPreviewTitle(const QString&) override { calls << "setPreviewTitle"; }
  void updatePreviewType(int32_t k) override { calls << QString("updatePreviewType(%1)").arg(k); }
  bool isPartOfSearchWindow() const override { return false; }

private:
  PreviewController* mPreview;
};

// The calls collapsed: runs of the same call become "call ×n".
QStringList Collapsed(const QStringList& calls) {
  QStringList out;
  int run = 0;
  for (int i = 0; i < calls.size(); ++i) {
    ++run;
    // A run ends at the last call or where the next one differs. For a, a, b the count reaches 2
    // at the second a, "a ×2" is written and b starts again from 0. Equal calls with others
    // between them stay separate entries.
    if (i + 1 < calls.size() && calls[i + 1] == calls[i]) continue;
    out << (run > 1 ? QString("%1 ×%2").arg(calls[i]).arg(run) : calls[i]);
    run = 0;
  }
  return out;
}
}  // namespace

// The table of kinds and the defaults are shared by the whole process, so init() clears them and
// the slots do not depend on their order. A slot that follows the preview's calls gives it a
// RecordingOwner, one that looks at the widgets a real bar; both are taken off again before they
// are destroyed.
class PreviewKindsTest : public QObject {
  Q_OBJECT
private slots:
  // Qt Test runs this before each test function, and for one with data before each row.
  void init() { ForgetKinds(); }
  void extensionsAreLowerCaseWithoutTheDot_data();
  void extensionsAreLowerCaseWithoutTheDot();
  void aFirstLookUpIsKeptInMemoryAndAPersistentChangeWritesTheTable();
  void theFileRoadChoosesTheViewerByType_data();
  void theFileRoadChoosesTheViewerByType();
  void theChangeOfKindAsksOnceAndJustThisOnceRemembersNothing();
  void anAnswerRememberedByTheAlertAppliesWithoutShowingIt();
  void theOwnerIsToldInTheOrderOfATextPreview();
  void hitsInThreeBatchesReachTheOwnerInOrder();
  void aPdfsHitsTellTheOwnerForThePageThumbnails();
  void theOccurrencesMenuListsTheHitsAroundTheCurrentOne();
  void mailHeaderLinesFromTheFileMetadata();
  void mailListsAndDates();
  void textOnlyShowsTheRichTextAsPlainTextAndGoesBack();
  void exportWritesTheHighlightsAsRtfAndHtml();
};

void PreviewKindsTest::extensionsAreLowerCaseWithoutTheDot_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("extension");
  QTest::newRow("upper case") << "/docs/A.TXT" << "txt";
  // What follows the last dot counts: "tar" is left out and "GZ" becomes "gz".
  QTest::newRow("last dot") << "/docs/backup.tar.GZ" << "gz";
  QTest::newRow("none") << "/docs/README" << "";
  // A dot that opens the file name starts a hidden file's name and not an extension.
  QTest::newRow("only a leading dot") << "/home/u/.profile" << "";
  QTest::newRow("trailing dot") << "/docs/odd." << "";
  // The dot belongs to the folder. Searching the whole path for the last dot would give
  // "old/plain".
  QTest::newRow("dot in a folder") << "/docs.old/plain" << "";
  QTest::newRow("a web address") << "?.html" << "html";
}

void PreviewKindsTest::extensionsAreLowerCaseWithoutTheDot() {
  QFETCH(QString, path);
  QFETCH(QString, extension);
  QCOMPARE(PreviewKinds::extensionOf(path), extension);
  // QCOMPARE takes a null and an empty QString as equal, so the comparison above would let a null
  // one pass.
  QVERIFY(!PreviewKinds::extensionOf(path).isNull());  // "" is a key of its own
}

// PDFs and web pages have viewers of their own, whatever the case of their extension; text, mail
// and a name without extension give None. The test creates none of these files, so the answer has
// to come from the name.
void PreviewKindsTest::theFileRoadChoosesTheViewerByType_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("viewer");
  using V = PreviewFileType::FileViewer;
  QTest::newRow("pdf") << "/docs/report.PDF" << int(V::PDF);
  QTest::newRow("html") << "/docs/page.html" << int(V::Web);
  QTest::newRow("htm") << "/docs/page.HTM" << int(V::Web);
  QTest::newRow("xhtml") << "/docs/page.xhtml" << int(V::Web);
  QTest::newRow("upper case") << "/docs/PAGE.HTML" << int(V::Web);
  QTest::newRow("text") << "/docs/notes.txt" << int(V::None);
  QTest::newRow("mail") << "/docs/note.eml" << int(V::None);
  QTest::newRow("no extension") << "/docs/README" << int(V::None);
}

void PreviewKindsTest::theFileRoadChoosesTheViewerByType() {
  QFETCH(QString, path);
  QFETCH(int, viewer);
  QCOMPARE(int(PreviewFileType::fileViewerFor(path)), viewer);
}

void PreviewKindsTest::aFirstLookUpIsKeptInMemoryAndAPersistentChangeWritesTheTable() {
  PreviewController preview(nullptr);
  // An extension not seen before gets 0, Automatic, and is entered in the table in memory, which
  // at() below relies on finding.
  preview.kinds()->previewTypeForFile("/docs/A.TXT");
  QCOMPARE(preview.kinds()->previewExtension(), QString("txt"));
  QCOMPARE(preview.kinds()->previewType(), 0);
  QCOMPARE(PreviewKinds::table().at("txt"), 0);
  QVERIFY(!StoredKinds());  // in memory only

  // True tells that the kind has changed and was written; the second call below, with the same
  // kind, gives false.
  QVERIFY(PreviewKinds::storeKindForExtension("txt", PreviewKinds::PreviewTypeQuickLook));
  auto stored = StoredKinds();
  QVERIFY(stored);
  QCOMPARE(stored->size(), size_t(1));
  // An entry that is no integer becomes -1, which is no kind, so the comparison fails instead of
  // reading an empty optional.
  QCOMPARE(stored->at("txt").AsInteger().value_or(-1), 3);
  // The same kind again writes nothing.
  UserDefaults::standardUserDefaults().removeObjectForKey(PreviewKinds::kDefaultsKey);
  // The key was removed from the store but the table in memory still has 3 for "txt". The kind
  // therefore counts as unchanged, and a key found afterwards could only come from a needless
  // write.
  QVERIFY(!PreviewKinds::storeKindForExtension("txt", PreviewKinds::PreviewTypeQuickLook));
  QVERIFY(!StoredKinds());

  // A later launch reads the stored table once; values that are no kinds are left out.
  CPropertyList::Dictionary written{{"txt", CPropertyList::Integer(4)},
                                    {"pdf", CPropertyList::Integer(9)},
                                    {"odt", CPropertyList::String("2")}};
  // The 4 is a kind and is taken over. The 9 is beyond the kinds and "2" is a string and not a
  // number, so "pdf" and "odt" fall back to 0.
  UserDefaults::standardUserDefaults().setObject(PreviewKinds::kDefaultsKey, CPropertyList::MakeDictionary(written));
  // Needed because the table is not read from the store again by itself; without it "txt" would
  // still be 3 from the steps above.
  PreviewKinds::reloadFromDefaults();
  QCOMPARE(PreviewKinds::kindForExtension("txt"), 4);
  QCOMPARE(PreviewKinds::kindForExtension("pdf"), 0);
  QCOMPARE(PreviewKinds::kindForExtension("odt"), 0);
}

void PreviewKindsTest::theChangeOfKindAsksOnceAndJustThisOnceRemembersNothing() {
  PreviewController preview(nullptr);
  RecordingOwner owner(&preview);
  preview.setOccurrencesController(&owner);
  // The look-up comes first because it sets the extension that a change of kind applies to and
  // that the alert names.
  preview.kinds()->previewTypeForFile("/docs/A.TXT");
  AlertAnswer alerts;
  alerts.answer = Alert::SecondButton;  // "Just this Once"
  preview.changePreviewType(PreviewKinds::PreviewTypeThumbnail, false);
  QCOMPARE(alerts.shown.size(), 1);
  // A reference into the list, good until the next alert is appended; it is not used after that.
  const ShownAlert& a = alerts.shown.first();
  QCOMPARE(a.message, QString("Please note that changing preview type is persistent"));
  QCOMPARE(a.buttons, (QStringList{"OK", "Just this Once"}));
  QVERIFY(a.suppressionBox);
  QVERIFY2(a.details.startsWith("The kind of preview you select will be used by default for other files with the "
                                "same filename extension (.txt).\n\n"),
           qPrintable(a.details));
  QVERIFY(a.details.contains("“Quick Preview” or “File Thumbnail”"));
  QVERIFY(!a.details.contains("Quick Look") && !a.details.contains("option"));
  QCOMPARE(preview.kinds()->previewType(), 4);
  // Marks the kind as waiting for one look-up. The kind itself is already in force and the owner
  // has been told of it.
  QVERIFY(preview.kinds()->previewTypeTemporary());
  QVERIFY(!StoredKinds());
  QCOMPARE(owner.calls.last(), QString("updatePreviewType(4)"));
  // The next look-up uses the kind once; the one after it the stored kind.
  preview.kinds()->previewTypeForFile("/docs/B.txt");
  QCOMPARE(preview.kinds()->previewType(), 4);
  // The look-up uses the mark up, whichever file it is for. C.txt, with the same extension, then
  // gets 0 from the table, as "Just this Once" stored nothing.
  QVERIFY(!preview.kinds()->previewTypeTemporary());
  preview.kinds()->previewTypeForFile("/docs/C.txt");
  QCOMPARE(preview.kinds()->previewType(), 0);

  // OK: remembered and written; a name without extension is "<none>" in the alert.
  alerts.answer = Alert::FirstButton;
  // The last look-up was for C.txt, so OK stores the kind under "txt".
  preview.changePreviewType(PreviewKinds::PreviewTypeText, false);
  QCOMPARE(StoredKinds()->at("txt").AsInteger().value_or(-1), 2);
  preview.kinds()->previewTypeForFile("/docs/README");
  preview.changePreviewType(PreviewKinds::PreviewTypeQuickLook, false);
  QVERIFY(alerts.shown.last().details.contains("(<none>)"));
  QCOMPARE(StoredKinds()->at("").AsInteger().value_or(-1), 3);
  // Temporarily (Alt held in the pop-up): no alert, nothing stored.
  const int asked = int(alerts.shown.size());
  // Goes back to "txt", stored as 2 above. The temporary change to 4 must leave that 2 as it is.
  preview.kinds()->previewTypeForFile("/docs/A.TXT");
  preview.changePreviewType(PreviewKinds::PreviewTypeThumbnail, true);
  QCOMPARE(alerts.shown.size(), asked);
  QCOMPARE(StoredKinds()->at("txt").AsInteger().value_or(-1), 2);
  // The owner was declared after the preview and is destroyed first, so the preview must let go of
  // it before the slot ends.
  preview.setOccurrencesController(nullptr);
}

void PreviewKindsTest::anAnswerRememberedByTheAlertAppliesWithoutShowingIt() {
  PreviewController preview(nullptr);
  preview.kinds()->previewTypeForFile("/docs/a.md");
  AlertAnswer alerts;
  alerts.answer = Alert::SecondButton;
  alerts.tickSuppression = true;
  preview.changePreviewType(PreviewKinds::PreviewTypeThumbnail, false);
  QCOMPARE(alerts.shown.size(), 1);
  // The tick is kept in the defaults under the alert's own key; init() clears this dictionary, or
  // the alert would stay silent in the tests that count it.
  QVERIFY(UserDefaults::standardUserDefaults().dictionaryForKey("ignoreAlertsDict")->count(
      "changingPreviewFileTypePersistant"));
  // Not shown again; its remembered "Just this Once" applies.
  preview.kinds()->previewTypeForFile("/docs/b.md");
  // The look-up for b.md has used up the first temporary kind, so the mark found below can only
  // come from this second change. The hook would have added a second entry to the list if the
  // alert had run.
  preview.changePreviewType(PreviewKinds::PreviewTypeQuickLook, false);
  QCOMPARE(alerts.shown.size(), 1);
  QVERIFY(preview.kinds()->previewTypeTemporary());
  QVERIFY(!StoredKinds());
}

void PreviewKindsTest::theOwnerIsToldInTheOrderOfATextPreview() {
  PreviewController preview(nullptr);
  RecordingOwner owner(&preview);
  preview.setOccurrencesController(&owner);
  // The words get their numbers in this order, keeper 0 and light 1, and addOccurrence() passes
  // these numbers on.
  preview.setSearchString("keeper light", true);
  IndexedContent content;
  content.path = "/docs/log.txt";
  content.text = "the keeper sees the light; the keeper sleeps";
  preview.updatePreviewWithContents(content);
  // The highlighter goes on working after the update returns, so the event loop has to turn until
  // the last hit is in.
  QTRY_VERIFY(preview.hits()->textHighlighter()->finished());
  // The progress starts before the list is cleared and stops after the last hit. The text has
  // keeper, light, keeper, hence the words 0, 1, 0. The preview asks the owner for the first hit
  // instead of making it current itself; the owner calls back, and then the widgets are updated.
  QCOMPARE(Collapsed(owner.calls), (QStringList{
                                       "setSearchWords(keeper,light)",
                                       "animateProgress(1)",
                                       "clearOccurrencesList",
                                       "addOccurrence(0)",
                                       "addOccurrence(1)",
                                       "addOccurrence(0)",
                                       "goToOccurrence(0)",
                                       "clearTOCItem",
                                       "updateOccurrencesWidgets(0)",
                                       "animateProgress(0)",
                                   }));
  QCOMPARE(owner.excerpts, (QStringList{"keeper", "light", "keeper"}));
  QCOMPARE(preview.hits()->currentOccurrence(), 0);
  // A click on a mark goes through the owner's list, which makes the hit current.
  owner.calls.clear();
  // Stands in for the click. The marks count from 0 like the hits, so 2 is the second "keeper".
  emit preview.getContainerView()->scroller()->markClicked(2);
  QCOMPARE(owner.calls, (QStringList{"goToOccurrence(2)", "clearTOCItem", "updateOccurrencesWidgets(2)"}));
  QCOMPARE(preview.hits()->currentOccurrence(), 2);

  // A word switched off by the owner: a new search lists only the other word's hits.
  owner.calls.clear();
  owner.excerpts.clear();
  // One flag for each search word, in their order: keeper stays on and light goes off.
  preview.highlightWords({true, false}, true);
  QTRY_VERIFY(preview.hits()->textHighlighter()->finished());
  // The round starts again with the progress and the clearing, and no setSearchWords comes before
  // them: the words are the same, though one is off.
  QCOMPARE(owner.calls.mid(0, 2), (QStringList{"animateProgress(1)", "clearOccurrencesList"}));
  QCOMPARE(owner.excerpts, (QStringList{"keeper", "keeper"}));
  // Nothing to show: the progress stops.
  owner.calls.clear();
  preview.updatePreviewWithNothing();
  // Even with nothing to show the round is opened and closed, so an owner is left with an empty
  // list and a progress that has stopped.
  QCOMPARE(owner.calls, (QStringList{"animateProgress(1)", "clearOccurrencesList", "animateProgress(0)"}));
  preview.setOccurrencesController(nullptr);
}

void PreviewKindsTest::hitsInThreeBatchesReachTheOwnerInOrder() {
  PreviewController preview(nullptr);
  RecordingOwner owner(&preview);
  preview.setOccurrencesController(&owner);
  preview.setSearchString("tern", true);
  IndexedContent content;
  QStringList lines;
  // One hit a line. 120 is not a multiple of the batch size, so the last batch is a short one.
  for (int i = 0; i < 120; ++i) lines << QString("line %1 a tern flies").arg(i);
  content.text = lines.join('\n');
  preview.updatePreviewWithContents(content);
  QTRY_VERIFY(preview.hits()->textHighlighter()->finished());
  // 50, 50, 20: the first batch brings hit 0 into view, the two others leave the current hit.
  QCOMPARE(Collapsed(owner.calls), (QStringList{
                                       "setSearchWords(tern)",
                                       "animateProgress(1)",
                                       "clearOccurrencesList",
                                       "addOccurrence(0) ×50",
                                       "goToOccurrence(0)",
                                       "clearTOCItem",
                                       "updateOccurrencesWidgets(0)",
                                       "addOccurrence(0) ×50",
                                       "updateOccurrencesWidgets(-1)",
                                       "addOccurrence(0) ×20",
                                       "updateOccurrencesWidgets(-1)",
                                       "animateProgress(0)",
                                   }));
  preview.setOccurrencesController(nullptr);
}

void PreviewKindsTest::aPdfsHitsTellTheOwnerForThePageThumbnails() {
  const QString path = qtestsupport::TestRoot() + "/tern-log.pdf";
  // Two pages, each with one line of text at the given position.
  QVERIFY(pdftest::WritePdf(path, {{{{60, 80}, "a tern flies"}}, {{{60, 80}, "two terns, a tern"}}}));
  PreviewController preview(nullptr);
  RecordingOwner owner(&preview);
  // Set before the search, as the hits of a PDF would fail the checks for page 0 and a null
  // rectangle.
  owner.pdf = true;
  preview.setOccurrencesController(&owner);
  preview.setSearchString("tern", true);
  preview.updatePreviewWithPDFFile(path);
  QTRY_VERIFY(preview.hits()->pdfHighlighter()->finished());
  // The thumbnails hear of the hits once they are listed.
  const qsizetype lastHit = owner.calls.lastIndexOf("addOccurrence(0)");
  QVERIFY(lastHit >= 0);
  // indexOf() starts at the last hit and gives -1 if it finds nothing, so a call that is missing
  // and one that came too early both fail here.
  QVERIFY(owner.calls.indexOf("updateOccurrencesInThumbnails", lastHit) > lastHit);
  preview.setOccurrencesController(nullptr);
}

void PreviewKindsTest::theOccurrencesMenuListsTheHitsAroundTheCurrentOne() {
  PreviewController preview(nullptr);
  PreviewOwnerBar bar(&preview, nullptr);
  preview.setOccurrencesController(bar.occurrences());
  preview.setSearchString("tern", true);
  IndexedContent content;
  QStringList lines;
  for (int i = 0; i < 300; ++i) lines << QString("line %1 a tern flies").arg(i);
  content.text = lines.join('\n');
  preview.updatePreviewWithContents(content);
  QTRY_VERIFY(preview.hits()->textHighlighter()->finished());
  // Hits count from 0 inside and from 1 on the button, so hit 0 of 300 reads "1/300".
  QCOMPARE(bar.occurrencesButton()->text(), QString("1/300"));
  QCOMPARE(bar.searchWordsOccurrencesCount(), QList<int>{300});
  // Reads the menu anew at each call, since the hits it lists move with the current one.
  auto texts = [&] {
    QStringList out;
    for (QAction* a : bar.occurrencesMenu()->actions()) out << (a->isSeparator() ? "—" : a->text());
    return out;
  };
  QStringList menu = texts();
  // The word and the separator, then 200 hits, then one line for the rest: 300 - 200 leaves the
  // "100 later occurrences".
  QCOMPARE(menu.size(), 2 + 200 + 1);
  QCOMPARE(menu.mid(0, 2), (QStringList{"tern (300)", "—"}));
  QVERIFY(menu[2].startsWith("…line 0 a tern flies"));
  QCOMPARE(menu.last(), QString("100 later occurrences"));
  // Further down, the hits around the current one; choosing one makes it current.
  bar.occurrences()->goToOccurrence(250);
  QCOMPARE(preview.hits()->currentOccurrence(), 250);
  menu = texts();
  QCOMPARE(menu.value(2), QString("100 earlier occurrences"));
  // With hit 250 current the menu lists hits 100 to 299. They reach the end, so the line for the
  // 100 earlier ones is there and none for later ones.
  QCOMPARE(menu.size(), 2 + 1 + 200);
  // Past the word, the separator and the line for earlier hits, the first one listed is hit 100,
  // and 20 further on is hit 120. The button then shows it as 121.
  QAction* hit = bar.occurrencesMenu()->actions().value(2 + 1 + 20);  // occurrence 120
  QVERIFY(hit->text().contains("line 120 "));
  hit->trigger();
  QCOMPARE(preview.hits()->currentOccurrence(), 120);
  QCOMPARE(bar.occurrencesButton()->text(), QString("121/300"));
  preview.setOccurrencesController(nullptr);
}

void PreviewKindsTest::mailHeaderLinesFromTheFileMetadata() {
  MoreTextView view;
  IndexedContent mail;
  mail.text = "See you at the pier.";
  // "‖" parts the entries, "＝" the key from its value and "⦚" the values of a list. The entry
  // without "＝" and the one with an empty value must leave no trace, and the doubled "⦚⦚" no empty
  // name. Both a title and a subject are given, to see that the subject wins.
  mail.spotlightMetadata = "kMDItemTitle＝Old title‖kMDItemSubject＝Boats at dawn‖kMDItemAuthors＝Ann Rowe⦚⦚Tom Keel"
                           "‖kMDItemAuthorEmailAddresses＝ann@example.org‖kMDItemRecipientEmailAddresses＝crew@example.org"
                           "‖noequals‖kMDItemRecipients＝‖com_apple_mail_dateReceived＝2024-05-06 07:08";
  IndexedTextLayout::layOutMail(&view, mail);
  const QStringList lines = view.toPlainText().split('\n');
  QCOMPARE(lines.value(0), QString("Ann Rowe, Tom Keel (ann@example.org)"));
  QCOMPARE(lines.value(1), QString("Boats at dawn"));
  // The recipients' names are empty, so the address stands alone, without the parentheses it has
  // after the sender's names.
  QCOMPARE(lines.value(2), QString("To: crew@example.org"));
  // The text depends on the machine's time zone and locale, so it is asked of parseDate() itself,
  // which mailListsAndDates() checks.
  QCOMPARE(lines.value(3), "Date: " + IndexedTextLayout::parseDate("2024-05-06 07:08"));
  QCOMPARE(lines.value(4), QString());  // the half-height break
  QCOMPARE(lines.value(5), QString("See you at the pier."));
  QCOMPARE(view.widthFont(), MoreTextView::WidthFont::VariableWidth);

  QTextDocument* document = view.document();
  const QTextBlock sender = document->findBlockByNumber(0);
  const QTextCharFormat senderFormat = sender.begin().fragment().charFormat();
  QVERIFY(senderFormat.font().bold());
  QCOMPARE(senderFormat.font().pointSizeF(), view.variableWidthFont().pointSizeF() + 2);
  // The subject follows an empty label: it is in the regular font.
  QTextCursor subject(document->findBlockByNumber(1));
  // charFormat() tells the format of the character before the cursor. One step to the right makes
  // that the first character of the line.
  subject.movePosition(QTextCursor::Right);
  QVERIFY(!subject.charFormat().font().bold());
  // "To: " bold and grey, its value grey in the regular font.
  QTextCursor to(document->findBlockByNumber(2));
  to.movePosition(QTextCursor::Right);
  QVERIFY(to.charFormat().font().bold());
  QCOMPARE(to.charFormat().foreground().color(), QColor::fromRgbF(0.33f, 0.33f, 0.33f));
  // At the end of the block the character before the cursor is the last one of the value, past the
  // bold label.
  to.movePosition(QTextCursor::EndOfBlock);
  QVERIFY(!to.charFormat().font().bold());
  QCOMPARE(to.charFormat().foreground().color(), QColor::fromRgbF(0.33f, 0.33f, 0.33f));

  // Addresses without names: the addresses alone; no subject: the title; no date: no line.
  IndexedContent plain;
  plain.text = "body";
  plain.spotlightMetadata = "kMDItemAuthorEmailAddresses＝a@x.org⦚b@x.org‖kMDItemTitle＝Only a title";
  // The same view is laid out again, so the comparison of the whole text also shows that nothing
  // of the first mail is left.
  IndexedTextLayout::layOutMail(&view, plain);
  QCOMPARE(view.toPlainText(), QString("a@x.org, b@x.org\nOnly a title\n\nbody"));
}

void PreviewKindsTest::mailListsAndDates() {
  // Empty pieces are dropped, in the middle and at the end, so no ", , " or trailing comma
  // appears.
  QCOMPARE(IndexedTextLayout::convertToCommaDelimitedList("a⦚⦚b⦚"), QString("a, b"));
  // Separators alone give a null string, and not just an empty one.
  QVERIFY(IndexedTextLayout::convertToCommaDelimitedList("⦚⦚").isNull());
  // A text that is no date comes back unchanged, so the line still has something to show.
  QCOMPARE(IndexedTextLayout::parseDate("yesterday"), QString("yesterday"));
  // The time in the metadata is UTC and is shown in local time; near midnight the date can change
  // with it, so both are taken from the converted value.
  QDateTime utc(QDate(2024, 5, 6), QTime(7, 8), Qt::UTC);
  const QDateTime local = utc.toLocalTime();
  const QString shown = IndexedTextLayout::parseDate("2024-05-06 07:08");
  // The start and the end are compared apart, which leaves open what stands between the date and
  // the time.
  QVERIFY2(shown.startsWith(QLocale().toString(local.date(), QLocale::LongFormat)), qPrintable(shown));
  QVERIFY(shown.endsWith(QLocale().toString(local.time(), QLocale::ShortFormat)));
}

namespace {
// The "text only" item is checked while the text alone is shown.
bool DisplayedAsTextOnly(const PreviewController& preview) {
  bool checked = false;
  // The tick comes back through the last argument. The return value tells if the item is enabled
  // and is not needed here.
  preview.validateMenuItem(PreviewController::Command::ToggleTextOnly, 1, &checked);
  return checked;
}
}  // namespace

void PreviewKindsTest::textOnlyShowsTheRichTextAsPlainTextAndGoesBack() {
  PreviewController preview(nullptr);
  PreviewPane* pane = preview.getContainerView();
  IndexedContent content;
  content.path = "/docs/notes.txt";
  content.title = "Notes";
  content.text = "body text";
  preview.updatePreviewWithContents(content);
  // The indexed text counts as plain text: there is nothing more plain to show.
  preview.toggleTextOnly(true);
  QVERIFY(!DisplayedAsTextOnly(preview));
  QVERIFY(!preview.validateMenuItem(PreviewController::Command::ToggleTextOnly, 1));

  // A rich text (as a file's own viewer shows it) becomes its plain string.
  MoreTextView* view = pane->textView();
  // Puts rich text into the view directly, so the preview has something that differs from its
  // plain string.
  view->setBuiltText(MoreTextView::WidthFont::VariableWidth);
  view->setHtml("<h1>Harbour</h1><p>boats <b>at</b> dawn</p>");
  preview.toggleTextOnly();
  QVERIFY(DisplayedAsTextOnly(preview));
  QVERIFY(preview.validateMenuItem(PreviewController::Command::ToggleTextOnly, 1));
  // The tags are gone, and the break between the heading and the paragraph has become a line
  // break.
  QCOMPARE(view->toPlainText(), QString("Harbour\nboats at dawn"));
  QVERIFY(view->displaysPlainText());
  // The switch replaces what the view shows, but the preview must still know the file it belongs
  // to.
  QCOMPARE(preview.getFilePath(), QString("/docs/notes.txt"));
  bool checked = false;
  QVERIFY(preview.validateMenuItem(PreviewController::Command::ToggleTextOnly, 1, &checked));
  QVERIFY(checked);
  // Asked for text only again (a segment 1): nothing happens; the toggle goes back.
  preview.toggleTextOnly(true);
  QVERIFY(DisplayedAsTextOnly(preview));
  preview.toggleTextOnly();
  QVERIFY(!DisplayedAsTextOnly(preview));
  // The rich text is back, so the item is enabled again, unlike for the indexed text above.
  QVERIFY(preview.validateMenuItem(PreviewController::Command::ToggleTextOnly, 1));
}

void PreviewKindsTest::exportWritesTheHighlightsAsRtfAndHtml() {
  PreviewController preview(nullptr);
  PreviewPane* pane = preview.getContainerView();
  preview.setSearchString("tern gull", true);
  IndexedContent content;
  content.path = qtestsupport::TestRoot() + "/shore.txt";
  content.title = "Shore {notes}";
  // Braces and the backslash have a meaning in RTF, and the dash and the "ï" lie outside ASCII, so
  // the writer has to escape them all for the text to come back whole.
  content.text = "a tern and a gull\nthe tern — again, naïve \\ braces {x}";
  preview.updatePreviewWithContents(content);
  QTRY_VERIFY(preview.hits()->textHighlighter()->finished());
  QCOMPARE(preview.hits()->textHighlighter()->occurrences().size(), 3);
  QCOMPARE(preview.highlightsExport()->pathExtensionForExportDocumentAtPath(content.path), QString("rtf"));
  QVERIFY(preview.validateMenuItem(PreviewController::Command::ExportDocumentWithHighlights, 0));
  // What the view shows is the measure for both files read back below.
  const QString shown = pane->textView()->toPlainText();

  // HTML read back: the same text, each hit on its word's light colour and bold.
  const QString htmlPath = qtestsupport::TestRoot() + "/shore.html";
  // The same method writes either format; the extension of the path decides which.
  QVERIFY(preview.highlightsExport()->exportDocumentWithHighlightsToPath(htmlPath));
  QFile htmlFile(htmlPath);
  QVERIFY(htmlFile.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(htmlFile.readAll());
  QVERIFY(html.startsWith("<!DOCTYPE html>\n"));
  // Exactly one, so that no second declaration can contradict the first.
  QCOMPARE(html.count(QRegularExpression("<meta[^>]*charset", QRegularExpression::CaseInsensitiveOption)), 1);
  QTextDocument read;
  read.setHtml(html);
  QCOMPARE(read.toPlainText(), shown);
  for (const Occurrence& hit : preview.hits()->textHighlighter()->occurrences()) {
    QTextCursor at(&read);
    // charFormat() looks at the character before the cursor, so a hit that starts at 10 needs
    // position 11 to give the format of its first letter.
    at.setPosition(int(hit.location + 1));
    QCOMPARE(at.charFormat().background().color().rgb(), HighlightPalette::lightHighlightColor(hit.searchItemIdx).rgb());
    QVERIFY(at.charFormat().font().bold());
  }
  QTextCursor plain(&read);
  plain.setPosition(shown.indexOf("and") + 1);
  // "and" is no search word, so it must have no background; a highlight that ran on past its hit
  // would show here.
  QCOMPARE(plain.charFormat().background().style(), Qt::NoBrush);

  // RTF read back: the colour table holds both words' colours; each hit is a bold
  // highlighted group; the text without the control words is the shown text.
  const QString rtfPath = qtestsupport::TestRoot() + "/shore.rtf";
  QVERIFY(preview.highlightsExport()->exportDocumentWithHighlightsToPath(rtfPath));
  QFile rtfFile(rtfPath);
  QVERIFY(rtfFile.open(QIODevice::ReadOnly));
  const QString rtf = QString::fromLatin1(rtfFile.readAll());
  QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
  // The pattern takes in the semicolon of the empty first entry, which in RTF is colour 0, so the
  // first item of this list is colour 1.
  const QStringList table = QRegularExpression("\\{\\\\colortbl;([^}]*)\\}").match(rtf).captured(1).split(';');
  auto indexOf = [&](const QColor& c) {
    // The 1 added turns the list's index into the RTF number. A colour that is missing gives -1 +
    // 1 = 0, which the check of tern and gull refuses.
    return int(table.indexOf(QString("\\red%1\\green%2\\blue%3").arg(c.red()).arg(c.green()).arg(c.blue()))) + 1;
  };
  const int tern = indexOf(HighlightPalette::lightHighlightColor(0));
  const int gull = indexOf(HighlightPalette::lightHighlightColor(1));
  QVERIFY(tern > 0 && gull > 0 && tern != gull);
  // The highlight and the character background must have the same number, and the group must close
  // right after the word, so a highlight that is too long does not count.
  QCOMPARE(rtf.count(QRegularExpression(QString("\\\\b\\\\cf\\d+\\\\highlight%1\\\\cb%1 tern\\}").arg(tern))), 2);
  QCOMPARE(rtf.count(QRegularExpression(QString("\\\\b\\\\cf\\d+\\\\highlight%1\\\\cb%1 gull\\}").arg(gull))), 1);
  // The tables go first, whole, as their font names and semicolons would otherwise remain as text.
  QString text = QString(rtf).remove(QRegularExpression("\\{\\\\(fonttbl|colortbl)[^\\n]*\\n"));
  // Escaped backslashes and braces are parked as the characters 1, 2 and 3, or the steps below
  // would take them for control words and group braces.
  text.replace("\\par\n", "\n").replace("\\line ", "\n").replace("\\\\", "\x01").replace("\\{", "\x02").replace("\\}", "\x03");
  text.replace(QRegularExpression("\\\\u(-?\\d+)\\?"), "\x04\\1\x04");
  // What still has a backslash is a control word, with its number and the one space that ends it.
  // That space is not part of the text; a second one would be.
  text.remove(QRegularExpression("\\\\[a-z]+-?\\d* ?")).remove('{').remove('}');
  QRegularExpression unicode("\x04(-?\\d+)\x04");
  // RTF writes these numbers as signed 16-bit values, so a code above 32767 comes negative and the
  // two casts bring it back; the dash is 8212 and fits. Each pass removes one fenced number and
  // the search starts again, as the positions have moved.
  for (auto m = unicode.match(text); m.hasMatch(); m = unicode.match(text))
    text.replace(m.capturedStart(), m.capturedLength(), QChar(char16_t(int16_t(m.captured(1).toInt()))));
  // The parked characters come back last, when no step is left that could take them for RTF.
  text.replace("\x01", "\\").replace("\x02", "{").replace("\x03", "}");
  QCOMPARE(text.trimmed(), shown);
}

QUORVAL_QTEST_MAIN(PreviewKindsTest)
#include "PreviewKinds_test.moc"
