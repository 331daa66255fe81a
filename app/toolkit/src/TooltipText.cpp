/*
 * Builds a tooltip text flagged as HTML instead of plain text.
 */
#include "toolkit/TooltipText.h"

TooltipText TooltipText::rich(const QString& html) {
  TooltipText t;
  t.text = html;
  t.isRich = true;
  return t;
}
