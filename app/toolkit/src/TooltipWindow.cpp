/*
 * Shows a small borderless window with a plain or rich text that takes neither focus nor mouse
 * input and closes itself after a delay. Callers work out a frame from the text first, then have
 * tipWith build the window with it. Measuring and the label share one font, so the computed size
 * fits what is drawn.
 */
#include "toolkit/TooltipWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

float TooltipWindow::sDefaultDuration = 5.0f;

namespace {
QFont TooltipFont() { return QToolTip::font(); }
}

TooltipWindow::TooltipWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setPalette(QToolTip::palette());
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 1, 3, 1);
  mLabel = new QLabel(this);
  mLabel->setFont(TooltipFont());
  layout->addWidget(mLabel);
  mCloseTimer.setSingleShot(true);
  connect(&mCloseTimer, &QTimer::timeout, this, &QWidget::close);
}

TooltipWindow::~TooltipWindow() = default;

void TooltipWindow::setTooltip(const TooltipText& tooltip) {
  mTooltip = tooltip;
  mLabel->setTextFormat(tooltip.isRich ? Qt::RichText : Qt::PlainText);
  mLabel->setText(tooltip.text);
}

QString TooltipWindow::text() const { return mTooltip.isRich ? mLabel->text() : mTooltip.text; }

TooltipWindow* TooltipWindow::tipWith(const TooltipText& tooltip, const QRect& frame, bool display) {
  auto* window = new TooltipWindow;
  window->setTooltip(tooltip);
  window->setGeometry(frame);
  if (display) {
    // A displayed tip frees itself when closed, by its timer or by a caller. With display false it
    // is neither shown nor self-deleting, and the caller has to dispose of it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->orderFrontWithDuration(sDefaultDuration);
  }
  return window;
}

TooltipWindow* TooltipWindow::tipWith(const QVariant& value, const QRect& frame, bool display) {
  // No window is made for a value that has no string form, so callers must expect null.
  if (!value.isValid() || !value.canConvert<QString>()) return nullptr;
  return tipWith(TooltipText(value.toString()), frame, display);
}

QSize TooltipWindow::suggestedSizeForTooltip(const TooltipText& tooltip) {
  if (tooltip.text.isEmpty()) return QSize();
  QSize size;
  if (tooltip.isRich) {
    QTextDocument document;
    document.setDefaultFont(TooltipFont());
    document.setHtml(tooltip.text);
    document.setDocumentMargin(0);
    size = document.size().toSize();
  } else {
    const QFontMetrics metrics(TooltipFont());
    // The huge box keeps long lines from wrapping; only line breaks in the text add height.
    size = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::TextExpandTabs, tooltip.text).size();
  }
  // The height adds the layout's top and bottom margins of 1; the width adds its side margins of 3
  // each and 7 to spare. A text of 40 by 14 gives 53 by 16.
  return QSize(size.width() + 7 + 6, size.height() + 2);
}

QRect TooltipWindow::suggestedFrameForTooltip(const TooltipText& tooltip, bool above, const QPoint& location) {
  const QSize size = suggestedSizeForTooltip(tooltip);
  QPoint origin = above ? QPoint(location.x(), location.y() - size.height()) : QPoint(location.x(), location.y() + 16);
  QScreen* screen = QGuiApplication::screenAt(location);
  // A point outside every screen falls back to the primary one; with no screen at all the frame is
  // left unadjusted.
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect visible = screen ? screen->availableGeometry() : QRect();
  if (!visible.isNull()) {
    // QRect::right() is the last pixel inside, hence the + 1. On a screen 1920 wide starting at 0,
    // a tip 100 wide at x 1900 moves to 1820. The left edge is checked afterwards, so a tip wider
    // than the screen keeps its start visible.
    if (origin.x() + size.width() > visible.right() + 1) origin.setX(visible.right() + 1 - size.width());
    if (origin.x() < visible.left()) origin.setX(visible.left());
    if (origin.y() + size.height() > visible.bottom() + 1) origin.setY(visible.bottom() + 1 - size.height());
    if (origin.y() < visible.top()) origin.setY(visible.top());
  }
  return QRect(origin, size);
}

void TooltipWindow::orderFrontWithDuration(double seconds) {
  show();
  raise();
  mCloseTimer.start(int(seconds * 1000));
}

void TooltipWindow::closeEvent(QCloseEvent* event) {
  mCloseTimer.stop();
  QWidget::closeEvent(event);
}
