// QVFileExtractor paramsFile resultFile extractorNumber: an extractor helper an indexer starts.
#include "QVFileExtractor.h"

int main(int argc, char** argv) { return QVFileExtractorMain(argc, argv); }
