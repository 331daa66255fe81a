/*
 * Extracts text and metadata from office documents stored as zip packages. The extension alone
 * decides whether a file is taken and as which kind, but extraction chooses the format by the main
 * part found inside, so a ".docx" that holds content.xml is read as OpenDocument. Text is
 * collected part by part under the element rules of that format, and then the metadata part is
 * read. The caller's fields are filled only at the end, so a missing main part or an abort leaves
 * them as they were.
 */
#include "gleaners/CorvaneExtractor.h"

#include <algorithm>
#include <cstdlib>

#include "DocumentFields.h"
#include "XMLPartText.h"
#include "ZipPackage.h"
#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"

namespace {

const char* const sText[] = {"docx", "docm", "dotx", "dotm", "odt", "ott", nullptr};
const char* const sSheets[] = {"xlsx", "xlsm", "xltx", "xltm", "ods", "ots", nullptr};
const char* const sSlides[] = {"pptx", "pptm", "ppsx", "ppsm", "potx", "potm", "odp", "otp", nullptr};
const char* const sDrawings[] = {"odg", "otg", nullptr};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The number in "ppt/slides/slide12.xml", for the order of slides and sheets.
long NumberIn(const std::string& name) {
  // The name must contain a dot, which NumberedParts ensures by its ".xml" test. Digits are taken
  // backwards from that dot: "slide12.xml" gives 12, and a name without digits there gives 0.
  size_t end = name.rfind('.');
  size_t start = end;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  return start < end ? std::strtol(name.c_str() + start, nullptr, 10) : 0;
}

// The parts whose names start with `prefix` and end with ".xml", in number order.
std::vector<std::string> NumberedParts(const ZipPackage& zip, const char* prefix) {
  std::vector<std::string> parts;
  // A further slash after the prefix means a deeper folder and rules the part out;
  // "slide1.xml.rels" fails the test of the ending.
  for (const std::string& name : zip.Names())
    if (StartsWith(name, prefix) && name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0 &&
        name.find('/', std::char_traits<char>::length(prefix)) == std::string::npos)
      parts.push_back(name);
  // Plain text order would put slide10 before slide2. Equal numbers fall back to the name, so the
  // order stays definite.
  std::sort(parts.begin(), parts.end(), [](const std::string& a, const std::string& b) {
    const long na = NumberIn(a), nb = NumberIn(b);
    return na != nb ? na < nb : a < b;
  });
  return parts;
}

// The lists of a Rules value are told apart by position alone, here and in the functions below, so
// an unused one must stay as empty braces.
const XMLPartText::Rules& WordRules() {
  static const XMLPartText::Rules sRules{{"w:t"}, {"w:p"}, {"w:tc"}, {"w:tab"}, {"w:br", "w:cr"}, {}};
  return sRules;
}
const XMLPartText::Rules& SlideRules() {
  static const XMLPartText::Rules sRules{{"a:t"}, {"a:p"}, {}, {}, {"a:br"}, {}};
  return sRules;
}
const XMLPartText::Rules& SharedStringRules() {
  static const XMLPartText::Rules sRules{{"t"}, {"si"}, {}, {}, {}, {}};
  return sRules;
}
const XMLPartText::Rules& SheetRules() {
  XMLPartText::Rules rules{{"t", "v"}, {"row"}, {"c"}, {}, {}, {}};
  // The flag has to be set before the copy, because the static is initialised once and is const
  // from then on.
  rules.sheetCells = true;
  static const XMLPartText::Rules sRules = rules;
  return sRules;
}
const XMLPartText::Rules& OpenDocumentRules() {
  static const XMLPartText::Rules sRules{
      {"office:body"},
      {"text:p", "text:h", "table:table-row", "draw:page"},
      {"table:table-cell"},
      {"text:tab"},
      {"text:line-break"},
      {"text:s"}};
  return sRules;
}

struct Metadata {
  std::u16string title, people, keywords, other;
  long date = 0;
};

// docProps/core.xml (Office Open XML) or meta.xml (OpenDocument).
void ReadMetadata(ZipPackage& zip, bool openDocument, Metadata& meta) {
  std::string xml;
  // A package without this part is still extracted, just with no metadata.
  if (!zip.Read(openDocument ? "meta.xml" : "docProps/core.xml", xml)) return;
  using XMLPartText::ValuesOf;
  meta.title = ValuesOf(xml, "dc:title");
  static const char* const sODFPeople[] = {"meta:initial-creator", "dc:creator"};
  static const char* const sOOXMLPeople[] = {"dc:creator", "cp:lastModifiedBy"};
  for (const char* name : openDocument ? sODFPeople : sOOXMLPeople) {
    const std::u16string names = ValuesOf(xml, name);
    // The second name is left out when the text already contains it: creator "A" and last editor
    // "B" give two values, "A" in both roles gives one.
    if (!names.empty() && meta.people.find(names) == std::u16string::npos)
      DocumentFields::AppendValue(meta.people, names);
  }
  meta.keywords = ValuesOf(xml, openDocument ? "meta:keyword" : "cp:keywords");
  DocumentFields::AppendValue(meta.other, ValuesOf(xml, "dc:subject"));
  DocumentFields::AppendValue(meta.other, ValuesOf(xml, "dc:description"));
  static const char* const sODFDates[] = {"meta:creation-date", "dc:date"};
  static const char* const sOOXMLDates[] = {"dcterms:created", "dcterms:modified"};
  for (const char* name : openDocument ? sODFDates : sOOXMLDates) {
    // The creation date comes first in both lists; the later date counts only when the first is
    // absent or ParseDate returned 0 for it.
    if (meta.date) break;
    meta.date = DocumentFields::ParseDate(CUTFConverter::ToUTF8(ValuesOf(xml, name, 1)));
  }
}

// Appends the text of one part by its rules; false when the part is missing.
bool AppendPart(ZipPackage& zip, const std::string& name, const XMLPartText::Rules& rules,
                std::u16string& content) {
  std::string xml;
  if (!zip.Read(name, xml)) return false;
  // Each part starts on a new line, so the last word of one does not run into the first word of
  // the next.
  DocumentFields::EndLine(content);
  XMLPartText::Collect(xml, rules, content, name);
  return true;
}

}  // namespace

