// What a result row shows, piece by piece and without an engine: the location rules, the
// excerpt text with its separators and bold hits, the compact cell's geometry and relevance
// bar, the layout tags with their row heights and grid lines, and the columns shown.
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/CompositeCell.h"
#include "search/CompositeLayoutTag.h"
#include "search/ExcerptText.h"
#include "search/LocationText.h"
#include "search/MatchesColumnChooser.h"
#include "search/MatchesModel.h"
#include "shell/DisplayNames.h"
#include "toolkit/Alert.h"
#include "toolkit/RelevanceCell.h"
#include "toolkit/UserDefaults.h"

namespace {
std::vector<QuorvalSearchWord> Words(const char16_t* query) {
  std::vector<QuorvalSearchWord> words;
  QuorvalQueryText::ParseSearchString(query, words);
  return words;
}

QStringList BoldParts(const FormattedExcerpt& excerpt) {
  QStringList parts;
  for (const FormattedExcerpt::Hit& hit : excerpt.hits) parts << excerpt.text.mid(hit.position, hit.length);
  return parts;
}
}  // namespace

class ResultCellsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void locations_data();
  void locations();
  void displayNames();
  void excerptSeparatorsAndBoldHits_data();
  void excerptSeparatorsAndBoldHits();
  void attributeValuesLeadTheExcerpt();
  void relevanceBars();
  void compositeGeometry();
  void naturalSize();
  void layoutTags_data();
  void layoutTags();
  void excerptLinesWithoutStoredTextsExplainAndKeepTheTag();
  void columnsFollowRankAndExcerpts();
};

void ResultCellsTest::initTestCase() {
  // The test's private data folders see the system's MIME types (what names a file by its type).
  const QString dataDirs = qgetenv("XDG_DATA_DIRS");
  QVERIFY(QFileInfo(dataDirs + "/mime").isDir());  // the test environment links it
}

void ResultCellsTest::locations_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("location");
  QTest::newRow("a folder") << "/home/ann/Documents/report.txt"
                            << "Documents";
  QTest::newRow("another system's path") << "C:\\Users\\a\\doc.txt"
                                         << "a";
  QTest::newRow("a mailbox") << "/home/ann/Library/Mail/V9/INBOX.mbox/Messages/1234.emlx"
                             << "INBOX";
  QTest::newRow("calendar cache") << "/home/ann/Library/Caches/Metadata/iCal/x/y.icalevent"
                                  << "iCal";
  QTest::newRow("address book") << "/home/ann/Library/Caches/com.apple.AddressBook/MetaData/p.abcdp"
                                << "Address Book";
  QTest::newRow("message cache") << "/home/ann/Message Database Spotlight cache/m.eml"
                                 << "Corvane";
  QTest::newRow("at the root") << "/notes.txt"
                               << "";
}

void ResultCellsTest::locations() {
  QFETCH(QString, path);
  QFETCH(QString, location);
  QCOMPARE(LocationText::forPath(path), location);
}

void ResultCellsTest::displayNames() {
  QCOMPARE(DisplayNames::convertPathToPosix("C:\\Users\\a\\doc.txt"), QString("/C:/Users/a/doc.txt"));
  QCOMPARE(DisplayNames::convertPathToPosix("/already/posix"), QString("/already/posix"));
  QString extension;
  QCOMPARE(DisplayNames::displayNameForPath("/d/report.txt", "Report", "", "Ann", &extension), QString("report.txt"));
  QCOMPARE(extension, QString("txt"));
  // A mail message is named by its title and author, a contact card by its author alone.
  QCOMPARE(DisplayNames::displayNameForPath("/d/1.eml", "Lunch", "", "Ann"), QString("Lunch · Ann"));
  QCOMPARE(DisplayNames::displayNameForPath("/d/ann.vcf", "", "", "Ann"), QString("Ann"));
  QVERIFY(!DisplayNames::showFilenameForExtension("olk15MsgSource"));
  QVERIFY(DisplayNames::showFilenameForExtension(""));
  QCOMPARE(DisplayNames::displayNameForPath("/u/Library/Metadata/x.item", "", "Shown Name", ""), QString("Shown Name"));
}

