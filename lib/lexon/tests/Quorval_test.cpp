// The engine's storage half through its public interface: open/create, records and
// lookups, removal and statistics, stored texts, archive, compaction and dictionary export.
#include "QuorvalTestRecords.h"

#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace quorvaltest;
namespace fs = std::filesystem;

namespace {

// Gives each test a temporary folder of its own with a new index open in it, and short ways to ask
// the engine about it. GoogleTest builds a new fixture object for each test, so IDs start afresh,
// with 1 for the first document, and no test leans on what another one added.
class QuorvalTest : public ::testing::Test {
protected:
  void SetUp() override {
    mPackage = mTemp.Join("Test.qvindex");
    Reopen();
  }
  // The old engine is destroyed inside reset(), before Open() runs. Were it still alive, the open
  // would find the index held by a writer and throw, as SecondWriterIsReportedAsLocked shows.
  // Tests with changes to keep call Commit() or Close() first.
  void Reopen(bool storeContents = true) {
    mEngine.reset(Quorval::New());
    Open(*mEngine, mPackage, mComparator, storeContents);
  }
  std::string ReadRecord(int32_t id) {
    int32_t size = mEngine->GetDocDataSize(id);
    if (size < 0) return "<none>";
    std::string r(size_t(size), '\0');
    EXPECT_TRUE(mEngine->GetDocData(id, r.data()));
    return r;
  }
  // The key is a whole record, because the comparator takes records; PathComparator reads only the
  // path in it, so the default title and date do not matter. Not found becomes -1, a value no
  // added document has.
  int32_t Find(const std::string& path) {
    std::string key = Record(path);
    int32_t id = -1;
    return mEngine->FindDocument(key.data(), int32_t(key.size()), &id) ? id : -1;
  }
  // Prefix mode is on for this one call only. Find() uses the same comparator and needs exact
  // comparison, so the mode must be off again before returning.
  std::vector<int32_t> FindAll(const std::string& path, bool prefix) {
    std::string key = Record(path);
    mComparator.prefixMode = prefix;
    std::vector<int32_t> ids = mEngine->FindDocuments(key.data(), int32_t(key.size()));
    mComparator.prefixMode = false;
    return ids;
  }
  QuorvalStatistics Stats() {
    QuorvalStatistics s;
    mEngine->GetStatistics(s);
    return s;
  }

  // Members are destroyed from the last to the first: the engine goes before the comparator it was
  // given a pointer to, and the folder goes last, once no engine has files open in it. Keep this
  // order.
  testsupport::TempFolder mTemp;
  std::string mPackage;
  PathComparator mComparator;
  std::unique_ptr<Quorval> mEngine;
};

// The number of the exception's first entry, or -1 when that entry belongs to another error class,
// so that an equal number from elsewhere does not pass for the engine's own error.
int32_t FirstWhat(const HierarchicalException& e) {
  return e.First().classCode == Quorval::kErrorClass ? e.First().what : -1;
}

// SetUp() has already created the index, so the call below opens an existing one. It is spelled
// out instead of using Open() because that helper keeps the version numbers to itself, and here
// they are checked after the call.
TEST_F(QuorvalTest, CreateReopenAndDelete) {
  int major = 3, minor = 0;
  mEngine.reset(Quorval::New());
  mEngine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, mPackage.c_str(), "Index", 1, 9, -1,
                        &mComparator, nullptr, true, true, 1, "", 1);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 0);
  EXPECT_TRUE(fs::is_directory(mPackage + "/Index"));

  int32_t a = AddWithRecord(*mEngine, "/docs/a.txt", u"alpha beta");
  int32_t b = AddWithRecord(*mEngine, "/docs/b.txt", u"gamma delta");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const char caller[4] = {0x12, 0x34, 0x56, 0x78};
  mEngine->StoreCallerData(caller, 4);
  // No Commit() came before: that the records, texts and caller data are there after the reopen
  // shows that Close() writes what is pending.
  mEngine->Close();

  Reopen();
  EXPECT_EQ(ReadRecord(a), Record("/docs/a.txt"));
  EXPECT_EQ(ReadRecord(b), Record("/docs/b.txt"));
  EXPECT_EQ(Find("/docs/b.txt"), b);
  // The texts come in the order of the IDs asked for; 0, 0 is a range of fields that holds the
  // content alone.
  EXPECT_EQ(mEngine->GetStoredFields({a, b}, 0, 0), (std::vector<std::u16string>{u"alpha beta", u"gamma delta"}));
  EXPECT_EQ(mEngine->CallerData(), std::string(caller, 4));
  mEngine->Close();

  Quorval::Delete(mPackage.c_str(), "Index", false, false);
  EXPECT_FALSE(fs::exists(mPackage + "/Index"));
  Quorval::Delete(mPackage.c_str(), "Index", false, false);  // nothing left: still fine
}

