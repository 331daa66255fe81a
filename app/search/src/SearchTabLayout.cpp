#include "search/SearchTabLayout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QStyle>
#include <QToolButton>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "search/IndexStatus.h"
#include "search/MatchesModel.h"
#include "search/CompositeCell.h"
#include "search/CompositeLayoutTag.h"
#include "search/MatchesColumnChooser.h"
#include "search/MatchesRowDelegate.h"
#include "search/VisibleRowsRequester.h"
#include "toolkit/TableCells.h"
#include "search/MatchesTable.h"
#include "search/MatchesTableDelegate.h"
#include "shell/SearchCenterController.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/UserDefaults.h"

namespace {
QString TrPanel(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

constexpr int kDarkModeDelayMs = 100;
constexpr int kIndexStatusAnimationMs = 300;

QWidget* Container(const char* name, QWidget* parent = nullptr) {
  auto* container = new QWidget(parent);
  container->setObjectName(name);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return container;
}

double DefaultOr(const QString& key, double fallback) {
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  return defaults.objectForKey(key) ? defaults.doubleForKey(key) : fallback;
}

// The rows of a view in its visible rectangle (first, last), or (-1, -1).
std::pair<int, int> VisibleRows(QAbstractItemView* view) {
  if (!view || !view->model() || view->model()->rowCount() == 0) return {-1, -1};
  const QRect visible = view->viewport()->rect();
  const QModelIndex first = view->indexAt(visible.topLeft() + QPoint(1, 1));
  const QModelIndex last = view->indexAt(visible.bottomLeft() + QPoint(1, -1));
  if (!first.isValid()) return {-1, -1};
  return {first.row(), last.isValid() ? last.row() : view->model()->rowCount() - 1};
}
}  // namespace

SearchTabLayout::SearchTabLayout(QWidget* tab, QWidget* searchView, QTreeView* sourcesTable, IndexStatus* indexStatus,
                                 MatchesModel* matches, QLabel* resultCountField)
    : QObject(tab),
      mTab(tab),
      mSearchView(searchView),
      mSourcesTable(sourcesTable),
      mIndexStatus(indexStatus),
      mMatches(matches),
      mResultCountField(resultCountField) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  mLayout = int(defaults.integerForKey("browserLayoutMode"));
  if (!defaults.objectForKey("browserLayoutMode")) mLayout = kVerticalLayout;
  mPreviewToggledOff = defaults.boolForKey("browserLayoutPreviewToggledOff");
  mResultTableMode = defaults.objectForKey("resultTableMode") ? int(defaults.integerForKey("resultTableMode"))
                                                               : (mLayout != 0 ? kMultiColumnTable : kCompositeTable);
  if (defaults.objectForKey("compositeTableMode")) mResultTableMode = defaults.boolForKey("compositeTableMode") ? 1 : 0;
  mIndexStatusVisible = !defaults.objectForKey("browserLayoutIndexStatusVisible") ||
                        defaults.boolForKey("browserLayoutIndexStatusVisible");

