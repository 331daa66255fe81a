// AlertDetails: the details text of an alert, plain or rich (HTML, shown in a read-only
// text view). A value type; plain text converts to it implicitly.
#pragma once

#include <QString>

struct AlertDetails {
  AlertDetails() = default;
  AlertDetails(const QString& plain) : text(plain) {}  // NOLINT: plain text converts
  AlertDetails(const char* plain) : text(QString::fromUtf8(plain)) {}  // NOLINT
  static AlertDetails rich(const QString& html);
  // The text without markup (the plain text itself for plain details).
  QString plainText() const;

  QString text;
  bool isRich = false;
};
