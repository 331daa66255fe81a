/*
 * Checks the XML helper functions and the XMLNode holder on small trees, built by hand or parsed
 * from literals. Values go in through an adder or setter and come out through a getter, often
 * passing through SaveXMLText and LoadXMLText between, so that both the tree and its written text
 * are pinned down. Tables of cases drive the getters, the dates and the repair of damaged text.
 * Loading and repair report refusal by a null tree, which the Tree holder accepts.
 */
#include "quorvalopen/XMLHelper.h"

#include <gtest/gtest.h>

#include <functional>

#include "quorvalopen/XMLNode.h"

namespace {

// Frees a tree at the end of a test.
struct Tree {
  mxml_node_t* node;
  explicit Tree(mxml_node_t* n) : node(n) {}
  ~Tree() {
    if (node) mxmlDelete(node);
  }
  operator mxml_node_t*() const { return node; }
};

// Siblings include text nodes, such as the line breaks and tabs between elements of a parsed
// document, so the loop filters by type. Repeated names are kept, in document order: a root
// holding A, B, A, C gives exactly those four.
std::vector<std::string> ChildNames(mxml_node_t* node) {
  std::vector<std::string> names;
  for (mxml_node_t* c = XMLHelper::GetElement(node, nullptr); c; c = mxmlGetNextSibling(c))
    if (mxmlGetType(c) == MXML_ELEMENT) names.push_back(mxmlGetElement(c));
  return names;
}

// One case per getter type: the child text it reads, whether that text is a value of the
// type, and a reader that reports (found, value as text).
struct GetterCase {
  const char* type;
  const char* text;
  bool valid;
  const char* expected;  // the value read, as text, when valid
  std::function<std::pair<bool, std::string>(mxml_node_t*, const char*)> read;
};

// Wraps a getter so that its result can be compared as text. The value starts as the sentinel, and
// the returned flag is true either when the getter reports success or when it reports failure but
// changed the value, which turns a broken promise into a failed expectation.
template <typename T>
std::function<std::pair<bool, std::string>(mxml_node_t*, const char*)> Reader(
    bool (*get)(mxml_node_t*, const char*, T&), T sentinel) {
  return [get, sentinel](mxml_node_t* node, const char* name) {
    T value = sentinel;
    bool found = get(node, name, value);
    // For "3000000000" read as int32_t the getter must return false and leave the 7 in place; a
    // clamped 2147483647 would come back from here as true with "TOUCHED".
    if (!found && !(value == sentinel)) return std::make_pair(true, std::string("TOUCHED"));
    // Bool and numbers go through std::to_string, so true becomes "1" and 2.5 becomes "2.500000".
    // UTF-16 is narrowed unit by unit, which is right only for ASCII, so string16 cases have to
    // stay within it.
    if constexpr (std::is_same_v<T, std::string>) return std::make_pair(found, value);
    else if constexpr (std::is_same_v<T, std::u16string>)
      return std::make_pair(found, std::string(value.begin(), value.end()));
    else return std::make_pair(found, std::to_string(value));
  };
}

bool GetString8(mxml_node_t* n, const char* name, std::string& v) {
  return XMLHelper::GetString(n, name, v);
}
bool GetString16(mxml_node_t* n, const char* name, std::u16string& v) {
  return XMLHelper::GetString(n, name, v);
}
bool GetDate(mxml_node_t* n, const char* name, int64_t& v) {
  return XMLHelper::GetDateTime(n, name, v);
}
bool GetDouble(mxml_node_t* n, const char* name, double& v) {
  return XMLHelper::GetFloat(n, name, v);
}

class TypedGetter : public ::testing::TestWithParam<GetterCase> {};

// Builds a root with a single Value child and asks the getter three ways: by a name that is not
// there, by the child's name, and from the child itself with a null name. The last two must agree.
TEST_P(TypedGetter, WritesOnlyWhenChildHoldsAValue) {
  const GetterCase& c = GetParam();
  Tree root(XMLHelper::AddElement(nullptr, "Root"));
  XMLHelper::AddString(root, "Value", c.text);

  auto missing = c.read(root, "Missing");
  EXPECT_FALSE(missing.first) << "missing child must leave the value untouched";

  auto present = c.read(root, "Value");
  EXPECT_EQ(present.first, c.valid);
  if (c.valid) {
    EXPECT_EQ(present.second, c.expected);
  }

  // A null name reads the element's own text.
  auto own = c.read(XMLHelper::GetElement(root, "Value"), nullptr);
  EXPECT_EQ(own.first, c.valid);
  if (c.valid) {
    EXPECT_EQ(own.second, c.expected);
  }
}

// No valid case expects its own sentinel, so a getter that returned true without writing would be
// caught. The date is day 18081 after the epoch plus 47100 seconds (13:05), giving 1562245500.
INSTANTIATE_TEST_SUITE_P(
    Types, TypedGetter,
    ::testing::Values(
        GetterCase{"bool", "true", true, "1", Reader<bool>(XMLHelper::GetBool, false)},
        GetterCase{"boolBad", "maybe", false, "", Reader<bool>(XMLHelper::GetBool, false)},
        GetterCase{"int", "-42", true, "-42", Reader<int32_t>(XMLHelper::GetInt, 7)},
        GetterCase{"intOverflow", "3000000000", false, "", Reader<int32_t>(XMLHelper::GetInt, 7)},
        GetterCase{"intBad", "12x", false, "", Reader<int32_t>(XMLHelper::GetInt, 7)},
        GetterCase{"uint", "4000000000", true, "4000000000",
                   Reader<uint32_t>(XMLHelper::GetUInt, 7u)},
        GetterCase{"uintNegative", "-1", false, "", Reader<uint32_t>(XMLHelper::GetUInt, 7u)},
        GetterCase{"int64", "-9000000000", true, "-9000000000",
                   Reader<int64_t>(XMLHelper::GetInt64, int64_t(7))},
        GetterCase{"float", "2.5", true, "2.500000", Reader<double>(GetDouble, 7.0)},
        GetterCase{"string", " a b ", true, " a b ", Reader<std::string>(GetString8, "keep")},
        GetterCase{"emptyString", "", true, "", Reader<std::string>(GetString8, "keep")},
        GetterCase{"string16", "abc", true, "abc", Reader<std::u16string>(GetString16, u"keep")},
        GetterCase{"date", "2019-07-04T13:05:00Z", true, "1562245500",
                   Reader<int64_t>(GetDate, int64_t(7))},
        GetterCase{"dateBad", "yesterday", false, "", Reader<int64_t>(GetDate, int64_t(7))}),
    [](const auto& info) { return std::string(info.param.type); });

TEST(XMLHelper, AddersRoundTripThroughText) {
  Tree root(XMLHelper::AddElement(nullptr, "R"));
  // Mixes characters of one to four UTF-8 bytes; the emoji is a surrogate pair in UTF-16, so its
  // two units must be joined on writing and split again on reading.
  const std::u16string text16 = u"caf\u00e9 \U0001F600 \u2016\u2182\u2016 \uFF1D \u299A end";
  XMLHelper::AddBool(root, "B", true);
  XMLHelper::AddInt(root, "I", -5);
  XMLHelper::AddUInt(root, "U", 4294967295u);
  XMLHelper::AddInt64(root, "L", INT64_MIN);
  XMLHelper::AddFloat(root, "F", 0.1);
  XMLHelper::AddString(root, "S", "<&>\"' and \x01 control");
  XMLHelper::AddString(root, "W", text16);
  XMLHelper::AddDateTime(root, "D", 1562245500);

  Tree back(XMLHelper::LoadXMLText(XMLHelper::SaveXMLText(root, true)));
  ASSERT_NE(back.node, nullptr);
  bool b = false;
  int32_t i = 0;
  uint32_t u = 0;
  int64_t l = 0, d = 0;
  double f = 0;
  std::string s;
  std::u16string w;
  EXPECT_TRUE(XMLHelper::GetBool(back, "B", b) && b);
  EXPECT_TRUE(XMLHelper::GetInt(back, "I", i) && i == -5);
  EXPECT_TRUE(XMLHelper::GetUInt(back, "U", u) && u == 4294967295u);
  EXPECT_TRUE(XMLHelper::GetInt64(back, "L", l) && l == INT64_MIN);
  // Compared without a tolerance: 0.1 has no exact binary form, so the written text must carry
  // enough digits to give back the same double.
  EXPECT_TRUE(XMLHelper::GetFloat(back, "F", f) && f == 0.1);
  EXPECT_TRUE(XMLHelper::GetString(back, "S", s));
  EXPECT_EQ(s, "<&>\"' and   control");  // the control character cannot travel in XML
  EXPECT_TRUE(XMLHelper::GetString(back, "W", w));
  EXPECT_TRUE(w == text16);
  EXPECT_TRUE(XMLHelper::GetDateTime(back, "D", d) && d == 1562245500);
}

// 2000 is a leap year as a multiple of 400, while 2100 is not, so the second after 4107542399
// falls on 1 March. The value -1 needs a division that rounds down: truncation would put it on day
// 0 instead of 31 December 1969.
TEST(XMLHelper, UTCDatesAreWrittenInTheirCalendarForm) {
  // Leap days, century rules and the ends of the four-digit years, where the writer
  // changes method.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},          {951782400, "2000-02-29T00:00:00Z"},
      {951868799, "2000-02-29T23:59:59Z"},  {4107542399, "2100-02-28T23:59:59Z"},
      {4107542400, "2100-03-01T00:00:00Z"}, {1766361599, "2025-12-21T23:59:59Z"},
      {253402300799, "9999-12-31T23:59:59Z"}, {-1, "1969-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, text] : cases) {
    Tree root(XMLHelper::AddElement(nullptr, "R"));
    XMLHelper::AddDateTime(root, "D", seconds);
    std::string written;
    // The stored text is checked on its own before it is read as a date, since a writer and a
    // reader sharing the same mistake would still round-trip.
    EXPECT_TRUE(XMLHelper::GetString(root, "D", written));
    EXPECT_EQ(written, text) << seconds;
    int64_t read = 0;
    EXPECT_TRUE(XMLHelper::GetDateTime(root, "D", read) && read == seconds) << text;
  }
}

// Offsets are subtracted: 01:00 at +01:00 is midnight UTC. 30 February 2000 lands one day after
// the 29th, 951782400 + 86400 = 951868800, and second 60 at the end of 2024 gives the first second
// of 2025. A form without a zone counts as UTC, and a bare number is taken as seconds since the
// epoch.
TEST(XMLHelper, DatesReadAsTheCalendarHasThem) {
  // The written form and the others the reader takes; a day past the month's end rolls over.
  const std::pair<const char*, int64_t> cases[] = {
      {"2000-02-29T00:00:00Z", 951782400},      {" 2000-02-29T00:00:00Z ", 951782400},
      {"2000-02-29 00:00", 951782400},          {"2000-02-29T01:00:00+01:00", 951782400},
      {"2000-02-30T00:00:00Z", 951868800},      {"1900-03-01T00:00:00Z", -2203891200},
      {"2024-12-31T23:59:60Z", 1735689600},     {"0001-01-01T00:00:00Z", -62135596800},
      {"1700000000", 1700000000},
  };
  for (const auto& [text, seconds] : cases) {
    Tree root(XMLHelper::AddElement(nullptr, "R"));
    XMLHelper::AddString(root, "D", std::string(text));
    int64_t read = 0;
    EXPECT_TRUE(XMLHelper::GetDateTime(root, "D", read)) << text;
    EXPECT_EQ(read, seconds) << text;
  }
  // Rolling over does not extend to the month or the hour: 13 and 24 are refused, as are a letter
  // among the digits and an unknown zone letter.
  for (const char* bad : {"2000-13-01T00:00:00Z", "2000-02-29T24:00:00Z", "2000-02-2xT00:00:00Z",
                          "2000-02-29T00:00:00Q"}) {
    Tree root(XMLHelper::AddElement(nullptr, "R"));
    XMLHelper::AddString(root, "D", std::string(bad));
    int64_t read = 0;
    EXPECT_FALSE(XMLHelper::GetDateTime(root, "D", read)) << bad;
  }
}

// Zero, false and empty text count as nothing to write: the adder returns null and the tree stays
// unchanged.
TEST(XMLHelper, ConditionalAddersLeaveOutNothingValues) {
  Tree root(XMLHelper::AddElement(nullptr, "R"));
  EXPECT_EQ(XMLHelper::AddConditionalInt(root, "I0", 0), nullptr);
  EXPECT_EQ(XMLHelper::AddConditionalInt64(root, "L0", 0), nullptr);
  EXPECT_EQ(XMLHelper::AddConditionalBool(root, "B0", false), nullptr);
  EXPECT_EQ(XMLHelper::AddConditionalString(root, "S0", std::string()), nullptr);
  EXPECT_EQ(XMLHelper::AddConditionalString(root, "T0", std::u16string()), nullptr);
  EXPECT_EQ(XMLHelper::AddConditionalDateTime(root, "D0", 0), nullptr);
  EXPECT_TRUE(ChildNames(root).empty());
  XMLHelper::AddConditionalInt(root, "I", 3);
  XMLHelper::AddConditionalString(root, "S", std::u16string(u"x"));
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"I", "S"}));
  int32_t value = 0;
  EXPECT_TRUE(XMLHelper::GetInt(root, "I", value));
  EXPECT_EQ(value, 3);
  // An absent child leaves the caller's initial value alone, so a reader that starts from 0 gets
  // back what the writer left out.
  value = 0;
  EXPECT_FALSE(XMLHelper::GetInt(root, "I0", value));
  EXPECT_EQ(value, 0);
}

