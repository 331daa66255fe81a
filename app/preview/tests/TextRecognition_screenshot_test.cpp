// Pictures of a text-recognition job under a real X server: the confirmation with its
// options, the progress panel while the real ocrmypdf works on a scanned PDF, and the summary.
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include "ScanFixture.h"
#include "preview/PDF_OCRManager.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

// Runs one job over two scanned files and takes a picture at each of its three stages. A hook
// stands in for running the alerts: it is called first for the confirmation and later for the
// summary, and the panel is pictured in between, while the first call has already returned and the
// work goes on. The hook and the spy must be in place before the job starts, and the pictures are
// judged after it has ended.
class TextRecognitionScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void theConfirmationThePanelAndTheSummary();
};

void TextRecognitionScreenshotTest::theConfirmationThePanelAndTheSummary() {
  const QString folder = qtestsupport::TestRoot() + "/scans";
  QVERIFY(QDir().mkpath(folder));
  QStringList files;
  for (const char* name : {"minutes 1987.pdf", "minutes 1988.pdf"}) {
    files << folder + "/" + name;
    QVERIFY(scantest::WriteScannedPdf(files.last(), {"Minutes of the garden club", "Quillwort by the pond"}));
  }
  UserDefaults::standardUserDefaults().setBool("PDF OCR reindex", false);
  PDF_OCRManager manager(PDF_OCRManager::Job::RecognizePdf, "PDF OCR", "OCR", "a scanned PDF file", "Perform OCR");
  QStringList shots, messages;
  Alert::setRunHookForTesting([&](Alert& alert) {
    alert.layoutAlert();
    alert.show();
    QTest::qWait(200);
    // No shot yet means this is the confirmation; the next alert is the summary.
    shots << qtestsupport::SaveScreenshot(
        &alert, shots.isEmpty() ? "text_recognition_confirmation" : "text_recognition_summary");
    messages << alert.messageText();
    alert.hide();
    return int(Alert::FirstButton);
  });
  QSignalSpy finished(&manager, &PDF_OCRManager::jobFinished);
  manager.performOnFiles(files);
  QWidget* panel = manager.progressPanel();
  QVERIFY(panel->isVisible());
  QLabel* current = nullptr;
  for (QLabel* label : panel->findChildren<QLabel*>())
    if (label->accessibleDescription() == "File in work") current = label;
  QVERIFY(current);
  // The label stays empty until a file is in work, and the panel's picture should show a file
  // name.
  QTRY_VERIFY_WITH_TIMEOUT(!current->text().isEmpty(), 60000);
  QTest::qWait(200);
  const QString panelShot = qtestsupport::SaveScreenshot(panel, "text_recognition_progress");
  QVERIFY(finished.wait(180000));
  // The hook refers to shots and messages, which are locals of this function, so it is taken out
  // before they go.
  Alert::setRunHookForTesting(nullptr);
  QCOMPARE(messages, (QStringList{"When some text has been optically recognized in a scanned PDF file:",
                                  "Some text has been recognized in 2 PDF documents"}));
  for (const QString& shot : shots) QUORVAL_VERIFY_PICTURE(shot);
  QUORVAL_VERIFY_PICTURE(panelShot);
}

QUORVAL_QTEST_MAIN(TextRecognitionScreenshotTest)
#include "TextRecognition_screenshot_test.moc"
