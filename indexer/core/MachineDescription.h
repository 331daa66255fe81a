// The machine description written to the benchmark log at start-up: model, processor,
// memory, swap and the file system of the index. Facts the machine cannot tell are left out.
#pragma once

#include <string>

class CLogFile;

class MachineDescription {
public:
  // Nothing without a log.
  static void Write(CLogFile* log, const std::string& indexPath);
};