// One set of paths to add together. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct LookupCase {
  const char* name;
  std::vector<std::string> paths;
};

class QuorvalLookup : public QuorvalTest, public ::testing::WithParamInterface<LookupCase> {};

// The first round asks while the documents are still uncommitted, the second asks a new engine
// that has only what was written. The IDs from the first round must hold in both.
TEST_P(QuorvalLookup, RecordReadsBackAndPathFindsIt) {
  const std::vector<std::string>& paths = GetParam().paths;
  std::vector<int32_t> ids;
  for (const std::string& p : paths) ids.push_back(AddWithRecord(*mEngine, p, u"some words"));
  for (int round = 0; round < 2; ++round) {  // before and after a commit and reopen
    for (size_t i = 0; i < paths.size(); ++i) {
      ASSERT_GE(ids[i], 0);
      EXPECT_EQ(ReadRecord(ids[i]), Record(paths[i]));
      EXPECT_EQ(Find(paths[i]), ids[i]) << "path of " << paths[i].size() << " bytes";
      EXPECT_EQ(FindAll(paths[i], false), std::vector<int32_t>{ids[i]});
    }
    // One byte more than a stored path must not match, however long the part they share.
    EXPECT_EQ(Find(paths[0] + "x"), -1);
    mEngine->Commit();
    Reopen();
  }
}

// A path of exactly `length` bytes, with a slash at every 20th position and `last` at the end. For
// 300: a slash and 298 letters make 299 bytes, positions 20 to 280 get slashes, and `last` becomes
// byte 300. The length must be at least 2, as the subtraction is unsigned.
std::string LongPath(size_t length, char last) {
  std::string p = "/" + std::string(length - 2, 'd');
  for (size_t i = 20; i < p.size(); i += 20) p[i] = '/';
  return p + last;
}

