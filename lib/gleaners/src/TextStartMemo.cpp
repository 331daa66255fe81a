#include "TextStartMemo.h"

std::optional<TextStartMemo::Key> TextStartMemo::KeyOf(const FileSpecCachedInfo::Facts& facts,
                                                       bool compressed) {
  // Facts that do not name a file (never read, or of a file system without inode numbers)
  // cannot tell that the file is the same.
  if (!facts.exists || facts.inode == 0 || facts.changeNs == 0) return std::nullopt;
  return Key{facts.device, facts.inode, compressed};
}

std::optional<bool> TextStartMemo::Find(const FileSpecCachedInfo::Facts& facts,
                                        bool compressed) const {
  const std::optional<Key> key = KeyOf(facts, compressed);
  if (!key) return std::nullopt;
  const auto it = mEntries.find(*key);
  if (it == mEntries.end() || it->second.changeNs != facts.changeNs ||
      it->second.size != facts.size)
    return std::nullopt;
  return it->second.looksText;
}

void TextStartMemo::Remember(const FileSpecCachedInfo::Facts& facts, bool compressed,
                             bool looksText) {
  const std::optional<Key> key = KeyOf(facts, compressed);
  if (!key) return;
  if (mEntries.size() >= kMaxEntries && !mEntries.count(*key)) mEntries.clear();
  mEntries[*key] = Verdict{facts.changeNs, facts.size, looksText};
}
