// The user defaults' writes: many changes make one write off the main thread while every
// reader of the process sees each change at once (a dragged zoom slider of a thumbnail sheet
// too); quitting and the last object of a domain write what is left; a failed write is
// logged and keeps the values; the sets land in the order they were made; reads answer from
// memory and still see what another program writes.
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "bedrock/CPreferences.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/ApplicationSetup.h"
#include "toolkit/ThumbnailSheetView.h"
#include "toolkit/ThumbnailZoom.h"
#include "toolkit/UserDefaults.h"
#include "toolkit/UserDefaultsWriter.h"

namespace {

// What the domain's file holds now, read as another program would.
std::optional<CPropertyList> InFile(const std::string& domain, const char* key) {
  CPreferences file(domain);
  file.Synchronize();
  return file.Copy(key);
}

// Counts the writes of one domain's file (each write renames one temporary file).
class WriteCounter {
public:
  explicit WriteCounter(const std::string& domain, std::function<void()> during = nullptr) {
    CPreferences::SetBeforeRenameHookForTest([this, domain, during](const std::string& temp) {
      if (temp.find("/" + domain + ".plist.tmp-") == std::string::npos) return;
      ++mWrites;
      if (during) during();
    });
  }
  ~WriteCounter() { CPreferences::SetBeforeRenameHookForTest(nullptr); }
  int writes() const { return mWrites; }

private:
  std::atomic<int> mWrites{0};
};

// Counts the looks of the main thread at one domain's file on disk.
class FileChecks {
public:
  explicit FileChecks(const std::string& domain) {
    CPreferences::SetFileCheckHookForTest([this, domain](const std::string& path) {
      if (path.find("/" + domain + ".plist") != std::string::npos && QThread::currentThread() == qApp->thread())
        ++mChecks;
    });
  }
  ~FileChecks() { CPreferences::SetFileCheckHookForTest(nullptr); }
  int checks() const { return mChecks; }

private:
  std::atomic<int> mChecks{0};
};

}  // namespace

class UserDefaultsTest : public QObject {
  Q_OBJECT
private slots:
  void manyChangesMakeOneWriteAndAreReadAtOnce();
  void aDraggedZoomSliderWritesOnce();
  void quittingAndTheLastObjectWriteWhatIsLeft();
  void aFailedWriteIsLoggedAndKeepsTheValues();
  void setsLandInTheOrderTheyWereMade();
  void readsStayInMemoryAndSeeAnotherProgramsWrites();
};

void UserDefaultsTest::manyChangesMakeOneWriteAndAreReadAtOnce() {
  const std::string domain = "com.hvnsoft.test.Coalesced";
  UserDefaults defaults(domain);
  defaults.registerDefaults({{"Gone", CPropertyList::String("registered")}});
  defaults.setString("Gone", "stored");
  QVERIFY(defaults.flush());
  QCOMPARE(InFile(domain, "Gone")->AsString()->c_str(), "stored");

  WriteCounter counter(domain);
  QSignalSpy written(&defaults.writer(), &UserDefaultsWriter::written);
  for (int step = 0; step <= 40; ++step) defaults.setInteger("Slider", step);
  defaults.removeObjectForKey("Gone");
  // Memory first, for every object of the domain; the file waits.
  QCOMPARE(defaults.integerForKey("Slider"), 40);
  QCOMPARE(UserDefaults(domain).integerForKey("Slider"), 40);
  QCOMPARE(defaults.stringForKey("Gone"), QString("registered"));
  QCOMPARE(counter.writes(), 0);
  QVERIFY(!InFile(domain, "Slider"));

  QVERIFY(written.wait(10000));
  QCOMPARE(written.count(), 1);
  QCOMPARE(written[0][0].toBool(), true);
  QCOMPARE(counter.writes(), 1);
  QCOMPARE(*InFile(domain, "Slider")->AsInteger(), 40);
  QVERIFY(!InFile(domain, "Gone"));
  QCOMPARE(defaults.integerForKey("Slider"), 40);
  QVERIFY(!defaults.writer().hasChangesToHandOver());
}

void UserDefaultsTest::aDraggedZoomSliderWritesOnce() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  QVERIFY(defaults.flush());
  ThumbnailSheetView sheet;
  sheet.resize(400, 300);
  sheet.show();
  QVERIFY(QTest::qWaitForWindowExposed(&sheet));
  QSlider slider(Qt::Horizontal);
  sheet.zoom()->attachSlider(&slider);
  WriteCounter counter(ApplicationSetup::kApplicationDomain);
  QSignalSpy written(&defaults.writer(), &UserDefaultsWriter::written);
  for (int step = 1; step <= 40; ++step) slider.setValue(slider.maximum() * step / 40);
  const double width = sheet.zoom()->getThumbnailsWidth();
  QCOMPARE(width, 512.0);
  QCOMPARE(defaults.doubleForKey("thumbnailsWidth"), width);
  QCOMPARE(counter.writes(), 0);
  QVERIFY(written.wait(10000));
  QCOMPARE(counter.writes(), 1);
  QCOMPARE(*InFile(ApplicationSetup::kApplicationDomain, "thumbnailsWidth")->AsReal(), width);
}

