// The "Config" file: round trip, replace-by-rename, older names, damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "main/Indexer.h"
#include "core/IndexerFiles.h"
#include "core/LocationRecords.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "testsupport/TempFolder.h"

using testsupport::ReadWholeFile;
using testsupport::TempFolder;

namespace {

// Each test fills an Indexer's fields or writes raw XML into its package, calls WriteConfigFile or
// ReadConfigFile directly, and then checks the fields, the file's text or the log. The indexer
// runs inside the test process, so no helper has to be started. Two indexers share data only
// through the package folder: a reader is pointed at the writer's package before it reads, and
// keeps logging into its own folder. UserLocation supplies filled-in locations that have to
// survive the trip unchanged.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// An Indexer on a package in a temporary folder, logging into a file of the folder.
struct PackageIndexer {
  // The order of these members matters: package is built from folder, and log is declared before
  // indexer so that it is destroyed after it.
  TempFolder folder;
  std::string package = folder.Join("Test.qvindex");
  CLogFile log;
  Indexer indexer{"/opt/q/QVFileIndexer", {}};
  PackageIndexer() {
    log.OpenLogFile(CFileSpec(folder.Join("indexer.log")));
    indexer.SetLogForTest(&log);
    indexer.Parts().launch.IndexPath = package;
  }
  // The body runs before any member is destroyed, so the indexer has let go of the log by the time
  // both go away.
  ~PackageIndexer() { indexer.SetLogForTest(nullptr); }
  std::string Config() const { return ReadWholeFile(package + "/Config"); }
  std::string Log() const { return ReadWholeFile(folder.Join("indexer.log")); }
  // The package folder has to be made first, because the constructor only sets its name and a
  // stream cannot create a missing folder. Binary mode keeps the bytes exact for the tests that
  // compare whole files.
  void WriteConfig(const std::string& text) const {
    IndexerFiles::CreateFolder(package);
    std::ofstream(package + "/Config", std::ios::trunc | std::ios::binary) << text;
  }
};

Indexer::IndexedLocation UserLocation(const std::u16string& path) {
  Indexer::IndexedLocation location;
  LocationRecords::LocationForPath(path, 0xFFF9FFFF, 2, false, location);
  location.CustomLocationVersion = 1;
  // Copied after LocationForPath has run, so both fields hold the same mask.
  location.LastIndexedFileTypes = location.FileTypes;
  location.MaxOS[0] = location.MaxOS[1] = location.MaxOS[2] = 99;
  return location;
}

}  // namespace

