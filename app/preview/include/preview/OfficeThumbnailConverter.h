// OfficeThumbnailConverter: office documents' thumbnails drawn from their first page, laid out
// as a PDF the way the preview lays them out (the quick-preview cache, else the office suite's
// converter), for ThumbnailProvider. install() (main thread) makes it the provider's converter;
// a converter crash found on a generation thread goes onto the crash list on the main thread.
#pragma once

#include "preview/FileRoadReading.h"
#include "toolkit/ThumbnailProvider.h"

class OfficeThumbnailConverter : public ThumbnailDocumentConverter {
public:
  explicit OfficeThumbnailConverter(FileRoadReading::Settings settings);
  static void install();

  bool converts(const QString& mimeType) const override;
  QByteArray pdfOf(const QString& path, const QString& mimeType) const override;

private:
  const FileRoadReading::Settings mSettings;
};
