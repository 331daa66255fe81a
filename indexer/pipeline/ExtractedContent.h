// ExtractedContent: the text of one extractor "FileContent" result, read from the named
// shared-memory block the helper left it in (UTF-16 code units in machine order), or from
// the "Content" child into which the extractor thread copied it.
//
// The extractor thread copies each text out as soon as the result arrives (Inline): a helper
// removes its blocks when it ends (relaunch, time-out, announced exit) and prunes old ones,
// while the result may wait in the action pipe behind a long commit. The copy stays UTF-16:
// the "Content" child carries it in a custom node as the block held it, and the indexer
// thread takes it over from there (Take) without a conversion or a further copy. A "Content"
// child with XML text (made by hand, as tests do) is read as that text.
//
// Static functions; safe for concurrent access on distinct blocks and elements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/ExtractedTextBacklog.h"

typedef struct _mxml_node_s mxml_node_t;
class QuorvalDocumentPreparer;
class QuorvalPreparedDocument;
class QuorvalTextPacking;

class ExtractedContent {
public:
  // The number of bytes to take from a block of `blockSize` bytes when the result announces
  // `announced` bytes ("ContentSharedMemSize"; `hasAnnounced` false when absent): the
  // announcement when it lies in 0 to blockSize, else the whole block (a negative or
  // oversized announcement cannot make the indexer read outside the block).
  static size_t ByteLength(bool hasAnnounced, int64_t announced, size_t blockSize);
  // Fills `text` with the content of `fileContent`: its "Content" child when it has one
  // (CrawlerProtocol::fileContentContent, which also carries a text copied out of its block),
  // else its block ("ContentSharedMem", "ContentSharedMemSize"; an odd last byte is
  // dropped). Without either the text is empty and the result true. False, with an empty
  // text and the failure in `error` ("ShMm" level text), when the block cannot be read.
  // Throws only std::bad_alloc.
  static bool Read(mxml_node_t* fileContent, std::u16string& text, std::string* error = nullptr);
  // As Read, but a text that the "Content" child carries is moved into `text`, leaving the
  // child empty: for the one reader that uses the element last.
  static bool Take(mxml_node_t* fileContent, std::u16string& text, std::string* error = nullptr);
  // The bytes of text the block of `fileContent` holds by its announcement (0 when none).
  static size_t AnnouncedBytes(mxml_node_t* fileContent);
  // Replaces the block reference of `fileContent` by a "Content" child holding its text;
  // the child keeps `held` (the text's place in the backlog) until the element is freed.
  // False, with the element unchanged, when the block cannot be read (the failure text
  // goes to `error`). Throws only std::bad_alloc.
  static bool Inline(mxml_node_t* fileContent, std::string* error = nullptr,
                     ExtractedTextBacklog::Reservation held = {});

  // The child that carries the words of the texts of an element, prepared for the engine.
  static constexpr const char* kPreparedWords = "PreparedWords";
  // Tokenizes the texts of `fileContent` that the engine indexes as they come (the content
  // copied by Inline, "Title", "People", "Keywords", "OtherMetadata", "Tags",
  // "SpotlightAttributes") with `preparer` and attaches their words in a "PreparedWords"
  // child, with their stored form when `packing` (the index's compression) is given: the
  // indexer thread then only writes them. An element whose text still lies in its block is
  // left as it is. `untilWritten` goes with the words into the engine, which lets it go once
  // the document is written (dropped with them otherwise). Throws only std::bad_alloc.
  static void Prepare(mxml_node_t* fileContent, QuorvalDocumentPreparer& preparer,
                      const std::shared_ptr<const QuorvalTextPacking>& packing = nullptr,
                      std::vector<ExtractedTextBacklog::Reservation> untilWritten = {});
  // The words Prepare attached, taken off the element; null when there are none.
  static std::unique_ptr<QuorvalPreparedDocument> TakePrepared(mxml_node_t* fileContent);
};
