// Reading an extracted text out of its shared-memory block, and carrying it in the element.
#include "pipeline/ExtractedContent.h"

#include <memory>
#include <new>
#include <span>

#include <mxml.h>

#include "bedrock/CSharedMemory.h"
#include "lexon/Quorval.h"
#include "lexon/QuorvalPreparedDocument.h"
#include "common/ExtractorProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"
#include "common/CrawlerProtocol.h"

namespace {

// Custom data of the node that carries a copied text; the tag tells it from custom data of
// any other origin.
struct Carried {
  static constexpr uint64_t kTag = 0x5156436F6E74656Eull;
  uint64_t tag = kTag;
  std::u16string text;
  ExtractedTextBacklog::Reservation held;  // given back with the element
};

void DestroyCarried(void* data) { delete static_cast<Carried*>(data); }

// Custom data of the node that carries prepared words.
struct CarriedWords {
  static constexpr uint64_t kTag = 0x5156576F72647321ull;
  uint64_t tag = kTag;
  std::unique_ptr<QuorvalPreparedDocument> words;
};

void DestroyCarriedWords(void* data) { delete static_cast<CarriedWords*>(data); }

// Reservations that the engine keeps until the document is written.
struct WrittenHold : QuorvalWriteHold {
  explicit WrittenHold(std::vector<ExtractedTextBacklog::Reservation> r) : held(std::move(r)) {}
  std::vector<ExtractedTextBacklog::Reservation> held;
};

CarriedWords* CarriedWordsOf(mxml_node_t* element) {
  for (mxml_node_t* c = mxmlGetFirstChild(element); c; c = mxmlGetNextSibling(c)) {
    if (mxmlGetType(c) != MXML_CUSTOM) continue;
    auto* carried = static_cast<CarriedWords*>(const_cast<void*>(mxmlGetCustom(c)));
    if (carried && carried->tag == CarriedWords::kTag) return carried;
  }
  return nullptr;
}

// The metadata texts that go into the engine as the helper sent them, with their fields.
struct MetadataField {
  const char* element;
  int field;
};
constexpr MetadataField kMetadataFields[] = {
    {ExtractorProtocol::fileContentTitle, Quorval::kTitle},
    {ExtractorProtocol::fileContentPeople, Quorval::kPeople},
    {ExtractorProtocol::fileContentKeywords, Quorval::kKeywords},
    {ExtractorProtocol::fileContentOtherMetadata, Quorval::kOtherMetadata},
    {ExtractorProtocol::fileContentTags, Quorval::kTags},
    {ExtractorProtocol::fileContentSpotlightAttributes, Quorval::kAttributes},
};

std::u16string* CarriedText(mxml_node_t* content) {
  for (mxml_node_t* c = mxmlGetFirstChild(content); c; c = mxmlGetNextSibling(c)) {
    if (mxmlGetType(c) != MXML_CUSTOM) continue;
    auto* carried = static_cast<Carried*>(const_cast<void*>(mxmlGetCustom(c)));
    if (carried && carried->tag == Carried::kTag) return &carried->text;
  }
  return nullptr;
}

// The text of the "Content" child, moved out of it when `take`; false without such a child.
bool ContentChild(mxml_node_t* fileContent, bool take, std::u16string& text) {
  mxml_node_t* content = XMLHelper::GetElement(fileContent, CrawlerProtocol::fileContentContent);
  if (!content) return false;
  if (std::u16string* carried = CarriedText(content)) {
    if (take) {
      text = std::move(*carried);
      carried->clear();
    } else {
      text = *carried;
    }
  } else {
    XMLHelper::GetString(fileContent, CrawlerProtocol::fileContentContent, text);
  }
  return true;
}

// The block's text, copied once with a read rather than a mapping.
bool ReadBlock(mxml_node_t* fileContent, std::u16string& text, std::string* error) {
  std::string name;
  if (!XMLHelper::GetString(fileContent, ExtractorProtocol::fileContentContentSharedMem, name)) {
    return true;
  }
  int64_t announced = 0;
  const bool hasAnnounced = XMLHelper::GetInt64(
      fileContent, ExtractorProtocol::fileContentContentSharedMemSize, announced);
  try {
    const size_t copied = CSharedMemory::CopyExisting(name, [&](size_t blockSize) {
      text.resize(ExtractedContent::ByteLength(hasAnnounced, announced, blockSize) / 2);
      return std::as_writable_bytes(std::span(text));
    });
    text.resize(copied / 2);
    return true;
  } catch (const HierarchicalException& e) {
    text.clear();
    if (error) *error = e.LevelLines();
    return false;
  }
}

bool Get(mxml_node_t* fileContent, bool take, std::u16string& text, std::string* error) {
  text.clear();
  if (ContentChild(fileContent, take, text)) return true;
  return ReadBlock(fileContent, text, error);
}

}  // namespace

