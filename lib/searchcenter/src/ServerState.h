// ServerState: what the engine keeps of one server for the server-settings and server-file
// calls: the copy of this machine's starter settings that the calls edit and
// QVSaveServerSettings writes, the package moves that saving carries out, and the last folder
// listing. Main thread only (every QV call runs there).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "searchcenter/StarterSettingsFile.h"

struct ServerState {
  struct Move {
    std::string from;
    std::string to;
    bool replace = false;
  };
  struct Item {
    std::string path;
    std::string name;
    bool isFolder = false;
    bool isFile = false;
    bool isAlias = false;
    bool isDiskImage = false;
    bool isVisible = true;
  };

  bool loaded = false;
  StarterSettingsFile settings;
  std::vector<Move> moves;
  std::vector<Item> listing;
  bool logKnown = false;  // the last requested log was read
  int64_t logTotalSize = 0;
  std::string logText;

  std::map<int, std::string> returned;  // texts handed out, by getter slot
  const char* Return(int slot, std::string text) {
    std::string& kept = returned[slot];
    kept = std::move(text);
    return kept.c_str();
  }
};
