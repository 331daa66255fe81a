#include "gleaners/MDImporterExtractor.h"

#include "DocumentFields.h"
#include "MediaMetadata.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "gleaners/UniformTypes.h"

namespace {
// The extensions of the table that each library reads metadata of.
const char* const sImages[] = {"jpg", "jpeg", "png", "tif", "tiff", "psd", "crw", "gif", "bmp", "heic", nullptr};
const char* const sAudio[] = {"mp3", "ogg", "wma", "aif", "aiff", "wav", "m4a", "m4p", nullptr};
}  // namespace

MDImporterExtractor::MDImporterExtractor() : BasicExtractor("MDImporter") {}

bool MDImporterExtractor::CanExtract(FileSpecCachedInfo&, const MetaType& metaType,
                                     QVItemType& itemType, CFile*) {
  QVItemType kind = ItemTypeForExtension(metaType.lowerExtension);
  if (kind == kQVItemTypeImage || kind == kQVItemTypeMovie || kind == kQVItemTypeAudio)
    itemType = kind;
  return kind == kQVItemTypeImage || kind == kQVItemTypeAudio;
}

bool MDImporterExtractor::ExtractDocument(FileSpecCachedInfo& file, const MetaType& metaType,
                                          std::u16string& content, std::u16string& title,
                                          std::u16string& people, std::u16string& keywords,
                                          std::u16string& otherMetadata,
                                          std::u16string& spotlightAttributes, std::u16string&,
                                          long& date, std::u16string&, bool&, std::string&) {
  MediaText media;
  const QVItemType kind = ItemTypeForExtension(metaType.lowerExtension);
  const bool read = kind == kQVItemTypeAudio ? MediaMetadata::ReadAudio(file.GetFullPath8bit(), media)
                                             : MediaMetadata::ReadImage(file.GetFullPath8bit(), media);
  if (!read) return false;
  DocumentFields::AppendContent(content, media.content);
  DocumentFields::AppendValue(title, media.title);
  DocumentFields::AppendValue(people, media.people);
  DocumentFields::AppendValue(keywords, media.keywords);
  DocumentFields::AppendValue(otherMetadata, media.otherMetadata);
  if (!spotlightAttributes.empty() && !media.spotlightAttributes.empty()) spotlightAttributes += u'\u2016';
  spotlightAttributes += media.spotlightAttributes;
  if (media.date > 0) date = media.date;
  return true;
}

void MDImporterExtractor::GetImporterFileTypes(std::vector<ImporterFileTypes>& out) {
  out.clear();
  for (const auto& [importer, extensions] :
       {std::pair{"Image metadata: EXIF, IPTC and XMP (libexiv2)", sImages},
        std::pair{"Audio tags (TagLib)", sAudio}}) {
    ImporterFileTypes entry;
    entry.importer = importer;
    for (const char* const* e = extensions; *e; ++e) {
      const std::u16string lower(*e, *e + std::char_traits<char>::length(*e));
      entry.types.emplace_back(*e, GetUTIForAttributes(lower, 0, 0, false));
    }
    out.push_back(std::move(entry));
  }
}
