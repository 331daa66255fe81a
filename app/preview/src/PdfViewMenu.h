// PdfViewMenu: the context menu of the PDF viewer: zoom, display modes, page breaks, the
// screen's physical size, rotation and going to a page, each item checked and enabled as the
// view's state allows. Made for one showing; owned by its caller.
#pragma once

#include <QMenu>

class MorePDFView;

class PdfViewMenu : public QMenu {
  Q_OBJECT
public:
  explicit PdfViewMenu(MorePDFView* view);
};
