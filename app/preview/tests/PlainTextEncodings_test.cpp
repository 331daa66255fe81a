// Plain text in its character set: the preferred encodings tried in order when the user set
// them, a byte order mark or the "user.charset" attribute skipping them, the message naming the
// list when none decodes the file, detection when no list was asked for; and the message shown
// by the file road.
#include <QtTest>
#include <sys/xattr.h>

#include "preview/MoreTextView.h"
#include "preview/PlainTextFile.h"
#include "preview/PreviewController.h"
#include "preview/PreviewPane.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/UserDefaults.h"

namespace {
// Raw bytes are written to files under the test root and decoded by two roads: straight through
// PlainTextFile::read with settings built by hand, and through a PreviewController, whose list is
// set in the user defaults. The byte 0xE9 decides most cases: it is é in ISO-8859-1 but no valid
// text in UTF-8 or ASCII, so the text that comes back tells which encoding was used. The defaults
// key is shared state, which the last test sets before it makes the controller and removes when
// done. A failed write gives an empty path.
QString WriteFile(const QString& name, const QByteArray& bytes) {
  const QString folder = qtestsupport::TestRoot() + "/texts";
  QDir().mkpath(folder);
  QFile file(folder + "/" + name);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return file.fileName();
}
}  // namespace

class PlainTextEncodingsTest : public QObject {
  Q_OBJECT
private slots:
  void theFileIsDecodedAsItsSettingsSay_data();
  void theFileIsDecodedAsItsSettingsSay();
  void theCharsetAttributeSkipsTheList();
  void theFileRoadShowsTheMessageWithTheList();
};

void PlainTextEncodingsTest::theFileIsDecodedAsItsSettingsSay_data() {
  // Each row streams its values in exactly this order, and the test fetches them by these names; a
  // column moved here has to move in every row.
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("listSet");
  QTest::addColumn<bool>("limitSet");
  QTest::addColumn<QString>("encodings");
  QTest::addColumn<QString>("text");  // what is shown
  QTest::addColumn<bool>("failed");   // the text is the message
  const QString message = PlainTextFile::noEncodingMessage("utf-8, us-ascii");
  // 0xE9 would open a three-byte UTF-8 sequence, but the file ends there, and it lies above 0x7F,
  // so both listed encodings fail.
  QTest::newRow("no listed encoding decodes")
      << QByteArray("caf\xE9") << true << false << "utf-8, us-ascii" << message << true;
  QTest::newRow("the first that decodes")
      << QByteArray("caf\xE9") << true << false << "utf-8, iso-8859-1" << QString("café") << false;
  // Cut at the comma, the list gives a blank name and " ISO-8859-1 "; the name in capitals has to
  // be accepted too.
  QTest::newRow("names trimmed, empty ones skipped")
      << QByteArray("caf\xE9") << true << false << " , ISO-8859-1 " << QString("café") << false;
  // The literal is split after the mark because a hex escape takes every hex digit that follows:
  // "\xBFcaf" would be read as one escape. The mark itself must not show up in the text.
  QTest::newRow("a UTF-8 mark skips the list") << QByteArray(
                                                      "\xEF\xBB\xBF"
                                                      "caf\xC3\xA9")
                                               << true << false << "us-ascii" << QString("café") << false;
  // The length 6 is needed, since without it QByteArray would stop at the first zero byte. FF FE
  // marks little-endian, so 68 00 69 00 reads as "hi".
  QTest::newRow("a UTF-16 mark skips the list")
      << QByteArray("\xFF\xFEh\0i\0", 6) << true << false << "us-ascii" << QString("hi") << false;
  QTest::newRow("the limit alone tries the default list")
      << QByteArray("caf\xE9") << false << true << QString(PlainTextFile::kDefaultEncodings) << QString("café")
      << false;
  QTest::newRow("no setting: detected, never empty")
      << QByteArray("caf\xE9 au lait") << false << false << QString(PlainTextFile::kDefaultEncodings)
      << QString("café au lait") << false;
  QTest::newRow("no setting, UTF-8") << QByteArray("caf\xC3\xA9") << false << false
                                     << QString(PlainTextFile::kDefaultEncodings) << QString("café") << false;
}

void PlainTextEncodingsTest::theFileIsDecodedAsItsSettingsSay() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, listSet);
  QFETCH(bool, limitSet);
  QFETCH(QString, encodings);
  QFETCH(QString, text);
  QFETCH(bool, failed);
  PlainTextFile::Settings settings;
  settings.encodingsSet = listSet;
  settings.limitSet = limitSet;
  settings.encodings = encodings;
  // All rows write the same case.txt; opening it for writing empties it first, so no bytes of an
  // earlier row remain.
  const PlainTextFile::Decoded decoded = PlainTextFile::read(WriteFile("case.txt", bytes), settings);
  QCOMPARE(decoded.text, text);
  QCOMPARE(decoded.failed, failed);
}

void PlainTextEncodingsTest::theCharsetAttributeSkipsTheList() {
  const QString path = WriteFile("labelled.txt", "caf\xE9");
  // The value is stored as its 10 characters without a closing zero, so a reader has to go by the
  // length.
  if (setxattr(QFile::encodeName(path).constData(), PlainTextFile::kCharsetAttribute, "iso-8859-1", 10, 0) != 0)
    QSKIP("this file system keeps no user extended attributes");
  PlainTextFile::Settings settings;
  settings.encodingsSet = true;
  // ASCII cannot decode 0xE9, so "café" can come only from the attribute, although the list is
  // switched on.
  settings.encodings = "us-ascii";
  const PlainTextFile::Decoded decoded = PlainTextFile::read(path, settings);
  QCOMPARE(decoded.text, QString("café"));
  QVERIFY(!decoded.failed);
}

void PlainTextEncodingsTest::theFileRoadShowsTheMessageWithTheList() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  QVERIFY(defaults.setString(PlainTextFile::kPreferredEncodingsKey, "utf-8, us-ascii"));
  PreviewController preview(nullptr);
  PreviewPane* pane = preview.getContainerView();
  struct Case {
    QByteArray bytes;
    QString shown;
  };
  for (const Case& c : {Case{"caf\xE9", PlainTextFile::noEncodingMessage("utf-8, us-ascii")}, Case{"\xEF\xBB\xBF"
                                                                                                   "caf\xC3\xA9",
                                                                                                   "café"}}) {
    preview.updatePreviewWithFile(WriteFile("shown.txt", c.bytes), 0, 0, "shown.txt", false);
    QTRY_COMPARE_WITH_TIMEOUT(pane->page(), PreviewPane::kText, 20000);
    QCOMPARE(pane->textView()->toPlainText(), c.shown);
    QVERIFY(pane->textView()->displaysPlainText());
  }
  // The second case left "café" in the view, so the message awaited below must come from again.txt
  // and not from the first case.
  QVERIFY(pane->textView()->toPlainText().contains("PlainTextPreferredEncodings (utf-8, us-ascii)") == false);
  preview.updatePreviewWithFile(WriteFile("again.txt", "caf\xE9"), 0, 0, "again.txt", false);
  // The wait is on the text, because the pane already shows its text page and waiting for the page
  // would end at once.
  QTRY_VERIFY_WITH_TIMEOUT(pane->textView()->toPlainText().contains("PlainTextPreferredEncodings (utf-8, us-ascii)"),
                           20000);
  defaults.removeObjectForKey(PlainTextFile::kPreferredEncodingsKey);
}

QUORVAL_QTEST_MAIN(PlainTextEncodingsTest)
#include "PlainTextEncodings_test.moc"
