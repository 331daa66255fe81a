/*
 * Maps extensions, four-character type codes and the folder flag to uniform type identifiers and
 * item types, and tells which identifiers are kinds of which others. One table serves files and
 * one serves folders that count as a single item; each becomes a hash index on first use.
 * GetUTIForAttributes goes through its sources in order and ends with a computed name, so it has
 * an answer for unknown extensions too. A third table links identifiers to their parents, and the
 * conformance functions climb it. Extensions are matched exactly, so callers must pass them in
 * lower case and without the dot.
 */
#include "gleaners/UniformTypes.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "gleaners/SharedMimeTypes.h"

namespace {

// A row of the two extension tables. The indexes keep pointers to rows instead of copies, so a
// table of these has to live as long as the program does.
struct KindEntry {
  // Lower case, no dot, ASCII only: MakeIndex widens it byte by byte to UTF-16, which would garble
  // a multi-byte character. A row in capitals would not be found by a lower-case lookup.
  const char* extension;
  // Several extensions may share one identifier, as htm and html do, so there is no way back from
  // it to a single extension. Its ancestors are not given here but in sParents.
  const char* uti;
  // Set apart from the identifier's ancestry: json has the plain text type and md the source code
  // type, though both identifiers have public.plain-text as their parent.
  QVItemType itemType;
};

// Extensions per item type as the search window lists them, with their identifiers.
const KindEntry sKinds[] = {
    {"pdf", "com.adobe.pdf", kQVItemTypePDF},
    {"ps", "com.adobe.postscript", kQVItemTypePDF},
    {"htm", "public.html", kQVItemTypeHTML},
    {"html", "public.html", kQVItemTypeHTML},
    {"doc", "com.microsoft.word.doc", kQVItemTypeWordProcessing},
    {"docx", "org.openxmlformats.wordprocessingml.document", kQVItemTypeWordProcessing},
    {"docm", "org.openxmlformats.wordprocessingml.document.macroenabled", kQVItemTypeWordProcessing},
    {"dotx", "org.openxmlformats.wordprocessingml.template", kQVItemTypeWordProcessing},
    {"dotm", "org.openxmlformats.wordprocessingml.template.macroenabled", kQVItemTypeWordProcessing},
    {"rtf", "public.rtf", kQVItemTypeWordProcessing},
    {"rtfd", "com.apple.rtfd", kQVItemTypeWordProcessing},
    {"odt", "org.oasis-open.opendocument.text", kQVItemTypeWordProcessing},
    {"ott", "org.oasis-open.opendocument.text-template", kQVItemTypeWordProcessing},
    {"xls", "com.microsoft.excel.xls", kQVItemTypeSpreadsheet},
    {"xltx", "org.openxmlformats.spreadsheetml.template", kQVItemTypeSpreadsheet},
    {"xltm", "org.openxmlformats.spreadsheetml.template.macroenabled", kQVItemTypeSpreadsheet},
    {"xlsx", "org.openxmlformats.spreadsheetml.sheet", kQVItemTypeSpreadsheet},
    {"xlsm", "org.openxmlformats.spreadsheetml.sheet.macroenabled", kQVItemTypeSpreadsheet},
    {"xlsb", "com.microsoft.excel.sheet.binary.macroenabled", kQVItemTypeSpreadsheet},
    {"ods", "org.oasis-open.opendocument.spreadsheet", kQVItemTypeSpreadsheet},
    {"ots", "org.oasis-open.opendocument.spreadsheet-template", kQVItemTypeSpreadsheet},
    {"odc", "org.oasis-open.opendocument.chart", kQVItemTypeSpreadsheet},
    {"otc", "org.oasis-open.opendocument.chart-template", kQVItemTypeSpreadsheet},
    {"csv", "public.comma-separated-values-text", kQVItemTypeSpreadsheet},
    {"tsv", "public.tab-separated-values-text", kQVItemTypeSpreadsheet},
    {"ppt", "com.microsoft.powerpoint.ppt", kQVItemTypePresentation},
    {"pptx", "org.openxmlformats.presentationml.presentation", kQVItemTypePresentation},
    {"pptm", "org.openxmlformats.presentationml.presentation.macroenabled", kQVItemTypePresentation},
    {"ppsx", "org.openxmlformats.presentationml.slideshow", kQVItemTypePresentation},
    {"ppsm", "org.openxmlformats.presentationml.slideshow.macroenabled", kQVItemTypePresentation},
    {"potx", "org.openxmlformats.presentationml.template", kQVItemTypePresentation},
    {"potm", "org.openxmlformats.presentationml.template.macroenabled", kQVItemTypePresentation},
    {"pot", "com.microsoft.powerpoint.pot", kQVItemTypePresentation},
    {"pps", "com.microsoft.powerpoint.pps", kQVItemTypePresentation},
    {"odp", "org.oasis-open.opendocument.presentation", kQVItemTypePresentation},
    {"otp", "org.oasis-open.opendocument.presentation-template", kQVItemTypePresentation},
    {"txt", "public.plain-text", kQVItemTypePlainText},
    {"text", "public.plain-text", kQVItemTypePlainText},
    {"h", "public.c-header", kQVItemTypeSourceCode},
    {"hh", "public.c-plus-plus-header", kQVItemTypeSourceCode},
    {"hp", "public.c-plus-plus-header", kQVItemTypeSourceCode},
    {"hpp", "public.c-plus-plus-header", kQVItemTypeSourceCode},
    {"h++", "public.c-plus-plus-header", kQVItemTypeSourceCode},
    {"hxx", "public.c-plus-plus-header", kQVItemTypeSourceCode},
    {"ipp", "public.c-plus-plus-header", kQVItemTypeSourceCode},
    {"c", "public.c-source", kQVItemTypeSourceCode},
    {"m", "public.objective-c-source", kQVItemTypeSourceCode},
    {"cp", "public.c-plus-plus-source", kQVItemTypeSourceCode},
    {"cpp", "public.c-plus-plus-source", kQVItemTypeSourceCode},
    {"c++", "public.c-plus-plus-source", kQVItemTypeSourceCode},
    {"cc", "public.c-plus-plus-source", kQVItemTypeSourceCode},
    {"cxx", "public.c-plus-plus-source", kQVItemTypeSourceCode},
    {"mm", "public.objective-c-plus-plus-source", kQVItemTypeSourceCode},
    {"java", "com.sun.java-source", kQVItemTypeSourceCode},
    {"jav", "com.sun.java-source", kQVItemTypeSourceCode},
    {"swift", "public.swift-source", kQVItemTypeSourceCode},
    {"md", "net.daringfireball.markdown", kQVItemTypeSourceCode},
    {"py", "public.python-script", kQVItemTypeSourceCode},
    {"pl", "public.perl-script", kQVItemTypeSourceCode},
    {"rb", "public.ruby-script", kQVItemTypeSourceCode},
    {"sh", "public.shell-script", kQVItemTypeSourceCode},
    {"applescript", "com.apple.applescript.text", kQVItemTypeSourceCode},
    {"sql", "org.iso.sql", kQVItemTypeSourceCode},
    {"mime", "public.email-message", kQVItemTypeMail},
    {"eml", "com.apple.mail.eml", kQVItemTypeMail},
    {"emlx", "com.apple.mail.emlx", kQVItemTypeMail},
    {"olk15message", "com.microsoft.outlook15.message", kQVItemTypeMail},
    {"olk15msgsource", "com.microsoft.outlook15.message-source", kQVItemTypeMail},
    {"mbox", "public.mbox", kQVItemTypeMailbox},
    {"vcf", "public.vcard", kQVItemTypeContact},
    {"ics", "com.apple.ical.ics", kQVItemTypeCalendar},
    {"jpg", "public.jpeg", kQVItemTypeImage},
    {"jpeg", "public.jpeg", kQVItemTypeImage},
    {"gif", "com.compuserve.gif", kQVItemTypeImage},
    {"png", "public.png", kQVItemTypeImage},
    {"tif", "public.tiff", kQVItemTypeImage},
    {"tiff", "public.tiff", kQVItemTypeImage},
    {"psd", "com.adobe.photoshop-image", kQVItemTypeImage},
    {"psb", "com.adobe.photoshop-large-image", kQVItemTypeImage},
    {"crw", "com.canon.crw-raw-image", kQVItemTypeImage},
    {"bmp", "com.microsoft.bmp", kQVItemTypeImage},
    {"heic", "public.heic", kQVItemTypeImage},
    {"avi", "public.avi", kQVItemTypeMovie},
    {"mov", "com.apple.quicktime-movie", kQVItemTypeMovie},
    {"divx", "public.divx", kQVItemTypeMovie},
    {"mpg", "public.mpeg", kQVItemTypeMovie},
    {"mpeg", "public.mpeg", kQVItemTypeMovie},
    {"wmv", "com.microsoft.windows-media-wmv", kQVItemTypeMovie},
    {"m4v", "com.apple.m4v-video", kQVItemTypeMovie},
    {"mp3", "public.mp3", kQVItemTypeAudio},
    {"ogg", "org.xiph.ogg", kQVItemTypeAudio},
    {"wma", "com.microsoft.windows-media-wma", kQVItemTypeAudio},
    {"aif", "public.aiff-audio", kQVItemTypeAudio},
    {"aiff", "public.aiff-audio", kQVItemTypeAudio},
    {"wav", "com.microsoft.waveform-audio", kQVItemTypeAudio},
    {"m4a", "com.apple.m4a-audio", kQVItemTypeAudio},
    {"m4p", "com.apple.protected-mpeg-4-audio", kQVItemTypeAudio},
    {"aaf", "public.aaf", kQVItemTypeDrawing},
    {"odg", "org.oasis-open.opendocument.graphics", kQVItemTypeDrawing},
    {"otg", "org.oasis-open.opendocument.graphics-template", kQVItemTypeDrawing},
    {"odm", "org.oasis-open.opendocument.text-master", kQVItemTypeDrawing},
    {"oth", "org.oasis-open.opendocument.text-web", kQVItemTypeDrawing},
    {"xml", "public.xml", kQVItemTypeXML},
    // JSON is text (application/json, by the shared MIME database a kind of text), read with
    // the plain text that every location takes, not with the XML kind new locations leave off.
    {"json", "public.json", kQVItemTypePlainText},
    {"log", "com.apple.log", kQVItemTypeLog},
    {"zip", "public.zip-archive", kQVItemTypeArchive},
    {"zipx", "com.winzip.zipx-archive", kQVItemTypeArchive},
    {"sit", "com.stuffit.archive.sit", kQVItemTypeArchive},
    {"sitx", "com.stuffit.archive.sitx", kQVItemTypeArchive},
    {"z", "public.z-archive", kQVItemTypeArchive},
    {"gz", "org.gnu.gnu-zip-archive", kQVItemTypeArchive},
    {"gzip", "org.gnu.gnu-zip-archive", kQVItemTypeArchive},
    {"tgz", "org.gnu.gnu-zip-tar-archive", kQVItemTypeArchive},
    {"bz", "public.bzip2-archive", kQVItemTypeArchive},
    {"bz2", "public.bzip2-archive", kQVItemTypeArchive},
    {"bzip2", "public.bzip2-archive", kQVItemTypeArchive},
    {"tbz", "public.tar-bzip2-archive", kQVItemTypeArchive},
    {"tar", "public.tar-archive", kQVItemTypeArchive},
    {"gtar", "org.gnu.gnu-tar-archive", kQVItemTypeArchive},
    {"7z", "org.7-zip.7-zip-archive", kQVItemTypeArchive},
    {"xar", "com.apple.xar-archive", kQVItemTypeArchive},
    {"pkg", "com.apple.installer-package-archive", kQVItemTypeArchive},
    {"mpkg", "com.apple.installer-meta-package", kQVItemTypeArchive},
    {"arj", "public.arj-archive", kQVItemTypeArchive},
    {"lzma", "org.tukaani.lzma-archive", kQVItemTypeArchive},
    {"rar", "com.rarlab.rar-archive", kQVItemTypeArchive},
    {"dmg", "com.apple.disk-image-udif", kQVItemTypeArchive},
    {"sparseimage", "com.apple.disk-image-sparse", kQVItemTypeArchive},
    {"sparsebundle", "com.apple.disk-image-sparsebundle", kQVItemTypeArchive},
    {"iso", "public.iso-image", kQVItemTypeArchive},
};

// Folders that are documents of their own (packages): shown and indexed as one item.
const KindEntry sPackages[] = {
    {"app", "com.apple.application-bundle", kQVItemTypeFolder},
    {"bundle", "com.apple.bundle", kQVItemTypeFolder},
    {"framework", "com.apple.framework", kQVItemTypeFolder},
    {"plugin", "com.apple.plugin", kQVItemTypeFolder},
    {"kext", "com.apple.kernel-extension", kQVItemTypeFolder},
    {"qlgenerator", "com.apple.quicklook-generator", kQVItemTypeFolder},
    {"mdimporter", "com.apple.metadata-importer", kQVItemTypeFolder},
    {"prefpane", "com.apple.systempreference.prefpane", kQVItemTypeFolder},
    {"saver", "com.apple.systempreference.screen-saver", kQVItemTypeFolder},
    {"wdgt", "com.apple.dashboard-widget", kQVItemTypeFolder},
    {"xpc", "com.apple.xpc-service", kQVItemTypeFolder},
    {"appex", "com.apple.application-and-system-extension", kQVItemTypeFolder},
    {"photoslibrary", "com.apple.photos.library", kQVItemTypeFolder},
    {"photolibrary", "com.apple.iphoto.library", kQVItemTypeFolder},
    {"musiclibrary", "com.apple.music.library", kQVItemTypeFolder},
    {"xcodeproj", "com.apple.xcode.project", kQVItemTypeFolder},
    {"xcworkspace", "com.apple.dt.document.workspace", kQVItemTypeFolder},
    {"playground", "com.apple.dt.playground", kQVItemTypeFolder},
    {"scptd", "com.apple.applescript.script-bundle", kQVItemTypeFolder},
    {"download", "com.apple.safari.download", kQVItemTypeFolder},
    {"rtfd", "com.apple.rtfd", kQVItemTypeWordProcessing},
    {"pkg", "com.apple.installer-package", kQVItemTypeArchive},
    {"mpkg", "com.apple.installer-meta-package", kQVItemTypeArchive},
    {"sparsebundle", "com.apple.disk-image-sparsebundle", kQVItemTypeArchive},
    {"pages", "com.apple.iwork.pages.sffpages", kQVItemTypeWordProcessing},
    {"numbers", "com.apple.iwork.numbers.sffnumbers", kQVItemTypeSpreadsheet},
    {"key", "com.apple.iwork.keynote.sffkey", kQVItemTypePresentation},
    {"qvindex", "com.hvnsoft.quorval.index", kQVItemTypeFolder},
};

// Parent of each identifier that is not a leaf of the kinds above.
struct Parent {
  // The identifier that is looked up. It has to be spelt exactly as in the tables above or as
  // SharedMimeTypes names it, or the climb ends before it starts.
  const char* uti;
  // The next step up only. Higher ancestors are reached by looking this one up in turn, so a new
  // parent usually needs a row of its own.
  const char* parent;
};
// The order of rows does not matter, as they are hashed, but of two rows for one identifier only
// the first counts. An identifier without a row is taken to be a direct child of public.data,
// which is why com.adobe.pdf can be left out. Chains have to stay under 16 identifiers, the limit
// of the climbing loops; public.python-script, with 8 up to and including public.item, is far from
// it.
const Parent sParents[] = {
    {"public.c-header", "public.source-code"},
    {"public.c-plus-plus-header", "public.source-code"},
    {"public.c-source", "public.source-code"},
    {"public.c-plus-plus-source", "public.source-code"},
    {"public.objective-c-source", "public.source-code"},
    {"public.objective-c-plus-plus-source", "public.source-code"},
    {"com.sun.java-source", "public.source-code"},
    {"public.swift-source", "public.source-code"},
    {"public.python-script", "public.shell-script"},
    {"public.perl-script", "public.shell-script"},
    {"public.ruby-script", "public.shell-script"},
    {"public.shell-script", "public.script"},
    {"public.script", "public.source-code"},
    {"com.apple.applescript.text", "public.source-code"},
    {"org.iso.sql", "public.source-code"},
    {"public.source-code", "public.plain-text"},
    // Text kinds that the shared MIME database names (SharedMimeTypes).
    {"com.netscape.javascript-source", "public.script"},
    {"public.yaml", "public.plain-text"},
    {"public.css", "public.plain-text"},
    {"public.restructured-text", "public.plain-text"},
    {"public.patch-file", "public.plain-text"},
    {"org.tug.tex", "public.plain-text"},
    {"public.toml", "public.plain-text"},
    {"public.svg-image", "public.xml"},
    {"net.daringfireball.markdown", "public.plain-text"},
    {"public.comma-separated-values-text", "public.delimited-values-text"},
    {"public.tab-separated-values-text", "public.delimited-values-text"},
    {"public.delimited-values-text", "public.plain-text"},
    {"com.apple.log", "public.plain-text"},
    {"public.json", "public.plain-text"},
    {"public.xml", "public.text"},
    {"public.html", "public.text"},
    {"public.rtf", "public.text"},
    {"public.vcard", "public.text"},
    {"com.apple.ical.ics", "public.text"},
    {"com.apple.mail.eml", "public.email-message"},
    {"public.email-message", "public.message"},
    {"public.mbox", "public.message"},
    {"public.plain-text", "public.text"},
    {"public.text", "public.data"},
    {"public.message", "public.data"},
    {"public.folder", "public.directory"},
    {"com.apple.application-bundle", "com.apple.package"},
    {"com.apple.plugin", "com.apple.package"},
    {"com.apple.bundle", "com.apple.package"},
    {"com.apple.framework", "com.apple.package"},
    {"com.apple.rtfd", "com.apple.package"},
    {"com.apple.package", "public.directory"},
    {"public.directory", "public.item"},
    {"public.data", "public.item"},
};

using KindIndex = std::unordered_map<std::u16string, const KindEntry*>;

// The crawler asks once per item, so a table is looked up by hash rather than scanned. The
// first entry of an extension wins, as a scan from the top would find it.
template <size_t N>
KindIndex MakeIndex(const KindEntry (&table)[N]) {
  KindIndex index;
  // Room for every row up front, so that filling the index does not rehash it.
  index.reserve(N);
  for (const KindEntry& entry : table) {
    std::u16string key;
    // The cast to unsigned char keeps a byte of 0x80 or above from being sign-extended into a unit
    // such as 0xFFE9.
    for (const char* p = entry.extension; *p; ++p) key += char16_t(static_cast<unsigned char>(*p));
    // emplace leaves an existing key alone, which is what makes the first row win; assigning
    // through operator[] would let the last one win. The stored address points into the static
    // table and stays valid.
    index.emplace(std::move(key), &entry);
  }
  return index;
}

// Returns the row for an extension, or null when the table has none. The row belongs to the table
// and must not be freed. The static index inside belongs to the instantiation, and that is chosen
// by N alone, so tables passed here must differ in length, as sKinds and sPackages do.
template <size_t N>
const KindEntry* Find(const KindEntry (&table)[N], const std::u16string& lowerExtension) {
  // An item without an extension matches no row, and it need not build the index to learn that.
  if (lowerExtension.empty()) return nullptr;
  static const KindIndex sIndex = MakeIndex(table);  // one per table; thread-safe start-up
  // The key is the full extension, so there is no match by prefix: docx does not find doc.
  auto it = sIndex.find(lowerExtension);
  return it == sIndex.end() ? nullptr : it->second;
}

// "dyn." identifiers: the tagged description "?0=6:1=<ext>" (or with the type code) spelt
// in a 32-letter alphabet, five bits at a time, so that equal attributes give equal names.
std::string DynamicIdentifier(const std::u16string& lowerExtension, uint32_t type) {
  // This start is common to all the names, so after encoding they all begin with dyn.ah62d4. With
  // neither extension nor type it is the whole description, and the result is dyn.ah62d4ru.
  std::string description = "?0=6";
  if (!lowerExtension.empty()) {
    description += ":1=";
    for (char16_t c : lowerExtension) {
      if (c < 0x80) {
        description += char(c);
      } else {
        static const char sHex[] = "0123456789abcdef";
        description += '%';
        // Four hex digits for each UTF-16 unit, highest first, so U+00E9 becomes %00e9. The fixed
        // width keeps the character that follows from being read as another digit. A character
        // outside the basic plane is two units and gives two such groups.
        for (int shift = 12; shift >= 0; shift -= 4) description += sHex[(c >> shift) & 0xF];
      }
    }
  }
  // Zero stands for no type code and adds nothing, so a file without one gets the same name as if
  // only its extension were known.
  if (type) {
    description += ":2=";
    // Highest byte first, so 0x54455854 adds the letters TEXT. The bytes go in raw, and a zero
    // byte among them is kept, since std::string does not end at it.
    for (int shift = 24; shift >= 0; shift -= 8) description += char((type >> shift) & 0xFF);
  }
  // Exactly 32 characters, one for each value of five bits. The letters i, j, l and o are absent.
  // Changing the order would change every name made here, and names stored earlier would no longer
  // match.
  static const char sAlphabet[] = "abcdefghkmnpqrstuvwxyz0123456789";
  std::string out = "dyn.a";
  // Works as a queue of bits: new bytes enter at the low end, and the lowest `bits` bits are those
  // not yet written. Bits already written drift upwards and fall off the top, so they need no
  // clearing.
  uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char byte : description) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    // At most 4 bits are left over from the byte before, so no more than 12 wait here and a byte
    // yields one or two characters. The first byte, '?' or 00111111, gives 00111, which is 7 and
    // the letter h, and leaves 111. With '0' or 00110000 behind it come 11100, which is 28 and the
    // digit 6, and 11000, which is 24 and the digit 2.
    while (bits >= 5) {
      out += sAlphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  // The last 1 to 4 bits are filled up with zeros on the right to make a full group. Without this
  // the end of the description would be lost, and two extensions that differ only there could
  // share a name.
  if (bits > 0) out += sAlphabet[(buffer << (5 - bits)) & 31];
  return out;
}

}  // namespace

