// TooltipWindow: a floating borderless window that shows a short text (plain or rich) near
// a point and closes itself after a few seconds; it never takes the focus or the mouse.
// Sizes and frames are in screen coordinates (y grows downward). Main thread only.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "toolkit/TooltipText.h"

class QLabel;

class TooltipWindow : public QWidget {
  Q_OBJECT
public:
  TooltipWindow();
  ~TooltipWindow() override;

  static void setDefaultDuration(double seconds) { sDefaultDuration = float(seconds); }
  static double defaultDuration() { return sDefaultDuration; }

  // A new tip in `frame`. With display, it is shown at once, closes itself after the
  // default duration and deletes itself when closed (the result is then only for
  // immediate use); without, the caller owns it.
  static TooltipWindow* tipWith(const TooltipText& tooltip, const QRect& frame, bool display);
  // A number, a string or anything with a text form; nullptr (no window) for other values.
  static TooltipWindow* tipWith(const QVariant& value, const QRect& frame, bool display);

  // The size the text needs (one line measures one line high), plus 7 pixels of width.
  static QSize suggestedSizeForTooltip(const TooltipText& tooltip);
  // A frame of that size at `location`: above it (its bottom at the point) or its top 16
  // pixels below it, moved inside the visible area of the screen holding the point.
  static QRect suggestedFrameForTooltip(const TooltipText& tooltip, bool above, const QPoint& location);

  void setTooltip(const TooltipText& tooltip);
  const TooltipText& tooltip() const { return mTooltip; }
  void orderFrontWithDuration(double seconds);
  QString text() const;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  static float sDefaultDuration;
  QLabel* mLabel;
  TooltipText mTooltip;
  QTimer mCloseTimer;
};
