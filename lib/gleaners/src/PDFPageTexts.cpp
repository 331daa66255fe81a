#include "PDFPageTexts.h"

#include <poppler-document.h>
#include <poppler-page.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "bedrock/CMutex.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/CSemaphore.h"
#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"

namespace {

int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::u16string ToU16(const poppler::ustring& text) {
  // poppler::ustring holds UTF-16 code units in machine order.
  return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

}  // namespace

// One helper thread and what outlives it.
struct PDFPageTexts::HelperSlot {
  CThread* thread = nullptr;  // guarded by mutex; cleared when the thread ends
  CMutex mutex;
  CSemaphore ended;
};

class PDFPageTexts::Helper : public CThread {
public:
  Helper(PDFPageTexts& owner, HelperSlot& slot)
      : CThread(&slot.thread, &slot.mutex, &slot.ended), mOwner(owner) {
    SetName("PDFPages");
  }

protected:
  void Run() override {
    try {
      std::unique_ptr<poppler::document> document(
          poppler::document::load_from_file(mOwner.mPath));
      if (document && !document->is_locked())
        while (mOwner.ReadNextChunk(*document)) {
        }
    } catch (...) {
      // Out of memory: the calling thread reads what this one did not take.
    }
  }

private:
  PDFPageTexts& mOwner;
};

PDFPageTexts::PDFPageTexts(const std::string& path, poppler::document& document, int pages,
                           size_t maxUnits, const std::atomic<bool>& abort, Options options)
    : mPath(path),
      mDocument(document),
      mPages(pages < 0 ? 0 : pages),
      mMaxUnits(maxUnits),
      mAbort(abort),
      mOptions(options) {}

std::u16string PDFPageTexts::PageText(poppler::document& document, int index) {
  std::unique_ptr<poppler::page> page(document.create_page(index));
  if (!page) return {};
  return ToU16(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
}

std::vector<std::u16string> PDFPageTexts::Read() {
  mTexts.assign(size_t(mPages), std::u16string());
  mNextChunk = 0;
  mUnits = 0;
  mEnough = false;
  mLastPageRead = -1;
  mLooked = false;
  std::vector<std::unique_ptr<HelperSlot>> helpers;
  const int64_t start = NowMicros();
  // The calling thread reads one chunk at a time and looks at the machine between two.
  while (ReadNextChunk(mDocument)) {
    const int room = mOptions.maxThreads - 1 - int(helpers.size());
    if (room <= 0) continue;
    // As many as processors idled (at least one when told to assume an idle one).
    for (int wanted = std::min(room, HelpersWanted(NowMicros() - start)); wanted > 0; --wanted) {
      auto slot = std::make_unique<HelperSlot>();
      if (!StartHelper(*slot)) break;
      helpers.push_back(std::move(slot));
    }
  }
  for (auto& slot : helpers) {
    slot->ended.Wait();
    StMutexLocker lock(slot->mutex);  // the thread posts while it still holds the mutex
  }
  mHelpers = int(helpers.size());
  mTexts.resize(size_t(mLastPageRead.load() + 1));
  return std::move(mTexts);
}

bool PDFPageTexts::ReadNextChunk(poppler::document& document) {
  const int chunkPages = ChunkPages();
  const int first = mNextChunk.fetch_add(1) * chunkPages;
  if (first >= mPages || mEnough.load() || mAbort.load()) return false;
  for (int index = first; index < first + chunkPages && index < mPages; ++index) {
    if (mAbort.load()) return false;
    std::u16string& text = mTexts[size_t(index)];
    text = PageText(document, index);
    if ((mUnits += text.size()) >= mMaxUnits) mEnough = true;
    int last = mLastPageRead.load();
    while (index > last && !mLastPageRead.compare_exchange_weak(last, index)) {
    }
  }
  return true;
}

int PDFPageTexts::HelpersWanted(int64_t elapsedMicros) {
  const int chunkPages = ChunkPages();
  const int chunksLeft = (mPages - mNextChunk.load() * chunkPages + chunkPages - 1) / chunkPages;
  if (elapsedMicros < mOptions.firstHelperMicros || chunksLeft < 2 || mEnough.load()) return 0;
  const int64_t now = NowMicros();
  if (mLooked && now - mLastLookMicros < mOptions.idleCheckMicros) return 0;
  mLastLookMicros = now;
  const double idle = IdleProcessorsSinceLastLook();
  // More threads than chunks left would only open the document to find nothing to read.
  const int wanted = std::max(mOptions.assumeIdleProcessors ? 1 : 0, int(idle));
  return std::min(wanted, chunksLeft - 1);
}

bool PDFPageTexts::StartHelper(HelperSlot& slot) {
  auto* thread = new Helper(*this, slot);
  {
    StMutexLocker lock(slot.mutex);
    slot.thread = thread;
  }
  try {
    thread->Start();
  } catch (...) {
    StMutexLocker lock(slot.mutex);
    slot.thread = nullptr;
    delete thread;
    return false;  // the calling thread reads on alone
  }
  return true;
}

double PDFPageTexts::IdleProcessorsSinceLastLook() {
  uint64_t busy = 0, idle = 0;
  if (!CProcessServices::GetProcessorTimes(&busy, &idle)) return 0;
  const bool first = !mLooked;
  const uint64_t busyDelta = busy - mLastBusy, idleDelta = idle - mLastIdle;
  mLastBusy = busy;
  mLastIdle = idle;
  mLooked = true;
  if (first || busyDelta + idleDelta == 0) return 0;
  int physical = 1, logical = 1;
  CProcessServices::GetProcessServices().GetProcessorCounts(&physical, &logical);
  return double(logical) * double(idleDelta) / double(busyDelta + idleDelta);
}