  // The three result views over the one model.
  mMultiColumnResultTable = new MatchesTable;
  mMultiColumnResultTable->setObjectName("resultTable");
  mMultiColumnResultTable->setModel(mMatches);
  mMultiColumnResultTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  mMultiColumnResultTable->verticalHeader()->hide();
  mMultiColumnResultTable->setShowGrid(false);
  mMultiColumnResultTable->setAlternatingRowColors(true);
  mMultiColumnResultTable->setWordWrap(false);
  mMultiColumnResultTable->setTextElideMode(Qt::ElideMiddle);
  mMultiColumnResultTable->setItemDelegate(new MatchesTableDelegate(mMultiColumnResultTable));
  mMultiColumnResultTable->setItemDelegateForColumn(MatchesModel::RankColumn, new RelevanceCell(mMultiColumnResultTable));
  // Name, excerpt and location share the table's width in these proportions as it changes;
  // relevance, size and date keep the width their contents need.
  mMultiColumnResultTable->setColumnAutoresizingStyle(MoreTableView::UniformColumnAutoresizing);
  for (int column : {MatchesModel::RankColumn, MatchesModel::SizeColumn, MatchesModel::DateColumn})
    mMultiColumnResultTable->setColumnResizingMask(column, MoreTableView::ColumnUserResizing);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::NameColumn, 220);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::RankColumn, 70);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::ExcerptColumn, 320);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::LocationColumn, 110);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::DateColumn, 130);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::SizeColumn, 80);

  mColumnChooser = new MatchesColumnChooser(mMultiColumnResultTable);
  mMultiColumnRequester = new VisibleRowsRequester(mMultiColumnResultTable, mMatches);

  mCompositeResultTable = new QListView;
  mCompositeCell = new CompositeCell(mCompositeResultTable);
  mCompositeResultTable->setObjectName("compositeResultTable");
  mCompositeResultTable->setItemDelegate(mCompositeCell);
  mCompositeResultTable->setAlternatingRowColors(false);  // the grid lines part the rows
  mCompositeLayoutTag = new CompositeLayoutTag(mCompositeResultTable, mCompositeCell, this);
  mCompositeRequester = new VisibleRowsRequester(mCompositeResultTable, mMatches);
  mCompositeResultTable->setUniformItemSizes(true);
  mCompositeResultTable->setSelectionMode(QAbstractItemView::ExtendedSelection);

  mThumbnailDelegate = new MatchesRowDelegate(this);
  mThumbnailsResultTable = new QListView;
  mThumbnailsResultTable->setObjectName("thumbnailsResultTable");
  mThumbnailsResultTable->setItemDelegate(mThumbnailDelegate);
  mThumbnailsResultTable->setViewMode(QListView::IconMode);
  mThumbnailsResultTable->setResizeMode(QListView::Adjust);
  mThumbnailsResultTable->setMovement(QListView::Static);
  mThumbnailsResultTable->setUniformItemSizes(true);
  mThumbnailsResultTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  mThumbnailsResultTable->setSpacing(4);
  mThumbnailsRequester = new VisibleRowsRequester(mThumbnailsResultTable, mMatches);

  mThumbnailSlider = new QSlider(Qt::Horizontal);
  mThumbnailSlider->setObjectName("thumbnailSlider");
  mThumbnailSlider->setAccessibleName(TrPanel("Thumbnail size"));
  mThumbnailSlider->setRange(48, 256);
  mThumbnailSlider->setValue(int(DefaultOr("thumbnailsWidth", 90)));
  mThumbnailSlider->setMaximumWidth(140);
  mThumbnailDelegate->setThumbnailWidth(mThumbnailSlider->value());
  connect(mThumbnailSlider, &QSlider::valueChanged, this, [this](int width) {
    mThumbnailDelegate->setThumbnailWidth(width);
    UserDefaults::standardUserDefaults().setDouble("thumbnailsWidth", width);
    mThumbnailsResultTable->doItemsLayout();
  });

  mResultStack = new QStackedWidget;
  mResultStack->setObjectName("resultStack");
  mResultStack->addWidget(Container("multiColumnResultTableContainer"));
  mResultStack->addWidget(Container("compositeResultTableContainer"));
  mResultStack->addWidget(Container("thumbnailsResultTableContainer"));
  // Whichever view shows the rows, a person hears the same name for it.
  const std::pair<int, QAbstractItemView*> pages[] = {{kMultiColumnTable, mMultiColumnResultTable},
                                                      {kCompositeTable, mCompositeResultTable},
                                                      {kThumbnailsTable, mThumbnailsResultTable}};
  for (const auto& [page, view] : pages) {
    view->setAccessibleName(TrPanel("Search results"));
    mResultStack->widget(page)->layout()->addWidget(view);
  }

  // The results pane: the query row, the result view, the count line with the slider.
  mResultView = Container("resultView");
  auto* resultLayout = static_cast<QVBoxLayout*>(mResultView->layout());
  resultLayout->setSpacing(4);
  resultLayout->addWidget(mSearchView);
  resultLayout->addWidget(mResultStack, 1);
  auto* countRow = new QHBoxLayout;
  countRow->setContentsMargins(6, 0, 6, 2);
  countRow->addWidget(mResultCountField, 1);
  countRow->addWidget(mThumbnailSlider);
  // The result-view control (its tags are the modes) and the layout toggle.
  mResultViewControl = new QButtonGroup(this);
  const std::pair<QStyle::StandardPixmap, const char*> views[] = {
      {QStyle::SP_FileDialogDetailedView, QT_TRANSLATE_NOOP("SearchPanelController", "Multi-column table")},
      {QStyle::SP_FileDialogListView, QT_TRANSLATE_NOOP("SearchPanelController", "Compact table")},
      {QStyle::SP_FileDialogContentsView, QT_TRANSLATE_NOOP("SearchPanelController", "Thumbnails")},
  };
  for (int tag = 0; tag < 3; ++tag) {
    auto* button = new QToolButton;
    button->setObjectName(QString("resultViewButton%1").arg(tag));
    button->setIcon(QApplication::style()->standardIcon(views[tag].first));
    button->setToolTip(TrPanel(views[tag].second));
    button->setAccessibleName(button->toolTip());
    button->setCheckable(true);
    button->setAutoRaise(true);
    mResultViewControl->addButton(button, tag);
    countRow->addWidget(button);
  }
  connect(mResultViewControl, &QButtonGroup::idClicked, this, &SearchTabLayout::setResultTableMode);
  // The arrangement of the compact rows, shown with the compact list.
  countRow->addWidget(mCompositeLayoutTag->button());
  mLayoutButton = new QToolButton;
  mLayoutButton->setObjectName("layoutButton");
  mLayoutButton->setAutoRaise(true);
  mLayoutButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_TitleBarNormalButton));
  mLayoutButton->setToolTip(TrPanel("Switch between the wide and tall layouts"));
  mLayoutButton->setAccessibleName(TrPanel("Wide or Tall Layout"));
  connect(mLayoutButton, &QToolButton::clicked, this, &SearchTabLayout::toggleLayout);
  countRow->addWidget(mLayoutButton);
  resultLayout->addLayout(countRow);

  mPreviewPane = Container("previewPane");
  mPreviewPane->setMinimumWidth(1);

  // Sources above categories; the index status panel under the categories.
  mCategoriesView = new QWidget;
  mCategoriesView->setObjectName("categoriesView");
  mCategoriesScrollView = new QWidget(mCategoriesView);
  mCategoriesScrollView->setObjectName("categoriesScrollView");
  mStatusBox = Container("statusBox");
  mStatusBox->layout()->setContentsMargins(0, 1, 0, 1);
  mStatusBox->layout()->addWidget(mIndexStatus);
  mCategoriesView->installEventFilter(this);
  // New figures may need another number of lines: the panel is placed again (unless it slides).
  connect(mIndexStatus, &IndexStatus::heightChanged, this, [this] {
    if (!mStatusAnimation || mStatusAnimation->state() != QAbstractAnimation::Running) adjustIndexStatus();
  });

  mSourcesCatSplitView = new BetterSplitView(Qt::Vertical);
  mSourcesCatSplitView->setObjectName("sourcesCatSplitView");
  mSourcesCatSplitView->addWidget(mSourcesTable);
  mSourcesCatSplitView->addWidget(mCategoriesView);
  mSourcesCatSplitView->priorityDelegate().setPriority(1, 38, true, 0);
  mSourcesCatSplitView->priorityDelegate().setPriority(0, 100, false, 1);
  mSourcesCatSplitView->priorityDelegate().setAllowHidingDivider(true);

  buildSplitViews();
  updateFontSize();
  NotificationCenter::defaultCenter().observe("FontSizeChanged", this, [this](QObject*) { updateFontSize(); });
  darkModeChanged(false);
  mSaveLayoutTimer.setSingleShot(true);
  mSaveLayoutTimer.setInterval(0);
  connect(&mSaveLayoutTimer, &QTimer::timeout, this, &SearchTabLayout::saveLayoutDelayed);
  mDarkModeTimer.setSingleShot(true);
  mDarkModeTimer.setInterval(kDarkModeDelayMs);
  connect(&mDarkModeTimer, &QTimer::timeout, this, [this] { darkModeChanged(false); });
  mTab->installEventFilter(this);

  auto* tabLayout = new QVBoxLayout(mTab);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  tabLayout->setSpacing(0);
  resetLayout();
  adjustIndexStatus();
}