TEST(XMLHelper, SettersReplaceOrAdd) {
  Tree root(XMLHelper::AddElement(nullptr, "R"));
  XMLHelper::AddInt(root, "N", 1);
  XMLHelper::SetInt(root, "N", 2);
  XMLHelper::SetString(root, "S", std::string("new"));
  XMLHelper::SetBool(root, "B", true);
  EXPECT_EQ(XMLHelper::SaveXMLText(root, false),
            "<R><N>2</N><S>new</S><B>true</B></R>\n");
}

TEST(XMLHelper, TreeNavigationAndEditing) {
  Tree root(XMLHelper::LoadXMLText(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R>\n\t<A>1</A>\n\t<B/>\n\t<A>2</A>\n"
      "\t<C> </C>\n</R>\n"));
  ASSERT_NE(root.node, nullptr);
  EXPECT_STREQ(mxmlGetElement(root), "R");

  mxml_node_t* first = XMLHelper::GetElement(root, "A");
  mxml_node_t* second = XMLHelper::GetNextTwinElement(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(XMLHelper::GetOwnText(second), "2");
  EXPECT_EQ(XMLHelper::GetNextTwinElement(second), nullptr);

  Tree copy(XMLHelper::DuplicateTree(root, nullptr));
  XMLHelper::CleanupWhiteSpace(copy);
  // The layout between elements is gone, but the single space in C stays because it is that
  // element's own text.
  EXPECT_EQ(XMLHelper::SaveXMLText(copy, false), "<R><A>1</A><B /><A>2</A><C> </C></R>\n");

  // Removes the first match only: the second A survives in the list below. A name that is not
  // found gives false.
  EXPECT_TRUE(XMLHelper::Delete(copy, "A"));
  EXPECT_FALSE(XMLHelper::Delete(copy, "Z"));
  EXPECT_EQ(ChildNames(copy), (std::vector<std::string>{"B", "A", "C"}));
  // The original is untouched by edits of its copy.
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"A", "B", "A", "C"}));
}

