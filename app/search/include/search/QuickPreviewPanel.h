// QuickPreviewPanel: the quick preview of the selected results, a small tool window over the
// search window with the file's name and a large thumbnail (from the thumbnail provider:
// the thumbnail cache, the image, a PDF's first page, else the file type's icon). Space or
// Escape closes it. It shows the first of the items it is given and follows the selection
// while open. Owned by its tab; main thread only.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

class QLabel;
class PopoverThumbnailView;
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

signals:
  // The thumbnail of the shown file is in.
  void thumbnailShown();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void takeThumbnail(const QString& path, const QImage& image, bool isIcon);

  QLabel* mName;
  PopoverThumbnailView* mThumbnail;
  ThumbnailProvider* mProvider;
  QString mPath;
  bool mPlaced = false;
};
