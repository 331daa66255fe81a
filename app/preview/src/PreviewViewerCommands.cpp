/*
 * Carries out zooming and printing for whichever viewer the pane shows at the moment: PDF, web or
 * text. The pane is asked for its page on every call, so a change of page needs no notice here.
 * canZoom() and canPrintDocument() say what is possible, and zoom() asks canZoom() again before it
 * acts. mTextZoomSteps carries the text's net zoom from one call to the next.
 */
#include "preview/PreviewViewerCommands.h"

#include <cstdlib>

#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/MoreWebView.h"
#include "preview/PdfViewCommands.h"
#include "preview/PreviewPane.h"
#include "preview/WebPreviewHolder.h"

namespace {
enum Segment { kZoomOut = 0, kZoomActualSize = 1, kZoomIn = 2, kZoomToFit = 3 };
// Steps of the text's zoom, in points either way from the size it was shown at.
constexpr int kTextZoomLimit = 24;
}  // namespace

// A web page without a view yet gives a null web, so every segment is refused. Text is allowed in
// and out here even at its limit; zoom() does that check itself.
bool PreviewViewerCommands::canZoom(int segment) const {
  const PreviewPane::Page page = mPane.page();
  const bool pdf = page == PreviewPane::kPDF, text = page == PreviewPane::kText;
  const MoreWebView* web = webView();
  switch (segment) {
    case kZoomOut:
      return pdf || text || (web && web->canZoomOut());
    case kZoomActualSize:
      return pdf || text || web;
    case kZoomIn:
      return pdf || text || (web && web->canZoomIn());
    case kZoomToFit:
      return pdf;
    default:
      return false;
  }
}

void PreviewViewerCommands::zoom(int segment) {
  // Also stops unknown segments, so the last else of the PDF branch can only mean kZoomToFit and
  // that of the web branch only kZoomIn.
  if (!canZoom(segment)) return;
  if (mPane.page() == PreviewPane::kPDF) {
    PdfViewCommands* pdf = mPane.pdfView()->commands();
    if (segment == kZoomOut)
      pdf->zoomOut();
    else if (segment == kZoomActualSize)
      pdf->zoomActualSize();
    else if (segment == kZoomIn)
      pdf->zoomIn();
    else
      pdf->zoomToFit();
  } else if (MoreWebView* web = webView()) {
    if (segment == kZoomOut)
      web->zoomOut();
    else if (segment == kZoomActualSize)
      web->zoomActualSize();
    else
      web->zoomIn();
  } else if (mPane.page() == PreviewPane::kText) {
    MoreTextView* text = mPane.textView();
    if (segment == kZoomActualSize) {
      // The count is signed: three steps in and one out leave 2, undone by zoomOut(2); two steps
      // out leave -2, and zoomOut(-2) enlarges.
      text->zoomOut(mTextZoomSteps);  // back to the size the text was shown at
      mTextZoomSteps = 0;
    } else {
      const int step = segment == kZoomIn ? 1 : -1;
      // At 24 a further step in would make 25 and is dropped, while a step out makes 23 and goes
      // through.
      if (std::abs(mTextZoomSteps + step) > kTextZoomLimit) return;
      text->zoomIn(step);
      mTextZoomSteps += step;
    }
  }
}

bool PreviewViewerCommands::canPrintDocument() const {
  const PreviewPane::Page page = mPane.page();
  return page == PreviewPane::kText || page == PreviewPane::kPDF ||
         (page == PreviewPane::kWeb && mPane.webHolder()->existingWebView());
}

void PreviewViewerCommands::printDocument() {
  switch (mPane.page()) {
    case PreviewPane::kText:
      mPane.textView()->printDocument();
      break;
    case PreviewPane::kPDF:
      mPane.pdfView()->printDocument();
      break;
    case PreviewPane::kWeb:
      // The pane can be on its web page before a web view exists; then nothing is printed.
      if (MoreWebView* web = mPane.webHolder()->existingWebView()) web->printDocument();
      break;
    default:
      break;
  }
}

// Null for pages other than these three, and for the web page as long as it has no view.
QWidget* PreviewViewerCommands::targetPreview() const {
  switch (mPane.page()) {
    case PreviewPane::kText:
      return mPane.textView();
    case PreviewPane::kPDF:
      return mPane.pdfView();
    case PreviewPane::kWeb:
      return mPane.webHolder()->existingWebView();
    default:
      return nullptr;
  }
}

MoreWebView* PreviewViewerCommands::webView() const {
  return mPane.page() == PreviewPane::kWeb ? mPane.webHolder()->existingWebView() : nullptr;
}
