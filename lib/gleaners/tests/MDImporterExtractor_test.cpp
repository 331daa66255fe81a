// The metadata importers: EXIF, IPTC and XMP of images through libexiv2, audio tags through
// TagLib, and files whose metadata is damaged.
#include "gleaners/MDImporterExtractor.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <fileref.h>
#include <tag.h>

#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "testsupport/DocumentFixtures.h"
#include "testsupport/TempFolder.h"

namespace {

// Holds what one extraction left, converted to UTF-8 so that the tests can compare plain literals.
// When CanExtract refuses a file, `taken` and `ok` both stay false and the strings stay empty.
struct Result {
  bool taken = false, ok = false;
  QVItemType itemType = kQVItemTypeOther;
  std::string content, title, people, keywords, other, spotlight;
  long date = 0;
};

// Asks CanExtract first, which also sets the item type, and calls ExtractDocument only for a file
// that was taken. The extractor and the output strings are new on each call, so one file's text
// cannot show up in the result of the next.
Result Extract(const std::string& path) {
  MDImporterExtractor extractor;
  FileSpecCachedInfo info{CFileSpec(path)};
  BasicExtractor::MetaType mt;
  mt.extension = mt.lowerExtension = info.GetExtension();
  Result r;
  r.taken = extractor.CanExtract(info, mt, r.itemType, nullptr);
  if (!r.taken) return r;
  std::u16string content, title, people, keywords, other, spotlight, tags, displayName;
  bool relaunch = false;
  std::string reason;
  r.ok = extractor.ExtractDocument(info, mt, content, title, people, keywords, other, spotlight, tags,
                                   r.date, displayName, relaunch, reason);
  auto u8 = [](const std::u16string& s) { return CUTFConverter::ToUTF8(s); };
  r.content = u8(content), r.title = u8(title), r.people = u8(people), r.keywords = u8(keywords);
  r.other = u8(other), r.spotlight = u8(spotlight);
  return r;
}

// Writes an untagged JPEG and then tags that same file through all three metadata formats. The
// artist stands in both EXIF and XMP, while each keyword stands in one format only, so a test can
// tell which source was read.
std::string TaggedJpeg(testsupport::TempFolder& folder, const std::string& name) {
  const std::string path = folder.WriteFile(name, testsupport::TinyJpeg());
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  image->exifData()["Exif.Image.Artist"] = "Ann Photographer";
  image->exifData()["Exif.Image.ImageDescription"] = "Sunset over the exifword harbour";
  image->exifData()["Exif.Image.Make"] = "Quorval Cameras";
  image->exifData()["Exif.Photo.DateTimeOriginal"] = "2019:07:04 13:05:09";
  image->iptcData()["Iptc.Application2.ObjectName"] = "Harbour Evening";
  Exiv2::Iptcdatum keyword(Exiv2::IptcKey("Iptc.Application2.Keywords"));
  keyword.setValue("iptcword");
  image->iptcData().add(keyword);
  image->xmpData()["Xmp.dc.subject"] = "xmpword";
  image->xmpData()["Xmp.dc.creator"] = "Ann Photographer";
  // The assignments above change only the image object in memory. Without this call the file on
  // disk would stay untagged.
  image->writeMetadata();
  return path;
}

TEST(MDImporterExtractorTest, ImageMetadataFromExifIptcAndXmp) {
  testsupport::TempFolder folder;
  Result r = Extract(TaggedJpeg(folder, "harbour.jpg"));
  ASSERT_TRUE(r.taken);
  EXPECT_EQ(r.itemType, kQVItemTypeImage);
  ASSERT_TRUE(r.ok);
  // The title comes from the IPTC object name; the EXIF description goes to the content instead.
  EXPECT_EQ(r.title, "Harbour Evening");
  EXPECT_EQ(r.people, "Ann Photographer");  // EXIF and XMP name the same person once
  EXPECT_NE(r.keywords.find("iptcword"), std::string::npos) << r.keywords;
  EXPECT_NE(r.keywords.find("xmpword"), std::string::npos) << r.keywords;
  EXPECT_EQ(r.content, "Sunset over the exifword harbour");
  EXPECT_NE(r.other.find("Quorval Cameras"), std::string::npos);
  // The EXIF time carries no zone and is read as UTC: 2019-07-04 00:00 is 1562198400, and 13:05:09
  // adds 47109 seconds.
  EXPECT_EQ(r.date, 1562245509);
  // Name and value are joined by the full-width equals sign U+FF1D, not by an ASCII '='. The
  // creation date is given to the minute, without the 9 seconds.
  for (const char* item : {"kMDItemAuthors＝Ann Photographer", "kMDItemTitle＝Harbour Evening",
                           "kMDItemPixelWidth＝8", "kMDItemPixelHeight＝8",
                           "kMDItemContentCreationDate＝2019-07-04 13:05", "kMDItemAcquisitionMake＝Quorval Cameras"})
    EXPECT_NE(r.spotlight.find(item), std::string::npos) << item << " in " << r.spotlight;
}

TEST(MDImporterExtractorTest, DamagedImagesGiveWhatCanBeRead) {
  testsupport::TempFolder folder;
  // The EXIF segment of a tagged image cut short: its length says more than is there.
  std::string tagged = testsupport::ReadWholeFile(TaggedJpeg(folder, "whole.jpg"));
  const size_t exif = tagged.find("Exif");
  ASSERT_NE(exif, std::string::npos);
  std::string damaged = tagged;
  // The 14 bytes skipped are "Exif" with two zero bytes (6) and the TIFF header (8). The next 26
  // become 0xFF, so a directory that follows the header claims 65535 entries.
  for (size_t i = exif + 14; i < exif + 40 && i < damaged.size(); ++i) damaged[i] = char(0xFF);
  // In order: an overwritten directory, a file that ends 30 bytes after the start of the EXIF
  // mark, plain text, and a start-of-image marker followed by an APP1 segment whose length field
  // says 65535.
  const std::string cases[] = {damaged, tagged.substr(0, exif + 30), "not an image at all",
                               std::string("\xFF\xD8\xFF\xE1\xFF\xFF", 6)};
  int n = 0;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(n);
    Result r = Extract(folder.WriteFile("bad" + std::to_string(n++) + ".jpg", bytes));
    EXPECT_TRUE(r.taken);  // and no exception: the extraction ends, with or without text
  }
}

