// The local index and the local server of the real local indexer, as the engine reports
// them to a source registration of the test's own (a new registration hears of every live
// source). Shared by the editor's and the server file browser's tests.
#pragma once

#include "../../search/tests/LocalIndexFixture.h"
#include "../../shell/tests/NamedSources.h"
#include "searchcenter/QVSearchCenter.h"

namespace settingstest {

struct LocalSources : shelltest::NamedSources {
  QVSourceRef index = nullptr;
  QVSourceRef server = nullptr;
  bool ready() {
    index = latest(kQVLocalIndexName);
    server = latest(kQVLocalServerName);
    return index && server;
  }
  QVServerSettingsRef serverSettings() const {
    QVSourceInfos infos;
    QVGetSourceInfos(server, &infos);
    return infos.serverSettings;
  }
};

}  // namespace settingstest
