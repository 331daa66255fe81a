/*
 * Pins down how an extension, two numeric attributes and a folder flag become a uniform type
 * identifier, and how an extension alone becomes an item type. Lookups go through a built-in table
 * first, then the shared MIME database for extensions the table does not list, and end in a "dyn."
 * identifier when neither knows the kind. Callers must lower-case an extension beforehand, because
 * the lookups themselves are case-sensitive. Most tests loop over a local case table and name the
 * failing row through SCOPED_TRACE.
 */
#include "gleaners/UniformTypes.h"

#include "gleaners/SharedMimeTypes.h"

#include "toolbelt/UTF16Helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UniformTypesTest, ExtensionsGiveIdentifierAndItemType) {
  struct Case {
    const char16_t* extension;
    const char* uti;
    QVItemType itemType;
  };
  // Both result columns are needed because several identifiers share one item type: txt and json
  // both give kQVItemTypePlainText, and eml and olk15message both give kQVItemTypeMail.
  const Case cases[] = {
      {u"pdf", "com.adobe.pdf", kQVItemTypePDF},
      {u"html", "public.html", kQVItemTypeHTML},
      {u"docx", "org.openxmlformats.wordprocessingml.document", kQVItemTypeWordProcessing},
      {u"csv", "public.comma-separated-values-text", kQVItemTypeSpreadsheet},
      {u"pptx", "org.openxmlformats.presentationml.presentation", kQVItemTypePresentation},
      {u"txt", "public.plain-text", kQVItemTypePlainText},
      {u"cpp", "public.c-plus-plus-source", kQVItemTypeSourceCode},
      {u"eml", "com.apple.mail.eml", kQVItemTypeMail},
      {u"vcf", "public.vcard", kQVItemTypeContact},
      {u"ics", "com.apple.ical.ics", kQVItemTypeCalendar},
      {u"jpeg", "public.jpeg", kQVItemTypeImage},
      {u"mov", "com.apple.quicktime-movie", kQVItemTypeMovie},
      {u"mp3", "public.mp3", kQVItemTypeAudio},
      {u"odg", "org.oasis-open.opendocument.graphics", kQVItemTypeDrawing},
      {u"json", "public.json", kQVItemTypePlainText},
      {u"log", "com.apple.log", kQVItemTypeLog},
      {u"tgz", "org.gnu.gnu-zip-tar-archive", kQVItemTypeArchive},
      {u"olk15message", "com.microsoft.outlook15.message", kQVItemTypeMail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uti);
    // Zero attributes and a false folder flag leave the extension as the sole evidence for the
    // kind.
    EXPECT_EQ(GetUTIForAttributes(c.extension, 0, 0, false), c.uti);
    EXPECT_EQ(ItemTypeForExtension(c.extension), c.itemType);
  }
}

// Only the exact lower-case extension is known: near misses, other cases and units that share
// an ASCII letter's low byte are unknown, and lowering first finds the known kind again.
TEST(UniformTypesTest, LookupIsExactAndLoweringFindsKinds) {
  struct Case {
    // An owning string with its own length, since one case carries an embedded NUL that a plain
    // pointer would end at, turning it into the known "pdf".
    std::u16string extension;
    const char* knownAs;  // the lower-case extension it stands for, or null when unknown
  };
  // U+0170 has the low byte 0x70, ASCII "p", and U+0164 has 0x64, "d", so a comparison cut to
  // eight bits would take both for "pdf". U+FF50 is the full-width "p", which must not be folded
  // to the ASCII letter.
  const Case cases[] = {
      {u"pdf", "pdf"},       {u"PDF", "pdf"},      {u"Pdf", "pdf"},   {u"pd", nullptr},
      {u"pdff", nullptr},    {u"pf", nullptr},      {u"HtMl", "html"}, {u"htm", "htm"},
      {u"JPEG", "jpeg"},     {u"Tgz", "tgz"},      {u"OLK15Message", "olk15message"},
      {u"\u0170df", nullptr}, {u"p\u0164f", nullptr}, {u"pdf\u0307", nullptr},
      {u"\u00e9ml", nullptr}, {std::u16string(u"pdf\0", 4), nullptr}, {u"\uff50df", nullptr},
      {u"pdf ", nullptr},   {u".pdf", nullptr},
  };
  for (const Case& c : cases) {
    // Traces the row index, as the extensions hold NUL and non-ASCII units; the subtraction works
    // because c is a reference into the array.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    std::u16string lower = ToLowerCopy(c.extension);
    if (c.knownAs) {
      // Widens byte by byte, which is correct only while knownAs stays ASCII.
      std::u16string known(c.knownAs, c.knownAs + std::char_traits<char>::length(c.knownAs));
      EXPECT_EQ(GetUTIForAttributes(lower, 0, 0, false), GetUTIForAttributes(known, 0, 0, false));
      EXPECT_EQ(ItemTypeForExtension(lower), ItemTypeForExtension(known));
      // Without this check, two unknown extensions would pass the comparisons above by both giving
      // kQVItemTypeOther.
      EXPECT_NE(ItemTypeForExtension(lower), kQVItemTypeOther);
      // Rows already in lower case, such as "pdf" and "htm", skip this; "PDF" must be unknown
      // until it is lowered.
      if (lower != c.extension) {
        EXPECT_EQ(ItemTypeForExtension(c.extension), kQVItemTypeOther);
      }
    } else {
      EXPECT_EQ(ItemTypeForExtension(lower), kQVItemTypeOther);
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the identifier begins with "dyn.".
      EXPECT_EQ(GetUTIForAttributes(lower, 0, 0, false).rfind("dyn.", 0), 0u);
      EXPECT_FALSE(IsPackageExtension(lower));
    }
  }
  EXPECT_TRUE(IsPackageExtension(ToLowerCopy(u"APP")));
  EXPECT_EQ(GetUTIForAttributes(ToLowerCopy(u"App"), 0, 0, true), "com.apple.application-bundle");
}