// Names the kind of an item from what is known without opening it. The order of the steps is the
// order of precedence: an extension in the table outweighs the type code, which matters only when
// nothing earlier matched.
std::string GetUTIForAttributes(const std::u16string& lowerExtension, uint32_t type,
                                uint32_t creator, bool isFolder) {
  if (isFolder) {
    // The folder table is asked only for folders, because some extensions are in both with
    // different answers: a pkg folder is com.apple.installer-package, a pkg file
    // com.apple.installer-package-archive. A folder with an unknown extension is just a folder and
    // never gets a dynamic name.
    if (const KindEntry* package = Find(sPackages, lowerExtension)) return package->uti;
    return "public.folder";
  }
  // The table comes before the MIME database, so a row here decides even where the database knows
  // the extension as well.
  if (const KindEntry* kind = Find(sKinds, lowerExtension)) return kind->uti;
  // Text formats the table does not list: the shared MIME database knows them.
  std::string text = SharedMimeTypes::IdentifierForKind(SharedMimeTypes::ForExtension(lowerExtension));
  // An empty identifier means that the database has none to offer, and the search goes on.
  if (!text.empty()) return text;
  // The type code is trusted on its own only when there is no extension. With an unlisted
  // extension, a file of type TEXT gets a dynamic name that holds both.
  if (lowerExtension.empty() && type == 0x54455854 /* 'TEXT' */) return "public.plain-text";
  return DynamicIdentifier(lowerExtension, type);
}

