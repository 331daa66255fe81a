// A screenshot of the sheet of files under a virtual X server, over real files: photos of
// several shapes, PDF documents, a text file and a folder (their type icons), two cells
// selected, tag badges, and the zoom slider under the sheet. Kept under build/screenshots to be
// looked at (never compared).
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/QuickLookThumbnailItem.h"
#include "toolkit/QuickLookThumbnailSheetView.h"
#include "toolkit/ThumbnailZoom.h"
#include "toolkit/UserDefaults.h"

namespace {
// The sheet learns these numbers through setRoles, in the order path, folder, label, badges; a
// model must store its values under the same ones.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kFolderRole = Qt::UserRole + 2;
constexpr int kBadgesRole = Qt::UserRole + 3;

QString Folder() { return qtestsupport::TestRoot() + "/Pictures"; }

// Paints a sky, a ground and a sun, then saves in the format the file name's ending gives. The
// directory must exist already, as saving creates none; sheetOfFiles() makes it before its first
// call.
QString Photo(const QString& name, QSize size, QColor sky, QColor ground) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 0, size.height());
  gradient.setColorAt(0, sky);
  gradient.setColorAt(0.6, sky.lighter(160));
  // Only a hundredth of the height separates this stop from the one before, about 4 pixels of 427,
  // which gives a sharp horizon.
  gradient.setColorAt(0.61, ground);
  gradient.setColorAt(1, ground.darker(150));
  painter.fillRect(image.rect(), gradient);
  painter.setBrush(QColor(255, 230, 120));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPoint(size.width() * 3 / 4, size.height() / 4), size.height() / 10, size.height() / 10);
  painter.end();
  const QString path = Folder() + "/" + name;
  image.save(path);
  return path;
}

QString Pdf(const QString& name, const QString& title) {
  const QString path = Folder() + "/" + name;
  QPdfWriter writer(path);
  // Set before the painter starts, so that the first page and writer.width() below already follow
  // A4.
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  QFont heading("DejaVu Sans");
  heading.setPointSize(28);
  heading.setBold(true);
  painter.setFont(heading);
  painter.drawText(QRect(0, 300, writer.width(), 900), Qt::AlignHCenter, title);
  QFont body("DejaVu Serif");
  body.setPointSize(11);
  painter.setFont(body);
  // Positions are in the writer's device units, not points: the last line starts at 1500 + 27 *
  // 260 = 8520 and ends at 8760.
  for (int line = 0; line < 28; ++line)
    painter.drawText(QRect(600, 1500 + line * 260, writer.width() - 1200, 240), Qt::AlignLeft,
                     "Soundings of the harbour entrance, taken at low water on the spring tide.");
  painter.end();
  return path;
}
}  // namespace

class ThumbnailSheetScreenshotTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void sheetOfFiles() {
    // Makes Pictures and Holiday in one go, and comes first because the files written below need
    // the directory.
    QDir().mkpath(Folder() + "/Holiday");
    QFile text(Folder() + "/notes.txt");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("tide tables\n");
    text.close();
    struct File {
      QString path;
      bool folder;
      QList<int> badges;
    };
    // The photos and PDFs are written to disk while this list is being initialised. Its order also
    // fixes the row numbers used below: 5 is the text file, 6 the folder.
    const QList<File> files = {
        {Photo("harbour-dawn.jpg", QSize(640, 427), QColor(70, 110, 170), QColor(40, 90, 60)), false, {}},
        {Photo("lighthouse.png", QSize(300, 450), QColor(230, 140, 90), QColor(60, 60, 70)), false, {2}},
        {Pdf("harbour-chart.pdf", "Harbour Chart"), false, {}},
        {Photo("panorama.png", QSize(900, 300), QColor(30, 60, 120), QColor(150, 130, 90)), false, {4, 6}},
        {Pdf("tide-report.pdf", "Tide Report 2026"), false, {}},
        {Folder() + "/notes.txt", false, {}},
        {Folder() + "/Holiday", true, {}},
        {Photo("boats in the harbour at dusk with a long name.png", QSize(500, 500), QColor(120, 70, 130),
               QColor(30, 50, 90)),
         false,
         {}},
    };
    auto* model = new QStandardItemModel;
    for (const File& file : files) {
      auto* item = new QStandardItem(QFileInfo(file.path).fileName());
      item->setData(file.path, kPathRole);
      item->setData(file.folder, kFolderRole);
      item->setData(QVariant::fromValue(file.badges), kBadgesRole);
      model->appendRow(item);
    }
    UserDefaults::standardUserDefaults().setDouble("buildThumbnailsInVisibleAreaAfterSeconds", 0.1);
    QWidget window;
    window.setWindowTitle("Search Results");
    auto* layout = new QVBoxLayout(&window);
    auto* sheet = new QuickLookThumbnailSheetView;
    sheet->setAccessibleName("Search results");
    sheet->setRoles({kPathRole, kFolderRole, Qt::DisplayRole, kBadgesRole});
    sheet->setModel(model);
    // The model was made without a parent; from here the sheet deletes it. The layout in turn
    // makes the sheet a child of `window`, which lives on the stack.
    model->setParent(sheet);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setAccessibleName("Thumbnail size");
    slider->setMaximumWidth(140);
    sheet->zoom()->attachSlider(slider);
    layout->addWidget(sheet, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(slider);
    layout->addLayout(row);
    window.resize(560, 440);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    sheet->setFocus();
    sheet->select(true, 1, true, false);
    // The false in third place keeps row 1 selected, where the call above passes true to start a
    // new selection.
    sheet->select(true, 4, false, false);
    // Every file with a picture gets it; the text file and the folder keep their icons.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          // Rows 5 and 6 are left out: they keep their generic icons, so the wait would run to its
          // 30 s end.
          for (int r : {0, 1, 2, 3, 4, 7})
            if (sheet->itemForRow(r)->genericThumbnail() || sheet->itemForRow(r)->imageCache().isNull()) return false;
          return true;
        }(),
        30000);
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "thumbnail-sheet"));
    slider->setValue(slider->maximum() / 2);
    // The second picture is taken once the zooming state is over and row 0 no longer holds a
    // temporary image; the other rows are not waited for.
    QTRY_VERIFY_WITH_TIMEOUT(
        !sheet->itemForRow(0)->imageCacheTemporary() && !sheet->zoom()->isViewIsInZoomingEventLoop(), 30000);
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "thumbnail-sheet-zoomed"));
  }

  void cacheBuildProgress() {
    QStringList paths;
    // The largest hue is 29 * 11 = 319, inside the 0 to 359 that fromHsv accepts, so the skies all
    // differ.
    for (int i = 0; i < 30; ++i)
      paths << Photo(QString("survey %1.png").arg(i), QSize(2000, 1500), QColor::fromHsv(i * 11, 120, 190),
                     QColor(60, 80, 50));
    auto* model = new QStandardItemModel;
    for (const QString& path : paths) {
      auto* item = new QStandardItem(QFileInfo(path).fileName());
      item->setData(path, kPathRole);
      model->appendRow(item);
    }
    QuickLookThumbnailSheetView sheet;
    // -1 is given for the folder and badge roles, since these rows carry only a path and their
    // text.
    sheet.setRoles({kPathRole, -1, Qt::DisplayRole, -1});
    sheet.setModel(model);
    model->setParent(&sheet);
    sheet.resize(500, 400);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QString shot;
    // Armed before buildPersistentCache() because that call shows a modal window and returns only
    // when it is let go. The lambda runs in between and fills `shot`; with no modal window it
    // stays empty and the check at the end fails.
    QTimer::singleShot(0, this, [&] {
      QWidget* window = QApplication::activeModalWidget();
      if (!window) return;
      // Not drawn: no picture, which the check below reports; the window is let go all the same.
      if (QTest::qWaitForWindowExposed(window)) shot = qtestsupport::SaveScreenShot("thumbnail-cache-build");
      for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == "Continue in Background") button->click();
    });
    sheet.buildPersistentCache();
    QUORVAL_VERIFY_PICTURE(shot);
  }
};

QUORVAL_QTEST_MAIN(ThumbnailSheetScreenshotTest)
#include "ThumbnailSheet_screenshot_test.moc"
