// ThunderbirdCopy: a mail file that Thunderbird saved (extension exactly "eml", a folder named
// "thunderbird" in any letter case on its path) with CR LF line ends is read from a copy with LF
// line ends, in the folder "Thunderbird eml" of the user's temporary folder. The copy is named
// "thunderbird-<SHA-1 of the path>.eml" and reused within a run; the folder is emptied at the
// first use of each run. Safe for concurrent access (one lock).
#pragma once

#include <QString>

namespace ThunderbirdCopy {
// The path to read `path` from: the copy, or `path` itself when no copy is needed or it cannot
// be made.
QString fixThunderbirdEmlToTempFolder(const QString& path);
// The folder the copies are written to.
QString folder();
}  // namespace ThunderbirdCopy
