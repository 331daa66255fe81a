// CommandResultListener: a window (or the shell) that sent an asynchronous engine command
// and receives its result from the idle pump. A listener removes all its registrations
// (EngineIdlePump::removeCollectionListener / removeServerListener) before it goes away.
#pragma once

#include <cstdint>

#include "searchcenter/QVTypes.h"

class CommandResultListener {
public:
  virtual ~CommandResultListener() = default;
  virtual void listenCollection(QVCollectionRef collection, uint32_t tag, bool success) {}
  virtual void listenServer(QVServerSettingsRef server, uint32_t tag) {}
};
