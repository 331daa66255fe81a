// Secrets in an index's "Config" against a real QVFileIndexer: the archive password that an
// earlier build wrote under the pass phrase the programs carry is read, and the indexer's next
// save of "Config" holds it under the user's own key only; clients still get it in the form
// they can open on any machine. Without the user's key (a damaged key file) the indexer still
// runs and keeps the password.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "bedrock/CCryptoServices.h"
#include "bedrock/CUserSecretKey.h"
#include "quorvalopen/XMLHelper.h"
#include "tests/support/IndexUpdateRun.h"

using testsupport::IndexUpdateRun;
using testsupport::QuorvalTestClient;
using testsupport::ReadWholeFile;
using testsupport::ReplyTree;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;

namespace {

constexpr char kPasswordElement[] = "ArchiveActionPasswordAES256";
const std::string kPassword = "archive pass \xC3\xA9t\xC3\xA9 42";

// The text of the first password element of an XML text; nothing when there is none.
std::optional<std::string> StoredPassword(const std::string& xml) {
  const std::string open = std::string("<") + kPasswordElement + ">";
  const size_t start = xml.find(open);
  if (start == std::string::npos) return std::nullopt;
  const size_t from = start + open.size();
  return xml.substr(from, xml.find('<', from) - from);
}

// Replaces the stored password of "Config" with `stored`.
void ReplaceStoredPassword(const std::string& configPath, const std::string& stored) {
  std::string xml = ReadWholeFile(configPath);
  const std::string open = std::string("<") + kPasswordElement + ">";
  const size_t from = xml.find(open) + open.size();
  xml.replace(from, xml.find('<', from) - from, stored);
  FILE* out = std::fopen(configPath.c_str(), "w");
  std::fwrite(xml.data(), 1, xml.size(), out);
  std::fclose(out);
}

bool OpensWith(std::string stored, const std::string& passPhrase) {
  return CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, stored, passPhrase);
}

// A package whose "Config" holds the password as the previous build wrote it.
struct EarlierPackage {
  TempFolder folder;
  TestIndexPackage index{folder.Join("Secrets.qvindex")};
  std::string docs = folder.Join("docs");
  std::string config = index.package + "/Config";
  std::string earlier = kPassword;

  EarlierPackage() {
    ::mkdir(docs.c_str(), 0755);
    folder.WriteFile("docs/a.txt", "plain words\n");
    index.WriteLocations({{docs, 0xFFFFFFFF}});
    EXPECT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, earlier));
    Indexer writer("/opt/q/QVFileIndexer", {});
    writer.Parts().launch.IndexPath = index.package;
    writer.ReadConfigFile();
    writer.Settings().ArchiveActionPassword = "placeholder";
    writer.WriteConfigFile(false);
    ReplaceStoredPassword(config, earlier);
  }
};

}  // namespace

TEST(StoredSecretsAtRest, AnEarlierConfigIsReadAndItsNextSaveHoldsTheSecretUnderTheUsersKeyOnly) {
  EarlierPackage package;
  TestIndexPackage& index = package.index;
  const std::string& config = package.config;
  const std::string& earlier = package.earlier;
  ASSERT_TRUE(OpensWith(*StoredPassword(ReadWholeFile(config)), CCryptoServices::StoredSecretPassPhrase()));

  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 120)) << run.Log();
  // A client (which may run on another machine) gets the form of the shared pass phrase.
  ReplyTree reply(run.Ask(QuorvalTestClient::Command("QuorvalAdmin", "GetSettings", {{"Tag", "4"}}),
                          "IndexSettings"));
  ASSERT_NE(reply.tree, nullptr);
  const std::optional<std::string> sent = StoredPassword(XMLHelper::SaveXMLText(reply.tree, false));
  ASSERT_TRUE(sent.has_value());
  std::string opened = *sent;
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, opened));
  EXPECT_TRUE(opened == kPassword);  // compared without printing a secret
  EXPECT_EQ(run.Stop(), 0);

  // The saved "Config": the same password, which only the user's key opens.
  const std::optional<std::string> saved = StoredPassword(ReadWholeFile(config));
  ASSERT_TRUE(saved.has_value());
  EXPECT_NE(*saved, earlier);
  EXPECT_FALSE(OpensWith(*saved, CCryptoServices::StoredSecretPassPhrase()))
      << "the pass phrase the programs carry opens the saved secret";
  bool earlierForm = true;
  const std::optional<std::string> clear = CCryptoServices::DecipherAtRest(*saved, &earlierForm);
  ASSERT_TRUE(clear.has_value());
  EXPECT_TRUE(*clear == kPassword);
  EXPECT_FALSE(earlierForm);
  EXPECT_EQ(ReadWholeFile(config).find(kPassword), std::string::npos);
  // The indexer and this test (one user, no Secret Service here) share the key file.
  struct stat info {};
  ASSERT_EQ(::stat(CUserSecretKey::KeyFilePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(StoredSecretsAtRest, WithoutTheUsersKeyTheIndexerRunsAndKeepsThePassword) {
  EarlierPackage package;
  // A key file that holds no key: the indexer cannot have the user's key.
  const std::string keyFile = CUserSecretKey::KeyFilePath();
  ::mkdir(keyFile.substr(0, keyFile.rfind('/')).c_str(), 0700);
  FILE* damaged = std::fopen(keyFile.c_str(), "w");
  std::fputs("not a key\n", damaged);
  std::fclose(damaged);

  const std::string before = ReadWholeFile(package.config);
  IndexUpdateRun run(package.index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 120)) << run.Log();
  EXPECT_EQ(run.Search("plain"), std::vector<std::string>{package.docs + "/a.txt"});
  EXPECT_EQ(run.Stop(), 0);
  // "Config" was written again (with the update's dates) and still holds the password, in
  // the earlier form.
  const std::string after = ReadWholeFile(package.config);
  EXPECT_NE(after, before) << "Config was not written";
  EXPECT_EQ(run.Log().find("WriteConfigFile"), std::string::npos) << run.Log();
  const std::optional<std::string> saved = StoredPassword(after);
  ASSERT_TRUE(saved.has_value());
  std::string opened = *saved;
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, opened));
  EXPECT_TRUE(opened == kPassword);
  ::unlink(keyFile.c_str());  // the other tests of this run make their own
}
