// Archives through the real QVFileIndexer (with the real crawler and extractor): an update
// with archiving on makes "<name>.qvarchive" and its catalogue line, and the archive restored
// into a new package answers the same searches; "ArchiveIndex" uploads to a loopback HTTP
// server or runs the script, and "AbortArchive" stops the script; an index made with a
// secret keeps no document text on disk; the crawler's old log goes to the trash.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CProcessServices.h"
#include "lexon/Quorval.h"

using testsupport::CountOf;
using testsupport::IndexUpdateRun;
using testsupport::ReadWholeFile;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;
using testsupport::WaitUntil;
namespace fs = std::filesystem;

namespace {

// The searches and checks rest on these texts: quokka, wombat and platypus each stand in one file,
// while "the" stands in all three. Each text is longer than the 30 characters that the secret test
// looks for on disk.
const std::vector<std::pair<std::string, std::string>> kDocs = {
    {"notes.txt", "Field notes about the quokka and other small marsupials of the island.\n"},
    {"garden.txt", "The wombat digs under the garden fence every night without fail.\n"},
    {"report.txt", "A short report on the platypus, written for the river survey team.\n"},
};

// The tests fill this by position, so the order of the fields matters: action, server, user,
// password, script path, port. Action 0 leaves the archive in its folder, 1004 uploads it over
// HTTP and 1100 runs the script.
struct ArchiveSettings {
  int32_t action = 0;
  std::string server, user, password, scriptPath;
  int32_t port = 0;
};

// The temporary folder is declared before the index because members are built in that order and
// the index's path comes from temp. At the end the index is destroyed first, while its folder
// still exists.
class ArchiveIndex {
public:
  ArchiveIndex() : index(temp.Join("Main Index.qvindex")) {
    docs = temp.Join("docs");
    archives = temp.Join("archives");
    fs::create_directories(docs);
    fs::create_directories(archives);
    for (const auto& [name, text] : kDocs) std::ofstream(docs + "/" + name) << text;
    index.WriteLocations({{docs, 0xFFFFFFFF}});
  }
  // Goes through a throwaway Indexer that first reads the Config the constructor had written, so
  // the locations stay and only the archive settings change. Call it before an IndexUpdateRun is
  // started on the package.
  void WriteArchiveSettings(const ArchiveSettings& a) const {
    Indexer writer("/opt/q/QVFileIndexer", {});
    writer.Parts().launch.IndexPath = index.package;
    writer.ReadConfigFile();
    Indexer::IndexSettings& s = writer.Settings();
    // Widens byte by byte, which gives the right UTF-16 only for an ASCII path.
    s.ArchivePath = std::u16string(archives.begin(), archives.end());
    s.ArchiveAfterManualUpdate = true;
    s.ArchiveAction = a.action;
    s.ArchiveActionServer = a.server;
    s.ArchiveActionUsername = a.user;
    s.ArchiveActionPassword = a.password;
    s.ArchiveActionPort = a.port;
    s.ArchiveActionScriptPath = a.scriptPath;
    s.ArchiveActionUploadPath = "";
    writer.WriteConfigFile(false);
  }
  std::string Archive() const { return archives + "/Main Index.qvarchive"; }
  std::string Catalog() const { return ReadWholeFile(archives + "/QVCatalog.txt"); }

  TempFolder temp;
  std::string docs, archives;
  TestIndexPackage index;
};

// The tests pick results by position: 0 is "quokka" and 3 is "the", so new words belong at the
// end.
std::vector<std::string> Words() { return {"quokka", "wombat", "platypus", "the", "island"}; }

// Returns one list of paths per word, in the order of Words(). Comparing two of these results also
// compares the order of the paths within each list.
std::vector<std::vector<std::string>> SearchAll(IndexUpdateRun& run) {
  std::vector<std::vector<std::string>> results;
  for (const std::string& word : Words()) results.push_back(run.Search(word));
  return results;
}

// Gives 0 when the file can't be read by stat, so a missing file fails a comparison with 0600 just
// as wrong permissions do.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Every file below `folder` whose bytes hold `needle`.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& needle) {
  std::vector<std::string> hits;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && ReadWholeFile(entry.path().string()).find(needle) != std::string::npos)
      hits.push_back(entry.path().string());
  }
  return hits;
}

}  // namespace