// The pair of 300-byte paths shares its first 299 bytes, so only a comparison that reaches the
// last byte tells them apart. The non-ASCII pair shares its folder and differs in the file name,
// and the names have different byte lengths in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Quorval, QuorvalLookup,
    ::testing::Values(LookupCase{"Short", {"/a.txt", "/b/c.txt"}},
                      LookupCase{"ThousandBytes", {LongPath(1000, 'x')}},
                      LookupCase{"DifferOnlyAfterByte245", {LongPath(300, 'x'), LongPath(300, 'y')}},
                      LookupCase{"NonAscii", {"/Ünïcode/файл.txt", "/Ünïcode/文件.txt"}}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// A record can be replaced without adding the document again: the ID stays, while lookups must
// follow the new path and forget the old one, both for exact keys and for folder prefixes.
TEST_F(QuorvalTest, SetDocDataReplacesRecordAndPathTerms) {
  int32_t id = AddWithRecord(*mEngine, "/old/place.txt", u"text");
  mEngine->Commit();
  // Same length (the in-place date update) and a moved path.
  std::string dated = Record("/old/place.txt", "", 1800000000);
  ASSERT_TRUE(mEngine->SetDocData(id, dated.data(), int32_t(dated.size())));
  EXPECT_EQ(ReadRecord(id), dated);
  std::string moved = Record("/new/place.txt");
  ASSERT_TRUE(mEngine->SetDocData(id, moved.data(), int32_t(moved.size())));
  EXPECT_EQ(Find("/old/place.txt"), -1);
  EXPECT_EQ(Find("/new/place.txt"), id);
  EXPECT_TRUE(FindAll("/old/", true).empty());
  EXPECT_EQ(FindAll("/new/", true), std::vector<int32_t>{id});
  // An ID that was not handed out gives false and no exception.
  EXPECT_FALSE(mEngine->SetDocData(9999, moved.data(), int32_t(moved.size())));
}

// A first build answers "not there" from the paths it gave out itself; every path it gave
// out (the pending document's, a moved one, one removed and added again) is still found,
// through the same answers as on an index that held documents when it opened.
TEST_F(QuorvalTest, FirstBuildFindsWhatItAddedAndNothingElse) {
  // The first round works on the empty index from SetUp(), the second on the same index reopened
  // with the first round's documents in it. Both make the same calls, so a difference between the
  // two ways of answering shows up as a failure in one round.
  for (int round = 0; round < 2; ++round) {
    const std::string base = round == 0 ? "/first/" : "/second/";
    int32_t kept = AddWithRecord(*mEngine, base + "kept.txt", u"one");
    int32_t moved = AddWithRecord(*mEngine, base + "before.txt", u"two");
    std::string record = Record(base + "after.txt");
    ASSERT_TRUE(mEngine->SetDocData(moved, record.data(), int32_t(record.size())));
    int32_t removed = AddWithRecord(*mEngine, base + "again.txt", u"three");
    // Removing the document must also take back its path, or the lookup below would still return
    // the old ID. Added again, the path must lead to the new ID and not to the removed one.
    mEngine->RemoveDocument(removed);
    EXPECT_EQ(Find(base + "again.txt"), -1);
    int32_t again = AddWithRecord(*mEngine, base + "again.txt", u"four");
    int32_t pending = AddWithRecord(*mEngine, base + "pending.txt", u"five");  // not written yet
    EXPECT_EQ(Find(base + "pending.txt"), pending);
    EXPECT_EQ(Find(base + "kept.txt"), kept);
    EXPECT_EQ(Find(base + "after.txt"), moved);
    EXPECT_EQ(Find(base + "before.txt"), -1);
    EXPECT_EQ(Find(base + "again.txt"), again);
    EXPECT_EQ(Find(base + "never.txt"), -1);
    if (round == 0) {
      mEngine->Commit();
      Reopen();  // now an index with documents: every path is looked up
      EXPECT_EQ(Find("/first/kept.txt"), kept);
      EXPECT_EQ(Find("/first/after.txt"), moved);
    }
  }
  // The ID went out of scope with its round, so this checks only that the first folder's path is
  // still found after the second round.
  EXPECT_NE(Find("/first/again.txt"), -1);
}

// The slash at the end of the key keeps neighbours out. Against "/a" the key "/a/" agrees in two
// bytes but is longer, so it compares greater; against "/ab/z.txt" the third byte decides, '/'
// before 'b'; "/a/b/y.txt" begins with the whole key and compares equal.
TEST_F(QuorvalTest, PrefixModeFindsOnlyTheFolder) {
  int32_t ax = AddWithRecord(*mEngine, "/a/x.txt", u"one");
  int32_t aby = AddWithRecord(*mEngine, "/a/b/y.txt", u"two");
  int32_t abz = AddWithRecord(*mEngine, "/ab/z.txt", u"three");
  AddWithRecord(*mEngine, "/a", u"four");
  // The result is in ID order. By bytes "/a/b/y.txt" would come before "/a/x.txt", but it was
  // added later.
  EXPECT_EQ(FindAll("/a/", true), (std::vector<int32_t>{ax, aby}));
  EXPECT_EQ(FindAll("/ab/", true), std::vector<int32_t>{abz});
  EXPECT_EQ(FindAll("/a/b/", true), std::vector<int32_t>{aby});
  EXPECT_EQ(FindAll("/", true).size(), 4u);
  EXPECT_TRUE(FindAll("/a/", false).empty());  // exact mode: no document is "/a/"
  mEngine->RemoveDocument(aby);
  EXPECT_EQ(FindAll("/a/", true), std::vector<int32_t>{ax});
}

TEST_F(QuorvalTest, RemovalDeletedListAndStatistics) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(AddWithRecord(*mEngine, "/f/" + std::to_string(i), u"word"));
  // The IDs are passed in falling order on purpose: the list of deleted documents below must come
  // back in rising order.
  mEngine->RemoveDocuments({ids[6], ids[2]});
  mEngine->RemoveDocument(ids[2]);  // again: no error
  mEngine->RemoveDocument(12345);
  mEngine->Commit();
  QuorvalStatistics s = Stats();
  // Removed documents stay in this count, so live ones are the difference: 10 - 2 = 8.
  EXPECT_EQ(s.documents, 10);
  EXPECT_EQ(s.deletedDocuments, 2);
  EXPECT_EQ(mEngine->GetDeletedDocIDs(), (std::vector<int32_t>{ids[2], ids[6]}));
  EXPECT_FALSE(mEngine->IsDocumentLive(ids[2]));
  EXPECT_FALSE(mEngine->IsDocumentLive(ids[6]));
  EXPECT_TRUE(mEngine->IsDocumentLive(ids[0]));
  EXPECT_EQ(Find("/f/2"), -1);
  EXPECT_GT(s.indexSize, 0);
  EXPECT_GT(s.storedContentsSize, 0);
  // "word" in the content, "name", "of" and the numbers in the file-name field.
  EXPECT_GE(s.distinctWords, 3);

  std::vector<int32_t> keep{ids[1], ids[4], ids[9]};
  // Three of ten stay, so seven are deleted afterwards. Two of those were removed before and must
  // not be counted twice.
  mEngine->RemoveAllDocumentsBut(keep);
  mEngine->Commit();
  for (int32_t id : ids)
    EXPECT_EQ(mEngine->IsDocumentLive(id), std::count(keep.begin(), keep.end(), id) == 1) << id;
  EXPECT_EQ(Stats().deletedDocuments, 7);

  Reopen();
  EXPECT_EQ(Stats().documents, 10);
  int32_t next = AddWithRecord(*mEngine, "/f/new", u"word");
  // IDs must keep rising across a reopen, even though most documents are deleted by now.
  EXPECT_GT(next, ids.back());
  // An ID handed out and removed before any commit is not handed out again either.
  mEngine->RemoveDocument(next);
  mEngine->Close();
  Reopen();
  EXPECT_GT(AddWithRecord(*mEngine, "/f/newer", u"word"), next);
}

