/*
 * Manages the block's one buffer, keeping mSize <= mCapacity. When resize or append runs out of
 * room, GrowTo picks the capacity and Reallocate moves the bytes. Inside a memblock constructor
 * the virtual GrowTo is still memblock's own, so a block built from bytes starts at exactly their
 * size, even as an amortizedmemblock.
 */
#include "toolbelt/memblock.h"

#include <cstring>
#include <new>

memblock::memblock(memblock&& other) noexcept
    : mBytes(std::move(other.mBytes)), mSize(other.mSize), mCapacity(other.mCapacity) {
  other.mSize = 0;
  other.mCapacity = 0;
}

memblock& memblock::operator=(const memblock& other) {
  if (this != &other) assign(other.data(), other.size());
  return *this;
}

memblock& memblock::operator=(memblock&& other) noexcept {
  if (this != &other) {
    mBytes = std::move(other.mBytes);
    mSize = other.mSize;
    mCapacity = other.mCapacity;
    other.mSize = 0;
    other.mCapacity = 0;
  }
  return *this;
}

void memblock::Reallocate(size_t capacity) {
  // The new memory is not zeroed here; resize clears what it exposes.
  std::unique_ptr<uint8_t[]> bytes(capacity ? new uint8_t[capacity] : nullptr);
  if (mSize) memcpy(bytes.get(), mBytes.get(), mSize);
  mBytes = std::move(bytes);
  mCapacity = capacity;
}

void memblock::reserve(size_t capacity) {
  if (capacity > mCapacity) Reallocate(capacity);
}

void memblock::resize(size_t size) {
  if (size > mCapacity) Reallocate(GrowTo(size));
  // Also clears bytes left from a longer past: after "hello world", resize(5) and then resize(8)
  // give "hello" and three zeros.
  if (size > mSize) memset(mBytes.get() + mSize, 0, size - mSize);
  mSize = size;
}

void memblock::shrink_to_fit() {
  if (mCapacity > mSize) Reallocate(mSize);
}

void memblock::assign(const void* bytes, size_t size) {
  // With the size at 0, append writes from the start and a reallocation copies no old bytes.
  mSize = 0;
  append(bytes, size);
}

void memblock::append(const void* bytes, size_t size) {
  if (size == 0) return;
  if (size > SIZE_MAX - mSize) throw std::bad_alloc();
  size_t needed = mSize + size;
  if (needed > mCapacity) {
    // `bytes` may point into this block: copy before the old memory goes.
    memblock keep;
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    if (mBytes && from >= mBytes.get() && from < mBytes.get() + mCapacity) {
      keep.assign(from, size);
      from = keep.data();
    }
    Reallocate(GrowTo(needed));
    memcpy(mBytes.get() + mSize, from, size);
  } else {
    memmove(mBytes.get() + mSize, bytes, size);
  }
  mSize = needed;
}

void memblock::erase_front(size_t count) {
  if (count >= mSize) {
    mSize = 0;
    return;
  }
  memmove(mBytes.get(), mBytes.get() + count, mSize - count);
  mSize -= count;
}
