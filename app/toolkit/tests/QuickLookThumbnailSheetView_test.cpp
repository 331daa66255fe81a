// The sheet of files over real files and the desktop's real thumbnail cache (a private
// XDG_CACHE_HOME): each file gets its thumbnail (an image, a PDF's first page) in its
// proportions, a row without data is drawn empty and asked for, then filled once its data
// comes; a thumbnail slow enough to keep is stored in the cache with its URI and modification
// time and is what the next sheet shows; every cell is found through the accessibility tree by
// its file's name.
#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QUrl>
#include <QtTest>
#include <sys/stat.h>

#include "qtestsupport/PictureFiles.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/FreedesktopThumbnails.h"
#include "toolkit/QuickLookThumbnailItem.h"
#include "toolkit/QuickLookThumbnailSheetView.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr int kPathRole = Qt::UserRole + 1;

QString Folder() { return qtestsupport::TestRoot() + "/files"; }

QString WritePng(const QString& name, QSize size, QColor color) {
  return qtestsupport::WritePng(Folder() + "/" + name, size, color);
}

// One row per path (an empty path: the row's data has not arrived).
QStandardItemModel* Files(const QStringList& paths, QObject* parent) {
  auto* model = new QStandardItemModel(parent);
  for (const QString& path : paths) {
    auto* item = new QStandardItem(QFileInfo(path).fileName());
    item->setData(path, kPathRole);
    model->appendRow(item);
  }
  return model;
}

struct Sheet {
  explicit Sheet(const QStringList& paths) {
    view.setRoles({kPathRole, -1, Qt::DisplayRole, -1});
    view.setModel(Files(paths, &view));
    view.resize(420, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
  }
  QuickLookThumbnailItem* item(int row) const { return static_cast<QuickLookThumbnailItem*>(view.itemForRow(row)); }
  bool real(int row) const { return !item(row)->imageCache().isNull() && !item(row)->genericThumbnail(); }
  QuickLookThumbnailSheetView view;
};
}  // namespace

class QuickLookThumbnailSheetViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { UserDefaults::standardUserDefaults().setDouble("buildThumbnailsInVisibleAreaAfterSeconds", 0.1); }
  void cleanup() {
    QDir(qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails").removeRecursively();
    UserDefaults::standardUserDefaults().removeObjectForKey("thumbnailsCacheThumbnailWhenLongerThanSeconds");
  }

  void eachFileGetsItsThumbnailInItsProportions() {
    const QString wide = WritePng("wide.png", QSize(400, 200), Qt::red);
    const QString pdf = qtestsupport::WriteA4Pdf(Folder() + "/page.pdf", 1);
    Sheet sheet({wide, pdf});
    // The type's icon at once, the thumbnail after its delay.
    QVERIFY(sheet.item(0)->genericThumbnail() || sheet.real(0));
    QTRY_VERIFY_WITH_TIMEOUT(sheet.real(0) && sheet.real(1), 20000);
    const QRect box = sheet.item(0)->imageMaximumBounds();
    QCOMPARE(box.width(), 90);
    // A wide image fills the box's width, centred down the box (200 x 100 in 90 → 90 x 45, 22 down).
    QCOMPARE(sheet.item(0)->imageBounds(), QRect(box.x(), box.y() + 22, 90, 45));
    // A portrait page fills the box's height.
    QCOMPARE(sheet.item(1)->imageBounds().height(), box.height());
    QVERIFY(sheet.item(1)->imageBounds().width() < box.width());
    QCOMPARE(sheet.item(0)->imageCache().pixelColor(sheet.item(0)->imageCache().rect().center()), QColor(Qt::red));
  }

  void aRowWithoutDataIsDrawnEmptyThenFilled() {
    const QString png = WritePng("late.png", QSize(64, 64), Qt::green);
    Sheet sheet({WritePng("early.png", QSize(64, 64), Qt::blue), QString()});
    QSignalSpy wanted(&sheet.view, &QuickLookThumbnailSheetView::rowsWanted);
    sheet.view.viewport()->repaint();
    QVERIFY(!wanted.isEmpty());
    QCOMPARE(wanted.last()[0].toInt(), 1);
    QCOMPARE(wanted.last()[1].toInt(), 1);
    QVERIFY(sheet.item(1)->imageCache().isNull());
    QVERIFY(sheet.item(1)->label().isEmpty());
    // The data comes: the next draw fills the cell.
    auto* model = static_cast<QStandardItemModel*>(sheet.view.model());
    model->item(1)->setText("late.png");
    model->item(1)->setData(png, kPathRole);
    QCOMPARE(sheet.item(1)->label(), QString("late.png"));
    QTRY_VERIFY_WITH_TIMEOUT(sheet.real(1), 20000);
    // New data naming the same file keeps its thumbnail; another file starts over.
    const QImage kept = sheet.item(1)->imageCache();
    model->item(1)->setText("late (renamed in the index).png");
    QCOMPARE(sheet.item(1)->label(), QString("late (renamed in the index).png"));
    QCOMPARE(sheet.item(1)->imageCache(), kept);
    model->item(1)->setData(sheet.item(0)->filename(), kPathRole);
    QVERIFY(!sheet.real(1));
  }

  void aSlowThumbnailIsKeptInTheDesktopsCacheAndShownFromItNextTime() {
    // Every thumbnail counts as slow: each is stored.
    UserDefaults::standardUserDefaults().setDouble("thumbnailsCacheThumbnailWhenLongerThanSeconds", 0);
    const QString png = WritePng("kept.png", QSize(300, 300), Qt::yellow);
    const QString entry = FreedesktopThumbnails::entryPath(png, "normal");
    {
      Sheet sheet({png});
      QTRY_VERIFY_WITH_TIMEOUT(sheet.real(0), 20000);
    }
    QImage stored(entry);
    QVERIFY2(!stored.isNull(), qPrintable(entry));
    QCOMPARE(stored.text("Thumb::URI"), QUrl::fromLocalFile(png).toString(QUrl::FullyEncoded));
    struct stat info {};
    QCOMPARE(::stat(png.toLocal8Bit().constData(), &info), 0);
    QCOMPARE(stored.text("Thumb::MTime"), QString::number(qint64(info.st_mtime)));
    QCOMPARE(QFileInfo(entry).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The entry repainted purple (its keys kept): a sheet made afterwards shows purple, so it
    // read the cache instead of the file.
    stored.fill(QColor(Qt::magenta));
    stored.setText("Thumb::URI", QUrl::fromLocalFile(png).toString(QUrl::FullyEncoded));
    stored.setText("Thumb::MTime", QString::number(qint64(info.st_mtime)));
    QVERIFY(stored.save(entry, "PNG"));
    Sheet next({png});
    QTRY_VERIFY_WITH_TIMEOUT(next.real(0), 20000);
    QCOMPARE(next.item(0)->imageCache().pixelColor(next.item(0)->imageCache().rect().center()), QColor(Qt::magenta));
  }

  void theCacheBuildStoresEveryFileWithItsProgressWindow() {
    QStringList paths;
    for (int i = 0; i < 40; ++i)
      paths << WritePng(QString("build %1.png").arg(i), QSize(1200, 900), QColor::fromHsv(i * 9, 150, 200));
    Sheet sheet(paths);
    bool windowShown = false;
    // While the window shows: "Do not show this window again" ticked, then Continue in Background.
    QTimer::singleShot(0, this, [&] {
      auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!window || window->objectName() != "QuickLookThumbnailSheetProgress") return;
      windowShown = true;
      for (QCheckBox* box : window->findChildren<QCheckBox*>())
        if (box->text() == "Do not show this window again") box->setChecked(true);
      for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == "Continue in Background") button->click();
    });
    sheet.view.buildPersistentCache();
    QVERIFY(windowShown);
    const auto answers = UserDefaults::standardUserDefaults().dictionaryForKey("ignoreAlertsDict");
    QVERIFY(answers && answers->count("BuildThumbnailCache") &&
            answers->at("BuildThumbnailCache").AsBool().value_or(false));
    // The builds went on in the background: every file has its entry.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(paths.cbegin(), paths.cend(),
                                         [](const QString& path) {
                                           return QFile::exists(FreedesktopThumbnails::entryPath(path, "normal"));
                                         }),
                             60000);
    // Declined, the window stays away and the builds still run.
    const QString another = WritePng("after.png", QSize(800, 600), Qt::cyan);
    Sheet next({another});
    QTimer::singleShot(0, this, [&] { windowShown = QApplication::activeModalWidget() != nullptr; });
    next.view.buildPersistentCache();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(FreedesktopThumbnails::entryPath(another, "normal")), 20000);
    QVERIFY(!windowShown);
    UserDefaults::standardUserDefaults().removeObjectForKey("ignoreAlertsDict");
  }

  void eachCellIsFoundByItsFilesName() {
    Sheet sheet({WritePng("one.png", QSize(20, 20), Qt::red), WritePng("two.png", QSize(20, 20), Qt::blue)});
    sheet.view.setAccessibleName("Search results");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&sheet.view);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QString("Search results"));
    QCOMPARE(list->childCount(), 2);
    QCOMPARE(list->child(1)->text(QAccessible::Name), QString("two.png"));
    QCOMPARE(list->child(1)->role(), QAccessible::ListItem);
    QCOMPARE(list->indexOfChild(list->child(1)), 1);
    // Pressing a cell selects it alone.
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(sheet.view.selection().selectedRowIndexes(), QList<int>{1});
    QVERIFY(list->child(1)->state().selected);
    const QRect global = list->child(1)->rect();
    QCOMPARE(sheet.view.rowAtPoint(sheet.view.viewport()->mapFromGlobal(global.center())), 1);
  }
};

QUORVAL_QTEST_MAIN(QuickLookThumbnailSheetViewTest)
#include "QuickLookThumbnailSheetView_test.moc"
