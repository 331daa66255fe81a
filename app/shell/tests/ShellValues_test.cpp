// The shell's small computations and tools: copy without line breaks, version values and the
// beta feed, ExecuteSubprocess with real child processes, and the start-up checks (version
// flags, upgrade questions, old logs, permission repair) on the private HOME.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QtEndian>
#include <sys/stat.h>

#include "qtestsupport/QtTestEnvironment.h"
#include "shell/CopyWithoutLineBreaks.h"
#include "shell/ExecuteSubprocess.h"
#include "shell/ImporterLists.h"
#include "shell/StartupChecks.h"
#include "shell/VersionChecker.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

namespace {
// A tool written into the private HOME: a small sh script (the test's own stand-in).
QString WriteTool(const QString& name, const QString& body) {
  // Everything is written under the test root, so a second tool of the same name would replace the
  // first one.
  const QString path = qtestsupport::TestRoot() + "/" + name;
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
  // Closed before anyone runs it: the script must be flushed to disk, and Linux refuses to execute
  // a file that is still open for writing.
  file.close();
  // Without the owner's execute bit the tool could not be started at all.
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}
}  // namespace

// Qt Test runs the private slots in the order they are declared. They share one test root, so each
// uses file, folder and defaults names of its own; a new test must do the same or it will see
// another's leftovers.
class ShellValuesTest : public QObject {
  Q_OBJECT
private slots:
  // Not a test itself: Qt Test pairs it with joinLines by the _data ending and runs joinLines once
  // for each row added here.
  void joinLines_data();
  void joinLines();
  void copyCommandRewritesOnlyWhenJoined();
  void versionValues();
  void betaFeed();
  void executeSubprocess();
  void versionFlagsAndUpgradeQuestions();
  void oldLogsCleanedOnce();
  void permissionRepair();
  void importerToolOutput();
  void registerDump();
  void executableArchitectures();
};

void ShellValuesTest::joinLines_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  // Tells whether a break was turned into a blank, not whether the text changed: the row "blanks
  // before a kept break go" changes its text and still expects false.
  QTest::addColumn<bool>("joined");
  QTest::newRow("two lines") << "a\nb" << "a b" << true;
  // The break after a is joined, while the two after b enclose an empty line and both stay.
  QTest::newRow("blank line keeps both breaks") << "a\nb\n\nc" << "a b\n\nc" << true;
  QTest::newRow("indented next line keeps its break") << "a\n  b\nc" << "a\n  b c" << true;
  // The blank and tab before the break are dropped and CR LF counts as one break, so exactly one
  // blank is left between a and b.
  QTest::newRow("CR LF and trailing blanks") << "a \t\r\nb" << "a b" << true;
  QTest::newRow("other breaks") << QString("a\u2028b\u0085c\rd") << "a b c d" << true;
  QTest::newRow("final break stays") << "a\n" << "a\n" << false;
  QTest::newRow("blanks before a kept break go") << "a  \n\nb" << "a\n\nb" << false;
  QTest::newRow("single line") << "just one line" << "just one line" << false;
}

void ShellValuesTest::joinLines() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QFETCH(bool, joined);
  // Starts as the opposite of the expected value, so a joinLines that never writes the flag fails
  // in every row.
  bool wasJoined = !joined;
  QCOMPARE(CopyWithoutLineBreaks::joinLines(text, &wasJoined), expected);
  QCOMPARE(wasJoined, joined);
}

void ShellValuesTest::copyCommandRewritesOnlyWhenJoined() {
  QTextEdit edit;
  edit.setPlainText("first\nsecond");
  edit.selectAll();
  QVERIFY(CopyWithoutLineBreaks::canCopy(&edit));
  CopyWithoutLineBreaks::copy(&edit);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("first second"));

  // One line: the clipboard holds what the copy put there.
  QLineEdit line("one line  ");
  // The two trailing blanks are the point: they show that text without a joined break reaches the
  // clipboard unaltered.
  line.selectAll();
  CopyWithoutLineBreaks::copy(&line);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("one line  "));

  // Nothing selected, a password: no copy, the clipboard is left as it was.
  QLineEdit password("secret");
  password.setEchoMode(QLineEdit::Password);
  password.selectAll();
  QVERIFY(!CopyWithoutLineBreaks::canCopy(&password));
  QTextEdit empty;
  QVERIFY(!CopyWithoutLineBreaks::canCopy(&empty));
  // Called although canCopy said no, to show that copy refuses by itself. The check after it
  // relies on the text left by the one-line copy above, so the order of these steps matters.
  CopyWithoutLineBreaks::copy(&password);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("one line  "));
}