void UserDefaultsTest::quittingAndTheLastObjectWriteWhatIsLeft() {
  // Quitting writes at once, without waiting for the delay.
  const std::string domain = "com.hvnsoft.test.AtQuit";
  UserDefaults defaults(domain);
  WriteCounter counter(domain);
  QTimer::singleShot(0, qApp, [&] {
    defaults.setBool("Saved", true);
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  QCOMPARE(counter.writes(), 1);
  QCOMPARE(*InFile(domain, "Saved")->AsBool(), true);
  QVERIFY(!defaults.writer().hasChangesToHandOver());

  // So does the last object of a domain as it goes.
  const std::string brief = "com.hvnsoft.test.Brief";
  UserDefaults(brief).setString("Title", "kept");
  QCOMPARE(InFile(brief, "Title")->AsString()->c_str(), "kept");
}

void UserDefaultsTest::aFailedWriteIsLoggedAndKeepsTheValues() {
  const std::string domain = "com.hvnsoft.test.Unwritable";
  UserDefaults defaults(domain);
  QSignalSpy written(&defaults.writer(), &UserDefaultsWriter::written);
  // A configuration folder under a plain file cannot be made, whoever runs the test (a
  // read-only folder would not stop root).
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  const QString blocker = qtestsupport::TestRoot() + "/not-a-folder";
  QFile file(blocker);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("changes of \"com.hvnsoft.test.Unwritable\" could not be "
                                                        "written; they are kept"));
  defaults.setString("Name", "unsaved");
  const bool signalled = written.wait(10000);
  qputenv("XDG_CONFIG_HOME", config);
  QVERIFY(signalled);
  QCOMPARE(written[0][0].toBool(), false);
  QCOMPARE(defaults.stringForKey("Name"), QString("unsaved"));
  QVERIFY(defaults.writer().hasChangesToHandOver());

  // The next write takes them.
  defaults.setInteger("Count", 2);
  QVERIFY(written.wait(10000));
  QCOMPARE(written[1][0].toBool(), true);
  QCOMPARE(InFile(domain, "Name")->AsString()->c_str(), "unsaved");
  QCOMPARE(*InFile(domain, "Count")->AsInteger(), 2);
}

void UserDefaultsTest::setsLandInTheOrderTheyWereMade() {
  const std::string domain = "com.hvnsoft.test.Ordered";
  UserDefaults defaults(domain);
  QSignalSpy written(&defaults.writer(), &UserDefaultsWriter::written);
  std::atomic<bool> release{false};
  std::atomic<int> entered{0};
  // The first write stops before its rename until the second set has been handed over.
  WriteCounter counter(domain, [&] {
    if (++entered == 1)
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  defaults.setInteger("Order", 1);
  QTRY_COMPARE_WITH_TIMEOUT(entered.load(), 1, 10000);
  defaults.setInteger("Order", 2);
  QVERIFY(defaults.writer().hasChangesToHandOver());
  QTRY_VERIFY_WITH_TIMEOUT(!defaults.writer().hasChangesToHandOver(), 10000);
  QCOMPARE(defaults.integerForKey("Order"), 2);
  release = true;
  QTRY_COMPARE_WITH_TIMEOUT(written.count(), 2, 10000);
  QCOMPARE(counter.writes(), 2);
  QCOMPARE(*InFile(domain, "Order")->AsInteger(), 2);
  QCOMPARE(defaults.integerForKey("Order"), 2);
}

void UserDefaultsTest::readsStayInMemoryAndSeeAnotherProgramsWrites() {
  const std::string domain = "com.hvnsoft.test.Watched";
  UserDefaults defaults(domain);
  defaults.setString("Mine", "kept");
  QVERIFY(defaults.flush());
  const QString file = QString::fromStdString(CPreferences(domain).FilePath());
  const auto readMany = [&] {
    FileChecks checks(domain);
    for (int i = 0; i < 1000; ++i) {
      defaults.stringForKey("Mine");
      defaults.integerForKey("Theirs");
      UserDefaults(domain).boolForKey("Absent");
    }
    return checks.checks();
  };
  QCOMPARE(readMany(), 0);

  // Other programs write the file as the store does (a new file renamed over it) or in place.
  struct Case {
    const char* name;
    QStringList (*commands)(const QString& text, const QString& file);
  };
  const Case cases[] = {
      {"renamed over",
       [](const QString& text, const QString& file) {
         return QStringList{QString("cp '%1' '%2.new' && mv '%2.new' '%2'").arg(text, file)};
       }},
      {"rewritten in place", [](const QString& text, const QString& file) {
         return QStringList{QString("cp '%1' '%2'").arg(text, file)};
       }}};
  int value = 0;
  for (const Case& c : cases) {
    // The text another program writes, made by the store under a domain of its own.
    const std::string scratch = "com.hvnsoft.test.Scratch";
    CPreferences other(scratch);
    QVERIFY(other.SetString("Mine", "kept") && other.SetInteger("Theirs", ++value));
    const QString text = QString::fromStdString(other.FilePath());
    QCOMPARE(QProcess::execute("/bin/sh", QStringList{"-c"} + c.commands(text, file)), 0);
    QTRY_COMPARE_WITH_TIMEOUT(defaults.integerForKey("Theirs"), int64_t(value), 10000);
    QCOMPARE(defaults.stringForKey("Mine"), QString("kept"));
    QCOMPARE(UserDefaults(domain).integerForKey("Theirs"), int64_t(value));
    QVERIFY2(readMany() == 0, c.name);
  }

  // A change of this process is read back from memory once it is written, never the file's
  // older value, and synchronize() reads the file at once.
  defaults.setInteger("Theirs", 100);
  QVERIFY(defaults.flush());
  QCOMPARE(defaults.integerForKey("Theirs"), int64_t(100));
  QVERIFY(CPreferences(domain).SetInteger("Theirs", 200));
  QVERIFY(defaults.synchronize());
  QCOMPARE(defaults.integerForKey("Theirs"), int64_t(200));
  QCOMPARE(readMany(), 0);
}

QUORVAL_QTEST_MAIN(UserDefaultsTest)
#include "UserDefaults_test.moc"
