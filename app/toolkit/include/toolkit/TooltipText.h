// TooltipText: the text of a tooltip, plain or rich (HTML). A value type; plain text
// converts to it implicitly.
#pragma once

#include <QString>

struct TooltipText {
  TooltipText() = default;
  TooltipText(const QString& plain) : text(plain) {}  // NOLINT: plain text converts
  TooltipText(const char* plain) : text(QString::fromUtf8(plain)) {}  // NOLINT
  static TooltipText rich(const QString& html);

  QString text;
  bool isRich = false;
};
