// QuickPreviewViewer: the document viewer inside the quick preview panel, the viewers of the
// preview (a PDF's pages, a web page, a text file's text) for one file at a time. Made by
// the maker the preview library installs; without one the panel shows the file's large
// picture only. The panel owns the viewer; main thread only.
#pragma once

#include <QString>

class QWidget;

class QuickPreviewViewer {
public:
  using Maker = QuickPreviewViewer* (*)(QWidget* parent);
  // The preview library's maker (null: none); a new viewer from it, or null.
  static void setMaker(Maker maker);
  static QuickPreviewViewer* make(QWidget* parent);

  virtual ~QuickPreviewViewer() = default;
  // The widget to place in the panel (a child of the parent given to the maker).
  virtual QWidget* widget() = 0;
  // Shows the file when one of the viewers takes its type (the file itself is read off the
  // main thread); false when none does, and the panel shows the file's picture instead.
  virtual bool showFile(const QString& path) = 0;
};
