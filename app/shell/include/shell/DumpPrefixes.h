// DumpPrefixes: the field prefixes of a launch-services register dump, as the importer
// lists read it (see ImporterLists.h). A value type.
#pragma once

#include <QString>

namespace ImporterLists {
// The field prefixes ("path:", "version:", "library:", "library items:"), padded as the dump
// pads them.
struct DumpPrefixes {
  QString path, version, library, libraryItems;
  bool newStyle = true;  // continuation lines start with a space or tab; paths end " (0x…)"
  static DumpPrefixes padded(int width);
};
}  // namespace ImporterLists
