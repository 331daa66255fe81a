// Named shared memory between processes: what one process writes, another reads from a
// read-only mapping; names are checked; errors are the documented levels.
#include "bedrock/CSharedMemory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <span>
#include <string>

#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// Removes the block when the test ends, however it ends.
struct UnlinkAtEnd {
  std::string name;
  // A test may already have unlinked the name itself: a second Unlink returns false and does not
  // throw.
  ~UnlinkAtEnd() { CSharedMemory::Unlink(name); }
};

int ChildStatus(pid_t pid) {
  int status = 0;
  // Blocks until the child ends and gives the raw wait status, which is 0 only after a normal exit
  // with 0. Any other ending has to be taken apart with WIFSIGNALED and its relatives.
  waitpid(pid, &status, 0);
  return status;
}

// U+1F600 takes two UTF-16 code units, so size() counts units and not characters. The tests reckon
// a block's bytes as units times two.
const std::u16string kText = u"extracted text \u00E9 \U0001F600 \u2016\u2182\u2016 end";

TEST(CSharedMemory, ABlockWrittenByOneProcessIsReadByAnother) {
  UnlinkAtEnd guard{CSharedMemory::MakeUniqueName("qvtest")};
  CSharedMemory block;
  size_t bytes = kText.size() * sizeof(char16_t);
  block.Create(guard.name, bytes);
  // The size is the one asked for, not rounded up to whole pages.
  ASSERT_EQ(block.GetSize(), bytes);
  std::memcpy(block.GetAddress(), kText.data(), bytes);

  pid_t pid = fork();
  if (pid == 0) {
    CSharedMemory reader;
    reader.OpenExisting(guard.name, true);
    bool same = reader.GetSize() == bytes &&
                std::u16string(static_cast<const char16_t*>(reader.GetAddress()), bytes / 2) == kText;
    reader.Close();
    // _exit skips destructors, so the child's copy of guard does not unlink the name while the
    // parent still needs it. It also keeps the child from running on into the remaining tests.
    _exit(same ? 0 : 1);
  }
  EXPECT_EQ(ChildStatus(pid), 0);

  // A read-write opening in another process changes what the creator sees.
  pid = fork();
  if (pid == 0) {
    CSharedMemory writer;
    writer.OpenExisting(guard.name, false);
    static_cast<char16_t*>(writer.GetAddress())[0] = u'E';
    _exit(0);
  }
  EXPECT_EQ(ChildStatus(pid), 0);
  // The text began with a small e, so the capital can only have come through the mapping shared
  // with the child.
  EXPECT_EQ(static_cast<const char16_t*>(block.GetAddress())[0], u'E');
}

TEST(CSharedMemory, AReadOnlyMappingCannotBeWritten) {
  UnlinkAtEnd guard{CSharedMemory::MakeUniqueName("qvtest")};
  CSharedMemory block;
  block.Create(guard.name, 4096);
  pid_t pid = fork();
  if (pid == 0) {
    CSharedMemory reader;
    reader.OpenExisting(guard.name, true);
    signal(SIGSEGV, SIG_DFL);  // a sanitizer's handler would turn the signal into an exit
    // Volatile keeps the compiler from dropping a store that nothing reads. If the write went
    // through, the child would exit with 0 and the WIFSIGNALED check would fail.
    static_cast<volatile char*>(reader.GetAddress())[0] = 'x';
    _exit(0);
  }
  int status = ChildStatus(pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  // A new block is filled with zeros, so a zero here shows that the child's x never arrived.
  EXPECT_EQ(static_cast<const char*>(block.GetAddress())[0], '\0');
}

TEST(CSharedMemory, NamesAreChecked) {
  // A valid name is one slash followed by 1 to 254 bytes with no further slash or null byte, and
  // "/.." is refused. With the slash, 255 bytes pass and 256 do not. The explicit length 4 keeps
  // the null byte inside the string, which would otherwise end at "/a".
  const std::pair<std::string, bool> cases[] = {
      {"/qv-block", true}, {"qv-block", false}, {"/", false},          {"/a/b", false},
      {"//a", false},      {"/..", false},      {std::string("/a\0b", 4), false},
      {"/" + std::string(254, 'n'), true},      {"/" + std::string(255, 'n'), false},
  };
  for (const auto& [name, valid] : cases) {
    EXPECT_EQ(CSharedMemory::IsValidName(name), valid) << name;
    if (valid) continue;
    CSharedMemory block;
    try {
      block.OpenExisting(name, true);
      ADD_FAILURE() << name;
    } catch (const HierarchicalException& e) {
      // In the errors tested here the first number says what went wrong (1 a bad name, 2 no such
      // block, 3 a name already taken) and the second which call met it (1 Create, 2 OpenExisting,
      // 3 CopyExisting).
      EXPECT_TRUE(e.FindLevel(SharedMemoryErrors::kClass, 1, 2)) << name;
    }
  }
  EXPECT_NE(CSharedMemory::MakeUniqueName("x"), CSharedMemory::MakeUniqueName("x"));
}

TEST(CSharedMemory, ErrorsAreTheDocumentedLevels) {
  UnlinkAtEnd guard{CSharedMemory::MakeUniqueName("qvtest")};
  CSharedMemory missing;
  try {
    missing.OpenExisting(guard.name, true);
    ADD_FAILURE() << "opened a block that does not exist";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(SharedMemoryErrors::kClass, 2, 2, ENOENT));
    EXPECT_EQ(e.First().name, guard.name);
  }
  // A failed opening leaves the object closed.
  EXPECT_FALSE(missing.IsOpen());

  CSharedMemory block;
  block.Create(guard.name, 16);
  CSharedMemory twice;
  try {
    // Create does not take over a block that exists: the second call fails with EEXIST, even
    // within one process.
    twice.Create(guard.name, 16);
    ADD_FAILURE() << "made a block that exists";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(SharedMemoryErrors::kClass, 3, 1, EEXIST));
  }
  EXPECT_THROW(block.OpenExisting(guard.name, true), HierarchicalException);  // already holds one

  // Unlinking removes the name; the creator's mapping stays usable.
  EXPECT_TRUE(CSharedMemory::Unlink(guard.name));
  EXPECT_FALSE(CSharedMemory::Unlink(guard.name));
  // Byte 15 is the last of the 16, written after the name is gone.
  static_cast<char*>(block.GetAddress())[15] = 'z';
  EXPECT_THROW(CSharedMemory().OpenExisting(guard.name, true), HierarchicalException);
  block.Close();
  EXPECT_FALSE(block.IsOpen());
  EXPECT_EQ(block.GetAddress(), nullptr);
}