void ResultCellsTest::excerptSeparatorsAndBoldHits_data() {
  QTest::addColumn<QString>("excerpt");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QStringList>("bold");
  QTest::newRow("pieces") << "alpha‖ↂ‖beta"
                          << "alpha / beta" << QStringList{"alpha", "beta"};
  QTest::newRow("leading half") << "‖ↂthe alpha"
                                << "the alpha" << QStringList{"alpha"};
  QTest::newRow("trailing half") << "beta and moreↂ‖"
                                 << "beta and more" << QStringList{"beta"};
  QTest::newRow("case folded") << "Alpha, gamma, BETA."
                               << "Alpha, gamma, BETA." << QStringList{"Alpha", "BETA"};
  QTest::newRow("no hit") << "gamma delta"
                          << "gamma delta" << QStringList{};
  // A cell is one line: the words either side of a line break stay apart.
  QTest::newRow("line breaks") << "grows beside\nthe alpha\r\n\tbeta\u2028end"
                               << "grows beside the alpha beta end" << QStringList{"alpha", "beta"};
}

void ResultCellsTest::excerptSeparatorsAndBoldHits() {
  QFETCH(QString, excerpt);
  QFETCH(QString, shown);
  QFETCH(QStringList, bold);
  const FormattedExcerpt formatted = ExcerptText::format(excerpt, Words(u"alpha beta"));
  QCOMPARE(formatted.text, shown);
  QCOMPARE(BoldParts(formatted), bold);
}

void ResultCellsTest::attributeValuesLeadTheExcerpt() {
  const QString attributes = QStringLiteral("kMDItemTitle＝Notes‖kMDItemAuthors＝Ann Lee‖kMDItemKind＝Text");
  const QStringList filter{"kMDItemAuthors", "kMDItemComment"};  // the second is not in the text
  QCOMPARE(ExcerptText::compose(attributes, QString("the excerpt"), filter),
           std::optional<QString>("Authors: Ann Lee; the excerpt"));
  QCOMPARE(ExcerptText::compose(attributes, std::nullopt, filter), std::optional<QString>("Authors: Ann Lee"));
  QCOMPARE(ExcerptText::compose(std::nullopt, QString("just text"), {}), std::optional<QString>("just text"));
  QVERIFY(!ExcerptText::compose(std::nullopt, std::nullopt, filter));
}

void ResultCellsTest::relevanceBars() {
  CompositeCell cell;
  cell.setLayout(0, 0, 16, 14);
  const QRectF frame(0, 0, 400, 17);
  const float full = float(2147483647 / 2147483647.0), half = float(1073741823 / 2147483647.0);
  QCOMPARE(cell.relevanceBarRect(frame, full).width(), 33.0);
  QCOMPARE(cell.relevanceBarRect(frame, full).right(), 400.0 - 3);  // 3 points from the right edge
  QCOMPARE(cell.relevanceBarRect(frame, half).width(), 15.0);
  QVERIFY(cell.relevanceBarRect(frame, 0).isEmpty());
  // Layouts 1 and 3 draw the bar on the second line.
  cell.setLayout(1, 0, 16, 14);
  QCOMPARE(cell.relevanceBarRect(frame, full).top(), 16 / 2.0 - 4 + 16 + 2);
  // The multi-column relevance cell: the full value fills the cell less 6 points.
  QCOMPARE(RelevanceCell::barRect(QRect(0, 0, 70, 18), 1.0).width(), 64);
  QCOMPARE(RelevanceCell::barRect(QRect(0, 0, 70, 18), 0.5).width(), 32);
}

