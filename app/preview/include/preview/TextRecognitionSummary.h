// TextRecognitionSummary: what the alert at the end of a text-recognition job says, from the
// job's counts (strings table "PDF_OCRManager-str"). Immutable values; any thread.
#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

struct TextRecognitionCounts {
  int64_t done = 0;       // files reported, whatever became of them
  int64_t eligible = 0;   // files with a page to recognise that were attempted
  int64_t successes = 0;  // files rewritten
};

struct TextRecognitionSummary {
  QString title, details;

  static TextRecognitionSummary of(const TextRecognitionCounts& counts);
  // The error sentence for the failures (eligible files not rewritten); empty for none.
  static QString errorText(const TextRecognitionCounts& counts);
};

Q_DECLARE_METATYPE(TextRecognitionCounts)
