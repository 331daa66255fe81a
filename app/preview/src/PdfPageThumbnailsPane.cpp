/*
 * A pane of page thumbnails with an order menu and a size slider, kept in step with a PDF view and
 * its hit highlighter. The sheet holds the sort and hide choices: the setters change the sheet,
 * store the choice in the user defaults and have showChoices bring the menu into line. attach
 * binds the pane to one view at a time; pages and the current page then come from the view, hits
 * from the highlighter, and both go to the sheet.
 */
#include "preview/PdfPageThumbnailsPane.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "preview/MorePDFView.h"
#include "preview/PDFThumbnailSheetView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "toolkit/ThumbnailZoom.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewTabView", text); }

constexpr const char* kHideKey = "thumbnailsHideWithNoHit";
constexpr const char* kSortKey = "thumbnailsSortByHit";
}  // namespace

PdfPageThumbnailsPane::PdfPageThumbnailsPane(QWidget* parent)
    : QWidget(parent),
      mSheet(new PDFThumbnailSheetView(this)),
      mOrder(new QPushButton(this)),
      mSlider(new QSlider(Qt::Horizontal, this)) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // Registered before the choices are read at the end of the constructor, so that a first start
  // hides pages without hits and keeps page order.
  defaults.registerDefaults({{kHideKey, CPropertyList::Bool(true)}, {kSortKey, CPropertyList::Bool(false)}});

  auto* menu = new QMenu(mOrder);
  // An action group is exclusive by default, so checking one order unchecks the other. The hide
  // action stays outside it and toggles on its own.
  auto* order = new QActionGroup(menu);
  mPageOrder = menu->addAction(Tr("Page Order"));
  mMostHitsFirst = menu->addAction(Tr("Most Hits First"));
  for (QAction* action : {mPageOrder, mMostHitsFirst}) {
    action->setCheckable(true);
    order->addAction(action);
  }
  menu->addSeparator();
  mHideWithoutHits = menu->addAction(Tr("Hide Pages Without Hits"));
  mHideWithoutHits->setCheckable(true);
  // triggered comes from the user's choice and not from setChecked, so showChoices can set the
  // check marks without calling the setters again.
  connect(mPageOrder, &QAction::triggered, this, [this] { setSortPagesByHit(false); });
  connect(mMostHitsFirst, &QAction::triggered, this, [this] { setSortPagesByHit(true); });
  connect(mHideWithoutHits, &QAction::triggered, this, [this](bool on) { setHidePagesWithNoHit(on); });
  mOrder->setMenu(menu);
  mOrder->setAccessibleName(Tr("Thumbnail Order"));
  mOrder->setToolTip(Tr("Thumbnail Order"));

  mSlider->setAccessibleName(Tr("Thumbnail Size"));
  mSlider->setToolTip(Tr("Thumbnail Size"));
  mSheet->zoom()->attachSlider(mSlider);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 2, 4, 2);
  bar->addWidget(mOrder);
  bar->addWidget(mSlider, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(bar);
  layout->addWidget(mSheet, 1);

  // Set on the sheet directly, as the setters would write the values just read back to the user
  // defaults.
  mSheet->setHidePagesWithNoHit(defaults.boolForKey(kHideKey));
  mSheet->setSortPagesByHit(defaults.boolForKey(kSortKey));
  showChoices();
}

void PdfPageThumbnailsPane::setSortPagesByHit(bool sort) {
  mSheet->setSortPagesByHit(sort);
  UserDefaults::standardUserDefaults().setBool(kSortKey, sort);
  showChoices();
}

void PdfPageThumbnailsPane::setHidePagesWithNoHit(bool hide) {
  mSheet->setHidePagesWithNoHit(hide);
  UserDefaults::standardUserDefaults().setBool(kHideKey, hide);
  showChoices();
}

// Reads the sheet and not the caller's argument, so the menu shows the state in force. The button
// bears the name of the current order.
void PdfPageThumbnailsPane::showChoices() {
  const bool sort = mSheet->sortPagesByHit();
  mPageOrder->setChecked(!sort);
  mMostHitsFirst->setChecked(sort);
  mHideWithoutHits->setChecked(mSheet->hidePagesWithNoHit());
  mOrder->setText(sort ? mMostHitsFirst->text() : mPageOrder->text());
}

void PdfPageThumbnailsPane::attach(PreviewController* preview) {
  // Without a preview both pointers are null, and the other overload empties the sheet.
  attach(preview ? preview->getContainerView()->pdfView() : nullptr, preview ? preview->hits()->pdfHighlighter() : nullptr);
}

void PdfPageThumbnailsPane::attach(MorePDFView* view, PdfHitHighlighter* highlighter) {
  // Otherwise an earlier view would go on driving the sheet, and attaching the same view twice
  // would run its handlers twice.
  for (const QMetaObject::Connection& connection : mConnections) disconnect(connection);
  mConnections.clear();
  mView = view;
  mHighlighter = highlighter;
  mSheet->setPDFView(view);
  if (!view) {
    // A null view leaves the pane detached: the sheet gets an empty file, and no connections are
    // made.
    mSheet->setPages(PdfFile(), false);
    return;
  }
  // A new document starts without hits: its highlighter lists them afresh.
  mConnections << connect(view, &MorePDFView::documentChanged, this, [this](const PdfFile& file) {
    mSheet->setPages(file, false);
    if (mView) mSheet->selectPage(mView->actualCurrentPage(), true, false);
  });
  // The viewer's page, scrolled to or reached by a jump to a hit, is the thumbnail selected.
  mConnections << connect(view, &MorePDFView::currentPageChanged, this,
                          [this](int page) { mSheet->selectPage(page, true, false); });
  // A view may come without a highlighter; its pages are then shown without hits.
  if (highlighter) {
    mConnections << connect(highlighter, &PdfHitHighlighter::occurrencesCleared, this,
                            [this] { mSheet->setOccurrences({}); });
    // Hits are found in slices, and after a slice the highlighter's list is handed over as it then
    // stands, so counts grow while the search runs.
    mConnections << connect(highlighter, &PdfHitHighlighter::sliceDone, this, &PdfPageThumbnailsPane::showHits);
  }
  // The signals report later changes, so what the view shows already is copied once here: pages
  // first, as hits and selection refer to them.
  mSheet->setPages(view->document(), false);
  showHits();
  mSheet->selectPage(view->actualCurrentPage(), true, false);
}

void PdfPageThumbnailsPane::showHits() {
  mSheet->setOccurrences(mHighlighter ? mHighlighter->occurrences() : QList<Occurrence>());
}
