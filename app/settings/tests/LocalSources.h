// The local index and the local server of the real local indexer, as the engine reports
// them to a source registration of the test's own (a new registration hears of every live
// source). Shared by the editor's and the server file browser's tests.
#pragma once

#include <string>

#include "../../search/tests/LocalIndexFixture.h"
#include "searchcenter/QVSearchCenter.h"

namespace settingstest {

struct LocalSources {
  QVSourceRef index = nullptr;
  QVSourceRef server = nullptr;
  static void Callback(void*, void*) {}
  LocalSources() { QVRegisterSourceNotification(sSearchCenterRef, &Callback, this); }
  ~LocalSources() { QVUnregisterSourceNotification(sSearchCenterRef, this); }
  void drain() {
    for (;;) {
      QVSourceRef source = nullptr;
      uint8_t removed = 0;
      QVGetSourceChange(sSearchCenterRef, this, &source, &removed);
      if (!source) break;
      QVSourceInfos infos;
      QVGetSourceInfos(source, &infos);
      if (!infos.name) continue;
      if (std::string(infos.name) == kQVLocalIndexName) index = source;
      if (std::string(infos.name) == kQVLocalServerName) server = source;
    }
  }
  bool ready() {
    drain();
    return index && server;
  }
  QVServerSettingsRef serverSettings() const {
    QVSourceInfos infos;
    QVGetSourceInfos(server, &infos);
    return infos.serverSettings;
  }
};

}  // namespace settingstest
