// Screenshots of a preview tab under a private X server: a PDF with its outline (the hits
// counted under its entries), its occurrences and the PDF toolbar; the same PDF with the page
// thumbnails chosen; a text file with the text toolbar and its occurrences. Kept in
// build/screenshots/.
#include <QFile>
#include <QTest>

#include "PreviewScreenshotFixture.h"
#include "preview/PreviewAccessoryPane.h"
#include "preview/PreviewTabToolbar.h"
#include "qtestsupport/PictureCheck.h"

class PreviewTabScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void pdfWithOutlineAndThumbnails();
  void textWithItsToolbar();
};

void PreviewTabScreenshotTest::pdfWithOutlineAndThumbnails() {
  previewtest::PreviewScreenshots shots(QSize(1000, 660));
  PreviewTabController* tab = shots.openKeepersBook();
  QVERIFY(tab);
  QTRY_COMPARE(tab->toolbar()->identifier(), QString("PDFPreviewToolbar_v8.6"));
  QUORVAL_VERIFY_PICTURE(shots.save("preview_tab_pdf_outline"));

  PreviewAccessoryPane* pane = tab->accessoryPane();
  pane->changeAccessory(PreviewAccessoryPane::kPageThumbnails);
  QTRY_COMPARE(pane->shownAccessory(), int(PreviewAccessoryPane::kPageThumbnails));
  QUORVAL_VERIFY_PICTURE(shots.save("preview_tab_pdf_thumbnails_place"));
  pane->changeAccessory(PreviewAccessoryPane::kOutline);
}

void PreviewTabScreenshotTest::textWithItsToolbar() {
  const QString notes = qtestsupport::TestRoot() + "/keeper-notes.txt";
  QFile file(notes);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("Monday. The keeper lit the lamp at dusk.\n\nTuesday. Fog; the keeper rang the bell every hour.\n\n"
             "Wednesday. A ship passed close by. The keeper logged her name.\n");
  file.close();
  previewtest::PreviewScreenshots shots(QSize(900, 520));
  PreviewTabController* tab = shots.openKeeperTab(notes, 2);
  QVERIFY(tab);
  QTRY_COMPARE(tab->toolbar()->identifier(), QString("TextPreviewToolbar_v8.6"));
  QTRY_COMPARE(tab->accessoryPane()->occurrenceCount(), 3);
  QUORVAL_VERIFY_PICTURE(shots.save("preview_tab_text"));
}

QUORVAL_QTEST_MAIN(PreviewTabScreenshotTest)
#include "PreviewTab_screenshot_test.moc"
