// TerminationSignals: SIGTERM, SIGINT and SIGHUP end the application through its ordinary
// quit, so that the engine's settings are written and the local indexer is let go of. The
// handler only writes a byte to a pipe; the main thread's event loop reads it and quits.
#pragma once

class TerminationSignals {
public:
  // Call once, on the main thread, after the application object exists.
  static void install();
};
