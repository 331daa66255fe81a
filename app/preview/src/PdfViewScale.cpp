/*
 * Keeps the zoom of a PDF view in two forms: the scale the user sees and the pixels drawn per PDF
 * point. The setters store a choice and emit changed; layOut turns that choice into pixels per
 * point, and visibleScaleFactor converts them back. restore loads saved settings without emitting,
 * so the pixels per point stay as they were until layOut runs.
 */
#include "preview/PdfViewScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

PdfViewScale::PdfViewScale(QWidget* view) : QObject(view), mView(view) {}

void PdfViewScale::restore(const PdfDisplaySettings& settings) {
  mUsePhysicalScreenResolution = settings.usePhysicalScreenResolution;
  mCurrentScreenDPI = screenDPI();
  mAutoScales = settings.autoScales;
  mVisibleScale = settings.visibleScale;
}

double PdfViewScale::screenDPI() const {
  QWidget* window = mView->window();
  const QScreen* screen = window && window->windowHandle() ? window->windowHandle()->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return 72.0;
  const double millimetres = screen->physicalSize().width();
  if (millimetres <= 0) return 72.0;
  // A screen 1920 pixels and 508 mm wide gives 1920 / (508 / 25.4) = 96.
  return screen->geometry().width() / (millimetres / 25.4);
}

double PdfViewScale::visibleScaleFactor() const {
  return mUsePhysicalScreenResolution ? mPixelsPerPoint / mCurrentScreenDPI * 72.0 : mPixelsPerPoint;
}

double PdfViewScale::layOut(double fitScale) {
  // A visible scale of 1.5 at 96 DPI gives 1.5 * 96 / 72 = 2 pixels per point with physical
  // resolution on, and 1.5 with it off.
  if (mAutoScales)
    mPixelsPerPoint = fitScale;
  else
    mPixelsPerPoint = mVisibleScale * (mUsePhysicalScreenResolution ? mCurrentScreenDPI / 72.0 : 1.0);
  return mPixelsPerPoint;
}

void PdfViewScale::setVisibleScaleFactor(double scale) {
  mCurrentScreenDPI = screenDPI();
  mVisibleScale = std::clamp(scale, kMinimumScale, kMaximumScale);
  mAutoScales = false;
  emit changed();
}

void PdfViewScale::keepCurrentScale() {
  // The fitted scale is taken over unclamped, so that leaving automatic scaling does not change
  // the drawn size.
  mVisibleScale = visibleScaleFactor();
  mAutoScales = false;
  emit changed();
}

void PdfViewScale::setAutoScales(bool on) {
  mAutoScales = on;
  emit changed();
}

void PdfViewScale::setUsePhysicalScreenResolution(bool on) {
  mUsePhysicalScreenResolution = on;
  reapply();
}

void PdfViewScale::reapply() {
  // setVisibleScaleFactor would switch automatic scaling off, so that mode only announces the
  // change.
  if (mAutoScales)
    emit changed();
  else
    setVisibleScaleFactor(mVisibleScale);
}

void PdfViewScale::screenMayHaveChanged() {
  if (!mUsePhysicalScreenResolution || mAutoScales || screenDPI() == mCurrentScreenDPI) return;
  setVisibleScaleFactor(mVisibleScale);  // the document keeps its real size on the new screen
}
