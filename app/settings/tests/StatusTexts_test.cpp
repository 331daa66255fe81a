// The state wordings of the index management window and of an index's settings pane, over
// the engine's figures: the outline's status and activity cells, the run state with the
// health warning, the progress counts (a done count past the total), the indexing state's
// notes, the archive and upload line, and the port an upload action proposes.
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "settings/ArchiveActions.h"
#include "settings/CollectionStatusTexts.h"
#include "settings/SourceStatusTexts.h"

using Cell = SourceStatusTexts::Cell;
// QtTest keeps column values in QVariant, so Cell has to be known as a metatype before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(Cell)

class StatusTextsTest : public QObject {
  Q_OBJECT
private slots:
  void outlineStatus_data();
  void outlineStatus();
  void outlineActivity_data();
  void outlineActivity();
  void runStateAndHealth();
  void progressCounts_data();
  void progressCounts();
  void indexingStateNotes();
  void archiveState_data();
  void archiveState();
  void portPlaceholders();
};

// A Cell is written icon name first, then title. Kind 1 is a server and 2 an index. The connection
// matters only while the run state is 2, and values outside the known ones give an empty cell.
void StatusTextsTest::outlineStatus_data() {
  QTest::addColumn<int>("runState");
  QTest::addColumn<int>("connection");
  QTest::addColumn<int>("kind");
  QTest::addColumn<Cell>("cell");
  // The same two zeros as in the next row; only the kind decides between Not Connected without an
  // icon and Not Running with one.
  QTest::newRow("server not connected") << 0 << 0 << 1 << Cell{"", "Not Connected"};
  QTest::newRow("index not running") << 0 << 0 << 2 << Cell{"status-nostatus", "Not Running"};
  QTest::newRow("launching") << 1 << 0 << 2 << Cell{"status-idle", "Launching"};
  QTest::newRow("running") << 2 << 0 << 2 << Cell{"status-idle", "Running"};
  QTest::newRow("connecting") << 2 << 1 << 1 << Cell{"status-idle", "Connecting"};
  QTest::newRow("connected") << 2 << 2 << 2 << Cell{"status-available", "Connected"};
  // An unknown connection leaves the cell empty and does not fall back to Running.
  QTest::newRow("running, unknown connection") << 2 << 7 << 2 << Cell{};
  QTest::newRow("failed") << 3 << 0 << 2 << Cell{"status-away", "Failed"};
  // Connection 2 would read Connected at run state 2, but here the run state wins.
  QTest::newRow("quitting") << 4 << 2 << 2 << Cell{"status-idle", "Quitting"};
  QTest::newRow("unknown state") << 9 << 2 << 2 << Cell{};
}

void StatusTextsTest::outlineStatus() {
  QFETCH(int, runState);
  QFETCH(int, connection);
  QFETCH(int, kind);
  QFETCH(Cell, cell);
  const Cell shown = SourceStatusTexts::status(runState, connection, kind);
  QCOMPARE(shown.title, cell.title);
  QCOMPARE(shown.icon, cell.icon);
  // A picture must exist exactly when an icon name is given, so a misspelt or missing icon fails
  // here even if the name itself matches.
  QCOMPARE(SourceStatusTexts::icon(shown.icon).isNull(), cell.icon.isEmpty());
}

void StatusTextsTest::outlineActivity_data() {
  QTest::addColumn<int>("state");
  QTest::addColumn<bool>("shared");
  QTest::addColumn<Cell>("cell");
  // Shared is true here, yet the activity is shown: sharing appears only when the index is idle.
  QTest::newRow("names") << 200 << true << Cell{"indexing1", "Indexing file names…"};
  QTest::newRow("contents") << 201 << false << Cell{"indexing1", "Indexing content…"};
  QTest::newRow("updating") << 202 << false << Cell{"indexing1", "Updating…"};
  QTest::newRow("finishing") << 203 << false << Cell{"indexing1", "Finishing…"};
  // Shows activity by the icon alone, with an empty title.
  QTest::newRow("busy") << 204 << false << Cell{"indexing1", ""};
  // A full disk also takes precedence over sharing.
  QTest::newRow("disk full") << 1 << true << Cell{"status-away", "Disk full"};
  QTest::newRow("idle, shared") << 100 << true << Cell{"ActivitySharing", "Shared"};
  QTest::newRow("idle") << 100 << false << Cell{};
}

