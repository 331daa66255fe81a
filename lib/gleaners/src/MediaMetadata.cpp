/*
 * Fills a MediaText from image metadata through Exiv2 and from audio tags through TagLib. For an
 * image, ValuesOf gathers the strings of EXIF, IPTC and XMP for one result field, and
 * Collected::Field trims them, drops repeats and appends them both to that field and to the
 * attributes text. Audio tags have a single source, so ReadAudio appends them directly. Both
 * readers call QuietLibraries before they touch a file, because it also does Exiv2's one-time XMP
 * setup.
 */
#include "MediaMetadata.h"

#include <exiv2/exiv2.hpp>
#include <fileref.h>
#include <tag.h>
#include <tdebuglistener.h>

#include <ctime>
#include <mutex>
#include <set>

#include "DocumentFields.h"

namespace {

std::u16string U16(const std::string& utf8) { return DocumentFields::FromUTF8(utf8); }

// Digits and the minus sign are ASCII, so widening char by char already gives correct UTF-16.
std::u16string Decimal(long long value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// The date form of the Spotlight attributes text.
std::u16string DateText(long seconds) {
  const time_t t = time_t(seconds);
  std::tm tm{};
  // gmtime_r fills the caller's own tm, so concurrent calls share no buffer; the text is in UTC,
  // for example 0 gives "1970-01-01 00:00".
  gmtime_r(&t, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &tm);
  return U16(buffer);
}

// Exiv2 and TagLib report damage on standard error; the helper's goes nowhere useful, and a
// hostile file can print a lot.
class QuietTagLib : public TagLib::DebugListener {
public:
  void printMessage(const TagLib::String&) override {}
};

void QuietLibraries() {
  static std::once_flag sOnce;
  std::call_once(sOnce, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();  // once, before threads read XMP
    // TagLib keeps the pointer it is given, so the listener is static and outlives this call.
    static QuietTagLib sListener;
    TagLib::setDebugListener(&sListener);
  });
}

// Every value of the first of `keys` that the data holds, in the order of the data: each
// item of an XMP bag or sequence, the text of a language alternative without its
// "lang=" prefix, each repeated IPTC data set, the text of anything else.
template <class Data>
std::vector<std::string> ValuesOf(const Data& data, std::initializer_list<const char*> keys) {
  std::vector<std::string> values;
  // The order of `keys` is one of preference: the search stops at the first key that is present.
  // With {ObjectName, Headline}, a file holding both yields its ObjectName values and the Headline
  // is not looked at. Presence decides, not content, so an empty value also ends the search.
  for (const char* key : keys) {
    for (const auto& datum : data) {
      if (datum.key() != key) continue;
      const Exiv2::Value& value = datum.value();
      if (value.typeId() == Exiv2::xmpBag || value.typeId() == Exiv2::xmpSeq) {
        for (long i = 0; i < value.count(); ++i) values.push_back(value.toString(i));
        continue;
      }
      std::string text = datum.toString();
      // Exiv2 writes a language alternative as lang="x-default" Sunset; cutting after the first
      // space leaves Sunset. A prefix with no text after it becomes an empty string, which Field
      // drops later.
      if (value.typeId() == Exiv2::langAlt && text.rfind("lang=", 0) == 0) {
        const size_t space = text.find(' ');
        text = space == std::string::npos ? "" : text.substr(space + 1);
      }
      values.push_back(text);
    }
    if (!values.empty()) break;
  }
  return values;
}

// Gathers the values of one image. The set of seen values is shared by all Field calls, so their
// order matters: a text stored as the title is not stored again when the description repeats it.
struct Collected {
  MediaText* out;
  std::set<std::u16string> seen;  // a value given by EXIF, IPTC and XMP alike counts once

  void Field(std::u16string& field, const std::vector<std::string>& values, const char16_t* attribute) {
    std::u16string joined;
    for (const std::string& v : values) {
      const std::u16string value = DocumentFields::Trimmed(U16(v));
      // Values are compared after trimming, so copies that differ in surrounding blanks count as
      // one.
      if (value.empty() || !seen.insert(value).second) continue;
      DocumentFields::AppendValue(joined, value);
    }
    // Without this, a field with no new value would still add an attribute with empty text.
    if (joined.empty()) return;
    DocumentFields::AppendValue(field, joined);
    if (attribute) DocumentFields::AppendAttribute(attribute, joined, out->spotlightAttributes);
  }
};

}  // namespace

