// Tokenizing the fields of a document into its index terms: the engine's own adding and the
// threads that prepare documents for it share this one path.
#include "PreparedTerms.h"

#include "QuorvalInternal.h"

#include <zstd.h>

using namespace quorval_internal;

namespace {

// Texts longer than this are tokenized piece by piece (half a megabyte of UTF-16 each).
constexpr size_t kPieceUnits = size_t(1) << 18;

}  // namespace

QuorvalPreparedDocument::QuorvalPreparedDocument() : mTerms(std::make_unique<Terms>()) {}
QuorvalPreparedDocument::~QuorvalPreparedDocument() = default;
QuorvalPreparedDocument::QuorvalPreparedDocument(QuorvalPreparedDocument&&) noexcept = default;
QuorvalPreparedDocument& QuorvalPreparedDocument::operator=(QuorvalPreparedDocument&&) noexcept =
    default;

bool QuorvalPreparedDocument::HasField(int field) const {
  return mTerms && field >= 0 && field < Quorval::kFieldCount && (mTerms->fields >> field) & 1;
}

uint32_t QuorvalPreparedDocument::TermCount() const {
  return mTerms ? uint32_t(mTerms->doc.termlist_count()) : 0;
}

void QuorvalPreparedDocument::HoldUntilWritten(std::unique_ptr<QuorvalWriteHold> hold) {
  mTerms->hold = std::move(hold);
}

struct QuorvalDocumentPreparer::Impl {
  Tokenizer tokenizer{Tokenizer::kIndexMask};
  WordPostings postings;
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ~Impl() { ZSTD_freeCCtx(context); }
};

QuorvalDocumentPreparer::QuorvalDocumentPreparer() : mImpl(std::make_unique<Impl>()) {}
QuorvalDocumentPreparer::~QuorvalDocumentPreparer() = default;

void QuorvalDocumentPreparer::PackField(QuorvalPreparedDocument& document, int field,
                                        std::u16string_view text,
                                        const std::shared_ptr<const QuorvalTextPacking>& packing) {
  if (field < 0 || field >= Quorval::kFieldCount || !packing) return;
  QuorvalPreparedDocument::Terms& terms = document.Get();
  if (terms.packing != packing) {
    terms.packing = packing;
    terms.packedFields = 0;
  }
  std::string& out = terms.packed[size_t(field)];
  out.clear();
  StoredTextCodec::PackField(*packing, mImpl->context, text, out);
  terms.packedFields |= uint32_t(1) << field;
}

void QuorvalDocumentPreparer::PrepareField(QuorvalPreparedDocument& document, int field,
                                           std::u16string_view text) {
  if (field < 0 || field >= Quorval::kFieldCount || document.HasField(field)) return;
  QuorvalPreparedDocument::Terms& terms = document.Get();
  terms.fields |= uint32_t(1) << field;
  if (text.empty()) return;
  const Xapian::termpos base = Xapian::termpos(field) * kFieldGap;
  Xapian::termpos pos = base;
  WordPostings& postings = mImpl->postings;
  // A long text goes in pieces cut where no word reaches across: the gathered words of one
  // piece at a time are held, not those of the whole text (for a text of megabytes, several
  // times its own size); the document is the same.
  for (size_t from = 0; from < text.size();) {
    const size_t to = text.size() - from > kPieceUnits ? Tokenizer::NextCut(text, from + kPieceUnits)
                                                       : text.size();
    mImpl->tokenizer.ForEachToken(text.substr(from, to - from), [&](const Tokenizer::Token& t) {
      if (pos - base >= kFieldGap - 1) return;  // positions of this field used up
      ++pos;
      if (!t.overLong) postings.Add(t.word, pos);
    });
    postings.MoveInto(terms.doc, FieldPrefix(field));
    from = to;
  }
  postings.Trim();
}