void ResultCellsTest::compositeGeometry() {
  CompositeCell cell;
  cell.setLayout(2, 2, 16, 14);
  const double D = cell.sizeDateWidth();
  QVERIFY(D >= 55);
  const QRectF frame(0, 0, 500, 16 + 28 + 4);
  const CompositeCell::Rects r = cell.rectsForFrame(frame);
  QCOMPARE(r.image, QRectF(2, 8, 32, 32));
  QCOMPARE(r.text.left(), 2.0 + 32 + 3);
  QCOMPARE(r.text.right(), 500 - D - 4);  // the right column beside the name…
  QCOMPARE(r.size, QRectF(500 - D - 4, 16 - 3, D, 16));
  QCOMPARE(r.date, QRectF(500 - D - 4, 32 - 3, D, 16));
  QCOMPARE(r.excerpt.top(), 17.0);  // …and beside the excerpt under the name
  QCOMPARE(r.excerpt.width(), r.text.width());
  // Layout 0 with no excerpt lines does not draw an excerpt in a one-line row.
  cell.setLayout(0, 0, 16, 14);
  QVERIFY(!cell.excerptFits(17));
  QVERIFY(cell.excerptFits(16 + 14 + 4));
}

void ResultCellsTest::naturalSize() {
  QStandardItemModel model(1, 1);
  const QModelIndex index = model.index(0, 0);
  model.setData(index, "report.txt", Qt::DisplayRole);
  model.setData(index, "Documents", MatchesModel::LocationRole);
  CompositeCell cell;
  QFont font = QApplication::font();
  font.setPointSize(12);
  cell.setFonts(font, font, font);
  cell.setLayout(1, 2, 16, 14);
  const double label = QFontMetricsF(font).horizontalAdvance("report.txt - Documents");
  // In no table: the label with the icon's allowance, two name lines high.
  const QSizeF alone = cell.naturalSize(index, 0, 0);
  QCOMPARE(alone.height(), 32.0);
  QVERIFY(std::abs(alone.width() - (label + std::min(32.0, -1.0) + 5)) < 0.01);
  // In a table with a long excerpt on two lines: the narrowest width where two lines hold it,
  // wider than the label alone and narrower than the column.
  FormattedExcerpt excerpt;
  excerpt.text = QString("the keeper of the lighthouse writes the names of the ships in the log ").repeated(3);
  model.setData(index, QVariant::fromValue(excerpt), MatchesModel::ExcerptRole);
  const double R = 2 * 16 + 2 * 14 + 4;
  const QSizeF fitted = cell.naturalSize(index, 2000, R);
  QCOMPARE(fitted.height(), R - 1);
  const double oneLine = QFontMetricsF(font).horizontalAdvance(excerpt.text);
  QVERIFY2(fitted.width() > oneLine / 2 && fitted.width() < oneLine, qPrintable(QString::number(fitted.width())));
  QVERIFY(fitted.width() > label);
}

void ResultCellsTest::layoutTags_data() {
  QTest::addColumn<int>("tag");
  QTest::addColumn<int>("layout");
  QTest::addColumn<int>("excerptLines");
  QTest::addColumn<int>("nameLines");
  QTest::addColumn<bool>("grid");
  QTest::newRow("22") << 22 << 2 << 2 << 1 << true;
  QTest::newRow("10") << 10 << 1 << 0 << 2 << true;
  QTest::newRow("0") << 0 << 0 << 0 << 1 << false;
  QTest::newRow("33") << 33 << 3 << 3 << 1 << true;
}

void ResultCellsTest::layoutTags() {
  QFETCH(int, tag);
  QFETCH(int, layout);
  QFETCH(int, excerptLines);
  QFETCH(int, nameLines);
  QFETCH(bool, grid);
  QListView list;
  auto* cell = new CompositeCell(&list);
  list.setItemDelegate(cell);
  CompositeLayoutTag tags(&list, cell);
  tags.setLineHeights(16, 14);
  tags.setExcerptsCanBeRequested(true);
  tags.setCompositeLayoutTag(tag);
  QCOMPARE(cell->layout(), layout);
  QCOMPARE(cell->excerptLines(), excerptLines);
  QCOMPARE(tags.nameLines(), nameLines);
  const int height = nameLines * 16 + excerptLines * 14 + 1 + (excerptLines > 0 ? 3 : 0);
  QCOMPARE(cell->rowHeight(), height);
  QCOMPARE(cell->drawsGrid(), grid);
  QCOMPARE(UserDefaults::standardUserDefaults().integerForKey("compositeLayoutTag"), int64_t(tag));
  // The menu's check mark is on the tag's item alone.
  int checked = 0;
  for (QAction* action : tags.button()->menu()->actions())
    if (action->isChecked()) {
      ++checked;
      QCOMPARE(action->data().toInt(), tag);
    }
  QCOMPARE(checked, CompositeLayoutTag::menuTags().contains(tag) ? 1 : 0);
  QCOMPARE(tags.button()->accessibleName(), QString("Row layout"));
}

