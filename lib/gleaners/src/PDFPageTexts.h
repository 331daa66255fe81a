// PDFPageTexts: the texts of a PDF's pages, in page order, read in chunks of pages by the
// calling thread and, once the document has taken a while and while processors of the
// machine idle, by further threads, each with a Poppler document of its own (a document is
// not safe to share between threads). A long PDF left to run alone at the end of an update
// then no longer holds one processor while the others idle; a short one never starts a
// thread. The texts are those that reading the pages one after another gives.
//
// One object per extraction, used by the thread that calls Read; its threads end before Read
// returns. Throws nothing but std::bad_alloc.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace poppler {
class document;
}

class PDFPageTexts {
public:
  struct Options {
    int chunkPages = 4;                 // pages a thread takes at a time
    int maxThreads = 8;                 // the calling thread included
    int64_t firstHelperMicros = 300000;  // a document done sooner stays on one thread
    int64_t idleCheckMicros = 100000;    // between two looks at the processors
    // Counts an idle processor even while the machine is busy (tests on a loaded machine).
    bool assumeIdleProcessors = false;
  };

  // `document` is `path` opened by the caller; pages [0, pages) are read until `abort` is set
  // or their texts hold `maxUnits` code units (the pages up to there are all read).
  PDFPageTexts(const std::string& path, poppler::document& document, int pages, size_t maxUnits,
               const std::atomic<bool>& abort, Options options);
  PDFPageTexts(const PDFPageTexts&) = delete;
  PDFPageTexts& operator=(const PDFPageTexts&) = delete;

  // The texts of the pages read, page i's at i; the vector ends after the last page read.
  std::vector<std::u16string> Read();
  // Threads that helped the calling thread in the last Read.
  int HelperThreads() const { return mHelpers; }

  // The text of one page as the extractor takes it.
  static std::u16string PageText(poppler::document& document, int index);

private:
  class Helper;
  struct HelperSlot;

  int ChunkPages() const { return mOptions.chunkPages > 0 ? mOptions.chunkPages : 1; }
  // Reads the next chunk of pages with `document`; false when none was left (or enough was
  // read, or the extraction was aborted). Any of the threads.
  bool ReadNextChunk(poppler::document& document);
  // Between two chunks of the calling thread: how many more threads would help now (as
  // many as processors idled since the last look, at most one fewer than the chunks left).
  int HelpersWanted(int64_t elapsedMicros);
  // False when the thread could not start.
  bool StartHelper(HelperSlot& slot);
  // Processors that idled since the last look (first look: 0).
  double IdleProcessorsSinceLastLook();

  const std::string mPath;
  poppler::document& mDocument;
  const int mPages;
  const size_t mMaxUnits;
  const std::atomic<bool>& mAbort;
  const Options mOptions;

  std::vector<std::u16string> mTexts;
  std::atomic<int> mNextChunk{0};
  std::atomic<size_t> mUnits{0};
  std::atomic<bool> mEnough{false};
  std::atomic<int> mLastPageRead{-1};
  int mHelpers = 0;
  int64_t mLastLookMicros = 0;
  uint64_t mLastBusy = 0, mLastIdle = 0;
  bool mLooked = false;
};
