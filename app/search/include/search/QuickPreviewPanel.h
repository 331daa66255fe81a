// QuickPreviewPanel: the quick preview of the selected results, a tool window over the search
// window with the file's name and the file itself in the preview's viewers (QuickPreviewViewer:
// a PDF's pages, a web page, a text), or, for a file none of them takes (or without the
// preview library), a large thumbnail (from the thumbnail provider: the thumbnail cache, the
// image, a PDF's first page, else the file type's icon). Space or Escape closes it; the left
// and right arrows ask for the previous and next result. It shows the first of the items it
// is given and follows the selection while open. Owned by its tab; main thread only.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

class QLabel;
class PopoverThumbnailView;
class QuickPreviewViewer;
class ThumbnailProvider;

class QuickPreviewPanel : public QWidget {
  Q_OBJECT
public:
  explicit QuickPreviewPanel(QWidget* parent = nullptr);

  // Shows the panel with these files (the first one; none: says there is nothing to show).
  void showItems(const QStringList& paths);
  // The items again while the panel is open (the selection changed).
  void reloadItems(const QStringList& paths);
  QString shownPath() const { return mPath; }
  PopoverThumbnailView* thumbnailView() const { return mThumbnail; }
  QLabel* nameLabel() const { return mName; }
  // The preview's viewers (null without the preview library), shown while they take the file.
  QuickPreviewViewer* viewer() const { return mViewer; }
  bool showsViewer() const;

signals:
  // The thumbnail of the shown file is in.
  void thumbnailShown();
  // The left (-1) or right (+1) arrow: the previous or next result.
  void stepRequested(int step);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void takeThumbnail(const QString& path, const QImage& image, bool isIcon);

  QLabel* mName;
  PopoverThumbnailView* mThumbnail;
  ThumbnailProvider* mProvider;
  QuickPreviewViewer* mViewer;
  QString mPath;
  bool mPlaced = false;
};
