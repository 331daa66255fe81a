// The generated corpus of the search benchmarks: documents drawn from a vocabulary of
// pronounceable words, and their adding to an index engine with a record as the indexer
// writes it.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "core/IndexerDocData.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"

namespace benchcorpus {

// A vocabulary of pronounceable words; documents draw from it with a skewed law, so that a
// few words are in most documents and most words in few.
struct Corpus {
  std::vector<std::string> words;
  std::vector<std::vector<int>> docs;  // word indexes per document

  Corpus(int docCount, std::mt19937& rng) {
    static const char* sSyllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "to", "vi",
                                       "ze", "po", "da", "fe", "gu", "hi", "jo", "be"};
    for (int i = 0; i < 4000; ++i) {
      std::string w;
      int n = i;
      do {
        w += sSyllables[n % 16];
        n /= 16;
      } while (n > 0);
      w += sSyllables[(i * 7) % 16];
      words.push_back(w);
    }
    std::discrete_distribution<int> pick = Skewed();
    std::uniform_int_distribution<int> length(40, 160);
    docs.resize(size_t(docCount));
    for (auto& doc : docs) {
      const int n = length(rng);
      doc.reserve(size_t(n));
      for (int k = 0; k < n; ++k) doc.push_back(pick(rng));
    }
  }
  std::discrete_distribution<int> Skewed() const {
    std::vector<double> weights;
    for (size_t i = 0; i < words.size(); ++i) weights.push_back(1.0 / double(i + 10));
    return std::discrete_distribution<int>(weights.begin(), weights.end());
  }
  std::string Text(size_t doc) const {
    std::string text;
    for (int w : docs[doc]) {
      if (!text.empty()) text += ' ';
      text += words[size_t(w)];
    }
    return text;
  }
};

inline void AddDocument(Quorval& engine, const std::string& path, const std::string& text) {
  const std::u16string content = CUTFConverter::ToUTF16(text);
  const char16_t* texts[Quorval::kFieldCount] = {content.c_str()};
  int32_t lengths[Quorval::kFieldCount] = {int32_t(content.size())};
  const int32_t id = engine.AddDocument(texts, lengths);
  IndexerDocData::Fields f;
  f.Path = path.c_str();
  f.ModifDate = 1700000000;
  f.CreationDate = 1690000000;
  f.Size = int64_t(text.size());
  f.ItemType = 3;
  f.Language = "en";
  IndexerDocData::Record r;
  IndexerDocData::Alloc(3, 0, f, r);
  engine.SetDocData(id, r.Bytes, r.Size);
  IndexerDocData::Dealloc(r);
}

}  // namespace benchcorpus