SearchTabLayout::~SearchTabLayout() {
  // The split view of the layout not shown has no parent: it goes with the tab.
  for (BetterSplitView* split : {mHorizontalMain.data(), mVerticalMain.data()})
    if (split && !split->parent()) delete split;
  // So is the status box while the panel is hidden.
  if (mStatusBox && !mStatusBox->parent()) delete mStatusBox;
}

void SearchTabLayout::buildSplitViews() {
  mHorizontalLayoutSourcesCategoriesContainer = Container("horizontalLayoutSourcesCategoriesContainer");
  mHorizontalLayoutResultsContainer = Container("horizontalLayoutResultsContainer");
  mHorizontalLayoutPreviewContainer = Container("horizontalLayoutPreviewContainer");
  mHorizontalSecondary = new BetterSplitView(Qt::Horizontal);
  mHorizontalSecondary->addWidget(mHorizontalLayoutSourcesCategoriesContainer);
  mHorizontalSecondary->addWidget(mHorizontalLayoutResultsContainer);
  mHorizontalMain = new BetterSplitView(Qt::Horizontal);
  mHorizontalMain->setObjectName("horizontalMainSplitView");
  mHorizontalMain->addWidget(mHorizontalSecondary);
  mHorizontalMain->addWidget(mHorizontalLayoutPreviewContainer);
  mHorizontalMain->priorityDelegate().setPriority(1, 550, false, 0);
  mHorizontalMain->priorityDelegate().setPriority(0, 300, true, 1);
  mHorizontalSecondary->priorityDelegate().setPriority(1, 150, false, 0);
  mHorizontalSecondary->priorityDelegate().setPriority(0, 150, false, 1);

  mVerticalLayoutSourcesCategoriesContainer = Container("verticalLayoutSourcesCategoriesContainer");
  mVerticalLayoutResultsContainer = Container("verticalLayoutResultsContainer");
  mVerticalLayoutPreviewContainer = Container("verticalLayoutPreviewContainer");
  mVerticalSecondary = new BetterSplitView(Qt::Vertical);
  mVerticalSecondary->addWidget(mVerticalLayoutResultsContainer);
  mVerticalSecondary->addWidget(mVerticalLayoutPreviewContainer);
  mVerticalMain = new BetterSplitView(Qt::Horizontal);
  mVerticalMain->setObjectName("verticalMainSplitView");
  mVerticalMain->addWidget(mVerticalLayoutSourcesCategoriesContainer);
  mVerticalMain->addWidget(mVerticalSecondary);
  mVerticalMain->priorityDelegate().setPriority(1, 150, false, 0);
  mVerticalMain->priorityDelegate().setPriority(0, 550, false, 1);
  mVerticalSecondary->priorityDelegate().setPriority(1, 150, false, 0);
  mVerticalSecondary->priorityDelegate().setPriority(0, 150, true, 1);

  // Every change of the panes' lengths is kept for the next new tab.
  for (BetterSplitView* split : {mHorizontalMain.data(), mHorizontalSecondary, mVerticalMain.data(), mVerticalSecondary})
    connect(split, &BetterSplitView::panesResized, this, &SearchTabLayout::saveLayout);
}

