/*
 * Launching writes the params file and an empty result file, then starts the program; connecting
 * polls the result file for the port, and the greeting has to come before the first command.
 * Documents then go both ways over one connection, each announced by a header line. Extracted text
 * comes back as the name of a shared-memory block, which must be opened while the helper still
 * holds it. The pid and a flag that it was waited for keep the destructor from killing a process
 * that is already gone.
 */
#include "ExtractorTestClient.h"

#include <gtest/gtest.h>
#include <mxml.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "bedrock/CDataCompressor.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CSharedMemory.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/RawXMLMessage.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace extractortest {

// The first field of that name wins. An absent field and an empty one both give an empty string;
// Has tells them apart.
std::string FileContent::Field(const std::string& name) const {
  for (const auto& [key, value] : fields)
    if (key == name) return value;
  return {};
}

bool FileContent::Has(const std::string& name) const {
  for (const auto& field : fields)
    if (field.first == name) return true;
  return false;
}

// The index path is built from mFolder, so mFolder has to stay declared before it.
ExtractorTestClient::ExtractorTestClient() : mIndexPath(mFolder.Join("Test.qvindex")) {
  mkdir(mIndexPath.c_str(), 0700);
}

ExtractorTestClient::~ExtractorTestClient() {
  mConnection.reset();
  // Once waited for, a process id may be given to another process, so it must not be killed then.
  // The wait is in microseconds, ten seconds here.
  if (mPid > 0 && !mReaped) {
    CProcessServices::GetProcessServices().Kill(mPid);
    CProcessServices::GetProcessServices().WaitForExit(mPid, 10000000);
  }
}

void ExtractorTestClient::Launch(int number, const std::vector<std::string>& environment) {
  mFolder.WriteFile("QuorvalExtractorParams.test",
                    mIndexPath + "\n" + std::to_string(number) + "\n1\n");
  // The file is emptied before the start, so that WaitForResult cannot take the port of an earlier
  // launch for the new one.
  mFolder.WriteFile("QuorvalExtractorResult.test", "");
  CFileSpec program(std::string(QUORVAL_BIN_DIR) + "/QVFileExtractor");
  mPid = CProcessServices::GetProcessServices().Launch(
      program, {ParamsPath(), ResultPath(), std::to_string(number)}, true, environment);
  ASSERT_GT(mPid, 0);
}

