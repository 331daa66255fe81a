// CommandFields: the type check of a client command's own fields. A field that is present
// must read as its type; a missing one is left to the command's default.
//
// Stateless: any thread. Never throws.
#pragma once

#include <cstddef>

typedef struct _mxml_node_s mxml_node_t;

class CommandFields {
public:
  enum class Type { kInt, kBool, kFloat };
  struct Field {
    const char* name;
    Type type;
  };

  // True when every field of the list that `command` holds as a direct child reads as its
  // type.
  static bool WellTyped(mxml_node_t* command, const Field* fields, size_t count);
  template <size_t N>
  static bool WellTyped(mxml_node_t* command, const Field (&fields)[N]) {
    return WellTyped(command, fields, N);
  }
};
