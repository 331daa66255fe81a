// RefusedCommand: the answers owed to the commands of a client document that the receiver
// refused for a field over its bound (a query string of megabytes). Only the first bytes of
// such a document are kept, so its commands and their tags are read from those: each command
// whose start is there gets the reply its client waits for, with the refusal in it.
//
// A value type; owned by the receiver thread that refused the document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLTree.h"

class RefusedCommand {
public:
  // The "FoundDocuments" error a search gets for a query the index cannot take.
  static constexpr QuorvalProtocol::Error kQueryRefusedError = QuorvalProtocol::kSearchErrorRefused;

  struct Command {
    std::string name;
    bool hasTag = false;
    int32_t tag = 0;
  };

  // Reads the root and the commands that start in `start` (the first bytes of the document,
  // possibly cut anywhere).
  static RefusedCommand FromStart(const std::string& start);

  const std::string& Root() const { return mRoot; }
  const std::vector<Command>& Commands() const { return mCommands; }
  // The replies, in document order (caller owns them): for a query command its reply element
  // with "Tag" and "Error" 3 (none for "AbortSearch", "GetSearchProgress" or a name the
  // index does not answer); for an admin command "Result" with "Tag" and "Success" false.
  std::vector<XMLTree> Replies() const;

private:
  std::string mRoot;
  std::vector<Command> mCommands;
};
