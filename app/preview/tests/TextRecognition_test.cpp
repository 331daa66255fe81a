// Text recognition of scanned PDF files and conversion of images, with the real ocrmypdf,
// tesseract and img2pdf on files made by the test: the recognised text is in the rewritten
// file, which keeps its mode, attributes and (when asked) its date and gets the tag; every
// failing run leaves the file byte for byte and no temporary file; an image becomes a PDF
// beside it only where no PDF of that name exists. Then the job as the user runs it: the
// confirmation's options, the counts and the summary texts.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <utime.h>
#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ScanFixture.h"
#include "preview/PDF_OCRManager.h"
#include "preview/TextRecognitionFile.h"
#include "preview/TextRecognitionSummary.h"
#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/FileTags.h"
#include "toolkit/UserDefaults.h"

namespace {
// The tests look for "pond", "mountain pond" and "quillwort" in the recognised text, so a change
// to these lines has to be carried into those checks.
const QStringList kLines = {"Quillwort grows beside", "the quiet mountain pond"};
constexpr time_t kOldDate = 1262304000;  // 1 January 2010

// Hidden and system entries are listed too, so a temporary file with a leading dot would show up
// as a leftover. Sorting by name lets the tests compare whole lists.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// In whole seconds; 0 when the file cannot be examined, which matches neither kOldDate nor a
// current time.
time_t ModificationDate(const QString& path) {
  struct stat st {};
  return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mtime : 0;
}

// The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
// sticky, so the result compares directly with 0640. A file that cannot be examined gives 0.
mode_t Mode(const QString& path) {
  struct stat st {};
  return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// getxattr returns the length and adds no terminating zero, so the array is built from that
// length. A missing attribute, or a value over 256 bytes, makes the call fail and gives an empty
// array.
QByteArray Comment(const QString& path) {
  char value[256] = {};
  const ssize_t n = getxattr(QFile::encodeName(path).constData(), "user.xdg.comment", value, sizeof value);
  return n < 0 ? QByteArray() : QByteArray(value, int(n));
}

// Gives the file an old date, a mode of its own and a comment, as a user's file has.
void LiveIn(const QString& path) {
  chmod(QFile::encodeName(path).constData(), 0640);
  // 16 is the length of the text without its terminating zero, so Comment() reads back exactly
  // these bytes.
  setxattr(QFile::encodeName(path).constData(), "user.xdg.comment", "from the archive", 16, 0);
  // Access and modification time are both set. Any later write to the file would move its date, so
  // the tests call this function after their last write.
  const utimbuf times{kOldDate, kOldDate};
  utime(QFile::encodeName(path).constData(), &times);
}
}  // namespace

// The tests work on three levels: one file through TextRecognitionFile, the summary's wording from
// bare counts, and a whole job through PDF_OCRManager with recorded alerts. Each test has a folder
// of its own, so a folder listing shows exactly what a run added, removed or left behind.
class TextRecognitionTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void aScannedPdfGetsItsTextAndKeepsWhatItWas();
  void withoutTheDateOptionTheDateIsTheRewrite();
  void aBackupHoldsTheFileAsItWas();
  void aFailingRunLeavesTheFileByteForByte_data();
  void aFailingRunLeavesTheFileByteForByte();
  void anImageBecomesAPdfBesideIt();
  void anExistingPdfMakesTheImageFailAndStay();
  void theSummarySays_data();
  void theSummarySays();
  void aJobCountsWhatItRecognised();
  void anEmptyTagFieldBecomesTheDefaultTagSwitchedOff();
  void stopLetsTheFileInWorkFinishAndLeavesTheOthers();

private:
  QString mFolder;
  std::unique_ptr<QTemporaryDir> mDir;
};

