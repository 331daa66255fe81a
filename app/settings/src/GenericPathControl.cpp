#include "settings/GenericPathControl.h"

GenericPathControl::GenericPathControl(QWidget* parent) : QWidget(parent) {}
GenericPathControl::~GenericPathControl() = default;

void GenericPathControl::setGenericPath(const QString& path) { setGenericPath(path, path); }

void GenericPathControl::setGenericPath(const QString& path, const QString& displayPath) {
  mGenericPath = path;
  showURL(QUrl(convertAndEncodePath(displayPath)));
}

void GenericPathControl::setURL(const QUrl& url) {
  mGenericPath = QString();
  showURL(url);
}

void GenericPathControl::showURL(const QUrl& url) { mUrl = url; }

QString GenericPathControl::convertAndEncodePath(const QString& path) { return path; }