TEST(XMLHelper, PrettyTextReadsBackEqual) {
  Tree root(XMLHelper::AddElement(nullptr, "R"));
  mxml_node_t* list = XMLHelper::AddElement(root, "List");
  XMLHelper::AddString(list, "Item", "  spaced  ");
  XMLHelper::AddElement(list, "Empty");
  std::string pretty = XMLHelper::SaveXMLText(root, true);
  // Indentation goes only between elements. Item holds text, so its tags stay on one line; any
  // added space would become part of its value.
  EXPECT_EQ(pretty, "<R>\n\t<List>\n\t\t<Item>  spaced  </Item>\n\t\t<Empty />\n\t</List>\n</R>\n");
  Tree back(XMLHelper::LoadXMLText(pretty));
  ASSERT_NE(back.node, nullptr);
  XMLHelper::CleanupWhiteSpace(back);
  EXPECT_EQ(XMLHelper::SaveXMLText(back, false), XMLHelper::SaveXMLText(root, false));
}

TEST(XMLHelper, LoadTakesWellFormedSpellings) {
  const char* good[] = {"<R>x</R >", "\xEF\xBB\xBF<R/>", "  \n<R a='1' b=\"2\"/>",
                        "<R><!-- c --><![CDATA[<x>]]></R><!-- after -->",
                        "<R>\xC2\x85 next line</R>", "<!DOCTYPE R><R/>"};
  for (const char* text : good) {
    mxml_node_t* root = XMLHelper::LoadXMLText(text);
    EXPECT_NE(root, nullptr) << text;
    if (root) {
      EXPECT_STREQ(mxmlGetElement(root), "R");
      mxmlDelete(root);
    }
  }
}

