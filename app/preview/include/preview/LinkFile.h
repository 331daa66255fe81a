// LinkFile: the link files of the Linux desktop, the counterparts of a web location file: a
// desktop entry of type Link (".desktop", "Type=Link", "URL=…" in its [Desktop Entry] group) and
// an Internet shortcut (".url", "URL=…" in its [InternetShortcut] group). Only web and file
// addresses are taken (http, https, file): a link never runs a script or a program.
// Stateless; reads the file (not on the main thread).
#pragma once

#include <QString>
#include <QUrl>

namespace LinkFile {
// A ".url" file, or a ".desktop" file whose entry is of type Link.
bool isLinkName(const QString& path);
// The address the link file names; invalid when it names none that may be shown.
QUrl urlOf(const QString& path);
}  // namespace LinkFile
