// WebPageExport: the saved copy of a shown web page: "<!DOCTYPE html>", a line feed, then the
// document's outer HTML in UTF-8, written atomically. No state; any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace WebPageExport {
QByteArray htmlForExport(const QString& outerHtml);
// Whether the copy was written completely (a failed write leaves no partial file).
bool write(const QString& path, const QString& outerHtml);
}  // namespace WebPageExport
