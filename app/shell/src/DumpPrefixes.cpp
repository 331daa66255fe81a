/*
 * Pads four labels with trailing spaces to one width; a label longer than the width stays uncut.
 */
#include "shell/DumpPrefixes.h"

namespace ImporterLists {

DumpPrefixes DumpPrefixes::padded(int width) {
  DumpPrefixes p;
  p.path = QString("path:").leftJustified(width);
  p.version = QString("version:").leftJustified(width);
  p.library = QString("library:").leftJustified(width);
  p.libraryItems = QString("library items:").leftJustified(width);
  return p;
}

}  // namespace ImporterLists
