// Hand-made office documents, mail and media files for tests: small zip archives written
// here (stored or deflated entries, zlib for the checksums and the deflate streams), so that
// tests need no office suite and ship no files made by other products. Users link zlib.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

namespace zipdetail {
inline void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
struct Entry {
  std::string name, data;  // data: the stored or deflated bytes
  uint32_t crc = 0, size = 0, method = 0;
};
inline std::string Archive(const std::vector<Entry>& entries) {
  std::string out, directory;
  for (const Entry& e : entries) {
    const uint32_t offset = uint32_t(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20), Put16(out, 0), Put16(out, e.method), Put16(out, 0), Put16(out, 0x21);
    Put32(out, e.crc), Put32(out, uint32_t(e.data.size())), Put32(out, e.size);
    Put16(out, uint32_t(e.name.size())), Put16(out, 0);
    out += e.name;
    out += e.data;
    Put32(directory, 0x02014b50);
    Put16(directory, 20), Put16(directory, 20), Put16(directory, 0), Put16(directory, e.method);
    Put16(directory, 0), Put16(directory, 0x21);
    Put32(directory, e.crc), Put32(directory, uint32_t(e.data.size())), Put32(directory, e.size);
    Put16(directory, uint32_t(e.name.size())), Put16(directory, 0), Put16(directory, 0);
    Put16(directory, 0), Put16(directory, 0), Put32(directory, 0), Put32(directory, offset);
    directory += e.name;
  }
  const uint32_t start = uint32_t(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0), Put16(out, 0), Put16(out, uint32_t(entries.size())), Put16(out, uint32_t(entries.size()));
  Put32(out, uint32_t(directory.size())), Put32(out, start), Put16(out, 0);
  return out;
}
}  // namespace zipdetail

// A zip archive of (name, content) entries, deflated when `compress` (raw deflate, level 6).
inline std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& files, bool compress = true) {
  std::vector<zipdetail::Entry> entries;
  for (const auto& [name, content] : files) {
    zipdetail::Entry e;
    e.name = name;
    e.size = uint32_t(content.size());
    e.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size())));
    if (compress) {
      z_stream z{};
      deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
      e.data.resize(deflateBound(&z, uLong(content.size())));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
      z.avail_in = uInt(content.size());
      z.next_out = reinterpret_cast<Bytef*>(e.data.data());
      z.avail_out = uInt(e.data.size());
      deflate(&z, Z_FINISH);
      e.data.resize(z.total_out);
      deflateEnd(&z);
      e.method = 8;
    } else {
      e.data = content;
    }
    entries.push_back(std::move(e));
  }
  return zipdetail::Archive(entries);
}

// One gzip member holding `bytes`, as gzip writes it (a ".gz" file).
inline std::string GzipOf(const std::string& bytes) {
  z_stream z {};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, uLong(bytes.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = uInt(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A zip bomb: `name` inflates to `head`, then `size` bytes of `fill`, then `tail`, deflated
// as a stream (a few hundred kilobytes for 200 MB); the other entries as ZipOf has them.
inline std::string ZipBombOf(const std::string& name, const std::string& head, uint64_t size, char fill,
                             const std::string& tail,
                             const std::vector<std::pair<std::string, std::string>>& others) {
  std::vector<zipdetail::Entry> entries;
  for (const auto& [n, content] : others) {
    zipdetail::Entry e;
    e.name = n;
    e.data = content;
    e.size = uint32_t(content.size());
    e.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size())));
    entries.push_back(std::move(e));
  }
  zipdetail::Entry bomb;
  bomb.name = name;
  bomb.method = 8;
  bomb.size = uint32_t(head.size() + size + tail.size());
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string block(1 << 20, fill), out(1 << 20, '\0');
  uLong crc = crc32(0, Z_NULL, 0);
  auto feed = [&](const char* data, size_t n, int flush) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(n));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(n);
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = uInt(out.size());
      deflate(&z, flush);
      bomb.data.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  feed(head.data(), head.size(), Z_NO_FLUSH);
  for (uint64_t left = size; left > 0;) {
    const size_t n = size_t(left < block.size() ? left : block.size());
    feed(block.data(), n, Z_NO_FLUSH);
    left -= n;
  }
  feed(tail.data(), tail.size(), Z_FINISH);
  deflateEnd(&z);
  bomb.crc = uint32_t(crc);
  entries.insert(entries.begin(), std::move(bomb));
  return zipdetail::Archive(entries);
}

