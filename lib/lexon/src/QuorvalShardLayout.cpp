// QuorvalShardLayout: the stub folder of a sharded index.
#include "QuorvalShardLayout.h"

#include "QuorvalInternal.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace quorval_internal {

namespace {

// Reads and writes the folder that joins several glass databases into one index. ShardPaths turns
// such a folder into an ordered list of database paths; Create makes the empty databases and then
// calls WriteStub to name them. The order of the lines in the list is the shard order, on which
// the mapping of document IDs rests.
constexpr const char* kStubFile = "XAPIANDB";
constexpr const char* kGlassMarker = "iamglass";

}  // namespace

std::vector<std::string> ShardLayout::ShardPaths(const std::string& folder) {
  std::error_code ec;
  if (fs::exists(folder + "/" + kGlassMarker, ec)) return {folder};
  std::ifstream stub(folder + "/" + kStubFile);
  std::vector<std::string> paths;
  std::string line;
  // Without a stub the stream is in a failed state, so the loop never runs and the list comes back
  // empty rather than as an error.
  while (std::getline(stub, line)) {
    // Lines "glass <name>", the names relative to the folder (all this build writes).
    std::istringstream words(line);
    std::string backend, name;
    if (!(words >> backend >> name) || backend != "glass" || name.find('/') != std::string::npos ||
        name == "..")
      Fail(Quorval::kErrDatabase, 1, "the index's shard list cannot be read: " + folder);
    paths.push_back(folder + "/" + name);
  }
  return paths;
}

bool ShardLayout::IsFresh(const std::string& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) return true;
  // A plain file at this path is not fresh.
  return fs::is_directory(folder, ec) && fs::is_empty(folder, ec);
}

void ShardLayout::Create(const std::string& folder, int count) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (int k = 0; k < count; ++k)
    Xapian::WritableDatabase(folder + "/" + ShardName(k), Xapian::DB_CREATE | Xapian::DB_BACKEND_GLASS)
        .close();
  WriteStub(folder, count);
}

void ShardLayout::WriteStub(const std::string& folder, int count) {
  const std::string path = folder + "/" + kStubFile, temporary = path + ".temp";
  {
    // The inner block closes the file before the rename; flushing first makes a failed buffered
    // write show in the check.
    std::ofstream out(temporary, std::ios::trunc);
    for (int k = 0; k < count; ++k) out << "glass " << ShardName(k) << "\n";
    out.flush();
    if (!out) Fail(Quorval::kErrIO, 1, "cannot write the index's shard list: " + path, errno);
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) Fail(Quorval::kErrIO, 1, "cannot write the index's shard list: " + path, ec.value());
}

}  // namespace quorval_internal
