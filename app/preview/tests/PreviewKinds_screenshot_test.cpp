// Screenshots under a private X server of a search window's preview over the real local
// indexer: the bar over the document with its "Preview Kind" pop-up open, the "Occurrences"
// pop-up open with the search words and the hits' excerpts, the export dialog, and a row
// shown as its Quick Preview picture. Kept in build/screenshots/.
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "../../search/tests/ResultRowsFixture.h"
#include "preview/MoreTextView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewInstaller.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewOwnerBar.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "search/MatchesTable.h"
#include "search/PopoverThumbnailView.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "shell/QuorvalApp.h"
#include "toolkit/Alert.h"

// Drives one real search window through a single slot and saves four pictures: the kind pop-up,
// the occurrences menu, the export dialog and the row in another kind. The slot writes two text
// files, waits for them to be indexed, searches, selects the one row found and waits for its
// highlighting. The steps share that window and its selected row, so each pop-up or dialog is
// closed before the next step begins.
class PreviewKindsScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void kindAndOccurrencesPopUps();
};

void PreviewKindsScreenshotTest::kindAndOccurrencesPopUps() {
  const QString docs = qtestsupport::TestRoot() + "/docs";
  QString log;
  for (int night = 1; night <= 12; ++night)
    log += QString("Night %1. The keeper trims the wick; a light shows far out on the water.\n").arg(night);
  // Held in a variable because constData() points into these bytes and they must live until the
  // files are written.
  const QByteArray logText = log.toUtf8();
  QVERIFY(searchtest::WriteTextFiles(docs, {{"lighthouse-log.txt", logText.constData()},
                                            {"harbour.txt", "the harbour keeper"}}));
  SearchCenterController shell;
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(shell, docs);
  QVERIFY(collection);
  // Indexing goes on in the background; the search needs both files in before its count means
  // anything.
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 2), 120000);
  SearchWindow::installFactory();
  // Done before the window is built: the static_cast below needs the tab's preview to be a
  // PreviewController.
  PreviewInstaller::installInSearchTabs();
  {
    SearchWindow window;
    window.resize(1100, 720);
    window.showWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    SearchTab* tab = window.tabAt(0);
    QVERIFY(searchtest::WaitFor([&] { return !tab->sourceList()->checkedSources().empty(); }, 10000));
    tab->layoutManager()->multiColumnTable();
    // harbour.txt has "keeper" but no "light", so one row is found and row 0 is the log.
    QVERIFY(searchtest::SearchFor(tab, "keeper light", "1 item found"));
    tab->matchesTable()->selectRow(0);
    auto* preview = static_cast<PreviewController*>(tab->preview());
    auto* bar = tab->findChild<PreviewOwnerBar*>();
    QTRY_VERIFY_WITH_TIMEOUT(preview->getContainerView()->page() == PreviewPane::kText, 20000);
    QTRY_VERIFY(preview->hits()->textHighlighter()->finished());
    QTest::qWait(200);

    bar->kindPopUp()->showPopup();
    QTest::qWait(300);
    QVERIFY(QFile::exists(qtestsupport::SaveScreenShot("preview_kinds_kind_popup")));
    bar->kindPopUp()->hidePopup();

    QMenu* menu = bar->occurrencesMenu();
    // popup() returns at once, unlike exec(), so the picture can be taken while the menu is open.
    menu->popup(bar->occurrencesButton()->mapToGlobal(QPoint(0, bar->occurrencesButton()->height())));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::qWait(300);
    QVERIFY(QFile::exists(qtestsupport::SaveScreenShot("preview_kinds_occurrences")));
    menu->close();

    // Export with Highlights… from the bar's commands: the save dialog, proposing a name.
    preview->exportDocumentWithHighlights();
    QWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = window.findChild<QWidget*>("exportWithHighlightsDialog")) && dialog->isVisible());
    QTest::qWait(300);
    QVERIFY(QFile::exists(qtestsupport::SaveScreenShot("preview_kinds_export_dialog")));
    dialog->close();

    Alert::setRunHookForTesting([](Alert&) { return int(Alert::SecondButton); });  // "Just this Once"
    const int index = bar->kindPopUp()->findData(int(PreviewKinds::PreviewTypeQuickLook));
    bar->kindPopUp()->setCurrentIndex(index);
    // setCurrentIndex() called from code does not send activated(), so the signal a user's choice
    // would give is sent by hand.
    emit bar->kindPopUp()->activated(index);
    Alert::setRunHookForTesting(nullptr);
    QTRY_VERIFY(!preview->getContainerView()->pictureView()->thumbnail().isNull());
    QTest::qWait(200);
    QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(&window, "preview_kinds_quick_preview")));
  }
  // The block above has ended, so the window is destroyed before the shell is told to terminate.
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN_WITH_APP(PreviewKindsScreenshotTest, QuorvalApp)
#include "PreviewKinds_screenshot_test.moc"
