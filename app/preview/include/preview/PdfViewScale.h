// PdfViewScale: the scale of a PDF viewer. Automatically the pages fit the view's width;
// otherwise the user's scale holds, where 1.0 is 72 points per inch, or the real size with the
// physical resolution of the screen the view is on (followed when the view moves to another
// screen). Each change asks the view to lay its pages out again (changed). Owned by its view.
// Main thread only.
#pragma once

#include <QObject>

#include "preview/PdfViewDefaults.h"

class QWidget;

class PdfViewScale : public QObject {
  Q_OBJECT
public:
  static constexpr double kMinimumScale = 0.1, kMaximumScale = 16.0;

  explicit PdfViewScale(QWidget* view);

  // The stored settings' scale, without laying out (the view does after all its settings).
  void restore(const PdfDisplaySettings& settings);
  // Scale as the user sees it.
  double visibleScaleFactor() const;
  void setVisibleScaleFactor(double scale);
  // The visible scale now (fitted or not) is kept, no longer fitting automatically.
  void keepCurrentScale();
  // Pixels per page point of the last layout.
  double scaleFactor() const { return mPixelsPerPoint; }
  bool autoScales() const { return mAutoScales; }
  void setAutoScales(bool on);
  bool usePhysicalScreenResolution() const { return mUsePhysicalScreenResolution; }
  void setUsePhysicalScreenResolution(bool on);
  // Points per inch of the screen the view is on (72 when it does not say).
  double screenDPI() const;
  // The same visible scale laid out anew (after a turn or a change of resolution).
  void reapply();
  // The view's window may be on another screen: a real size is kept on it.
  void screenMayHaveChanged();
  // The pixels per point of a layout now; `fitScale` is the scale fitting the width (only
  // used while scaling automatically).
  double layOut(double fitScale);

signals:
  void changed();

private:
  QWidget* mView;
  bool mAutoScales = true;
  bool mUsePhysicalScreenResolution = true;
  double mPixelsPerPoint = 1.0;
  double mVisibleScale = 1.0;
  double mCurrentScreenDPI = 72.0;
};
