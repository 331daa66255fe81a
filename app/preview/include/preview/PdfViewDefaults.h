// PdfViewDefaults: where the PDF viewer keeps its remembered display settings
// (PdfDisplaySettings): user defaults named "PDF" + the defaults name + the setting ("PDFAutoScales" for the preview
// pane). Reading registers the defaults first; stored values out of range are brought back in.
#pragma once

#include <QString>

#include "preview/PdfPageLayout.h"

struct PdfDisplaySettings {
  // The page boxes a PDF may define; Poppler renders the crop box, so the others are kept
  // as settings only.
  enum DisplayBox { kMediaBox = 0, kCropBox, kBleedBox, kTrimBox, kArtBox };

  bool usePhysicalScreenResolution = true;
  bool autoScales = true;
  double visibleScale = 1.0;  // the scale asked for when not scaling automatically
  bool pageBreaks = false;
  PdfPageLayout::DisplayMode mode = PdfPageLayout::kSinglePageContinuous;
  bool book = false;
  DisplayBox displayBox = kCropBox;
};

class PdfViewDefaults {
public:
  explicit PdfViewDefaults(const QString& defaultsName = QString()) : mDefaultsName(defaultsName) {}

  QString defaultsName() const { return mDefaultsName; }
  // "PDF" + the defaults name + `setting`.
  QString name(const QString& setting) const;
  // The stored settings (a scale within `minimumScale`…`maximumScale`).
  PdfDisplaySettings read(double minimumScale, double maximumScale) const;
  void write(const PdfDisplaySettings& settings) const;

private:
  QString mDefaultsName;
};