TEST(MDImporterExtractorTest, AudioTags) {
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile("song.mp3", testsupport::SilentMp3());
  {
    // The inner block destroys the FileRef, which closes the file, before Extract opens the same
    // path.
    TagLib::FileRef file(path.c_str());
    ASSERT_FALSE(file.isNull());
    file.tag()->setTitle(TagLib::String("Harbour Song", TagLib::String::UTF8));
    // TagLib takes a plain char string as Latin-1, which would turn the two UTF-8 bytes of "ö"
    // into two characters, so the encoding is named.
    file.tag()->setArtist(TagLib::String("Björk Singer", TagLib::String::UTF8));
    file.tag()->setAlbum("Sea Album");
    file.tag()->setComment("tagword in the comment");
    file.tag()->setYear(2001);
    ASSERT_TRUE(file.save());
  }
  Result r = Extract(path);
  ASSERT_TRUE(r.taken);
  EXPECT_EQ(r.itemType, kQVItemTypeAudio);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.title, "Harbour Song");
  EXPECT_EQ(r.people, "Björk Singer");
  EXPECT_EQ(r.content, "tagword in the comment");
  EXPECT_EQ(r.other, "Sea Album");
  // The tag holds a year only, so the date is that year's first second: 978307200 is 2001-01-01
  // 00:00 UTC.
  EXPECT_EQ(r.date, 978307200);
  EXPECT_NE(r.spotlight.find("kMDItemAlbum＝Sea Album"), std::string::npos) << r.spotlight;
  EXPECT_NE(r.spotlight.find("kMDItemRecordingYear＝2001"), std::string::npos);
  Result junk = Extract(folder.WriteFile("junk.mp3", "not audio"));
  EXPECT_TRUE(junk.taken);
}

TEST(MDImporterExtractorTest, ImportersAreListed) {
  MDImporterExtractor extractor;
  std::vector<MDImporterExtractor::ImporterFileTypes> importers;
  extractor.GetImporterFileTypes(importers);
  // This has to be an ASSERT, because the indexes 0 to 3 below would run past the end of a shorter
  // list. The order of the importers is part of what is checked.
  ASSERT_EQ(importers.size(), 4u);
  EXPECT_EQ(importers[0].types.front(), (std::pair<std::string, std::string>{"jpg", "public.jpeg"}));
  EXPECT_EQ(importers[1].types.front(), (std::pair<std::string, std::string>{"mp3", "public.mp3"}));
  EXPECT_EQ(importers[2].types.front(), (std::pair<std::string, std::string>{"xls", "com.microsoft.excel.xls"}));
  EXPECT_EQ(importers[3].types.front(), (std::pair<std::string, std::string>{"ppt", "com.microsoft.powerpoint.ppt"}));
}

}  // namespace