BetterSplitView* SearchTabLayout::mainSplitView() const {
  return mLayout == kVerticalLayout ? mVerticalMain : mHorizontalMain;
}
BetterSplitView* SearchTabLayout::secondarySplitView() const {
  return mLayout == kVerticalLayout ? mVerticalSecondary : mHorizontalSecondary;
}

void SearchTabLayout::placeSubview(QWidget* view, QWidget* container, int top, int bottom, int left, int right,
                                   bool removeOther) {
  if (removeOther && container) {
    for (QWidget* child : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child == view) continue;
      if (container->layout()) container->layout()->removeWidget(child);
      child->hide();
      child->setParent(nullptr);
    }
  }
  if (!container || container->width() <= 0 || container->height() <= 0) return;
  if (!container->layout()) new QVBoxLayout(container);
  // Negative margins (a pane drawn one point past its container's edge) are not offered by
  // layouts: they count as none.
  container->layout()->setContentsMargins(std::max(left, 0), std::max(top, 0), std::max(right, 0), std::max(bottom, 0));
  container->layout()->addWidget(view);
  view->show();
}

void SearchTabLayout::setDivider(BetterSplitView* split, double position) { split->setPosition(position, 0); }

void SearchTabLayout::saveLayout() {
  if (mSaveLayoutDisabled) return;
  mSaveLayoutTimer.start();  // one save per pass of the event loop
}

