// PdfViewAccessible: what screen readers (and the end-to-end walks) get of the PDF viewer:
// a document named "PDF Preview" whose text is the text of the page in sight, read only.
// Made by Qt's accessibility for each MorePDFView; main thread only.
#pragma once

#include <QAccessibleWidget>

class MorePDFView;

class PdfViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit PdfViewAccessible(MorePDFView* view);

  // Makes Qt's accessibility use this interface for the PDF viewer (once per process).
  static void install();

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text t) const override;

  // QAccessibleTextInterface, read only: no caret, no selection.
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
  QString pageText() const;
};
