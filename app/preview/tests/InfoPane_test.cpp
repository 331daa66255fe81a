// The info pane: the common path of several rows, the attributes of a document's metadata
// text in the order shown, and the pane itself over real files: one file's size, dates, kind
// and tags from the disk, several rows' "N items" and total, a chosen attribute kept for the
// next document that has it.
#include <QComboBox>
#include <QLabel>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QtTest>

#include "preview/InfoViewController.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/FileTags.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Path(const QString& name) { return qtestsupport::TestRoot() + "/" + name; }

bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void Show(InfoViewController& pane, const QList<InfoRow>& rows, int selected) {
  QSignalSpy shown(&pane, &InfoViewController::factsShown);
  pane.showRows(rows, selected);
  if (!rows.isEmpty()) QVERIFY(shown.wait(5000));
}
}  // namespace

class InfoPaneTest : public QObject {
  Q_OBJECT
private slots:
  void theCommonPathOfSeveralRows_data();
  void theCommonPathOfSeveralRows();
  void attributesAreNamedAndOrdered();
  void oneFileIsDescribedFromTheDisk();
  void severalRowsShowTheirCountAndTotal();
  void aChosenAttributeStaysChosen();
};

void InfoPaneTest::theCommonPathOfSeveralRows_data() {
  QTest::addColumn<QStringList>("paths");
  QTest::addColumn<QString>("common");
  QTest::newRow("none") << QStringList() << QString();
  QTest::newRow("one") << QStringList{"/a/b/x.txt"} << "/a/b/x.txt";
  QTest::newRow("the same twice") << QStringList{"/a/b/x.txt", "/a/b/x.txt"} << "/a/b/x.txt";
  QTest::newRow("two folders") << QStringList{"/a/b/x.txt", "/a/c/y.txt"} << QString("/a/\u2026");
  QTest::newRow("a third in the first folder")
      << QStringList{"/a/b/x.txt", "/a/c/y.txt", "/a/b/z.txt"} << QString("/a/\u2026");
  QTest::newRow("names with a common start") << QStringList{"/a/report-1", "/a/report-2"} << QString("/a/\u2026");
}

void InfoPaneTest::theCommonPathOfSeveralRows() {
  QFETCH(QStringList, paths);
  QFETCH(QString, common);
  QCOMPARE(InfoViewController::commonPath(paths), common);
}

void InfoPaneTest::attributesAreNamedAndOrdered() {
  const QList<InfoViewController::Attribute> attributes = InfoViewController::parseAttributes(
      QString("zzCustomKey\uFF1Done\u2016no equals sign\u2016kMDItemAuthors\uFF1DAnn\u299ATom\u2016"
              "kMDItemTitle\uFF1DThe log"));
  QStringList keys, names;
  for (const auto& a : attributes) keys << a.key;
  QCOMPARE(keys.size(), 3);
  // The named ones first, by name; the key without a catalogue entry last, under its key.
  QCOMPARE(keys.last(), QString("zzCustomKey"));
  QCOMPARE(attributes.last().name, QString("zzCustomKey"));
  QVERIFY(attributes[0].name != attributes[0].key);
  QVERIFY(attributes[0].name.localeAwareCompare(attributes[1].name) < 0);
  QCOMPARE(attributes[keys.indexOf("kMDItemAuthors")].value, QString("Ann\u299ATom"));
}

void InfoPaneTest::oneFileIsDescribedFromTheDisk() {
  QVERIFY(Write(Path("notes.txt"), QByteArray(1500, 'x')));
  const bool tagged = FileTags::write(Path("notes.txt"), {"Red", "Work"});
  InfoViewController pane(nullptr);
  // The engine's size (stale) gives way to the disk's.
  Show(pane, {{Path("notes.txt"), 10, true}}, 1);
  QCOMPARE(pane.pathField()->text(), Path("notes.txt"));
  QCOMPARE(pane.sizeField()->text(), QString("1.5 kB"));
  QVERIFY(!pane.modifiedField()->text().isEmpty());
  // The kind is the name the shared MIME database gives the file's type.
  QCOMPARE(pane.kindField()->text(), QMimeDatabase().mimeTypeForFile(Path("notes.txt")).comment());
  if (tagged) QCOMPARE(pane.tagsField()->text(), QString("Red, Work"));
  // A file the disk does not have keeps the engine's size and shows no dates.
  Show(pane, {{Path("gone.txt"), 2000, true}}, 1);
  QCOMPARE(pane.sizeField()->text(), FileSizeFormatter::stringForFileSize(2000));
  QVERIFY(pane.modifiedField()->text().isEmpty());
  QVERIFY(pane.kindField()->text().isEmpty());
}

void InfoPaneTest::severalRowsShowTheirCountAndTotal() {
  QVERIFY(Write(Path("one.txt"), QByteArray(1000, 'a')));
  InfoViewController pane(nullptr);
  // Three selected, two described by the engine: the first file's size from the disk.
  Show(pane, {{Path("one.txt"), 1, true}, {"/elsewhere/two.txt", 500, true}}, 3);
  QCOMPARE(pane.kindField()->text(), QString("3 items"));
  QCOMPARE(pane.sizeField()->text(), QString("1.5 kB"));
  QCOMPARE(pane.pathField()->text(), QString("/\u2026"));
  QVERIFY(pane.modifiedField()->text().isEmpty());
  // Rows of a server: nothing is looked up on this machine's disk.
  pane.showRows({{"/srv/a.txt", 100, false}, {"/srv/b.txt", 200, false}}, 2);
  QVERIFY(!pane.factsPending());
  QCOMPARE(pane.sizeField()->text(), QString("300 B"));
  QCOMPARE(pane.pathField()->text(), QString("/srv/\u2026"));
}

void InfoPaneTest::aChosenAttributeStaysChosen() {
  UserDefaults::standardUserDefaults().removeObjectForKey("LastSelectedSpotlightAttribute");
  QVERIFY(Write(Path("log.txt"), "x"));
  InfoViewController pane(nullptr);
  Show(pane, {{Path("log.txt"), 1, true}}, 1);
  const QString kind = pane.kindField()->text();
  pane.showAttributes(QString("kMDItemAuthors\uFF1DAnn\u299ATom\u2016kMDItemTitle\uFF1DThe log"));
  QComboBox* popUp = pane.attributePopUp();
  QCOMPARE(popUp->count(), 4);
  const int authors = popUp->findData("kMDItemAuthors");
  QVERIFY(authors >= 2);
  popUp->setCurrentIndex(authors);
  emit popUp->activated(authors);
  QCOMPARE(pane.kindField()->text(), QString("Ann \u2027 Tom"));
  QCOMPARE(UserDefaults::standardUserDefaults().stringForKey("LastSelectedSpotlightAttribute"),
           QString("kMDItemAuthors"));
  // The next document with authors shows them at once; one without shows its kind.
  Show(pane, {{Path("log.txt"), 1, true}}, 1);
  pane.showAttributes(QString("kMDItemAuthors\uFF1DEve"));
  QCOMPARE(pane.kindField()->text(), QString("Eve"));
  Show(pane, {{Path("log.txt"), 1, true}}, 1);
  pane.showAttributes(QString("kMDItemTitle\uFF1DOther"));
  QCOMPARE(pane.kindField()->text(), kind);
  UserDefaults::standardUserDefaults().removeObjectForKey("LastSelectedSpotlightAttribute");
}

QUORVAL_QTEST_MAIN(InfoPaneTest)
#include "InfoPane_test.moc"
