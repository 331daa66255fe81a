// The D-Bus scripting interface driven from a shell with gdbus, as a user would, and the one
// running copy: a second quorval-search hands its arguments to the first.
#include <QProcess>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/QVTypes.h"
#include "shell/QuorvalApp.h"
#include "shell/ScriptingInterface.h"
#include "shell/SearchCenterController.h"
#include "shell/SingleInstance.h"
#include "toolkit/UserDefaults.h"

namespace {

// A search tab that keeps what it was set up with.
struct RecordingTab : SearchTabController {
  // The answer is constant, so requests made one after the other all meet a tab in the same state.
  bool isVirgin() const override { return true; }
  // Keeps a copy of the bookmark and the last flag, `perform`; the four flags between them are
  // ignored. Both vectors grow by one entry per call, so entry i of one belongs to entry i of the
  // other.
  void setupWithBookmark(const QVBookmark& b, bool, bool, bool, bool, bool perform) override {
    bookmarks.push_back(b);
    performed.push_back(perform);
  }
  // Static, because the windows come out of the registry's factory and the tests hold no pointer
  // to them. The records therefore last from one test function to the next: a test either clears
  // them or compares with the size it found.
  static inline std::vector<QVBookmark> bookmarks;
  static inline std::vector<bool> performed;
};

// A window without a widget. `newTab` does nothing and `selectedTab` returns `mTab` each time, so
// whatever a request sets up in this window ends in that one recording tab.
struct RecordingWindow : SearchWindowController {
  QWidget* window() override { return nullptr; }
  SearchTabController* selectedTab() override { return &mTab; }
  void newTab() override {}
  void showWindow() override {}
  void disableWindowWillCloseNotification() override {}
  void close() override {}
  RecordingTab mTab;
};

// Builds a bookmark with a single query. The templates differ in their operator as well as their
// name, so a recorded bookmark shows whether the query was taken over along with the name.
QVBookmark Template(const char* name, bool isDefault, uint32_t op) {
  QVBookmark b;
  b.name = name;
  b.defaultTemplate = isDefault;
  QVQuery q;
  q.searchFields = 1;
  q.queryOperator = op;
  b.queries.push_back(q);
  return b;
}

// Runs gdbus without blocking the event loop that answers it; its standard output.
QString Gdbus(const QString& method, const QStringList& arguments) {
  QProcess process;
  QStringList args{"call", "--session", "--dest", ScriptingInterface::kService, "--object-path",
                   ScriptingInterface::kPath, "--method",
                   QString(ScriptingInterface::kInterface) + "." + method};
  // gdbus prints texts in the locale's charset: UTF-8, whatever the machine's locale is.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C.UTF-8");
  process.setProcessEnvironment(env);
  process.start("gdbus", args + arguments);
  // Failures come back as text, not as a test failure here: the caller's comparison then prints
  // what went wrong.
  if (!process.waitForStarted(5000)) return "gdbus did not start";
  QElapsedTimer clock;
  clock.start();
  while (process.state() != QProcess::NotRunning && clock.elapsed() < 20000) QTest::qWait(10);
  // Standard error is appended because gdbus reports a D-Bus error there, and
  // `aFolderNoIndexCoversIsAnError` looks for one. Trimming drops the final newline, so callers
  // can compare whole replies. After the 20 seconds this returns whatever has arrived by then.
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

}  // namespace

class ScriptingTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void servicesAnswerUnexpectedInput_data();
  void servicesAnswerUnexpectedInput();
  void searchUsesTheNamedOrTheDefaultTemplate();
  void updateFolderRefusesOtherKinds();
  void aFolderNoIndexCoversIsAnError();
  void aSecondCopyHandsItsArgumentsOver();

private:
  std::unique_ptr<SearchCenterController> mController;
  std::unique_ptr<ScriptingInterface> mScripting;
  std::vector<QVBookmark> mTemplates;
  // Points into `mTemplates`, which must not grow or be reassigned once these are filled in.
  std::vector<QVBookmark*> mTemplatePointers;
};