void StatusTextsTest::outlineActivity() {
  QFETCH(int, state);
  QFETCH(bool, shared);
  QFETCH(Cell, cell);
  const Cell shown = SourceStatusTexts::activity(state, shared);
  QCOMPARE(shown.title, cell.title);
  QCOMPARE(shown.icon, cell.icon);
}

// The second argument tells whether the index format is known and the third is the format itself.
// The rebuild note needs all three: state 2, a known format and the old format 2. An unknown state
// gives a null string.
void StatusTextsTest::runStateAndHealth() {
  QCOMPARE(CollectionStatusTexts::runState(0, false, 3), QString("Stopped"));
  QCOMPARE(CollectionStatusTexts::runState(1, false, 3), QString("Starting…"));
  QCOMPARE(CollectionStatusTexts::runState(2, true, 3), QString("Running"));
  QCOMPARE(CollectionStatusTexts::runState(2, true, 2), QString("Running (legacy index format - requires rebuild)"));
  QCOMPARE(CollectionStatusTexts::runState(2, false, 2), QString("Running"));  // format unknown yet
  QCOMPARE(CollectionStatusTexts::runState(3, false, 3), QString("Starting failed"));
  QCOMPARE(CollectionStatusTexts::runState(4, false, 3), QString("Quitting"));
  QVERIFY(CollectionStatusTexts::runState(5, false, 3).isNull());

  // Starts as true so that the first call has to write false itself; a function that left the flag
  // alone would fail the check.
  bool limits = true;
  QVERIFY(CollectionStatusTexts::healthWarning(0, &limits).isNull());
  QVERIFY(!limits);
  QCOMPARE(CollectionStatusTexts::healthWarning(1, &limits), QString("Maintenance required"));
  QVERIFY(!limits);
  QCOMPARE(CollectionStatusTexts::healthWarning(2, &limits), QString("Index limits reached"));
  QVERIFY(limits);
  // The value is a set of bits: 1 asks for maintenance, 2 reports reached limits. With 3 both are
  // set, and the limits decide both the text and the flag.
  QCOMPARE(CollectionStatusTexts::healthWarning(3, &limits), QString("Index limits reached"));  // bit 1 first
  QVERIFY(limits);
}

// Covers the edges between a counted and an indeterminate bar: no total, a done count below the
// total, equal to it and past it.
void StatusTextsTest::progressCounts_data() {
  QTest::addColumn<int>("done");
  QTest::addColumn<int>("total");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("indeterminate");
  QTest::newRow("nothing yet") << 0 << 0 << "" << true;
  QTest::newRow("part") << 150 << 2000 << "150 files of 2,000" << false;
  // Equal counts still show the total and keep the bar determinate; it changes only once done
  // exceeds total.
  QTest::newRow("all") << 1000 << 1000 << "1,000 files of 1,000" << false;
  // 1200 of 1000 would make no sense to a reader, so the total is dropped and the bar becomes
  // indeterminate.
  QTest::newRow("more than the total") << 1200 << 1000 << "1,200 files" << true;
  QTest::newRow("no total") << 12 << 0 << "12 files" << true;
}

void StatusTextsTest::progressCounts() {
  QFETCH(int, done);
  QFETCH(int, total);
  // QTEST compares the result with the value of the named column in the current row, so no QFETCH
  // is needed for it.
  QTEST(CollectionStatusTexts::progressCounts(done, total), "text");
  QTEST(CollectionStatusTexts::progressIndeterminate(done, total), "indeterminate");
}

// One progress value is changed step by step, so each check also depends on the fields set earlier
// and not reset since.
void StatusTextsTest::indexingStateNotes() {
  QVIndexingProgress p;
  p.state = 201;
  QCOMPARE(CollectionStatusTexts::indexingState(p), QString("Indexing content…"));
  p.archiveState = 3;
  QCOMPARE(CollectionStatusTexts::indexingState(p), QString("Indexing content… (Archive in progress…)"));
  // The archive state is still 3 here, but only the compaction is named; the note for the
  // sub-state follows as a second pair of brackets.
  p.compactCopySizeKiB = 10;  // compaction is named before archiving
  p.subState = 1;
  QCOMPARE(CollectionStatusTexts::indexingState(p), QString("Indexing content… (Compact in progress…) (sorting index)"));
  p.state = 100;
  p.compactCopySizeKiB = 0;
  p.archiveState = 0;
  p.subState = 2;
  QCOMPARE(CollectionStatusTexts::indexingState(p), QString("Idle (optimizing index)"));
  // An unknown state gives an empty text.
  p.state = 77;
  p.subState = 0;
  QCOMPARE(CollectionStatusTexts::indexingState(p), QString());

  // The sizes are in KiB but shown in decimal megabytes: 2500 KiB are 2,560,000 bytes, shown as
  // 2.6 MB, and 1500 KiB are 1,536,000 bytes, shown as 1.5 MB.
  p.indexSizeKiB = 2500;
  p.compactCopySizeKiB = 1500;
  p.compactStatus = 4;
  QCOMPARE(CollectionStatusTexts::indexSize(p),
           QString("2.6 MB (+ 1.5 MB temporary) (compact paused: Your disk is almost full.)"));
}

