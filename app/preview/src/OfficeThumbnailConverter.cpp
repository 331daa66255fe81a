/*
 * Lets the thumbnail code draw office documents by way of their PDF form. install registers one
 * shared converter with the settings of that moment; types listed there as crashing are turned
 * down.
 */
#include "preview/OfficeThumbnailConverter.h"

#include "preview/OfficeConversion.h"
#include "preview/PreviewFileType.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

OfficeThumbnailConverter::OfficeThumbnailConverter(FileRoadReading::Settings settings)
    : mSettings(std::move(settings)) {}

void OfficeThumbnailConverter::install() {
  ThumbnailProvider::setDocumentConverter(
      std::make_shared<const OfficeThumbnailConverter>(FileRoadReading::Settings::fromDefaults()));
}

bool OfficeThumbnailConverter::converts(const QString& mimeType) const {
  return PreviewFileType::isOfficeType(mimeType) && !mSettings.crashingTypes.contains(mimeType);
}

QByteArray OfficeThumbnailConverter::pdfOf(const QString& path, const QString& mimeType) const {
  // Called on the application's thread, the lambda runs at once; from another thread it is queued
  // there, and the PDF is returned without waiting.
  bool crashed = false;
  QByteArray pdf = FileRoadReading::officePdf(path, mimeType, mSettings, &crashed);
  // The crash list lives in the user defaults, which the main thread alone writes.
  if (crashed && QCoreApplication::instance())
    QMetaObject::invokeMethod(QCoreApplication::instance(), [mimeType] { OfficeConversion::addCrashingType(mimeType); });
  return pdf;
}
