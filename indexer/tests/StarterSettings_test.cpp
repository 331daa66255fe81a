// Starter settings: the default source, the lookups, the login decision; and the watcher of
// the settings file in a real indexer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/IndexerLauncher.h"
#include "tests/support/QuorvalTestClient.h"
#include "tests/support/QuorvalTestService.h"
#include "service/StarterSettings.h"
#include "bedrock/CBasicFileSpec.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CFileSpec.h"
#include "testsupport/TempFolder.h"

using testsupport::IndexerLauncher;
using testsupport::IndexerParams;
using testsupport::QuorvalTestClient;
using testsupport::ReadWholeFile;
using testsupport::TempFolder;
using testsupport::WaitUntil;

namespace {

// The tests work in the user's own application support container, not in a temporary folder, so
// they share this state on disk. The path must match the one StarterSettings derives, which the
// fresh-model test checks against SettingsFolderPath().
std::string QuorvalFolder() {
  return CFileSpec::GetContainerPath(CBasicFileSpec::kUserAppSupport) + "/Quorval";
}
// Mode "w" creates a missing file and truncates an existing one. A path that cannot be opened
// writes nothing and reports nothing, so callers make the folder first.
void WriteAt(const std::string& path, const std::string& text) {
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
}

std::string SettingsFilePath() { return QuorvalFolder() + "/Quorval Starter Settings.qvsstg"; }

// Sources and users for the login table: "Main" (users 1 and 2, anonymous with a password),
// "Shared" (shared, user 1), "Closed" (nothing).
struct Model {
  StarterSettings settings;
  Model() {
    auto& users = settings.Users();
    // ann carries two hashes, and a proof made from either logs in: the "user" case uses
    // "ann-hash", the "previous hash" case "old-ann". The last two fields are the admin flag and
    // the right to administer from afar, so root below is an admin on this machine only.
    users.push_back({1, "ann", "old-ann", "ann-hash", false, false});
    users.push_back({2, "root", "", "root-hash", true, false});
    // Both hashes are empty, and the matching case sends an empty proof. Empty must not count as
    // equal to empty, or this user would log in with nothing.
    users.push_back({3, "empty", "", "", false, false});
    auto& sources = settings.Sources();
    StarterSettings::Source main;
    main.ID = 10;
    main.Path = "/idx/Main.qvindex";
    // The ids are those of ann and "empty". root (2) is not listed, so where root gets into this
    // source it is by the admin flag alone.
    main.UserIDs = {1, 3};
    main.AnonymousLogin = true;
    main.AnonymousPasswordHash = "anon-hash";
    main.Shared = true;
    sources.push_back(main);
    StarterSettings::Source closed;
    closed.ID = 11;
    closed.Path = "/idx/Closed.qvindex";
    // ann is listed here but Shared stays off, which separates the two results: she is logged in,
    // yet not allowed to use the source.
    closed.UserIDs = {1};
    sources.push_back(closed);
  }
};

// The table fills these fields by position, so a new field or another order means editing each
// row. The last three are the expected results; an empty path stands for any source.
struct LoginCase {
  const char* label;
  const char* user;
  const char* hash;       // the stored hash the client proves ("" sends an empty proof)
  const char* challenge;
  const char* clientKey;
  const char* path;
  bool local;
  bool adminRequested;
  bool logged, admin, allowed;
};

class LoginTest : public ::testing::TestWithParam<LoginCase> {};

}  // namespace

TEST_P(LoginTest, Decision) {
  const LoginCase& c = GetParam();
  Model model;
  // The client proves that it knows the stored hash by a digest of the hash and the challenge. An
  // empty hash sends an empty string, not the digest of one.
  const std::string proof =
      *c.hash ? CCryptoServices::LoginDigestHex(c.hash, c.challenge) : std::string();
  // The results start as true, so a decision that leaves one of them unset fails in the cases that
  // expect false.
  bool logged = true, admin = true, allowed = true;
  // "local-key" is the key the client's own key is held against. A match counts only together with
  // local: it then gives all three rights without a user, even for the unshared source, while the
  // same key from afar gives none.
  model.settings.VerifyLoginForSource(c.user, proof, c.challenge, c.clientKey, "local-key",
                                      c.path, c.local, c.adminRequested, logged, admin, allowed);
  EXPECT_EQ(logged, c.logged) << c.label;
  EXPECT_EQ(admin, c.admin) << c.label;
  EXPECT_EQ(allowed, c.allowed) << c.label;
}

