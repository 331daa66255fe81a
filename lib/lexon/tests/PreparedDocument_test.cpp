// Documents whose words were prepared on another thread go into the index exactly as the
// engine's own tokenizing puts them: same terms, same wdf, same positions, same stored texts.
#include "QuorvalTestRecords.h"

#include "lexon/Quorval.h"
#include "lexon/QuorvalPreparedDocument.h"
#include "lexon/Tokenizer.h"
#include "bedrock/CUTFConverter.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <xapian.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace quorvaltest;

namespace {

// A new index in a temporary folder, open, storing texts.
struct NewIndex {
  explicit NewIndex(const char* name) : package(temp.Join(name)) {
    Open(*engine, package, comparator, true);
  }
  testsupport::TempFolder temp;
  const std::string package;
  PathComparator comparator;
  std::unique_ptr<Quorval> engine{Quorval::New()};
};

// Every term of a document with its wdf and positions.
std::map<std::string, std::pair<Xapian::termcount, std::vector<Xapian::termpos>>> TermsOf(
    Xapian::Database& db, Xapian::docid id) {
  std::map<std::string, std::pair<Xapian::termcount, std::vector<Xapian::termpos>>> terms;
  for (auto t = db.termlist_begin(id); t != db.termlist_end(id); ++t) {
    auto& [wdf, positions] = terms[*t];
    wdf = t.get_wdf();
    for (auto p = t.positionlist_begin(); p != t.positionlist_end(); ++p) positions.push_back(*p);
  }
  return terms;
}

struct Case {
  const char* name;
  std::vector<int> preparedFields;  // prepared on another thread; the rest by the engine
  int packing;  // stored texts of those fields packed: 0 not, 1 for this index, 2 for another
};

TEST(PreparedDocument, IndexesAsTheEngineDoes) {
  NewIndex index("Prepared.qvindex");
  auto& [temp, package, comparator, engine] = index;

  Texts texts;
  texts.field[Quorval::kContent] =
      u"spin_lock_irqsave() takes the lock; the lock is taken. Straße, café, 3.14 und "
      u"日本語のテキスト " + std::u16string(300, u'a') + u" short words again and again";
  texts.field[Quorval::kFileName] = u"locking.rst";
  texts.field[Quorval::kTitle] = u"The Lock Guide";
  texts.field[Quorval::kPeople] = u"Ann Author";
  texts.field[Quorval::kAttributes] = u"kMDItemTitle the lock";

  testsupport::TempFolder otherTemp;
  const std::string otherPackage = otherTemp.Join("Other.qvindex");
  std::unique_ptr<Quorval> other(Quorval::New());
  Open(*other, otherPackage, comparator, true);
  ASSERT_TRUE(engine->TextPacking());
  ASSERT_NE(engine->TextPacking(), other->TextPacking());

  const Case cases[] = {
      {"nothing prepared", {}, 0},
      {"content only", {Quorval::kContent}, 0},
      {"content and metadata", {Quorval::kContent, Quorval::kTitle, Quorval::kPeople,
                                Quorval::kKeywords, Quorval::kAttributes}, 0},
      {"every field", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {"content words and stored text", {Quorval::kContent}, 1},
      {"every field and its stored text", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1},
      {"stored texts packed for another index", {0, 6}, 2},
  };
  const int32_t reference = Add(*engine, texts);
  ASSERT_GT(reference, 0);
  std::vector<int32_t> ids;
  for (const Case& c : cases) {
    QuorvalPreparedDocument prepared;
    const auto packing = c.packing == 1 ? engine->TextPacking() : other->TextPacking();
    std::thread([&] {
      QuorvalDocumentPreparer preparer;
      for (int f : c.preparedFields) {
        preparer.PrepareField(prepared, f, texts.field[f]);
        if (c.packing != 0) preparer.PackField(prepared, f, texts.field[f], packing);
      }
      // A second preparation of a field adds nothing.
      for (int f : c.preparedFields) preparer.PrepareField(prepared, f, u"other words");
    }).join();
    for (int f : c.preparedFields) EXPECT_TRUE(prepared.HasField(f)) << c.name;
    const char16_t* p[Quorval::kFieldCount];
    int32_t n[Quorval::kFieldCount];
    for (int f = 0; f < Quorval::kFieldCount; ++f) {
      p[f] = texts.field[f].data();
      n[f] = int32_t(texts.field[f].size());
    }
    ids.push_back(engine->AddDocument(p, n, &prepared));
    EXPECT_GT(ids.back(), 0) << c.name;
    EXPECT_EQ(prepared.TermCount(), 0u) << c.name << ": the terms were taken over";
  }
  for (size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(engine->GetAllStoredFields(ids[i], false),
              engine->GetAllStoredFields(reference, false))
        << cases[i].name;
  engine->Commit();
  engine->Close();
  other->Close();

  Xapian::Database db(package + "/Index");
  const auto expected = TermsOf(db, Xapian::docid(reference));
  ASSERT_GT(expected.size(), 10u);
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(TermsOf(db, Xapian::docid(ids[i])), expected) << cases[i].name;
    EXPECT_EQ(db.get_document(Xapian::docid(ids[i])).get_data().size(),
              db.get_document(Xapian::docid(reference)).get_data().size())
        << cases[i].name << ": stored texts";
  }
}

// A text of megabytes is tokenized piece by piece; its terms and positions are those of the
// whole text tokenized at once, across every cut (long blank-free runs, other scripts).
TEST(PreparedDocument, ALongTextGivesTheWordsOfTheWholeText) {
  std::u16string text;
  for (int i = 0; text.size() < 1200000; ++i) {
    text += u"word" + CUTFConverter::ToUTF16(std::to_string(i % 977)) + u" ";
    if (i % 5000 == 0) text += std::u16string(30000, u'x') + u"_tail ";  // no blank for long
    if (i % 3001 == 0) text += u"caf\u00e9.cr\u00e8me \u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 ";
  }
  std::map<std::string, std::vector<Xapian::termpos>> expected;
  Xapian::termpos pos = 0;
  Tokenizer(Tokenizer::kIndexMask).ForEachToken(text, [&](const Tokenizer::Token& t) {
    ++pos;
    if (!t.overLong) expected[CUTFConverter::ToUTF8(t.word)].push_back(pos);
  });

  NewIndex index("Long.qvindex");
  auto& [temp, package, comparator, engine] = index;
  QuorvalPreparedDocument prepared;
  QuorvalDocumentPreparer().PrepareField(prepared, Quorval::kContent, text);
  const char16_t* p[Quorval::kFieldCount] = {};
  int32_t n[Quorval::kFieldCount] = {};
  p[Quorval::kContent] = text.data();
  n[Quorval::kContent] = int32_t(text.size());
  const int32_t id = engine->AddDocument(p, n, &prepared);
  ASSERT_GT(id, 0);
  engine->Commit();
  engine->Close();

  Xapian::Database db(package + "/Index");
  std::map<std::string, std::vector<Xapian::termpos>> found;
  for (const auto& [term, counted] : TermsOf(db, Xapian::docid(id)))
    if (!term.empty() && !(term[0] >= 'A' && term[0] <= 'Z')) found[term] = counted.second;
  EXPECT_EQ(found.size(), expected.size());
  EXPECT_TRUE(found == expected);
}

// A text longer than one packing piece is stored piece by piece, by the engine and by a
// preparing thread alike, and reads back whole: surrogate pairs across the cuts, a text
// that compresses and one that does not, with and without a dictionary.
TEST(PreparedDocument, ALongStoredTextReadsBackWhole) {
  // Pieces are cut every 2^17 units: each text has a pair on the units 2^17 - 1 and 2^17.
  std::u16string compressible;
  while (compressible.size() < 700000) {
    compressible += u"the lock is taken ";
    if (compressible.size() > 131000 && compressible.size() < 131071)
      compressible.resize(131071, u'k');
    if (compressible.size() == 131071) compressible += u"\U0001F512";
  }
  std::u16string noisy = u"x";  // then pairs from an odd unit on
  uint32_t seed = 12345;
  while (noisy.size() < 300000) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t c = (seed >> 8) % 0xF0000;  // outside the BMP: two units each
    noisy += char16_t(0xD800 + (c >> 10));
    noisy += char16_t(0xDC00 + (c & 0x3FF));
  }
  const std::string dictionaryBytes(4096, 'l');  // any bytes make a raw-content dictionary

  for (const bool withDictionary : {false, true}) {
    testsupport::TempFolder temp;
    const std::string package = temp.Join("Stored.qvindex");
    PathComparator comparator;
    std::unique_ptr<Quorval> engine(Quorval::New());
    if (withDictionary)
      engine->SetContentCompression(3, dictionaryBytes.data(), int64_t(dictionaryBytes.size()));
    Open(*engine, package, comparator, true);
    for (const std::u16string* text : {&compressible, &noisy}) {
      for (const bool preparedElsewhere : {false, true}) {
        QuorvalPreparedDocument prepared;
        if (preparedElsewhere) {
          std::thread([&] {
            QuorvalDocumentPreparer().PackField(prepared, Quorval::kContent, *text,
                                                engine->TextPacking());
          }).join();
        }
        const char16_t* p[Quorval::kFieldCount] = {};
        int32_t n[Quorval::kFieldCount] = {};
        p[Quorval::kContent] = text->data();
        n[Quorval::kContent] = int32_t(text->size());
        const int32_t id = engine->AddDocument(p, n, &prepared);
        ASSERT_GT(id, 0);
        const std::vector<std::u16string> stored = engine->GetAllStoredFields(id, false);
        ASSERT_EQ(stored.size(), size_t(Quorval::kFieldCount));
        EXPECT_TRUE(stored[Quorval::kContent] == *text)
            << "dictionary " << withDictionary << ", " << text->size() << " units, prepared "
            << preparedElsewhere;
      }
    }
    engine->Close();
  }
}

}  // namespace

