// Records in the indexer's layout (version 3.0) and a path comparator with a prefix mode,
// for the engine's tests.
#pragma once

#include "lexon/Quorval.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvaltest {

// Dates, size, item type and flags (11 bytes), then path, title and author, each ending in 0.
inline std::string Record(const std::string& path, const std::string& title = "",
                          int32_t date = 1700000000) {
  std::string r(11, '\0');
  std::memcpy(r.data(), &date, 4);
  uint32_t size = uint32_t(path.size());
  std::memcpy(r.data() + 4, &size, 4);
  r[10] = 2;  // visible
  r += path;
  r.push_back('\0');
  r += title;
  r.push_back('\0');
  r.push_back('\0');  // author
  return r;
}

inline std::string_view PathOf(const void* record, int size) {
  if (size <= 11) return {};
  std::string_view rest(static_cast<const char*>(record) + 11, size_t(size - 11));
  return rest.substr(0, rest.find('\0'));
}

// Byte comparison of the paths; in prefix mode a path that begins with the first one's
// compares equal (the key is always the first argument).
class PathComparator : public QuorvalDocDataComparator {
public:
  bool prefixMode = false;
  int calls = 0;
  int CompareDocData(Quorval*, void* r1, int s1, void* r2, int s2) override {
    ++calls;
    std::string_view a = PathOf(r1, s1), b = PathOf(r2, s2);
    if (!prefixMode) return a < b ? -1 : (a > b ? 1 : 0);
    size_t n = std::min(a.size(), b.size());
    int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() > b.size() ? 1 : 0;
  }
};

struct Texts {
  std::u16string field[Quorval::kFieldCount];
};

inline int32_t Add(Quorval& engine, const Texts& texts) {
  const char16_t* p[Quorval::kFieldCount];
  int32_t n[Quorval::kFieldCount];
  for (int f = 0; f < Quorval::kFieldCount; ++f) {
    p[f] = texts.field[f].data();
    n[f] = int32_t(texts.field[f].size());
  }
  return engine.AddDocument(p, n, 1, 4, 10000, -1, 0, 0, 0);
}

// Adds a document with a content text and sets its record.
inline int32_t AddWithRecord(Quorval& engine, const std::string& path, const std::u16string& content) {
  Texts texts;
  texts.field[0] = content;
  texts.field[1] = u"name of " + std::u16string(path.begin(), path.end());
  int32_t id = Add(engine, texts);
  if (id > 0) {
    std::string r = Record(path);
    engine.SetDocData(id, r.data(), int32_t(r.size()));
  }
  return id;
}

inline void Open(Quorval& engine, const std::string& package, PathComparator& comparator,
                 bool storeContents = true, const char* secret = "") {
  int major = 3, minor = 0;
  engine.OpenOrCreate(0x51725674 /* QrVt */, 0x496E6478 /* Indx */, &major, &minor,
                      package.c_str(), "Index", 1, 9, -1, &comparator, nullptr, storeContents,
                      true, 1, secret, 1);
}

}  // namespace quorvaltest