void ShellValuesTest::versionValues() {
  using V = VersionChecker;
  // The parts are packed so that plain integer comparison orders versions: major first, then
  // minor, fix and stage. The checks below read each part back and then compare whole values.
  const uint64_t v862 = V::getValueFromVersion("8.6.2");
  QCOMPARE(V::getMajorVersionFromValue(v862), 8u);
  QCOMPARE(V::getMinorVersionFromValue(v862), 6u);
  QCOMPARE(V::getFixVersionFromValue(v862), 2u);
  QCOMPARE(V::getStageVersionFromValue(v862), uint32_t(V::kRelease));
  const uint64_t b3 = V::getValueFromVersion("8.6b3");
  QCOMPARE(V::getStageVersionFromValue(b3), uint32_t(V::kBeta));
  QCOMPARE(V::getSubStageVersionFromValue(b3), 3u);
  // A release without a stage letter must rank above its own betas, or a beta user would not be
  // offered the final version.
  QVERIFY(b3 < V::getValueFromVersion("8.6"));
  QVERIFY(V::getValueFromVersion("8.6a1") < V::getValueFromVersion("8.6b1"));
  QVERIFY(V::getValueFromVersion("8.6") < V::getValueFromVersion("8.6.1"));
  // The minor part is compared as a number: 10 is above 9, although as text "8.10" would sort
  // before "8.9.9".
  QVERIFY(V::getValueFromVersion("8.10") > V::getValueFromVersion("8.9.9"));
  QCOMPARE(V::getStageVersionFromValue(V::getValueFromVersion("8.6 a2b1")), uint32_t(V::kAlpha));  // a before b
  // A null string gives 0, which is below the value of any real version.
  QCOMPARE(V::getValueFromVersion(QString()), uint64_t(0));

  // The parser skips a leading word and accepts blanks around the stage letter; a missing fix
  // number becomes 0.
  const V::Parts parts = V::version("Version 8.6 b 3");
  QCOMPARE(parts.major, 8);
  QCOMPARE(parts.minor, 6);
  QCOMPARE(parts.bugFix, 0);
  QCOMPARE(parts.cycle, QString("b"));
  QCOMPARE(parts.cycleRelease, 3);
  QVERIFY(V::versionIsBeta("8.6b3", true, false, false));
  // With all three flags set a version without a stage letter is still no beta; the flags only
  // matter when there is a letter.
  QVERIFY(!V::versionIsBeta("8.6.2", true, true, true));
  QVERIFY(V::versionIsBeta("8.7d1", false, false, true));
}

void ShellValuesTest::betaFeed() {
  const QString feed = "https://updates.example.org/quorval_appcast";
  QCOMPARE(VersionChecker::feedAddress(feed, false, false, false), feed);
  // The ending "_appcast" is replaced rather than extended, so "quorval_appcast" becomes
  // "quorval_beta_appcast".
  QCOMPARE(VersionChecker::feedAddress(feed, false, true, false),
           QString("https://updates.example.org/quorval_beta_appcast"));
  QCOMPARE(VersionChecker::feedAddress(feed, true, false, true),
           QString("https://updates.example.org/quorval_beta_appcast_tmp"));
  // Without the ending, the same length is cut all the same.
  QCOMPARE(VersionChecker::feedAddress("feed.xml.rss1234", false, true, false), QString("feed.xml_beta_appcast"));
}

