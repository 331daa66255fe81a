// Crawler: the walk of one crawl request. Until folders are walked a request reports no
// items; the main loop still closes it with "CrawlingDone".
#include "Crawler.h"
#include "bedrock/CFileSpec.h"

void Crawler::PreparePathRegexes() {}

void Crawler::Crawl(const CFileSpec& item, CrawlerProtocol::PathFlags pathFlags,
                    const std::vector<std::u16string>& ignoreFolders,
                    const std::vector<std::u16string>& onlyIndexInsideFolderPatterns,
                    const std::vector<std::u16string>& onlyIndexFilePatterns,
                    bool parentIsPackage, bool parentIsVisible) {}
