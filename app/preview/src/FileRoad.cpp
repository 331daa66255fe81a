/*
 * Turns one file into something shown in the pane: a worker reads it, then a finished slot on this
 * object picks the page to show. Each read is stamped with the current mRun, and a result whose
 * stamp no longer matches is dropped. show() hands PDF and web files on by signal, while mail,
 * text, pictures and laid-out documents are put into the pane here. The text paths meet in
 * textLaidOut(), and the PDF paths, read from disk or from converted bytes, meet in showPdf().
 * Outcomes are reported by signals sent after the pane has been filled.
 */
#include "preview/FileRoad.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QtConcurrent>

#include "preview/ImagePreviewView.h"
#include "preview/IndexedTextLayout.h"
#include "preview/LongLines.h"
#include "preview/MediaPreviewHolder.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/OfficeConversion.h"
#include "preview/PreviewPane.h"
#include "preview/WebPreviewHolder.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
}  // namespace

FileRoad::FileRoad(PreviewPane* pane, QObject* parent) : QObject(parent), mPane(pane) {
  connect(&mFileReading, &QFutureWatcherBase::finished, this, &FileRoad::fileRead);
  connect(&mPdfReading, &QFutureWatcherBase::finished, this, &FileRoad::pdfRead);
}

void FileRoad::readFile(const QString& path, bool skipIfNotFound) {
  mPath = path;
  mSkipIfNotFound = skipIfNotFound;
  mFileReading.setProperty("run", QVariant::fromValue(mRun));
  // The settings are gathered in the capture, so on the calling thread before the worker starts;
  // the worker only sees its own copy.
  mFileReading.setFuture(QtConcurrent::run(
      [path, settings = FileRoadReading::Settings::fromDefaults()] { return FileRoadReading::read(path, settings); }));
}

// Takes its own watcher, so a PDF read does not displace the future held by mFileReading.
void FileRoad::readPdf(const QString& path) {
  mPdfReading.setProperty("run", QVariant::fromValue(mRun));
  mPdfReading.setFuture(QtConcurrent::run([path] { return PdfFile::read(path); }));
}

void FileRoad::fileRead() {
  // A read stamped 4 that ends when mRun is 5 belongs to an earlier request and must not replace
  // what the pane shows now.
  if (mFileReading.property("run").toULongLong() != mRun || !mPane) return;
  mReading = mFileReading.result();
  show(mReading);
}

void FileRoad::pdfRead() {
  if (mPdfReading.property("run").toULongLong() != mRun || !mPane) return;
  showPdf(mPdfReading.result());
}

void FileRoad::show(const FileRoadReading& reading) {
  // The worker only sets the flag; the type is recorded here, before the switch, because a crashed
  // conversion may still end as a thumbnail or as Nothing.
  if (reading.converterCrashed) OfficeConversion::addCrashingType(reading.facts.contentType);
  switch (reading.shows) {
    case FileRoadReading::Unreadable:
    case FileRoadReading::Moved:
      // Set by readFile(). It silences only these two failures: the caller gets noViewer instead
      // of a message in the pane.
      if (mSkipIfNotFound) {
        emit noViewer();
        return;
      }
      mPane->showMessage(reading.shows == FileRoadReading::Unreadable
                             ? Tr("You do not have read access to this file")
                             : Tr("This file (or one of its parent folders) has been moved, renamed, deleted, or is "
                                  "currently unreachable"));
      emit shownWithoutHits();
      return;
    case FileRoadReading::PDF:
      emit pdfFileFound();
      return;
    case FileRoadReading::Web:
      emit webFileFound();
      return;
    case FileRoadReading::Location:
      // A link without an address it may show loads nothing: an empty page.
      mPane->showPage(PreviewPane::kWeb);
      if (reading.url.isValid())
        mPane->webHolder()->showURL(reading.url);
      else
        emit shownWithoutHits();
      return;
    case FileRoadReading::Image:
      mPane->imageView()->setImage(reading.image);
      mPane->showPage(PreviewPane::kImage);
      emit shownWithoutHits();
      return;
    case FileRoadReading::Media:
      mPane->mediaHolder()->showFile(mPath, reading.facts.contentType.startsWith("video/"));
      mPane->showPage(PreviewPane::kMedia);
      emit shownWithoutHits();
      return;
    case FileRoadReading::Mail:
      showMail(reading);
      return;
    case FileRoadReading::PlainText:
    case FileRoadReading::RichText:
      showText(reading);
      return;
    case FileRoadReading::LaidOut:
      // The bytes came with the reading, so no second worker is needed; mPath only says which file
      // they stand for.
      showPdf(PdfFile::fromBytes(mPath, reading.pdf));
      return;
    case FileRoadReading::Nothing:
      emit noViewer();
      return;
  }
}