void TextRecognitionTest::initTestCase() {
  // A failure in initTestCase keeps the test functions from running, so a missing tool is reported
  // once by name and not as a row of failed recognitions.
  for (const char* tool : {"ocrmypdf", "img2pdf", "tesseract"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) QFAIL(qPrintable(QString("%1 is not installed").arg(tool)));
}

void TextRecognitionTest::init() {
  // Assigning the new directory destroys the previous one, which deletes its files, so no test
  // sees the leftovers of another. The X's are replaced by random characters.
  mDir = std::make_unique<QTemporaryDir>(qtestsupport::TestRoot() + "/scans-XXXXXX");
  mFolder = mDir->path();
}

void TextRecognitionTest::aScannedPdfGetsItsTextAndKeepsWhatItWas() {
  const QString path = mFolder + "/letter.pdf";
  QVERIFY(scantest::WriteScannedPdf(path, kLines));
  QVERIFY(!scantest::PdfText(path).contains("pond"));  // a picture only
  LiveIn(path);
  TextRecognitionOptions options;
  options.tag = "OCR";
  const TextRecognitionOutcome outcome = TextRecognitionFile::recognizePdf(path, options);
  QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
  QVERIFY(outcome.eligible);
  QCOMPARE(outcome.changedPaths, QStringList{path});
  // The scanned line begins with a capital Q, hence the comparison without regard to case. The
  // whole text is printed on failure to show what was read in its place.
  QVERIFY2(scantest::PdfText(path).contains("quillwort", Qt::CaseInsensitive), qPrintable(scantest::PdfText(path)));
  QVERIFY(scantest::PdfText(path).contains("mountain pond"));
  QCOMPARE(Mode(path), mode_t(0640));
  QCOMPARE(ModificationDate(path), kOldDate);
  QCOMPARE(Comment(path), QByteArray("from the archive"));
  QCOMPARE(FileTags::read(path), std::optional<QStringList>(QStringList{"OCR"}));
  QCOMPARE(Entries(mFolder), QStringList{"letter.pdf"});  // no temporary file left
  // A second run finds text on every page: nothing to do, and not an error.
  const QByteArray rewritten = scantest::Bytes(path);
  const TextRecognitionOutcome again = TextRecognitionFile::recognizePdf(path, options);
  QVERIFY(!again.eligible && !again.succeeded);
  QCOMPARE(scantest::Bytes(path), rewritten);
}

void TextRecognitionTest::withoutTheDateOptionTheDateIsTheRewrite() {
  const QString path = mFolder + "/mixed.pdf";
  // A page of text stays as it is; the scanned page after it is the one recognised.
  QVERIFY(scantest::WriteScannedPdf(path, kLines, "Herbarium notes"));
  LiveIn(path);
  // File dates are compared in whole seconds and the rewrite may fall in this same second, so the
  // check below is >=. The old date from 2010 would still fail it.
  const time_t before = time(nullptr);
  TextRecognitionOptions options;
  options.preserveDate = false;
  const TextRecognitionOutcome outcome = TextRecognitionFile::recognizePdf(path, options);
  QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
  QVERIFY(ModificationDate(path) >= before);
  const QString text = scantest::PdfText(path);
  QVERIFY(text.contains("Herbarium notes"));
  QVERIFY(text.contains("pond"));
  // An optional that holds an empty list. An optional without a value would not compare equal to
  // it.
  QCOMPARE(FileTags::read(path), std::optional<QStringList>(QStringList{}));  // no tag asked
}

void TextRecognitionTest::aBackupHoldsTheFileAsItWas() {
  const QString path = mFolder + "/report.pdf";
  QVERIFY(scantest::WriteScannedPdf(path, kLines));
  const QByteArray original = scantest::Bytes(path);
  TextRecognitionOptions options;
  options.backup = true;
  options.tag = "Scanned";
  const TextRecognitionOutcome outcome = TextRecognitionFile::recognizePdf(path, options);
  QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
  // The archive's name is the full file name with ".zip" added, so "report.pdf" gives
  // "report.pdf.zip".
  QCOMPARE(Entries(mFolder), (QStringList{"report.pdf", "report.pdf.zip"}));
  QCOMPARE(FileTags::read(path + ".zip"), std::optional<QStringList>(QStringList{"Scanned"}));
  // The archive holds the file as it was.
  zip_t* archive = zip_open(QFile::encodeName(path + ".zip").constData(), ZIP_RDONLY, nullptr);
  QVERIFY(archive);
  zip_stat_t entry;
  QCOMPARE(zip_stat(archive, "report.pdf", 0, &entry), 0);
  // The buffer takes the unpacked size from the archive's entry and is left unfilled because
  // zip_fread writes it. A short read or an error gives another count and fails before the bytes
  // are compared.
  QByteArray unpacked(qsizetype(entry.size), Qt::Uninitialized);
  zip_file_t* file = zip_fopen(archive, "report.pdf", 0);
  QVERIFY(file);
  QCOMPARE(zip_fread(file, unpacked.data(), entry.size), zip_int64_t(entry.size));
  zip_fclose(file);
  zip_close(archive);
  QCOMPARE(unpacked, original);
}

// The eligible column separates two kinds of failure. It is true where the file was a scan to
// recognise but the run could not be carried through, and false where there was nothing to
// recognise: a damaged file, no PDF, or no page in need of it.
void TextRecognitionTest::aFailingRunLeavesTheFileByteForByte_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("eligible");  // counted as an error in the summary
  QTest::newRow("the tool stopped at its time-out") << "timeout" << true;
  QTest::newRow("a damaged PDF") << "damaged" << false;
  QTest::newRow("text on every page") << "text" << false;
  QTest::newRow("its backup archive exists") << "backup exists" << true;
  QTest::newRow("not a PDF at all") << "not a pdf" << false;
}