void SearchTabLayout::saveLayoutDelayed() {
  // Only the tab shown, once its dividers are where they were put: a tab still being laid out
  // (or hidden behind another) would write its passing lengths for the next new tab.
  BetterSplitView* main = mainSplitView();
  BetterSplitView* secondary = secondarySplitView();
  if (!mTab->isVisible() || main->hasPendingPosition() || secondary->hasPendingPosition()) return;
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setInteger("browserLayoutMode", mLayout);
  QWidget* preview = mLayout == kVerticalLayout ? mVerticalLayoutPreviewContainer : mHorizontalLayoutPreviewContainer;
  // A preview with nothing in it is hidden for that, not collapsed by the user: its choice stays.
  const bool previewEmpty = mPreviewPane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
  if (!previewEmpty) defaults.setBool("browserLayoutPreviewCollapsed", preview->isHidden());
  if (!preview->isHidden()) {
    if (mLayout == kVerticalLayout)
      defaults.setDouble("browserLayoutVerticalResultsSize", mVerticalLayoutResultsContainer->height());
    else
      defaults.setDouble("browserLayoutHorizontalSecondarySize", mHorizontalSecondary->width());
  }
  QWidget* sources =
      mLayout == kVerticalLayout ? mVerticalLayoutSourcesCategoriesContainer : mHorizontalLayoutSourcesCategoriesContainer;
  if (sources->width() > 0) defaults.setDouble("browserLayoutSourcesSize", sources->width());
  defaults.setBool("browserLayoutPreviewToggledOff", mPreviewToggledOff);
  defaults.removeObjectForKey("compositeTableMode");
  defaults.setInteger("resultTableMode", mResultTableMode);
}

void SearchTabLayout::resetLayout() {
  installCompositeTable();
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const double sourcesSize = DefaultOr("browserLayoutSourcesSize", 250.0);
  // A preview pane with nothing in it yet takes no room from the results.
  const bool previewEmpty =
      mPreviewPane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
  const bool previewCollapsed =
      previewEmpty || defaults.boolForKey("browserLayoutPreviewCollapsed");
  BetterSplitView* main = mainSplitView();
  BetterSplitView* other = mLayout == kVerticalLayout ? mHorizontalMain : mVerticalMain;
  auto* tabLayout = mTab->layout();
  if (other->parent() == mTab) {
    tabLayout->removeWidget(other);
    other->hide();
    other->setParent(nullptr);
  }
  if (main->parent() != mTab) {
    main->setParent(mTab);
    tabLayout->addWidget(main);
  }
  main->show();
  if (mLayout == kVerticalLayout) {
    placeSubview(mSourcesCatSplitView, mVerticalLayoutSourcesCategoriesContainer, 5, 0, 0, 0, true);
    placeSubview(mResultView, mVerticalLayoutResultsContainer, 0, 0, 0, -1, true);
    mLayoutNeedsReset = mVerticalLayoutPreviewContainer->isHidden();
    placeSubview(mPreviewPane, mVerticalLayoutPreviewContainer, 0, 0, 0, 0, true);
    setDivider(mVerticalSecondary, DefaultOr("browserLayoutVerticalResultsSize", 300.0));
    setDivider(mVerticalMain, sourcesSize);
    mVerticalLayoutPreviewContainer->setVisible(!previewCollapsed);
    if (!previewCollapsed) setDivider(mVerticalSecondary, DefaultOr("browserLayoutVerticalResultsSize", 300.0));
  } else {
    mLayoutNeedsReset = mHorizontalLayoutPreviewContainer->isHidden();
    placeSubview(mPreviewPane, mHorizontalLayoutPreviewContainer, 0, 0, 0, 0, true);
    placeSubview(mSourcesCatSplitView, mHorizontalLayoutSourcesCategoriesContainer, 0, 0, 0, 0, true);
    placeSubview(mResultView, mHorizontalLayoutResultsContainer, 0, -1, 0, 0, true);
    setDivider(mHorizontalMain, DefaultOr("browserLayoutHorizontalSecondarySize", 650.0));
    setDivider(mHorizontalSecondary, sourcesSize);
    mHorizontalLayoutPreviewContainer->setVisible(!previewCollapsed);
  }
  mResetPreviewSizeOnExpand = previewCollapsed;
  main->update();
  fixFirstResponder();
  emit layoutChanged();
}

QWidget* SearchTabLayout::currentPreviewContainer() const {
  return mLayout == kVerticalLayout ? mVerticalLayoutPreviewContainer : mHorizontalLayoutPreviewContainer;
}

bool SearchTabLayout::previewVisible() const {
  const QWidget* container = currentPreviewContainer();
  return container && !container->isHidden();
}