TEST(XMLHelper, LoadRefusesIncompleteOrBrokenText) {
  const char* bad[] = {"", "hello", "<R>", "<R><A>1</A>", "<R></S>", "<R>a & b</R>",
                       "<R/><S/>", "<R>\x01</R>", "<R a=1/>"};
  for (const char* text : bad) {
    mxml_node_t* root = XMLHelper::LoadXMLText(text);
    EXPECT_EQ(root, nullptr) << text;
    if (root) mxmlDelete(root);
  }
}

struct RepairCase {
  const char* name;
  const char* text;
  const char* root;
  const char* expected;  // compact text of the result, or null for none
};

class Repair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(Repair, KeepsWhatCameBeforeTheDamage) {
  const RepairCase& c = GetParam();
  Tree root(XMLHelper::RepairAndExtractRoot(c.text, c.root));
  if (!c.expected) {
    EXPECT_EQ(root.node, nullptr);
    return;
  }
  ASSERT_NE(root.node, nullptr);
  EXPECT_EQ(XMLHelper::SaveXMLText(root, false), std::string(c.expected) + "\n");
}

// A leaf cut in the middle is dropped, since its text may be incomplete: in cutInLeaf the second
// Loc with "y" goes, while the finished first one stays and the open parents are closed. Smaller
// damage is mended in place: a stray ampersand is escaped, an unmatched closing tag ignored, a
// control character turned into a space. A different root gives null, even if intact.
INSTANTIATE_TEST_SUITE_P(
    Texts, Repair,
    ::testing::Values(
        RepairCase{"intact", "<?xml version=\"1.0\"?>\n<Config><A>1</A></Config>\n", "Config",
                   "<Config><A>1</A></Config>"},
        RepairCase{"cutInLeaf", "<Config>\n<A>1</A>\n<Locations><Loc>x</Loc><Loc>y", "Config",
                   "<Config>\n<A>1</A>\n<Locations><Loc>x</Loc></Locations></Config>"},
        RepairCase{"cutInTag", "<Config><A>1</A><B>2</B><C attr=\"", "Config",
                   "<Config><A>1</A><B>2</B></Config>"},
        RepairCase{"cutAfterRoot", "<Config>", "Config", "<Config />"},
        RepairCase{"strayAmpersand", "<Config><A>fish & chips</A></Config>", "Config",
                   "<Config><A>fish &amp; chips</A></Config>"},
        RepairCase{"mismatchedClose", "<Config><A>1</B></A><C>3</C></Config>", "Config",
                   "<Config><A>1</A><C>3</C></Config>"},
        RepairCase{"controlCharacter", "<Config><A>a\x02z</A></Config>", "Config",
                   "<Config><A>a z</A></Config>"},
        RepairCase{"otherRoot", "<Other><A>1</A></Other>", "Config", nullptr},
        RepairCase{"otherRootCut", "<Other><A>1</A>", "Config", nullptr},
        RepairCase{"noXML", "just words", "Config", nullptr},
        RepairCase{"empty", "", "Config", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XMLNode, OwnsAnIndependentCopy) {
  Tree source(XMLHelper::AddElement(nullptr, "R"));
  XMLHelper::AddInt(source, "N", 1);
  // Must copy the tree: source is still freed by its Tree, and the change to N below must not
  // reach held.
  XMLNode held(source);
  XMLNode copy = held;
  XMLHelper::SetInt(source, "N", 2);
  int32_t n = 0;
  EXPECT_TRUE(XMLHelper::GetInt(held.Get(), "N", n));
  EXPECT_EQ(n, 1);
  XMLNode moved = std::move(copy);
  EXPECT_FALSE(copy);
  ASSERT_TRUE(moved);
  // Release hands over ownership, so the tree has to be deleted by hand and moved is left empty.
  mxml_node_t* released = moved.Release();
  EXPECT_FALSE(moved);
  mxmlDelete(released);
}

}  // namespace