void TextRecognitionTest::aFailingRunLeavesTheFileByteForByte() {
  QFETCH(QString, kind);
  QFETCH(bool, eligible);
  const QString path = mFolder + "/scan.pdf";
  TextRecognitionOptions options;
  options.tag = "OCR";
  if (kind == "text") {
    // Without lines the picture page after the typed page is blank, so the file offers no text to
    // recognise.
    QVERIFY(scantest::WriteScannedPdf(path, {}, "Only typed words here"));
  } else if (kind == "not a pdf") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain words, no PDF");
  } else {
    QVERIFY(scantest::WriteScannedPdf(path, kLines));
  }
  // No running time is allowed at all, so the time-out strikes however fast the machine is.
  if (kind == "timeout") options.timeoutMs = 0;
  if (kind == "damaged") {
    const QByteArray whole = scantest::Bytes(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A PDF keeps its cross-reference table and trailer at the end, so the first third still
    // begins like a PDF but has lost them. The file closes at the end of this block, which writes
    // it out before LiveIn dates it.
    file.write(whole.left(whole.size() / 3));
  }
  if (kind == "backup exists") {
    options.backup = true;
    QFile archive(path + ".zip");
    QVERIFY(archive.open(QIODevice::WriteOnly));
    archive.write("an earlier backup");
  }
  LiveIn(path);
  // Taken after the file and, for that row, the earlier archive are in place, so the checks below
  // compare with the folder as the run found it.
  const QByteArray before = scantest::Bytes(path);
  const QStringList entries = Entries(mFolder);
  const TextRecognitionOutcome outcome = TextRecognitionFile::recognizePdf(path, options);
  QVERIFY(!outcome.succeeded);
  QVERIFY(!outcome.failure.isEmpty());
  QCOMPARE(outcome.eligible, eligible);
  QCOMPARE(scantest::Bytes(path), before);
  QCOMPARE(Entries(mFolder), entries);
  // Same bytes are not enough: a file rewritten with identical contents would have a new date.
  QCOMPARE(ModificationDate(path), kOldDate);
  QCOMPARE(FileTags::read(path), std::optional<QStringList>(QStringList{}));
  if (kind == "backup exists") QCOMPARE(scantest::Bytes(path + ".zip"), QByteArray("an earlier backup"));
}

