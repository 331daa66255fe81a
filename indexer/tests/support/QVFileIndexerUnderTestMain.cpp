// QVFileIndexerUnderTest: the indexer program with an environment a test controls, for the
// states a test machine cannot reach safely (a full disk). Built for the tests only; the
// QVFileIndexer users run asks the machine itself.
//
// QUORVAL_TEST_FREE_SPACE_FILE names a file that holds the free bytes the index volume
// reports (a decimal number), read at every check; a missing or unreadable file leaves the
// real answer. Everything else is the machine's.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/IndexerEnv.h"
#include "main/IndexerProgram.h"

namespace {

class FreeSpaceFromFileEnv : public IndexerEnv {
public:
  explicit FreeSpaceFromFileEnv(std::string path) : mPath(std::move(path)) {}

  uint64_t FreeBytes(const std::string& volume) override {
    if (FILE* file = std::fopen(mPath.c_str(), "re")) {
      unsigned long long value = 0;
      const bool read = std::fscanf(file, "%llu", &value) == 1;
      std::fclose(file);
      if (read) return value;
    }
    return IndexerEnv::FreeBytes(volume);
  }

private:
  std::string mPath;
};

}  // namespace

int main(int argc, char** argv) {
  const char* path = std::getenv("QUORVAL_TEST_FREE_SPACE_FILE");
  static FreeSpaceFromFileEnv env(path ? path : "");
  return indexerProgramMain(argc, argv, env);
}