// The XML escape of a text (for the fixtures' own words).
inline std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

// Office Open XML document properties (docProps/core.xml).
inline std::string CorePropertiesXml(const std::string& title, const std::string& author,
                                     const std::string& keywords = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">"
         "<dc:title>" + XmlEscaped(title) + "</dc:title><dc:creator>" + XmlEscaped(author) +
         "</dc:creator><cp:keywords>" + XmlEscaped(keywords) + "</cp:keywords>"
         "<dcterms:created>2021-06-15T08:30:00Z</dcterms:created></cp:coreProperties>";
}

inline std::string WordDocumentXml(const std::vector<std::string>& paragraphs) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (const std::string& p : paragraphs)
    xml += "<w:p><w:r><w:t xml:space=\"preserve\">" + XmlEscaped(p) + "</w:t></w:r></w:p>";
  return xml + "</w:body></w:document>";
}

// A ".docx" of paragraphs, with a title and an author.
inline std::string DocxOf(const std::string& title, const std::string& author,
                          const std::vector<std::string>& paragraphs) {
  return ZipOf({{"[Content_Types].xml", "<Types/>"},
                {"word/document.xml", WordDocumentXml(paragraphs)},
                {"docProps/core.xml", CorePropertiesXml(title, author)}});
}

// A ".xlsx" whose first sheet holds `strings` (shared strings, one per row) and a number.
inline std::string XlsxOf(const std::string& title, const std::string& author,
                          const std::vector<std::string>& strings) {
  std::string shared = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  std::string sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  for (size_t i = 0; i < strings.size(); ++i) {
    shared += "<si><t>" + XmlEscaped(strings[i]) + "</t></si>";
    sheet += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) + "\" t=\"s\"><v>" +
             std::to_string(i) + "</v></c><c r=\"B" + std::to_string(i + 1) + "\"><v>" +
             std::to_string(4711 + i) + "</v></c></row>";
  }
  return ZipOf({{"[Content_Types].xml", "<Types/>"},
                {"xl/workbook.xml", "<workbook/>"},
                {"xl/sharedStrings.xml", shared + "</sst>"},
                {"xl/worksheets/sheet1.xml", sheet + "</sheetData></worksheet>"},
                {"docProps/core.xml", CorePropertiesXml(title, author)}});
}

