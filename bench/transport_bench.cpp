// Throughput of the XML stream transport over loopback, per compression method: many small
// documents (one crawler result each) and a few large ones (a long result list).
//   transport_bench [smallCount] [largeCount]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bedrock/CDataCompressionServices.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"

namespace {

// Passing nullptr as the parent makes the root; each result then hangs one FileReference under it.
// The caller owns the returned tree.
mxml_node_t* Results(int count) {
  mxml_node_t* root = XMLHelper::AddElement(nullptr, "CrawlerResult");
  for (int i = 0; i < count; ++i) {
    mxml_node_t* ref = XMLHelper::AddElement(root, "FileReference");
    XMLHelper::AddString(ref, "Path", "/home/user/Documents/Projects/report " +
                                          std::to_string(i) + ".pdf");
    XMLHelper::AddDateTime(ref, "ModifDate", 1700000000 + i);
    XMLHelper::AddDateTime(ref, "AttribDate", 1700000000 + i);
    XMLHelper::AddDateTime(ref, "CreationDate", 1600000000 + i);
    // Widening i before the multiplication keeps the product out of int range limits: 9999 gives
    // 79182081, but from 271182 on a 32-bit int would overflow.
    XMLHelper::AddInt64(ref, "Size", int64_t(i) * 7919);
    XMLHelper::AddInt(ref, "ItemType", 3);
  }
  return root;
}

// Returns the seconds taken to move all documents. Both sizes are for one document and come from a
// separate serialization before the clock starts, not from counting bytes on the socket.
double Run(int method, int documents, int resultsPerDocument, size_t* wireBytes,
           size_t* xmlBytes) {
  CNetConnection listener, client;
  // Listening comes first because the client needs the port it returns. Connect can finish before
  // Accept on this same thread, since the kernel completes the handshake for a listening socket.
  uint16_t port = listener.Listen(false, 0, 0, 1);
  client.Connect("127.0.0.1", port, 5);
  std::unique_ptr<CNetConnection> server(listener.Accept(5));
  XMLTree sample(Results(resultsPerDocument));
  *xmlBytes = XMLHelper::SaveXMLText(sample.get(), false).size();
  *wireBytes = CDataCompressionServices::Compress(method, XMLHelper::SaveXMLText(sample.get(), false)).size();

  auto start = std::chrono::steady_clock::now();
  // Receiving has its own thread: on a single one, a large send could block once the socket
  // buffers fill, with nobody reading.
  std::thread receiver([&] {
    CDataCompressor slot;
    std::string line;
    for (int i = 0; i < documents; ++i) {
      server->ReadLine(line, 10);
      XMLHelper::ReceiveXMLFromConnection(*server, 10, line, slot);  // the tree goes at once
    }
  });
  CDataCompressor slot;
  for (int i = 0; i < documents; ++i) {
    // The same tree goes out every round, so building it stays outside the timed span.
    mxml_node_t* tree = sample.get();
    XMLHelper::SendXMLToConnection(client, 60, method, slot, tree);
  }
  // Joining before reading the clock counts the last document's reception, and keeps server alive
  // while the thread uses it.
  receiver.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int smallCount = argc > 1 ? std::atoi(argv[1]) : 20000;
  int largeCount = argc > 2 ? std::atoi(argv[2]) : 20;
  std::printf("%-6s %-28s %10s %10s %12s %10s\n", "method", "case", "docs/s", "XML MB/s",
              "bytes/doc", "ratio");
  for (int method = 0; method <= 3; ++method) {
    struct Case {
      const char* name;
      int documents, results;
    } cases[] = {{"small (1 result)", smallCount, 1}, {"large (10000 results)", largeCount, 10000}};
    for (const Case& c : cases) {
      size_t wire = 0, xml = 0;
      double seconds = Run(method, c.documents, c.results, &wire, &xml);
      // XML MB/s counts uncompressed text: 500 bytes times 20000 documents in 2 s prints 5.0. A
      // ratio above 1 means compression shrank the document.
      std::printf("%-6s %-28s %10.0f %10.1f %12zu %10.2f\n",
                  CDataCompressionServices::MethodName(method), c.name, c.documents / seconds,
                  double(xml) * c.documents / seconds / 1e6, wire, double(xml) / double(wire));
    }
  }
  return 0;
}
