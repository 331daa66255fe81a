/*
 * Draws and runs one collapsible section: a header with a title, a passive check box or triangle
 * and right-aligned buttons, above a content widget held in a clip view. The section tracks header
 * presses itself, and on release headerClicked() either clears a selection or switches mExpanded
 * through expand(). Painting, layout and the check box all follow mExpanded. expand() does not
 * change the section's height; headerClicked() asks the surrounding CascadeView for that
 * afterwards.
 */
#include "search/RootCatView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "search/CascadeView.h"
#include "search/CategoryTable.h"
#include "search/FlippedView.h"
#include "search/SearchTabAppearance.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("CategoriesController", english); }

QFont SmallFont(const QFont& base) {
  QFont font = base;
  // Keeps small text at 7 points or more: 13 gives 11.5, while 8 would give 6.5 and becomes 7. A
  // font sized in pixels reports -1 and also ends at 7.
  font.setPointSizeF(std::max(7.0, base.pointSizeF() - 1.5));
  return font;
}

// The sections' colours, light or dark.
QColor HeaderBackground(const QPalette& p) {
  return SearchTabAppearance::isDark(p) ? QColor(58, 58, 60) : QColor(232, 232, 236);
}
QColor ListBackground(const QPalette& p) { return p.color(QPalette::Base); }
QColor BoxColor(const QPalette& p) { return SearchTabAppearance::isDark(p) ? QColor(80, 80, 84) : QColor(200, 200, 206); }
}  // namespace

RootCatView::RootCatView(const QString& name, RootCatController* controller, QWidget* parent)
    : QWidget(parent), mName(name), mController(controller) {
  mClipView = new FlippedView(this);
  mOperatorToggleButton = new QToolButton(this);
  mOperatorToggleButton->setObjectName("operatorButton");
  mOperatorToggleButton->setFont(SmallFont(font()));
  mOperatorToggleButton->setAutoRaise(true);
  const QFontMetrics metrics(mOperatorToggleButton->font());
  // Sized for the wider of the two translated words, so the button keeps its width when its text
  // switches. Widths of 20 and 24 give 39.
  const int width = std::max(metrics.horizontalAdvance(Tr("All")), metrics.horizontalAdvance(Tr("Any"))) + 15;
  mOperatorToggleButton->setFixedSize(width, kHeaderHeight - 2);
  mOperatorToggleButton->setToolTip(Tr("Show items in all or in any of the selected categories"));
  mOperatorToggleButton->hide();
  connect(mOperatorToggleButton, &QToolButton::clicked, this, &RootCatView::onOperatorClicked);
  // Has to follow setFixedSize(), because the position is worked out from the button's width and
  // height.
  placeButton(mOperatorToggleButton);
  setupButton();
  setAccessibleName(mName);
}

double RootCatView::contentHeight() const { return mContentView ? mContentView->height() : 0; }

double RootCatView::calculateHeightForContentHeight(double contentHeight, bool expanded) {
  // Collapsed sections are 24 high whatever they contain. Content of 100 gives 126 when expanded;
  // layoutContent() takes off 10, which leaves the clip view 16 more than the content.
  return expanded ? contentHeight + 26 : 24;
}

// The view's height must be set beforehand, since the section is sized from it. A replaced view is
// hidden and loses its parent but is not deleted, so someone else must then own it. Null removes
// the content and keeps the section's size.
void RootCatView::setContentView(QWidget* view) {
  if (mContentView && mContentView != view) {
    mContentView->hide();
    mContentView->setParent(nullptr);
  }
  mContentView = view;
  if (view) {
    resize(width(), int(calculateHeightForContentHeight(view->height())));
    view->setParent(mClipView);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    view->show();
  }
  // resize() alone is not enough: an unchanged size sends no resize event, and a null view skips
  // it altogether.
  layoutContent();
}

void RootCatView::setTitle(const QString& title) {
  if (title == mTitle) return;
  mTitle = title;
  setAccessibleName(title);
  if (mCheckbox) mCheckbox->setAccessibleName(title);
  update();
}

void RootCatView::setUseDisclosureTriangle(bool use) {
  if (use == mUseDisclosureTriangle) return;
  mUseDisclosureTriangle = use;
  setupButton();
}

// Replaces the button, since the two styles are different widget classes, and restores its state
// from mExpanded.
void RootCatView::setupButton() {
  delete mCheckbox;
  if (mUseDisclosureTriangle) {
    auto* triangle = new QToolButton(this);
    triangle->setArrowType(mExpanded ? Qt::DownArrow : Qt::RightArrow);
    triangle->setAutoRaise(true);
    // Without this, setChecked() would have no effect on a tool button.
    triangle->setCheckable(true);
    mCheckbox = triangle;
  } else {
    mCheckbox = new QCheckBox(this);
  }
  mCheckbox->setObjectName("sectionCheckbox");
  mCheckbox->setChecked(mExpanded);
  // Passive: its clicks are the header's.
  mCheckbox->setAttribute(Qt::WA_TransparentForMouseEvents);
  mCheckbox->setFocusPolicy(Qt::NoFocus);
  mCheckbox->setGeometry(7, 1, 15, 15);
  mCheckbox->setAccessibleName(mTitle.isEmpty() ? mName : mTitle);
  mCheckbox->setAccessibleDescription(Tr("Shows or hides the section"));
  mCheckbox->show();
}