void ShellValuesTest::executeSubprocess() {
  int32_t status = 0;
  // No output at all (nullopt) is distinct from empty output; the status then carries the reason
  // instead of an exit code.
  QCOMPARE(ExecuteSubprocess(qtestsupport::TestRoot() + "/no-such-tool", {}, {}, &status), std::nullopt);
  QCOMPARE(status, kExecuteSubprocessToolMissing);

  // Arguments arrive as given, never split or expanded by a shell.
  const QString echo = WriteTool("echo-args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; exit 3");
  // The tool exits with 3 and its output is still returned: a nonzero exit code is reported
  // through the status and does not discard what was printed.
  const auto output = ExecuteSubprocess(echo, {"a b", "$HOME", "*"}, {}, &status);
  QCOMPARE(output, std::optional<QString>("[a b][$HOME][*]"));
  QCOMPARE(status, 3);

  // exec makes sleep take the place of the shell, so stopping the child stops the sleep itself and
  // leaves no grandchild holding the output open.
  const QString hang = WriteTool("hang", "exec sleep 600");
  SubprocessOptions limited;
  limited.timeout = 0.3;
  QElapsedTimer clock;
  clock.start();
  QCOMPARE(ExecuteSubprocess(hang, {}, limited, &status), std::nullopt);
  QCOMPARE(status, kExecuteSubprocessTimedOut);
  // The bound is loose for slow machines but far below the 600 s that waiting for the tool would
  // take.
  QVERIFY(clock.elapsed() < 60000);  // stopped, not waited for

  // With rights asked, the tool runs under the elevating program, which gets the tool first.
  const QString elevator = WriteTool("elevate", "printf 'elevated:'; exec \"$@\"");
  SubprocessOptions privileged;
  privileged.rightPaths = {"/some/path"};
  privileged.elevator = elevator;
  QCOMPARE(ExecuteSubprocess(echo, {"x"}, privileged, &status), std::optional<QString>("elevated:[x]"));
  QCOMPARE(status, 3);
}

void ShellValuesTest::versionFlagsAndUpgradeQuestions() {
  // One start of the application: the flags earlier versions left, the button pressed, and what
  // must follow.
  struct Case {
    const char* name;
    QStringList presetFlags;  // with "FirstTimeAssistantRun"
    // Tells a fresh installation from one older than 5: neither has version flags, but only the
    // latter has run before and must be asked to rebuild.
    bool hasRun;
    QString expectedQuestion;  // empty: none
    int answer;
    bool expectContinue, expectRebuild;
  };
  const Case cases[] = {
      {"fresh installation", {}, false, {}, 0, true, false},
      {"already 7.5", {"Quorval5FlagV2", "Quorval5.1Flag", "Quorval6.5Flag", "Quorval 7.5 Flag"}, true, {}, 0, true, false},
      {"5.0 index: update or quit", {"Quorval5FlagV2"}, true, "Update index for Quorval 5.1 and later?",
       Alert::SecondButton, false, false},
      {"older than 5: rebuild", {}, true, "Rebuild index for Quorval 5.1 and later?", Alert::FirstButton, true, true},
      {"before 6.5: note", {"Quorval5FlagV2", "Quorval5.1Flag"}, true, "Note about index compatibility",
       Alert::FirstButton, true, false},
      {"before 7.5: rebuild later", {"Quorval5FlagV2", "Quorval5.1Flag", "Quorval6.5Flag"}, true,
       "It is recommended that you rebuild your indices", Alert::SecondButton, true, false},
  };
  for (const Case& c : cases) {
    // The row's name is part of the defaults' name, so flags set by one row cannot leak into the
    // next.
    UserDefaults defaults("test.versionflags." + std::string(c.name));
    for (const QString& flag : c.presetFlags) defaults.setBool(flag, true);
    if (c.hasRun) defaults.setBool("FirstTimeAssistantRun", true);
    // Set in every row so that the check below proves its removal on each path, including those
    // that ask nothing or quit.
    defaults.setBool("ForceStoreContents", true);
    QStringList asked;
    // Answers the alert in place of a user. The hook holds references to asked and c, so it must
    // be taken out before they go out of scope at the end of the round.
    Alert::setRunHookForTesting([&](Alert& alert) {
      asked << alert.messageText();
      return c.answer;
    });
    const bool goOn = StartupChecks(defaults).handleOldIndex("8.6.2");
    Alert::setRunHookForTesting(nullptr);
    // Comparing whole lists also catches a second question, or one asked where none is expected.
    QCOMPARE(asked, c.expectedQuestion.isEmpty() ? QStringList() : QStringList{c.expectedQuestion});
    QCOMPARE(goOn, c.expectContinue);
    QCOMPARE(defaults.boolForKey("rebuildIndexAtStartup"), c.expectRebuild);
    QVERIFY(!defaults.objectForKey("ForceStoreContents"));
    // After the choice to quit, the version flags are not checked; the remaining checks are for a
    // start that goes on.
    if (!goOn) continue;
    // Going on records the full version, its shorter forms 8.6 and 8, and the older milestones,
    // whatever flags the row began with.
    for (const char* flag : {"Quorval 8.6.2 Flag", "Quorval 8.6 Flag", "Quorval 8 Flag", "Quorval 7.5 Flag",
                             "Quorval4Flag"}) {
      QVERIFY2(defaults.boolForKey(flag), flag);
    }
  }
}

