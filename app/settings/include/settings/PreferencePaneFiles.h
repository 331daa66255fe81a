// PreferencePaneFiles: what the local index covers, through the indexed-locations editor it
// hosts. Applying writes the editor's changes into the local index's settings and sends them
// to its indexer.
#pragma once

#include "searchcenter/QVTypes.h"
#include "settings/PreferencePane.h"

class IndexedLocationController;

class PreferencePaneFiles : public PreferencePane {
  Q_OBJECT
public:
  explicit PreferencePaneFiles(Preferences* preferences);
  ~PreferencePaneFiles() override;

  void load() override;
  void applyChanges() override;
  // Shows the editor's blacklist (the shell asks after the indexer blacklisted files).
  void blackListOpen();

  IndexedLocationController* indexedLocationController() const { return mIndexedLocationController; }

private:
  IndexedLocationController* mIndexedLocationController = nullptr;  // owned (child)
  QVCollectionRef mCollection = nullptr;
};