// Returns early when nothing changes, so the controller hears only of real switches.
void RootCatView::expand(bool expanded) {
  if (expanded == mExpanded) return;
  mExpanded = expanded;
  mCheckbox->setChecked(expanded);
  if (auto* triangle = qobject_cast<QToolButton*>(mCheckbox))
    triangle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  if (!expanded) {
    // Collapsing clears the table's selection, so no category stays selected out of sight.
    if (auto* table = qobject_cast<CategoryTable*>(mContentView.data())) table->clearSelection();
  }
  mClipView->setVisible(expanded);
  update();
  // Comes last, so the controller finds the section already in its new state.
  if (mController) mController->toggleExpanded(this);
}

void RootCatView::showOperatorButton(bool show, bool usingOr) {
  // Stored even when the button is being hidden, because the next click flips this value.
  mOperatorOr = usingOr;
  mOperatorToggleButton->setText(usingOr ? Tr("Any") : Tr("All"));
  mOperatorToggleButton->setAccessibleName(
      usingOr ? Tr("Items in any selected category") : Tr("Items in all selected categories"));
  mOperatorToggleButton->setVisible(show);
}

// Asks for the button's own hidden flag: isVisible() would also be false whenever a parent is
// hidden.
bool RootCatView::operatorButtonShown() const { return !mOperatorToggleButton->isHidden(); }

void RootCatView::onOperatorClicked() {
  showOperatorButton(true, !mOperatorOr);
  if (mController) mController->toggleOperator(this);
}

// Placing the same button again keeps a single list entry. A button coming from another parent is
// hidden by setParent(), so the caller has to show it.
void RootCatView::placeButton(QWidget* button) {
  button->setParent(this);
  if (!mHeaderButtons.contains(button)) mHeaderButtons << button;
  placeButtons();
  button->raise();
}

void RootCatView::placeButtons() {
  for (const QPointer<QWidget>& button : mHeaderButtons) {
    if (!button) continue;
    // Flush with the right edge: a button 39 wide in a section of 200 goes to x 161.
    button->move(width() - button->width(), (kHeaderHeight - button->height()) / 2 + 1);
  }
}

void RootCatView::layoutContent() {
  // The limits keep a very small section from getting a negative size. The clip view also spans
  // the header, which is why the content starts at kHeaderHeight inside it.
  mClipView->setGeometry(1, 1, std::max(0, width() - 2), std::max(0, height() - 10));
  mClipView->setVisible(mExpanded);
  if (mContentView) mContentView->setGeometry(0, kHeaderHeight, mClipView->width(), mContentView->height());
}

void RootCatView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutContent();
  placeButtons();
}

void RootCatView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width();
  // A collapsed section of 24 gives 17, so the bottom line at 16.5 falls on the header's lower
  // line. An expanded one of 126 gives 118, with the list filled from 17 down to there.
  const int h = height() - (mExpanded ? 8 : 7);
  const QColor header = mHiliteHeader ? HeaderBackground(palette()).darker(110) : HeaderBackground(palette());
  p.fillRect(QRect(0, 1, w, 15), header);
  p.setFont(SmallFont(font()));
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(QRect(25, 1, w - 25, 15), Qt::AlignLeft | Qt::AlignVCenter, mTitle);
  if (mExpanded) p.fillRect(QRect(0, 17, w, h - 17), ListBackground(palette()));
  QPen pen(BoxColor(palette()), 1);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  // Half positions centre the one-pixel pen on a single row of pixels.
  for (double y : {0.5, 16.5, h - 0.5}) p.drawLine(QPointF(0, y), QPointF(w, y));
}

bool RootCatView::inHeader(const QPoint& pos) const { return pos.y() >= 0 && pos.y() < kHeaderHeight + 1 && rect().contains(pos); }

void RootCatView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !inHeader(event->position().toPoint())) return QWidget::mousePressEvent(event);
  mHeaderPressed = true;
  mHiliteHeader = true;
  update();
}

// Qt keeps sending moves to the pressed widget even outside it, so the highlight goes off and on
// as the pointer leaves and re-enters the header.
void RootCatView::mouseMoveEvent(QMouseEvent* event) {
  if (!mHeaderPressed) return QWidget::mouseMoveEvent(event);
  const bool inside = inHeader(event->position().toPoint());
  if (inside != mHiliteHeader) {
    mHiliteHeader = inside;
    update();
  }
}

void RootCatView::mouseReleaseEvent(QMouseEvent* event) {
  if (!mHeaderPressed) return QWidget::mouseReleaseEvent(event);
  mHeaderPressed = false;
  const bool inside = inHeader(event->position().toPoint());
  mHiliteHeader = false;
  update();
  // Releasing outside the header cancels the click.
  if (inside) headerClicked();
}

// A click does just one thing, in this order: clear the table's selection, clear selected dates,
// or switch the section. An expanded table with a selection therefore takes two clicks to
// collapse.
void RootCatView::headerClicked() {
  auto* table = qobject_cast<CategoryTable*>(mContentView.data());
  if (table && table->selectionModel() && table->selectionModel()->hasSelection()) {
    table->clearSelection();
    return;
  }
  if (!table && !mUseDisclosureTriangle && mController && mController->hasDatesSelected()) {
    mController->histoDeselect();
    return;
  }
  expand(!mExpanded);
  // Only a section placed directly in a CascadeView is resized here, after expand() has set the
  // new state.
  if (auto* cascade = qobject_cast<CascadeView*>(parentWidget()))
    cascade->resizeView(this, calculateHeightForContentHeight(contentHeight()));
}