namespace {
// The parent of `uti` in the table (its first row naming it), null when none. Every file of
// a walk asks: a lookup, not a scan of the table.
const char* ParentOf(std::string_view uti) {
  // The keys are views of string literals in sParents, so no text is copied and they cannot
  // dangle. The map is built on the first call, and the language guarantees that this happens once
  // even when threads race for it.
  static const std::unordered_map<std::string_view, const char*> sParentOf = [] {
    std::unordered_map<std::string_view, const char*> parents;
    // As in MakeIndex, emplace makes the first of two rows for an identifier the one that counts.
    for (const Parent& entry : sParents) parents.emplace(entry.uti, entry.parent);
    return parents;
  }();
  const auto it = sParentOf.find(uti);
  // The result is a literal too, so callers may keep the pointer or a view of it for as long as
  // they like.
  return it == sParentOf.end() ? nullptr : it->second;
}
}  // namespace

// Tells whether `uti` is `parent` or a descendant of it. For public.python-script and
// public.plain-text it passes public.shell-script, public.script and public.source-code and finds
// the match on the fifth round. The comparison is by exact spelling, capitals included.
bool UTIConformsTo(const std::string& uti, const std::string& parent) {
  // Views `uti` at first and literals of the table later, so the climb makes no copies.
  std::string_view current = uti;
  // The bound ends the climb even if a new row should close a circle in the table.
  for (int depth = 0; depth < 16; ++depth) {
    // Tested before the first step up, so an identifier conforms to itself, dynamic names
    // included.
    if (current == parent) return true;
    const char* next = ParentOf(current);
    // The top of the chain was reached without a match. A chain that ran through public.folder
    // ends at public.item, which is excluded below, so a folder does not pass for data. Dynamic
    // names are excluded as well, since nothing is known of what they hold.
    if (!next) {
      // Every identifier of a leaf kind not in the parent table is at least data.
      return parent == "public.data" && current.rfind("dyn.", 0) != 0 && current != "public.item" &&
             current != "public.directory" && current != "public.folder";
    }
    current = next;
  }
  // Reached only when 16 rounds brought neither a match nor the top of the chain.
  return false;
}

