/*
 * Checks how property list values become Spotlight attribute text. A table of cases calls
 * ExtractCFTypeWithKeyHeader on an output that may already hold text and compares the whole
 * result, so separators and the untouched beginning are both covered. Separate tests then cover
 * null values, the form ExtractCFType writes without a key, and the string conversion, which
 * replaces its output where the other two calls append.
 */
#include <gtest/gtest.h>

#include "MDImporterUtil.h"

namespace {

using PL = CPropertyList;

struct ItemCase {
  const char* name;
  std::u16string before;
  std::u16string key;
  PL value;
  std::u16string after;
};

// Found by gtest through argument-dependent lookup, so it must stay in the namespace of ItemCase;
// a failing case is then shown by its name.
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class SpotlightItemTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(SpotlightItemTest, AppendsTheItemForm) {
  const ItemCase& c = GetParam();
  std::u16string out = c.before;
  bool found = false;
  MDImporterUtil::ExtractCFTypeWithKeyHeader(c.key, &c.value, out, found);
  EXPECT_EQ(out, c.after);
  // The flag must turn true exactly when text was added: an empty string still writes "‖k＝" and
  // counts, an empty array writes nothing and does not.
  EXPECT_EQ(found, out != c.before);
}

PL Strings(std::initializer_list<const char*> texts) {
  PL::Array array;
  for (const char* t : texts) array.push_back(PL::String(t));
  return PL::MakeArray(array);
}

// Nested arrays are flattened, and dictionaries and data add nothing, not even a separator. With
// an empty key the header is dropped and the value joins the previous item: "x＝1" and "s" give
// "x＝1⦚s".
INSTANTIATE_TEST_SUITE_P(
    Values, SpotlightItemTest,
    ::testing::Values(
        ItemCase{"array", u"", u"kMDItemAuthors", Strings({"Ann", "Bob"}), u"kMDItemAuthors＝Ann⦚Bob"},
        ItemCase{"second item", u"kMDItemAuthors＝Ann⦚Bob", u"kMDItemVersion", PL::Integer(3),
                 u"kMDItemAuthors＝Ann⦚Bob‖kMDItemVersion＝3"},
        ItemCase{"real", u"", u"k", PL::Real(0.1), u"k＝0.1"},
        ItemCase{"large real", u"", u"k", PL::Real(1e20), u"k＝1e+20"},
        ItemCase{"negative", u"", u"k", PL::Integer(-5), u"k＝-5"},
        ItemCase{"true", u"", u"k", PL::Bool(true), u"k＝1"},
        ItemCase{"false", u"", u"k", PL::Bool(false), u"k＝0"},
        // 1.5 s after 2000-01-01 00:00:00 UTC, as stored: whole seconds.
        ItemCase{"date", u"", u"kMDItemContentCreationDate", PL::MakeDate({946684801}),
                 u"kMDItemContentCreationDate＝2000-01-01 00:00"},
        ItemCase{"empty string", u"x＝1", u"k", PL::String(""), u"x＝1‖k＝"},
        ItemCase{"empty array", u"x＝1", u"k", PL::MakeArray(), u"x＝1"},
        ItemCase{"dictionary", u"x＝1", u"k", PL::MakeDictionary({{"a", PL::String("b")}}), u"x＝1"},
        ItemCase{"data", u"", u"k", PL::MakeData("ab", 2), u""},
        ItemCase{"nested", u"", u"k", PL::MakeArray({Strings({"Ann", "Bob"}), PL::String("Cy")}), u"k＝Ann⦚Bob⦚Cy"},
        ItemCase{"dictionary first", u"", u"k",
                 PL::MakeArray({PL::MakeDictionary(), PL::String("Cy")}), u"k＝Cy"},
        ItemCase{"separators kept", u"", u"k", PL::String("a‖b＝c⦚d"), u"k＝a‖b＝c⦚d"},
        ItemCase{"nul becomes space", u"", u"k", PL::String(std::string("a\0b", 3)), u"k＝a b"},
        ItemCase{"empty key", u"x＝1", u"", PL::String("s"), u"x＝1⦚s"}),
    [](const ::testing::TestParamInfo<ItemCase>& info) {
      std::string name = info.param.name;
      // gtest accepts only letters, digits and underscores here, so "second item" becomes
      // "second_item". Names that differ only in other characters would collide, and gtest
      // requires them to be unique.
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(SpotlightTextTest, NullValueWritesNothing) {
  std::u16string out = u"x＝1";
  bool found = false;
  MDImporterUtil::ExtractCFTypeWithKeyHeader(u"k", nullptr, out, found);
  MDImporterUtil::ExtractCFType(nullptr, out, found);
  EXPECT_EQ(out, u"x＝1");
  EXPECT_FALSE(found);
}

TEST(SpotlightTextTest, ValueLists) {
  struct Case {
    std::u16string before;
    PL value;
    std::u16string after;
  };
  // Only strings count in this form: the 3 between "a" and "b" leaves no gap, and an empty string
  // adds no second separator.
  const Case cases[] = {
      {u"", Strings({"Ann", "", "Bob"}), u"Ann‖ↂ‖Bob"},
      {u"Cy", Strings({"Ann", "", "Bob"}), u"Cy‖ↂ‖Ann‖ↂ‖Bob"},
      {u"", PL::MakeArray({Strings({"a"}), PL::Integer(3), PL::String("b")}), u"a‖ↂ‖b"},
      {u"", PL::Integer(4), u""},
      {u"", PL::MakeDate({0}), u""},
      {u"", PL::String(std::string("a\0b", 3)), u"a b"},
  };
  for (const Case& c : cases) {
    std::u16string out = c.before;
    bool found = false;
    MDImporterUtil::ExtractCFType(&c.value, out, found);
    EXPECT_EQ(out, c.after);
  }
}

TEST(SpotlightTextTest, StringConversionReplacesOutput) {
  std::u16string out = u"old";
  // The explicit length 3 keeps the NUL inside the string; without it the text would end after
  // "n".
  PL text = PL::String(std::string("n\0w", 3));
  MDImporterUtil::CFStringToUtf16string(&text, out);
  EXPECT_EQ(out, u"n w");
  PL number = PL::Integer(1);
  MDImporterUtil::CFStringToUtf16string(&number, out);
  // Neither the number nor null may touch the output, so one check after both calls is enough.
  MDImporterUtil::CFStringToUtf16string(nullptr, out);
  EXPECT_EQ(out, u"n w");
}

}  // namespace
