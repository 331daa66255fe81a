/*
 * Holds one client's conversation over a single TCP connection. Connect makes the connection and
 * Handshake trades the greeting lines; after that, Send and Receive exchange documents, each
 * direction keeping its own compressor for the client's life. mConnection is null before Connect
 * and after Close, so nothing may be sent or read then. Failures surface differently by method:
 * Receive turns transport exceptions into null, while Send lets them through.
 */
#include "tests/support/QuorvalTestClient.h"

#include <chrono>
#include <cstdlib>

#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/RawXMLMessage.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace testsupport {

QuorvalTestClient::QuorvalTestClient() = default;

QuorvalTestClient::~QuorvalTestClient() {
  Close();
}

void QuorvalTestClient::Connect(uint16_t port, const std::string& host, int timeoutSeconds) {
  mConnection = std::make_unique<CNetConnection>();
  mConnection->Connect(host, port, timeoutSeconds);
}

std::string QuorvalTestClient::Handshake(const std::string& greeting, int timeoutSeconds) {
  mConnection->Write(greeting + "\n", timeoutSeconds);
  std::string answer;
  std::string version;
  mConnection->ReadLine(answer, timeoutSeconds);
  mConnection->ReadLine(version, timeoutSeconds);
  return answer + "\n" + version + "\n";
}

bool QuorvalTestClient::Open(uint16_t port, const std::string& host) {
  try {
    Connect(port, host);
    return Handshake() == "Welcome to Quorval\n4.2\n";
  } catch (...) {
    // The connection object stays in place after a failure, until Close or the next Connect
    // replaces it.
    return false;
  }
}

void QuorvalTestClient::Send(mxml_node_t* root, int method) {
  XMLHelper::SendXMLToConnection(*mConnection, 10, method, mCompressor, XMLTree(root));
}

void QuorvalTestClient::SendRaw(const std::string& bytes) { mConnection->Write(bytes, 10); }

mxml_node_t* QuorvalTestClient::Receive(int timeoutSeconds, int* method) {
  try {
    std::string line;
    mConnection->ReadLine(line, timeoutSeconds);
    if (!XMLHelper::IsXMLStreamHeaderLine(line)) return nullptr;
    // "QVXML/1 <method> <bodyLength> <xmlLength>…", already checked by the line test.
    const char* p = line.c_str() + line.find(' ') + 1;
    // For "QVXML/1 1 120 300", p stands at "1 120 300"; strtol reads 1 and leaves end at " 120
    // 300", where strtoull skips the space and reads 120.
    char* end = nullptr;
    const int announced = int(std::strtol(p, &end, 10));
    const size_t bodyLength = size_t(std::strtoull(end, nullptr, 10));
    if (method) *method = announced;
    // ReadLine drops the line feed, hence the 1: a 17-character header with a 120-byte body counts
    // 138. This and *method are set before the body is read, so they change even when the body
    // then fails and null is returned.
    mLastReceivedBytes = line.size() + 1 + bodyLength;
    const auto start = std::chrono::steady_clock::now();
    mxml_node_t* tree = XMLHelper::ReceiveXMLFromConnection(*mConnection, timeoutSeconds, line, mDecompressor).release();
    mLastParseMicros = std::chrono::duration<double, std::micro>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    return tree;
  } catch (const HierarchicalException&) {
    return nullptr;
  }
}

bool QuorvalTestClient::ReadRawDocument(std::string& header, std::string& body, int timeoutSeconds) {
  try {
    testsupport::ReadRawXMLMessage(*mConnection, timeoutSeconds, header, body);
  } catch (const HierarchicalException& e) {
    // Only this level means an ended connection; others, time-outs included, go on to the caller,
    // which WaitForEnd relies on to return false.
    if (e.FindLevel(NetErrors::kClass, 3)) return false;
    throw;
  }
  return true;
}

bool QuorvalTestClient::WaitForClose(int timeoutSeconds) {
  try {
    std::string line;
    mConnection->ReadLine(line, timeoutSeconds);
    return false;
  } catch (const HierarchicalException& e) {
    return e.FindLevel(NetErrors::kClass, 3) || e.FindLevel(NetErrors::kClass, 7);
  }
}

bool QuorvalTestClient::WaitForEnd(int timeoutSeconds) {
  try {
    std::string header, body;
    // Each document starts the time-out afresh, so the whole wait can last longer than
    // timeoutSeconds.
    while (ReadRawDocument(header, body, timeoutSeconds)) {
    }
    return true;
  } catch (const HierarchicalException&) {
    return false;  // a time-out: the session goes on
  }
}

void QuorvalTestClient::Close() {
  if (mConnection) mConnection->Close();
  // Makes a second Close harmless, as when the destructor follows an explicit one.
  mConnection.reset();
}

mxml_node_t* QuorvalTestClient::Command(
    const char* root, const char* command,
    std::initializer_list<std::pair<const char*, std::string>> fields) {
  mxml_node_t* top = mxmlNewElement(MXML_NO_PARENT, root);
  if (command) {
    mxml_node_t* element = XMLHelper::AddElement(top, command);
    for (const auto& [name, value] : fields) XMLHelper::AddString(element, name, value);
  }
  return top;
}

mxml_node_t* QuorvalTestClient::Find(mxml_node_t* tree, const char* name) {
  if (!tree) return nullptr;
  // The search starts below `tree`, so the node passed in is never itself a match.
  return mxmlFindElement(tree, tree, name, nullptr, nullptr, MXML_DESCEND);
}

std::string QuorvalTestClient::Text(mxml_node_t* tree, const char* name) {
  mxml_node_t* found = Find(tree, name);
  return found ? XMLHelper::GetOwnText(found) : std::string();
}

}  // namespace testsupport
