// CNetService: publication of a listening service on the local network (name, type, port,
// domain), as a listener offers it to clients that browse for servers.
//
// This platform has no service-discovery daemon that the programs rely on, so publication is
// kept as state only: Publish records the service and reports false (not announced), and
// Unpublish forgets it. Callers treat publication as optional, which is what it is for them.
//
// Owned by one thread; not safe for concurrent use. Never throws.
#pragma once

#include <cstdint>
#include <string>

class CNetService {
public:
  // The four trailing numbers are the publication options of the callers; they are kept with
  // the record and have no effect here. Returns true when the service was announced.
  bool Publish(const char* name, const char* type, uint16_t port, const char* domain = nullptr,
               int option1 = 0, int option2 = 1, int option3 = 1, int option4 = 0);
  void Unpublish();
  bool IsPublished() const { return mPublished; }
  const std::string& GetName() const { return mName; }
  const std::string& GetType() const { return mType; }
  uint16_t GetPort() const { return mPort; }

private:
  std::string mName, mType, mDomain;
  uint16_t mPort = 0;
  bool mPublished = false;
};
