// Test main: gives the run a private HOME and XDG folders before any test starts, so that
// preferences, logs and temporary items of the code under test never touch the real ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/TempFolder.h"

namespace testsupport {
namespace {
std::string sRoot;
}

const std::string& TestRoot() { return sRoot; }
}  // namespace testsupport

int main(int argc, char** argv) {
  std::string base = std::filesystem::temp_directory_path().string() + "/quorval-test-XXXXXX";
  if (!mkdtemp(base.data())) return 2;
  testsupport::sRoot = base;
  const std::pair<const char*, const char*> folders[] = {
      {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
      {"XDG_CACHE_HOME", "/cache"},   {"XDG_RUNTIME_DIR", "/runtime"}};
  setenv("HOME", base.c_str(), 1);
  for (const auto& [var, sub] : folders) {
    std::string path = base + sub;
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    setenv(var, path.c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  if (!std::getenv("QUORVAL_KEEP_TEST_FILES")) {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
  return rc;
}
