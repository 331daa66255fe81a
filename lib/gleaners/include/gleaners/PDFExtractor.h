// PDFExtractor: PDF documents through Poppler.
//
// Owned by the crawler; CanExtract, ExtractDocument and SetLanguageSupport on the crawler
// thread only, AbortHandler from any thread. CanExtract classifies PDF and PostScript files
// (item type) and takes PDF files. ExtractDocument appends the text of the pages (at most
// 16 Mi code units, pages after the 20,000th left out), the title, the author (people),
// the keywords, the subject (other metadata) and the page count, title and authors as
// Spotlight attributes, and gives the creation date (else the modification date). A long
// document's pages are read by more threads while the machine's processors idle (each with
// a document of its own), and joined in page order: the same text as one thread gives. It
// returns false for a file Poppler cannot open, an encrypted one, or after AbortHandler.
// It throws HierarchicalException ("PDFx", what 1, when 2, the path and the stream) for a
// file with a stream that inflates beyond 128 MB (1 GB all streams together, images left
// out), which Poppler is not given; otherwise std::bad_alloc only.
#pragma once

#include <atomic>
#include <cstdint>

#include "bedrock/CFileSpec.h"
#include "gleaners/BasicExtractor.h"

class PDFExtractor : public BasicExtractor {
public:
  PDFExtractor();
  bool CanExtract(FileSpecCachedInfo& file, const MetaType& metaType, QVItemType& itemType,
                  CFile* log) override;
  bool ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType, std::u16string& content,
                       std::u16string& title, std::u16string& people, std::u16string& keywords,
                       std::u16string& otherMetadata, std::u16string& spotlightAttributes,
                       std::u16string& tags, long& date, std::u16string& displayName,
                       bool& relaunchRequested, std::string& relaunchReason) override;
  // Stops the page loop of a running extraction after the current page.
  void AbortHandler() override { mAbort.store(true); }

  // The folder of the language-support files (character maps of the CJK fonts). Kept as
  // given; not tested here. Throws nothing.
  virtual void SetLanguageSupport(const CFileSpec& folder) { mLanguageSupport = folder; }
  const CFileSpec& GetLanguageSupport() const { return mLanguageSupport; }

  // How the pages are shared among threads (PDFPageTexts' rules); for tests.
  struct PageThreads {
    int chunkPages = 4;
    int maxThreads = 8;
    int64_t firstHelperMicros = 300000;
    bool assumeIdleProcessors = false;
  };
  void SetPageThreadsForTest(const PageThreads& threads) { mPageThreads = threads; }
  // Threads that helped read the pages of the last document.
  int LastHelperThreads() const { return mLastHelperThreads; }

private:
  CFileSpec mLanguageSupport;
  PageThreads mPageThreads;
  int mLastHelperThreads = 0;
  std::atomic<bool> mAbort{false};
};
