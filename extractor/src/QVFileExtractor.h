// QVFileExtractor: the program frame of the extractor helper.
//
// Arguments: the params file path, the result file path and the extractor number. The main
// thread only waits (CWorkerMain: SIGTERM, the end of the session thread); the session runs
// on ExtractorSessionThread. Logs: "QuorvalExtractor-<n>.log" (start, connection, errors)
// and "QuorvalExtractorFiles-<n>.log" (one line per extracted file) in the index folder of
// the params file, else in the per-user temporary folder.
#pragma once

// The whole program; returns the exit status (0 after a normal end, 1 after a failure, 2 for
// a wrong argument list).
int QVFileExtractorMain(int argc, char** argv);
