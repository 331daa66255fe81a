// QVFileIndexer: one indexer process per index, started by a launcher with a params file
// and a results file; it asks the machine itself for the time, the free space and the
// processors. The exit status is 0 whatever happened: failures reach the launcher through
// the results file and the logs.
#include "core/IndexerEnv.h"
#include "main/IndexerProgram.h"

int main(int argc, char** argv) { return indexerProgramMain(argc, argv, IndexerEnv::Real()); }
