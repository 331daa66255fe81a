// A gallery of the toolkit's smaller widgets under a virtual X server, kept under
// build/screenshots to be looked at: check table, outline view, header bar, gradient, rank
// bars, progress bar with its abort button, cut label, segmented control, tooltip window,
// popover and the tag badges.
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QToolButton>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/CheckTable.h"
#include "toolkit/DetachablePopover.h"
#include "toolkit/FilesTable.h"
#include "toolkit/FilesTableColumns.h"
#include "toolkit/FilesTableModel.h"
#include "toolkit/GradientView.h"
#include "toolkit/HeaderView.h"
#include "toolkit/MoreOutlineView.h"
#include "toolkit/ProgressIndicatorToolTip.h"
#include "toolkit/SegmentedControlWithMenu.h"
#include "toolkit/TagsManager.h"
#include "toolkit/TextFieldWithExpansionTooltip.h"
#include "toolkit/TooltipWindow.h"

namespace {
// The eight tag colour badges, framed and not.
class BadgeStrip : public QWidget {
public:
  // Width and height hold both rows of badges: the eighth starts at 4 + 7 * 22 = 158 and ends at
  // 172 of 176, and the lower row ends at 22 + 12 = 34 of 40.
  BadgeStrip() { setMinimumSize(8 * 22, 40); }
  QSize sizeHint() const override { return QSize(8 * 22, 40); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (int i = 0; i < 8; ++i) {
      // The loop index is the colour index, 0 to 7. The plain badge is 14 square from y 4, the
      // framed one 12 square from y 22, so the rows stay 4 apart.
      TagsManager::drawColorBadge(&painter, i, false, QRectF(4 + i * 22, 4, 14, 14));
      TagsManager::drawColorBadge(&painter, i, true, QRectF(4 + i * 22, 22, 12, 12));
    }
  }
};
}  // namespace

// One slot builds every widget into a grid, shows the window, brings up the states that need a
// window on screen (hover, tooltip, popover) and only then takes the pictures. It checks little by
// itself; the pictures are the result.
class GalleryScreenshotTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void gallery() {
    QWidget window;
    window.setWindowTitle("Toolkit gallery");
    auto* grid = new QGridLayout(&window);

    auto* header = new HeaderView;
    header->setMinimumHeight(24);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 2, 8, 2);
    headerLayout->addWidget(new QLabel("Header bar"));
    grid->addWidget(header, 0, 0, 1, 2);

    auto* checks = new CheckTable;
    checks->setItems({CheckItem::itemWithTitle("Plain text", "Text files", true),
                      CheckItem::itemWithTitle("PDF documents", QString(), false),
                      CheckItem::itemWithTitle("Mail", QString(), true)});
    checks->setMinimumSize(200, 100);
    grid->addWidget(checks, 1, 0);

    // An item view does not own its model, so the model is made a child of the window and goes
    // with it.
    auto* model = new QStandardItemModel(&window);
    auto* sources = new QStandardItem("Sources");
    sources->appendRow(new QStandardItem("Home"));
    sources->appendRow(new QStandardItem("Projects"));
    model->appendRow(sources);
    auto* outline = new MoreOutlineView;
    outline->setModel(model);
    // Expanding acts on the rows the model holds now, so it comes after setModel; otherwise Home
    // and Projects would stay folded under Sources.
    outline->expandAll();
    outline->header()->hide();
    outline->setMinimumSize(200, 100);
    grid->addWidget(outline, 1, 1);

    auto* ranks = new FilesTable;
    ranks->columns().setShowRanks(true);
    ranks->setFiles({"/home/ann/report.pdf", "/home/ann/notes.txt"});
    // The ranks are written straight into the table's items, which exist only once setFiles has
    // run. The two values differ so that the bars can be told apart.
    ranks->getItems()[0]->mRank = 0.9f;
    ranks->getItems()[1]->mRank = 0.35f;
    ranks->setMinimumSize(200, 80);
    grid->addWidget(ranks, 2, 0);

    auto* gradient = new GradientView;
    gradient->setMinimumSize(200, 80);
    auto* gradientLayout = new QVBoxLayout(gradient);
    auto* cut = new TextFieldWithExpansionTooltip;
    cut->setStringValue("A label whose text is far too long for its room");
    gradientLayout->addWidget(cut);
    auto* progress = new ProgressIndicatorToolTip;
    // A determinate bar shows the value 60 as a fixed fill, which gives a picture that can be
    // compared by eye.
    progress->setIndeterminate(false);
    progress->setDoubleValue(60);
    gradientLayout->addWidget(progress);
    auto* abortable = new ProgressIndicatorToolTip;
    abortable->setFixedSize(18, 18);
    abortable->startAnimation();
    abortable->setAbortable(true);
    gradientLayout->addWidget(abortable);
    grid->addWidget(gradient, 2, 1);

    auto* segments = new SegmentedControlWithMenu;
    segments->addSegment("+");
    segments->addSegment("−");
    auto* menu = new QMenu(&window);
    menu->addAction("Options…");
    // setLastSegmentMenu works on the last segment, so this one must be added before that call and
    // after the other two.
    segments->addSegment("⚙");
    segments->setLastSegmentMenu(menu);
    grid->addWidget(segments, 3, 0);
    grid->addWidget(new BadgeStrip, 3, 1);

    window.resize(460, 380);
    // With the size above, the window covers x 40 to 500. The tooltip's point below, x 560, lies
    // to the right of that.
    window.move(40, 40);
    window.show();
    // The global position, the tooltip and the pictures all need a window that is really on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The abort look shows while the pointer is over the bar.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), abortable->mapToGlobal(QPointF(5, 5)));
    // sendEvent delivers before it returns, so the abort look can be checked on the next line, and
    // the event may live on the stack.
    QApplication::sendEvent(abortable, &enter);
    QVERIFY(abortable->showsAbortImage());
    TooltipWindow::tipWith(TooltipText("A tooltip window"),
                           TooltipWindow::suggestedFrameForTooltip("A tooltip window", false, QPoint(560, 60)), true);
    auto* info = new QLabel("Connection secured with TLS 1.3");
    DetachablePopover::popoverToBottom(info, segments);
    // Runs the event loop for a while so that the tooltip and the popover get painted before the
    // pictures are taken.
    QTest::qWait(300);
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "gallery"));
    // The second picture is taken from the screen, not from the window alone, so that what lies
    // over the window can appear in it.
    QUORVAL_VERIFY_PICTURE_IN(qtestsupport::SaveScreenShot("gallery-screen"), qtestsupport::ScreenRegion(&window));
  }
};

QUORVAL_QTEST_MAIN(GalleryScreenshotTest)
#include "Gallery_screenshot_test.moc"
