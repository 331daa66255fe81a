/*
 * Starts one indexer process and turns its start-up into an Outcome. Run checks the program, takes
 * the index's ID and stored password from the starter settings, writes the params file into a
 * fresh folder and launches the program. It then polls until the results file appears, the process
 * ends, the time runs out or the caller sets `stop`. The decoded exception levels are mapped to
 * one error code. A pid is handed out only for a process that reported no error and is still
 * wanted; otherwise the process is waited for, and killed if it must be, before Run returns.
 */
#include "LocalIndexerLaunch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "AtomicFile.h"
#include "ReasonCodes.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CRandomServices.h"
#include "bedrock/CThread.h"
#include "searchcenter/StarterSettingsFile.h"
#include "toolbelt/ErrorClasses.h"
#include "toolbelt/HierarchicalException.h"

namespace {

// Decodes the indexer's results file: ports, then the levels of its start-up exception.
// False for a file too short or malformed.
bool DecodeResults(const std::string& bytes, uint16_t& queryPort,
                   std::vector<HierarchicalException::Level>& levels) {
  // `at` advances only after a length check has passed, so it never exceeds bytes.size() and the
  // subtractions below cannot wrap around.
  size_t at = 0;
  auto take = [&](void* out, size_t n) {
    if (bytes.size() - at < n) return false;
    std::memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  };
  // The header takes 8 bytes: two ports of 2 and a count of 4, all in this machine's byte order.
  // Each level adds 18 bytes and its name, so one level named "abc" makes a file of 29 bytes. The
  // crawler's port is read only to step over it.
  uint16_t crawlerPort = 0;
  int32_t count = 0;
  if (!take(&crawlerPort, 2) || !take(&queryPort, 2) || !take(&count, 4)) return false;
  // Bounds the loop whatever the bytes hold; a count of 0 is valid and leaves `levels` empty.
  if (count < 0 || count > 64) return false;
  for (int32_t i = 0; i < count; ++i) {
    HierarchicalException::Level level;
    uint16_t length = 0;
    if (!take(&level.classCode, 4) || !take(&level.what, 4) || !take(&level.when, 4) ||
        !take(&level.err, 4) || !take(&length, 2)) {
      return false;
    }
    // Checked by hand because assign would quietly clip a name that runs past the end instead of
    // failing.
    if (bytes.size() - at < length) return false;
    level.name.assign(bytes, at, length);
    at += length;
    levels.push_back(std::move(level));
  }
  // Bytes after the last level are ignored. On a false return `levels` may already hold some
  // entries, so the caller must not use them.
  return true;
}

// The regular-file test is needed because a directory can pass X_OK as well. The error_code
// overload makes a missing path a plain false instead of an exception.
bool IsExecutableFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string LocalIndexerLaunch::ProgramBesideExecutable(const std::string& name) {
  std::error_code error;
  // The link gives the real location of the running program: for /opt/app/bin/main and the name
  // "tool" the result is /opt/app/bin/tool. If it cannot be read, the bare name is returned, which
  // Run then looks up relative to the working directory.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return name;
  return (self.parent_path() / name).string();
}

int32_t LocalIndexerLaunch::EnterInStarterSettings(const std::string& indexPath,
                                                   std::string& indexSecret) {
  const std::string path = StarterSettingsFile::DefaultPath();
  StarterSettingsFile settings;
  try {
    settings.Load(path);
  } catch (const HierarchicalException&) {
    // Kept aside rather than overwritten: the users it may hold are not lost.
    std::error_code error;
    // A failed rename is ignored, and an earlier ".damaged" file is replaced. The fresh object
    // drops whatever the failed load left behind, so that none of it is saved below.
    std::filesystem::rename(path, path + ".damaged", error);
    settings = StarterSettingsFile();
  }
  StarterSettingsFile::Source* existing = settings.FindSourceWithPath(indexPath);
  // A known index leaves the settings file unwritten. For a new one indexSecret keeps the caller's
  // value, which is empty in Run and stands for no password.
  if (existing) {
    indexSecret = existing->encryptionPassword;
    return existing->id;
  }
  const int32_t id = settings.SourceForPath(indexPath).id;
  // Saved before the ID is returned, so the settings on disk hold the index before its indexer
  // starts. An exception from here ends the launch in Run.
  settings.Save(path);
  return id;
}

void LocalIndexerLaunch::WriteParamsFile(const std::string& path, const Plan& plan, int32_t indexID,
                                         const std::string& localLoginKey,
                                         const std::string& indexSecret) {
  // The params file is this machine's: its secrets are under the per-user key. Without that
  // key (a keyring left locked) the indexer still starts: the key of this one launch goes in
  // the form of earlier builds, in the 0600 file the indexer deletes once read.
  std::string key = localLoginKey;
  try {
    key = CCryptoServices::EncipherAtRest(localLoginKey);
  } catch (const HierarchicalException& e) {
    // Only the missing user key has a fallback; other failures go on to Run. The assignment above
    // did not happen when EncipherAtRest threw, so `key` is still the plain copy that the next
    // call transforms in place.
    if (!e.FindLevel(CryptoErrors::kClass, CryptoErrors::kNoUserKey)) throw;
    CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, key);
  }
  // The position of a line is its meaning, so the unused entry is still written as an empty line;
  // leaving it out would move the key and the password up by one.
  const std::string lines[10] = {
      plan.crawlerPath,
      plan.extractorPath,
      std::to_string(plan.extractorCount),
      plan.indexPath,
      plan.rebuild ? "1" : "0",
      "0",  // no update at launch: the local indexer stays up
      std::to_string(indexID),
      "",  // nothing handed on to the crawler
      key,
      indexSecret,  // the index's encryption password as stored: enciphered, or none
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  AtomicFile::Write(path, text);
}

LocalIndexerLaunch::Outcome LocalIndexerLaunch::Run(const Plan& plan, const std::atomic<bool>& stop,
                                                    double resultsTimeout,
                                                    void (*log)(void*, const char*),
                                                    void* logContext) {
  Outcome outcome;
  auto say = [&](const std::string& line) {
    if (log) log(logContext, line.c_str());
  };
  // Tested first, so that a missing program leaves no settings entry and no folder behind.
  if (!IsExecutableFile(plan.indexerPath)) {
    say("local indexer: no program at " + plan.indexerPath);
    outcome.error = kQVErrorCantLaunchProcess;
    return outcome;
  }
  std::string folder;
  try {
    std::string indexSecret;
    const int32_t indexID = EnterInStarterSettings(plan.indexPath, indexSecret);
    char name[48];
    snprintf(name, sizeof name, "/QVLaunch-%016llx",
             (unsigned long long)CRandomServices::GetRandomServices().GetRandomUInt64());
    // Set before the folder is made, and still empty if the settings step throws: the handler
    // below uses that to tell whether there is anything to remove.
    folder = plan.temporaryFolder + name;
    AtomicFile::MakePrivateFolder(folder);
    outcome.localLoginKey = CCryptoServices::GenerateRandomKeyBase64(24);
    WriteParamsFile(folder + "/QVIndexerParams", plan, indexID, outcome.localLoginKey, indexSecret);
  } catch (const HierarchicalException& e) {
    say("local indexer: launch files not written: " + e.LevelLines());
    outcome.error = kQVErrorCantLaunchProcess;
    std::error_code error;
    if (!folder.empty()) std::filesystem::remove_all(folder, error);
    return outcome;
  }
  const std::string paramsPath = folder + "/QVIndexerParams";
  const std::string resultsPath = folder + "/QVIndexerResults";
  CProcessServices& processes = CProcessServices::GetProcessServices();
  const pid_t pid = processes.Launch(CFileSpec(plan.indexerPath), {paramsPath, resultsPath}, true);
  if (pid <= 0) {
    say("local indexer: " + plan.indexerPath + " did not start");
    outcome.error = kQVErrorCantLaunchProcess;
  } else {
    say("local indexer: started, process " + std::to_string(pid));
    // A steady clock keeps the limit right when the wall clock is changed.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(resultsTimeout);
    std::optional<std::string> results;
    // The file is read before the process and the time are tested, so results already there are
    // taken even from a process that has ended, and a timeout of 0 still gets one read. Each
    // further try comes 20 ms later.
    while (!stop) {
      results = AtomicFile::Read(resultsPath, 65536);
      if (results) break;
      if (!processes.IsRunning(pid) || std::chrono::steady_clock::now() > deadline) break;
      CThread::SleepMicroseconds(20000);
    }
    std::vector<HierarchicalException::Level> levels;
    uint16_t port = 0;
    // A stop outranks results that were read; the caller sees no error but a pid of 0.
    if (stop) {
      outcome.error = kQVErrorNone;
    } else if (!results) {
      say("local indexer: no results file");
      outcome.error = kQVErrorIndexerStartFailed;
    } else if (!DecodeResults(*results, port, levels)) {
      say("local indexer: damaged results file");
      outcome.error = kQVErrorIndexerStartFailed;
    } else {
      outcome.error = ReasonCodes::ForStartupLevels(levels);
      outcome.queryPort = port;
      // An indexer without a query port cannot be connected to, so a report free of errors with
      // port 0 still counts as a failed start.
      if (outcome.error == kQVErrorNone && port == 0) outcome.error = kQVErrorIndexerStartFailed;
      for (const auto& level : levels) {
        say("local indexer start-up: class=" + ClassCodeText(level.classCode) +
            " what=" + std::to_string(level.what) + " when=" + std::to_string(level.when) +
            " err=" + std::to_string(level.err) + " name=" + level.name);
      }
    }
    // `stop` is read again here, so one set while the results were being decoded still ends the
    // process and keeps the pid at 0.
    if (stop || outcome.error != kQVErrorNone) {
      // An indexer that failed stops by itself; one we no longer want is asked to.
      if (stop) processes.Terminate(pid);
      // The wait is 3 seconds, then 5 more after a terminate request, so a kill comes after about
      // 8 seconds at the latest.
      if (!processes.WaitForExit(pid, 3000000)) {
        processes.Terminate(pid);
        if (!processes.WaitForExit(pid, 5000000)) {
          processes.Kill(pid);
          processes.WaitForExit(pid, -1);
        }
      }
    } else {
      outcome.pid = pid;
    }
  }
  // The results have been read or given up by now, so the folder goes even while the indexer keeps
  // running. A failed removal does not change the outcome.
  std::error_code error;
  std::filesystem::remove_all(folder, error);  // the params file too, if it was never read
  return outcome;
}
