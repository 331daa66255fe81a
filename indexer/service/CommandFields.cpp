/*
 * Walks the list in order and stops at the first field that is present but cannot be read as its
 * type, so an empty list passes.
 */
#include "service/CommandFields.h"

#include <mxml.h>

#include "quorvalopen/XMLHelper.h"

bool CommandFields::WellTyped(mxml_node_t* command, const Field* fields, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Field& field = fields[i];
    if (!XMLHelper::GetElement(command, field.name)) continue;
    // Stays false for a type without a case below, so such a field is refused.
    bool ok = false;
    switch (field.type) {
      case Type::kInt: {
        int32_t value = 0;
        ok = XMLHelper::GetInt(command, field.name, value);
        break;
      }
      case Type::kBool: {
        bool value = false;
        ok = XMLHelper::GetBool(command, field.name, value);
        break;
      }
      case Type::kFloat: {
        double value = 0;
        ok = XMLHelper::GetFloat(command, field.name, value);
        break;
      }
    }
    if (!ok) return false;
  }
  return true;
}