// Being logged in and being allowed are decided separately. In "admin from afar" root's proof is
// right, so logged is true, but root may not administer remotely, so admin and allowed are false;
// the same request made locally gives true for all three. A proof over an empty challenge is
// accepted locally and refused from afar.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginTest,
    ::testing::Values(
        LoginCase{"local key", "", "", "", "local-key", "/idx/Closed.qvindex", true, false, true, true, true},
        LoginCase{"local key from afar", "", "", "c1", "local-key", "/idx/Closed.qvindex", false, false, false, false, false},
        LoginCase{"wrong local key", "", "", "c1", "local-kez", "/idx/Closed.qvindex", true, false, false, false, false},
        LoginCase{"user", "ann", "ann-hash", "c1", "", "/idx/Main.qvindex", false, false, true, false, true},
        LoginCase{"previous hash", "ann", "old-ann", "c1", "", "/idx/Main.qvindex", false, false, true, false, true},
        LoginCase{"wrong hash", "ann", "root-hash", "c1", "", "/idx/Main.qvindex", true, false, false, false, false},
        LoginCase{"empty stored hashes", "empty", "", "c1", "", "/idx/Main.qvindex", true, false, false, false, false},
        LoginCase{"source not shared", "ann", "ann-hash", "c1", "", "/idx/Closed.qvindex", true, false, true, false, false},
        LoginCase{"admin not listed", "root", "root-hash", "c1", "", "/idx/Main.qvindex", true, true, true, true, true},
        LoginCase{"admin from afar", "root", "root-hash", "c1", "", "/idx/Main.qvindex", false, true, true, false, false},
        LoginCase{"remote proof without challenge", "ann", "ann-hash", "", "", "/idx/Main.qvindex", false, false, false, false, false},
        LoginCase{"local proof without challenge", "ann", "ann-hash", "", "", "/idx/Main.qvindex", true, false, true, false, true},
        LoginCase{"anonymous", "", "anon-hash", "c1", "", "/idx/Main.qvindex", false, false, true, false, true},
        LoginCase{"anonymous, no anonymous login", "", "anon-hash", "c1", "", "/idx/Closed.qvindex", false, false, false, false, false},
        LoginCase{"anonymous, any source", "", "anon-hash", "c1", "", "", false, false, true, false, true},
        LoginCase{"user, any source", "ann", "ann-hash", "c1", "", "", false, false, true, false, true}));

// This needs a folder without a settings file: sources read from a file keep the default one out.
// The tests that write the file therefore remove it at their end.
TEST(StarterSettingsTest, FreshModelGetsOneDefaultSourceOnce) {
  StarterSettings settings;
  settings.ReadStarterSettings();
  ASSERT_EQ(settings.Sources().size(), 1u);
  const StarterSettings::Source& source = settings.Sources().front();
  EXPECT_EQ(source.Path, QuorvalFolder() + "/Main Index.qvindex");
  EXPECT_EQ(source.ID & 0xFFFF, 1);
  // The id is made of two halves: the model's high 16 bits and a number in the low 16, here 1.
  // High bits of 0x12340000 would give 0x12340001. The unsigned cast compares the bits even when
  // the top one is set.
  EXPECT_EQ(uint32_t(source.ID) & 0xFFFF0000u, settings.SourceIDHighBits());
  EXPECT_EQ(settings.SettingsFolderPath(), QuorvalFolder());
  EXPECT_FALSE(source.Shared || source.AnonymousLogin || source.KeepRunning);
  // A second read must neither add another default source nor move the first, since the reference
  // taken above is still used below.
  settings.ReadStarterSettings();
  EXPECT_EQ(settings.Sources().size(), 1u);
  // The lookups return a pointer to the model's own element, not to a copy, so the addresses are
  // compared.
  EXPECT_EQ(settings.SearchSourceWithID(source.ID), &settings.Sources().front());
  EXPECT_EQ(settings.SearchSourceWithPath(source.Path), &settings.Sources().front());
  EXPECT_FALSE(settings.AllowsRemoteConnectionForSource(source.ID));  // remote stays off
  EXPECT_FALSE(settings.TLS());
}