// Each text names its document and its field number, so a value that comes from the wrong document
// or field cannot equal the expected one.
TEST_F(QuorvalTest, StoredFieldsOfSeveralDocuments) {
  Texts t1, t2;
  for (int f = 0; f < Quorval::kFieldCount; ++f) {
    t1.field[f] = u"one field " + std::u16string(1, char16_t(u'0' + f));
    t2.field[f] = u"two field " + std::u16string(1, char16_t(u'0' + f));
  }
  // The second document gets a content long enough to be worth compressing and an empty field 3,
  // which the joined range below has to skip.
  t2.field[0] = std::u16string(5000, u'x') + u" long content that compresses";
  t2.field[3].clear();
  int32_t a = Add(*mEngine, t1), b = Add(*mEngine, t2);
  int32_t removed = Add(*mEngine, t1);
  mEngine->RemoveDocument(removed);
  for (int round = 0; round < 2; ++round) {
    // The result has one entry for each ID asked for, in that order. The unknown 999 and the
    // removed document give empty strings instead of being left out, so callers can match results
    // to IDs by position.
    EXPECT_EQ(mEngine->GetStoredFields({a, 999, b, removed}, 8, 8),
              (std::vector<std::u16string>{t1.field[8], u"", t2.field[8], u""}));
    EXPECT_EQ(mEngine->GetStoredFields({b, a}, 0, 0), (std::vector<std::u16string>{t2.field[0], t1.field[0]}));
    // A range joins the non-empty fields.
    EXPECT_EQ(mEngine->GetStoredFields({b}, 2, 4)[0], t2.field[2] + Quorval::kFieldJoiner + t2.field[4]);
    // With true the content is left out, but its slot stays as an empty string, so a field's
    // number is still its index in the list. With false slot 0 holds the content.
    std::vector<std::u16string> all = mEngine->GetAllStoredFields(a, true);
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0], u"");
    for (int f = 1; f < Quorval::kFieldCount; ++f) EXPECT_EQ(all[size_t(f)], t1.field[f]);
    EXPECT_EQ(mEngine->GetAllStoredFields(b, false)[0], t2.field[0]);
    mEngine->Commit();
    Reopen();
  }
  // The fields are numbered 0 to 8, so a range that ends at 9 is refused with an exception and not
  // cut short.
  EXPECT_THROW(mEngine->GetStoredFields({a}, 3, 9), HierarchicalException);

  // Without stored contents: no fields.
  mEngine->Close();
  // The index is deleted so that Reopen(false) creates a new one and does not open one whose
  // documents already have stored texts.
  Quorval::Delete(mPackage.c_str(), "Index", false, false);
  Reopen(false);
  int32_t bare = Add(*mEngine, t1);
  // The two calls differ here: GetStoredFields() still returns an entry, an empty one, while
  // GetAllStoredFields() throws, and with the same error for a document that exists as for an ID
  // that does not.
  EXPECT_EQ(mEngine->GetStoredFields({bare}, 0, 8), std::vector<std::u16string>{u""});
  for (int32_t id : {bare, 4242}) {
    try {
      mEngine->GetAllStoredFields(id, false);
      ADD_FAILURE() << "no exception for " << id;
    } catch (const HierarchicalException& e) {
      EXPECT_EQ(FirstWhat(e), Quorval::kErrNoStoredFields);
    }
  }
}

TEST_F(QuorvalTest, StoredFileOfADocument) {
  std::string file = mTemp.WriteFile("f.bin", std::string(10000, 'z') + "end");
  int32_t id = AddWithRecord(*mEngine, "/f.bin", u"file");
  ASSERT_TRUE(mEngine->StoreDocumentFile(id, 4, file.c_str()));
  // A source file that cannot be read gives false, and the copy stored just before must survive
  // the failed call; it is read back below.
  EXPECT_FALSE(mEngine->StoreDocumentFile(id, 4, mTemp.Join("missing").c_str()));
  mEngine->Commit();
  std::string bytes;
  ASSERT_TRUE(mEngine->GetDocumentFile(id, bytes));
  EXPECT_EQ(bytes, std::string(10000, 'z') + "end");
  EXPECT_GT(Stats().storedRawFilesSize, 0);
  mEngine->RemoveDocument(id);
  // This was the only stored file, so the size falls to 0 at once, with no commit in between.
  EXPECT_EQ(Stats().storedRawFilesSize, 0);
}

