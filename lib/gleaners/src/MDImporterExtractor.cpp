/*
 * Extracts the text and metadata of images, audio files and old Excel and PowerPoint files,
 * leaving the reading itself to helper modules. CanExtract decides by extension, and
 * ExtractDocument repeats the extension test to choose between the office path and the media path.
 * The media path adds to the caller's text fields and replaces the date only when the file gives a
 * positive one. GetImporterFileTypes lists the extensions by the library or program that reads
 * them.
 */
#include "gleaners/MDImporterExtractor.h"

#include "DocumentFields.h"
#include "LegacyOfficeText.h"
#include "MediaMetadata.h"
#include "OleSummaryInformation.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "gleaners/UniformTypes.h"

namespace {
// The extensions of the table that each library reads metadata of.
const char* const sImages[] = {"jpg", "jpeg", "png", "tif", "tiff", "psd", "crw", "gif", "bmp", "heic", nullptr};
// The image and audio lists feed GetImporterFileTypes alone; whether such a file is taken depends
// on ItemTypeForExtension. The workbook and presentation lists serve both purposes. The closing
// nullptr ends the walk over a list.
const char* const sAudio[] = {"mp3", "ogg", "wma", "aif", "aiff", "wav", "m4a", "m4p", nullptr};
// Excel and PowerPoint 97-2003 files and their templates and shows, which catdoc reads.
const char* const sWorkbooks[] = {"xls", "xlt", nullptr};
const char* const sPresentations[] = {"ppt", "pps", "pot", nullptr};
}  // namespace

MDImporterExtractor::MDImporterExtractor() : BasicExtractor("MDImporter") {}

bool MDImporterExtractor::CanExtract(FileSpecCachedInfo&, const MetaType& metaType,
                                     QVItemType& itemType, CFile*) {
  if (TakesExtension(metaType, sWorkbooks, kQVItemTypeSpreadsheet, itemType) ||
      TakesExtension(metaType, sPresentations, kQVItemTypePresentation, itemType))
    return true;
  QVItemType kind = ItemTypeForExtension(metaType.lowerExtension);
  // A movie gets its item type set here but is still refused: the return below accepts images and
  // audio.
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
  QVItemType office = kQVItemTypeOther;
  if (TakesExtension(metaType, sWorkbooks, kQVItemTypeSpreadsheet, office) ||
      TakesExtension(metaType, sPresentations, kQVItemTypePresentation, office))
    return ExtractOfficeText(file, office == kQVItemTypeSpreadsheet, content, title, people, keywords,
                             otherMetadata, spotlightAttributes, date);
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
  // The separator goes in just between two non-empty parts, so an empty side does not leave a
  // stray one.
  if (!spotlightAttributes.empty() && !media.spotlightAttributes.empty()) spotlightAttributes += u'\u2016';
  spotlightAttributes += media.spotlightAttributes;
  if (media.date > 0) date = media.date;
  return true;
}

bool MDImporterExtractor::ExtractOfficeText(FileSpecCachedInfo& file, bool workbook, std::u16string& content,
                                            std::u16string& title, std::u16string& people,
                                            std::u16string& keywords, std::u16string& otherMetadata,
                                            std::u16string& spotlightAttributes, long& date) {
  // Cleared first, so an abort of an earlier run does not end this one. The same flag is handed to
  // LegacyOfficeText::Read, which passes it on to the child process.
  mAborted = false;
  const std::string& path = file.GetFullPath8bit();
  OleProperties properties;
  const bool hasProperties = OleSummaryInformation::Read(path, properties);
  const LegacyOfficeText::Programs programs{mWorkbookProgram, mPresentationProgram, mTimeoutSeconds};
  std::u16string text;
  const bool extracted = LegacyOfficeText::Read(
      programs, workbook ? LegacyOfficeText::Format::kWorkbook : LegacyOfficeText::Format::kPresentation, path,
      &mAborted, text);
  // An abort drops the properties too. Without one, properties still go to the fields when no text
  // came out, and the result is then false because it reports the text alone.
  if (mAborted || (!extracted && !hasProperties)) return false;
  if (extracted) DocumentFields::AppendContent(content, text);
  OleSummaryInformation::AppendToFields(properties, title, people, keywords, otherMetadata, spotlightAttributes, date);
  return extracted;
}

void MDImporterExtractor::GetImporterFileTypes(std::vector<ImporterFileTypes>& out) {
  out.clear();
  // std::pair deduces its types from arguments taken by value, which turns the arrays into
  // pointers. Lists of different lengths thus share one type and rely on their nullptr end.
  for (const auto& [importer, extensions] :
       {std::pair{"Image metadata: EXIF, IPTC and XMP (libexiv2)", sImages},
        std::pair{"Audio tags (TagLib)", sAudio},
        std::pair{"Excel 97-2003 workbooks (catdoc's xls2csv)", sWorkbooks},
        std::pair{"PowerPoint 97-2003 presentations (catdoc's catppt)", sPresentations}}) {
    ImporterFileTypes entry;
    entry.importer = importer;
    for (const char* const* e = extensions; *e; ++e) {
      // Widens byte by byte, which is right as the listed extensions are ASCII.
      const std::u16string lower(*e, *e + std::char_traits<char>::length(*e));
      entry.types.emplace_back(*e, GetUTIForAttributes(lower, 0, 0, false));
    }
    out.push_back(std::move(entry));
  }
}
