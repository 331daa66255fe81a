// RecognitionTools: the command-line tools of text recognition, run as argument vectors with a
// time-out, and Poppler's view of their output. Blocking: worker threads only. No state.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>
#include <vector>

namespace RecognitionTools {
// Runs `program` with `arguments` (stdin closed); true when it ended by itself within
// `timeoutMs` with status 0. A tool still running then, or once `stopNow` (when given) is
// set, is killed. `error` gets why not.
bool run(const QString& program, const QStringList& arguments, int timeoutMs, QString* error,
         const std::atomic<bool>* stopNow = nullptr);
// `ocrmypdf` over a PDF: the pages without text get an invisible text layer; pages with text
// are kept as they are. The output is a plain PDF (no PDF/A rewrite, no optimisation).
bool recognize(const QString& inputPdf, const QString& outputPdf, int timeoutMs, QString* error,
               const std::atomic<bool>* stopNow);
// `img2pdf`: the image as the one page of a PDF, its pixels unchanged.
bool imageToPdf(const QString& image, const QString& outputPdf, int timeoutMs, QString* error,
                const std::atomic<bool>* stopNow);
// Per page of the PDF, whether it has text; nullopt when Poppler cannot open it (damaged,
// locked, not a PDF).
std::optional<std::vector<bool>> pagesWithText(const QString& pdf);
}  // namespace RecognitionTools
