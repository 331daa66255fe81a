// QVFakeExtractor: an extractor helper stand-in for the tests that need a helper to
// misbehave. It speaks the helper's side of the protocol: params file, port file, greeting,
// version line, then one "ExtractorResult" per "ExtractorCommand" (a "FileContent" holding
// the "Path" and no text).
//
// Command line as the real helper's: paramsFile resultFile extractorNumber. It never deletes
// the params file (the indexer does). Behaviour from "QVFakeExtractor.conf" in the index
// folder that the params file names, "key=value" lines:
//   start    "serve" (default), "die" (ends 0.3 s after its start without a port),
//            "noport" (never writes its port; waits to be ended)
//   answer   the greeting answer line (default the real one; kept byte for byte)
//   version  the version line (default "1.0")
//   refuse   seconds during which the announced port refuses connections
//   hang     a command whose path contains this text is never answered
//   garbage  a command whose path contains this text is answered by a line that is no
//            document
//   willexit the first result also carries "ExtractorWillExit" with this reason, then the
//            helper ends
// Record: lines appended to "QVFakeExtractor.record" in the same folder: "start <pid>
// <number>", "params <line 1>|<line 2>|<line 3>", "died <µs since 1970>", "command <path> params=<0|1>" (whether the params file
// still existed when the command came).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <mxml.h>

#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"

namespace {

std::map<std::string, std::string> ReadConf(const std::string& path) {
  std::map<std::string, std::string> conf;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t equal = line.find('=');
    if (equal != std::string::npos) conf[line.substr(0, equal)] = line.substr(equal + 1);
  }
  return conf;
}

std::string Value(const std::map<std::string, std::string>& conf, const char* key,
                  const char* fallback) {
  auto found = conf.find(key);
  return found == conf.end() ? fallback : found->second;
}

bool Contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

long long NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::string indexPath, number, keep;
  {
    std::ifstream params(argv[1]);
    std::getline(params, indexPath);
    std::getline(params, number);
    std::getline(params, keep);
  }
  const auto conf = ReadConf(indexPath + "/QVFakeExtractor.conf");
  std::ofstream record(indexPath + "/QVFakeExtractor.record", std::ios::app);
  auto note = [&](const std::string& line) { record << line << std::endl; };
  note("start " + std::to_string(::getpid()) + " " + argv[3]);
  note("params " + indexPath + "|" + number + "|" + keep);

  const std::string start = Value(conf, "start", "serve");
  if (start == "die") {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    note("died " + std::to_string(NowMicroseconds()));
    return 0;
  }
  if (start == "noport") {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  CDataCompressor compressor;
  try {
    CNetConnection listener;
    uint16_t port = listener.Listen(false, 0, 0, 1);
    const double refuse = std::atof(Value(conf, "refuse", "0").c_str());
    if (refuse > 0) listener.Close();  // the port is announced before anybody listens on it
    const std::string temp = std::string(argv[2]) + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary);
      out.write(reinterpret_cast<const char*>(&port), sizeof port);
    }
    std::rename(temp.c_str(), argv[2]);
    if (refuse > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(refuse));
      port = listener.Listen(false, port, port, 1);
    }
    std::unique_ptr<CNetConnection> connection(listener.Accept(60));
    std::string hello;
    connection->ReadLine(hello, 15, CNetConnection::kMaxLine);
    connection->Write(Value(conf, "answer", "Welcome to Quorval FileExtractor") + "\n");
    connection->Write(Value(conf, "version", "1.0") + "\n");
    const std::string willExit = Value(conf, "willexit", "");
    for (;;) {
      std::string header;
      connection->ReadLine(header, 0, CNetConnection::kMaxLine);
      mxml_node_t* command =
          XMLHelper::ReceiveXMLFromConnection(*connection, 10, header, compressor).release();
      std::string path;
      XMLHelper::GetString(XMLHelper::GetElement(command, "Extract"), "Path", path);
      if (command) mxmlDelete(command);
      note("command " + path + " params=" + (::access(argv[1], F_OK) == 0 ? "1" : "0"));
      if (Contains(path, Value(conf, "hang", ""))) {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      if (Contains(path, Value(conf, "garbage", ""))) {
        connection->Write("this is no document\n");
        continue;
      }
      mxml_node_t* result = mxmlNewElement(MXML_NO_PARENT, "ExtractorResult");
      mxml_node_t* content = XMLHelper::AddElement(result, "FileContent");
      XMLHelper::AddString(content, "Path", path);
      XMLHelper::AddInt64(content, "ExtractDuration", 1);
      if (!willExit.empty()) XMLHelper::AddString(result, "ExtractorWillExit", willExit);
      XMLHelper::SendXMLToConnection(*connection, 30, 0, compressor, XMLTree(result));
      if (!willExit.empty()) break;
    }
  } catch (...) {
    // The indexer went away or sent nonsense: the helper's life is over.
  }
  return 0;
}
