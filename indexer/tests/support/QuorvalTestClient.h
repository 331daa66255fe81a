// QuorvalTestClient: a client of an indexer's query and admin service for tests and
// benchmarks: connects over TCP, sends the greeting, then exchanges XML documents with the
// one stream transport (XMLHelper). A test helper, not a product feature.
//
// Owned by one thread. Trees handed to Send are taken; trees returned by Receive belong to
// the caller (mxmlDelete). Errors are the "NetC" and "XMLh" levels of the transport.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include <mxml.h>
#include "bedrock/CDataCompressor.h"

class CNetConnection;

namespace testsupport {

class QuorvalTestClient {
public:
  QuorvalTestClient();
  ~QuorvalTestClient();
  QuorvalTestClient(const QuorvalTestClient&) = delete;
  QuorvalTestClient& operator=(const QuorvalTestClient&) = delete;

  // Connects to host:port (time-out in seconds). Throws "NetC".
  void Connect(uint16_t port, const std::string& host = "127.0.0.1", int timeoutSeconds = 5);
  // Sends `greeting` and a line feed and reads the two answer lines; returns them joined,
  // each with its line feed ("Welcome to Quorval\n4.2\n"). Throws "NetC".
  std::string Handshake(const std::string& greeting = "Hello Quorval", int timeoutSeconds = 15);
  // Connect and Handshake; true when the answer is the service's.
  bool Open(uint16_t port, const std::string& host = "127.0.0.1");

  // Sends one document (the tree is taken) with the given compression method.
  void Send(mxml_node_t* root, int method = 0);
  // Sends raw bytes (a line that is not a stream header ends the session on the server).
  void SendRaw(const std::string& bytes);
  // Reads the next document; null when none came within the time-out (the connection is then
  // of no further use). The header's compression method goes to *method.
  mxml_node_t* Receive(int timeoutSeconds = 10, int* method = nullptr);
  // The next document exactly as it came: header line and body bytes (no parse). False
  // when the connection ended.
  bool ReadRawDocument(std::string& header, std::string& body, int timeoutSeconds = 10);
  // Bytes on the wire of the last document Receive read (header line and body).
  size_t LastReceivedBytes() const { return mLastReceivedBytes; }
  // Microseconds the last Receive spent after the header line came: reading the rest of the
  // body, decompressing and parsing it (the client's own share of a round trip).
  double LastParseMicros() const { return mLastParseMicros; }
  // True when the server closed the connection within the time-out (no document came).
  bool WaitForClose(int timeoutSeconds = 10);
  // True when the server ends the session within the time-out (each wait for a document),
  // after whatever documents it sends first (a leaving local client's "Quit" is answered).
  bool WaitForEnd(int timeoutSeconds = 10);
  void Close();

  // Document builders. Command("QuorvalAdmin", "GetSettings", {{"Tag","7"}}) gives
  // <QuorvalAdmin><GetSettings><Tag>7</Tag></GetSettings></QuorvalAdmin>; caller owns it.
  static mxml_node_t* Command(const char* root, const char* command,
                              std::initializer_list<std::pair<const char*, std::string>> fields = {});
  // The first element `name` anywhere below `tree` (depth first), or null.
  static mxml_node_t* Find(mxml_node_t* tree, const char* name);
  // The text of Find(tree, name), or "" when missing.
  static std::string Text(mxml_node_t* tree, const char* name);

private:
  std::unique_ptr<CNetConnection> mConnection;
  CDataCompressor mCompressor;
  CDataCompressor mDecompressor;
  size_t mLastReceivedBytes = 0;
  double mLastParseMicros = 0;
};

// A received document, deleted with the object; null when nothing came.
struct ReceivedReply {
  mxml_node_t* tree = nullptr;
  explicit ReceivedReply(mxml_node_t* t) : tree(t) {}
  ReceivedReply(const ReceivedReply&) = delete;
  ReceivedReply& operator=(const ReceivedReply&) = delete;
  ~ReceivedReply() {
    if (tree) mxmlDelete(tree);
  }
  std::string Root() const { return tree ? mxmlGetElement(tree) : ""; }
  std::string Text(const char* name) const { return QuorvalTestClient::Text(tree, name); }
  mxml_node_t* Find(const char* name) const { return QuorvalTestClient::Find(tree, name); }
  // The child elements `name` of the first element `parent`.
  int CountChildren(const char* parent, const char* name) const {
    int n = 0;
    mxml_node_t* found = Find(parent);
    for (mxml_node_t* c = found ? mxmlGetFirstChild(found) : nullptr; c; c = mxmlGetNextSibling(c)) {
      if (mxmlGetType(c) == MXML_ELEMENT && std::string(mxmlGetElement(c)) == name) ++n;
    }
    return n;
  }
};

}  // namespace testsupport