TEST(ArchiveEndToEnd, AnUpdateArchivesAndTheRestoredArchiveAnswersTheSame) {
  ArchiveIndex a;
  a.WriteArchiveSettings({});
  std::vector<std::vector<std::string>> before;
  {
    // The run lives in a block of its own so that the indexer has stopped before the archive is
    // inspected and restored.
    IndexUpdateRun run(a.index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 60)) << run.Log();
    // The archive is made once the update is done, so it holds what the update found.
    ASSERT_TRUE(WaitUntil([&] { return a.Catalog() == "Main Index.qvarchive\n"; }, 30)) << run.Log();
    before = SearchAll(run);
    EXPECT_EQ(before[0], std::vector<std::string>{a.docs + "/notes.txt"});
    // "the" is in all three documents, so this shows that the whole folder was indexed, not just
    // the first file.
    EXPECT_EQ(before[3].size(), 3u);
    EXPECT_EQ(run.Stop(), 0);
  }
  EXPECT_EQ(ModeOf(a.Archive()), 0600u);
  EXPECT_EQ(ModeOf(a.archives + "/QVCatalog.txt"), 0600u);
  // Three files and their folder.
  EXPECT_EQ(QuorvalArchives::ArchiveDocumentCount(a.Archive().c_str()), 4);

  TestIndexPackage restored(a.temp.Join("Restored.qvindex"));
  // The restore comes before WriteLocations, so the locations are written into the package that
  // the archive has already filled.
  QuorvalArchives::RestoreArchive(a.Archive().c_str(), restored.package.c_str(), "Index");
  // Searches answer inside the indexed folders: the new package gets them as a settings
  // window would give them.
  restored.WriteLocations({{a.docs, 0xFFFFFFFF}});
  IndexUpdateRun run(restored, false);
  ASSERT_TRUE(run.Started());
  ASSERT_EQ(run.StartupLevels(), 0u);
  // The documents are still at their old paths because `a` is alive, so the restored index must
  // give the very same paths as before.
  EXPECT_EQ(SearchAll(run), before);
}