namespace MediaMetadata {

bool ReadImage(const std::string& path, MediaText& out) {
  QuietLibraries();
  bool read = false;
  try {
    auto image = Exiv2::ImageFactory::open(path);
    if (!image.get()) return false;
    image->readMetadata();
    // Set after readMetadata, which throws on damage: a failure there returns false, while one
    // further down returns true with the fields filled so far.
    read = true;
    const Exiv2::ExifData& exif = image->exifData();
    const Exiv2::IptcData& iptc = image->iptcData();
    const Exiv2::XmpData& xmp = image->xmpData();
    Collected c{&out, {}};
    // Takes the first present key of each of the three standards and lists EXIF values before IPTC
    // and XMP, so when they agree the EXIF copy is the one Field keeps.
    auto all = [&](std::initializer_list<const char*> exifKeys, std::initializer_list<const char*> iptcKeys,
                   std::initializer_list<const char*> xmpKeys) {
      std::vector<std::string> values = ValuesOf(exif, exifKeys);
      for (const std::string& v : ValuesOf(iptc, iptcKeys)) values.push_back(v);
      for (const std::string& v : ValuesOf(xmp, xmpKeys)) values.push_back(v);
      return values;
    };
    c.Field(out.title, all({}, {"Iptc.Application2.ObjectName", "Iptc.Application2.Headline"}, {"Xmp.dc.title"}),
            u"kMDItemTitle");
    c.Field(out.people, all({"Exif.Image.Artist"}, {"Iptc.Application2.Byline"}, {"Xmp.dc.creator"}),
            u"kMDItemAuthors");
    c.Field(out.keywords, all({}, {"Iptc.Application2.Keywords"}, {"Xmp.dc.subject"}), u"kMDItemKeywords");
    c.Field(out.content,
            all({"Exif.Image.ImageDescription", "Exif.Photo.UserComment"}, {"Iptc.Application2.Caption"},
                {"Xmp.dc.description"}),
            u"kMDItemDescription");
    c.Field(out.otherMetadata, all({"Exif.Image.Copyright"}, {"Iptc.Application2.Copyright"}, {"Xmp.dc.rights"}),
            u"kMDItemCopyright");
    // Make and model are gathered here first, so they reach otherMetadata as one value while each
    // has its own attribute.
    std::u16string camera;
    c.Field(camera, ValuesOf(exif, {"Exif.Image.Make"}), u"kMDItemAcquisitionMake");
    c.Field(camera, ValuesOf(exif, {"Exif.Image.Model"}), u"kMDItemAcquisitionModel");
    DocumentFields::AppendValue(out.otherMetadata, camera);
    for (const std::string& text : all({"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTime"},
                                       {"Iptc.Application2.DateCreated"}, {"Xmp.xmp.CreateDate"})) {
      // Candidates are tried in the order of `all`, the original exposure time first. One that
      // does not parse to a time after the start of 1970 is passed over for the next, and the
      // first that does sets both the date and the attribute.
      if ((out.date = DocumentFields::ParseDate(text)) > 0) {
        DocumentFields::AppendAttribute(u"kMDItemContentCreationDate", DateText(out.date), out.spotlightAttributes);
        break;
      }
    }
    if (image->pixelWidth() > 0 && image->pixelHeight() > 0) {
      DocumentFields::AppendAttribute(u"kMDItemPixelWidth", Decimal(image->pixelWidth()), out.spotlightAttributes);
      DocumentFields::AppendAttribute(u"kMDItemPixelHeight", Decimal(image->pixelHeight()), out.spotlightAttributes);
    }
  } catch (const Exiv2::AnyError&) {
    // Damaged metadata: what was read stands.
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler must stand before the general
    // one, or running out of memory would pass for damaged metadata.
    throw;
  } catch (const std::exception&) {
  }
  return read;
}

bool ReadAudio(const std::string& path, MediaText& out) {
  QuietLibraries();
  // The second argument asks for the audio properties, which the duration below needs; Fast trades
  // accuracy for less reading.
  TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Fast);
  if (file.isNull()) return false;
  if (TagLib::Tag* tag = file.tag()) {
    // to8Bit(true) asks for UTF-8, which is what U16 expects; without the flag TagLib would give
    // Latin-1.
    auto text = [](const TagLib::String& s) { return DocumentFields::Trimmed(U16(s.to8Bit(true))); };
    const std::u16string title = text(tag->title()), artist = text(tag->artist()), album = text(tag->album()),
                         genre = text(tag->genre()), comment = text(tag->comment());
    DocumentFields::AppendValue(out.title, title);
    DocumentFields::AppendValue(out.people, artist);
    DocumentFields::AppendValue(out.otherMetadata, album);
    DocumentFields::AppendValue(out.keywords, genre);
    DocumentFields::AppendValue(out.content, comment);
    DocumentFields::AppendAttribute(u"kMDItemTitle", title, out.spotlightAttributes);
    DocumentFields::AppendAttribute(u"kMDItemAuthors", artist, out.spotlightAttributes);
    DocumentFields::AppendAttribute(u"kMDItemAlbum", album, out.spotlightAttributes);
    DocumentFields::AppendAttribute(u"kMDItemMusicalGenre", genre, out.spotlightAttributes);
    // TagLib reports a missing year as 0.
    if (tag->year() > 0) {
      DocumentFields::AppendAttribute(u"kMDItemRecordingYear", Decimal(tag->year()), out.spotlightAttributes);
      std::tm tm{};
      // tm_year counts from 1900 and tm_mon stays 0, so the date is midnight UTC on 1 January:
      // 1999 becomes 99 and then 915148800.
      tm.tm_year = int(tag->year()) - 1900;
      tm.tm_mday = 1;
      out.date = long(timegm(&tm));
    }
  }
  if (TagLib::AudioProperties* properties = file.audioProperties())
    if (properties->lengthInSeconds() > 0)
      DocumentFields::AppendAttribute(u"kMDItemDurationSeconds", Decimal(properties->lengthInSeconds()),
                                      out.spotlightAttributes);
  // A file that TagLib opens counts as read even when it has no tag or no duration.
  return true;
}

}  // namespace MediaMetadata
