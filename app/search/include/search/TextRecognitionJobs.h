// TextRecognitionJobs: what the search window needs of the two text-recognition jobs (scanned
// PDF files given their text in place, images turned into PDF files), which the document
// preview implements and installs with TextRecognitionJobs::install. Main thread only.
#pragma once

#include <QStringList>
#include <memory>

class TextRecognitionJobs {
public:
  enum Job { RecognizePdfFiles = 0, ConvertImages = 1 };

  virtual ~TextRecognitionJobs() = default;
  // Asks the user to confirm with the job's options, then queues the files (the caller
  // expects nothing back).
  virtual void performOnFiles(Job job, const QStringList& paths) = 0;
  // Brings the job's progress window to the front.
  virtual void showProgressWindow(Job job) = 0;
  // Whether files of the job are still queued or in work.
  virtual bool isRunning(Job job) const = 0;

  // Installed once by the application's main; replaces an earlier one.
  static void install(std::unique_ptr<TextRecognitionJobs> jobs);
  // The installed jobs; null when none were installed.
  static TextRecognitionJobs* installed();
};
