// The sources the engine reports to a source registration of the test's own, by name (a new
// registration hears of every live source first): the local index (kQVLocalIndexName), the
// local server (kQVLocalServerName). Registered from its making until stop() or its end,
// whichever comes first; the search center must be running meanwhile. Main thread only.
// Shared by the shell's and the settings' tests.
#pragma once

#include <map>
#include <string>

#include "searchcenter/QVSearchCenter.h"
#include "shell/SearchCenterController.h"

namespace shelltest {

class NamedSources {
public:
  NamedSources() { QVRegisterSourceNotification(sSearchCenterRef, &Callback, this); }
  ~NamedSources() { stop(); }
  NamedSources(const NamedSources&) = delete;
  NamedSources& operator=(const NamedSources&) = delete;

  // Reads the changes reported since the last read; the latest source reported under `name`,
  // or null when none was.
  QVSourceRef latest(const char* name) {
    while (mRegistered) {
      QVSourceRef source = nullptr;
      uint8_t removed = 0;
      QVGetSourceChange(sSearchCenterRef, this, &source, &removed);
      if (!source) break;
      QVSourceInfos infos;
      QVGetSourceInfos(source, &infos);
      if (infos.name) mByName[infos.name] = source;
    }
    const auto found = mByName.find(name);
    return found == mByName.end() ? nullptr : found->second;
  }

  // Ends the registration (before the search center goes).
  void stop() {
    if (mRegistered && sSearchCenterRef) QVUnregisterSourceNotification(sSearchCenterRef, this);
    mRegistered = false;
  }

private:
  static void Callback(void*, void*) {}

  bool mRegistered = true;
  std::map<std::string, QVSourceRef> mByName;
};

}  // namespace shelltest
