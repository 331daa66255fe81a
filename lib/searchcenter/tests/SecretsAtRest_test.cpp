// Secrets at rest where a Secret Service runs (run by secret_service_test.sh on a private
// bus with gnome-keyring): the index's encryption password that the engine stores is
// enciphered under the key kept in the Secret Service, no key file is made, and the local
// indexer, another program of the same user, opens the index sealed with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>

#include "EngineTestSupport.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CUserSecretKey.h"
#include "searchcenter/EngineErrors.h"
#include "searchcenter/StarterSettingsFile.h"
#include "testsupport/TempFolder.h"

using enginetest::BinPath;
using enginetest::Engine;
using enginetest::SourceEvent;

namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

QVServerSettingsRef LocalServerSettings(Engine& engine) {
  for (const SourceEvent& e : engine.seen)
    if (e.kind == kQVSourceKindServer && e.name == kQVLocalServerName) return engine.Infos(e.source).serverSettings;
  return nullptr;
}

}  // namespace

TEST(SecretService, AnIndexSealedUnderTheServicesKeyOpensInItsIndexer) {
  if (!CUserSecretKey::SecretServiceRuns()) GTEST_SKIP() << "no Secret Service on this bus";
  testsupport::TempFolder folder;
  const std::string indexPath = folder.Join("Sealed.qvindex");
  const std::string password = "sealing wax 19";
  {
    Engine engine(30);
    QVSourceRef index = engine.LaunchLocal(BinPath("QVFileIndexer"), indexPath);
    ASSERT_EQ(engine.launchError, kQVErrorNone);
    QVServerSettingsRef settings = LocalServerSettings(engine);
    ASSERT_NE(settings, nullptr);
    QVGetServerSettings(settings);
    int32_t number = -1;
    for (int32_t i = 0; number < 0; ++i) {
      const char* name = nullptr;
      ASSERT_TRUE(QVServerSettingsGetCollectionNameAndLocation(settings, i, &name, nullptr));
      if (std::string(name) == "Sealed") number = i;
    }
    QVServerSettingsSetEncryptionPassword(settings, number, true, password.c_str());
    QVSaveServerSettings(settings);
    // The rebuild quits the indexer and launches it again, sealing the index.
    QVRebuildIndex(index, 0);
    bool wentDown = false;
    ASSERT_TRUE(engine.WaitFor(
        [&] {
          engine.Drain();
          const QVSourceInfos infos = engine.Infos(index);
          wentDown = wentDown || infos.availability != kQVAvailabilityAvailable;
          return wentDown && infos.availability == kQVAvailabilityAvailable;
        },
        60));
    QVQuitLocalStarterAndIndexers(engine.center);
  }
  // The key is the Secret Service's item, as another program of the session reads it.
  EXPECT_EQ(CUserSecretKey::KeyPlace(), CUserSecretKey::Place::kSecretService);
  EXPECT_EQ(RunCommand("secret-tool lookup purpose stored-secrets"), CUserSecretKey::Key());
  struct stat info {};
  EXPECT_NE(::lstat(CUserSecretKey::KeyFilePath().c_str(), &info), 0) << "a key file was made";
  StarterSettingsFile file;
  ASSERT_TRUE(file.Load(StarterSettingsFile::DefaultPath()));
  StarterSettingsFile::Source* source = file.FindSourceWithPath(indexPath);
  ASSERT_NE(source, nullptr);
  std::string stored = source->encryptionPassword;
  EXPECT_FALSE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, stored));
  const std::optional<std::string> opened = CCryptoServices::DecipherAtRest(stored);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, password);

  // The indexer deciphers the password with the same key: the sealed index opens.
  Engine engine(30);
  engine.LaunchLocal(BinPath("QVFileIndexer"), indexPath);
  EXPECT_EQ(engine.launchError, kQVErrorNone);
  QVQuitLocalStarterAndIndexers(engine.center);
}
