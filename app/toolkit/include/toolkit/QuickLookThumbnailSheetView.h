// QuickLookThumbnailSheetView: the thumbnail sheet of files (a search's results grid): one
// cell per row of its model, each the file's thumbnail (an image itself, a document's first
// page, what the desktop's thumbnailer or cache gives) over its name, with the colour badges
// of its tags. A row's data comes from the model through the roles given (Roles); a row whose
// data has not arrived is drawn empty, and the sheet asks for the rows it is about to draw or
// pass near, once per draw (rowsWanted). Until a thumbnail arrives a cell shows its type's
// icon. Thumbnails that were slow to make go to the desktop's thumbnail cache (ThumbnailQueue),
// which is read first the next time. Widths are kept under "thumbnailsWidthQuickLook".
// Main thread only.
#pragma once

#include "toolkit/ThumbnailSheetView.h"

class QuickLookThumbnailSheetView : public ThumbnailSheetView {
  Q_OBJECT
public:
  // The model roles of a row's data; -1: the model has none.
  struct Roles {
    int path = -1;                // QString, the file's full path; empty while the row's data is missing
    int isFolder = -1;            // bool
    int label = Qt::DisplayRole;  // the text under the thumbnail
    int badgeColors = -1;         // QList<int>, the colour numbers of the file's tags (at most three drawn)
  };

  explicit QuickLookThumbnailSheetView(QWidget* parent = nullptr);

  void setRoles(const Roles& roles) { mRoles = roles; }
  const Roles& roles() const { return mRoles; }

  // Makes and stores in the desktop's thumbnail cache the thumbnails of every file shown, at
  // the sheet's size (ThumbnailCacheBuild, with its progress window); returns when the window
  // closes. Rows without data yet are left out.
  Q_INVOKABLE void buildPersistentCache();

  // The icon of a file's type by its name alone (no disk access), `side` pixels.
  static QImage typeIcon(const QString& path, bool isFolder, int side);

Q_SIGNALS:
  // Rows first to last (model rows) are about to be drawn or passed near without their data:
  // have it made ready (the model's dataChanged then redraws them).
  void rowsWanted(int first, int last);

protected:
  ThumbnailItem* createItem(int row) override;
  void drawReallyDirtyRect(QPainter& painter, const QRect& area) override;
  bool shouldEraseThumbnailBackground() const override { return false; }

private:
  Roles mRoles;
};