void ScriptingTest::initTestCase() {
  UserDefaults::standardUserDefaults().setBool("LaunchLocalIndexer", false);
  WindowRegistry::setSearchWindowFactory([] { return std::make_unique<RecordingWindow>(); });
  mTemplates = {Template("Names", false, 1), Template("Everything", true, 4), Template("Recent", false, 2)};
  // The addresses are taken only after the vector is complete; adding a template later could move
  // the elements and leave these pointers dangling.
  for (auto& t : mTemplates) mTemplatePointers.push_back(&t);
  QuorvalApp::setTemplateSource([this] { return &mTemplatePointers; });
  // Makes this process the first copy, which `aSecondCopyHandsItsArgumentsOver` relies on. A
  // failed check in `initTestCase` makes Qt Test skip the test functions.
  QVERIFY(SingleInstance::claim());
  mController = std::make_unique<SearchCenterController>();
  mController->applicationWillFinishLaunching();
  mScripting = std::make_unique<ScriptingInterface>();
  QVERIFY(mScripting->registerObject());
}

void ScriptingTest::cleanupTestCase() {
  mScripting.reset();
  mController.reset();
  // The template source captures `this`, so it is taken out before the test object is destroyed.
  QuorvalApp::setTemplateSource(nullptr);
  WindowRegistry::setSearchWindowFactory(nullptr);
}

void ScriptingTest::servicesAnswerUnexpectedInput_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("argument");
  // The arguments are in GVariant text form, where the angle brackets wrap a value in a variant:
  // `<42>` is a variant holding an integer. The call itself is thus well formed, and it is the
  // service that has to refuse the content.
  QTest::newRow("SearchText with a number") << "SearchText" << "<42>";
  QTest::newRow("SearchText with a list") << "SearchText" << "<['a', 'b']>";
  QTest::newRow("SearchFolder with a text") << "SearchFolder" << "<'not a url'>";
  QTest::newRow("SearchFolder with a web URL") << "SearchFolder" << "<'https://example.com/'>";
  QTest::newRow("UpdateFolders with a text") << "UpdateFolders" << "<'file:///tmp'>";
  // The type is right here, a list of file URLs; it is refused because the URL names a file and
  // not a folder.
  QTest::newRow("UpdateFolders with a file") << "UpdateFolders" << "<['file:///etc/hostname']>";
}

void ScriptingTest::servicesAnswerUnexpectedInput() {
  QFETCH(QString, method);
  QFETCH(QString, argument);
  const size_t before = RecordingTab::bookmarks.size();
  // gdbus prints a reply as a tuple, hence the parentheses and the trailing comma. The error is
  // the text of an ordinary reply, not a D-Bus error.
  QCOMPARE(Gdbus(method, {argument}), QString("('Error: unexpected input type.',)"));
  QCOMPARE(RecordingTab::bookmarks.size(), before);  // nothing else happened
}

void ScriptingTest::searchUsesTheNamedOrTheDefaultTemplate() {
  // Starting from empty records lets the indices 0 to 5 below stand for the six calls in their
  // order.
  RecordingTab::bookmarks.clear();
  RecordingTab::performed.clear();
  QCOMPARE(Gdbus("SearchText", {"<'wombat'>"}), QString("('',)"));
  QCOMPARE(Gdbus("Search", {"numbat", "{'usingTemplate': <'No Such Template'>}"}), QString("('',)"));
  QCOMPARE(Gdbus("Search", {"quokka", "{'usingTemplate': <'names'>}"}), QString("('',)"));
  QCOMPARE(Gdbus("Search", {"bilby", QString("{'searchFolder': <'%1'>, 'searchAnywhere': <true>}")
                                         .arg(qtestsupport::TestRoot())}),
           QString("('',)"));
  QCOMPARE(Gdbus("Search", {"dingo", QString("{'searchFolder': <'%1'>}").arg(qtestsupport::TestRoot())}),
           QString("('',)"));
  // `SearchFolder` takes a file URL while the `searchFolder` option above takes a plain path;
  // entries 4 and 5 must nevertheless hold the same path.
  QCOMPARE(Gdbus("SearchFolder", {QString("<'file://%1'>").arg(qtestsupport::TestRoot())}), QString("('',)"));
  // A reference and not a copy, so that the seventh entry, added further down, is seen through it
  // too.
  const auto& b = RecordingTab::bookmarks;
  QCOMPARE(b.size(), size_t(6));
  QCOMPARE(b[0].name, std::string("Everything"));
  QCOMPARE(b[0].queries.front().searchString, std::string("wombat"));
  QCOMPARE(b[1].name, std::string("Everything"));  // an unknown template: the default one
  QCOMPARE(b[1].queries.front().searchString, std::string("numbat"));
  QCOMPARE(b[1].queries.front().queryOperator, 4u);
  QCOMPARE(b[2].name, std::string("Names"));  // names match in any case
  QCOMPARE(b[2].queries.front().queryOperator, 1u);
  QVERIFY(b[3].searchFolder.empty());  // searchAnywhere wins over searchFolder
  QCOMPARE(QString::fromStdString(b[4].searchFolder), qtestsupport::TestRoot());
  QCOMPARE(QString::fromStdString(b[5].searchFolder), qtestsupport::TestRoot());
  // The five calls with a search text start the search at once. `SearchFolder` brings no text, so
  // it only sets up the tab for the folder.
  QCOMPARE(RecordingTab::performed, (std::vector<bool>{true, true, true, true, true, false}));

  // Without any template: one criterion, every field, operator 4.
  std::vector<QVBookmark*> none;
  QuorvalApp::setTemplateSource([&] { return &none; });
  QCOMPARE(Gdbus("Search", {"emu", "{}"}), QString("('',)"));
  QuorvalApp::setTemplateSource([this] { return &mTemplatePointers; });
  QCOMPARE(b.size(), size_t(7));
  QCOMPARE(b[6].queries.size(), size_t(1));
  // The 255 is what proves the fallback: the templates have 1 here, whereas operator 4 is also
  // that of "Everything".
  QCOMPARE(b[6].queries[0].searchFields, 255u);
  QCOMPARE(b[6].queries[0].queryOperator, 4u);
  QCOMPARE(b[6].queries[0].searchString, std::string("emu"));
}

