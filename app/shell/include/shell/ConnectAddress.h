// ConnectAddress: the host and port typed into the connect-to-server dialog.
// "[host]:port" and "[host]" (IPv6 literals), "host:port" (exactly one colon), else the whole
// text as host. A missing or zero port is the default server port (50000).
#pragma once

#include <QString>
#include <cstdint>

struct ConnectAddress {
  QString host;
  uint16_t port = 0;

  static ConnectAddress parse(const QString& text);
};
