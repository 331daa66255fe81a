// ExtractorTestClient: plays an indexer's extractor thread for the real QVFileExtractor
// program: writes the three-line params file and an empty result file in a private folder,
// starts the helper, reads its two-byte port, connects over loopback, greets, sends
// "ExtractorCommand" documents and reads the "ExtractorResult" documents. Owned by one test;
// not thread-safe. The destructor kills a helper that is still running.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bedrock/CDataCompressor.h"
#include "quorvalopen/XMLTree.h"
#include "testsupport/TempFolder.h"

class CNetConnection;

namespace extractortest {

using Tree = XMLTree;

// One "FileContent" as read back: its field names in order, their texts, and the content
// read from the shared-memory block it names.
struct FileContent {
  std::vector<std::string> fieldNames;
  std::string Field(const std::string& name) const;
  bool Has(const std::string& name) const;
  std::vector<std::pair<std::string, std::string>> fields;
  std::u16string content;
  bool sharedMemoryReadable = false;
};

class ExtractorTestClient {
public:
  ExtractorTestClient();
  ~ExtractorTestClient();
  ExtractorTestClient(const ExtractorTestClient&) = delete;
  ExtractorTestClient& operator=(const ExtractorTestClient&) = delete;

  const testsupport::TempFolder& Folder() const { return mFolder; }
  const std::string& IndexPath() const { return mIndexPath; }
  std::string ParamsPath() const { return mFolder.Join("QuorvalExtractorParams.test"); }
  std::string ResultPath() const { return mFolder.Join("QuorvalExtractorResult.test"); }

  // Writes the params file (index path, number, keep flag) and the empty result file, and
  // starts the helper with `environment` entries added.
  void Launch(int number = 1, const std::vector<std::string>& environment = {});
  // Waits for the result file to be non-empty; its bytes (empty after `seconds`).
  std::string WaitForResult(double seconds = 20);
  uint16_t Port();
  // Launch, connect, greet.
  void StartAndGreet(const std::vector<std::string>& environment = {});
  void Connect();
  void SendLine(const std::string& line);
  void SendRaw(const std::string& bytes);
  // One line; nullopt when the helper closed the connection.
  std::optional<std::string> ReadLine(int timeoutSeconds);
  void Greet();
  // Sends one "ExtractorCommand" with one "Extract" per path.
  void SendExtract(const std::vector<std::string>& paths);
  void Send(mxml_node_t* root);
  // The next document (root element); null when the connection ended.
  Tree ReadDocument(int timeoutSeconds = 60);
  // The next document exactly as it came: header line and body bytes (no parse). False
  // when the connection ended.
  bool ReadRawDocument(std::string& header, std::string& body, int timeoutSeconds = 60);
  // Names of the element children of `root`.
  static std::vector<std::string> ChildNames(mxml_node_t* root);
  // Reads a "FileContent" element and its shared-memory content.
  static FileContent ReadFileContent(mxml_node_t* fileContent);
  // Extracts one file: sends the command, reads the result, returns its one "FileContent".
  FileContent ExtractOne(const std::string& path);

  void CloseConnection();
  pid_t Pid() const { return mPid; }
  // Waits for the helper to end; its exit status, or nullopt when it runs on / was killed.
  std::optional<int> WaitForExit(double seconds = 20);
  bool IsRunning();

private:
  testsupport::TempFolder mFolder;
  std::string mIndexPath;
  pid_t mPid = 0;
  bool mReaped = false;
  std::unique_ptr<CNetConnection> mConnection;
  CDataCompressor mCompressor;
};

}  // namespace extractortest
