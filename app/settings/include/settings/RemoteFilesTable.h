// RemoteFilesTable: a FilesTable whose paths may live on an index server's machine, which
// this machine's file system does not know. With a server set, rows are added through the
// server file browser (one path per run), a double click does nothing, and the test that
// greys out missing entries asks the server through the shared RemoteFileExistsCache.
// Without a server it is a plain local FilesTable. The server handle belongs to the engine.
// Main thread only.
#pragma once

#include "searchcenter/QVTypes.h"
#include "toolkit/FilesTable.h"

class RemoteFilesTable : public FilesTable {
  Q_OBJECT
public:
  explicit RemoteFilesTable(QWidget* parent = nullptr);

  // The server of the paths (null: local paths); the table's paths are local exactly when
  // there is none.
  void setRemoteServer(QVServerSettingsRef server);
  QVServerSettingsRef getRemoteServer() const { return mRemoteServer; }

  bool chooseFiles(bool multiple, std::function<void(const QStringList&)> done) override;
  void doubleClick(int row) override;
  bool fileExists(const QString& path) const override;

private:
  QVServerSettingsRef mRemoteServer = nullptr;
};