namespace {

// Counts the holds let go.
struct CountedHold : QuorvalWriteHold {
  explicit CountedHold(std::atomic<int>& released) : mReleased(released) {}
  ~CountedHold() override { ++mReleased; }
  std::atomic<int>& mReleased;
};

}  // namespace

// What a prepared document holds for its caller goes with it into the engine and is let go
// once the document is written into its shard, or when the document is dropped: removed
// before it was written, or refused by the garbage filter; never before the engine has
// queued the document (it stays the engine's next write until a further call).
TEST(PreparedDocument, AHoldIsLetGoOnceTheDocumentIsWrittenOrDropped) {
  NewIndex index("Held.qvindex");
  auto& [temp, package, comparator, engine] = index;
  std::atomic<int> released{0};
  const std::u16string text = u"the lock is taken and the lock is given back";
  const auto addHeld = [&](const std::u16string& content) {
    QuorvalPreparedDocument prepared;
    QuorvalDocumentPreparer().PrepareField(prepared, Quorval::kContent, content);
    prepared.HoldUntilWritten(std::make_unique<CountedHold>(released));
    const char16_t* p[Quorval::kFieldCount] = {};
    int32_t n[Quorval::kFieldCount] = {};
    p[Quorval::kContent] = content.data();
    n[Quorval::kContent] = int32_t(content.size());
    return engine->AddDocument(p, n, &prepared);
  };

  const int32_t first = addHeld(text);
  ASSERT_GT(first, 0);
  EXPECT_EQ(released.load(), 0) << "held while the engine has not written it";
  const int32_t second = addHeld(text);  // queues the first
  ASSERT_GT(second, 0);
  engine->Commit();
  EXPECT_EQ(released.load(), 2) << "both written by the commit";

  // Handed to its writer at once; a later change of its record reads it back.
  const int32_t handed = addHeld(text);
  ASSERT_GT(handed, 0);
  engine->WriteAddedDocument();
  const std::string record = Record("/docs/handed.txt");
  EXPECT_TRUE(engine->SetDocData(handed, record.data(), int32_t(record.size())));
  EXPECT_EQ(released.load(), 3) << "written before the record was read back";
  EXPECT_EQ(engine->GetDocDataSize(handed), int32_t(record.size()));

  // Removed while it was still the engine's next write.
  const int32_t removed = addHeld(text);
  ASSERT_GT(removed, 0);
  engine->RemoveDocument(removed);
  EXPECT_EQ(released.load(), 4);

  // Refused: the hold stays with the prepared document, which the caller drops.
  engine->SetGarbageFilter(2, 0.5f);
  EXPECT_EQ(addHeld(u"many words never seen before in this index"), -1);
  EXPECT_EQ(released.load(), 5);

  // Let go when the index closes with it as its next write.
  engine->SetGarbageFilter(0, 0);
  ASSERT_GT(addHeld(text), 0);
  engine->Close();
  EXPECT_EQ(released.load(), 6);
}
