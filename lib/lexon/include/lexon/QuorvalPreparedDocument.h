// QuorvalPreparedDocument: the words of some text fields of one document, tokenized, folded
// and gathered into index terms with their positions before the document reaches the engine.
//
// Tokenizing is most of the cost of adding a document and needs no index, so it runs on the
// thread that holds the text (an extractor thread of the indexer); the engine's thread then
// only writes. Quorval::AddDocument takes the fields prepared here as they are and tokenizes
// the others itself: the document that results is the one it builds from the texts alone
// (same terms, same wdf, same positions).
//
// QuorvalDocumentPreparer does the work: one per thread (it owns an ICU break iterator).
// A prepared document is move-only and may be handed from one thread to another; neither
// type may be used by two threads at once. Nothing here throws except std::bad_alloc.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

// The compression of an open index's stored texts (Quorval::TextPacking). Opaque.
class QuorvalTextPacking;

// Something of the caller's that a prepared document carries into the engine and that the
// engine lets go once its shard writer has written the document's words (or the document
// is dropped): for example the caller's share of a bound on the memory of large documents,
// whose words and Xapian's copy of them are largest while they are written.
class QuorvalWriteHold {
public:
  virtual ~QuorvalWriteHold() = default;
};

class QuorvalPreparedDocument {
public:
  QuorvalPreparedDocument();
  ~QuorvalPreparedDocument();
  QuorvalPreparedDocument(QuorvalPreparedDocument&&) noexcept;
  QuorvalPreparedDocument& operator=(QuorvalPreparedDocument&&) noexcept;
  QuorvalPreparedDocument(const QuorvalPreparedDocument&) = delete;
  QuorvalPreparedDocument& operator=(const QuorvalPreparedDocument&) = delete;

  // True when the words of `field` (Quorval::Field) are in.
  bool HasField(int field) const;
  // Distinct terms gathered so far (all fields).
  uint32_t TermCount() const;
  // `hold` goes with the document into the engine (QuorvalWriteHold).
  void HoldUntilWritten(std::unique_ptr<QuorvalWriteHold> hold);

  struct Terms;  // the engine's view (a Xapian document and the prepared fields)
  Terms& Get() { return *mTerms; }
  const Terms& Get() const { return *mTerms; }

private:
  std::unique_ptr<Terms> mTerms;
};

class QuorvalDocumentPreparer {
public:
  QuorvalDocumentPreparer();
  ~QuorvalDocumentPreparer();
  QuorvalDocumentPreparer(const QuorvalDocumentPreparer&) = delete;
  QuorvalDocumentPreparer& operator=(const QuorvalDocumentPreparer&) = delete;

  // Adds the words of `text` as field `field` (0 to Quorval::kFieldCount - 1; others are
  // ignored) to `document`. A field is prepared once: a second call for it does nothing.
  // An empty text marks the field as prepared with no words.
  void PrepareField(QuorvalPreparedDocument& document, int field, std::u16string_view text);
  // Packs `text` as the stored text of `field` with `packing` (the compression of the index
  // the document goes to), so that the engine's thread stores it without compressing. A
  // document's fields are packed with one packing; a field packed with another than the
  // index's when the document is added is packed again there.
  void PackField(QuorvalPreparedDocument& document, int field, std::u16string_view text,
                 const std::shared_ptr<const QuorvalTextPacking>& packing);

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};