void TextRecognitionTest::anImageBecomesAPdfBesideIt() {
  const QString image = mFolder + "/scan.jpg";
  QVERIFY(scantest::WriteScannedImage(image, kLines));
  LiveIn(image);
  TextRecognitionOptions options;
  options.tag = "OCR";
  const TextRecognitionOutcome outcome = TextRecognitionFile::convertImage(image, options);
  QVERIFY2(outcome.succeeded, qPrintable(outcome.failure));
  const QString pdf = mFolder + "/scan.pdf";
  // The removed image is listed first and the new PDF second, as both paths have changed on disk.
  QCOMPARE(outcome.changedPaths, (QStringList{image, pdf}));
  QCOMPARE(Entries(mFolder), QStringList{"scan.pdf"});  // the image is gone, no temporary file
  QVERIFY(scantest::PdfText(pdf).contains("mountain pond"));
  QCOMPARE(FileTags::read(pdf), std::optional<QStringList>(QStringList{"OCR"}));
  // The comment, mode and date were set on the image by LiveIn; the PDF is a new file and has to
  // take them over.
  QCOMPARE(Comment(pdf), QByteArray("from the archive"));
  QCOMPARE(Mode(pdf), mode_t(0640));
  QCOMPARE(ModificationDate(pdf), kOldDate);
}

void TextRecognitionTest::anExistingPdfMakesTheImageFailAndStay() {
  const QString image = mFolder + "/scan.jpg", pdf = mFolder + "/scan.pdf";
  QVERIFY(scantest::WriteScannedImage(image, kLines));
  QFile existing(pdf);
  QVERIFY(existing.open(QIODevice::WriteOnly));
  existing.write("someone else's document");
  // Closed here so that the bytes are on disk before the conversion looks at the folder.
  existing.close();
  const QByteArray picture = scantest::Bytes(image);
  TextRecognitionOptions options;
  options.tag = "OCR";
  const TextRecognitionOutcome outcome = TextRecognitionFile::convertImage(image, options);
  QVERIFY(!outcome.succeeded);
  QVERIFY(outcome.eligible);  // an error in the summary
  QCOMPARE(scantest::Bytes(image), picture);
  QCOMPARE(scantest::Bytes(pdf), QByteArray("someone else's document"));
  QCOMPARE(Entries(mFolder), (QStringList{"scan.jpg", "scan.pdf"}));
  // A blank picture has no text: no PDF is made and the image stays.
  const QString blank = mFolder + "/blank.png";
  // Without lines the picture is an empty white strip of 1700 by 300 pixels.
  QVERIFY(scantest::WriteScannedImage(blank, {}));
  const TextRecognitionOutcome nothing = TextRecognitionFile::convertImage(blank, options);
  QVERIFY(!nothing.succeeded && !nothing.eligible);
  QCOMPARE(Entries(mFolder), (QStringList{"blank.png", "scan.jpg", "scan.pdf"}));
}

// The failures are eligible minus successes: 4 files with 3 eligible and 1 success give 2. With a
// success the title tells the successes and the details the failures; without one the failures
// move up into the title and the details stay empty. A single file that failed gets the short
// sentence without a number.
void TextRecognitionTest::theSummarySays_data() {
  QTest::addColumn<int>("done");
  QTest::addColumn<int>("eligible");
  QTest::addColumn<int>("successes");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("details");
  QTest::newRow("one file, one failure") << 1 << 1 << 0 << "An error occurred."
                                         << "";
  QTest::newRow("three files, one failure") << 3 << 3 << 2 << "Some text has been recognized in 2 PDF documents"
                                            << "An error occurred for one file.";
  QTest::newRow("three files, one failure, none recognised") << 3 << 1 << 0 << "An error occurred for one file."
                                                             << "";
  QTest::newRow("two failures") << 4 << 3 << 1 << "Some text has been recognized in 1 PDF documents"
                                << "An error occurred for 2 files.";
  QTest::newRow("1,200 failures") << 1500 << 1200 << 0 << "An error occurred for 1,200 files."
                                  << "";
  QTest::newRow("all recognised") << 2 << 2 << 2 << "Some text has been recognized in 2 PDF documents"
                                  << "";
  QTest::newRow("one file, none recognised") << 1 << 0 << 0 << "No text has been recognized"
                                             << "";
  QTest::newRow("five files, none recognised") << 5 << 0 << 0 << "No text has been recognized in any of 5 PDF documents"
                                               << "";
}

