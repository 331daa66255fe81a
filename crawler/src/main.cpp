// QVFileCrawler paramsFile resultsFile: the crawler an indexer starts for its index.
#include "QVFileCrawler.h"

int main(int argc, char** argv) { return QVFileCrawlerMain(argc, argv); }