void SearchTabLayout::togglePreview() {
  QWidget* container = currentPreviewContainer();
  const bool vertical = mLayout == kVerticalLayout;
  BetterSplitView* split = vertical ? mVerticalSecondary : mHorizontalMain.data();
  const char* sizeKey = vertical ? "browserLayoutVerticalPreviewSize" : "browserLayoutHorizontalPreviewSize";
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  QWidget* window = mTab->window();
  // Only a window of its own, neither maximized nor full screen, grows and shrinks with it.
  const bool resizable = window && window->isWindow() && window->isVisible() &&
                         !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
  if (!container->isHidden()) {
    // Hidden by the command, the preview gives its room back: the window shrinks by it.
    const int size = vertical ? container->height() : container->width();
    container->hide();
    defaults.setDouble(sizeKey, size);
    mPreviewToggledShrink = 0;
    if (resizable) {
      // No further than the window's smallest size: what it gave is what it takes back.
      QRect frame = window->geometry();
      const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
      if (vertical) {
        mPreviewToggledShrink = std::clamp(frame.height() - smallest.height(), 0, size);
        frame.setHeight(frame.height() - mPreviewToggledShrink);  // its top edge stays
      } else {
        mPreviewToggledShrink = std::clamp(frame.width() - smallest.width(), 0, size);
        frame.setWidth(frame.width() - mPreviewToggledShrink);
      }
      window->setGeometry(frame);
    }
    mPreviewToggledOff = true;
    saveLayout();
    return;
  }
  if (!mPreviewToggledOff || !resizable) {
    // Collapsed by dragging its divider: shown again in the window as it is.
    container->show();
    if (mResetPreviewSizeOnExpand) {
      setDivider(split, vertical ? DefaultOr("browserLayoutVerticalResultsSize", 300.0)
                                 : DefaultOr("browserLayoutHorizontalSecondarySize", 650.0));
      mResetPreviewSizeOnExpand = false;
    }
    mPreviewToggledOff = false;
    saveLayout();
    return;
  }
  // Shown again after the command hid it: the window grows by the preview's size, inside the
  // screen's free area, and the preview gets that size.
  int size = int(defaults.doubleForKey(sizeKey));
  if (size <= 0) size = vertical ? mPreviewPane->height() : mPreviewPane->width();
  const int grow = mPreviewToggledShrink >= 0 ? mPreviewToggledShrink : size;
  mPreviewToggledShrink = -1;
  QRect frame = window->geometry();
  const QRect room = window->screen() ? window->screen()->availableGeometry() : QRect();
  if (vertical) {
    frame.setHeight(frame.height() + grow);
    if (room.isValid() && frame.bottom() > room.bottom()) frame.moveBottom(room.bottom());
    if (room.isValid() && frame.top() < room.top()) frame.setTop(room.top());
  } else {
    frame.setWidth(frame.width() + grow);
    if (room.isValid() && frame.right() > room.right()) frame.moveRight(room.right());
    if (room.isValid() && frame.left() < room.left()) frame.setLeft(room.left());
  }
  container->show();
  window->setGeometry(frame);
  mResetPreviewSizeOnExpand = false;
  const int length = vertical ? split->height() : split->width();
  setDivider(split, std::max(0, length - size - split->handleWidth()));
  mPreviewToggledOff = false;
  saveLayout();
}

void SearchTabLayout::focusOnSearchField() { mSearchView->setFocus(Qt::OtherFocusReason); }

void SearchTabLayout::fixFirstResponder() {
  // Only when nothing inside the window holds the focus (the window itself has it).
  QWidget* window = mTab->window();
  if (window && window->isVisible() && (!window->focusWidget() || window->focusWidget() == window)) focusOnSearchField();
}

void SearchTabLayout::toggleThumbnailsPopover() {
  if (SearchCenterController* shell = SearchCenterController::sharedInstance())
    shell->setShowThumbnailPopover(!shell->showThumbnailPopover());
}

