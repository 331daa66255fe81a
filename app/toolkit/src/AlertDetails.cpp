/*
 * Holds alert text as plain text or HTML, and turns HTML into plain words on request.
 */
#include "toolkit/AlertDetails.h"

#include <QTextDocumentFragment>

AlertDetails AlertDetails::rich(const QString& html) {
  AlertDetails d;
  d.text = html;
  d.isRich = true;
  return d;
}

QString AlertDetails::plainText() const {
  return isRich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}
