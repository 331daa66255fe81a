/*
 * Loads and stores the viewer's display settings in UserDefaults, under keys that carry the name
 * of this set of defaults. read registers fallback values before its lookups and forces the stored
 * numbers into range, since they may hold anything. write uses the same keys, so a key changed in
 * one place must change in all of them.
 */
#include <algorithm>

#include "preview/PdfViewDefaults.h"
#include "toolkit/UserDefaults.h"

// With mDefaultsName "Main", the setting "ScaleFactor" is kept under "PDFMainScaleFactor".
QString PdfViewDefaults::name(const QString& setting) const { return QString("PDF%1%2").arg(mDefaultsName, setting); }

PdfDisplaySettings PdfViewDefaults::read(double minimumScale, double maximumScale) const {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.registerDefaults({
      {name("UsePhysicalScreenResolution").toStdString(), CPropertyList::Bool(true)},
      {name("AutoScales").toStdString(), CPropertyList::Bool(true)},
      {name("ScaleFactor").toStdString(), CPropertyList::Real(1.0)},
      {name("DisplayPageBreaks").toStdString(), CPropertyList::Bool(false)},
      {name("DisplayMode").toStdString(), CPropertyList::Integer(PdfPageLayout::kSinglePageContinuous)},
      {name("DisplaysAsBook").toStdString(), CPropertyList::Bool(false)},
      {name("DisplayBox").toStdString(), CPropertyList::Integer(PdfDisplaySettings::kCropBox)},
  });
  PdfDisplaySettings settings;
  settings.usePhysicalScreenResolution = defaults.boolForKey(name("UsePhysicalScreenResolution"));
  settings.autoScales = defaults.boolForKey(name("AutoScales"));
  const double scale = defaults.doubleForKey(name("ScaleFactor"));
  // Zero, a negative number or NaN falls back to 1.0; other values are brought within the limits,
  // so 25 with a maximum of 10 reads as 10. The minimum must not exceed the maximum.
  settings.visibleScale = scale > 0 ? std::clamp(scale, minimumScale, maximumScale) : 1.0;
  settings.pageBreaks = defaults.boolForKey(name("DisplayPageBreaks"));
  // A stored 7 becomes 3 and -1 becomes 0. PdfViewCommands indexes a table of four entries by this
  // mode, so a value outside 0 to 3 must not get through.
  settings.mode = PdfPageLayout::DisplayMode(std::clamp<int64_t>(defaults.integerForKey(name("DisplayMode")), 0, 3));
  settings.book = defaults.boolForKey(name("DisplaysAsBook"));
  settings.displayBox =
      PdfDisplaySettings::DisplayBox(std::clamp<int64_t>(defaults.integerForKey(name("DisplayBox")), 0, 4));
  return settings;
}

void PdfViewDefaults::write(const PdfDisplaySettings& settings) const {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setBool(name("UsePhysicalScreenResolution"), settings.usePhysicalScreenResolution);
  defaults.setBool(name("AutoScales"), settings.autoScales);
  // Narrowed to float, so a scale such as 1.1 comes back very slightly different, while 1.0 stays
  // exact.
  defaults.setObject(name("ScaleFactor"), CPropertyList::Real(float(settings.visibleScale)));
  defaults.setBool(name("DisplayPageBreaks"), settings.pageBreaks);
  defaults.setInteger(name("DisplayMode"), settings.mode);
  defaults.setBool(name("DisplaysAsBook"), settings.book);
  defaults.setInteger(name("DisplayBox"), settings.displayBox);
}