std::string ExtractorTestClient::WaitForResult(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::string bytes = testsupport::ReadWholeFile(ResultPath());
    // Any bytes end the wait, so the helper has to make both port bytes appear at once.
    if (!bytes.empty()) return bytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

uint16_t ExtractorTestClient::Port() {
  const std::string bytes = WaitForResult();
  EXPECT_EQ(bytes.size(), 2u);
  uint16_t port = 0;
  if (bytes.size() == 2) std::memcpy(&port, bytes.data(), 2);
  EXPECT_NE(port, 0);
  return port;
}

void ExtractorTestClient::Connect() {
  const uint16_t port = Port();
  mConnection = std::make_unique<CNetConnection>();
  mConnection->Connect("localhost", port, 15);
}

void ExtractorTestClient::StartAndGreet(const std::vector<std::string>& environment) {
  Launch(1, environment);
  Connect();
  Greet();
}

void ExtractorTestClient::SendLine(const std::string& line) { mConnection->Write(line + "\n", 15); }
void ExtractorTestClient::SendRaw(const std::string& bytes) { mConnection->Write(bytes, 15); }

std::optional<std::string> ExtractorTestClient::ReadLine(int timeoutSeconds) {
  std::string line;
  try {
    mConnection->ReadLine(line, timeoutSeconds, CNetConnection::kMaxLine);
  } catch (const HierarchicalException& e) {
    // Level 3 of the network error class is taken as the closed connection; every other error is
    // passed on to the test.
    if (e.FindLevel(NetErrors::kClass, 3)) return std::nullopt;
    throw;
  }
  return line;
}

void ExtractorTestClient::Greet() {
  SendLine("Hello Quorval FileExtractor");
  EXPECT_EQ(ReadLine(15).value_or("<closed>"), "Welcome to Quorval FileExtractor");
  EXPECT_EQ(ReadLine(15).value_or("<closed>"), "1.0");
}

void ExtractorTestClient::Send(mxml_node_t* root) {
  XMLHelper::SendXMLToConnection(*mConnection, 30, 0, mCompressor, root);
}

void ExtractorTestClient::SendExtract(const std::vector<std::string>& paths) {
  Tree root(mxmlNewElement(MXML_NO_PARENT, "ExtractorCommand"));
  for (const std::string& path : paths) {
    mxml_node_t* extract = mxmlNewElement(root.get(), "Extract");
    XMLHelper::AddString(extract, "Path", path);
  }
  Send(root.get());
}

Tree ExtractorTestClient::ReadDocument(int timeoutSeconds) {
  std::optional<std::string> header = ReadLine(timeoutSeconds);
  // The header line is read apart from the body, since the end of the connection is expected here,
  // between documents; an end inside the body is not turned into null.
  if (!header) return nullptr;
  EXPECT_TRUE(XMLHelper::IsXMLStreamHeaderLine(*header)) << *header;
  return XMLHelper::ReceiveXMLFromConnection(*mConnection, timeoutSeconds, *header, mCompressor);
}

bool ExtractorTestClient::ReadRawDocument(std::string& header, std::string& body, int timeoutSeconds) {
  try {
    testsupport::ReadRawXMLMessage(*mConnection, timeoutSeconds, header, body);
  } catch (const HierarchicalException& e) {
    if (e.FindLevel(NetErrors::kClass, 3)) return false;
    throw;
  }
  return true;
}

std::vector<std::string> ExtractorTestClient::ChildNames(mxml_node_t* root) {
  std::vector<std::string> names;
  for (mxml_node_t* c = mxmlGetFirstChild(root); c; c = mxmlGetNextSibling(c))
    if (mxmlGetType(c) == MXML_ELEMENT) names.emplace_back(mxmlGetElement(c));
  return names;
}

FileContent ExtractorTestClient::ReadFileContent(mxml_node_t* element) {
  FileContent result;
  for (mxml_node_t* c = mxmlGetFirstChild(element); c; c = mxmlGetNextSibling(c)) {
    if (mxmlGetType(c) != MXML_ELEMENT) continue;
    result.fieldNames.emplace_back(mxmlGetElement(c));
    result.fields.emplace_back(mxmlGetElement(c), XMLHelper::GetOwnText(c));
  }
  const std::string name = result.Field("ContentSharedMem");
  if (!name.empty()) {
    CSharedMemory block;
    block.OpenExisting(name, true);
    size_t bytes = block.GetSize();
    const std::string announced = result.Field("ContentSharedMemSize");
    // The smaller of block size and announced size is used, so a block larger than its text adds
    // no trailing units, and an announcement that is too large does not lead to a read past the
    // block.
    if (!announced.empty() && std::stoull(announced) < bytes) bytes = std::stoull(announced);
    // The units are copied out, because the mapping ends with this scope.
    result.content.assign(static_cast<const char16_t*>(block.GetAddress()), bytes / 2);
    result.sharedMemoryReadable = true;
  }
  return result;
}

FileContent ExtractorTestClient::ExtractOne(const std::string& path) {
  SendExtract({path});
  Tree result = ReadDocument();
  EXPECT_TRUE(result);
  if (!result) return {};
  EXPECT_STREQ(mxmlGetElement(result.get()), "ExtractorResult");
  EXPECT_EQ(ChildNames(result.get()), std::vector<std::string>{"FileContent"});
  mxml_node_t* element = XMLHelper::GetElement(result.get(), "FileContent");
  return element ? ReadFileContent(element) : FileContent{};
}

void ExtractorTestClient::CloseConnection() { mConnection.reset(); }

bool ExtractorTestClient::IsRunning() {
  return mPid > 0 && !mReaped && CProcessServices::GetProcessServices().IsRunning(mPid);
}

std::optional<int> ExtractorTestClient::WaitForExit(double seconds) {
  int status = 0;
  if (!CProcessServices::GetProcessServices().WaitForExit(mPid, int64_t(seconds * 1e6), &status))
    return std::nullopt;
  // This is set for a process ended by a signal too, although the caller then gets nullopt, just
  // as after a timeout.
  mReaped = true;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace extractortest