TEST(ArchiveEndToEnd, ArchiveIndexUploadsToAnHttpServer) {
  // A loopback HTTP server taking PUT into its folder.
  TempFolder serverRoot;
  const int serverLog = ::open(serverRoot.Join("server.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  CProcessServices::LaunchStreams streams;
  streams.output = streams.error = serverLog;
  const pid_t server = CProcessServices::GetProcessServices().Launch(
      CFileSpec("/usr/bin/python3"),
      {std::string(QUORVAL_TEST_SUPPORT_DIR) + "/upload_servers.py", "http", serverRoot.Path(),
       serverRoot.Join("port"), "archiver", "up load"},
      true, {}, &streams);
  ::close(serverLog);
  ASSERT_GT(server, 0);
  int port = 0;
  // The server chooses its port and writes it to the file. Until then atoi yields 0 and the wait
  // goes on.
  WaitUntil([&] { return (port = std::atoi(ReadWholeFile(serverRoot.Join("port")).c_str())) > 0; }, 10);
  ASSERT_GT(port, 0);

  ArchiveIndex a;
  // The password is the one the server was launched with. Its text is distinctive enough to be
  // searched for in Config and in the log.
  a.WriteArchiveSettings({1004, "127.0.0.1", "archiver", "up load", "", port});
  // The password is kept enciphered.
  EXPECT_EQ(ReadWholeFile(a.index.package + "/Config").find("up load"), std::string::npos);
  IndexUpdateRun run(a.index);
  ASSERT_TRUE(run.Started());
  // One archiving sends two files, the archive and the catalogue, so the first round gives two
  // successes and the command below brings the total to four.
  ASSERT_TRUE(run.WaitForLog("kArchiveUploaderMessage success", 2, 60)) << run.Log();
  // After the update's own archive, the command archives and uploads again.
  EXPECT_TRUE(run.Admin("ArchiveIndex"));
  ASSERT_TRUE(run.WaitForLog("kArchiveUploaderMessage success", 4, 60)) << run.Log();
  const std::string sent = serverRoot.Join("files/Main Index.qvarchive");
  EXPECT_EQ(QuorvalArchives::ArchiveDocumentCount(sent.c_str()), 4);
  EXPECT_EQ(ReadWholeFile(serverRoot.Join("files/QVCatalog.txt")), "Main Index.qvarchive\n");
  EXPECT_EQ(fs::file_size(a.Archive()), 0u);  // sent: the local copy is emptied
  std::string status;
  run.Status(&status, "ArchiveUploadStatus");
  EXPECT_EQ(status, "2");
  EXPECT_EQ(run.Log().find("up load"), std::string::npos);  // the password is never logged
  EXPECT_EQ(run.Stop(), 0);
  ::kill(-server, SIGKILL);
  // The server was killed just above as a process group; this wait collects its leader so that no
  // zombie is left.
  CProcessServices::GetProcessServices().WaitForExit(server, 5000000);
}

TEST(ArchiveEndToEnd, TheScriptRunsAndAbortArchiveStopsIt) {
  ArchiveIndex a;
  const std::string pidFile = a.temp.Join("script.pid");
  const std::string script = a.temp.Join("upload.sh");
  // The script prints its arguments before it writes its pid, so once the pid file is filled the
  // log line is already out. With exec, sleep takes over the shell's pid, so the pid in the file
  // is that of the process that must be stopped.
  std::ofstream(script) << "#!/bin/sh\necho \"$2 to $4 as $5\"\necho $$ > '" << pidFile
                        << "'\nexec sleep 60\n";
  ::chmod(script.c_str(), 0700);
  ArchiveSettings settings{1100, "backup.example", "me", "pw", script, 0};
  a.WriteArchiveSettings(settings);
  IndexUpdateRun run(a.index);
  ASSERT_TRUE(run.Started());
  // The shell creates the pid file before echo fills it; an empty file reads as 0 and is waited
  // out.
  ASSERT_TRUE(WaitUntil([&] { return std::atol(ReadWholeFile(pidFile).c_str()) > 0; }, 60)) << run.Log();
  const pid_t scriptPid = pid_t(std::atol(ReadWholeFile(pidFile).c_str()));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(run.Admin("AbortArchive"));
  // Signal 0 only asks whether the pid exists. A dead but uncollected child still counts as
  // existing, so this needs the script to be both ended and reaped.
  EXPECT_TRUE(WaitUntil([&] { return ::kill(scriptPid, 0) != 0; }, 5));
  std::printf("[ figures  ] script gone %.3f s after AbortArchive was sent\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
  ASSERT_TRUE(run.WaitForLog("kArchiveUploaderMessage failed", 1, 10)) << run.Log();
  const std::string log = ReadWholeFile(a.index.package + "/UploadScript.log");
  EXPECT_NE(log.find("Main Index.qvarchive to backup.example as me\n"), std::string::npos) << log;
  // The closing line is 71 "<" and a newline, 72 characters, so its last occurrence must start 72
  // before the end: nothing may follow it.
  EXPECT_EQ(log.rfind(std::string(71, '<') + "\n"), log.size() - 72) << log;
  // The catalogue line is there although the upload was aborted.
  EXPECT_EQ(a.Catalog(), "Main Index.qvarchive\n");
}

TEST(ArchiveEndToEnd, WithASecretNoDocumentTextIsOnDisk) {
  ArchiveIndex a;
  a.WriteArchiveSettings({});
  // Set before the run starts, so the index is made with this secret.
  a.index.secret = "the index secret";
  {
    IndexUpdateRun run(a.index);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 60)) << run.Log();
    ASSERT_TRUE(WaitUntil([&] { return !a.Catalog().empty(); }, 30)) << run.Log();
    // The searches prove that the texts really were indexed; without them, finding no text on disk
    // would say nothing.
    EXPECT_EQ(run.Search("quokka"), std::vector<std::string>{a.docs + "/notes.txt"});
    EXPECT_EQ(run.Search("platypus"), std::vector<std::string>{a.docs + "/report.txt"});
    EXPECT_EQ(run.Stop(), 0);
  }
  // Neither the index package nor its archive holds a line of any document.
  for (const auto& [name, text] : kDocs) {
    // For notes.txt this is "Field notes about the quokka a": a stretch of running text, not a
    // single word.
    const std::string part = text.substr(0, 30);
    EXPECT_EQ(FilesHolding(a.index.package, part), std::vector<std::string>{}) << part;
    EXPECT_EQ(FilesHolding(a.archives, part), std::vector<std::string>{}) << part;
  }
  {  // a wrong secret is refused at the open
    // The same package is opened again with another secret. A good start reports 0 here, as in the
    // restore test.
    a.index.secret = "another secret";
    IndexUpdateRun run(a.index, false);
    EXPECT_GT(run.StartupLevels(), 0u);
  }
}

TEST(ArchiveEndToEnd, TheCrawlersOldLogGoesToTheTrash) {
  ArchiveIndex a;
  const std::string oldLog = a.index.package + "/QuorvalCrawler.log";
  // The old log has to be in the package before the indexer starts.
  fs::create_directories(a.index.package);
  std::ofstream(oldLog) << "an old crawler log\n";
  IndexUpdateRun run(a.index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("...Done\n", 1, 60)) << run.Log();
  EXPECT_FALSE(fs::exists(oldLog));
  // The trash follows the freedesktop.org layout, with info/ for the records and files/ for the
  // contents. The test environment must set XDG_DATA_HOME.
  const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
  bool found = false;
  for (const auto& entry : fs::directory_iterator(trash + "/info")) {
    const std::string info = ReadWholeFile(entry.path().string());
    if (info.find("/QuorvalCrawler.log\n") == std::string::npos) continue;
    // Paths in trash records are percent-encoded, so the space in "Main Index" reads %20. Records
    // of other trashed files are skipped.
    if (info.find("Main%20Index.qvindex/QuorvalCrawler.log") == std::string::npos) continue;
    found = true;
    EXPECT_TRUE(std::regex_search(info, std::regex("^\\[Trash Info\\]\nPath=/[^\n]+\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")))
        << info;
    // A record is named after its file plus ".trashinfo", which is 10 characters:
    // "QuorvalCrawler.log.trashinfo" leads to files/QuorvalCrawler.log.
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(ReadWholeFile(trash + "/files/" + name.substr(0, name.size() - 10)), "an old crawler log\n");
  }
  // Without this the test would pass when no record matched, since the checks in the loop would
  // not have run.
  EXPECT_TRUE(found);
}
