#include "preview/PdfTextCache.h"

#include <poppler-version.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "bedrock/CPropertyListXML.h"

namespace {
std::shared_ptr<PdfTextCache> sShared;
QMutex sSharedLock;

// Texts read by another version of the PDF library may be cut into words differently: the
// index of another version is not reused.
std::string ReaderVersion() { return "poppler " POPPLER_VERSION; }

CPropertyList::Date DateOf(const QDateTime& time) { return {time.toSecsSinceEpoch()}; }

const CPropertyList* Field(const CPropertyList& entry, const char* key) {
  const CPropertyList::Dictionary* fields = entry.AsDictionary();
  if (!fields) return nullptr;
  const auto it = fields->find(key);
  return it == fields->end() ? nullptr : &it->second;
}

// The source is as it was when its entry was made.
bool Matches(const CPropertyList& entry, const QFileInfo& source) {
  const CPropertyList* modified = Field(entry, "modificationDate");
  const CPropertyList* size = Field(entry, "fileSize");
  return source.exists() && modified && size && modified->AsDate() == DateOf(source.lastModified()) &&
         size->AsInteger() == source.size();
}
}  // namespace

PdfTextCache::PdfTextCache(QString folder, int minimumExtractionMs)
    : mFolder(std::move(folder)), mMinimumExtractionMs(minimumExtractionMs) {}

std::shared_ptr<PdfTextCache> PdfTextCache::shared() {
  QMutexLocker locker(&sSharedLock);
  return sShared;
}

void PdfTextCache::setShared(std::shared_ptr<PdfTextCache> cache) {
  QMutexLocker locker(&sSharedLock);
  sShared = std::move(cache);
}

void PdfTextCache::loadIndex() {
  if (mLoaded) return;
  mLoaded = true;
  QFile file(mFolder + "/" + kName + ".plist");
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray text = file.readAll();
  const std::optional<CPropertyList> index = CPropertyListXML::Parse(std::string_view(text.data(), text.size()));
  const CPropertyList* version = index ? Field(*index, "readerVersion") : nullptr;
  const CPropertyList* items = index ? Field(*index, "items") : nullptr;
  if (!version || !version->AsString() || *version->AsString() != ReaderVersion() || !items || !items->AsDictionary()) {
    // Made by another reader, or damaged: its files are of no use.
    for (const QString& name : QDir(mFolder).entryList({QString("*.") + kName}, QDir::Files))
      QFile::remove(mFolder + "/" + name);
    return;
  }
  mItems = *items->AsDictionary();
}

void PdfTextCache::saveIndex() {
  CPropertyList::Dictionary index{{"items", CPropertyList::MakeDictionary(mItems)},
                                  {"readerVersion", CPropertyList::String(ReaderVersion())}};
  const std::string text = CPropertyListXML::Format(CPropertyList::MakeDictionary(std::move(index)));
  mIndexChanged = false;
  QSaveFile file(mFolder + "/" + kName + ".plist");
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(text.data(), qint64(text.size()));
  file.commit();
}

void PdfTextCache::removeEntry(const std::string& key) {
  const auto it = mItems.find(key);
  if (it == mItems.end()) return;
  const CPropertyList* name = Field(it->second, "cacheFile");
  if (name && name->AsString()) QFile::remove(mFolder + "/" + QString::fromStdString(*name->AsString()));
  mItems.erase(it);
}

std::optional<PdfTextCacheEntry> PdfTextCache::read(const QString& sourcePath) {
  QMutexLocker locker(&mLock);
  loadIndex();
  const std::string key = sourcePath.toStdString();
  const auto it = mItems.find(key);
  if (it == mItems.end()) return std::nullopt;
  const CPropertyList* name = Field(it->second, "cacheFile");
  std::optional<PdfTextCacheEntry> entry;
  if (name && name->AsString() && Matches(it->second, QFileInfo(sourcePath))) {
    QFile file(mFolder + "/" + QString::fromStdString(*name->AsString()));
    if (file.open(QIODevice::ReadOnly)) entry = PdfTextCacheFile::decode(file.readAll());
  }
  if (!entry) {
    removeEntry(key);
    saveIndex();
    return std::nullopt;
  }
  (*it->second.AsDictionary())["usedDate"] = CPropertyList::MakeDate(DateOf(QDateTime::currentDateTimeUtc()));
  mIndexChanged = true;
  return entry;
}

void PdfTextCache::flush() {
  QMutexLocker locker(&mLock);
  if (mIndexChanged) saveIndex();
}

bool PdfTextCache::write(const QString& sourcePath, const PdfTextCacheEntry& entry) {
  const QFileInfo source(sourcePath);
  if (!source.exists() || !QDir().mkpath(mFolder)) return false;
  const QByteArray bytes = PdfTextCacheFile::encode(entry);
  QMutexLocker locker(&mLock);
  loadIndex();
  const std::string key = sourcePath.toStdString();
  removeEntry(key);
  // The source's name first, then a number when another source of that name is cached.
  QString name = source.fileName() + "." + kName;
  for (int n = 2; QFileInfo::exists(mFolder + "/" + name); ++n)
    name = QString("%1 %2.%3").arg(source.fileName()).arg(n).arg(kName);
  QFile file(mFolder + "/" + name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
    file.remove();
    return false;
  }
  file.close();
  const CPropertyList::Date now = DateOf(QDateTime::currentDateTimeUtc());
  mItems[key] = CPropertyList::MakeDictionary({
      {"modificationDate", CPropertyList::MakeDate(DateOf(source.lastModified()))},
      {"fileSize", CPropertyList::Integer(source.size())},
      {"usedDate", CPropertyList::MakeDate(now)},
      {"cacheFile", CPropertyList::String(name.toStdString())},
  });
  saveIndex();
  return true;
}

void PdfTextCache::remove(const QString& sourcePath) {
  QMutexLocker locker(&mLock);
  loadIndex();
  removeEntry(sourcePath.toStdString());
  saveIndex();
}

QString PdfTextCache::cacheFileOf(const QString& sourcePath) {
  QMutexLocker locker(&mLock);
  loadIndex();
  const auto it = mItems.find(sourcePath.toStdString());
  const CPropertyList* name = it == mItems.end() ? nullptr : Field(it->second, "cacheFile");
  return name && name->AsString() ? mFolder + "/" + QString::fromStdString(*name->AsString()) : QString();
}
