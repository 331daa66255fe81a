/*
 * Checks the attributes that MetadataLayer reads from the file system and the type trees that
 * UTIConformanceTree builds. The first test makes a file with known name, size and times and
 * compares the dictionary entry by entry; the second needs no file.
 */
#include "gleaners/MetadataLayer.h"

#include <utime.h>

#include <gtest/gtest.h>

#include "gleaners/FileSpecCachedInfo.h"
#include "gleaners/UniformTypes.h"
#include "testsupport/TempFolder.h"

namespace {

using PL = CPropertyList;

TEST(MetadataLayerTest, FileSystemAttributes) {
  testsupport::TempFolder folder;
  std::string path = folder.WriteFile(".main.c", "int main;\n");
  // The fields are access time, then modification time. They differ so that the date check below
  // fails if the wrong one is used.
  struct utimbuf times = {1000000000, 1300000000};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  FileSpecCachedInfo info{CFileSpec(path)};
  BasicExtractor::MetaType mt;  // no identifier: the layer finds it from the extension
  PL::Dictionary attributes;
  // An entry set beforehand must survive, as the layer adds to the caller's dictionary.
  attributes["kMDItemTitle"] = PL::String("kept");
  MetadataLayer::GetFileSystemAttributes(info, mt, attributes);

  EXPECT_TRUE(attributes["kMDItemTitle"] == PL::String("kept"));
  EXPECT_TRUE(attributes["kMDItemFSName"] == PL::String(".main.c"));
  // "int main;" is 9 bytes and the newline makes 10.
  EXPECT_TRUE(attributes["kMDItemFSSize"] == PL::Integer(10));
  EXPECT_TRUE(attributes["kMDItemContentType"] == PL::String("public.c-source"));
  EXPECT_TRUE(attributes["kMDItemContentTypeTree"] ==
              PL::MakeArray({PL::String("public.c-source"), PL::String("public.source-code"),
                             PL::String("public.plain-text"), PL::String("public.text"),
                             PL::String("public.data"), PL::String("public.item")}));
  EXPECT_TRUE(attributes["kMDItemContentModificationDate"] == PL::MakeDate({1300000000}));
  // The name starts with a dot, which makes the file invisible.
  EXPECT_TRUE(attributes["kMDItemFSInvisible"] == PL::Bool(true));
  EXPECT_TRUE(attributes["kMDItemFSLabel"] == PL::Integer(0));
}

TEST(MetadataLayerTest, ConformanceTrees) {
  // A tree starts with the type itself and climbs to the most general one. An identifier with no
  // known parents gives just itself.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"com.adobe.pdf", {"com.adobe.pdf", "public.data", "public.item"}},
      {"public.folder", {"public.folder", "public.directory", "public.item"}},
      {"dyn.abc", {"dyn.abc"}},
  };
  for (const auto& [uti, tree] : cases) EXPECT_EQ(UTIConformanceTree(uti), tree) << uti;
}

}  // namespace