size_t ExtractedContent::ByteLength(bool hasAnnounced, int64_t announced, size_t blockSize) {
  if (!hasAnnounced || announced < 0 || uint64_t(announced) > uint64_t(blockSize)) return blockSize;
  return size_t(announced);
}

bool ExtractedContent::Read(mxml_node_t* fileContent, std::u16string& text, std::string* error) {
  return Get(fileContent, false, text, error);
}

bool ExtractedContent::Take(mxml_node_t* fileContent, std::u16string& text, std::string* error) {
  return Get(fileContent, true, text, error);
}

size_t ExtractedContent::AnnouncedBytes(mxml_node_t* fileContent) {
  int64_t announced = 0;
  if (!XMLHelper::GetElement(fileContent, ExtractorProtocol::fileContentContentSharedMem) ||
      !XMLHelper::GetInt64(fileContent, ExtractorProtocol::fileContentContentSharedMemSize,
                           announced) ||
      announced < 0)
    return 0;
  return size_t(announced);
}

bool ExtractedContent::Inline(mxml_node_t* fileContent, std::string* error,
                              ExtractedTextBacklog::Reservation held) {
  if (!XMLHelper::GetElement(fileContent, ExtractorProtocol::fileContentContentSharedMem)) {
    return true;
  }
  auto carried = std::make_unique<Carried>();
  carried->held = std::move(held);
  if (!ReadBlock(fileContent, carried->text, error)) return false;
  while (XMLHelper::Delete(fileContent, ExtractorProtocol::fileContentContentSharedMem)) {
  }
  while (XMLHelper::Delete(fileContent, ExtractorProtocol::fileContentContentSharedMemSize)) {
  }
  mxml_node_t* content = XMLHelper::AddElement(fileContent, CrawlerProtocol::fileContentContent);
  if (!mxmlNewCustom(content, carried.get(), DestroyCarried)) throw std::bad_alloc();
  carried.release();
  return true;
}

void ExtractedContent::Prepare(mxml_node_t* fileContent, QuorvalDocumentPreparer& preparer,
                               const std::shared_ptr<const QuorvalTextPacking>& packing,
                               std::vector<ExtractedTextBacklog::Reservation> untilWritten) {
  if (!fileContent || XMLHelper::GetElement(fileContent, kPreparedWords)) return;
  // A text still in its block is read by the indexer thread, words and all.
  if (XMLHelper::GetElement(fileContent, ExtractorProtocol::fileContentContentSharedMem)) return;
  auto words = std::make_unique<QuorvalPreparedDocument>();
  std::u16string copy;
  const std::u16string* content = &copy;
  if (mxml_node_t* child = XMLHelper::GetElement(fileContent, CrawlerProtocol::fileContentContent)) {
    if (const std::u16string* carried = CarriedText(child)) content = carried;
    else XMLHelper::GetString(fileContent, CrawlerProtocol::fileContentContent, copy);
  }
  // Packed before its words are gathered: the compression context of a long text and the
  // words of a long text (about twice its size) are not held at once.
  if (packing) preparer.PackField(*words, Quorval::kContent, *content, packing);
  preparer.PrepareField(*words, Quorval::kContent, *content);
  std::u16string text;
  for (const MetadataField& m : kMetadataFields) {
    text.clear();
    XMLHelper::GetString(fileContent, m.element, text);
    if (packing) preparer.PackField(*words, m.field, text, packing);
    preparer.PrepareField(*words, m.field, text);
  }
  if (!untilWritten.empty())
    words->HoldUntilWritten(std::make_unique<WrittenHold>(std::move(untilWritten)));
  auto carried = std::make_unique<CarriedWords>();
  carried->words = std::move(words);
  mxml_node_t* element = XMLHelper::AddElement(fileContent, kPreparedWords);
  if (!mxmlNewCustom(element, carried.get(), DestroyCarriedWords)) throw std::bad_alloc();
  carried.release();
}

std::unique_ptr<QuorvalPreparedDocument> ExtractedContent::TakePrepared(mxml_node_t* fileContent) {
  mxml_node_t* element = fileContent ? XMLHelper::GetElement(fileContent, kPreparedWords) : nullptr;
  if (!element) return nullptr;
  CarriedWords* carried = CarriedWordsOf(element);
  return carried ? std::move(carried->words) : nullptr;
}
