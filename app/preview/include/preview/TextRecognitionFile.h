// TextRecognitionFile: the work on one file of a text-recognition job, run on the job's
// worker thread (it blocks for the tools): a scanned PDF given recognised text in place, or an
// image turned into a searchable PDF beside it. Recognition is `ocrmypdf` (with tesseract);
// an image first becomes a PDF page through `img2pdf`. Both run as argument vectors, never
// through a shell, and are stopped after their time-out.
//
// The user's file is never left damaged: the tools write a hidden temporary file in the same
// folder; it is kept only when Poppler opens it with the page count expected and text on a
// page that had none; it takes the original's mode, extended attributes, the tag and (when
// asked) its dates, and is then renamed over the original (in place) or linked to a PDF name
// that nothing holds yet (conversion, never replacing a file). On any failure the temporary
// files are removed and the original stays byte for byte. The image of a conversion is
// removed only after its PDF is in place. Safe for concurrent access (no state).
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

struct TextRecognitionOptions {
  bool backup = false;       // zip the file as it was first ("<name>.zip"; an existing one fails)
  bool preserveDate = true;  // the rewritten file keeps the original's modification date
  QString tag;               // added to the rewritten file's tags (and the backup's); empty: none
  // Milliseconds each tool may run; none: a bound from the page count.
  std::optional<int> timeoutMs;
  // When set (the application quits), a running tool is stopped and the file left as it was.
  const std::atomic<bool>* stopNow = nullptr;
};

struct TextRecognitionOutcome {
  bool eligible = false;     // the file had a page to recognise and was attempted
  bool succeeded = false;    // the file was rewritten (or its PDF made)
  QStringList changedPaths;  // paths whose content changed, appeared or vanished
  QString failure;           // why it failed (for the log), empty on success
};

namespace TextRecognitionFile {
// Recognises the pages of the PDF at `path` that have no text; the file is replaced only when
// some text was recognised. A file with no page lacking text is not eligible.
TextRecognitionOutcome recognizePdf(const QString& path, const TextRecognitionOptions& options);
// Makes "<name>.pdf" beside the image at `path` with its recognised text, then removes the
// image. An existing "<name>.pdf" makes it fail and the image stays. An image in which no
// text is recognised stays as it is and no PDF is made (not eligible).
TextRecognitionOutcome convertImage(const QString& path, const TextRecognitionOptions& options);
}  // namespace TextRecognitionFile

Q_DECLARE_METATYPE(TextRecognitionOutcome)
