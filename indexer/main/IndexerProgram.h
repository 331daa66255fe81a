// The process frame of the indexer program: what main does, for the program users run (with
// the machine's own environment) and for the test program that hands in one of its own.
#pragma once

#include "core/IndexerEnv.h"

// Sets up the process (file mode, allocator arenas, the main-thread frame), runs the indexer
// thread with `env` and waits for its end or SIGTERM. Returns the exit status (0 whatever
// happened: failures reach the launcher through the results file and the logs). Main thread;
// `env` must outlive the call.
int indexerProgramMain(int argc, char** argv, IndexerEnv& env);