void ShellValuesTest::oldLogsCleanedOnce() {
  const QString folder = qtestsupport::TestRoot() + "/logs";
  QDir().mkpath(folder);
  auto touch = [&](const QString& name) {
    QFile f(folder + "/" + name);
    f.open(QIODevice::WriteOnly);
  };
  // Two names must go; the other three each differ in one respect: "temp" in place of a number,
  // another ending, another beginning.
  for (const char* name : {"QuorvalCrawler.log", "QuorvalIndexer 2.log", "QuorvalIndexer temp.log",
                           "QuorvalIndexer.txt", "Other.log"}) {
    touch(name);
  }
  UserDefaults defaults("test.oldlogs");
  StartupChecks(defaults).cleanupOldLogFiles(folder);
  QDir dir(folder);
  QCOMPARE(dir.entryList(QDir::Files, QDir::Name),
           (QStringList{"Other.log", "QuorvalIndexer temp.log", "QuorvalIndexer.txt"}));
  QVERIFY(defaults.boolForKey("OldLogsCleanedUp"));
  touch("QuorvalCrawler.log");  // a later one is the running version's own
  // A new StartupChecks on the same defaults: that the cleaning was done is remembered in the
  // defaults, not in the object.
  StartupChecks(defaults).cleanupOldLogFiles(folder);
  QVERIFY(dir.exists("QuorvalCrawler.log"));
}

void ShellValuesTest::permissionRepair() {
  const QString folder = qtestsupport::TestRoot() + "/repair";
  QDir().mkpath(folder);
  const QString file = folder + "/agent.conf";
  // The temporary closes the file at the end of the statement. Its first mode depends on the
  // umask, so each case below sets an exact mode before the call.
  QFile(file).open(QIODevice::WriteOnly);
  auto mode = [](const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type bits and keeps the permissions, so the result compares directly
    // with an octal mode.
    return st.st_mode & 07777;
  };
  ::chmod(QFile::encodeName(file).constData(), 0466);
  // From 0466 to 0644: the owner gains writing, while the group and others lose it and keep
  // reading.
  StartupChecks::setReadWriteFilePermissionsForFile(file, false, true, true);
  QCOMPARE(mode(file), mode_t(0644));
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  StartupChecks::setReadWriteFilePermissionsForFile(folder, true, false, false);
  QCOMPARE(mode(folder), mode_t(0777));
  ::chmod(QFile::encodeName(file).constData(), 0600);
  StartupChecks::setReadWriteFilePermissionsForFile(file, false, false, false);
  QCOMPARE(mode(file), mode_t(0600));  // already right: left alone
  // Nothing to compare: a path that does not exist only has to be survived.
  StartupChecks::setReadWriteFilePermissionsForFile(folder + "/missing", true, false, true);
}

void ShellValuesTest::importerToolOutput() {
  // Holds the cases the parser must tell apart: a heading and a last line without quotes, an empty
  // quoted entry, and entries with and without a trailing comma. Only the quoted, non-empty ones
  // are paths.
  const QString output = "List of Spotlight importers:\n    \"/Library/Spotlight/Mail.mdimporter\",\n"
                         "  \"\",\n  \"/System/Library/Spotlight/RichText.mdimporter\"\nnot quoted\n";
  QCOMPARE(ImporterLists::parseImporterToolList(output),
           (QStringList{"/Library/Spotlight/Mail.mdimporter", "/System/Library/Spotlight/RichText.mdimporter"}));
  QVERIFY(ImporterLists::locateMDImporters().isEmpty());  // no importer tool on Linux
}

