// QuickPreviewFileView: the quick preview's viewers: a PDF in the PDF viewer, an HTML file in
// the web viewer (remote content refused, as in the preview), a text file's text in the text
// view; other files are left to the panel's picture. Files are read off the main thread; an
// answer for a file no longer asked for is dropped. Owned by the quick preview panel; main
// thread only.
#pragma once

#include <QFutureWatcher>
#include <QPair>
#include <QStackedWidget>

#include "preview/PdfFile.h"
#include "search/QuickPreviewViewer.h"

class MorePDFView;
class MoreTextView;
class MoreWebView;
class QLabel;

class QuickPreviewFileView : public QStackedWidget, public QuickPreviewViewer {
  Q_OBJECT
public:
  // The longest part of a text file shown.
  static constexpr qint64 kMaximumTextBytes = 4 << 20;

  explicit QuickPreviewFileView(QWidget* parent = nullptr);
  // Makes the quick preview panels of search tabs use these viewers.
  static void installInQuickPreviews();

  QWidget* widget() override { return this; }
  bool showFile(const QString& path) override;

  MorePDFView* pdfView() const { return mPdf; }
  MoreTextView* textView() const { return mText; }
  // The web viewer, made for the first web page.
  MoreWebView* webView() const { return mWeb; }
  QString shownPath() const { return mPath; }

signals:
  // The file's content is in its viewer.
  void fileShown(const QString& path);

private:
  void pdfRead();
  void textRead();

  MorePDFView* mPdf;
  MoreTextView* mText;
  MoreWebView* mWeb = nullptr;
  QLabel* mMessage;
  QString mPath;
  QFutureWatcher<PdfFile> mPdfReading;
  QFutureWatcher<QPair<QString, QString>> mTextReading;  // the path and its text
};