CorvaneExtractor::CorvaneExtractor() : BasicExtractor("Corvane") {}

bool CorvaneExtractor::CanExtract(FileSpecCachedInfo&, const MetaType& metaType, QVItemType& itemType,
                                  CFile*) {
  return TakesExtension(metaType, sText, kQVItemTypeWordProcessing, itemType) ||
         TakesExtension(metaType, sSheets, kQVItemTypeSpreadsheet, itemType) ||
         TakesExtension(metaType, sSlides, kQVItemTypePresentation, itemType) ||
         TakesExtension(metaType, sDrawings, kQVItemTypeDrawing, itemType);
}

bool CorvaneExtractor::ExtractDocument(FileSpecCachedInfo& file, const MetaType&,
                                       std::u16string& content, std::u16string& title,
                                       std::u16string& people, std::u16string& keywords,
                                       std::u16string& otherMetadata,
                                       std::u16string& spotlightAttributes, std::u16string&,
                                       long& date, std::u16string&, bool&, std::string&) {
  // Cleared for each document, so an abort of an earlier one does not end this one. The package
  // gets the address of the flag and can see it change while it reads.
  mAborted = false;
  ZipPackage zip(file.GetFullPath8bit(), &mAborted);
  std::u16string text;
  bool found = false;
  const bool openDocument = zip.Has("content.xml");
  if (openDocument) {
    found = AppendPart(zip, "content.xml", OpenDocumentRules(), text);
  } else if (zip.Has("word/document.xml")) {
    // Only the main part decides success. Headers, footers, notes and comments are optional, so
    // the results of their AppendPart calls are ignored.
    found = AppendPart(zip, "word/document.xml", WordRules(), text);
    for (const char* prefix : {"word/header", "word/footer"})
      for (const std::string& part : NumberedParts(zip, prefix)) AppendPart(zip, part, WordRules(), text);
    for (const char* part : {"word/footnotes.xml", "word/endnotes.xml", "word/comments.xml"})
      AppendPart(zip, part, WordRules(), text);
  } else if (zip.Has("xl/workbook.xml")) {
    // The workbook part alone makes this a success, so a workbook without shared strings or
    // readable sheets yields empty text rather than a refusal. Presentations are treated the same
    // way below.
    found = true;
    AppendPart(zip, "xl/sharedStrings.xml", SharedStringRules(), text);
    for (const std::string& part : NumberedParts(zip, "xl/worksheets/sheet"))
      AppendPart(zip, part, SheetRules(), text);
  } else if (zip.Has("ppt/presentation.xml")) {
    found = true;
    // The prefix is the outer loop, so the text of all slides comes before that of the notes;
    // notes do not follow their own slide.
    for (const char* prefix : {"ppt/slides/slide", "ppt/notesSlides/notesSlide"})
      for (const std::string& part : NumberedParts(zip, prefix)) AppendPart(zip, part, SlideRules(), text);
  }
  // An abort may have left `text` half collected, so it is dropped here, and again after the
  // metadata is read.
  if (!found || mAborted) return false;

  Metadata meta;
  ReadMetadata(zip, openDocument, meta);
  if (mAborted) return false;
  // The result is ignored on purpose of the bound: text beyond kMaxContentUnits is cut, and the
  // document still counts as extracted.
  DocumentFields::AppendContent(content, text);
  DocumentFields::AppendValue(title, meta.title);
  DocumentFields::AppendValue(people, meta.people);
  DocumentFields::AppendValue(keywords, meta.keywords);
  DocumentFields::AppendValue(otherMetadata, meta.other);
  // Zero stands for no usable date and must not overwrite what the caller passed in.
  if (meta.date) date = meta.date;
  DocumentFields::AppendAttribute(u"kMDItemTitle", meta.title, spotlightAttributes);
  DocumentFields::AppendAttribute(u"kMDItemAuthors", meta.people, spotlightAttributes);
  return true;
}