// PDF compression decides the form of stored copies of PDFs alone: on (the default) they are
// compressed like every copy, off they are kept as they are; every copy reads back the same,
// whatever the setting was when it was stored. In a sealed index a kept PDF is sealed too.
TEST_F(QuorvalTest, PDFCompressionDecidesHowStoredPDFCopiesAreKept) {
  const std::string pdf = "%PDF-1.4\n" + std::string(20000, 'p') + "\n%%EOF\n";
  const std::string other = std::string(20000, 'o') + "end";
  // The bytes are held by reference to the two strings above, which outlive the rows and the
  // pointers kept in `stored`.
  struct Row {
    const char* label;
    bool compressPDF;
    const std::string& bytes;
    bool kept;  // stored as it is (so not smaller)
  } rows[] = {{"PDF, on", true, pdf, false},
              {"PDF, off", false, pdf, true},
              {"other file, off", false, other, false}};
  std::vector<std::pair<int32_t, const std::string*>> stored;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    mEngine->SetPDFCompression(row.compressPDF);
    // All rows use the same file name, so each one overwrites the file of the row before. The
    // bytes read back after the loop can therefore only come from the copies in the index.
    const std::string file = mTemp.WriteFile("copy", row.bytes);
    const int32_t id = AddWithRecord(*mEngine, std::string("/") + row.label, u"copy");
    // The size is a total over all stored files; the difference to this figure is what the row's
    // own copy takes. For the compressed PDF of 20,016 bytes it must stay under 2,001.
    const int64_t before = Stats().storedRawFilesSize;
    ASSERT_TRUE(mEngine->StoreDocumentFile(id, 4, file.c_str()));
    mEngine->Commit();
    const int64_t size = Stats().storedRawFilesSize - before;
    if (row.kept) EXPECT_GE(size, int64_t(row.bytes.size()));
    else EXPECT_LT(size, int64_t(row.bytes.size()) / 10);
    stored.emplace_back(id, &row.bytes);
  }
  // The setting is switched on again before reading, so the copy kept as it is gets read under the
  // opposite setting from the one it was stored with.
  mEngine->SetPDFCompression(true);
  for (const auto& [id, bytes] : stored) {
    std::string back;
    ASSERT_TRUE(mEngine->GetDocumentFile(id, back));
    EXPECT_EQ(back, *bytes);
  }

  mEngine->Close();
  Quorval::Delete(mPackage.c_str(), "Index", false, false);
  mEngine.reset(Quorval::New());
  Open(*mEngine, mPackage, mComparator, true, "sealed");
  // With compression off the PDF's text would stand readable in the index's files if it were not
  // sealed, so the scan below cannot pass merely because the bytes were compressed.
  mEngine->SetPDFCompression(false);
  const std::string marked = "%PDF-1.7\nHarbourmaster Private Ledger\n%%EOF\n";
  const int32_t id = AddWithRecord(*mEngine, "/sealed.pdf", u"copy");
  ASSERT_TRUE(mEngine->StoreDocumentFile(id, 4, mTemp.WriteFile("sealed.pdf", marked).c_str()));
  mEngine->Commit();
  std::string back;
  ASSERT_TRUE(mEngine->GetDocumentFile(id, back));
  EXPECT_EQ(back, marked);
  mEngine->Close();
  // The index is closed first so that its files are complete. The source file lies beside the
  // package folder and not in it, so its plain text does not disturb the scan.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(mPackage)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(testsupport::ReadWholeFile(entry.path().string()).find("Harbourmaster Private"),
              std::string::npos)
        << entry.path();
  }
}

// The index from SetUp() has an empty secret, so it is deleted and made again with one. Another
// secret and no secret must fail alike and leave the engine closed, and the failed attempts must
// not hinder the right secret afterwards.
TEST_F(QuorvalTest, IndexSecretMustMatch) {
  mEngine->Close();
  Quorval::Delete(mPackage.c_str(), "Index", false, false);
  mEngine.reset(Quorval::New());
  Open(*mEngine, mPackage, mComparator, true, "first secret");
  AddWithRecord(*mEngine, "/s", u"secret");
  mEngine->Close();
  for (const char* other : {"second secret", ""}) {
    mEngine.reset(Quorval::New());
    try {
      Open(*mEngine, mPackage, mComparator, true, other);
      ADD_FAILURE() << "opened with \"" << other << "\"";
    } catch (const HierarchicalException& e) {
      EXPECT_EQ(FirstWhat(e), Quorval::kErrWrongSecret);
    }
    EXPECT_FALSE(mEngine->IsOpen());
  }
  mEngine.reset(Quorval::New());
  Open(*mEngine, mPackage, mComparator, true, "first secret");
  EXPECT_EQ(Find("/s"), 1);
}

