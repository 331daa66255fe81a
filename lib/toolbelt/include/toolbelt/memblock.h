// memblock: a growable block of bytes that owns its memory.
//
// Value type (copyable, movable); no thread rule beyond that of a value. Growing keeps the
// bytes already there; new bytes are zero. memblock grows to exactly the size asked for;
// amortizedmemblock (amortizedmemblock.h) over-allocates so that appending is cheap.
// Allocation failure throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class memblock {
public:
  memblock() = default;
  explicit memblock(size_t size) { resize(size); }
  memblock(const void* bytes, size_t size) { assign(bytes, size); }
  memblock(const memblock& other) { assign(other.data(), other.size()); }
  memblock(memblock&& other) noexcept;
  memblock& operator=(const memblock& other);
  memblock& operator=(memblock&& other) noexcept;
  virtual ~memblock() = default;

  uint8_t* data() { return mBytes.get(); }
  const uint8_t* data() const { return mBytes.get(); }
  char* chars() { return reinterpret_cast<char*>(mBytes.get()); }
  const char* chars() const { return reinterpret_cast<const char*>(mBytes.get()); }
  size_t size() const { return mSize; }
  size_t capacity() const { return mCapacity; }
  bool empty() const { return mSize == 0; }
  std::string_view view() const { return std::string_view(chars(), mSize); }

  // Sets the size; bytes past the old size are zero.
  void resize(size_t size);
  // Makes room for `capacity` bytes without changing the size.
  void reserve(size_t capacity);
  void clear() { mSize = 0; }
  // Frees memory beyond the size.
  void shrink_to_fit();

  void assign(const void* bytes, size_t size);
  void append(const void* bytes, size_t size);
  void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  // Removes `count` bytes at the front (what a reader has consumed).
  void erase_front(size_t count);

  bool operator==(const memblock& other) const { return view() == other.view(); }

protected:
  // The capacity to allocate when `needed` bytes must fit.
  virtual size_t GrowTo(size_t needed) const { return needed; }

private:
  void Reallocate(size_t capacity);

  std::unique_ptr<uint8_t[]> mBytes;
  size_t mSize = 0;
  size_t mCapacity = 0;
};
