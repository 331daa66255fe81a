// LocationText: where a result lies, as its "location" cell says it: the name of its folder,
// or for the files of known stores the store's own name (a calendar cache, the address book,
// a mailbox's name for a mail message). Paths from other systems are made POSIX first. The
// fixed texts come from the strings table "Locations". No state.
#pragma once

#include <QString>

namespace LocationText {
QString forPath(const QString& path);
}