// The fixture's engine holds the index for the whole test. The lock must work between two engines
// of the same process too, not only between processes.
TEST_F(QuorvalTest, SecondWriterIsReportedAsLocked) {
  std::unique_ptr<Quorval> second(Quorval::New());
  try {
    Open(*second, mPackage, mComparator);
    ADD_FAILURE() << "a second writer opened the index";
  } catch (const HierarchicalException& e) {
    EXPECT_EQ(FirstWhat(e), Quorval::kErrLocked);
  }
}

TEST_F(QuorvalTest, GarbageFilterRefusesWordSalad) {
  mEngine->SetGarbageFilter(100, 0.5f);
  std::u16string salad;
  // Each round adds one word of four letters, such as "wbbq" for 27. Two letters allow 676
  // combinations, so the 300 words are all different.
  for (int i = 0; i < 300; ++i)
    salad.append(u"w").append(1, char16_t(u'a' + i % 26)).append(1, char16_t(u'a' + (i / 26) % 26)).append(u"q ");
  EXPECT_EQ(AddWithRecord(*mEngine, "/salad", salad), -1);
  EXPECT_GT(AddWithRecord(*mEngine, "/prose", u"a few ordinary words"), 0);
  // Zeros switch the filter off: the text that was refused with -1 a moment ago now gets an ID.
  mEngine->SetGarbageFilter(0, 0);
  EXPECT_GT(AddWithRecord(*mEngine, "/salad", salad), 0);
}

class RecordingListener : public QuorvalArchiveNotificationListener {
public:
  std::vector<std::string> paths;  // written on the archive thread, read after it ended
  void ArchiveCreated(Quorval*, const char* path) override { paths.push_back(path); }
};

TEST_F(QuorvalTest, ArchiveWritesOneFileAndTellsTheListener) {
  RecordingListener listener;
  // The listener lives only as long as this test's body, while the engine lives on into the
  // fixture's teardown. No archive may be running when the test ends, which the wait and the
  // aborts below see to.
  mEngine->Archives().SetArchiveNotificationListener(&listener);
  for (int i = 0; i < 25; ++i) AddWithRecord(*mEngine, "/arch/" + std::to_string(i), u"archived words");
  mEngine->Commit();
  std::string archive = mTemp.Join("Test.qvarchive");
  mEngine->Archives().Archive(archive.c_str());
  // The archive is written on a thread of its own. The file, the listener's list and the
  // statistics are settled only once this returns.
  mEngine->Archives().WaitForArchive();
  ASSERT_EQ(listener.paths, std::vector<std::string>{archive});
  EXPECT_TRUE(fs::is_regular_file(archive));
  EXPECT_FALSE(fs::exists(archive + ".part"));
  // The count is read from the archive file without an engine; a file that is not there gives -1.
  EXPECT_EQ(QuorvalArchives::ArchiveDocumentCount(archive.c_str()), 25);
  QuorvalStatistics s = Stats();
  EXPECT_EQ(s.archiveStatus, QuorvalStatistics::kDone);
  EXPECT_GT(s.lastArchiveDate, 0);
  EXPECT_EQ(s.currentArchiveSize, int64_t(fs::file_size(archive)));
  EXPECT_EQ(QuorvalArchives::ArchiveDocumentCount(mTemp.Join("nothing").c_str()), -1);

  // A second archive that is aborted at once: either it was stopped (no file) or it was
  // already complete; never a partial file left behind.
  std::string second = mTemp.Join("Second.qvarchive");
  mEngine->Archives().Archive(second.c_str());
  mEngine->Archives().AbortArchive();
  // How far the thread got before the abort is a matter of timing, so both outcomes pass, but the
  // file must agree with the status: present when done, absent when aborted.
  int32_t status = Stats().archiveStatus;
  EXPECT_TRUE(status == QuorvalStatistics::kAborted || status == QuorvalStatistics::kDone) << status;
  EXPECT_EQ(fs::exists(second), status == QuorvalStatistics::kDone);
  EXPECT_FALSE(fs::exists(second + ".part"));
  mEngine->Archives().AbortArchive();  // none running: nothing happens
}