TEST(ConfigTest, RoundTripThroughConfigTemp) {
  PackageIndexer writer;
  writer.indexer.Settings().IndexedLocations = {UserLocation(u"/Data"), UserLocation(u"/Mail")};
  writer.indexer.Settings().UpdateEnabled = true;
  writer.indexer.Settings().ArchiveActionPassword = "s3cret-pass";
  Indexer::CrawlerQueueElem start;
  start.Kind = 0;  // markers are not stored
  Indexer::CrawlerQueueElem first, second;
  first.Location = UserLocation(u"/Data");
  first.Phase = 2;
  second.Location = UserLocation(u"/Mail");
  second.Phase = 1;
  second.PathFlags = 3;
  // The marker stands between the two real sessions, so the read below shows both that it is
  // dropped and that the order of its neighbours survives.
  writer.indexer.Parts().queue.CrawlerQueue() = {first, start, second};
  // The resume point is set apart from the queue elements; it comes back as part of the first
  // stored one, with path and progress together.
  writer.indexer.Parts().settingsStore.SetResumePoint(u"/Data/b/c.txt", 42);
  writer.indexer.Parts().settingsStore.IndexInfos() = {{u"\u2016/Data", 10, 7}};
  writer.indexer.Parts().crawl.LastUpdateStartDate = 1'700'000'000;
  writer.indexer.Parts().crawl.LastUpdateStopDate = 1'700'000'600;
  writer.indexer.WriteConfigFile(false);

  EXPECT_TRUE(Exists(writer.package + "/Config"));
  EXPECT_FALSE(Exists(writer.package + "/Config.temp"));
  const std::string text = writer.Config();
  // Passing false leaves the process id out, which is why the reader further down gets 0 for it.
  EXPECT_EQ(text.find("IndexerPID"), std::string::npos);
  EXPECT_EQ(text.find("s3cret-pass"), std::string::npos);
  // Only the front session carries the resume point.
  EXPECT_EQ(text.find("<ResumePath>"), text.rfind("<ResumePath>"));
  // The comparison before this would also hold if the element were absent, since both searches
  // would return npos; finding the full element rules that out.
  EXPECT_NE(text.find("<ResumePath>/Data/b/c.txt</ResumePath>"), std::string::npos);

  PackageIndexer reader;
  reader.package = writer.package;
  // The constructor has already copied the reader's own path into the launch data, so changing the
  // package member alone would not redirect ReadConfigFile.
  reader.indexer.Parts().launch.IndexPath = writer.package;
  reader.indexer.ReadConfigFile();
  EXPECT_TRUE(reader.indexer.Settings() == writer.indexer.Settings());
  const auto& resume = reader.indexer.Parts().settingsStore.ResumeList();
  ASSERT_EQ(resume.size(), 2u);
  EXPECT_EQ(resume[0].Location.Path, u"/Data");
  EXPECT_EQ(resume[0].Phase, 2);
  EXPECT_EQ(resume[0].ResumePath, u"/Data/b/c.txt");
  EXPECT_EQ(resume[0].ResumeProgress, 42);
  EXPECT_EQ(resume[1].Location.Path, u"/Mail");
  EXPECT_EQ(resume[1].PathFlags, 3);
  EXPECT_EQ(resume[1].ResumePath, u"");
  ASSERT_EQ(reader.indexer.Parts().settingsStore.IndexInfos().size(), 1u);
  EXPECT_EQ(reader.indexer.Parts().settingsStore.IndexInfos()[0].NumberOfExtractable, 7);
  EXPECT_EQ(reader.indexer.Parts().crawl.LastUpdateStartDate, 1'700'000'000);
  EXPECT_EQ(reader.indexer.Parts().crawl.LastUpdateStopDate, 1'700'000'600);
  EXPECT_EQ(reader.indexer.Parts().settingsStore.IndexerPIDFromConfig(), 0);
}

TEST(ConfigTest, WithProcessIDWhileRunning) {
  PackageIndexer fixture;
  fixture.indexer.WriteConfigFile(true);
  const std::string text = fixture.Config();
  // The closing "<" makes the whole number match: a process id of 123 would otherwise also be
  // found in 1234.
  EXPECT_NE(text.find("<IndexerPID>" + std::to_string(getpid()) + "<"), std::string::npos);
  EXPECT_NE(text.find("<IndexerPIDBootTime>"), std::string::npos);
  EXPECT_NE(text.find("<IndexerPIDLastTime>"), std::string::npos);
  PackageIndexer reader;
  reader.indexer.Parts().launch.IndexPath = fixture.package;
  reader.indexer.ReadConfigFile();
  EXPECT_EQ(reader.indexer.Parts().settingsStore.IndexerPIDFromConfig(), getpid());
}

TEST(ConfigTest, AFailedWriteLeavesThePreviousConfigByteIdentical) {
  PackageIndexer fixture;
  fixture.indexer.Settings().IndexedLocations = {UserLocation(u"/Data")};
  fixture.indexer.WriteConfigFile(false);
  const std::string before = fixture.Config();
  // Without this check, two empty texts would compare equal below and the test would prove
  // nothing.
  ASSERT_FALSE(before.empty());

  // The settings must differ from those on disk, or a write that went through could leave the same
  // bytes and pass unnoticed.
  fixture.indexer.Settings().IndexedLocations.clear();
  // This affects the next move only, so it comes directly before the write that has to fail.
  IndexerFiles::FailNextMoveForTest();
  fixture.indexer.WriteConfigFile(false);  // logged and swallowed
  EXPECT_EQ(fixture.Config(), before);
  EXPECT_FALSE(Exists(fixture.package + "/Config.temp"));
  EXPECT_NE(fixture.Log().find("### HIERARCHICAL EXCEPTION CAUGHT WriteConfigFile ###\n"),
            std::string::npos);
}

TEST(ConfigTest, OlderNamesQueueFoldingAndStateValues) {
  PackageIndexer fixture;
  // The first two queue items both name /A and fold into one, leaving two sessions out of three.
  // The state element is spelled with a small first letter, and several values are left out to
  // show their defaults.
  fixture.WriteConfig(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><Config>"
      "<IndexSettings><IndexedLocations><Location><Path>/A</Path></Location></IndexedLocations>"
      "</IndexSettings>"
      "<indexState>"
      "<PathsHavingPrivilegeError><Path>/A/locked</Path><Path></Path></PathsHavingPrivilegeError>"
      "<CrawlerQueue>"
      "<CrawlerQueueItem><Location><Path>/A</Path></Location><Phase>2</Phase>"
      "<ResumePath>/A/x</ResumePath><ResumeProgress>9</ResumeProgress></CrawlerQueueItem>"
      "<CrawlerQueueItem><Location><Path>/A</Path></Location><Phase>1</Phase>"
      "<ResumePath>/A/y</ResumePath></CrawlerQueueItem>"
      "<CrawlerQueueItem><Location><Path>/B</Path></Location></CrawlerQueueItem>"
      "</CrawlerQueue>"
      "<IndexInfos><LocationSignature><Signature>x</Signature></LocationSignature></IndexInfos>"
      "<LastUpdateDate>2026-12-01T10:00:00Z</LastUpdateDate>"
      "<ArchiveUploaderStatus>1</ArchiveUploaderStatus>"
      "</indexState>"
      "<IndexerOptions><CrawlerPort>7000</CrawlerPort></IndexerOptions></Config>");
  fixture.indexer.ReadConfigFile();
  const auto& resume = fixture.indexer.Parts().settingsStore.ResumeList();
  ASSERT_EQ(resume.size(), 2u);
  // The folded session takes its phase from the second /A item but keeps the resume path and
  // progress of the first: 1 with /A/x and 9, not 2 or /A/y.
  EXPECT_EQ(resume[0].Phase, 1);
  EXPECT_EQ(resume[0].ResumePath, u"/A/x");
  EXPECT_EQ(resume[0].ResumeProgress, 9);
  // The /B item gives neither flags nor phase, so these are the values a session gets when they
  // are absent.
  EXPECT_EQ(resume[1].PathFlags, 15);
  EXPECT_EQ(resume[1].Phase, 0);
  // The empty path stays in the list as an entry of its own.
  EXPECT_EQ(fixture.indexer.Parts().settingsStore.State().PathsHavingPrivilegeError,
            (std::vector<std::string>{"/A/locked", ""}));
  ASSERT_EQ(fixture.indexer.Parts().settingsStore.IndexInfos().size(), 1u);
  // Absent counts read as -1, which keeps them apart from a real count of zero.
  EXPECT_EQ(fixture.indexer.Parts().settingsStore.IndexInfos()[0].NumberOfItems, -1);
  EXPECT_EQ(fixture.indexer.Parts().settingsStore.IndexInfos()[0].NumberOfExtractable, -1);
  // The file has only LastUpdateDate, and its value ends up as the stop date.
  EXPECT_NE(fixture.indexer.Parts().crawl.LastUpdateStopDate, 0);
  // A stored status of 1 becomes 4 on reading, whereas the next test shows 3 coming back as 3.
  EXPECT_EQ(fixture.indexer.Parts().settingsStore.ArchiveUpload().Status, 4);
  EXPECT_EQ(fixture.indexer.Parts().settingsStore.Options().CrawlerPort, 7000);
  // A port other than zero in the file marks it as fixed.
  EXPECT_TRUE(fixture.indexer.Parts().settingsStore.Options().CrawlerPortIsFixed);
  ASSERT_EQ(fixture.indexer.Settings().IndexedLocations.size(), 1u);

  fixture.indexer.WriteConfigFile(false);
  EXPECT_NE(fixture.Config().find("<CrawlerPort>7000</CrawlerPort>"), std::string::npos);
  // The state was read under its older spelling but is written under the current one.
  EXPECT_NE(fixture.Config().find("<IndexState>"), std::string::npos);
}

TEST(ConfigTest, ZeroCrawlerPortIsNotFixedAndFailedUploadStays) {
  PackageIndexer fixture;
  fixture.WriteConfig(
      "<Config><IndexState><ArchiveUploaderStatus>3</ArchiveUploaderStatus></IndexState>"
      "<IndexerOptions><CrawlerPort>0</CrawlerPort></IndexerOptions></Config>");
  fixture.indexer.ReadConfigFile();
  EXPECT_EQ(fixture.indexer.Parts().settingsStore.ArchiveUpload().Status, 3);
  EXPECT_FALSE(fixture.indexer.Parts().settingsStore.Options().CrawlerPortIsFixed);
  fixture.indexer.WriteConfigFile(false);
  // Zero is still written out, although it does not count as a fixed port.
  EXPECT_NE(fixture.Config().find("<CrawlerPort>0</CrawlerPort>"), std::string::npos);
}

TEST(ConfigTest, MissingConfigKeepsValuesAndMakesThePackage) {
  PackageIndexer fixture;
  // Set before reading, so that a reset by ReadConfigFile would show. Nothing has created the
  // package yet.
  fixture.indexer.Settings().UpdateHour = 4;
  fixture.indexer.ReadConfigFile();
  EXPECT_TRUE(IndexerFiles::IsFolder(fixture.package));
  EXPECT_EQ(fixture.indexer.Settings().UpdateHour, 4);
}

TEST(DamagedConfigTest, CutFileIsKeptAndWhatPrecedesTheCutIsRead) {
  PackageIndexer writer;
  writer.indexer.Settings().IndexedLocations = {UserLocation(u"/First"),
                                                UserLocation(u"/Second")};
  writer.indexer.WriteConfigFile(false);
  std::string text = writer.Config();
  // Adding 3 to the position of "/Second" keeps "/Se", so the text breaks off inside the second
  // path while the first location is complete.
  const std::string cut = text.substr(0, text.find("/Second") + 3);

  PackageIndexer reader;
  reader.indexer.Parts().launch.IndexPath = writer.package;
  // Replaces the intact file in the writer's package, which is the one the reader was just pointed
  // at.
  writer.WriteConfig(cut);
  reader.indexer.ReadConfigFile();
  EXPECT_EQ(ReadWholeFile(writer.package + "/Config.damaged"), cut);
  // At least one, because whether the half-read second location is kept is left open; only the
  // complete first one is required.
  ASSERT_GE(reader.indexer.Settings().IndexedLocations.size(), 1u);
  EXPECT_EQ(reader.indexer.Settings().IndexedLocations[0].Path, u"/First");
  EXPECT_NE(reader.Log().find("Config.damaged"), std::string::npos);
}

TEST(DamagedConfigTest, UnreadableFileIsKeptOncePerStart) {
  PackageIndexer fixture;
  fixture.WriteConfig("this is not XML at all \x01\x02");
  fixture.indexer.Settings().UpdateHour = 4;
  fixture.indexer.ReadConfigFile();
  // Nothing could be parsed, so the value set before the read has to survive it.
  EXPECT_EQ(fixture.indexer.Settings().UpdateHour, 4);
  EXPECT_EQ(ReadWholeFile(fixture.package + "/Config.damaged"), "this is not XML at all \x01\x02");
  EXPECT_NE(fixture.Log().find("###"), std::string::npos);

  // The second damaged text differs from the first, so a repeated copy would change
  // Config.damaged. The same indexer reads both, and the first copy has to stay.
  fixture.WriteConfig("<Config><IndexSettings>second damage");
  fixture.indexer.ReadConfigFile();
  EXPECT_EQ(ReadWholeFile(fixture.package + "/Config.damaged"), "this is not XML at all \x01\x02");
}
