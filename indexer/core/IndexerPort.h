// What a worker thread may ask of the indexer: its log, and a way to hand the indexer thread
// an action or an exception. Worker threads hold this port, never the Indexer itself.
#pragma once

#include <exception>

#include "core/IndexerAction.h"

class CLogFile;
class HierarchicalException;

class IndexerPort {
public:
  virtual ~IndexerPort() = default;
  // The indexer's log; null before it is open. Safe from any thread.
  virtual CLogFile* GetLog() const = 0;
  // Any thread. The pipe takes a copy; the tree and exception then belong to the indexer.
  virtual void PutAction(IndexerAction::Action&& action) = 0;
  // Any thread. The indexer thread owns the exception once it is put.
  virtual void PutException(std::exception* exception) = 0;
  // The one log format of an exception (a header naming the place, one line per level).
  virtual void LogException(const HierarchicalException& exception, const char* place) = 0;
};
