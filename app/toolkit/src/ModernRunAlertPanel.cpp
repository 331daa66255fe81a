/*
 * Fills the details format, runs a modal alert and maps its first, second and third buttons to 1,
 * 0 and -1. Other codes pass through unchanged, and a null format gives empty details.
 */
#include "toolkit/ModernRunAlertPanel.h"

#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/TextFormat.h"

int ModernRunAlertPanel(const QString& title, const QString& detailsFormat, const QString& first,
                        const QString& second, const QString& third, const QVariantList& arguments) {
  const QString details = detailsFormat.isNull() ? QString() : TextFormat::fill(detailsFormat, arguments);
  const int code = AlertFixWidth::runModalAlertWithMessage(title, details, first, second, third);
  switch (code) {
    case Alert::FirstButton: return 1;
    case Alert::SecondButton: return 0;
    case Alert::ThirdButton: return -1;
    default: return code;
  }
}
