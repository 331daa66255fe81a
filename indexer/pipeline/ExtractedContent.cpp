// Reading an extracted text out of its shared-memory block.
#include "ExtractedContent.h"

#include <cstring>

#include "bedrock/CSharedMemory.h"
#include "common/ExtractorProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"

size_t ExtractedContent::ByteLength(bool hasAnnounced, int64_t announced, size_t blockSize) {
  if (!hasAnnounced || announced < 0 || uint64_t(announced) > uint64_t(blockSize)) return blockSize;
  return size_t(announced);
}

bool ExtractedContent::Read(mxml_node_t* fileContent, std::u16string& text, std::string* error) {
  text.clear();
  if (XMLHelper::GetElement(fileContent, kContent)) {
    XMLHelper::GetString(fileContent, kContent, text);
    return true;
  }
  std::string name;
  if (!XMLHelper::GetString(fileContent, ExtractorProtocol::fileContentContentSharedMem, name)) {
    return true;
  }
  int64_t announced = 0;
  const bool hasAnnounced = XMLHelper::GetInt64(
      fileContent, ExtractorProtocol::fileContentContentSharedMemSize, announced);
  try {
    CSharedMemory block;
    block.OpenExisting(name, true);
    const size_t bytes = ByteLength(hasAnnounced, announced, block.GetSize());
    text.resize(bytes / 2);
    if (!text.empty()) std::memcpy(text.data(), block.GetAddress(), text.size() * 2);
    block.Close();
    return true;
  } catch (const HierarchicalException& e) {
    text.clear();
    if (error) *error = e.LevelLines();
    return false;
  }
}

bool ExtractedContent::Inline(mxml_node_t* fileContent, std::string* error) {
  if (!XMLHelper::GetElement(fileContent, ExtractorProtocol::fileContentContentSharedMem)) {
    return true;
  }
  std::u16string text;
  if (!Read(fileContent, text, error)) return false;
  while (XMLHelper::Delete(fileContent, ExtractorProtocol::fileContentContentSharedMem)) {
  }
  while (XMLHelper::Delete(fileContent, ExtractorProtocol::fileContentContentSharedMemSize)) {
  }
  XMLHelper::AddString(fileContent, kContent, text, false);
  return true;
}