// Looks at the file table alone. An extension that only the folder table has, such as app or
// numbers, gives kQVItemTypeOther, and so does a text format that only the shared MIME database
// knows, even though GetUTIForAttributes finds an identifier for it.
QVItemType ItemTypeForExtension(const std::u16string& lowerExtension) {
  if (const KindEntry* kind = Find(sKinds, lowerExtension)) return kind->itemType;
  return kQVItemTypeOther;
}

// Judges by the extension alone. As rtfd, pkg, mpkg and sparsebundle are in the file table too,
// true does not mean that the item is a folder; the caller has to know that from elsewhere.
bool IsPackageExtension(const std::u16string& lowerExtension) {
  return Find(sPackages, lowerExtension) != nullptr;
}

// Lists `uti` and its ancestors, nearest first. com.adobe.pdf gives itself, public.data and
// public.item; a dynamic name gives only itself, and an empty string gives an empty list.
std::vector<std::string> UTIConformanceTree(const std::string& uti) {
  std::vector<std::string> tree;
  std::string current = uti;
  // The same bound as in UTIConformsTo; an empty `current` is the sign that the chain has ended.
  for (int depth = 0; depth < 16 && !current.empty(); ++depth) {
    tree.push_back(current);
    const char* next = ParentOf(current);
    if (next) {
      current = next;
    } else if (current != "public.item" && current.rfind("dyn.", 0) != 0) {
      // An identifier without a row continues at public.data, by the rule that UTIConformsTo
      // applies, so that the two functions agree on it. The next round finds the row of
      // public.data and goes on to public.item.
      current = UTIConformsTo(current, "public.data") ? "public.data" : "";
      if (current == "public.data" && tree.back() == "public.data") current = "public.item";
    } else {
      // public.item is the root, and a dynamic name has no known parent.
      current.clear();
    }
  }
  return tree;
}
