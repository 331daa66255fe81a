// PreviewController: the file road. The file is opened, typed and read on a worker thread
// (FileRoadReading); its answer, when it is still the preview's, installs the viewer of its
// family on the main thread.
#include <QCoreApplication>
#include <QScrollBar>
#include <QTextCursor>
#include <QtConcurrent>

#include "preview/IndexedTextLayout.h"
#include "preview/ImagePreviewView.h"
#include "preview/LongLines.h"
#include "preview/MediaPreviewHolder.h"
#include "preview/MoreTextView.h"
#include "preview/MoreWebView.h"
#include "preview/OccurrencesController.h"
#include "preview/OfficeConversion.h"
#include "preview/PreviewController.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "preview/WebPreviewHolder.h"
#include "search/SearchTab.h"

namespace {
// A free function has no translation context of its own, so the class name is given as the context
// for its strings.
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
}  // namespace

// Starts the reading and returns at once: true means only that a reading is under way, and what
// can be shown is decided later in showFileRoadReading. It returns false only without a pane, and
// by then mShown already names the new file.
bool PreviewController::updatePreviewWithFile(const QString& path, int64_t sourceID, uint64_t documentID,
                                              const QString& displayName, bool skipIfNotFound,
                                              int32_t displayPosition) {
  IndexedContent shown;  // copied first: the arguments may be the shown document's own fields
  shown.path = path;
  shown.displayName = displayName;
  shown.sourceID = sourceID;
  shown.documentID = documentID;
  // The rows are carried across updatePreviewInit, so the file keeps belonging to the rows that
  // updatePreviewWithItems set before it came here.
  const QList<int> items = mItems;
  updatePreviewInit();
  mItems = items;
  mShown = shown;
  if (!mPane) return false;
  // A position of 0 or more keeps reportOccurrences from jumping to the first hit; -1 leaves that
  // jump on.
  mDontGoToFirstOccurrence = displayPosition >= 0;
  // Kept in a member because the answer comes after this call has returned. showRows passes
  // whether the source stores contents, so indexed text is tried only where there is some.
  mFileRoadSkipIfNotFound = skipIfNotFound;
  // The answer to an earlier content request must not replace the file shown now.
  mRequestMatchContentTag = 0;
  mPane->showPage(PreviewPane::kWaiting);
  // The reading carries the run number it was started under. If it was stamped 7 and the counter
  // stands at 8 when the answer arrives, fileRoadRead drops the answer.
  mFileReading.setProperty("run", QVariant::fromValue(mPdfReadingRun));
  // The path is captured by value and the settings are read here, on the calling thread, so the
  // worker uses no member of the controller.
  mFileReading.setFuture(QtConcurrent::run(
      [path, settings = FileRoadReading::Settings::fromDefaults()] { return FileRoadReading::read(path, settings); }));
  return true;
}

// Takes over a finished reading. The run is compared before the result is fetched, so an answer
// for a file shown earlier changes neither mFileRoadReading nor the pane.
void PreviewController::fileRoadRead() {
  if (mFileReading.property("run").toULongLong() != mPdfReadingRun || !mPane) return;
  mFileRoadReading = mFileReading.result();
  showFileRoadReading(mFileRoadReading);
}

// Picks the viewer for a reading. Branches that end with a message, a picture or a player stop the
// progress themselves; the PDF, web, mail and text branches return with it still running, as does
// a link with a valid address.
void PreviewController::showFileRoadReading(const FileRoadReading& reading) {
  // Done ahead of the switch, so the type is recorded whichever branch returns.
  if (reading.converterCrashed) OfficeConversion::addCrashingType(reading.facts.contentType);
  auto stopProgress = [this] {
    if (mOccurrencesController) mOccurrencesController->animateProgress(false);
  };
  switch (reading.shows) {
    case FileRoadReading::Unreadable:
    case FileRoadReading::Moved:
      // With indexed text to fall back on, the reason is not shown; otherwise the message tells a
      // file without read access from one that is gone.
      if (mFileRoadSkipIfNotFound) {
        fallBackToIndexedText();
        return;
      }
      mPane->showMessage(reading.shows == FileRoadReading::Unreadable
                             ? Tr("You do not have read access to this file")
                             : Tr("This file (or one of its parent folders) has been moved, renamed, deleted, or is "
                                  "currently unreachable"));
      stopProgress();
      return;
    case FileRoadReading::PDF:
      updatePreviewWithPDFFile(mShown.path);
      return;
    case FileRoadReading::Web:
      updatePreviewWithWebFile(mShown.path, mShown.displayName, mShown.sourceID, mShown.documentID);
      return;
    case FileRoadReading::Location:
      // A link without an address it may show loads nothing: an empty page.
      mPane->showPage(PreviewPane::kWeb);
      if (reading.url.isValid())
        mPane->webHolder()->showURL(reading.url);
      else
        stopProgress();
      return;
    case FileRoadReading::Image:
      mPane->imageView()->setImage(reading.image);
      mPane->showPage(PreviewPane::kImage);
      stopProgress();
      return;
    case FileRoadReading::Media:
      // The flag tells video from sound: "video/mp4" gives true, "audio/mpeg" gives false.
      mPane->mediaHolder()->showFile(mShown.path, reading.facts.contentType.startsWith("video/"));
      mPane->showPage(PreviewPane::kMedia);
      stopProgress();
      return;
    case FileRoadReading::Mail:
      showMail(reading);
      return;
    case FileRoadReading::PlainText:
    case FileRoadReading::RichText:
      showReadText(reading);
      return;
    case FileRoadReading::LaidOut:
      // Here the reading holds PDF bytes instead of naming a file to open; they are shown under
      // the path of the document they stand for.
      showPdfDocument(PdfFile::fromBytes(mShown.path, reading.pdf));
      return;
    case FileRoadReading::Nothing:
      // Unlike the unreadable and moved cases, this falls back whatever mFileRoadSkipIfNotFound
      // says.
      fallBackToIndexedText();
      return;
  }
}

