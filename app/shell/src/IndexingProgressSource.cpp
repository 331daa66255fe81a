/*
 * Supplies indexing progress from the engine through one shared, stateless object, and turns a
 * missing search centre or an engine error into false. Callers should use the figures only when
 * read() returns true.
 */
#include "shell/IndexingProgressSource.h"

#include "searchcenter/QVCollections.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"

namespace {
class EngineProgress : public IndexingProgressSource {
public:
  bool read(QVIndexingProgress& progress) override {
    if (!sSearchCenterRef) return false;
    try {
      QVGetSyntheticIndexingProgress(sSearchCenterRef, &progress, false);
    } catch (const HierarchicalException&) {
      return false;  // the next refresh asks again
    }
    return true;
  }
};
}  // namespace

IndexingProgressSource& IndexingProgressSource::engine() {
  static EngineProgress sEngine;
  return sEngine;
}
