/*
 * Checks a hand-written table of class codes against their texts. Each row goes through
 * ClassCodeText, which turns the number back into characters, and then into a set that exposes
 * repeats. The table is not derived from the headers, so a new class is covered only once it gets
 * a row here.
 */
#include "toolbelt/ErrorClasses.h"

#include <gtest/gtest.h>

#include <set>

// The class codes are what logs, results files and the engine's reason codes show: each name
// must keep its four characters, and no two classes may share a code.
TEST(ErrorClasses, EachClassKeepsItsFourCharactersAndIsDistinct) {
  struct Row {
    uint32_t code;
    const char* text;
  };
  // Texts are compared at full length, so the trailing space of "std " counts.
  const Row rows[] = {
      {ConvertedErrors::kStdClass, "std "},
      {ConvertedErrors::kUnknownClass, "uknw"},
      {ThreadErrors::kClass, "thre"},
      {NetErrors::kClass, "NetC"},
      {XMLErrors::kClass, "XMLh"},
      {CompressionErrors::kClass, "DCmp"},
      {CryptoErrors::kClass, "Cryp"},
      {SharedMemoryErrors::kClass, "ShMm"},
      {PreferencesErrors::kClass, "Pref"},
      {RandomErrors::kClass, "rand"},
      {kFileErrorClass, "file"},
      {EngineIndexErrors::kClass, "Quor"},
      {IndexerErrors::kClass, "Indx"},
      {ExtractorThreadErrors::kClass, "ExtT"},
      {ThreadReportErrors::kCrawlerCommandSender, "CCSn"},
      {ThreadReportErrors::kCrawlerResultReceiver, "CRRe"},
      {ThreadReportErrors::kConnectionListener, "CLis"},
      {ThreadReportErrors::kQuorvalCommandReceiver, "QCRc"},
      {ThreadReportErrors::kQuorvalResultSender, "QRSn"},
      {ThreadReportErrors::kStarterSettingsWatcher, "SSWa"},
      {ThreadReportErrors::kArchiveUploader, "ArUp"},
      {CrawlerErrors::kClass, "Crwl"},
      {MailErrors::kClass, "Mail"},
      {PDFErrors::kClass, "PDFx"},
      {ZipErrors::kClass, "Zipx"},
      {EngineErrors::kClass, "SCen"},
  };
  std::set<uint32_t> seen;
  for (const Row& row : rows) {
    EXPECT_EQ(ClassCodeText(row.code), row.text);
    // insert().second is false when the code is already in the set, so the message names the later
    // of two clashing rows.
    EXPECT_TRUE(seen.insert(row.code).second) << row.text << " shares its code";
  }
}
