// What the tests of the commands on found files share: the engine's index updates recorded
// on their way to the real engine, a file manager on the private session bus that notes what
// it was asked to show, and a second local index over a folder of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <string>
#include <vector>

#include "LocalIndexFixture.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchSourceItem.h"
#include "search/SearchSourceList.h"
#include "searchcenter/QVSearchCenterEngine.h"

namespace searchtest {

// Notes each update of the indexes, then hands it to the engine unchanged.
class RecordingIndexUpdates : public SearchEngineCalls {
public:
  struct Update {
    QVServerSettingsRef server;
    QStringList paths;
  };
  RecordingIndexUpdates() { SearchEngineCalls::setShared(this); }
  ~RecordingIndexUpdates() override { SearchEngineCalls::setShared(nullptr); }
  bool updatePathsForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                         const std::vector<std::string>& paths) override {
    Update update{server, {}};
    for (const std::string& path : paths) update.paths << QString::fromStdString(path);
    updates.push_back(update);
    return SearchEngineCalls::updatePathsForRelevantCollections(center, server, paths);
  }
  void updatePathForRelevantLocations(QVCollectionRef collection, const char* path) override {
    reindexed << QString::fromUtf8(path);
    SearchEngineCalls::updatePathForRelevantLocations(collection, path);
  }
  std::vector<Update> updates;
  QStringList reindexed;
};

// A file manager on the private session bus that records what it was asked to show.
class RecordingFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  bool registerOnBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.registerObject("/org/freedesktop/FileManager1", this, QDBusConnection::ExportScriptableSlots) &&
           bus.registerService("org.freedesktop.FileManager1");
  }
  ~RecordingFileManager() override { QDBusConnection::sessionBus().unregisterService("org.freedesktop.FileManager1"); }
  QStringList shown;
public Q_SLOTS:
  Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// A second index of this machine's server, named `name`, over `folder`, launched and checked
// in the tab's source list `list` (which shows the main index); its source, or null when it
// did not come up.
inline QVSourceRef AddSecondLocalIndex(SearchSourceList* list, const char* name, const QString& folder) {
  auto indexNamed = [list](const QString& wanted) -> QVSourceRef {
    for (SearchSourceItem* node : list->flattenedSourceItemList(false, true, false)) {
      QVSourceInfos infos;
      QVGetSourceInfos(node->source(), &infos);
      if (wanted.isEmpty() ? infos.local == 1 : (infos.name && wanted == QString::fromUtf8(infos.name)))
        return node->source();
    }
    return nullptr;
  };
  QVSourceRef main = indexNamed(QString());
  if (!main) return nullptr;
  QVSourceInfos infos, serverInfos;
  QVGetSourceInfos(main, &infos);
  QVGetSourceInfos(infos.parentSource, &serverInfos);
  QVServerSettingsRef server = serverInfos.serverSettings;
  QVGetServerSettings(server);
  // The index package goes beside the folder it indexes.
  const QString packages = QDir::cleanPath(folder + "/..");
  if (QVServerSettingsNewCollection(server, name, packages.toUtf8().constData()) < 0) return nullptr;
  QVSaveServerSettings(server);
  QVSourceRef added = nullptr;
  if (!WaitFor([&] { return (added = indexNamed(name)) != nullptr; }, 20000)) return nullptr;
  QVLaunchSource(added, false, 0, nullptr);
  QVSourceInfos s;
  if (!WaitFor([&] {
        QVGetSourceInfos(added, &s);
        return s.availability == kQVAvailabilityAvailable && s.collection != nullptr;
      },
               60000))
    return nullptr;
  if (!QVGetCollectionSettingsWithTimeout(s.collection, 20)) return nullptr;
  AddIndexedLocation(s.collection, folder);
  list->checkEveryAvailableIndex();
  return added;
}

// A loopback port free a moment ago (for an indexer that must be reached again by its port).
inline uint16_t FreeLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  uint16_t port = 0;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(probe);
  return port;
}

}  // namespace searchtest
