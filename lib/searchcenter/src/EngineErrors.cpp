/*
 * Raises the kNotBuilt exception, its text starting with `call`.
 */
#include "searchcenter/EngineErrors.h"

namespace EngineErrors {

void ThrowNotBuilt(const char* call) {
  throw HierarchicalException(kClass, kNotBuilt, 0, 0, std::string(call) + ": not built");
}

}  // namespace EngineErrors
