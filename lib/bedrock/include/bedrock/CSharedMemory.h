// CSharedMemory: a POSIX named shared-memory block (shm_open + mmap). The extractor helper
// creates a block and writes a document's text into it; the indexer opens it by name,
// read-only, copies the text out and closes it; the creator unlinks the name when the
// reader is done.
//
// A name is "/" followed by 1 to 254 characters, none of them "/" or NUL. Blocks are made
// with mode 0600 (other users cannot open them).
//
// Owns its mapping: Close (or the destructor) unmaps it; the name stays until Unlink.
// Owned by one thread; not copyable.
//
// Errors: HierarchicalException "ShMm", err = errno where there is one, name = the block's
// name: what 1 bad name, 2 no block of that name, 3 the block cannot be made or opened
// (one exists already, no permission, …), 4 it cannot be sized, 5 it cannot be mapped,
// 6 this object already holds a block, 7 it cannot be read. when 1 from Create, 2 from
// OpenExisting, 3 from CopyExisting.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

class CSharedMemory {
public:
  CSharedMemory() = default;
  ~CSharedMemory() { Close(); }
  CSharedMemory(const CSharedMemory&) = delete;
  CSharedMemory& operator=(const CSharedMemory&) = delete;

  // Makes a new block of `size` bytes (zero-filled) and maps it read-write. A block of the
  // same name must not exist. Throws "ShMm" 1, 3, 4, 5, 6.
  void Create(const std::string& name, size_t size);
  // Maps the existing block `name`, read-only when `readOnly`. Its size is the block's
  // size now. Throws "ShMm" 1, 2, 3, 5, 6.
  void OpenExisting(const std::string& name, bool readOnly);

  bool IsOpen() const { return !mName.empty(); }
  const std::string& GetName() const { return mName; }
  size_t GetSize() const { return mSize; }
  // The mapped bytes; null for a block of size 0 or when closed. Writing through the
  // address of a read-only mapping kills the process (SIGSEGV).
  void* GetAddress() const { return mAddress; }

  // Unmaps the block; nothing when it holds none.
  void Close();

  // Copies the start of the existing block `name` without mapping it: for a reader that
  // takes one copy of a block, which then costs no mapping to set up and tear down and no
  // page faults. `target(blockSize)` gives where the bytes go; at most its size is copied
  // (a block that shrank meanwhile gives fewer). Returns the number of bytes copied.
  // Throws "ShMm" 1, 2, 3, 7 (when 3), and what `target` throws.
  static size_t CopyExisting(const std::string& name,
                             const std::function<std::span<std::byte>(size_t blockSize)>& target);

  // Removes the name (a mapping that is open stays usable). True when a block was removed.
  static bool Unlink(const std::string& name);
  static bool IsValidName(const std::string& name);
  // A name that no other block of this machine has: "/<stem>-<pid>-<counter>-<random>".
  static std::string MakeUniqueName(const std::string& stem);

private:
  void Map(int fd, size_t size, bool readOnly, int when, const std::string& name);

  std::string mName;
  void* mAddress = nullptr;
  size_t mSize = 0;
};