TEST(UniformTypesTest, FoldersTextTypeAndUnknownKinds) {
  EXPECT_EQ(GetUTIForAttributes(u"", 0, 0, true), "public.folder");
  // The folder flag outranks an ordinary extension, while a package extension such as "app" still
  // selects its bundle type.
  EXPECT_EQ(GetUTIForAttributes(u"pdf", 0, 0, true), "public.folder");
  EXPECT_EQ(GetUTIForAttributes(u"app", 0, 0, true), "com.apple.application-bundle");
  // With no extension, the second argument alone can decide the kind.
  EXPECT_EQ(GetUTIForAttributes(u"", 0x54455854, 0, false), "public.plain-text");
  EXPECT_EQ(ItemTypeForExtension(u"xyz"), kQVItemTypeOther);
  EXPECT_EQ(ItemTypeForExtension(u""), kQVItemTypeOther);

  std::string unknown = GetUTIForAttributes(u"xyz", 0, 0, false);
  EXPECT_EQ(unknown.rfind("dyn.", 0), 0u);
  EXPECT_EQ(unknown, GetUTIForAttributes(u"xyz", 0, 0, false));  // stable
  EXPECT_NE(unknown, GetUTIForAttributes(u"xyw", 0, 0, false));
  // A "dyn." identifier depends on the second argument as well as the extension, so unknown kinds
  // differing in either stay distinct.
  EXPECT_NE(unknown, GetUTIForAttributes(u"xyz", 0x54455854, 0, false));
  EXPECT_TRUE(IsPackageExtension(u"app"));
  EXPECT_FALSE(IsPackageExtension(u"txt"));
}

// Extensions the table does not list get their kind from the shared MIME database: text
// formats an identifier that conforms to plain text (or XML), other formats stay "dyn.".
TEST(UniformTypesTest, SharedMimeDatabaseNamesTheTextKinds) {
  struct Case {
    const char16_t* extension;
    const char* uti;  // null: a "dyn." identifier
    const char* conformsTo;
  };
  const Case cases[] = {
      {u"rst", "public.restructured-text", "public.plain-text"},
      {u"yaml", "public.yaml", "public.plain-text"},
      {u"yml", "public.yaml", "public.plain-text"},
      {u"svg", "public.svg-image", "public.xml"},
      {u"js", "com.netscape.javascript-source", "public.source-code"},
      {u"go", "public.plain-text", "public.text"},
      {u"rdf", "public.xml", "public.text"},
      {u"so", nullptr, nullptr},
      {u"qzx", nullptr, nullptr},
      {u"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Constructing std::string from a null pointer is undefined, hence the substitute name for
    // rows without an identifier.
    SCOPED_TRACE(std::string(c.uti ? c.uti : "dyn"));
    const std::string uti = GetUTIForAttributes(c.extension, 0, 0, false);
    if (!c.uti) {
      EXPECT_EQ(uti.rfind("dyn.", 0), 0u) << uti;
      // Leaves before conformsTo is used, which is null in these rows.
      continue;
    }
    EXPECT_EQ(uti, c.uti);
    EXPECT_TRUE(UTIConformsTo(uti, c.conformsTo));
  }
  EXPECT_EQ(SharedMimeTypes::ForExtension(u"rst").contentType, "text/x-rst");
  EXPECT_TRUE(SharedMimeTypes::ForExtension(u"svg").xml);
  EXPECT_TRUE(SharedMimeTypes::ForExtension(u"qzx").contentType.empty());
  // A separator or NUL inside the extension gives an empty content type, even where the text
  // before the NUL is a known extension.
  EXPECT_TRUE(SharedMimeTypes::ForExtension(std::u16string(u"a/b")).contentType.empty());
  EXPECT_TRUE(SharedMimeTypes::ForExtension(std::u16string(u"txt\0", 4)).contentType.empty());
  // The table still decides what it lists.
  EXPECT_EQ(GetUTIForAttributes(u"mbox", 0, 0, false), "public.mbox");
}

TEST(UniformTypesTest, Conformance) {
  struct Case {
    const char* uti;
    const char* parent;
    bool conforms;
  };
  // Conformance is not mere family likeness: HTML conforms to public.text but not to
  // public.plain-text, and a folder does not conform to public.data.
  const Case cases[] = {
      {"public.c-source", "public.plain-text", true},
      {"public.python-script", "public.plain-text", true},
      {"public.plain-text", "public.text", true},
      {"public.comma-separated-values-text", "public.plain-text", true},
      {"public.html", "public.plain-text", false},
      {"public.html", "public.text", true},
      {"com.adobe.pdf", "public.data", true},
      {"com.adobe.pdf", "public.plain-text", false},
      {"public.folder", "public.data", false},
      {"dyn.abc", "public.plain-text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.uti) + " / " + c.parent);
    EXPECT_EQ(UTIConformsTo(c.uti, c.parent), c.conforms);
  }
}

}  // namespace