TEST(StarterSettingsTest, LookupsAndRemotePermission) {
  Model model;
  StarterSettings& s = model.settings;
  EXPECT_TRUE(s.HasAdminUsersDefined());
  EXPECT_TRUE(s.HasUsersDefinedForSource("/idx/Main.qvindex"));
  EXPECT_FALSE(s.HasUsersDefinedForSource("/idx/None.qvindex"));
  EXPECT_TRUE(s.HasAnonymousLoginForSource("/idx/Main.qvindex"));
  EXPECT_FALSE(s.HasAnonymousLoginForSource("/idx/Closed.qvindex"));
  EXPECT_TRUE(s.UserAllowedForSource("ann", "/idx/Main.qvindex"));
  EXPECT_FALSE(s.UserAllowedForSource("ann", "/idx/Closed.qvindex"));  // listed, not shared
  // This lookup goes by the source's list and ignores the admin flag, whereas the login decision
  // lets root into the same source.
  EXPECT_FALSE(s.UserAllowedForSource("root", "/idx/Main.qvindex"));   // not listed
  EXPECT_TRUE(s.AllowsRemoteConnectionForSource(10));                  // shared
  EXPECT_FALSE(s.AllowsRemoteConnectionForSource(11));
  EXPECT_FALSE(s.AllowsRemoteConnectionForSource(99));                 // no such source
  // Users()[1] is root. One admin with this right opens source 11 to remote connections although
  // it is not shared.
  s.Users()[1].RemoteAdmin = true;  // an admin who may administer from afar
  EXPECT_TRUE(s.AllowsRemoteConnectionForSource(11));
}

// A real indexer: the watcher reports a change of the settings file present at start; with
// no file at start nothing is ever reported. The query port answers the greeting.
class WatcherTest : public ::testing::TestWithParam<bool> {};

TEST_P(WatcherTest, ChangeOfTheSettingsFileIsReportedOnlyWhenItExistedAtStart) {
  const bool presentAtStart = GetParam();
  ::unlink(SettingsFilePath().c_str());
  ::mkdir(QuorvalFolder().c_str(), 0700);
  // The file has to exist before the launch, because only a file found at start is watched.
  if (presentAtStart) WriteAt(SettingsFilePath(), "<Settings/>");
  TempFolder index;
  IndexerParams params;
  params.indexPath = index.Join("Watch.qvindex");
  IndexerLauncher launcher;
  ASSERT_TRUE(launcher.Start(params));
  auto results = launcher.WaitForResults(20);
  ASSERT_TRUE(results.has_value());
  ASSERT_NE(results->queryPort, 0);
  {
    // The block ends the client's life, so the check after it sees an indexer whose client has
    // left.
    QuorvalTestClient client;
    EXPECT_TRUE(client.Open(results->queryPort));
  }
  // A local client without admin rights that leaves does not stop the indexer.
  EXPECT_FALSE(launcher.WaitForExit(0.5).has_value());
  const std::string logPath = params.indexPath + "/QuorvalIndexer.log";
  // Without a file at start this write creates it, and even that must go unreported.
  WriteAt(SettingsFilePath(), "<Settings changed=\"1\"/>");
  if (presentAtStart) {
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(logPath).find("kStarterSettingsFileChanged") != std::string::npos; }));
  } else {
    // Give a watcher that should not exist ample time to report.
    WaitUntil([&] { return ReadWholeFile(logPath).find("kStarterSettingsFileChanged") != std::string::npos; }, 1.0);
    // The wait above ends early if the text turns up, so its result is not needed: this check
    // decides.
    EXPECT_EQ(ReadWholeFile(logPath).find("kStarterSettingsFileChanged"), std::string::npos);
  }
  launcher.Terminate();
  // A timeout gives an empty result, which is not equal to 0, so an indexer that hangs fails here
  // as well.
  EXPECT_EQ(launcher.WaitForExit(10), 0);
  // The log is read again after the exit, since the listener's last line is written only on the
  // way down.
  const std::string log = ReadWholeFile(logPath);
  // The line end belongs to the search: without it port 410 would also be found in "4100".
  EXPECT_NE(log.find("query server port = " + std::to_string(results->queryPort) + "\n"), std::string::npos);
  EXPECT_NE(log.find("...client connected\n"), std::string::npos);
  EXPECT_NE(log.find("query listener thread terminated"), std::string::npos);
  ::unlink(SettingsFilePath().c_str());
}

INSTANTIATE_TEST_SUITE_P(File, WatcherTest, ::testing::Values(true, false));

