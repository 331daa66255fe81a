// PreviewViewerCommands: the commands on the viewer a preview pane shows: the toolbar's zoom
// (out, actual size and in for the text, the PDF and the web page, as far as each can go; to
// fit for a PDF), printing, and the view the menus' commands walk up from. Part of its pane;
// main thread only.
#pragma once

class MoreWebView;
class PreviewPane;
class QWidget;

class PreviewViewerCommands {
public:
  explicit PreviewViewerCommands(PreviewPane& pane) : mPane(pane) {}

  // Zoom segments: 0 out, 1 actual size, 2 in, 3 to fit.
  bool canZoom(int segment) const;
  void zoom(int segment);
  // Prints the document shown (text, PDF or web page) on a printer the user chooses.
  void printDocument();
  bool canPrintDocument() const;
  // The text, PDF or web view showing the document, else null.
  QWidget* targetPreview() const;
  // The web view while a web page is shown, else null.
  MoreWebView* webView() const;

private:
  PreviewPane& mPane;
  int mTextZoomSteps = 0;  // the text's zoom steps from the size it was shown at
};
