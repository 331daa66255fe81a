/*
 * Runs the indexer as a child process and exchanges data with it through temporary files:
 * parameters go in, results come out, and standard error is kept. The constructor reserves the
 * files, Start fills in the parameters and spawns, WaitForResults polls for the results, and
 * WaitForExit reaps the child. These calls share mPid, which is above 0 only between a successful
 * spawn and the reaping.
 */
#include "tests/support/IndexerLauncher.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bedrock/CCryptoServices.h"
#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"

extern char** environ;

namespace testsupport {

namespace {

// An empty value stays empty, so its line in the file is blank instead of holding cipher text.
std::string Enciphered(const std::string& clear) {
  if (clear.empty()) return clear;
  std::string text = clear;
  CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, text);
  return text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

IndexerLauncher::IndexerLauncher() {
  CFileSpec params, results, errors;
  CFile::CreateFileWithUniqueName(CBasicFileSpec::kTemporaryItems, "QVIndexerParams", params);
  CFile::CreateFileWithUniqueName(CBasicFileSpec::kTemporaryItems, "QVIndexerResults", results);
  CFile::CreateFileWithUniqueName(CBasicFileSpec::kTemporaryItems, "QVIndexerStderr", errors);
  mParamsPath = params.GetFullPath();
  mResultsPath = results.GetFullPath();
  mStderrPath = errors.GetFullPath();
  ::unlink(mResultsPath.c_str());  // its appearance is the signal that start-up ended
}

IndexerLauncher::~IndexerLauncher() {
  if (mPid > 0) {
    ::kill(mPid, SIGTERM);
    // A successful wait has already reaped the child. Otherwise SIGKILL, which cannot be caught,
    // lets the blocking waitpid finish without leaving a zombie.
    if (!WaitForExit(5)) {
      ::kill(mPid, SIGKILL);
      ::waitpid(mPid, nullptr, 0);
    }
  }
  ::unlink(mParamsPath.c_str());
  ::unlink(mResultsPath.c_str());
  ::unlink(mStderrPath.c_str());
}

std::string IndexerLauncher::ProgramsDir() {
  // Worked out once per process; an unreadable link or no executable indexer beside this program
  // selects the build folder.
  static const std::string sDir = [] {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && ::access((self.parent_path() / "QVFileIndexer").c_str(), X_OK) == 0)
      return self.parent_path().string();
    return std::string(QUORVAL_BIN_DIR);
  }();
  return sDir;
}

std::string IndexerLauncher::ProgramPath() {
  return ProgramsDir() + "/QVFileIndexer";
}

std::string IndexerLauncher::UnderTestProgramPath() {
  return std::string(QUORVAL_TEST_BIN_DIR) + "/QVFileIndexerUnderTest";
}

bool IndexerLauncher::Start(const IndexerParams& p) {
  const std::string lines[10] = {p.crawlerPath, p.extractorPath,   p.extractorCount,
                                 p.indexPath,   p.rebuild,         p.updateAtLaunch,
                                 p.indexID,     p.crawlerKey,      Enciphered(p.localLoginKey),
                                 Enciphered(p.indexSecret)};
  {
    // The inner scope closes the stream, so the lines are written out before the child starts.
    std::ofstream out(mParamsPath, std::ios::trunc);
    // A smaller lineCount cuts from the end: 8 stops after crawlerKey and omits both enciphered
    // values.
    for (int i = 0; i < p.lineCount && i < 10; ++i) out << lines[i] << "\n";
  }
  return StartWithArguments({mParamsPath, mResultsPath});
}

bool IndexerLauncher::StartWithArguments(const std::vector<std::string>& arguments) {
  const std::string program = mProgram;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without O_CREAT this relies on the file made by the constructor; O_TRUNC drops the output of
  // an earlier start.
  posix_spawn_file_actions_addopen(&actions, 2, mStderrPath.c_str(), O_WRONLY | O_TRUNC, 0600);
  const int rc = posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) mPid = 0;
  return rc == 0;
}

std::optional<ResultFileFormat::Result> IndexerLauncher::WaitForResults(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // The file is decoded once, as soon as it exists, with no retry if decoding fails.
    if (::access(mResultsPath.c_str(), F_OK) == 0) return ResultFileFormat::Decode(ReadFile(mResultsPath));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

void IndexerLauncher::Terminate(int times) {
  // The mPid check matters because kill with pid 0 would signal the caller's whole process group.
  for (int i = 0; i < times && mPid > 0; ++i) ::kill(mPid, SIGTERM);
}

std::optional<int> IndexerLauncher::WaitForExit(double seconds) {
  if (mPid <= 0) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(mPid, &status, WNOHANG);
    if (done == mPid) {
      mPid = 0;
      // Death by a signal is reported as 128 plus its number, so SIGKILL (9) gives 137. With mPid
      // cleared, a second call returns empty.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string IndexerLauncher::StandardError() const { return ReadFile(mStderrPath); }

}  // namespace testsupport