void SearchTabLayout::installCompositeTable() {
  QAbstractItemView* view = mCurrentResultTable;
  switch (mResultTableMode) {
    case kThumbnailsTable: view = mThumbnailsResultTable; break;
    case kCompositeTable: view = mCompositeResultTable; break;
    case kMultiColumnTable: view = mMultiColumnResultTable; break;
    default: break;  // keeps the current choice
  }
  if (!view) view = mMultiColumnResultTable;
  mThumbnailSlider->setVisible(view == mThumbnailsResultTable);
  mCompositeLayoutTag->button()->setVisible(view == mCompositeResultTable);
  const int shown = view == mThumbnailsResultTable ? kThumbnailsTable : view == mCompositeResultTable ? kCompositeTable : kMultiColumnTable;
  if (QAbstractButton* button = mResultViewControl->button(shown)) button->setChecked(true);
  if (view == mCurrentResultTable) return;
  QAbstractItemView* old = mCurrentResultTable;
  QList<int> selectedRows;
  int firstVisible = -1;
  if (old && old->selectionModel()) {
    for (const QModelIndex& index : old->selectionModel()->selectedIndexes())
      if (!selectedRows.contains(index.row())) selectedRows << index.row();
    firstVisible = VisibleRows(old).first;
  }
  // Only the table and the view shown follow the model: a hidden list would lay out every
  // row of each new result list for nothing.
  if (old && old != mMultiColumnResultTable) old->setModel(nullptr);
  if (view != mMultiColumnResultTable) view->setModel(mMatches);
  mCurrentResultTable = view;
  setExcerptWords(mExcerptWords);
  mResultStack->setCurrentIndex(view == mThumbnailsResultTable ? kThumbnailsTable
                                : view == mCompositeResultTable ? kCompositeTable
                                                                : kMultiColumnTable);
  view->doItemsLayout();
  if (firstVisible >= 0) {
    const QModelIndex first = mMatches->index(firstVisible, 0);
    view->scrollTo(first, QAbstractItemView::PositionAtTop);
  }
  if (view->selectionModel()) {
    QItemSelection selection;
    for (int row : selectedRows)
      selection.select(mMatches->index(row, 0), mMatches->index(row, mMatches->columnCount() - 1));
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  }
}

void SearchTabLayout::toggleLayout() { setLayoutMode(1 - mLayout); }

void SearchTabLayout::setLayoutMode(int layout) {
  mLayout = layout == kVerticalLayout ? kVerticalLayout : kHorizontalLayout;
  UserDefaults::standardUserDefaults().setInteger("browserLayoutMode", mLayout);
  // Unless the grid shows, the result view follows the layout.
  if (mResultTableMode != kThumbnailsTable) mResultTableMode = mLayout == kHorizontalLayout ? kCompositeTable : kMultiColumnTable;
  UserDefaults::standardUserDefaults().setInteger("resultTableMode", mResultTableMode);
  resetLayout();
}

void SearchTabLayout::toggleLayoutWide() { setLayoutMode(kHorizontalLayout); }
void SearchTabLayout::toggleLayoutTall() { setLayoutMode(kVerticalLayout); }
void SearchTabLayout::multiColumnTable() { setResultTableMode(kMultiColumnTable); }
void SearchTabLayout::compactTable() { setResultTableMode(kCompositeTable); }

void SearchTabLayout::setResultTableMode(int mode) {
  mResultTableMode = mode;
  UserDefaults::standardUserDefaults().setInteger("resultTableMode", mResultTableMode);
  resetLayout();
}

int SearchTabLayout::statusBoxHeight() const { return mStatusBox->parent() == mCategoriesView ? mStatusBox->height() : 0; }

void SearchTabLayout::toggleIndexStatus() {
  mIndexStatusVisible = !mIndexStatusVisible;
  UserDefaults::standardUserDefaults().setBool("browserLayoutIndexStatusVisible", mIndexStatusVisible);
  if (mStatusAnimation) mStatusAnimation->stop();
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(kIndexStatusAnimationMs);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setStartValue(mIndexStatusVisible ? 0.0 : 1.0);
  animation->setEndValue(mIndexStatusVisible ? 1.0 : 0.0);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { animationProgressValue(value.toDouble()); });
  mStatusAnimation = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SearchTabLayout::adjustIndexStatus() { animationProgressValue(mIndexStatusVisible ? 1.0 : 0.0); }

void SearchTabLayout::animationProgressValue(double p) {
  const int viewHeight = mCategoriesView->height();
  if (p > 0) {
    // As tall as its figures need at the sidebar's width: they wrap there, never cut.
    const int full = std::max(mIndexStatus->heightForWidth(mCategoriesView->width()), 0);
    const int h = int(std::floor(p * full + 0.5));
    if (mStatusBox->parent() != mCategoriesView) {
      mStatusBox->setParent(mCategoriesView);
      mStatusBox->show();
    }
    mStatusBox->raise();
    mStatusBox->setGeometry(0, viewHeight - (h + 2), mCategoriesView->width(), h + 2);
    mCategoriesScrollView->setGeometry(0, 0, mCategoriesView->width(), std::max(0, viewHeight - h));
  } else {
    if (mStatusBox->parent()) {
      mStatusBox->hide();
      mStatusBox->setParent(nullptr);
    }
    mCategoriesScrollView->setGeometry(0, 0, mCategoriesView->width(), viewHeight + 1);
  }
  mCategoriesView->update();
}

