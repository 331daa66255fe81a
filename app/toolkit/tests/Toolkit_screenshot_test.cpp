// Screenshots of the toolkit's windows under a virtual X server: a files table with its
// size and check-box columns, a tag token field with a partial token and its popover, and
// an alert. They are kept under build/screenshots to be looked at (never compared).
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/TagPopoverCloser.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/FilesTable.h"
#include "toolkit/FilesTableColumns.h"
#include "toolkit/FilesTableModel.h"
#include "toolkit/FileTags.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TagsTokenField.h"
#include "toolkit/LogarithmicSlider.h"

namespace {
// Makes the parent folders and a file of exactly the given number of bytes, replacing one that
// exists. The file is closed on return, so its size can be read from disk at once, and the path
// comes back for use in the caller's expression.
QString MakeFile(const QString& path, int bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(QByteArray(bytes, 'x'));
  return path;
}
}  // namespace

// The slots that build a window keep it on the stack and hand the child widgets to it through the
// layouts, so the window deletes them when the slot ends, also when a check fails halfway.
class ToolkitScreenshotTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { TagPopoverCloser::install(*qApp); }

  void filesTable() {
    const QString root = qtestsupport::TestRoot() + "/Documents";
    MakeFile(root + "/Projects/plan.txt", 1536);
    MakeFile(root + "/Projects/sub/notes.txt", 25000);
    MakeFile(root + "/Photos/a.jpg", 2400000);
    QWidget window;
    window.setWindowTitle("Indexed Locations");
    auto* layout = new QVBoxLayout(&window);
    auto* table = new FilesTable;
    table->columns().setShowCheckboxes(true);
    table->columns().setShowSizes(true, "Size");
    table->horizontalHeader()->show();
    // "Missing" is never created, so the picture also shows how the table draws a location that
    // does not exist.
    table->setFiles({root + "/Projects", root + "/Photos", root + "/Missing"});
    table->getItems()[1]->mSelected = false;
    layout->addWidget(table);
    auto* buttons = new QHBoxLayout;
    auto* add = new QToolButton;
    add->setText("+");
    auto* remove = new QToolButton;
    remove->setText("−");
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    table->setAddRemoveButtons(add, remove);
    window.resize(520, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    table->selectRow(0);
    // The sizes of both files below Projects are added, at any depth: 1536 + 25000 = 26536 bytes,
    // shown as 27 kB in units of 1000. The check polls because the sum may arrive after the window
    // is shown.
    QTRY_COMPARE(table->filesModel()->index(0, 2).data().toString(), QString("27 kB"));
    // Gives the event loop time to paint the size and the selected row before the picture is
    // taken.
    QTest::qWait(200);
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "files-table"));
  }

  void tagTokenFieldWithPartialToken() {
    const QString root = qtestsupport::TestRoot() + "/Tagged";
    const QString a = MakeFile(root + "/a.txt", 1), b = MakeFile(root + "/b.txt", 1);
    // Red and Blue are on both files and Work on the first alone, which makes Work the partial
    // token. The tags have to be on disk before setTagsFromFiles() is given the files.
    FileTags::write(a, {"Red", "Work", "Blue"});
    FileTags::write(b, {"Red", "Blue"});
    QWidget window;
    window.setWindowTitle("Tags");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Tags of 2 files:"));
    auto* field = new TagsTokenField;
    layout->addWidget(field);
    layout->addStretch();
    window.resize(420, 320);
    window.move(100, 100);
    window.show();
    // Keyboard focus takes effect only in an active window, so the test waits for activation
    // before it sets the focus and expects the popover.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setTagsFromFiles({a, b});
    field->setFocus();
    QTRY_VERIFY(field->isPopoverShown());
    // The keys go to the field's editor and not to the field itself; the wait after them lets the
    // popover follow the typed text.
    QTest::keyClicks(field->fieldEditor(), "gr");
    QTest::qWait(300);
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "tag-token-field"));
    // This call is not tied to the window, and its picture is the one meant to have the popover in
    // it.
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenShot("tag-token-field-with-popover"));
  }

  void alert() {
    QString shot;
    // The panel returns only once it is answered, so the timer is armed beforehand and fires
    // inside the panel's own event loop. It takes the picture first, as Return closes the panel.
    QTimer::singleShot(400, [&] {
      shot = qtestsupport::SaveScreenShot("alert");
      if (QWidget* modal = QApplication::activeModalWidget()) QTest::keyClick(modal, Qt::Key_Return);
    });
    const int answer = ModernRunAlertPanel("Do you really want to move 3 file(s) to the Bin?",
                                           "The files can be put back from the Bin as long as it is not emptied.",
                                           "Move to Bin", "Cancel");
    // Return chooses the first button, "Move to Bin", which is answer 1. The picture is checked
    // out here because a failed check returns from the function it stands in, which in the timer
    // would be the lambda alone.
    QCOMPARE(answer, 1);
    QUORVAL_VERIFY_PICTURE(shot);
  }

  void splitViewAndSlider() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* split = new BetterSplitView;
    for (const char* name : {"Sources", "Results", "Preview"}) {
      auto* pane = new QLabel(name);
      pane->setAlignment(Qt::AlignCenter);
      pane->setFrameShape(QFrame::StyledPanel);
      split->addWidget(pane);
    }
    // The stretch of 1 gives the spare height to the split view, so the slider's row keeps its own
    // height.
    layout->addWidget(split, 1);
    auto* row = new QHBoxLayout;
    auto* slider = new LogarithmicSlider;
    slider->setMinValue(1);
    slider->setMaxValue(1000);
    auto* value = new QLineEdit;
    value->setMaximumWidth(80);
    slider->setAssociatedTextField(value);
    // 31.6 is close to the square root of 1000, so on a logarithmic scale from 1 to 1000 the knob
    // belongs in the middle; a linear slider would have it near the left end. The range and the
    // text field are set first, so the value falls within the one and has the other to appear in.
    slider->setDoubleValue(31.6);
    row->addWidget(slider);
    row->addWidget(value);
    layout->addLayout(row);
    window.resize(600, 260);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "split-view-and-slider"));
  }
};

QUORVAL_QTEST_MAIN(ToolkitScreenshotTest)
#include "Toolkit_screenshot_test.moc"
