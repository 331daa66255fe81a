// TextExport: a copy of the preview's text with its hits highlighted, written as rich text
// (RTF) or as a web page (HTML), so that the found words stay marked outside the application.
// No state.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

#include "preview/Occurrence.h"

class QTextDocument;

namespace TextExport {
// A copy of `source` in which every hit has its search word's light highlight colour (the
// colour that reads on paper) and is bold.
std::unique_ptr<QTextDocument> documentWithHighlights(const QTextDocument& source, const QList<Occurrence>& hits);
// The document as RTF: its fonts, sizes, bold runs, text colours and highlights.
QByteArray rtf(const QTextDocument& document);
// The document as an HTML page in UTF-8: "<!DOCTYPE html>" and exactly one charset declaration.
QByteArray html(const QTextDocument& document);
// Writes `data` to `path` through a temporary file renamed over it; false when it failed.
bool writeAtomically(const QString& path, const QByteArray& data);
}  // namespace TextExport
