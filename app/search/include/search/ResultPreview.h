// ResultPreview: what a search tab hands its preview when the selected results change. The
// tab calls setSearchString (the words to highlight, also the preview's initial search
// string) and then setPreviewItems with the rows to show: one row shows that match's
// document, several a grid of thumbnails, none an empty preview. Implemented by the preview;
// main thread only.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

class QWidget;

class ResultPreview {
public:
  virtual ~ResultPreview() = default;
  virtual void setSearchString(const QString& searchString, bool asInitialSearchString) = 0;
  virtual void setPreviewItems(const QList<int>& rows) = 0;
  // Whether the shown document's preview kind can be changed (it is one result row).
  virtual bool previewTypeCanBeChanged() const { return false; }
  // The user's change of kind (the tag of the chosen kind; for the shown row only when
  // `temporarily`).
  virtual void changePreviewType(int32_t kind, bool temporarily) { (void)kind, (void)temporarily; }
  // The view that shows the document now (menu commands walk up from it), null for none.
  virtual QWidget* targetPreview() const { return nullptr; }
  // Zoom segments of the toolbar: 0 out, 1 actual size, 2 in, 3 to fit. Whether the viewer
  // shown takes the step, and the step itself.
  virtual bool canZoom(int segment) const { return (void)segment, false; }
  virtual void zoom(int segment) { (void)segment; }
};
