// ThumbnailBuilder: what a ThumbnailQueue builds for views whose cells are not whole files
// (the pages of a document, for example). A key is the view's own name for one cell's picture;
// the queue hands it back unchanged with the image. Called on the generation threads: an
// implementation is safe for concurrent use and touches no widget.
#pragma once

#include <QImage>
#include <QString>

class ThumbnailBuilder {
public:
  virtual ~ThumbnailBuilder() = default;
  // The picture of `key`, its longer side at most `side` pixels; null when none can be made
  // (the cell keeps its placeholder).
  virtual QImage build(const QString& key, int side) const = 0;
};
