// HtmlFile: which files the preview shows in its web viewer. No state; any thread.
#pragma once

#include <QString>

namespace HtmlFile {
// Whether `path` names an HTML page by its name: the extensions "html", "htm" and "xhtml" in
// any letter case, or a name the shared MIME database gives an HTML or XHTML type.
bool isHtmlName(const QString& path);
// Whether `path` is an HTML page by its name and a file that exists on this machine.
bool isExistingHtmlFile(const QString& path);
}  // namespace HtmlFile
