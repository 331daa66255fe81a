// Screenshots of a PDF's page thumbnails beside its preview, under a private X server: a
// six-page log searched for three words, the pages with hits only and then every page with
// the most hits first, each page with its badges; six words on smaller thumbnails, whose last
// badge sums up the rest; and the order pop-up open. Kept in build/screenshots/.
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTest>

#include "PdfFixture.h"
#include "preview/PDFThumbnailItem.h"
#include "preview/PDFThumbnailSheetView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfPageThumbnailsPane.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/ThumbnailRequests.h"
#include "toolkit/UserDefaults.h"

namespace {
// Whether every thumbnail in sight has its rendered picture.
bool PicturesInSight(PDFThumbnailSheetView* sheet) {
  for (int position = 0; position < sheet->numberOfRows(); ++position) {
    ThumbnailItem* item = sheet->itemAtPosition(position);
    if (item->rowRect().intersects(sheet->requests()->visibleArea()) && !item->hasFreshImage()) return false;
  }
  return true;
}
}  // namespace

class PDFThumbnailSheetScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void pageThumbnailsWithBadges();
};

void PDFThumbnailSheetScreenshotTest::pageThumbnailsWithBadges() {
  const QStringList words = {"keeper", "lamp", "storm"};
  QList<QList<pdftest::Line>> pages(6);
  for (int p = 0; p < 6; ++p) {
    pages[p].append({{60, 60}, QString("Lighthouse log, week %1").arg(p + 1)});
    for (int i = 0; i < 36; ++i) {
      // Week 2 has no storm and no lamp; week 4 is all storms; the others mix.
      QString line = QString("Night %1: the sea was calm and the sky clear").arg(p * 36 + i + 1);
      if (p != 1 && p != 3 && i % 7 == 0) line = QString("Night %1: the keeper trimmed the lamp").arg(p * 36 + i + 1);
      if ((p == 3 && i % 2 == 0) || (p == 5 && i % 9 == 0))
        line = QString("Night %1: a storm came in from the west").arg(p * 36 + i + 1);
      if (p == 1) line = QString("Night %1: fog, nothing to note").arg(p * 36 + i + 1);
      pages[p].append({{60, 90.0 + i * 20}, line});
    }
  }
  const QString path = qtestsupport::TestRoot() + "/lighthouse-log.pdf";
  QVERIFY(pdftest::WritePdf(path, pages));
  UserDefaults::standardUserDefaults().setDouble("thumbnailsWidth", 110);

  QSplitter window;
  PreviewController preview(nullptr);
  auto* thumbnails = new PdfPageThumbnailsPane(&window);
  window.addWidget(thumbnails);
  window.addWidget(preview.getContainerView());
  window.setSizes({270, 530});
  window.resize(800, 600);
  thumbnails->attach(&preview);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  preview.setSearchString(words.join(' '), true);
  preview.updatePreviewWithPDFFile(path);
  QTRY_VERIFY_WITH_TIMEOUT(preview.hits()->pdfHighlighter()->finished(), 20000);
  PDFThumbnailSheetView* sheet = thumbnails->sheet();
  QCOMPARE(sheet->shownPages(), (QList<int>{0, 2, 3, 4, 5}));  // week 2 has no hit
  QTRY_VERIFY_WITH_TIMEOUT(PicturesInSight(sheet), 10000);
  QTest::qWait(300);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(&window, "pdf_page_thumbnails_hits")));

  thumbnails->setHidePagesWithNoHit(false);
  thumbnails->setSortPagesByHit(true);
  QCOMPARE(sheet->shownPages().first(), 3);  // the week of storms
  QCOMPARE(sheet->shownPages().last(), 1);   // and the week of fog
  QTRY_VERIFY_WITH_TIMEOUT(PicturesInSight(sheet), 10000);
  QTest::qWait(300);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(&window, "pdf_page_thumbnails_most_hits_first")));

  // Six words on smaller thumbnails: the last row that fits sums up the words left.
  preview.setSearchString("keeper lamp storm sea night fog", false);
  preview.startSearching();
  QTRY_VERIFY_WITH_TIMEOUT(preview.hits()->pdfHighlighter()->finished(), 20000);
  thumbnails->sizeSlider()->setValue(65);  // 40 points wide, 57 high: 3 rows
  // Week 1: keeper, lamp, then sea and night summed up in grey; week 4: storm, sea, then night
  // alone in its colour.
  auto* week1 = static_cast<PDFThumbnailItem*>(sheet->itemForRow(0));
  QCOMPARE(week1->badges().size(), 3);
  QVERIFY(week1->badges().last().summary);
  QCOMPARE(week1->badges().last().color, QColor::fromRgbF(0.75f, 0.75f, 0.75f));
  auto* week4 = static_cast<PDFThumbnailItem*>(sheet->itemForRow(3));
  QCOMPARE(week4->badges().size(), 3);
  QCOMPARE(week4->badges().last().text, QString("36"));
  QTRY_VERIFY_WITH_TIMEOUT(PicturesInSight(sheet), 10000);
  QTest::qWait(300);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenshot(&window, "pdf_page_thumbnails_six_words")));

  QMenu* menu = thumbnails->orderButton()->menu();
  menu->popup(thumbnails->orderButton()->mapToGlobal(QPoint(0, thumbnails->orderButton()->height())));
  QTRY_VERIFY(menu->isVisible());
  QTest::qWait(200);
  QVERIFY(QFile::exists(qtestsupport::SaveScreenShot("pdf_page_thumbnails_order_menu")));
  menu->close();
  UserDefaults::standardUserDefaults().removeObjectForKey("thumbnailsWidth");
}

QUORVAL_QTEST_MAIN(PDFThumbnailSheetScreenshotTest)
#include "PDFThumbnailSheet_screenshot_test.moc"