void TextRecognitionTest::theSummarySays() {
  QFETCH(int, done);
  QFETCH(int, eligible);
  QFETCH(int, successes);
  // The three numbers are matched by position, and all are ints, so a changed order would compile
  // and give wrong texts.
  const TextRecognitionSummary summary = TextRecognitionSummary::of({done, eligible, successes});
  QTEST(summary.title, "title");
  QTEST(summary.details, "details");
}

void TextRecognitionTest::aJobCountsWhatItRecognised() {
  const QString scanned = mFolder + "/scanned.pdf", damaged = mFolder + "/damaged.pdf", typed = mFolder + "/typed.pdf";
  QVERIFY(scantest::WriteScannedPdf(scanned, kLines));
  QVERIFY(scantest::WriteScannedPdf(typed, {}, "Typed words only"));
  QFile bad(damaged);
  QVERIFY(bad.open(QIODevice::WriteOnly));
  // Begins like a PDF but has no page, table or trailer.
  bad.write("%PDF-1.4\n% cut short");
  bad.close();
  // The settings' keys start with the name given as the manager's second argument, "PDF OCR" here
  // and "PDF Converter" for the image job, so the two kinds of job keep separate options.
  UserDefaults::standardUserDefaults().setString("PDF OCR custom Finder tag", "Recognised");
  UserDefaults::standardUserDefaults().setBool("PDF OCR reindex", false);
  PDF_OCRManager manager(PDF_OCRManager::Job::RecognizePdf, "PDF OCR", "OCR", "a scanned PDF file", "Perform OCR");
  QSignalSpy finished(&manager, &PDF_OCRManager::jobFinished);
  qtestsupport::AlertRecorder alerts;
  manager.performOnFiles({scanned, damaged, typed});
  QCOMPARE(alerts.messageTexts(), QStringList{"When some text has been optically recognized in a scanned PDF file:"});
  QCOMPARE(alerts.buttons.first(), (QStringList{"Perform OCR", "Cancel"}));
  // performOnFiles() returns once the confirmation is answered, with the files still to be worked
  // on; the rest happens while finished.wait() runs the event loop.
  QVERIFY(manager.isRunning());
  QVERIFY(manager.progressPanel()->isVisible());
  QVERIFY(finished.wait(180000));
  const auto counts = finished.first().first().value<TextRecognitionCounts>();
  QCOMPARE(counts.done, 3);
  // The damaged and the typed file are done but not eligible. With 1 eligible and 1 success there
  // are 0 failures, so the summary mentions no error.
  QCOMPARE(counts.eligible, 1);
  QCOMPARE(counts.successes, 1);
  QCOMPARE(alerts.messageTexts().last(), QString("Some text has been recognized in 1 PDF documents"));
  QVERIFY(!manager.progressPanel()->isVisible());
  QVERIFY(!manager.isRunning());
  QCOMPARE(FileTags::read(scanned), std::optional<QStringList>(QStringList{"Recognised"}));
  QVERIFY(scantest::PdfText(scanned).contains("pond"));

  // Cancel leaves everything as it is.
  alerts.clear();
  // The second button is "Cancel", as the button list above shows. The single message expected
  // below is the confirmation; a cancelled job shows no summary.
  alerts.answer = Alert::SecondButton;
  const QByteArray typedBytes = scantest::Bytes(typed);
  manager.performOnFiles({typed});
  QVERIFY(!manager.isRunning());
  QCOMPARE(alerts.messageTexts().size(), 1);
  QCOMPARE(scantest::Bytes(typed), typedBytes);
}

