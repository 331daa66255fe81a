// QVFakeCrawler: a crawler stand-in for the tests that need a crawler to misbehave. It speaks
// only the start of the crawler's protocol (params file, port file, greeting, version line).
//
// Command line as the real crawler's: paramsFile resultsFile. Behaviour from the environment:
//   QV_FAKE_CRAWLER_MODE    "serve" (default), "exit" (ends after 0.5 s without a port),
//                           "noport" (never writes its port; waits to be terminated)
//   QV_FAKE_CRAWLER_ANSWER  the greeting answer line (default the real one)
//   QV_FAKE_CRAWLER_VERSION the version line (default "1.1")
//   QV_FAKE_CRAWLER_RECORD  a path stem: "<stem>.params" gets a copy of the params file,
//                           "<stem>.facts" the pid, the modes of both files and the results
//                           path, "<stem>.greeting" the exact bytes received up to the line
//                           feed, "<stem>.died" the time of an "exit" death (µs since 1970).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "bedrock/CNetConnection.h"

namespace {

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

std::string Mode(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%o", unsigned(info.st_mode & 0777));
  return text;
}

long long NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = Env("QV_FAKE_CRAWLER_MODE", "serve");
  const std::string record = Env("QV_FAKE_CRAWLER_RECORD", "");
  if (!record.empty()) {
    std::ifstream params(argv[1], std::ios::binary);
    std::ofstream(record + ".params", std::ios::binary)
        << std::string(std::istreambuf_iterator<char>(params), {});
    std::ofstream(record + ".facts") << "pid=" << ::getpid() << "\nparams=" << Mode(argv[1])
                                     << "\nresults=" << Mode(argv[2]) << "\nresultsPath="
                                     << argv[2] << "\n";
  }
  ::unlink(argv[1]);
  if (mode == "exit") {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!record.empty()) std::ofstream(record + ".died") << NowMicroseconds();
    return 0;
  }
  if (mode == "noport") {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  try {
    CNetConnection listener;
    const uint16_t port = listener.Listen(false, 0, 0, 1);
    const std::string temp = std::string(argv[2]) + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary);
      out.write(reinterpret_cast<const char*>(&port), sizeof port);
    }
    std::rename(temp.c_str(), argv[2]);
    std::unique_ptr<CNetConnection> peer(listener.Accept(30));
    std::string received;
    char c = 0;
    while (received.size() < 256) {
      peer->Read(&c, 1, 10);
      received += c;
      if (c == '\n') break;
    }
    if (!record.empty()) std::ofstream(record + ".greeting", std::ios::binary) << received;
    const std::string answer = Env("QV_FAKE_CRAWLER_ANSWER", "Welcome to Quorval FileCrawler") +
                               "\n" + Env("QV_FAKE_CRAWLER_VERSION", "1.1") + "\n";
    peer->Write(answer);
    std::string line;
    for (;;) peer->ReadLine(line, 0);  // until the indexer closes the connection
  } catch (...) {
  }
  return 0;
}
