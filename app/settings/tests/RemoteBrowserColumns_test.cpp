// The column data of the server file browser without a server: which row leads to a path
// (slash and backslash servers, component boundaries, the lowest of several), the order of
// names, and what may be chosen.
#include <QTest>

#include "../src/RemoteBrowserChoice.h"
#include "../src/RemoteBrowserColumns.h"
#include "qtestsupport/QtTestEnvironment.h"


// Checks the browser's column and choice rules on hand-made BrowserItem values, without a window
// or a server. Paths arrive as plain strings, and the way a path begins decides whether slash or
// backslash divides it, whatever system the test runs on. The row tests build a column from a list
// of paths and ask which row leads to a target; the others call the sorting, naming and permission
// helpers directly.
class RemoteBrowserColumnsTest : public QObject {
  Q_OBJECT
private slots:
  void rowLeadingToPath_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("row");
    const QStringList slash{"/srv", "/srv/data", "/srv/data2", "/srv/dat"};
    QTest::newRow("the item itself") << slash << "/srv/data" << 1;
    // Row 0, "/srv", leads there as well, but row 1 is lower and wins. "/srv/data2" and "/srv/dat"
    // do not match, because a separator has to follow the item's path.
    QTest::newRow("below the item") << slash << "/srv/data/2024/a.txt" << 1;
    QTest::newRow("a longer name is no boundary") << QStringList{"/srv/data", "/srv/data2"} << "/srv/datax" << -1;
    QTest::newRow("a prefix of a name is no boundary") << QStringList{"/srv/dat"} << "/srv/data/x" << -1;
    const QStringList drive{"C:\\", "C:\\Data", "C:\\Database", "D:\\Data"};
    QTest::newRow("backslash component") << drive << "C:\\Data\\Reports\\q1.xls" << 1;
    QTest::newRow("backslash, ending in the separator") << QStringList{"C:\\"} << "C:\\Data" << 0;
    QTest::newRow("a slash is no separator on a drive") << QStringList{"C:\\Data"} << "C:\\Data/x" << -1;
    QTest::newRow("the lowest of several") << QStringList{"/a/", "/a", "/b"} << "/a/b/c" << 1;
    // Lowest means furthest down the column, not the longest match: "C:\x" in row 1 is closer to
    // the target, yet the second "C:\" in row 2 is chosen.
    QTest::newRow("the lowest of several, backslashes") << QStringList{"C:\\", "C:\\x", "C:\\"} << "C:\\x\\y" << 2;
    QTest::newRow("the empty path leads nowhere") << slash << "" << -1;
  }
  void rowLeadingToPath() {
    QFETCH(QStringList, rows);
    QFETCH(QString, path);
    QFETCH(int, row);
    BrowserColumn column;
    for (const QString& p : rows) {
      BrowserItem item;
      item.path = p.toStdString();
      column.items.push_back(item);
    }
    QCOMPARE(RemoteBrowserColumns::rowLeadingToPath(column, path.toStdString()), row);
  }

  void separators() {
    QCOMPARE(RemoteBrowserColumns::separatorOf(""), '/');
    QCOMPARE(RemoteBrowserColumns::separatorOf("/x\\y"), '/');
    // The start of the path decides, so the later slash is just a character in a name.
    QCOMPARE(RemoteBrowserColumns::separatorOf("C:\\x/y"), '\\');
  }

  void namesSortAsTheDesktopSortsThem() {
    std::vector<BrowserItem> items;
    for (const char* name : {"file10", "File2", "file1", "Zeta", "alpha", "file2"}) {
      BrowserItem item;
      item.name = name;
      item.path = std::string("/") + name;
      items.push_back(item);
    }
    // Digits compare as numbers, so file2 comes before file10, which plain text order would
    // reverse. Case is ignored, so "alpha" precedes "Zeta".
    RemoteBrowserColumns::sortByName(items);
    QStringList names;
    for (const BrowserItem& item : items) names << item.name;
    // Equal names (case ignored) keep the engine's order.
    QCOMPARE(names, (QStringList{"alpha", "file1", "File2", "file2", "file10", "Zeta"}));
  }

  void extensionsAndNames() {
    QCOMPARE(RemoteBrowserChoice::extensionOf("/a/tool.scpt"), QString("scpt"));
    QCOMPARE(RemoteBrowserChoice::extensionOf("C:\\x\\Tool.SCPT"), QString("SCPT"));
    // A dot in a folder name does not count, and in the next check neither does one that begins
    // the file name.
    QCOMPARE(RemoteBrowserChoice::extensionOf("/a.d/README"), QString());
    QCOMPARE(RemoteBrowserChoice::extensionOf("/a/.profile"), QString());
    for (const char* bad : {"", ".", "..", "a/b", "a\\b"}) QVERIFY2(!RemoteBrowserChoice::isPlainName(bad), bad);
    for (const char* good : {"a", ".hidden", "Report 2024.txt", "été"})
      QVERIFY(RemoteBrowserChoice::isPlainName(good));
  }

  void aDiskImageOrAliasNeedsItsOwnPermission() {
    BrowserItem image;
    image.path = "/x/disk.iso";
    image.isFile = image.isDiskImage = true;
    BrowserItem link;
    link.path = "/x/link";
    link.isAlias = true;
    // The flags are positional. Compared with the two objects below, the fourth one admits disk
    // images and the third one aliases; each also decides whether the row can be confirmed.
    RemoteBrowserChoice foldersOnly{false, true, false, false, std::nullopt};
    QVERIFY(!foldersOnly.rowEnabled(image) && !foldersOnly.confirmable(image));
    QVERIFY(!foldersOnly.rowEnabled(link) && !foldersOnly.confirmable(link));
    RemoteBrowserChoice images{false, true, false, true, std::nullopt};
    QVERIFY(images.rowEnabled(image) && images.confirmable(image));
    RemoteBrowserChoice aliases{false, true, true, false, std::nullopt};
    QVERIFY(aliases.rowEnabled(link) && aliases.confirmable(link));
  }
};

QUORVAL_QTEST_MAIN(RemoteBrowserColumnsTest)
#include "RemoteBrowserColumns_test.moc"
