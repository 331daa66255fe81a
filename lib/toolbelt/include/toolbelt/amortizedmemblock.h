// amortizedmemblock: a memblock that grows by half again its capacity (at least 256
// bytes) whenever it must grow, so that a run of appends costs linear time.
// Value type, as memblock.
#pragma once

#include "toolbelt/memblock.h"

class amortizedmemblock : public memblock {
public:
  using memblock::memblock;
  amortizedmemblock() = default;

protected:
  size_t GrowTo(size_t needed) const override {
    size_t grown = capacity() + capacity() / 2;
    if (grown < 256) grown = 256;
    return grown > needed ? grown : needed;
  }
};
