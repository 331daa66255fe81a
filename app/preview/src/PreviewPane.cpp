/*
 * Holds one page for each way of showing a selection, from text, PDF, web, image and media viewers
 * to a grid of items or a plain message, and switches between them. The show methods fill their
 * page first and then call showPage. The match bar, the find keys and the web page all end in the
 * same two signals, so the pane does not step through hits itself; showOccurrence displays the
 * position it is given.
 */
#include "preview/PreviewPane.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "preview/ImagePreviewView.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MediaPreviewHolder.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/SelectedResultsGrid.h"
#include "search/PopoverThumbnailView.h"
#include "preview/WebPreviewHolder.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

QLabel* CentredLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setEnabled(false);  // drawn as the quiet text of an empty pane
  return label;
}
}  // namespace

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
  setObjectName("PreviewPane");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  mPages = new QStackedWidget(this);
  layout->addWidget(mPages);

  // A page's index in the stack is the order in which it is added, and showPage uses the Page
  // value as that index. A page added out of turn would shift all those behind it.
  mPages->addWidget(new QWidget(mPages));  // kNothing

  auto* waiting = new QWidget(mPages);  // kWaiting
  auto* waitingLayout = new QVBoxLayout(waiting);
  mWaiting = new QProgressBar(waiting);
  // An empty range makes the bar show activity without a percentage, as the loading time is
  // unknown.
  mWaiting->setRange(0, 0);
  mWaiting->setMaximumWidth(160);
  mWaiting->setAccessibleName(Tr("Loading preview"));
  waitingLayout->addWidget(mWaiting, 0, Qt::AlignCenter);
  mPages->addWidget(waiting);

  // The match bar serves the text and the PDF viewer alike.
  mMatchBar = new QWidget(this);
  auto* bar = new QHBoxLayout(mMatchBar);
  bar->setContentsMargins(4, 2, 4, 2);
  mPrevious = new QToolButton(mMatchBar);
  mPrevious->setArrowType(Qt::UpArrow);
  mPrevious->setToolTip(Tr("Previous Match"));
  mPrevious->setAccessibleName(Tr("Previous Match"));
  mNext = new QToolButton(mMatchBar);
  mNext->setArrowType(Qt::DownArrow);
  mNext->setToolTip(Tr("Next Match"));
  mNext->setAccessibleName(Tr("Next Match"));
  mPosition = new QLabel(mMatchBar);
  bar->addWidget(mPrevious);
  bar->addWidget(mNext);
  bar->addWidget(mPosition);
  bar->addStretch();
  // The bar is built after the stack was put into the layout, so it is inserted at 0 to stand
  // above the pages.
  layout->insertWidget(0, mMatchBar);
  mTextView = new MoreTextView(mPages);  // kText
  mScroller = JVMarkedScroller::replaceVerticalScrollerWithMarkedScroller(mTextView);
  mPages->addWidget(mTextView);

  mItems = new SelectedResultsGrid(mPages);  // kItems
  mPages->addWidget(mItems);
  mMessage = CentredLabel(mPages);  // kMessage
  mPages->addWidget(mMessage);
  auto* picture = new QWidget(mPages);  // kPicture
  auto* pictureLayout = new QVBoxLayout(picture);
  mPicture = new PopoverThumbnailView(picture);
  pictureLayout->addWidget(mPicture, 0, Qt::AlignCenter);
  mPages->addWidget(picture);
  mWeb = new WebPreviewHolder(mPages);  // kWeb
  mPages->addWidget(mWeb);
  mPDFView = new MorePDFView(mPages);  // kPDF
  mPDFScroller = JVMarkedScroller::replaceVerticalScrollerWithMarkedScroller(mPDFView);
  mPages->addWidget(mPDFView);
  mImage = new ImagePreviewView(mPages);  // kImage
  mPages->addWidget(mImage);
  mMedia = new MediaPreviewHolder(mPages);  // kMedia
  mPages->addWidget(mMedia);
  // The web page asks for steps through its own signals, which are passed on like those of the
  // buttons.
  connect(mWeb, &WebPreviewHolder::nextOccurrenceRequested, this, &PreviewPane::nextOccurrenceRequested);
  connect(mWeb, &WebPreviewHolder::previousOccurrenceRequested, this, &PreviewPane::previousOccurrenceRequested);

  connect(mNext, &QToolButton::clicked, this, &PreviewPane::nextOccurrenceRequested);
  connect(mPrevious, &QToolButton::clicked, this, &PreviewPane::previousOccurrenceRequested);
  // The find keys of the desktop (F3, Shift+F3 and their kin) step through the hits.
  auto* next = new QShortcut(QKeySequence::FindNext, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  auto* previous = new QShortcut(QKeySequence::FindPrevious, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  // The shortcuts work while the focus is in this pane or one of its children, so several panes in
  // one window do not compete for the same keys.
  connect(next, &QShortcut::activated, this, &PreviewPane::nextOccurrenceRequested);
  connect(previous, &QShortcut::activated, this, &PreviewPane::previousOccurrenceRequested);
  // These two calls come last because they use the web page, the media page and the match bar.
  // They leave the pane blank, with both step buttons off.
  showOccurrence(-1, 0);
  showPage(kNothing);
}

void PreviewPane::showPage(Page page) {
  if (page != kMedia) mMedia->clear();  // a sound stops when its page goes
  mPages->setCurrentIndex(page);
  // The bar is hidden on the other pages, though the find keys go on emitting their signals there.
  mMatchBar->setVisible(page == kText || page == kPDF);
  emit pageShown(page);
}

PreviewPane::Page PreviewPane::page() const { return Page(mPages->currentIndex()); }

void PreviewPane::showItems(const QList<int>& rows, MatchesModel* matches) {
  // The grid is filled before its page comes up, so the previous selection does not show in
  // between.
  mItems->setItems(rows, matches);
  showPage(kItems);
}

QLabel* PreviewPane::itemsLabel() const { return mItems->countLabel(); }

void PreviewPane::showMessage(const QString& message) {
  mMessage->setText(message);
  // The label is reused for every message, so its accessible name has to follow the text.
  mMessage->setAccessibleName(message);
  showPage(kMessage);
}

QString PreviewPane::message() const { return mMessage->text(); }

void PreviewPane::showPicture(const QImage& image, bool isIcon, const QString& name) {
  mPicture->setQuickLookThumbnail(image, isIcon);
  mPicture->setAccessibleName(name);
  showPage(kPicture);
}

// The current hit counts from zero, and -1 means that none is chosen yet. With 3 hits, current 0
// turns Previous off and current 2 turns Next off.
void PreviewPane::showOccurrence(int current, int count) {
  mWeb->showOccurrence(current, count);
  mPrevious->setEnabled(count > 0 && current > 0);
  // With hits but none chosen, -1 is below count - 1, so Next is on and can lead to the first hit.
  mNext->setEnabled(count > 0 && current < count - 1);
  // No hits leave the label empty, 5 hits with none chosen read “5 matches”, and the first of them
  // reads “1 of 5”.
  mPosition->setText(count == 0 ? QString() : current < 0 ? Tr("%1 matches").arg(count)
                                                         : Tr("%1 of %2").arg(current + 1).arg(count));
}