// The upload columns matter once the archive state is 4; before that the archive state alone gives
// the text, with a note if compactStatus names a reason for a pause.
void StatusTextsTest::archiveState_data() {
  QTest::addColumn<int>("archive");
  QTest::addColumn<int>("upload");
  QTest::addColumn<qlonglong>("uploaded");
  QTest::addColumn<qlonglong>("totalBytes");
  QTest::addColumn<int>("reason");
  QTest::addColumn<int>("compactStatus");
  QTest::addColumn<QString>("text");
  QTest::newRow("outdated") << 0 << 0 << 0ll << 0ll << 0 << 0 << "Outdated";
  QTest::newRow("waiting for a flush, paused") << 1 << 0 << 0ll << 0ll << 0 << 5
                                               << "Waiting for index flush (paused: Running on battery)";
  // The share comes from the sizes set in archiveState: 100 of 400 KiB archived is 25.00 %.
  QTest::newRow("in progress") << 3 << 0 << 0ll << 0ll << 0 << 0 << "In progress (25.00 %)";
  // 50 of 200 bytes is 25 %, written without decimals, unlike the archive's share.
  QTest::newRow("uploading") << 4 << 1 << 50ll << 200ll << 0 << 0 << "Uploading (25 %)";
  // With a total of 0 no share can be worked out, so the percentage is left out.
  QTest::newRow("uploading, size unknown") << 4 << 1 << 50ll << 0ll << 0 << 0 << "Uploading";
  QTest::newRow("upload failed, login") << 4 << 3 << 0ll << 0ll << 2 << 0 << "Upload failed (authentication error)";
  // The error code and text are filled in for all the rows, but they show only for a reason like
  // this one; reason 2 above has its own wording.
  QTest::newRow("upload failed, transfer") << 4 << 3 << 0ll << 0ll << 9 << 0
                                           << "Upload failed (libcurl error 7: Couldn't connect)";
  // The pause reason is set here but must not appear once an upload has ended.
  QTest::newRow("aborted, paused status not shown") << 4 << 4 << 0ll << 0ll << 0 << 3 << "Upload aborted";
  QTest::newRow("failed") << 5 << 0 << 0ll << 0ll << 0 << 0 << "Failed";
  QTest::newRow("unknown") << 6 << 0 << 0ll << 0ll << 0 << 0 << "";
}

void StatusTextsTest::archiveState() {
  QFETCH(int, archive);
  QFETCH(int, upload);
  QFETCH(qlonglong, uploaded);
  QFETCH(qlonglong, totalBytes);
  QFETCH(int, reason);
  QFETCH(int, compactStatus);
  QVIndexingProgress p;
  p.archiveState = archive;
  p.uploadState = upload;
  p.uploadedBytes = uploaded;
  p.uploadTotalBytes = totalBytes;
  p.uploadFailureReason = reason;
  // The same for all the rows, so a text that shows them where it should not fails its comparison.
  p.uploadErrorCode = 7;
  p.uploadErrorText = "Couldn't connect";
  p.compactStatus = compactStatus;
  p.indexSizeKiB = 400;
  p.archivedKiB = 100;
  QTEST(CollectionStatusTexts::archiveState(p), "text");
}

void StatusTextsTest::portPlaceholders() {
  // FTP over TLS shares port 21 with plain FTP because it starts on the same connection, while
  // FTPS has 990 to itself. A script has no port, so its placeholder is empty.
  const QList<QPair<int, QString>> cases = {{ArchiveActions::kFTP, "21"},   {ArchiveActions::kFTPS, "990"},
                                            {ArchiveActions::kFTPTLS, "21"}, {ArchiveActions::kHTTP, "80"},
                                            {ArchiveActions::kHTTPS, "443"}, {ArchiveActions::kScript, ""}};
  for (const auto& [action, port] : cases) QCOMPARE(ArchiveActions::portPlaceholder(action), port);
}

QUORVAL_QTEST_MAIN(StatusTextsTest)
#include "StatusTexts_test.moc"
