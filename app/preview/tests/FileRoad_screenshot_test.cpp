// Screenshots of the file road's own pages under Xvfb: the player of a sound file, a picture
// larger than the pane scaled down to fit, and the message of a text no preferred encoding
// decodes.
#include <QVBoxLayout>
#include <QtTest>

#include "preview/ImagePreviewView.h"
#include "preview/MoreTextView.h"
#include "preview/PlainTextFile.h"
#include "preview/PreviewController.h"
#include "preview/PreviewPane.h"
#include "qtestsupport/PictureCheck.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/UserDefaults.h"

namespace {
// Gives back the path once the whole content is accepted, or an empty string when the open or the
// write fails. The QFile closes on return, so the bytes are flushed before a caller hands the path
// on.
QString Write(const QString& name, const QByteArray& bytes) {
  const QString path = qtestsupport::TestRoot() + "/docs/" + name;
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

QByteArray SilentWav() {
  QByteArray wav = "RIFF";
  // RIFF numbers are little-endian: 8036, which is 0x1F64, goes out as 64 1F 00 00.
  auto put32 = [&wav](quint32 v) {
    for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&wav](quint16 v) { wav += char(v & 0xFF), wav += char(v >> 8); };
  // The RIFF size leaves out the first 8 bytes of the file: a 44-byte header less 8 is 36, plus
  // 8000 samples of one byte.
  put32(36 + 8000);
  wav += "WAVEfmt ";
  put32(16), put16(1), put16(1), put32(8000), put32(8000), put16(1), put16(8);
  wav += "data";
  put32(8000);
  // 8-bit WAV samples are unsigned, so silence is the midpoint 0x80, not 0.
  return wav + QByteArray(8000, char(0x80));
}
}  // namespace

class FileRoadScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void thePages_data();
  void thePages();

private:
  std::unique_ptr<PreviewController> mPreview;
  // Declared after mPreview and so destroyed before it; addWidget() makes the controller's
  // container view a child of this window.
  std::unique_ptr<QWidget> mWindow;
};

void FileRoadScreenshotTest::initTestCase() {
  mPreview = std::make_unique<PreviewController>(nullptr);
  mWindow = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(mWindow.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mPreview->getContainerView());
  mWindow->resize(640, 420);
  mWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
}

void FileRoadScreenshotTest::thePages_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("page");
  QTest::newRow("sound") << "sound.wav" << int(PreviewPane::kMedia);
  QTest::newRow("large picture") << "meadow.png" << int(PreviewPane::kImage);
  QTest::newRow("encodings message") << "legacy.txt" << int(PreviewPane::kText);
}

void FileRoadScreenshotTest::thePages() {
  QFETCH(QString, name);
  QFETCH(int, page);
  QString path;
  if (name == "sound.wav") {
    path = Write(name, SilentWav());
  } else if (name == "meadow.png") {
    QImage picture(1600, 900, QImage::Format_RGB32);
    for (int y = 0; y < 900; ++y)
      for (int x = 0; x < 1600; ++x) picture.setPixelColor(x, y, QColor(60 + x / 16, 120 + y / 10, 60));
    path = qtestsupport::TestRoot() + "/docs/" + name;
    QVERIFY(picture.save(path));
  } else {
    // Must be set before the file is loaded. The byte 0xFC below can occur neither in ASCII nor in
    // UTF-8, so both encodings fail. The literal is split because \xDF followed directly by "e"
    // would be read as one longer hex escape.
    UserDefaults::standardUserDefaults().setString(PlainTextFile::kPreferredEncodingsKey, "utf-8, us-ascii");
    path = Write(name,
                 "Gr\xFC\xDF"
                 "e aus M\xFCnchen");
  }
  mPreview->updatePreviewWithFile(path, 0, 0, name, false);
  PreviewPane* pane = mPreview->getContainerView();
  // Polls with the event loop running, since the page may change only after the call above has
  // returned.
  QTRY_COMPARE_WITH_TIMEOUT(int(pane->page()), page, 20000);
  if (page == PreviewPane::kImage) QVERIFY(pane->imageView()->imageRect().width() < 640);  // scaled to fit
  if (page == PreviewPane::kText) QVERIFY(pane->textView()->toPlainText().contains("(utf-8, us-ascii)"));
  // Lets pending paints reach the screen before the picture is taken.
  QTest::qWait(200);
  QUORVAL_VERIFY_PICTURE(
      qtestsupport::SaveScreenshot(mWindow.get(), "preview_file_road_" + QFileInfo(name).baseName()));
}

QUORVAL_QTEST_MAIN(FileRoadScreenshotTest)
#include "FileRoad_screenshot_test.moc"
