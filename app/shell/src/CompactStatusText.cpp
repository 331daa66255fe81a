/*
 * Maps a few status codes to short translated texts; a code without a text gives an empty string,
 * which callers must expect.
 */
#include "shell/CompactStatusText.h"

#include <QCoreApplication>

QString CompactStatusText::compactStatusDescription(int32_t code) {
  auto archive = [](const char* english) { return QCoreApplication::translate("ArchiveStatus", english); };
  switch (code) {
    case 3: return archive("Machine is busy");
    case 4: return QCoreApplication::translate("Setting", "Your disk is almost full.");
    case 5: return archive("Running on battery");
    case 7: return archive("Another index is busy");
    default: return QString();
  }
}