// Every eighth of 400 documents is kept, 50 in all. Compaction frees space but does not renumber:
// the total stays 400, 350 count as deleted, and the next document gets 401.
TEST_F(QuorvalTest, CompactionKeepsDocumentsAndShrinks) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 400; ++i) {
    std::u16string text;
    for (int w = 0; w < 60; ++w) text += u"word" + std::u16string(1, char16_t(u'a' + (i * 7 + w) % 26)) + u" ";
    ids.push_back(AddWithRecord(*mEngine, "/c/" + std::to_string(i), text));
  }
  mEngine->Commit();
  std::vector<int32_t> keep;
  for (size_t i = 0; i < ids.size(); i += 8) keep.push_back(ids[i]);
  mEngine->RemoveAllDocumentsBut(keep);
  mEngine->Commit();
  int64_t before = Stats().indexSize;
  mEngine->Compact();
  QuorvalStatistics s = Stats();
  EXPECT_LT(s.indexSize, before);
  EXPECT_EQ(s.compactStatus, QuorvalStatistics::kDone);
  EXPECT_EQ(s.documents, 400);
  EXPECT_EQ(s.deletedDocuments, 400 - int32_t(keep.size()));
  for (int32_t id : keep) {
    EXPECT_TRUE(mEngine->IsDocumentLive(id));
    // IDs start at 1 and paths at 0, so the document with ID 9 is "/c/8".
    EXPECT_EQ(Find("/c/" + std::to_string(id - 1)), id);
  }
  EXPECT_FALSE(mEngine->GetStoredFields({keep.back()}, 0, 0)[0].empty());
  EXPECT_EQ(AddWithRecord(*mEngine, "/c/after", u"after"), 401);
  mEngine->Close();
  // The working copy beside the index must be gone once the compaction is complete.
  EXPECT_FALSE(fs::exists(mPackage + "/Index.compact"));
  Reopen();
  EXPECT_EQ(Find("/c/after"), 401);
}

// The automatic compaction runs after a build (every document new since the index was made),
// then only once the index has grown by half again, and never while it is off.
TEST_F(QuorvalTest, AutomaticCompactionAfterABuildAndAfterGrowth) {
  // Adds the documents of a half-open range and commits them, so the engine measures growth on
  // what has been written.
  auto add = [&](int from, int to) {
    for (int i = from; i < to; ++i)
      AddWithRecord(*mEngine, "/g/" + std::to_string(i), u"growing words " + std::u16string(1, char16_t(u'a' + i % 26)));
    mEngine->Commit();
  };
  EXPECT_FALSE(mEngine->CompactIfDue());  // an empty index
  add(0, 200);
  // The switch is tried while a compaction is due, as the true result further down proves; the
  // false here can therefore only come from the switch.
  mEngine->SetAutomaticCompaction(false);
  EXPECT_FALSE(mEngine->CompactIfDue());
  mEngine->SetAutomaticCompaction(true);
  const int64_t built = Stats().indexSize;
  EXPECT_TRUE(mEngine->CompactIfDue());
  EXPECT_EQ(Stats().compactStatus, QuorvalStatistics::kDone);
  EXPECT_LT(Stats().indexSize, built);
  EXPECT_FALSE(mEngine->CompactIfDue());  // nothing new
  add(200, 280);                          // 80 new of 280: not yet half
  EXPECT_FALSE(mEngine->CompactIfDue());
  // The last compaction is kept in the index: a reopened engine measures from it too.
  mEngine->Close();
  Reopen();
  add(280, 400);                          // 200 new of 400
  EXPECT_TRUE(mEngine->CompactIfDue());
  EXPECT_EQ(Stats().documents, 400);
  EXPECT_EQ(Find("/g/399"), 400);
}

