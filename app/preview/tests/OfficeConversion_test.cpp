// The office converter's run, with stand-in converters first on PATH for what the real one
// cannot be made to do here: the argument vector (a source path with spaces and shell signs
// passed as one argument, the private profile), a converter that crashes (its type remembered
// in "qlmanage-crashing-UTIs" and never converted again), one that never ends (stopped at the
// time-out, the file left to the indexed text), and no converter at all.
#include <QtTest>

#include "preview/FileRoad.h"
#include "preview/FileRoadReading.h"
#include "preview/OfficeConversion.h"
#include "preview/PreviewController.h"
#include "preview/PreviewPane.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/PreviewCacheMgr.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr const char* kOdt = "application/vnd.oasis.opendocument.text";

bool Write(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  file.close();
  return !executable || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
}  // namespace

class OfficeConversionTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanup();
  void theConverterGetsAnArgumentVector();
  void aCrashingConverterIsNotAskedAgainForTheType();
  void aConverterPastItsTimeIsStopped();
  void withoutAConverterNothingIsConverted();

private:
  // Puts a stand-in "soffice" running `script` first on PATH.
  void standIn(const QByteArray& script);
  QString mBin, mPath, mDocs;
};

void OfficeConversionTest::initTestCase() {
  mBin = qtestsupport::TestRoot() + "/bin";
  mDocs = qtestsupport::TestRoot() + "/docs";
  mPath = qEnvironmentVariable("PATH");
  QVERIFY(QDir().mkpath(mBin));
}

void OfficeConversionTest::cleanup() {
  qputenv("PATH", mPath.toUtf8());
  UserDefaults::standardUserDefaults().removeObjectForKey(OfficeConversion::kCrashingTypesKey);
}

void OfficeConversionTest::standIn(const QByteArray& script) {
  QVERIFY(Write(mBin + "/soffice", "#!/bin/sh\n" + script, true));
  qputenv("PATH", (mBin + ":" + mPath).toUtf8());
  QCOMPARE(OfficeConversion::converterProgram(), mBin + "/soffice");
}

void OfficeConversionTest::theConverterGetsAnArgumentVector() {
  // Records its arguments one per line, then writes the PDF where it was told to.
  standIn(
      "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/arguments\"\n"
      "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
      "name=$(basename \"$1\"); printf '%%PDF-1.4 laid out' > \"$out/${name%.*}.pdf\"\n");
  const QString source = mDocs + "/notes; $(touch pwned) & more.odt";
  QVERIFY(Write(source, "odt"));
  const OfficeConversion::Result result = OfficeConversion::convert(source, kOdt, {});
  QCOMPARE(int(result.status), int(OfficeConversion::Status::Converted));
  QCOMPARE(result.pdf, QByteArray("%PDF-1.4 laid out"));
  QFile recorded(mBin + "/arguments");
  QVERIFY(recorded.open(QIODevice::ReadOnly));
  const QStringList arguments = QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts);
  QVERIFY(arguments.contains("--headless"));
  const qsizetype convertTo = arguments.indexOf("--convert-to");
  QVERIFY(convertTo >= 0);
  QCOMPARE(arguments.value(convertTo + 1), QString("pdf"));
  QVERIFY(arguments.contains("-env:UserInstallation=" +
                             QUrl::fromLocalFile(OfficeConversion::profileFolder()).toString(QUrl::FullyEncoded)));
  QVERIFY(OfficeConversion::profileFolder().startsWith(PreviewCacheMgr::cachesFolder()));
  QCOMPARE(arguments.last(), source);  // one argument, as it is
  QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/pwned"));
}

void OfficeConversionTest::aCrashingConverterIsNotAskedAgainForTheType() {
  standIn("kill -SEGV $$\n");
  QVERIFY(Write(mDocs + "/first.odt", "odt"));
  QVERIFY(Write(mDocs + "/second.odt", "odt"));
  PreviewController preview(nullptr);
  PreviewPane* pane = preview.getContainerView();
  QVERIFY(!OfficeConversion::crashingTypes().contains(kOdt));
  const int before = OfficeConversion::conversionsRun();
  preview.updatePreviewWithFile(mDocs + "/first.odt", 0, 0, "first.odt", false);
  QTRY_VERIFY_WITH_TIMEOUT(pane->page() != PreviewPane::kWaiting, 20000);
  QVERIFY(preview.fileRoad()->reading().converterCrashed);
  QCOMPARE(pane->message(), QString("No preview available for this file type"));
  QVERIFY(OfficeConversion::crashingTypes().contains(kOdt));
  QVERIFY(OfficeConversion::crashingTypes().contains("com.apple.property-list"));  // the registered entry stays
  QCOMPARE(OfficeConversion::conversionsRun(), before + 1);
  preview.updatePreviewWithFile(mDocs + "/second.odt", 0, 0, "second.odt", false);
  QTRY_VERIFY_WITH_TIMEOUT(pane->page() != PreviewPane::kWaiting, 20000);
  QCOMPARE(OfficeConversion::conversionsRun(), before + 1);  // the converter was not run again
  QVERIFY(!preview.fileRoad()->reading().converterCrashed);
}

void OfficeConversionTest::aConverterPastItsTimeIsStopped() {
  standIn("echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 60\n");
  QVERIFY(Write(mDocs + "/slow.odt", "odt"));
  const OfficeConversion::Result result = OfficeConversion::convert(mDocs + "/slow.odt", kOdt, {}, 2000);
  QCOMPARE(int(result.status), int(OfficeConversion::Status::Failed));
  QVERIFY(result.pdf.isEmpty());
  QFile pidFile(mBin + "/pid");
  QVERIFY(pidFile.open(QIODevice::ReadOnly));
  const QByteArray pid = pidFile.readAll().trimmed();
  QVERIFY(!pid.isEmpty());
  QVERIFY(!QFileInfo::exists("/proc/" + QString::fromLatin1(pid)));  // stopped and reaped
  QVERIFY(!OfficeConversion::crashingTypes().contains(kOdt));        // a slow document is no crash
}

void OfficeConversionTest::withoutAConverterNothingIsConverted() {
  qputenv("PATH", mBin.toUtf8() + "/none");
  QCOMPARE(OfficeConversion::converterProgram(), QString());
  const int before = OfficeConversion::conversionsRun();
  QCOMPARE(int(OfficeConversion::convert(mDocs + "/first.odt", kOdt, {}).status),
           int(OfficeConversion::Status::NoConverter));
  QCOMPARE(OfficeConversion::conversionsRun(), before);
}

QUORVAL_QTEST_MAIN(OfficeConversionTest)
#include "OfficeConversion_test.moc"