void TextRecognitionTest::anEmptyTagFieldBecomesTheDefaultTagSwitchedOff() {
  const QString image = mFolder + "/receipt.png";
  QVERIFY(scantest::WriteScannedImage(image, kLines));
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // A tag of blanks counts as empty. Starting the job puts back the default, the manager's third
  // argument, and switches tagging off, although it is switched on in the next line.
  defaults.setString("PDF Converter custom Finder tag", "  ");
  defaults.setBool("PDF Converter add Finder tag", true);
  defaults.setBool("PDF Converter reindex", false);
  PDF_OCRManager manager(PDF_OCRManager::Job::ConvertImages, "PDF Converter", "OCR", "an image file", "Convert to PDF");
  QSignalSpy finished(&manager, &PDF_OCRManager::jobFinished);
  qtestsupport::AlertRecorder alerts;
  manager.performOnFiles({image});
  QVERIFY(finished.wait(180000));
  QCOMPARE(defaults.stringForKey("PDF Converter custom Finder tag"), QString("OCR"));
  QVERIFY(!defaults.boolForKey("PDF Converter add Finder tag"));
  // The converter's backup is on by default: the image is kept as a zip archive.
  QCOMPARE(Entries(mFolder), (QStringList{"receipt.pdf", "receipt.png.zip"}));
  // The restored tag "OCR" is not applied in this run either, because tagging was switched off
  // with it.
  QCOMPARE(FileTags::read(mFolder + "/receipt.pdf"), std::optional<QStringList>(QStringList{}));
  QCOMPARE(alerts.messageTexts().last(), QString("Some text has been recognized in 1 PDF documents"));
}

void TextRecognitionTest::stopLetsTheFileInWorkFinishAndLeavesTheOthers() {
  QStringList files;
  QList<QByteArray> before;
  for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) {
    files << mFolder + "/" + name;
    QVERIFY(scantest::WriteScannedPdf(files.last(), kLines));
    before << scantest::Bytes(files.last());
  }
  UserDefaults::standardUserDefaults().setBool("PDF OCR reindex", false);
  PDF_OCRManager manager(PDF_OCRManager::Job::RecognizePdf, "PDF OCR", "OCR", "a scanned PDF file", "Perform OCR");
  QSignalSpy finished(&manager, &PDF_OCRManager::jobFinished);
  qtestsupport::AlertRecorder alerts;
  manager.performOnFiles(files);
  QLabel* current = nullptr;
  QPushButton* stop = nullptr;
  for (QLabel* label : manager.progressPanel()->findChildren<QLabel*>())
    if (label->accessibleDescription() == "File in work") current = label;
  // The button is looked up by its title before the click, as the title changes afterwards. The
  // same pointer serves for the second job, which reuses the panel.
  for (QPushButton* button : manager.progressPanel()->findChildren<QPushButton*>())
    if (button->text() == "Stop") stop = button;
  QVERIFY(current && stop);
  // Stop as soon as the first file is in work.
  QTRY_VERIFY_WITH_TIMEOUT(current->text().startsWith("one.pdf"), 60000);
  QTest::mouseClick(stop, Qt::LeftButton);
  QCOMPARE(stop->text(), QString("Finishing…"));
  QVERIFY(!stop->isEnabled());
  QVERIFY(finished.wait(180000));
  const auto counts = finished.first().first().value<TextRecognitionCounts>();
  // All 3 files count as done, although two of them were never started.
  QCOMPARE(counts.done, 3);
  QCOMPARE(counts.eligible, 1);  // the others count neither as attempted nor as errors
  QCOMPARE(counts.successes, 1);
  QVERIFY(scantest::PdfText(files[0]).contains("pond"));
  QCOMPARE(scantest::Bytes(files[1]), before[1]);
  QCOMPARE(scantest::Bytes(files[2]), before[2]);
  QCOMPARE(alerts.messageTexts().last(), QString("Some text has been recognized in 1 PDF documents"));
  // The next job starts from zero, with the button's own title back.
  alerts.clear();
  // This file was left untouched by the stopped job, so it is still a scan to work on.
  manager.performOnFiles({files[1]});
  QCOMPARE(stop->text(), QString("Stop"));
  QVERIFY(stop->isEnabled());
  QVERIFY(finished.wait(180000));
  // The spy keeps the earlier job's signal too, so the new counts are in last(); first() would
  // still give the 3 of the stopped job.
  QCOMPARE(finished.last().first().value<TextRecognitionCounts>().done, 1);
}

QUORVAL_QTEST_MAIN(TextRecognitionTest)
#include "TextRecognition_test.moc"