TEST_F(QuorvalTest, DictionaryExportFitsTheCapacity) {
  // The length goes in as the buffer's capacity and comes out as the number of bytes written, so
  // it is set again before the second export.
  std::vector<char> out(112640);
  int64_t length = int64_t(out.size());
  EXPECT_FALSE(mEngine->ExportContentDictionary(1000, 100, out.data(), &length));  // empty index
  const char16_t* words[] = {u"index", u"search", u"document", u"engine", u"folder", u"text",
                             u"quorval", u"archive", u"compact", u"record", u"path", u"field"};
  // Many texts from the same twelve words in varying order give the dictionary something to find.
  // Document 1 takes for its word 2 the index (31 + 34 + 4) % 12 = 9, "record".
  for (int i = 0; i < 600; ++i) {
    std::u16string text;
    for (int w = 0; w < 200; ++w) text += std::u16string(words[(i * 31 + w * 17 + w * w) % 12]) + u" ";
    text += u"number " + std::u16string(1, char16_t(u'0' + i % 10));
    AddWithRecord(*mEngine, "/d/" + std::to_string(i), text);
  }
  mEngine->Commit();
  ASSERT_TRUE(mEngine->DictionaryExportPossible());
  length = int64_t(out.size());
  ASSERT_TRUE(mEngine->ExportContentDictionary(1000, 100, out.data(), &length));
  EXPECT_GT(length, 0);
  EXPECT_LE(length, 112640);

  // A new index compressing with that dictionary reads its texts back.
  mEngine->Close();
  Quorval::Delete(mPackage.c_str(), "Index", false, false);
  mEngine.reset(Quorval::New());
  // The dictionary is handed over before the open that creates the index, since it is the new
  // index that keeps it.
  mEngine->SetContentCompression(5, out.data(), length);
  Open(*mEngine, mPackage, mComparator);
  std::u16string text = u"index search document engine folder text quorval archive compact record";
  int32_t id = AddWithRecord(*mEngine, "/x", text);
  mEngine->Close();
  mEngine.reset(Quorval::New());
  Open(*mEngine, mPackage, mComparator);  // no dictionary given: the index keeps its own
  EXPECT_EQ(mEngine->GetStoredFields({id}, 0, 0)[0], text);
}

// A document's score is the share of its words that no other document has. The third text has ten
// words and shares only "the", so 9 / 10 = 0.9. "alpha" stands in both normal texts; in just one
// of them it would count as unique and lift that score above 0.
TEST_F(QuorvalTest, GarbageDocumentsAreThoseOfUniqueWords) {
  std::u16string common = u"the same words in every document of this index ";
  int32_t normal1 = AddWithRecord(*mEngine, "/g/1", common + u"alpha");
  int32_t normal2 = AddWithRecord(*mEngine, "/g/2", common + u"alpha");
  int32_t salad = AddWithRecord(*mEngine, "/g/3", u"qzx1 qzx2 qzx3 qzx4 qzx5 qzx6 qzx7 qzx8 qzx9 the");
  mEngine->Commit();
  std::vector<std::pair<int32_t, float>> garbage = mEngine->Searcher().FindGarbageDocuments(5);
  ASSERT_EQ(garbage.size(), 3u);
  EXPECT_EQ(garbage[0].first, salad);
  EXPECT_FLOAT_EQ(garbage[0].second, 0.9f);
  EXPECT_FLOAT_EQ(garbage[1].second, 0.0f);
  // Each text has ten words, so none qualifies when 100 is asked for.
  EXPECT_TRUE(mEngine->Searcher().FindGarbageDocuments(100).empty());
  (void)normal1;
  (void)normal2;
}

// The test makes no Commit() call, so the flag can only come from a commit the engine made by
// itself. Afterwards all twelve documents must be found under consecutive IDs, whether already
// written or still pending.
TEST_F(QuorvalTest, LargeBatchIsCommittedEarly) {
  mEngine->SetBatchLimitsForTest(1 << 20, 5);
  for (int i = 0; i < 12; ++i) AddWithRecord(*mEngine, "/batch/" + std::to_string(i), u"batch");
  EXPECT_TRUE(Stats().sanityFlags & QuorvalStatistics::kSanityEarlyCommit);
  EXPECT_EQ(Stats().documents, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Find("/batch/" + std::to_string(i)), i + 1);
}

// Calls that need an index throw and do not fail silently. The statistics are the exception: a
// caller may ask for them at any time.
TEST_F(QuorvalTest, OperationsWithoutAnOpenIndexThrow) {
  mEngine->Close();
  EXPECT_FALSE(mEngine->IsOpen());
  try {
    mEngine->Commit();
    ADD_FAILURE();
  } catch (const HierarchicalException& e) {
    EXPECT_EQ(FirstWhat(e), Quorval::kErrNotOpen);
  }
  EXPECT_THROW(AddWithRecord(*mEngine, "/x", u"x"), HierarchicalException);
  QuorvalStatistics s;
  mEngine->GetStatistics(s);  // still answers
}

}  // namespace

namespace {

// The parser, the query type and its weights can be used through names in Quorval itself, with no
// engine object and no open index.
TEST(QuorvalQueryServices, ReachableThroughTheEngineClass) {
  std::vector<Quorval::SearchWord> words;
  EXPECT_TRUE(Quorval::ParseSearchString(u"hello world", words));
  EXPECT_EQ(words.size(), 2u);
  Quorval::Query query;
  EXPECT_EQ(query.WeightOf(Quorval::kFileName), 8.0f);
}

}  // namespace
