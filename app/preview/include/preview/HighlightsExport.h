// HighlightsExport: Export with Highlights, a copy of the document a preview pane shows with
// its hits marked: rich text or a web page for the text view, a PDF with a highlight
// annotation on every hit for the PDF viewer. The save dialog is window-modal and answered by
// a signal; a failed write stays silent, as a cancelled dialog. Main thread only; the pane
// and the hits must outlive it or be destroyed first (nothing is exported then).
#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

class PreviewHits;
class PreviewPane;

class HighlightsExport : public QObject {
  Q_OBJECT
public:
  HighlightsExport(PreviewPane* pane, PreviewHits* hits, QObject* parent);

  // The extension of the copy of the document at `path` ("rtf" for the text, "pdf" for a PDF).
  QString pathExtensionForExportDocumentAtPath(const QString& path) const;
  // Opens the save dialog for a copy of the document shown from `shownPath`.
  void exportDocumentWithHighlights(const QString& shownPath);
  // Writes the shown text with its hits highlighted to `path` (HTML for an ".html" or ".htm"
  // name, else RTF); false when nothing was written.
  bool exportDocumentWithHighlightsToPath(const QString& path);
  // Writes the shown PDF with a highlight annotation on every hit to `path` (the answer comes
  // later; false when no PDF is shown or the copy cannot be written).
  QFuture<bool> exportDocumentWithHighlightsToFile(const QString& path) const;

private:
  QPointer<PreviewPane> mPane;
  PreviewHits* mHits;
};