void SearchTabLayout::updateFontSize() {
  mFonts = SearchTabAppearance::currentFonts();
  mSourcesTable->setFont(mFonts.sidebarFont);
  mSourcesTable->setIconSize(mFonts.smallCheckBoxes ? QSize(12, 12) : QSize(16, 16));
  mSourcesTable->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(mFonts.sidebarRowHeight));
  mMultiColumnResultTable->setFont(mFonts.mainFont);
  QHeaderView* rows = mMultiColumnResultTable->verticalHeader();
  rows->setFont(mFonts.mainFont);
  rows->setMinimumSectionSize(std::min(mFonts.multiColumnRowHeight, 8));
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(mFonts.multiColumnRowHeight);
  // The date column as wide as a long date of this locale.
  const QString longDate = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
  mMultiColumnResultTable->setColumnWidth(MatchesModel::DateColumn,
                                          QFontMetrics(mFonts.mainFont).horizontalAdvance(longDate) + 16);
  // The relevance column as wide as its title.
  const QString relevance = mMatches->headerData(MatchesModel::RankColumn, Qt::Horizontal, Qt::DisplayRole).toString();
  mMultiColumnResultTable->setColumnWidth(
      MatchesModel::RankColumn, std::max(70, QFontMetrics(mMultiColumnResultTable->horizontalHeader()->font()).horizontalAdvance(relevance) + 24));
  mCompositeResultTable->setFont(mFonts.mainFont);
  mCompositeCell->setFonts(mFonts.mainFont, mFonts.excerptFont, mFonts.excerptBoldFont);
  mCompositeLayoutTag->setLineHeights(mFonts.mainFontLineHeight, mFonts.excerptFontLineHeight);
  mCompositeLayoutTag->applyStoredTag();
  mThumbnailDelegate->setFonts(mFonts);
  mCompositeResultTable->doItemsLayout();
  mThumbnailsResultTable->doItemsLayout();
}

void SearchTabLayout::darkModeChanged(bool delayed) {
  if (delayed) {
    mDarkModeTimer.start();  // the new palette is in effect only then
  } else {
    SearchTabAppearance::excerptColors(mTab->palette(), &mExcerptBaseColor, &mExcerptBoldColor);
    mCompositeCell->setExcerptColors(mExcerptBaseColor, mExcerptBoldColor);
  }
  if (mCurrentResultTable) mCurrentResultTable->viewport()->update();
}

bool SearchTabLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mTab) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::ThemeChange)
      darkModeChanged(true);
    else if (event->type() == QEvent::ApplicationFontChange)
      updateFontSize();
  } else if (watched == mCategoriesView && event->type() == QEvent::Resize) {
    if (!mStatusAnimation || mStatusAnimation->state() != QAbstractAnimation::Running) adjustIndexStatus();
  }
  return QObject::eventFilter(watched, event);
}

VisibleRowsRequester* SearchTabLayout::currentRowsRequester() const {
  if (mCurrentResultTable == mCompositeResultTable) return mCompositeRequester;
  if (mCurrentResultTable == mThumbnailsResultTable) return mThumbnailsRequester;
  return mMultiColumnRequester;
}

bool SearchTabLayout::currentViewShowsExcerpts() const {
  if (mCurrentResultTable == mCompositeResultTable) return mCompositeLayoutTag->excerptLines() > 0;
  if (mCurrentResultTable == mMultiColumnResultTable) return !mMultiColumnResultTable->isColumnHidden(MatchesModel::ExcerptColumn);
  return false;
}

void SearchTabLayout::setExcerptWords(int words) {
  mExcerptWords = words;
  for (VisibleRowsRequester* requester : {mMultiColumnRequester, mCompositeRequester, mThumbnailsRequester})
    requester->setExcerptWords(requester == currentRowsRequester() && currentViewShowsExcerpts() ? words : 0);
}

double SearchTabLayout::excerptWidth(QFont* font) const {
  if (mResultTableMode == kMultiColumnTable) {
    if (mMultiColumnResultTable->isColumnHidden(MatchesModel::ExcerptColumn)) return 0;
    *font = mFonts.mainFont;
    return mMultiColumnResultTable->columnWidth(MatchesModel::ExcerptColumn);
  }
  *font = mFonts.excerptFont;
  const QRectF frame(0, 0, mCompositeResultTable->viewport()->width(), mCompositeCell->rowHeight());
  return mCompositeCell->rectsForFrame(frame).excerpt.width() * mCompositeLayoutTag->excerptLines();
}
