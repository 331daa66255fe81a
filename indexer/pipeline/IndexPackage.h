// IndexPackage: the index package on disk and the engine that has it open. Opens or creates
// the engine's index in the package (private to its user), applies the engine-tuning
// preferences, and at the close exports a content dictionary for the next rebuild. Indexer
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/IndexerTypes.h"

class IndexerDocDataCallbacks;
class IndexerPort;
class Quorval;

class IndexPackage {
public:
  // Every reference is the indexer's and outlives this: the engine pointer (null while no
  // index is open), the open index's version, the settings (what the engine stores), the
  // package path of the params, the index secret and the last update's stop date.
  IndexPackage(IndexerPort& port, Quorval*& engine, int32_t& majorVersion, int32_t& minorVersion,
               IndexerDocDataCallbacks& docDataCallbacks, const IndexSettings& settings,
               const std::string& indexPath, const std::string& indexSecret,
               const int64_t& lastUpdateStopDate);
  IndexPackage(const IndexPackage&) = delete;
  IndexPackage& operator=(const IndexPackage&) = delete;
  // Called with the engine once it is open and tuned (the archives listen to it).
  void SetEngineOpened(std::function<void(Quorval&)> opened) { mEngineOpened = std::move(opened); }

  // Opens or creates the engine's index in the package. Throws HierarchicalException
  // (("Indx", 1, 1) when one is open; anything else with ("Indx", 100, 1) added).
  void OpenIndex(const std::string& indexPath);
  // Applies the engine-tuning preferences to the open engine. Requires an open index.
  void ReloadPrefs();
  // Exports a content dictionary when due, closes the index and deletes the engine.
  // Throws ("Indx", 2, 2) when no index is open.
  void CloseIndex();
  // Hands LastUpdateStopDate to the open engine (4 bytes, most significant first); nothing
  // without an open index or a date.
  void StoreLastUpdateDateInEngine();

  // The open engine; null while no index is open.
  Quorval* Engine() const { return mQuorval; }
  // The record format version of the open index.
  int32_t IndexMajorVersion() const { return mIndexMajorVersion; }
  int32_t IndexMinorVersion() const { return mIndexMinorVersion; }
  // The record comparator and swapper handed to the engine at open (its version follows the
  // version the open reports).
  IndexerDocDataCallbacks& DocDataCallbacks() { return mDocDataCallbacks; }
  // Borrows an open engine (the test keeps it and sets null before it goes).
  void SetEngineForTest(Quorval* engine) { mQuorval = engine; }

private:
  IndexerPort& mPort;
  Quorval*& mQuorval;
  int32_t& mIndexMajorVersion;
  int32_t& mIndexMinorVersion;
  IndexerDocDataCallbacks& mDocDataCallbacks;
  const IndexSettings& mSettings;
  const std::string& mIndexPath;
  const std::string& mIndexSecret;
  const int64_t& mLastUpdateStopDate;
  std::function<void(Quorval&)> mEngineOpened;
};
