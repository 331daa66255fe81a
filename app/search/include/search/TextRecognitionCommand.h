// TextRecognitionCommand: the found-file commands that start text recognition: the selected
// PDF files given their text, or the selected images turned into PDF files. Files that are
// gone or read-only are reported first (the user may skip them or cancel); the others go to
// the installed TextRecognitionJobs. Owned by its tab; main thread only.
#pragma once

#include <QObject>
#include <QStringList>

class SearchTab;

class TextRecognitionCommand : public QObject {
  Q_OBJECT
public:
  // The files the conversion takes: the images its converter reads, by extension.
  static const QStringList& imageExtensions();

  explicit TextRecognitionCommand(SearchTab* tab);

  // `images`: the selected images to PDF; otherwise the selected PDF files recognised.
  void performPDF_OCROnImages(bool images);

  // The selected files of the row order that have one of `extensions` (lower case), readable
  // and writable, from sources this machine reaches; the others counted as missing (or
  // unreachable, or unreadable) and read-only.
  QStringList selectedFiles(const QStringList& extensions, int* missing, int* readOnly) const;

private:
  SearchTab* mTab;
};