void FileRoad::showPdf(const PdfFile& file) {
  // An unreadable PDF still ends in a signal, so a listener waiting for either pdfShown or
  // shownWithoutHits gets one of them.
  if (file.status != PdfFile::kReadable) {
    mPane->showMessage(file.problem());
    emit shownWithoutHits();
    return;
  }
  mPane->pdfView()->setDocument(file);
  mPane->showPage(PreviewPane::kPDF);
  emit pdfShown(file);
}

// Builds the header lines and the body straight into the view's document. The calls must keep this
// order: each addLabel() leaves the cursor in a new block for the next, and addPlainText() uses up
// the last one as a gap.
void FileRoad::showMail(const FileRoadReading& reading) {
  MoreTextView* view = mPane->textView();
  view->clear();
  view->setBuiltText(MoreTextView::WidthFont::VariableWidth);
  QTextDocument* document = view->document();
  const QFont font = view->variableWidthFont();
  document->setDefaultFont(font);
  const QColor text = view->palette().color(QPalette::Text);
  QTextCursor cursor(document);
  cursor.beginEditBlock();
  // parseDate() expects UTC text to the minute and returns local time, hence the trip through a
  // string: 14:30 UTC shows as 15:30 where the clock is one hour ahead. An invalid date stays
  // empty, and addLabel() then leaves the line out.
  const QString date = reading.date.isValid()
                           ? IndexedTextLayout::parseDate(reading.date.toUTC().toString("yyyy-MM-dd HH:mm"))
                           : QString();
  IndexedTextLayout::addLabel(cursor, Tr("Subject: "), reading.subject, font, text, Qt::transparent);
  IndexedTextLayout::addLabel(cursor, Tr("From: "), reading.from, font, text, Qt::transparent);
  IndexedTextLayout::addLabel(cursor, Tr("To: "), reading.to, font, text, Qt::transparent);
  IndexedTextLayout::addLabel(cursor, Tr("Date: "), date, font, text, Qt::transparent);
  // Bounded first, wrapped second, so the limit counts the message's own characters and not the
  // breaks added by wrapping.
  IndexedTextLayout::addPlainText(
      cursor,
      LongLines::wrapLongLines(IndexedContent::boundedForPreview(reading.text), IndexedTextLayout::kMaxLineLength),
      font, text);
  cursor.endEditBlock();
  textLaidOut(false);
}

void FileRoad::showText(const FileRoadReading& reading) {
  MoreTextView* view = mPane->textView();
  const QString text =
      LongLines::wrapLongLines(IndexedContent::boundedForPreview(reading.text), IndexedTextLayout::kMaxLineLength);
  const bool richText = reading.shows == FileRoadReading::RichText;
  if (richText) {
    // Rich text is laid out in the variable-width font (an HTML text keeps its own styles).
    view->setPlainText(reading.html ? QString() : text, MoreTextView::WidthFont::VariableWidth);
    // The empty setPlainText() above has already chosen the font kind, so the HTML is set last and
    // becomes the content.
    if (reading.html) view->setHtml(text);
  } else {
    view->setPlainText(text, MoreTextView::WidthFont::PlainText);
  }
  textLaidOut(richText);
}

// Shared end of showMail() and showText(). The text must be complete by now, since textShown goes
// out from here. Mail passes false although it uses the variable-width font.
void FileRoad::textLaidOut(bool richText) {
  mPane->showPage(PreviewPane::kText);
  emit textShown(richText);
}
