/*
 * Publish stores a service's details, null strings as empty, but always returns false with
 * mPublished unset; Unpublish clears what was stored.
 */
#include "bedrock/CNetService.h"

bool CNetService::Publish(const char* name, const char* type, uint16_t port, const char* domain,
                          int, int, int, int) {
  mName = name ? name : "";
  mType = type ? type : "";
  mDomain = domain ? domain : "";
  mPort = port;
  mPublished = false;  // nothing announces it on this platform
  return false;
}

void CNetService::Unpublish() {
  mName.clear();
  mType.clear();
  mDomain.clear();
  mPort = 0;
  mPublished = false;
}
