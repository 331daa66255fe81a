// UpdateAtLaunch: the local index's update once its indexer runs, so that files changed
// while the application was closed are found. The indexer is launched without its own
// update at launch (with one it would quit when idle before the application connects), so
// the shell asks for it: it reads the index's settings and, when at least one location is
// enabled, sends "UpdateIndex". A fresh index (no location) is left alone, so that the
// first-run assistant's progress starts from an untouched index. Main thread only.
#pragma once

#include "shell/CommandResultListener.h"

class EngineIdlePump;

class UpdateAtLaunch : public CommandResultListener {
 public:
  // `pump` delivers the settings' arrival and must outlive this object.
  explicit UpdateAtLaunch(EngineIdlePump& pump) : mPump(pump) {}
  ~UpdateAtLaunch() override;

  // Asks for the settings of the collection (null: nothing happens).
  void start(QVCollectionRef collection);

  void listenCollection(QVCollectionRef collection, uint32_t tag, bool success) override;

 private:
  EngineIdlePump& mPump;
};
