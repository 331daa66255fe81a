// RawXMLMessage: one stream document read as the bytes on the wire, for tests that compare
// what a program sends byte for byte (WireTranscript).
#pragma once

#include <cstddef>
#include <sstream>
#include <string>

namespace testsupport {

// Reads one stream document as it is on the wire: the header line (without its line end)
// and the body bytes it announces. Connection is a CNetConnection (a template so that this
// header needs no library of its own). Throws the connection's errors.
template <class Connection>
void ReadRawXMLMessage(Connection& connection, int timeoutSeconds, std::string& header,
                       std::string& body) {
  connection.ReadLine(header, timeoutSeconds, Connection::kMaxLine);
  std::istringstream fields(header);
  std::string magic;
  int method = -1;
  size_t bodyLength = 0;
  fields >> magic >> method >> bodyLength;
  body.assign(bodyLength, '\0');
  if (bodyLength) connection.Read(body.data(), bodyLength, timeoutSeconds);
}

}  // namespace testsupport