// The starter settings file as the search-center engine writes it: users, sources with their
// permissions, the query ports; a source that leaves the file keeps its place without rights.
TEST(StarterSettingsTest, ReadsTheStarterSettingsFile) {
  ::mkdir(QuorvalFolder().c_str(), 0700);
  const std::string defaultPath = QuorvalFolder() + "/Main Index.qvindex";
  WriteAt(SettingsFilePath(),
          "<QuorvalStarterSettings><Version>1</Version>"
          "<KeepProcessIdentity>true</KeepProcessIdentity>"
          "<FirstQueryPort>4100</FirstQueryPort><LastQueryPort>4110</LastQueryPort>"
          "<User><ID>1</ID><Name>ann</Name><PasswordHash>ann-hash</PasswordHash>"
          "<Admin>false</Admin></User>"
          "<User><ID>2</ID><Name>root</Name><PasswordHash>root-hash</PasswordHash>"
          "<Admin>true</Admin><RemoteAdmin>true</RemoteAdmin></User>"
          "<Source><ID>77</ID><Path>/idx/Shared.qvindex</Path><UserID>1</UserID>"
          "<Shared>true</Shared><SharedVolumeName>Docs</SharedVolumeName>"
          "<KeepRunning>true</KeepRunning></Source>"
          "<Source><Path>/idx/Anon.qvindex</Path><AnonymousLogin>true</AnonymousLogin>"
          "<AnonymousPasswordHash>anon-hash</AnonymousPasswordHash></Source>"
          "</QuorvalStarterSettings>");
  StarterSettings settings;
  settings.ReadStarterSettings();
  EXPECT_TRUE(settings.KeepProcessIdentity());
  EXPECT_EQ(settings.FirstQueryPort(), 4100);
  EXPECT_EQ(settings.LastQueryPort(), 4110);
  ASSERT_EQ(settings.Users().size(), 2u);
  EXPECT_TRUE(settings.HasAdminUsersDefined());
  ASSERT_EQ(settings.Sources().size(), 2u);  // the file's sources: no default one is added
  // This pointer is held across the later reads, which must keep the element at its address.
  StarterSettings::Source* shared = settings.SearchSourceWithID(77);
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->KeepRunning);
  EXPECT_EQ(shared->SharedVolumeName, "Docs");
  EXPECT_TRUE(settings.UserAllowedForSource("ann", "/idx/Shared.qvindex"));
  EXPECT_TRUE(settings.HasAnonymousLoginForSource("/idx/Anon.qvindex"));
  // The file gives this source no ID, so the read has to assign one that is not 0.
  EXPECT_NE(settings.SearchSourceWithPath("/idx/Anon.qvindex")->ID, 0);
  bool logged = false, admin = false;
  settings.AuthenticateUserAndPassword(
      "root", CCryptoServices::LoginDigestHex("root-hash", "challenge"), "challenge", false, logged, admin);
  EXPECT_TRUE(logged);
  EXPECT_TRUE(admin);

  // A damaged file changes nothing; a later good one is read.
  WriteAt(SettingsFilePath(), "<QuorvalStarterSettings><User><Name>x");
  settings.ReadStarterSettings();
  // The text breaks off inside a name. Still having two users shows that the unfinished one
  // neither replaced them nor was added.
  EXPECT_EQ(settings.Users().size(), 2u);
  WriteAt(SettingsFilePath(),
          "<QuorvalStarterSettings><Source><ID>78</ID><Path>/idx/Anon.qvindex</Path></Source>"
          "</QuorvalStarterSettings>");
  settings.ReadStarterSettings();
  // A good file replaces the users as a whole: it names none, so none remain.
  EXPECT_TRUE(settings.Users().empty());
  EXPECT_EQ(settings.SearchSourceWithID(77), shared);  // kept in place, without its rights
  EXPECT_FALSE(shared->Shared);
  EXPECT_FALSE(shared->KeepRunning);
  EXPECT_TRUE(shared->UserIDs.empty());
  EXPECT_FALSE(settings.HasAnonymousLoginForSource("/idx/Anon.qvindex"));
  EXPECT_NE(settings.SearchSourceWithID(78), nullptr);
  // A setting the new file leaves out goes back to 0 and does not keep the earlier 4100.
  EXPECT_EQ(settings.FirstQueryPort(), 0);
  ::unlink(SettingsFilePath().c_str());
}
