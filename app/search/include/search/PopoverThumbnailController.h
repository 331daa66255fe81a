// PopoverThumbnailController: the content of the matches table's hover popover. It shows the
// thumbnail of one path at a time: setPathname() empties the view and asks the thumbnail
// provider for the new path; an answer for any other path (a row the mouse has left) is
// dropped, so moving quickly over rows shows the last row's thumbnail whichever answer comes
// last. Owns its view until the popover window takes it. Main thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class PopoverThumbnailView;
class ThumbnailProvider;

class PopoverThumbnailController : public QObject {
  Q_OBJECT
public:
  explicit PopoverThumbnailController(QObject* parent = nullptr);
  ~PopoverThumbnailController() override;

  PopoverThumbnailView* view() const { return mView; }
  QString pathname() const { return mPathname; }
  // Keeps the path and starts its thumbnail; the view is empty meanwhile.
  void setPathname(const QString& path);
  // A thumbnail maker's answer for `path`: taken only while it is still the path wanted.
  void setQuickLookThumbnailForPath(const QString& path, const QImage& image, bool isIcon);

signals:
  // The thumbnail is in and the view has its new size (the popover follows it).
  void popoverChanged();

private:
  PopoverThumbnailView* mView;
  ThumbnailProvider* mProvider;
  QString mPathname;
};
