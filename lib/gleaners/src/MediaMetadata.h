// MediaMetadata: what the metadata importers of this platform read: image metadata (EXIF,
// IPTC, XMP) through libexiv2 and audio tags through TagLib, as result fields and
// "kMDItem…" attributes.
//
// Stateless functions; safe for concurrent use on distinct files. A file the library
// cannot read, or whose metadata is damaged, gives what was read before the damage (false
// when nothing was); nothing but std::bad_alloc is thrown.
#pragma once

#include <string>

struct MediaText {
  std::u16string content, title, people, keywords, otherMetadata, spotlightAttributes;
  long date = 0;
};

namespace MediaMetadata {

// Author (artist, by-line, creator), title (XMP title, object name, headline), keywords
// (IPTC and XMP), description and caption (content), dates, pixel dimensions, camera.
bool ReadImage(const std::string& path, MediaText& out);
// Title, artist (people), album, genre, year, comment (content) and duration.
bool ReadAudio(const std::string& path, MediaText& out);

}  // namespace MediaMetadata
