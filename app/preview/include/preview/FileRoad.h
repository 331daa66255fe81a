// FileRoad: the reads of a preview's file off the main thread, and the viewers their answers
// install in the preview pane. A file is opened, typed and read on a worker thread
// (FileRoadReading); its answer shows the image view, the player, a link's web address, a
// mail's header lines and body or a text in the text view, or the message saying why the file
// cannot be read. A PDF file is read (PdfFile) and shown in the PDF viewer, as is an office
// document laid out as PDF. What the preview shows through other roads is signalled: a PDF or
// HTML file found, a PDF or a text shown (to be searched), a file nothing here shows. An
// answer to a read started before the last dropPendingReads is dropped. Main thread only; the
// pane may be destroyed first (answers are dropped then).
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>

#include "preview/FileRoadReading.h"
#include "preview/PdfFile.h"

class PreviewPane;

class FileRoad : public QObject {
  Q_OBJECT
public:
  FileRoad(PreviewPane* pane, QObject* parent);

  // Reads `path` for the viewer of its family. With `skipIfNotFound` a file that cannot be
  // read or is gone is not explained but signalled as one nothing shows.
  void readFile(const QString& path, bool skipIfNotFound);
  // Reads the PDF at `path` for the PDF viewer.
  void readPdf(const QString& path);
  // The answers of the reads started so far are dropped (a new preview starts).
  void dropPendingReads() { ++mRun; }
  // What the last file read found (tests look at its family and source).
  const FileRoadReading& reading() const { return mReading; }

signals:
  // The file is a PDF, or an HTML page: the preview's PDF or web road shows it.
  void pdfFileFound();
  void webFileFound();
  // The PDF viewer shows `file`, or the text view the file's new text (rich text when
  // `richText`): its hits are to be found.
  void pdfShown(const PdfFile& file);
  void textShown(bool richText);
  // A picture, a player, a link without an address or a message is shown: no hit to find.
  void shownWithoutHits();
  // Nothing here shows the file (or, when it was to be skipped, it cannot be read).
  void noViewer();

private:
  void fileRead();
  void pdfRead();
  void show(const FileRoadReading& reading);
  void showPdf(const PdfFile& file);
  void showMail(const FileRoadReading& reading);
  void showText(const FileRoadReading& reading);
  // The text view shows its new text.
  void textLaidOut(bool richText);

  QPointer<PreviewPane> mPane;
  QFutureWatcher<FileRoadReading> mFileReading;
  QFutureWatcher<PdfFile> mPdfReading;
  FileRoadReading mReading;
  QString mPath;
  bool mSkipIfNotFound = false;
  uint64_t mRun = 0;  // a read for an older preview is dropped
};