void ResultCellsTest::excerptLinesWithoutStoredTextsExplainAndKeepTheTag() {
  QStringList alerts;
  Alert::setRunHookForTesting([&](Alert& alert) {
    alerts << alert.messageText();
    return int(Alert::FirstButton);
  });
  QListView list;
  auto* cell = new CompositeCell(&list);
  CompositeLayoutTag tags(&list, cell);
  tags.setExcerptsCanBeRequested(false);
  tags.setCompositeLayoutTag(10);
  tags.setAtLeastOneSourceStoresContents(false);
  tags.compositeChangeLines(12);
  QCOMPARE(alerts, QStringList{"No index is set to store document textual contents"});
  QCOMPARE(tags.tag(), 10);
  QCOMPARE(UserDefaults::standardUserDefaults().integerForKey("compositeLayoutTagNoExcerpt"), int64_t(10));
  for (QAction* action : tags.button()->menu()->actions()) QCOMPARE(action->isChecked(), action->data().toInt() == 10);
  // With a source that stores texts the same choice is applied.
  tags.setAtLeastOneSourceStoresContents(true);
  tags.compositeChangeLines(12);
  QCOMPARE(tags.tag(), 12);
  QCOMPARE(alerts.size(), 1);
  Alert::setRunHookForTesting(nullptr);
}

void ResultCellsTest::columnsFollowRankAndExcerpts() {
  QStringList alerts;
  Alert::setRunHookForTesting([&](Alert& alert) {
    alerts << alert.messageText();
    return int(Alert::FirstButton);
  });
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.removeObjectForKey(MatchesColumnChooser::hiddenKey("size"));
  MatchesModel model;
  QTableView table;
  table.setModel(&model);
  MatchesColumnChooser chooser(&table);
  chooser.updateColumnVisibility(false, false);
  QVERIFY(table.isColumnHidden(MatchesModel::RankColumn));
  QVERIFY(table.isColumnHidden(MatchesModel::ExcerptColumn));
  // Asking for the excerpt column with no excerpts explains instead.
  chooser.customizeColumns(MatchesModel::ExcerptColumn);
  QCOMPARE(alerts.size(), 1);
  QVERIFY(table.isColumnHidden(MatchesModel::ExcerptColumn));
  chooser.updateColumnVisibility(true, true);
  QVERIFY(!table.isColumnHidden(MatchesModel::RankColumn));
  QVERIFY(!table.isColumnHidden(MatchesModel::ExcerptColumn));
  // The user's choice is stored under the table's name and outlives the next results.
  chooser.customizeColumns(MatchesModel::SizeColumn);
  QVERIFY(table.isColumnHidden(MatchesModel::SizeColumn));
  QVERIFY(defaults.boolForKey("Table SearchResults column size hidden"));
  chooser.updateColumnVisibility(true, true);
  QVERIFY(table.isColumnHidden(MatchesModel::SizeColumn));
  // The header's menu has one check item per column, checked while the column shows.
  QMenu* menu = chooser.columnsMenu(&table);
  QCOMPARE(menu->actions().size(), int(MatchesModel::ColumnCount));
  QVERIFY(!menu->actions().at(MatchesModel::SizeColumn)->isChecked());
  QVERIFY(menu->actions().at(MatchesModel::LocationColumn)->isChecked());
  menu->actions().at(MatchesModel::SizeColumn)->trigger();
  QVERIFY(!table.isColumnHidden(MatchesModel::SizeColumn));
  delete menu;
  Alert::setRunHookForTesting(nullptr);
}

QUORVAL_QTEST_MAIN(ResultCellsTest)
#include "ResultCells_test.moc"