// A ".pptx" of one slide per text, slides numbered so that 10 sorts after 2.
inline std::string PptxOf(const std::string& title, const std::string& author,
                          const std::vector<std::string>& slides) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"[Content_Types].xml", "<Types/>"},
      {"ppt/presentation.xml", "<p:presentation xmlns:p=\"p\"/>"},
      {"docProps/core.xml", CorePropertiesXml(title, author)}};
  for (size_t i = slides.size(); i-- > 0;)
    files.push_back({"ppt/slides/slide" + std::to_string(i + 1) + ".xml",
                     "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>" +
                         XmlEscaped(slides[i]) + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>"});
  return ZipOf(files);
}

// An OpenDocument file of `mimeType` ("application/vnd.oasis.opendocument.text", …) whose
// body is `bodyXml` (inside office:body), with a title and an author in meta.xml.
inline std::string OpenDocumentOf(const std::string& mimeType, const std::string& title,
                                  const std::string& author, const std::string& bodyXml) {
  const std::string ns =
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
      "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
  return ZipOf({{"mimetype", mimeType},
                {"content.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + ns +
                                    "><office:automatic-styles><style>not text</style></office:automatic-styles>"
                                    "<office:body>" + bodyXml + "</office:body></office:document-content>"},
                {"meta.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta " + ns +
                                 "><office:meta><dc:title>" + XmlEscaped(title) +
                                 "</dc:title><meta:initial-creator>" + XmlEscaped(author) +
                                 "</meta:initial-creator><meta:keyword>odfkeyword</meta:keyword>"
                                 "<meta:creation-date>2020-02-03T04:05:06</meta:creation-date>"
                                 "</office:meta></office:document-meta>"}});
}

// A ".docx" an office suite opens: DocxOf's parts with the content types and the package
// relationship that point at the document.
inline std::string OfficeSuiteDocxOf(const std::vector<std::string>& paragraphs) {
  return ZipOf({{"[Content_Types].xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                 "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                 "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                 "</Types>"},
                {"_rels/.rels",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"word/document.xml\"/></Relationships>"},
                {"word/document.xml", WordDocumentXml(paragraphs)}});
}

// An ".odt" an office suite opens: the type, the manifest and the paragraphs.
inline std::string OfficeSuiteOdtOf(const std::vector<std::string>& paragraphs) {
  std::string body;
  for (const std::string& p : paragraphs) body += "<text:p>" + XmlEscaped(p) + "</text:p>";
  return ZipOf({{"mimetype", "application/vnd.oasis.opendocument.text"},
                {"META-INF/manifest.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
                 "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
                 "<manifest:file-entry manifest:full-path=\"/\" "
                 "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/><manifest:file-entry "
                 "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>"},
                {"content.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\"><office:body>"
                 "<office:text>" + body + "</office:text></office:body></office:document-content>"}},
               false);
}

namespace oledetail {
inline void Put16At(std::string& b, size_t at, uint32_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char((v >> 8) & 0xFF);
}
inline void Put32At(std::string& b, size_t at, uint32_t v) {
  Put16At(b, at, v & 0xFFFF);
  Put16At(b, at + 2, v >> 16);
}
// A compound file of streams, each padded to 4096 bytes so that all live in ordinary
// sectors (no mini stream): one FAT sector, one directory sector, then the streams.
inline std::string CompoundFileOf(const std::vector<std::pair<std::u16string, std::string>>& streams) {
  const size_t kSector = 512;
  std::string body;
  std::vector<uint32_t> fat(128, 0xFFFFFFFF), starts, sizes;
  fat[0] = 0xFFFFFFFD;  // the FAT's own sector
  fat[1] = 0xFFFFFFFE;  // the directory
  uint32_t next = 2;
  for (const auto& [name, data] : streams) {
    std::string padded = data;
    if (padded.size() < 4096) padded.resize(4096, '\0');
    const uint32_t count = uint32_t((padded.size() + kSector - 1) / kSector);
    starts.push_back(next);
    sizes.push_back(uint32_t(padded.size()));
    for (uint32_t i = 0; i < count; ++i) fat[next + i] = i + 1 < count ? next + i + 1 : 0xFFFFFFFE;
    padded.resize(count * kSector, '\0');
    body += padded;
    next += count;
  }
  std::string fatSector(kSector, '\0');
  for (size_t i = 0; i < 128; ++i) Put32At(fatSector, 4 * i, fat[i]);
  std::string directory(kSector, '\0');
  auto entry = [&](size_t index, const std::u16string& name, uint8_t type, uint32_t right, uint32_t child,
                   uint32_t start, uint32_t size) {
    const size_t at = index * 128;
    for (size_t i = 0; i < name.size(); ++i) Put16At(directory, at + 2 * i, name[i]);
    Put16At(directory, at + 64, uint32_t(name.size() * 2 + 2));
    directory[at + 66] = char(type);
    directory[at + 67] = 1;  // black
    Put32At(directory, at + 68, 0xFFFFFFFF);
    Put32At(directory, at + 72, right);
    Put32At(directory, at + 76, child);
    Put32At(directory, at + 116, start);
    Put32At(directory, at + 120, size);
  };
  entry(0, u"Root Entry", 5, 0xFFFFFFFF, streams.empty() ? 0xFFFFFFFF : 1, 0xFFFFFFFE, 0);
  for (size_t i = 0; i < streams.size(); ++i)
    entry(i + 1, streams[i].first, 2, i + 1 < streams.size() ? uint32_t(i + 2) : 0xFFFFFFFF, 0xFFFFFFFF,
          starts[i], sizes[i]);
  std::string header(512, '\0');
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  Put16At(header, 24, 0x3E), Put16At(header, 26, 3), Put16At(header, 28, 0xFFFE);
  Put16At(header, 30, 9), Put16At(header, 32, 6);
  Put32At(header, 44, 1), Put32At(header, 48, 1), Put32At(header, 56, 4096);
  Put32At(header, 60, 0xFFFFFFFE), Put32At(header, 68, 0xFFFFFFFE);
  for (size_t i = 0; i < 109; ++i) Put32At(header, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
  return header + fatSector + directory + body;
}
// The "\005SummaryInformation" stream of a compound file: one section with the title (2),
// the author (4) and the code page (Windows-1252 texts).
inline std::string SummaryInformationOf(const std::string& title, const std::string& author) {
  std::string values;
  std::vector<std::pair<uint32_t, uint32_t>> offsets;
  const uint32_t base = 8 + 8 * 3;
  for (const auto& [id, value] : {std::pair<uint32_t, std::string>{2, title}, {4, author}}) {
    offsets.push_back({id, base + uint32_t(values.size())});
    std::string v(8, '\0');
    Put32At(v, 0, 30);
    Put32At(v, 4, uint32_t(value.size() + 1));
    v += value;
    v += '\0';
    v.resize((v.size() + 3) / 4 * 4, '\0');
    values += v;
  }
  offsets.push_back({1, base + uint32_t(values.size())});
  std::string codePage(8, '\0');
  Put32At(codePage, 0, 2), Put16At(codePage, 4, 1252);
  values += codePage;
  std::string section(8, '\0');
  Put32At(section, 0, uint32_t(8 + 8 * offsets.size() + values.size()));
  Put32At(section, 4, uint32_t(offsets.size()));
  for (const auto& [id, offset] : offsets) {
    std::string pair(8, '\0');
    Put32At(pair, 0, id), Put32At(pair, 4, offset);
    section += pair;
  }
  section += values;
  std::string summary(48, '\0');
  Put16At(summary, 0, 0xFFFE), Put32At(summary, 4, 0x00020006), Put32At(summary, 24, 1);
  summary.replace(28, 16, "\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16);
  Put32At(summary, 44, 48);
  summary += section;
  return summary;
}
}  // namespace oledetail

// A Word 97 document (".doc") of `text` (Windows-1252, paragraphs ended by "\r") with a
// title and an author in its summary information: the file information block, one piece
// of 8-bit text, the piece table and an empty style sheet in the "1Table" stream.
inline std::string WordDocOf(const std::string& text, const std::string& title, const std::string& author) {
  using oledetail::Put16At;
  using oledetail::Put32At;
  const uint32_t textAt = 0x800;
  std::string word(textAt, '\0');
  Put16At(word, 0, 0xA5EC), Put16At(word, 2, 0x00C1);
  Put16At(word, 0x0A, 0x0200);  // the table stream is "1Table"
  Put32At(word, 0x18, textAt), Put32At(word, 0x1C, textAt + uint32_t(text.size()));
  Put32At(word, 0x4C, uint32_t(text.size()));
  std::string pieces(12, '\0');
  Put32At(pieces, 0, 0), Put32At(pieces, 4, uint32_t(text.size()));
  Put16At(pieces, 8, 0);
  std::string descriptor(8, '\0');
  Put32At(descriptor, 2, (textAt * 2) | 0x40000000);  // 8-bit text at textAt
  pieces = pieces.substr(0, 8) + descriptor;
  std::string table(5, '\0');
  table[0] = 2;
  Put32At(table, 1, uint32_t(pieces.size()));
  table += pieces;
  Put32At(word, 0x1A2, 0), Put32At(word, 0x1A6, uint32_t(table.size()));
  // An empty style sheet (its header alone): antiword reads past a missing one.
  std::string styles(20, '\0');
  Put16At(styles, 0, 18), Put16At(styles, 4, 10);
  Put32At(word, 0xA2, uint32_t(table.size())), Put32At(word, 0xA6, uint32_t(styles.size()));
  table += styles;
  word += text;

  return oledetail::CompoundFileOf({{u"WordDocument", word},
                                    {u"1Table", table},
                                    {u"\u0005SummaryInformation", oledetail::SummaryInformationOf(title, author)}});
}

namespace biffdetail {
// UTF-8 text (the fixtures' own words: the Basic Multilingual Plane) → UTF-16LE bytes.
inline std::string Utf16LE(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    uint32_t code = length == 1 ? c : length == 2 ? c & 0x1F : c & 0x0F;
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    out += char(code & 0xFF);
    out += char(code >> 8);
    i += length;
  }
  return out;
}
// One record: its type, its length and its data.
inline std::string Record(uint32_t type, const std::string& data) {
  std::string out(4, '\0');
  oledetail::Put16At(out, 0, type), oledetail::Put16At(out, 2, uint32_t(data.size()));
  return out + data;
}
inline std::string Bytes(std::initializer_list<uint32_t> words16) {
  std::string out(2 * words16.size(), '\0');
  size_t at = 0;
  for (uint32_t w : words16) oledetail::Put16At(out, at, w), at += 2;
  return out;
}
// A BIFF8 beginning of a substream: 0x0005 the workbook globals, 0x0010 a worksheet.
inline std::string Bof(uint32_t kind) {
  return Record(0x0809, Bytes({0x0600, kind, 0x0DBB, 0x07CC, 0x0041, 0x0000, 0x0006, 0x0000}));
}
}  // namespace biffdetail

// An Excel 97-2003 workbook (".xls", BIFF8) whose one sheet holds `strings` (shared strings,
// one per row, UTF-8 given) and a number beside each, with a title and an author in its
// summary information.
inline std::string XlsOf(const std::string& title, const std::string& author,
                         const std::vector<std::string>& strings) {
  using namespace biffdetail;
  std::string sst(8, '\0');
  oledetail::Put32At(sst, 0, uint32_t(strings.size())), oledetail::Put32At(sst, 4, uint32_t(strings.size()));
  std::string cells;
  for (size_t i = 0; i < strings.size(); ++i) {
    const std::string utf16 = Utf16LE(strings[i]);
    sst += Bytes({uint32_t(utf16.size() / 2)}) + '\x01' + utf16;  // uncompressed UTF-16
    std::string label = Bytes({uint32_t(i), 0, 15, 0, 0});
    oledetail::Put32At(label, 6, uint32_t(i));
    cells += Record(0x00FD, label);  // LABELSST
    std::string number = Bytes({uint32_t(i), 1, 15});
    const double value = double(4711 + i);
    number.append(reinterpret_cast<const char*>(&value), sizeof value);
    cells += Record(0x0203, number);  // NUMBER
  }
  const std::string sheetName = "Sheet1";
  std::string sheet = Bof(0x0010);
  std::string dimensions(14, '\0');
  oledetail::Put32At(dimensions, 4, uint32_t(strings.size())), oledetail::Put16At(dimensions, 10, 2);
  sheet += Record(0x0200, dimensions) + cells + Record(0x000A, "");
  // Globals: the code page (UTF-16), the extended formats every cell may name, the sheet's
  // name and place, the shared strings.
  std::string globals = Bof(0x0005) + Record(0x0042, Bytes({1200}));
  for (int i = 0; i < 16; ++i)  // 15 style formats, then the cells' one
    globals += Record(0x00E0, Bytes({0, 0, i < 15 ? 0xFFF5u : 0x0001u, 0x20, 0, 0, 0, 0, 0, 0x20C0}));
  std::string bound = std::string(4, '\0') + Bytes({0}) + char(sheetName.size()) + '\0' + sheetName;
  const uint32_t sheetAt = uint32_t(globals.size() + 4 + bound.size() + 4 + sst.size() + 4);
  oledetail::Put32At(bound, 0, sheetAt);
  globals += Record(0x0085, bound) + Record(0x00FC, sst) + Record(0x000A, "");
  return oledetail::CompoundFileOf({{u"Workbook", globals + sheet},
                                    {u"\u0005SummaryInformation", oledetail::SummaryInformationOf(title, author)}});
}

namespace pptdetail {
// One record: version and instance, type, length, data.
inline std::string Record(uint32_t versionInstance, uint32_t type, const std::string& data) {
  std::string out(8, '\0');
  oledetail::Put16At(out, 0, versionInstance), oledetail::Put16At(out, 2, type);
  oledetail::Put32At(out, 4, uint32_t(data.size()));
  return out + data;
}
}  // namespace pptdetail

// A PowerPoint 97-2003 presentation (".ppt") of one slide per text (UTF-8 given): the
// document container with the slide list and its text atoms, with a title and an author in
// its summary information.
inline std::string PptOf(const std::string& title, const std::string& author,
                         const std::vector<std::string>& slides) {
  using pptdetail::Record;
  std::string list;
  for (size_t i = 0; i < slides.size(); ++i) {
    std::string persist(20, '\0');
    oledetail::Put32At(persist, 0, uint32_t(i + 2)), oledetail::Put32At(persist, 8, 1);
    oledetail::Put32At(persist, 12, uint32_t(256 + i));
    std::string header(4, '\0');
    oledetail::Put32At(header, 0, 1);  // body text
    list += Record(0x0000, 0x03F3, persist) + Record(0x0000, 0x0F9F, header) +
            Record(0x0000, 0x0FA0, biffdetail::Utf16LE(slides[i]));
  }
  const std::string document = Record(0x000F, 0x03E8, Record(0x000F, 0x0FF0, list)) + Record(0x0000, 0x03EA, "");
  return oledetail::CompoundFileOf({{u"PowerPoint Document", document},
                                    {u"\u0005SummaryInformation", oledetail::SummaryInformationOf(title, author)}});
}

// A JPEG of 8 x 8 grey pixels without metadata (made for these tests); exiv2 adds EXIF,
// IPTC and XMP to a copy.
inline std::string TinyJpeg() {
  return std::string(
      "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xdb\x00\x43"
      "\x00\x10\x0b\x0c\x0e\x0c\x0a\x10\x0e\x0d\x0e\x12\x11\x10\x13\x18\x28\x1a\x18\x16\x16\x18\x31\x23"
      "\x25\x1d\x28\x3a\x33\x3d\x3c\x39\x33\x38\x37\x40\x48\x5c\x4e\x40\x44\x57\x45\x37\x38\x50\x6d\x51"
      "\x57\x5f\x62\x67\x68\x67\x3e\x4d\x71\x79\x70\x64\x78\x5c\x65\x67\x63\xff\xc0\x00\x0b\x08\x00\x08"
      "\x00\x08\x01\x01\x11\x00\xff\xc4\x00\x14\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x01\xff\xc4\x00\x14\x10\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\x1f\xff\xd9",
      159);
}

// An MPEG-1 layer III stream of `frames` silent frames (128 kbit/s, 44.1 kHz), with no tag;
// TagLib writes the ID3v2 tag.
inline std::string SilentMp3(int frames = 40) {
  std::string frame(417, '\0');
  frame[0] = char(0xFF), frame[1] = char(0xFB), frame[2] = char(0x90), frame[3] = char(0x00);
  std::string out;
  for (int i = 0; i < frames; ++i) out += frame;
  return out;
}

}  // namespace testsupport
