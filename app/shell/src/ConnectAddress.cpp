/*
 * Splits a typed server address into host and port, using the default port when none usable is
 * given.
 */
#include "shell/ConnectAddress.h"

#include "searchcenter/QVTypes.h"

namespace {
// Text that is not a number, or is above 65535, gives 0, which parse() takes as "no port".
uint16_t PortOf(const QString& text) {
  bool ok = false;
  const uint port = text.trimmed().toUInt(&ok);
  return ok && port <= 65535 ? uint16_t(port) : 0;
}
}  // namespace

ConnectAddress ConnectAddress::parse(const QString& input) {
  const QString text = input.trimmed();
  ConnectAddress address;
  const qsizetype open = text.indexOf('[');
  const qsizetype close = text.indexOf(']');
  if (open >= 0 && close > open) {
    address.host = text.mid(open + 1, close - open - 1);
    const qsizetype colon = text.lastIndexOf(':');
    if (colon > close) address.port = PortOf(text.mid(colon + 1));
  } else if (text.count(':') == 1) {
    const qsizetype colon = text.indexOf(':');
    address.host = text.left(colon);
    address.port = PortOf(text.mid(colon + 1));
  } else {
    address.host = text;
  }
  if (address.port == 0) address.port = kQVDefaultServerPort;
  return address;
}
