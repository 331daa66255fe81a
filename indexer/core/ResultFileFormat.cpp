/*
 * Turns the outcome of a start-up, two ports and the levels of an exception, into a compact byte
 * string and back. Encode and Decode must walk the fields in the same order and widths, which Put
 * and Take handle for both. Write puts the encoded bytes into a temporary file and moves that onto
 * the target.
 */
#include "core/ResultFileFormat.h"

#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"

#include "core/IndexerFiles.h"

namespace ResultFileFormat {

namespace {

// Lowest byte first, whatever the machine: port 5000 (0x1388) in two bytes gives 88 13.
void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// On false, neither the position nor the value has changed. Bytes are gathered from the last to
// the first, which undoes the order of Put.
bool Take(const std::string& in, size_t& at, int bytes, uint64_t& value) {
  if (in.size() < at + size_t(bytes)) return false;
  value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | uint8_t(in[at + size_t(i)]);
  at += size_t(bytes);
  return true;
}

}  // namespace

// The result is 8 bytes plus 18 and the name for each level.
std::string Encode(const Result& result) {
  std::string out;
  Put(out, result.crawlerPort, 2);
  Put(out, result.queryPort, 2);
  Put(out, uint32_t(result.levels.size()), 4);
  for (const auto& level : result.levels) {
    Put(out, level.classCode, 4);
    Put(out, uint32_t(level.what), 4);
    Put(out, uint32_t(level.when), 4);
    Put(out, uint32_t(level.err), 4);
    // The name up to its first zero byte, at most what 16 bits can count.
    std::string name = level.name.substr(0, level.name.find('\0'));
    // The length field has two bytes. A longer name would wrap its length and shift every level
    // after it.
    if (name.size() > 0xFFFF) name.resize(0xFFFF);
    Put(out, name.size(), 2);
    out += name;
  }
  return out;
}

std::optional<Result> Decode(const std::string& bytes) {
  Result result;
  size_t at = 0;
  uint64_t value = 0;
  if (!Take(bytes, at, 2, value)) return std::nullopt;
  result.crawlerPort = uint16_t(value);
  if (!Take(bytes, at, 2, value)) return std::nullopt;
  result.queryPort = uint16_t(value);
  if (!Take(bytes, at, 4, value)) return std::nullopt;
  const int32_t count = int32_t(uint32_t(value));
  // A level takes at least 18 bytes, so a count above the total size cannot be real and is refused
  // before the loop.
  if (count < 0 || size_t(count) > bytes.size()) return std::nullopt;
  for (int32_t i = 0; i < count; ++i) {
    HierarchicalException::Level level;
    if (!Take(bytes, at, 4, value)) return std::nullopt;
    level.classCode = uint32_t(value);
    if (!Take(bytes, at, 4, value)) return std::nullopt;
    level.what = int32_t(uint32_t(value));
    if (!Take(bytes, at, 4, value)) return std::nullopt;
    level.when = int32_t(uint32_t(value));
    if (!Take(bytes, at, 4, value)) return std::nullopt;
    level.err = int32_t(uint32_t(value));
    if (!Take(bytes, at, 2, value)) return std::nullopt;
    if (bytes.size() < at + value) return std::nullopt;
    level.name = bytes.substr(at, size_t(value));
    at += size_t(value);
    result.levels.push_back(level);
  }
  // Bytes left over mean that this is not one whole record, so the result is dropped.
  if (at != bytes.size()) return std::nullopt;
  return result;
}

void Write(const std::string& target, const Result& result) {
  const CFileSpec targetSpec(target);
  CFileSpec temp;
  // Unique and 0600 in the target's own folder: never a fixed name in a shared folder.
  CFile::CreateFileWithUniqueName(targetSpec.GetParent(), "QuorvalIndexerResultTemp", temp);
  IndexerFiles::WriteAndMove(temp.GetFullPath(), Encode(result), target);
}

}  // namespace ResultFileFormat
