#include "gleaners/PDFExtractor.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DocumentFields.h"
#include "PDFPageTexts.h"
#include "PDFStreamGuard.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// Pages read at most: a damaged page tree can claim millions of pages.
constexpr int kMaxPages = 20000;

// Poppler reports every damage it repairs on standard error; the crawler's and the helper's
// standard error go nowhere useful, and a hostile file can print megabytes.
void QuietPoppler() {
  static std::once_flag sOnce;
  std::call_once(sOnce, [] {
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
  });
}

std::u16string ToU16(const poppler::ustring& text) {
  // poppler::ustring holds UTF-16 code units in machine order.
  return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

bool IsPDF(const BasicExtractor::MetaType& metaType) {
  return metaType.lowerExtension == u"pdf" || metaType.uti == "com.adobe.pdf";
}

}  // namespace

PDFExtractor::PDFExtractor() : BasicExtractor("PDF") {}

bool PDFExtractor::CanExtract(FileSpecCachedInfo&, const MetaType& metaType, QVItemType& itemType,
                              CFile*) {
  static const char* const sPDF[] = {"pdf", "ps", nullptr};
  TakesExtension(metaType, sPDF, kQVItemTypePDF, itemType);
  // PostScript is classified with PDF but Poppler cannot read it.
  if (!IsPDF(metaType)) return false;
  itemType = kQVItemTypePDF;
  return true;
}

bool PDFExtractor::ExtractDocument(FileSpecCachedInfo& file, const MetaType&, std::u16string& content,
                                   std::u16string& title, std::u16string& people,
                                   std::u16string& keywords, std::u16string& otherMetadata,
                                   std::u16string& spotlightAttributes, std::u16string&, long& date,
                                   std::u16string&, bool&, std::string&) {
  QuietPoppler();
  mAbort.store(false);
  const std::string& path = file.GetFullPath8bit();
  std::string bomb;
  if (!PDFStreamGuard::CheckFile(path, PDFStreamGuard::Limits(), &bomb))
    throw HierarchicalException(PDFErrors::kClass, PDFErrors::kRefused, PDFErrors::kStreamGuard, 0,
                                path + ": " + bomb);
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  if (!document) return false;  // not a PDF, or damaged beyond repair
  if (document->is_locked()) {
    // Encrypted with a user password: only the unencrypted facts are readable.
    return false;
  }

  const std::u16string docTitle = DocumentFields::Trimmed(ToU16(document->get_title()));
  const std::u16string author = DocumentFields::Trimmed(ToU16(document->get_author()));
  const std::u16string subject = DocumentFields::Trimmed(ToU16(document->get_subject()));
  const std::u16string words = DocumentFields::Trimmed(ToU16(document->get_keywords()));
  DocumentFields::AppendValue(title, docTitle);
  DocumentFields::AppendValue(people, author);
  DocumentFields::AppendValue(keywords, words);
  DocumentFields::AppendValue(otherMetadata, subject);

  const time_t created = document->get_creation_date_t();
  const time_t modified = document->get_modification_date_t();
  if (created > 0) date = long(created);
  else if (modified > 0) date = long(modified);

  int pages = document->pages();
  if (pages < 0) pages = 0;
  const int readPages = pages < kMaxPages ? pages : kMaxPages;
  // The pages may be read by several threads; they are joined here in page order.
  PDFPageTexts::Options options;
  options.chunkPages = mPageThreads.chunkPages;
  options.maxThreads = mPageThreads.maxThreads;
  options.firstHelperMicros = mPageThreads.firstHelperMicros;
  options.assumeIdleProcessors = mPageThreads.assumeIdleProcessors;
  PDFPageTexts reader(path, *document, readPages, DocumentFields::kMaxContentUnits, mAbort,
                      options);
  std::vector<std::u16string> texts = reader.Read();
  mLastHelperThreads = reader.HelperThreads();
  for (std::u16string& text : texts) {
    if (mAbort.load()) break;
    if (!content.empty() && !text.empty() && content.back() != u'\n') content += u'\n';
    if (content.size() + text.size() > DocumentFields::kMaxContentUnits) {
      content.append(text, 0, DocumentFields::kMaxContentUnits - content.size());
      break;
    }
    content += text;
    std::u16string().swap(text);  // what is joined is not held twice
  }
  if (mAbort.load()) return false;

  const std::u16string pageCount = [&] {
    std::string n = std::to_string(pages);
    return std::u16string(n.begin(), n.end());
  }();
  AppendSpotlightAttribute(u"kMDItemNumberOfPages", pageCount.data(), pageCount.size(),
                           spotlightAttributes);
  if (!docTitle.empty())
    AppendSpotlightAttribute(u"kMDItemTitle", docTitle.data(), docTitle.size(), spotlightAttributes);
  if (!author.empty())
    AppendSpotlightAttribute(u"kMDItemAuthors", author.data(), author.size(), spotlightAttributes);
  return true;
}