void ScriptingTest::updateFolderRefusesOtherKinds() {
  // `UpdateFolder` answers with a number where `UpdateFolders` answers with a text, so a wrong
  // type is reported as -10001.
  QCOMPARE(Gdbus("UpdateFolder", {"<3.5>"}), QString("(-10001,)"));
  QCOMPARE(Gdbus("UpdateFolder", {"<['x']>"}), QString("(-10001,)"));
  QCOMPARE(Gdbus("UpdateAll", {}), QString("('',)"));
}

void ScriptingTest::aFolderNoIndexCoversIsAnError() {
  // No local indexer runs here: no index covers any folder, and both commands say so.
  const QString root = qtestsupport::TestRoot();
  // This failure is a real D-Bus error, which gdbus surrounds with wording of its own; the test
  // therefore looks for the error name and the sentence instead of comparing the whole output.
  const QString single = Gdbus("UpdateFolder", {QString("<'%1'>").arg(root)});
  QVERIFY2(single.contains("com.hvnsoft.Quorval.Error.Engine") &&
               single.contains("This folder is not part of an existing index: “" + root + "”"),
           qPrintable(single));
  QCOMPARE(Gdbus("UpdateFolders", {QString("<['file://%1']>").arg(root)}),
           QString("('Error: This folder is not part of an existing index: “%1”.',)").arg(root));
  // With one refused folder the reply names it; with two it is the general sentence without a
  // path.
  QCOMPARE(Gdbus("UpdateFolders", {QString("<['file://%1', 'file:///tmp']>").arg(root)}),
           QString("('Error: This folder is not part of an existing index.',)"));
}

void ScriptingTest::aSecondCopyHandsItsArgumentsOver() {
  QStringList received;
  connect(mScripting.get(), &ScriptingInterface::argumentsReceived, this,
          [&](const QStringList& args) { received = args; });
  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The second copy is a real GUI program; the offscreen platform lets it run without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  second.setProcessEnvironment(env);
  // The space checks that an argument arrives as one piece, and `--x` that something looking like
  // an option is handed over as well.
  second.start(QString(QUORVAL_BIN_DIR) + "/quorval-search", {"/tmp/some file.txt", "--x"});
  QVERIFY(second.waitForStarted(5000));
  // Retrying keeps this process's event loop running, which it needs to receive the arguments from
  // the second copy.
  QTRY_COMPARE_WITH_TIMEOUT(received, (QStringList{"/tmp/some file.txt", "--x"}), 20000);
  // It now shows "… is already running" and ends with "Cancel"; the test ends it itself.
  QTest::qWait(300);  // nothing to wait for: the check is that it does not end by itself
  QCOMPARE(second.state(), QProcess::Running);
  second.kill();
  // Waits for the killed process to be gone, so that `second` is not destroyed while it still
  // runs.
  second.waitForFinished(5000);
}

QUORVAL_QTEST_MAIN(ScriptingTest)
#include "Scripting_test.moc"
