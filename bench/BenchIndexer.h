// A new index package over a folder of the benchmark's own, indexed by the real indexer (with
// its crawler and extractor helpers beside it) updating at launch.
#pragma once

#include <string>

#include "bedrock/CUTFConverter.h"
#include "core/LocationRecords.h"
#include "main/Indexer.h"
#include "tests/support/IndexerLauncher.h"

namespace benchindexer {

// Writes the package's Config (the folder with every kind of file, XML and JSON too, as
// recollindex reads them) and starts its indexer; `extractors` 0 leaves their count to the
// indexer. False when the indexer did not start.
inline bool StartIndexerOver(testsupport::IndexerLauncher& launcher, const std::string& folder, const std::string& package,
                             int extractors, const char* loginKey) {
  {
    Indexer writer("/opt/quorval/bin/QVFileIndexer", {});
    writer.Parts().launch.IndexPath = package;
    Indexer::IndexedLocation location;
    LocationRecords::LocationForPath(CUTFConverter::ToUTF16(folder), 0xFFFFF, 2, false, location);
    location.CustomLocationVersion = 1;
    writer.Settings().IndexedLocations.push_back(location);
    writer.WriteConfigFile(false);
  }
  const testsupport::IndexerParams params{
      .crawlerPath = testsupport::IndexerLauncher::ProgramsDir() + "/QVFileCrawler",
      .extractorPath = testsupport::IndexerLauncher::ProgramsDir() + "/QVFileExtractor",
      .extractorCount = extractors > 0 ? std::to_string(extractors) : "",
      .indexPath = package,
      .updateAtLaunch = "1",
      .indexID = "5",
      .localLoginKey = loginKey};
  return launcher.Start(params);
}

}  // namespace benchindexer
