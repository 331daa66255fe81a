// The preference store: typed reads, writes seen by other processes, atomic rewriting that
// survives a crash, damaged files, search lists and several threads at once.
#include "bedrock/CPreferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "bedrock/CPropertyListXML.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace {

using PL = CPropertyList;
namespace fs = std::filesystem;

// Each test gets its own domain, so tests do not see each other's keys.
std::string TestDomain(const char* suffix = "") {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The name comes from the running test, so this must be called inside one: elsewhere
  // current_test_info() is null. The suffix lets one test own several domains, as the search list
  // test does with ".app", ".shared" and ".other".
  std::string name = std::string("com.hvnsoft.test.") + info->test_suite_name() + "." + info->name() + suffix;
  // Parameterized tests have '/' in their names, and the constructor throws for a domain
  // containing one (see BadDomainNamesThrow).
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// Puts hand-made text in place without going through the store. The text is written to a side file
// and renamed, so a reader meets the old file or the whole new one. The ".fixture" ending keeps
// the side file out of what StrayTempFiles matches. A failed ASSERT_TRUE leaves only this helper,
// not the calling test.
void WriteDomainFile(const CPreferences& prefs, const std::string& text) {
  fs::create_directories(CPreferences::FolderPath());
  std::string temp = prefs.FilePath() + ".fixture";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  fs::rename(temp, prefs.FilePath());
}

// Runs `body` in a child process; its result is the child's exit status (0 = success).
template <class Body>
int InChild(Body body) {
  pid_t pid = fork();
  // _exit skips exit handlers and does not flush stdio buffers copied from the parent, and it
  // stops the child from running on into the remaining tests.
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  // This is the raw wait status, not the exit code. Zero means a normal exit after `body` returned
  // true; a child killed by a signal can still be recognised with WIFSIGNALED and WTERMSIG.
  return status;
}

// Lists temporary files of this domain that a write left behind. rfind with position 0 can match
// only at the start of the name, so it is a prefix test. directory_iterator throws if the folder
// is absent, so the tests store a value before calling this.
std::vector<std::string> StrayTempFiles(const CPreferences& prefs) {
  std::vector<std::string> found;
  std::string prefix = prefs.Domain() + ".plist.tmp-";
  for (const auto& item : fs::directory_iterator(CPreferences::FolderPath()))
    if (item.path().filename().string().rfind(prefix, 0) == 0) found.push_back(item.path());
  return found;
}

// Every getter against a value of every kind: a getter answers only for its own kind (and
// GetReal for integers too).
TEST(CPreferences, GettersAnswerOnlyForTheirKind) {
  CPreferences prefs(TestDomain());
  // A value's position is its key: k0 is the boolean, k1 the integer, k4 the data, k5 the date.
  // The checks after the loop rely on this order. The data has an explicit length because its
  // first byte is NUL.
  const PL values[] = {PL::Bool(true),        PL::Integer(-5),       PL::Real(2.5),
                       PL::String("true"),    PL::MakeData("\0\1", 2), PL::MakeDate({86400}),
                       PL::MakeArray({PL::Bool(true)}), PL::MakeDictionary({{"k", PL::Integer(1)}})};
  for (size_t i = 0; i < std::size(values); ++i) ASSERT_TRUE(prefs.Set("k" + std::to_string(i), values[i]));

  for (size_t i = 0; i < std::size(values); ++i) {
    std::string key = "k" + std::to_string(i);
    PL::Kind kind = values[i].GetKind();
    SCOPED_TRACE(key);
    EXPECT_EQ(prefs.GetBool(key).has_value(), kind == PL::Kind::kBool);
    EXPECT_EQ(prefs.GetInteger(key).has_value(), kind == PL::Kind::kInteger);
    // The one widening allowed: k1, an integer, answers GetReal as well, while k2, a real, does
    // not answer GetInteger.
    EXPECT_EQ(prefs.GetReal(key).has_value(), kind == PL::Kind::kReal || kind == PL::Kind::kInteger);
    EXPECT_EQ(prefs.GetString(key).has_value(), kind == PL::Kind::kString);
    EXPECT_EQ(prefs.GetData(key).has_value(), kind == PL::Kind::kData);
    EXPECT_EQ(prefs.GetDate(key).has_value(), kind == PL::Kind::kDate);
    EXPECT_EQ(prefs.GetArray(key).has_value(), kind == PL::Kind::kArray);
    EXPECT_EQ(prefs.GetDictionary(key).has_value(), kind == PL::Kind::kDictionary);
    // The assertion stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(prefs.Copy(key));
    EXPECT_TRUE(*prefs.Copy(key) == values[i]);
  }
  EXPECT_EQ(prefs.GetInteger("k1"), -5);
  EXPECT_EQ(prefs.GetData("k4"), (PL::Data{0, 1}));
  EXPECT_EQ(prefs.GetDate("k5")->seconds, 86400);
}

TEST(CPreferences, AMissingKeyIsAbsentNotZero) {
  CPreferences prefs(TestDomain());
  // EXPECT_FALSE on an optional asks whether a value is present, not what it is. A stored 0 would
  // therefore fail here, which is the difference this test is about.
  EXPECT_FALSE(prefs.GetInteger("Missing"));
  EXPECT_FALSE(prefs.GetBool("Missing"));
  EXPECT_FALSE(prefs.Copy("Missing"));
  ASSERT_TRUE(prefs.SetInteger("Zero", 0));
  EXPECT_EQ(prefs.GetInteger("Zero"), 0);
  EXPECT_FALSE(prefs.GetInteger("Missing"));
  ASSERT_TRUE(prefs.Remove("Zero"));
  EXPECT_FALSE(prefs.GetInteger("Zero"));
  // Removing a key that is already gone counts as success, so callers need not check for it first.
  EXPECT_TRUE(prefs.Remove("Zero"));
  EXPECT_TRUE(prefs.Keys().empty());
}

TEST(CPreferences, AStringWhereABooleanIsExpectedReadsAsAbsent) {
  CPreferences prefs(TestDomain());
  WriteDomainFile(prefs,
                  "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>PreferXpdf</key><string>true</string>"
                  "<key>PreferGumbo</key><integer>1</integer>"
                  "<key>PreferMailCore</key><true/>"
                  "</dict></plist>\n");
  // Neither the string "true" nor the integer 1 is converted to a boolean; only the true element
  // answers GetBool. The string is still readable as what it is.
  EXPECT_FALSE(prefs.GetBool("PreferXpdf"));
  EXPECT_EQ(prefs.GetString("PreferXpdf"), "true");
  EXPECT_FALSE(prefs.GetBool("PreferGumbo"));
  EXPECT_EQ(prefs.GetBool("PreferMailCore"), true);
}

TEST(CPreferences, AValueWrittenByOneProcessIsReadByAnother) {
  CPreferences prefs(TestDomain());
  ASSERT_TRUE(prefs.SetInteger("Count", 1));
  EXPECT_EQ(prefs.GetInteger("Count"), 1);  // cached here before the child writes

  // The child writes through its own CPreferences object, so `prefs` gets no direct notice. It has
  // to find out from the file that its cached 1 is out of date.
  EXPECT_EQ(InChild([&] { return CPreferences(prefs.Domain()).SetInteger("Count", 42); }), 0);
  EXPECT_EQ(prefs.GetInteger("Count"), 42);

  // The other way round: a child that has read the old value sees the parent's new one.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  // Forked by hand rather than through InChild, which waits for the child to end; here the parent
  // has to write while the child is still running.
  pid_t pid = fork();
  if (pid == 0) {
    CPreferences mine(prefs.Domain());
    bool ok = mine.GetInteger("Count") == 42;
    char c = 'r';
    // The two pipes fix the order. The child reports that it has read 42, then blocks until the
    // parent has stored 7. Without this handshake its last read could come before the parent's
    // write, or its first one after it.
    ok = ok && write(toParent[1], &c, 1) == 1 && read(toChild[0], &c, 1) == 1;
    _exit(ok && mine.GetInteger("Count") == 7 ? 0 : 1);
  }
  char c;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_TRUE(prefs.SetInteger("Count", 7));
  // Sent only after SetInteger has returned, so the child's next read must give 7 and not the 42
  // it saw before.
  ASSERT_EQ(write(toChild[1], &c, 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

TEST(CPreferences, WritersInSeveralProcessesKeepEachOthersKeys) {
  CPreferences prefs(TestDomain());
  constexpr int kKeys = 15;
  std::vector<pid_t> children;
  for (int child = 0; child < 3; ++child) {
    pid_t pid = fork();
    if (pid == 0) {
      CPreferences mine(prefs.Domain());
      bool ok = true;
      // Each child uses keys of its own, such as "c0-0" or "c2-14", while all of them rewrite the
      // same file. The call stands before `&& ok`, so later keys are still written after one
      // failure.
      for (int i = 0; i < kKeys; ++i)
        ok = mine.SetInteger("c" + std::to_string(child) + "-" + std::to_string(i), i) && ok;
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
  }
  // 3 children times 15 keys gives 45. A writer that saved an older reading of the file over a
  // newer one would drop keys and lower the count.
  EXPECT_EQ(prefs.Keys().size(), size_t(3 * kKeys));
}

TEST(CPreferences, ACrashBeforeTheRenameLeavesThePreviousFile) {
  CPreferences prefs(TestDomain());
  ASSERT_TRUE(prefs.SetString("Name", "before"));
  std::string before = testsupport::ReadWholeFile(prefs.FilePath());

  int status = InChild([&] {
    // The hook is set in the child, after the fork, so the parent's later write does not run it.
    // SIGKILL cannot be caught, so no cleanup code gets a chance to remove the temporary file.
    CPreferences::SetBeforeRenameHookForTest([](const std::string&) { kill(getpid(), SIGKILL); });
    return CPreferences(prefs.Domain()).SetString("Name", "after");
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  // The complete new text was in a temporary file; the domain's file is the old one.
  std::vector<std::string> strays = StrayTempFiles(prefs);
  ASSERT_EQ(strays.size(), 1u);
  EXPECT_NE(testsupport::ReadWholeFile(strays[0]).find("after"), std::string::npos);
  EXPECT_EQ(testsupport::ReadWholeFile(prefs.FilePath()), before);
  EXPECT_EQ(prefs.GetString("Name"), "before");
  // Asked again through a new object, which has to take the value from the file and not from
  // anything `prefs` remembers.
  EXPECT_EQ(CPreferences(prefs.Domain()).GetString("Name"), "before");

  // The next write succeeds and clears the leftover.
  ASSERT_TRUE(prefs.SetString("Name", "again"));
  EXPECT_TRUE(StrayTempFiles(prefs).empty());
  EXPECT_EQ(prefs.GetString("Name"), "again");
}

// A short write (the file-size limit stands in for a full disk) fails the write and leaves
// the file and no leftovers.
TEST(CPreferences, AFailedWriteLeavesTheFileAsItWas) {
  CPreferences prefs(TestDomain());
  ASSERT_TRUE(prefs.SetString("Name", "before"));
  std::string before = testsupport::ReadWholeFile(prefs.FilePath());

  int status = InChild([&] {
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64, 64};
    // Set in the child only, since the limit covers every file the process writes. At 64 bytes,
    // the 4096-character value cannot fit.
    setrlimit(RLIMIT_FSIZE, &limit);
    CPreferences mine(prefs.Domain());
    bool wrote = mine.SetString("Name", std::string(4096, 'x'));
    // The same object must also go on answering "before": a value whose write failed may not stay
    // behind in memory as if it had been stored.
    return !wrote && mine.GetString("Name") == "before";
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testsupport::ReadWholeFile(prefs.FilePath()), before);
  EXPECT_TRUE(StrayTempFiles(prefs).empty());
  EXPECT_EQ(prefs.GetString("Name"), "before");
}

TEST(CPreferences, ADamagedFileReadsAsEmptyAndIsNotClobberedByReads) {
  CPreferences prefs(TestDomain());
  const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>Cut</key><string>in the mid";
  WriteDomainFile(prefs, damaged);

  ::testing::internal::CaptureStderr();
  // Three reads of one damaged version: each gives absent or empty, and together they may log a
  // single line.
  EXPECT_FALSE(prefs.GetString("Cut"));
  EXPECT_TRUE(prefs.Keys().empty());
  EXPECT_FALSE(prefs.GetBool("Other"));
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find(prefs.FilePath() + "\" is damaged"), std::string::npos) << log;
  // One line for one version of the file, however often it is read.
  size_t first = log.find("is damaged");
  EXPECT_EQ(log.find("is damaged", first + 1), std::string::npos) << log;
  // Synchronize reports the damage by returning false; after the write below has replaced the
  // file, it returns true.
  EXPECT_FALSE(prefs.Synchronize());
  EXPECT_EQ(testsupport::ReadWholeFile(prefs.FilePath()), damaged);

  // A write replaces it, keeping the damaged text beside it.
  ASSERT_TRUE(prefs.SetBool("Fresh", true));
  EXPECT_EQ(prefs.GetBool("Fresh"), true);
  EXPECT_TRUE(prefs.Synchronize());
  EXPECT_EQ(testsupport::ReadWholeFile(prefs.FilePath() + ".damaged"), damaged);
}

TEST(CPreferences, FilesAreWrittenInTheConfigFolderPrivately) {
  CPreferences prefs(TestDomain());
  ASSERT_TRUE(prefs.SetString("Secret", "enciphered"));
  // XDG_CONFIG_HOME must be set when the tests run, because building a std::string from a null
  // pointer is undefined.
  EXPECT_EQ(CPreferences::FolderPath(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quorval");
  EXPECT_EQ(prefs.FilePath(), CPreferences::FolderPath() + "/" + prefs.Domain() + ".plist");
  // The mask keeps only the nine permission bits, so the comparison means exactly mode 0600: no
  // access for group or others.
  EXPECT_EQ(fs::status(prefs.FilePath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Parsed straight from the file, not read through the store, so this checks what is really on
  // disk.
  std::optional<PL> parsed = CPropertyListXML::Parse(testsupport::ReadWholeFile(prefs.FilePath()));
  ASSERT_TRUE(parsed && parsed->AsDictionary());
  EXPECT_EQ(*parsed->AsDictionary()->at("Secret").AsString(), "enciphered");
}

// Several changes in one write, over the file as it is now: the keys another writer stored
// meanwhile stay.
TEST(CPreferences, ApplyStoresAndRemovesInOneWrite) {
  CPreferences prefs(TestDomain());
  ASSERT_TRUE(prefs.SetString("Gone", "soon"));
  // Written through a second object after `prefs` last touched the file. Apply has to start from
  // the present file, or "ByAnother" would be lost.
  ASSERT_TRUE(CPreferences(prefs.Domain()).SetInteger("ByAnother", 5));
  int writes = 0;
  // The hook runs before a rename, so it counts rewrites of the file. It is static and captures a
  // local by reference, hence the reset to nullptr before the test ends.
  CPreferences::SetBeforeRenameHookForTest([&](const std::string&) { ++writes; });
  ASSERT_TRUE(prefs.Apply({{"Name", PL::String("new")}, {"Count", PL::Integer(3)}, {"Gone", std::nullopt}}));
  // An empty change set succeeds without a rewrite: the count stays at 1 for both calls together.
  ASSERT_TRUE(prefs.Apply({}));
  CPreferences::SetBeforeRenameHookForTest(nullptr);
  EXPECT_EQ(writes, 1);
  CPreferences reader(prefs.Domain());
  EXPECT_EQ(reader.GetString("Name"), "new");
  EXPECT_EQ(reader.GetInteger("Count"), 3);
  EXPECT_EQ(reader.GetInteger("ByAnother"), 5);
  EXPECT_FALSE(reader.Copy("Gone"));
}

TEST(CPreferences, TheSearchListReadsOwnDomainThenSuitesInOrder) {
  CPreferences app(TestDomain(".app"));
  CPreferences shared(TestDomain(".shared"));
  CPreferences other(TestDomain(".other"));
  ASSERT_TRUE(shared.SetString("OnlyShared", "s"));
  ASSERT_TRUE(other.SetString("OnlyShared", "o"));
  ASSERT_TRUE(shared.SetBool("Both", false));
  ASSERT_TRUE(app.SetBool("Both", true));
  ASSERT_TRUE(shared.SetBool("Typed", true));
  ASSERT_TRUE(app.SetString("Typed", "yes"));

  EXPECT_FALSE(app.GetString("OnlyShared"));
  app.AddSuite(shared.Domain());
  app.AddSuite(other.Domain());
  // A suite already in the list keeps its place, and the own domain is not accepted as a suite, so
  // four calls leave two entries.
  app.AddSuite(shared.Domain());
  app.AddSuite(app.Domain());
  EXPECT_EQ(app.Suites(), (std::vector<std::string>{shared.Domain(), other.Domain()}));
  // Both suites hold this key; "s" wins because shared was added before other. Once shared is
  // removed below, the same call gives "o".
  EXPECT_EQ(app.GetString("OnlyShared"), "s");
  EXPECT_EQ(app.GetBool("Both"), true);
  // The first domain holding the key decides; its kind is then checked.
  EXPECT_FALSE(app.GetBool("Typed"));
  // Writes stay in the own domain.
  ASSERT_TRUE(app.SetInteger("Written", 3));
  EXPECT_FALSE(shared.GetInteger("Written"));
  app.RemoveSuite(shared.Domain());
  EXPECT_EQ(app.GetString("OnlyShared"), "o");
}

TEST(CPreferences, BadDomainNamesThrow) {
  // A domain name becomes a file name in the preferences folder, so names that are empty, mean a
  // folder or contain '/' are refused.
  for (const char* name : {"", ".", "..", "a/b", "/abs"}) {
    try {
      CPreferences prefs(name);
      ADD_FAILURE() << name;
    } catch (const HierarchicalException& e) {
      EXPECT_TRUE(e.FindLevel(PreferencesErrors::kClass, 1)) << name;
    }
  }
  CPreferences fine(TestDomain());
  EXPECT_THROW(fine.AddSuite("x/y"), HierarchicalException);
}

TEST(CPreferences, SeveralThreadsReadAndWriteAtOnce) {
  CPreferences prefs(TestDomain());
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        std::string key = "t";
        key.append(std::to_string(t)).append("-").append(std::to_string(i));
        // No two threads share a key, so a value read straight after its write must be the
        // thread's own, whatever the others do. Failures are counted atomically and checked after
        // the joins.
        if (!prefs.SetInteger(key, i) || prefs.GetInteger(key) != i) ++failures;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // 4 threads times 10 keys; a smaller number would mean that one thread's write had undone
  // another's.
  EXPECT_EQ(prefs.Keys().size(), 40u);
}

TEST(CPreferences, TheApplicationDomainIsNamedAfterTheProgram) {
  EXPECT_EQ(CPreferences::Application().Domain(), std::string("com.hvnsoft.") + program_invocation_short_name);
  // The same address both times: callers share one object.
  EXPECT_EQ(&CPreferences::Application(), &CPreferences::Application());
}

}  // namespace
