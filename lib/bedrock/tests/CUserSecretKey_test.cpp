// The per-user key of secrets at rest: a 0600 key file made at the first need where no
// Secret Service runs, the Secret Service's item where one does (run by
// secret_service_test.sh inside a private session bus), and secrets enciphered under it that
// the pass phrase the programs carry does not open.
#include "bedrock/CUserSecretKey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bedrock/CBase64.h"
#include "bedrock/CCryptoServices.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What `secret-tool` (another program of the session) finds in the Secret Service.
std::string SecretToolLookup() {
  FILE* pipe = ::popen("secret-tool lookup purpose stored-secrets 2>/dev/null", "r");
  if (!pipe) return std::string();
  std::string out;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

bool OpensWith(std::string stored, const std::string& passPhrase) {
  return CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, stored, passPhrase);
}

const std::string kSecrets[] = {"", "horse battery staple 42", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80",
                                std::string(600, 'k')};

}  // namespace

TEST(UserSecretKey, WithoutASecretServiceTheKeyIsAFileOnlyItsUserReads) {
  if (CUserSecretKey::SecretServiceRuns()) GTEST_SKIP() << "a Secret Service runs here";
  const std::string key = CUserSecretKey::Key();
  EXPECT_EQ(CUserSecretKey::KeyPlace(), CUserSecretKey::Place::kKeyFile);
  const std::optional<std::string> bytes = CBase64::Decode(key);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), 32u);

  const std::string path = CUserSecretKey::KeyFilePath();
  EXPECT_EQ(path, std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorval/StoredSecretKey");
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadWhole(path), key + "\n");
  EXPECT_EQ(CUserSecretKey::Key(), key);  // the same key for the life of the process
}

TEST(UserSecretKey, SecretsAtRestOpenWithTheUsersKeyAloneAndEarlierFormsAreKnown) {
  const std::string builtIn = CCryptoServices::StoredSecretPassPhrase();
  for (const std::string& clear : kSecrets) {
    const std::string stored = CCryptoServices::EncipherAtRest(clear);
    bool earlier = true;
    const std::optional<std::string> back = CCryptoServices::DecipherAtRest(stored, &earlier);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == clear);  // compared without printing a secret
    EXPECT_FALSE(earlier);
    EXPECT_FALSE(OpensWith(stored, builtIn)) << "the programs' own pass phrase opens it";
    EXPECT_TRUE(OpensWith(stored, CUserSecretKey::Key()));

    // What earlier builds wrote to files: read, and said to be of the earlier form.
    std::string earlierForm = clear;
    ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, earlierForm));
    const std::optional<std::string> old = CCryptoServices::DecipherAtRest(earlierForm, &earlier);
    ASSERT_TRUE(old.has_value());
    EXPECT_TRUE(*old == clear);
    EXPECT_TRUE(earlier);

    // Under any other key: nothing.
    std::string foreign = clear;
    ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, foreign, "another user's key"));
    EXPECT_FALSE(CCryptoServices::DecipherAtRest(foreign).has_value());
  }
}

// Run by secret_service_test.sh, with gnome-keyring's Secret Service on a private bus.
TEST(UserSecretKeyService, WhereASecretServiceRunsTheKeyIsItsItemAndNoFileIsMade) {
  if (!CUserSecretKey::SecretServiceRuns()) GTEST_SKIP() << "no Secret Service on this bus";
  const std::string key = CUserSecretKey::Key();
  EXPECT_EQ(CUserSecretKey::KeyPlace(), CUserSecretKey::Place::kSecretService);
  struct stat info {};
  EXPECT_NE(::lstat(CUserSecretKey::KeyFilePath().c_str(), &info), 0) << "a key file was made";
  EXPECT_EQ(SecretToolLookup(), key);
  const std::string stored = CCryptoServices::EncipherAtRest("sealing wax 19");
  EXPECT_FALSE(OpensWith(stored, CCryptoServices::StoredSecretPassPhrase()));
  const std::optional<std::string> back = CCryptoServices::DecipherAtRest(stored);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == "sealing wax 19");
}
