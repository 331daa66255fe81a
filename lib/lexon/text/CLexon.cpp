#include "lexon/CLexon.h"

#include "lexon/Tokenizer.h"

#include <array>
#include <memory>

namespace {

constexpr size_t kMaskCount = size_t(Tokenizer::kAllIgnoreBits) + 1;

}  // namespace

const CUnicodeMappingTable& CLexon::MappingTableForExactStringIgnoreMask(uint32_t ignoreMask,
                                                                         bool exactStringMeaning) {
  // Every table is small (the mask and an ASCII map): make all of them once, thread-safely.
  static const std::array<std::unique_ptr<CUnicodeMappingTable>, kMaskCount> sTables = [] {
    std::array<std::unique_ptr<CUnicodeMappingTable>, kMaskCount> tables;
    for (size_t m = 0; m < kMaskCount; ++m)
      tables[m] = std::make_unique<CUnicodeMappingTable>(uint32_t(m));
    return tables;
  }();
  uint32_t mask = ignoreMask & Tokenizer::kAllIgnoreBits;
  if (!exactStringMeaning) mask |= Tokenizer::kIndexMask;
  return *sTables[mask];
}
