// OleSummaryInformation: the document properties of an OLE compound file (Word 97-2003
// ".doc" and the like): the "\005SummaryInformation" stream's title, subject, author,
// keywords, comments and creation time.
//
// Reads only the structures it needs, each bounded (sector chains checked for loops and
// range, 4096 directory entries, a property stream of 1 MiB), so that a damaged or
// hostile file gives no properties rather than a hang. Stateless; safe for concurrent use.
// Throws std::bad_alloc only.
#pragma once

#include <string>

struct OleProperties {
  std::u16string title, subject, author, keywords, comments;
  long created = 0;  // UTC seconds; 0: none
};

namespace OleSummaryInformation {

// False when the file is not a compound file or holds no readable summary information.
bool Read(const std::string& path, OleProperties& out);

// Adds the properties to an extractor's result fields: the title, the author (people), the
// keywords, the subject and comments (other metadata), the creation time (date, when there
// is one) and the "kMDItemTitle" and "kMDItemAuthors" attributes.
void AppendToFields(const OleProperties& properties, std::u16string& title, std::u16string& people,
                    std::u16string& keywords, std::u16string& otherMetadata,
                    std::u16string& spotlightAttributes, long& date);

}  // namespace OleSummaryInformation