TEST(CSharedMemory, CopyExistingTakesAtMostWhatTheTargetHolds) {
  UnlinkAtEnd guard{CSharedMemory::MakeUniqueName("qvtest")};
  const size_t bytes = kText.size() * sizeof(char16_t);
  pid_t pid = fork();
  if (pid == 0) {
    CSharedMemory writer;
    writer.Create(guard.name, bytes);
    std::memcpy(writer.GetAddress(), kText.data(), bytes);
    _exit(0);  // the block outlives its creator until unlinked
  }
  // Waiting for the child first ensures that the whole text is in the block before it is copied.
  ASSERT_EQ(ChildStatus(pid), 0);

  // Wanted code units (-1: the whole block, however large) and what is copied.
  struct { long wanted; size_t expected; } cases[] = {
      {-1, kText.size()}, {0, 0}, {5, 5}, {long(kText.size()), kText.size()},
      {long(kText.size()) + 8, kText.size()},  // a target larger than the block
  };
  for (const auto& c : cases) {
    std::u16string text;
    size_t seenSize = 0;
    // The callback is told the block's size, makes room and returns the bytes to fill. The smaller
    // of block and target is copied: 5 units wanted give a 10-byte target and 10 bytes copied,
    // while a target 8 units too large still gets only the block's bytes.
    const size_t copied = CSharedMemory::CopyExisting(guard.name, [&](size_t blockSize) {
      seenSize = blockSize;
      text.assign(c.wanted < 0 ? blockSize / 2 : size_t(c.wanted), u'#');
      return std::as_writable_bytes(std::span(text));
    });
    EXPECT_EQ(seenSize, bytes);
    ASSERT_EQ(copied, c.expected * 2) << c.wanted;
    // Cuts off the '#' filler that remains when the target was larger than the block.
    text.resize(copied / 2);
    EXPECT_EQ(text, kText.substr(0, c.expected)) << c.wanted;
  }

  const auto nothing = [](size_t) { return std::span<std::byte>(); };
  CSharedMemory::Unlink(guard.name);
  try {
    CSharedMemory::CopyExisting(guard.name, nothing);
    ADD_FAILURE() << "copied a block that does not exist";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(SharedMemoryErrors::kClass, 2, 3, ENOENT));
    EXPECT_EQ(e.First().name, guard.name);
  }
  try {
    CSharedMemory::CopyExisting("no-slash", nothing);
    ADD_FAILURE() << "accepted a bad name";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(SharedMemoryErrors::kClass, 1, 3));
  }
}

TEST(CSharedMemory, AnEmptyBlockHasNoAddress) {
  UnlinkAtEnd guard{CSharedMemory::MakeUniqueName("qvtest")};
  CSharedMemory block;
  // A mapping of length zero is not possible, so an empty block is open with a null address.
  // IsOpen, not the address, tells whether an object holds a block.
  block.Create(guard.name, 0);
  CSharedMemory reader;
  reader.OpenExisting(guard.name, true);
  EXPECT_EQ(reader.GetSize(), 0u);
  EXPECT_EQ(reader.GetAddress(), nullptr);
  EXPECT_TRUE(reader.IsOpen());
}

}  // namespace
