// DomainRegistry: the one object of a kind per user-defaults domain in this process, made at
// the first request and kept while someone holds it. Private to toolkit; safe for concurrent
// access.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

template <class T>
class DomainRegistry {
public:
  // The object of `domain`; `make` builds it (a T* the registry then owns) when there is none.
  template <class Make>
  std::shared_ptr<T> get(const std::string& domain, Make make) {
    std::lock_guard lock(mMutex);
    std::weak_ptr<T>& slot = mObjects[domain];
    std::shared_ptr<T> object = slot.lock();
    if (!object) {
      object.reset(make());
      slot = object;
    }
    return object;
  }

private:
  std::mutex mMutex;
  std::map<std::string, std::weak_ptr<T>> mObjects;
};
