// FilePicture: a file's picture in a preview pane, for the kinds that show the file rather
// than its text: the large picture the Quick Preview panel shows, or the file's thumbnail.
// The picture is asked of a ThumbnailProvider (made at the first picture); an answer for a
// file shown before is dropped. Main thread only; the pane may be destroyed first.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

class PreviewPane;
class QImage;
class ThumbnailProvider;

class FilePicture : public QObject {
  Q_OBJECT
public:
  FilePicture(PreviewPane* pane, QObject* parent);
  // Shows the picture of `path` for `kind` (PreviewTypeQuickLook or PreviewTypeThumbnail).
  void show(const QString& path, int32_t kind);

private:
  void pictureReady(const QString& path, const QImage& image, bool isIcon);

  QPointer<PreviewPane> mPane;
  ThumbnailProvider* mThumbnails = nullptr;
  QString mPath;  // the file whose picture is awaited or shown
  int32_t mKind = 0;
};
