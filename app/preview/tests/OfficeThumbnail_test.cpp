// Office documents' result thumbnails: the thumbnail queue draws an .odt's first page through
// the real office suite's converter, stores it in the freedesktop cache (it is slow) and serves
// it from there next time without converting again; without the converter the type's icon.
#include <QSignalSpy>
#include <QtTest>

#include "preview/OfficeConversion.h"
#include "preview/OfficeThumbnailConverter.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "testsupport/DocumentFixtures.h"
#include "toolkit/FreedesktopThumbnails.h"
#include "toolkit/ThumbnailQueue.h"

namespace {
QString WriteOdt(const QString& name) {
  const QString folder = qtestsupport::TestRoot() + "/docs";
  QDir().mkpath(folder);
  const std::string bytes = testsupport::OfficeSuiteOdtOf({"Herbarium sheets", "A quillwort pressed in 1921."});
  QFile file(folder + "/" + name);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) return {};
  return file.fileName();
}

ThumbnailOrigin Ask(const QString& path, QImage* image) {
  ThumbnailQueue queue;  // the settings of the user defaults: slow thumbnails stored
  QSignalSpy ready(&queue, &ThumbnailQueue::thumbnailReady);
  queue.request(path, 128, ThumbnailPriority::Visible);
  if (!ready.wait(OfficeConversion::kTimeoutMs + 10000)) return ThumbnailOrigin::Icon;
  *image = ready[0][2].value<QImage>();
  return ready[0][3].value<ThumbnailOrigin>();
}
}  // namespace

class OfficeThumbnailTest : public QObject {
  Q_OBJECT
private slots:
  void anOfficeDocumentShowsItsFirstPage();
  void withoutAConverterTheTypeIconStands();
};

void OfficeThumbnailTest::anOfficeDocumentShowsItsFirstPage() {
  if (OfficeConversion::converterProgram().isEmpty())
    QSKIP("no office suite converter (soffice, package libreoffice-writer-nogui) is installed");
  OfficeThumbnailConverter::install();
  const QString path = WriteOdt("herbarium.odt");
  QVERIFY(!path.isEmpty());
  const int conversions = OfficeConversion::conversionsRun();
  QImage image;
  QCOMPARE(Ask(path, &image), ThumbnailOrigin::Generated);
  QCOMPARE(OfficeConversion::conversionsRun(), conversions + 1);
  QCOMPARE(image.height(), 128);  // a portrait page
  QVERIFY(image.width() < 128);
  // A conversion takes far longer than the half second after which thumbnails are kept.
  const QImage stored(FreedesktopThumbnails::entryPath(path, "normal"));
  QCOMPARE(stored.text("Thumb::MTime"), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));

  QCOMPARE(Ask(path, &image), ThumbnailOrigin::Cache);
  QCOMPARE(OfficeConversion::conversionsRun(), conversions + 1);
}

void OfficeThumbnailTest::withoutAConverterTheTypeIconStands() {
  ThumbnailProvider::setDocumentConverter(nullptr);
  const QString path = WriteOdt("unconverted.odt");
  QImage image;
  QCOMPARE(Ask(path, &image), ThumbnailOrigin::Icon);
  QVERIFY(!image.isNull());
  QVERIFY(!QFileInfo::exists(FreedesktopThumbnails::entryPath(path, "normal")));
}

QUORVAL_QTEST_MAIN(OfficeThumbnailTest)
#include "OfficeThumbnail_test.moc"
