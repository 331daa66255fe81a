#include "gleaners/UniformTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(UniformTypesTest, ExtensionsGiveIdentifierAndItemType) {
  struct Case {
    const char16_t* extension;
    const char* uti;
    QVItemType itemType;
  };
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
      {u"json", "public.json", kQVItemTypeXML},
      {u"log", "com.apple.log", kQVItemTypeLog},
      {u"tgz", "org.gnu.gnu-zip-tar-archive", kQVItemTypeArchive},
      {u"olk15message", "com.microsoft.outlook15.message", kQVItemTypeMail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uti);
    EXPECT_EQ(GetUTIForAttributes(c.extension, 0, 0, false), c.uti);
    EXPECT_EQ(ItemTypeForExtension(c.extension), c.itemType);
  }
}

TEST(UniformTypesTest, FoldersTextTypeAndUnknownKinds) {
  EXPECT_EQ(GetUTIForAttributes(u"", 0, 0, true), "public.folder");
  EXPECT_EQ(GetUTIForAttributes(u"pdf", 0, 0, true), "public.folder");
  EXPECT_EQ(GetUTIForAttributes(u"app", 0, 0, true), "com.apple.application-bundle");
  EXPECT_EQ(GetUTIForAttributes(u"", 0x54455854, 0, false), "public.plain-text");
  EXPECT_EQ(ItemTypeForExtension(u"xyz"), kQVItemTypeOther);
  EXPECT_EQ(ItemTypeForExtension(u""), kQVItemTypeOther);

  std::string unknown = GetUTIForAttributes(u"xyz", 0, 0, false);
  EXPECT_EQ(unknown.rfind("dyn.", 0), 0u);
  EXPECT_EQ(unknown, GetUTIForAttributes(u"xyz", 0, 0, false));  // stable
  EXPECT_NE(unknown, GetUTIForAttributes(u"xyw", 0, 0, false));
  EXPECT_NE(unknown, GetUTIForAttributes(u"xyz", 0x54455854, 0, false));
  EXPECT_TRUE(IsPackageExtension(u"app"));
  EXPECT_FALSE(IsPackageExtension(u"txt"));
}

TEST(UniformTypesTest, Conformance) {
  struct Case {
    const char* uti;
    const char* parent;
    bool conforms;
  };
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
