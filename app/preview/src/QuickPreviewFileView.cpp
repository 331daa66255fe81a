/*
 * Shows one file at a time in a stack of viewers for text, PDF and web pages, with a label for
 * problems. showFile() picks the viewer; PDF and text are read on a worker thread, and pdfRead()
 * or textRead() puts the result on screen back in the widget's thread. mPath names the file asked
 * for last, and a result for another path is dropped.
 */
#include "preview/QuickPreviewFileView.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/MoreWebView.h"
#include "preview/PreviewFileType.h"

namespace {
// Text by its name alone: reading the content to tell would wait on the disk here. The
// common text extensions count even where the shared MIME database is missing.
bool IsTextFile(const QString& path) {
  static const QStringList kTextExtensions = {"txt", "text", "md", "log", "csv", "tsv", "ini", "conf", "json", "xml"};
  // suffix() is what follows the last dot, so "notes.old.TXT" gives "txt" and matches.
  if (kTextExtensions.contains(QFileInfo(path).suffix().toLower())) return true;
  return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).inherits("text/plain");
}

QString ReadText(const QString& path) {
  QFile file(path);
  // A file that can't be opened yields a null string and so appears as empty text.
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QByteArray bytes = file.read(QuickPreviewFileView::kMaximumTextBytes);
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  // Bytes that aren't valid UTF-8 are read again as Latin-1, which has a character for each byte
  // value and can't fail. A character cut in two by the size limit is no error to the decoder, so
  // it doesn't cause this.
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}
}  // namespace

QuickPreviewFileView::QuickPreviewFileView(QWidget* parent)
    : QStackedWidget(parent), mPdf(new MorePDFView), mText(new MoreTextView), mMessage(new QLabel) {
  setObjectName("quickPreviewViewer");
  mMessage->setAlignment(Qt::AlignCenter);
  mMessage->setWordWrap(true);
  addWidget(mText);
  addWidget(mPdf);
  addWidget(mMessage);
  connect(&mPdfReading, &QFutureWatcherBase::finished, this, &QuickPreviewFileView::pdfRead);
  connect(&mTextReading, &QFutureWatcherBase::finished, this, &QuickPreviewFileView::textRead);
}

void QuickPreviewFileView::installInQuickPreviews() {
  QuickPreviewViewer::setMaker([](QWidget* parent) -> QuickPreviewViewer* { return new QuickPreviewFileView(parent); });
}

// True means the file was taken on, not that it is on screen yet; false means no viewer fits.
bool QuickPreviewFileView::showFile(const QString& path) {
  // Set before a read starts, as both finishing slots compare with it. If a text file is asked for
  // while a PDF is being read, the late PDF no longer matches.
  mPath = path;
  switch (PreviewFileType::fileViewerFor(path)) {
    case PreviewFileType::FileViewer::PDF:
      // The lambda has its own copy of the path, so the worker touches no member of this widget.
      mPdfReading.setFuture(QtConcurrent::run([path] { return PdfFile::read(path); }));
      return true;
    case PreviewFileType::FileViewer::Web:
      // Made for the first web file and kept for later ones.
      if (!mWeb) {
        mWeb = new MoreWebView;
        addWidget(mWeb);
      }
      mWeb->loadLocalFile(path);
      setCurrentWidget(mWeb);
      // Emitted before showFile() returns, unlike for PDF and text, where it follows the read.
      emit fileShown(path);
      return true;
    case PreviewFileType::FileViewer::None:
      break;
  }
  if (!IsTextFile(path)) return false;
  mTextReading.setFuture(QtConcurrent::run([path] { return qMakePair(path, ReadText(path)); }));
  return true;
}

void QuickPreviewFileView::pdfRead() {
  const PdfFile file = mPdfReading.result();
  if (file.path != mPath) return;  // another file was asked for meanwhile
  if (file.status != PdfFile::kReadable) {
    mMessage->setText(file.problem());
    setCurrentWidget(mMessage);
  } else {
    mPdf->setDocument(file);
    setCurrentWidget(mPdf);
  }
  // Also emitted when the problem message is what got shown.
  emit fileShown(file.path);
}

void QuickPreviewFileView::textRead() {
  const auto [path, text] = mTextReading.result();
  if (path != mPath) return;  // another file was asked for meanwhile
  mText->setPlainText(text, MoreTextView::WidthFont::PlainText);
  setCurrentWidget(mText);
  emit fileShown(path);
}