// Builds the mail straight into the view's document, four labelled header lines and then the body,
// instead of setting one finished string as showReadText does.
void PreviewController::showMail(const FileRoadReading& reading) {
  MoreTextView* view = mPane->textView();
  view->clear();
  view->setBuiltText(MoreTextView::WidthFont::VariableWidth);
  QTextDocument* document = view->document();
  const QFont font = view->variableWidthFont();
  document->setDefaultFont(font);
  const QColor text = view->palette().color(QPalette::Text);
  QTextCursor cursor(document);
  // The edit block makes the labels and the body one change of the document; it has to be closed
  // before the highlighter is told of the new text.
  cursor.beginEditBlock();
  // The time goes to parseDate as UTC text, so 14:30 at two hours ahead of UTC is passed as 12:30.
  // An invalid date becomes an empty string.
  const QString date = reading.date.isValid()
                           ? IndexedTextLayout::parseDate(reading.date.toUTC().toString("yyyy-MM-dd HH:mm"))
                           : QString();
  IndexedTextLayout::addLabel(cursor, Tr("Subject: "), reading.subject, font, text, Qt::transparent);
  IndexedTextLayout::addLabel(cursor, Tr("From: "), reading.from, font, text, Qt::transparent);
  IndexedTextLayout::addLabel(cursor, Tr("To: "), reading.to, font, text, Qt::transparent);
  IndexedTextLayout::addLabel(cursor, Tr("Date: "), date, font, text, Qt::transparent);
  // The text is bounded before it is wrapped, so the work on long lines stays limited to the part
  // that is shown.
  IndexedTextLayout::addPlainText(
      cursor,
      LongLines::wrapLongLines(IndexedContent::boundedForPreview(reading.text), IndexedTextLayout::kMaxLineLength),
      font, text);
  cursor.endEditBlock();
  mPane->showPage(PreviewPane::kText);
  // The highlighter hears of the replacement before highlightShownText searches again, since the
  // hits it had are positions in the text that is gone.
  mHighlighter->textReplaced();
  view->verticalScrollBar()->setValue(0);
  highlightShownText();
}

void PreviewController::showReadText(const FileRoadReading& reading) {
  MoreTextView* view = mPane->textView();
  const QString text =
      LongLines::wrapLongLines(IndexedContent::boundedForPreview(reading.text), IndexedTextLayout::kMaxLineLength);
  if (reading.shows == FileRoadReading::RichText) {
    // Rich text is laid out in the variable-width font (an HTML text keeps its own styles).
    view->setPlainText(reading.html ? QString() : text, MoreTextView::WidthFont::VariableWidth);
    // The empty text set above has already given the view its variable-width font when the HTML
    // goes in.
    if (reading.html) view->setHtml(text);
  } else {
    view->setPlainText(text, MoreTextView::WidthFont::PlainText);
  }
  mPane->showPage(PreviewPane::kText);
  mHighlighter->textReplaced();
  view->verticalScrollBar()->setValue(0);
  highlightShownText();
  // Only rich text has a plain form to switch to, so validateMenuItem leaves the text only command
  // disabled for a file that is plain already.
  mTextOnlyToggleable = reading.shows == FileRoadReading::RichText;
}

// Shows the row of origin again as indexed text, or a message when there is no such row. The row
// number counts only while the tab still holds the search it came from; in another search it would
// name another match.
void PreviewController::fallBackToIndexedText() {
  if (mPreviewOriginItemIndex >= 0 && mTab && mTab->search() == mPreviewOriginSearchRef) {
    // The row is shown again as its indexed text (the kind for this once).
    mPreviewTypeTemporary = true;
    // showRows reads and clears this flag, and for .eml and .emlx files it then asks for the
    // content as that of a mail.
    mFileRoadFellBack = true;
    setPreviewType(PreviewKinds::PreviewTypeText);
    // The kind and both flags must be set by now, because this call runs the row road at once.
    // Were the kind not marked as temporary, it would be looked up by extension again and could
    // lead back to the same failed file.
    showOriginAgain();
    return;
  }
  mPane->showMessage(Tr("No preview available for this file type"));
  if (mOccurrencesController) mOccurrencesController->animateProgress(false);
}