void ShellValuesTest::registerDump() {
  // The same prefixes build the dump and are handed to the parser, so labels and column width
  // agree by construction.
  const auto prefixes = ImporterLists::DumpPrefixes::padded(28);
  const QString rule(80, u'-');
  auto field = [&](const QString& prefix, const QString& value) { return prefix + value + "\n"; };
  // Two records, each opened by a rule. For the first, the address in parentheses is cut and the
  // parts are joined to "/Applications/Old.app/Contents/Library/Spotlight/Notes.mdimporter"; the
  // items are separated by commas and lose their final slash.
  const QString dump = rule + "\n" + field(prefixes.path, "/Applications/Old.app (0x1a2b)") +
                       field(prefixes.version, "2.0.1") + field(prefixes.library, "Contents/Library/Spotlight/") +
                       field(prefixes.libraryItems, "Notes.mdimporter/, Other.bundle/") + rule + "\n" +
                       field(prefixes.path, "/Applications/New.app (0x2b3c)") + field(prefixes.version, "2.1") +
                       field(prefixes.library, "(null)") + field(prefixes.libraryItems, "Contents/Notes.mdimporter/") +
                       "     Contents/Extra.mdimporter/\n" + "unrelated line\n" + "     Ignored.mdimporter\n";
  // The old Notes and Ignored are listed as existing on purpose: their absence from the result
  // must come from the version choice and the continuation rule, not from the file check.
  const QStringList existing{"/Applications/Old.app/Contents/Library/Spotlight/Notes.mdimporter",
                             "/Applications/New.app/Contents/Notes.mdimporter",
                             "/Applications/New.app/Contents/Extra.mdimporter",
                             "/Applications/New.app/Ignored.mdimporter"};
  // Two copies of Notes: the 2.1 one; "(null)" is no part of the path; a line after another
  // field is no continuation.
  QCOMPARE(ImporterLists::parseRegisterDump(dump, prefixes, [&](const QString& p) { return existing.contains(p); }),
           (QStringList{"/Applications/New.app/Contents/Notes.mdimporter",
                        "/Applications/New.app/Contents/Extra.mdimporter"}));
}

void ShellValuesTest::executableArchitectures() {
  // The file is closed when the lambda returns, so its bytes are on disk before the path is used.
  auto write = [](const QString& name, const QByteArray& bytes) {
    const QString path = qtestsupport::TestRoot() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  };
  // Copies the value in the machine's own byte order, which is little-endian on x86-64 and arm64.
  auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto be32 = [](uint32_t v) {
    const uint32_t b = qToBigEndian(v);
    return QByteArray(reinterpret_cast<const char*>(&b), 4);
  };
  constexpr int32_t kX86_64 = 0x1000007, kArm64 = 0x100000c;
  // A thin file: the mark, then the processor type as the second word, then zeros up to 28 bytes.
  const QString thinArm = write("thin", le32(0xfeedfacf) + le32(kArm64) + QByteArray(20, 0));
  QVERIFY(ImporterLists::executableMatchesArchitecture(thinArm, kArm64));
  QVERIFY(!ImporterLists::executableMatchesArchitecture(thinArm, kX86_64));
  // A universal file has big-endian words: the mark, the number of entries, then 20 bytes for each
  // entry with its type first. Two entries make 48 bytes, and either type must match.
  QByteArray fat = be32(0xcafebabe) + be32(2);
  for (int32_t type : {kX86_64, kArm64}) fat += be32(uint32_t(type)) + QByteArray(16, 0);
  const QString universal = write("universal", fat);
  QVERIFY(ImporterLists::executableMatchesArchitecture(universal, kX86_64));
  QVERIFY(ImporterLists::executableMatchesArchitecture(universal, kArm64));
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x
  // escape. The file has just 4 bytes, too few for a processor type.
  QVERIFY(!ImporterLists::executableMatchesArchitecture(write("short", "\x7f" "ELF"), kX86_64));
  // The running test itself is long enough to hold a header, so here the leading mark must decide,
  // not the length.
  QVERIFY(!ImporterLists::executableMatchesArchitecture(QCoreApplication::applicationFilePath(), kX86_64));  // ELF
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
QUORVAL_QTEST_MAIN(ShellValuesTest)
#include "ShellValues_test.moc"
