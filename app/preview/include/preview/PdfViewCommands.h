// PdfViewCommands: the PDF viewer's user commands (its menu, keys and the toolbar's zoom):
// zoom steps, fitting, the display modes, turning the pages and the two prompts. Those the
// settings remember are saved at once; a turn holds for the document in memory only. Owned by
// its view. Main thread only.
#pragma once

#include <QObject>

class MorePDFView;

class PdfViewCommands : public QObject {
  Q_OBJECT
public:
  explicit PdfViewCommands(MorePDFView* view);

  void zoomIn();
  void zoomOut();
  void zoomActualSize();
  void zoomToFit();
  void toggleAutoScales();
  void togglePhysicalScreenResolution();
  void displaySinglePages();
  void displayFacingPages();
  void displayContinuous();
  void toggleBookMode();
  void togglePageBreaks();
  void rotateLeft();
  void rotateRight();
  // Prompts for a page number or a percentage (window-modal, answered later).
  void goToOtherPage();
  void zoomToPrompt();
  // A page number from 1 / a percentage typed by the user: anything outside the document
  // (or not a number) beeps and changes nothing; 0 % changes nothing.
  bool goToPageFromField(const QString& text);
  bool zoomToField(const QString& text);

private:
  MorePDFView* mView;
};
