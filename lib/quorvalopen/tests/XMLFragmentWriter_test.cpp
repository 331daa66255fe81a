// The compact writer against Mini-XML's own, and the fragment writer against the adders:
// both must give the same bytes, since clients read the replies either way.
#include "quorvalopen/XMLFragmentWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>

#include "quorvalopen/XMLHelper.h"

namespace {

// Owns a tree for the length of a scope, so that a failed ASSERT, which returns from the test at
// once, still frees it. A null node is allowed and reaches the ASSERT that follows.
struct Tree {
  mxml_node_t* node;
  explicit Tree(mxml_node_t* n) : node(n) {}
  ~Tree() {
    if (node) mxmlDelete(node);
  }
};

// What Mini-XML writes, but for the one spelling kept apart on purpose: a carriage return
// of a value as the reference "&#13;" (a raw one would reach an XML reader as a line feed).
std::string MiniXMLText(mxml_node_t* node) {
  // A margin of 0 turns wrapping off. Mini-XML would otherwise break long lines, and its text
  // could not match the compact writer's byte for byte.
  mxmlSetWrapMargin(0);
  char* text = mxmlSaveAllocString(node, MXML_NO_CALLBACK);
  std::string result;
  // A null result is read as empty text, so the comparison fails instead of the test crashing.
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\r') result += "&#13;";
    else result += *p;
  }
  // The string comes from Mini-XML's allocation with malloc, so the caller frees it.
  std::free(text);
  return result;
}

// Every byte value but 0, which would end the text early where it is passed as a C string. The
// bytes from 128 up follow one another in plain order, so the result is not valid UTF-8.
std::string AllBytes() {
  std::string s;
  for (int c = 1; c < 256; ++c) s += char(c);
  return s;
}

// Trees built by hand and read from text, each written by both writers.
TEST(XMLCompactWriter, SpellsTreesAsMiniXMLDoes) {
  // Each builder returns a fresh tree that the loop below owns. The first three stay within what
  // the compact writer spells itself; the last two hold nodes it refuses, so SaveXMLText has to
  // come to the same text another way.
  std::vector<std::function<mxml_node_t*()>> builders = {
      [] { return mxmlNewElement(MXML_NO_PARENT, "Empty"); },
      [] {
        mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "Root");
        mxml_node_t* a = mxmlNewElement(root, "A");
        mxmlElementSetAttr(a, "k", "v&<>\"'x\xc3\xa9");
        // An attribute without a value is written as its bare name, with no equals sign.
        mxmlElementSetAttr(a, "flag", nullptr);
        mxmlNewOpaque(mxmlNewElement(root, "All"), AllBytes().c_str());
        // An opaque node with empty text is still a child, unlike an empty raw node, so the
        // element keeps separate start and end tags.
        mxmlNewOpaque(mxmlNewElement(root, "Blank"), "");
        mxml_node_t* mixed = mxmlNewElement(root, "Mixed");
        // Text before and after a child element: the blanks and the line feed must survive, and no
        // white space may be added between the nodes.
        mxmlNewOpaque(mixed, " lead ");
        mxmlNewElement(mixed, "In");
        mxmlNewOpaque(mixed, "tail\n");
        mxml_node_t* deep = root;
        // Each D goes inside the one before, 40 levels down. E is then added to the root again,
        // which shows that the writer closes all the levels before it goes on.
        for (int i = 0; i < 40; ++i) deep = mxmlNewElement(deep, "D");
        mxmlElementSetAttr(mxmlNewElement(root, "E"), "z", "1");
        return root;
      },
      [] {
        // A parsed tree holds decoded text, so "&amp;" must be escaped again on the way out, and
        // the single-quoted b='2' comes back in double quotes.
        return XMLHelper::LoadXMLText(
            "<QuorvalQuery><Search><Tag>7</Tag><Query><String>a &amp; b &lt;c&gt; "
            "\"q\"</String><Empty/></Query></Search><x a=\"1\" b='2'>t</x></QuorvalQuery>");
      },
      [] {  // markup goes to Mini-XML: same text all the same
        mxml_node_t* document = XMLHelper::NewXML("1.0");
        mxml_node_t* root = mxmlNewElement(document, "Root");
        mxmlNewElement(root, "!-- note --");
        return document;
      },
      [] {  // so do text and number nodes
        mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "Numbers");
        mxmlNewInteger(root, -42);
        mxmlNewReal(root, 3.25);
        mxmlNewText(root, 1, "word");
        return root;
      },
  };
  for (size_t i = 0; i < builders.size(); ++i) {
    Tree tree(builders[i]());
    ASSERT_NE(tree.node, nullptr) << i;
    EXPECT_EQ(XMLHelper::SaveXMLText(tree.node, false), MiniXMLText(tree.node)) << i;
  }
}

TEST(XMLCompactWriter, RawNodesAreWrittenInPlaceAndCopied) {
  Tree root(mxmlNewElement(MXML_NO_PARENT, "R"));
  XMLHelper::AddInt(root.node, "Before", 1);
  // Added between Before and After, since the place of the node among its siblings decides where
  // its text is written.
  mxml_node_t* raw = XMLHelper::AddRawXML(root.node);
  ASSERT_NE(XMLHelper::RawXMLText(raw), nullptr);
  *XMLHelper::RawXMLText(raw) += "<Doc><ID>3</ID></Doc>";
  XMLHelper::AddInt(root.node, "After", 2);
  // An ordinary element has no raw text, so the answer is null.
  EXPECT_EQ(XMLHelper::RawXMLText(root.node), nullptr);
  const std::string text = XMLHelper::SaveXMLText(root.node, false);
  EXPECT_EQ(text, "<R><Before>1</Before><Doc><ID>3</ID></Doc><After>2</After></R>\n");
  // The copy has no parent and is freed by its own Tree. It must carry the raw text too, or Doc
  // would be lacking from the second output.
  Tree copy(XMLHelper::DuplicateTree(root.node, nullptr));
  EXPECT_EQ(XMLHelper::SaveXMLText(copy.node, false), text);
  Tree parsed(XMLHelper::LoadXMLText(text));
  ASSERT_NE(parsed.node, nullptr);
  int32_t id = 0;
  EXPECT_TRUE(XMLHelper::GetInt(XMLHelper::GetElement(parsed.node, "Doc"), "ID", id));
  EXPECT_EQ(id, 3);
  // Where Mini-XML writes the tree (a declaration; pretty text), the raw text's elements.
  Tree document(XMLHelper::NewXML("1.0"));
  // The copy hangs under the document node, which frees it; a Tree of its own would delete it
  // twice.
  XMLHelper::DuplicateTree(root.node, document.node);
  EXPECT_EQ(XMLHelper::SaveXMLText(document.node, false),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + text);
  // The tabs show that the fragment was laid out as elements: Doc sits one level deep and ID two.
  // Copied as raw text it would have stayed on one line.
  EXPECT_NE(XMLHelper::SaveXMLText(root.node, true).find("\t<Doc>\n\t\t<ID>3</ID>"),
            std::string::npos);
  // An empty raw node writes nothing.
  Tree bare(mxmlNewElement(MXML_NO_PARENT, "B"));
  XMLHelper::AddRawXML(bare.node);
  XMLHelper::AddInt(bare.node, "X", 1);
  EXPECT_EQ(XMLHelper::SaveXMLText(bare.node, false), "<B><X>1</X></B>\n");
}

// One value, written by an adder into a tree and by the fragment writer into a raw node.
struct ValueCase {
  const char* label;
  std::function<void(mxml_node_t*)> add;
  std::function<void(XMLFragmentWriter&)> write;
};

// Builds pairs of closures that write the same value under the same name. The closures run after
// this function has returned, so they capture their values by copy.
std::vector<ValueCase> ValueCases() {
  std::vector<ValueCase> cases;
  // Adds two cases for each value: one passes a std::string to the adder and a length to the
  // writer, the other a C string to both, so that both overloads are compared.
  auto text = [&](const char* label, std::string value, bool clean) {
    cases.push_back({label,
                     [=](mxml_node_t* p) { XMLHelper::AddString(p, "S", value, clean); },
                     [=](XMLFragmentWriter& w) { w.String("S", value.c_str(), value.size(), clean); }});
    cases.push_back({label,
                     [=](mxml_node_t* p) { XMLHelper::AddString(p, "S", value.c_str(), clean); },
                     [=](XMLFragmentWriter& w) { w.String("S", value.c_str(), clean); }});
  };
  text("plain", "/Users/someone/Documents/report 2024.txt", true);
  text("entities", "a & b < c > d \"e\" 'f'", true);
  text("empty", "", true);
  // The literal is split after \x07 because a hex escape takes in all hex digits that follow, and
  // the d and e of "del" would become part of it.
  text("controls", std::string("tab\tnl\ncr\rbell\x07" "del\x7F"), true);
  text("del kept", "del\x7F" "kept", false);
  text("all bytes", AllBytes(), true);
  // Damaged sequences with one valid character among them: both sides must replace the same bytes
  // and keep the valid one.
  text("bad utf-8", "\xC3\x28 \xE2\x82 \xF0\x9F\x98\x80 \xED\xA0\x80 \xEF\xBF\xBE \xC0\xAF", true);
  auto text16 = [&](const char* label, std::u16string value) {
    cases.push_back({label, [=](mxml_node_t* p) { XMLHelper::AddString(p, "U", value.c_str()); },
                     [=](XMLFragmentWriter& w) { w.String("U", value.c_str()); }});
  };
  text16("utf-16", u"caf\u00e9 \U0001F600 <&>");
  text16("lone surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b\u0001");
  text16("utf-16 empty", u"");
  // The cast picks the UTF-16 overload; a bare nullptr would fit the UTF-8 one as well.
  cases.push_back({"null utf-16", [](mxml_node_t* p) { XMLHelper::AddString(p, "U", (const char16_t*)nullptr); },
                   [](XMLFragmentWriter& w) { w.String("U", (const char16_t*)nullptr); }});
  cases.push_back({"null utf-8", [](mxml_node_t* p) { XMLHelper::AddString(p, "S", (const char*)nullptr); },
                   [](XMLFragmentWriter& w) { w.String("S", (const char*)nullptr); }});
  for (int64_t v : {int64_t(0), int64_t(-1), int64_t(INT_MIN), int64_t(INT_MAX), INT64_MIN, INT64_MAX}) {
    // Values outside 32 bits would change in the cast to int32_t, so INT64_MIN and INT64_MAX go to
    // the 64-bit case alone.
    if (v >= INT_MIN && v <= INT_MAX) {
      cases.push_back({"int", [=](mxml_node_t* p) { XMLHelper::AddInt(p, "I", int32_t(v)); },
                       [=](XMLFragmentWriter& w) { w.Int("I", int32_t(v)); }});
      cases.push_back({"conditional int",
                       [=](mxml_node_t* p) { XMLHelper::AddConditionalInt(p, "C", int32_t(v)); },
                       [=](XMLFragmentWriter& w) { w.ConditionalInt("C", int32_t(v)); }});
    }
    cases.push_back({"int64", [=](mxml_node_t* p) { XMLHelper::AddInt64(p, "L", v); },
                     [=](XMLFragmentWriter& w) { w.Int64("L", v); }});
  }
  // Chosen for their spelling: a signed zero, fractions without an exact binary form, a very large
  // and a subnormal value, then infinities and NaNs of both signs.
  for (double v : {0.0, -0.0, 1.0 / 3.0, double(0.1f), 1e300, -2.5e-310, 123456789.0, 0.75,
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}) {
    cases.push_back({"float", [=](mxml_node_t* p) { XMLHelper::AddFloat(p, "F", v); },
                     [=](XMLFragmentWriter& w) { w.Float("F", v); }});
  }
  for (bool v : {true, false}) {
    cases.push_back({"bool", [=](mxml_node_t* p) { XMLHelper::AddBool(p, "B", v); },
                     [=](XMLFragmentWriter& w) { w.Bool("B", v); }});
    cases.push_back({"conditional bool", [=](mxml_node_t* p) { XMLHelper::AddConditionalBool(p, "B", v); },
                     [=](XMLFragmentWriter& w) { w.ConditionalBool("B", v); }});
  }
  // Dates: the edges of the four-digit years, leap days, before 1970, and out of range.
  std::vector<int64_t> dates = {0, -1, 1, 951782400, 951868799, 1700000000, -2208988800,
                                -62135596800, -62135596801, 253402300799, 253402300800,
                                4102444800, -86400 * 365 * 3000LL, INT64_MAX / 2};
  // The fixed seed gives the same 300 dates on every run of a build, so a failure can be repeated.
  // The range runs from the start of year 1 to the last second of year 9999.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int64_t> anyDate(-62135596800, 253402300799);
  for (int i = 0; i < 300; ++i) dates.push_back(anyDate(rng));
  for (int64_t v : dates) {
    cases.push_back({"date", [=](mxml_node_t* p) { XMLHelper::AddDateTime(p, "D", v); },
                     [=](XMLFragmentWriter& w) { w.DateTime("D", v); }});
  }
  // Both sides convert in the same process, so the comparison holds whatever the machine's time
  // zone.
  cases.push_back({"local date", [](mxml_node_t* p) { XMLHelper::AddDateTime(p, "D", 1700000000, true); },
                   [](XMLFragmentWriter& w) { w.DateTime("D", 1700000000, true); }});
  return cases;
}

TEST(XMLFragmentWriter, WritesWhatTheAddersWrite) {
  for (const ValueCase& c : ValueCases()) {
    Tree added(mxmlNewElement(MXML_NO_PARENT, "Document"));
    c.add(added.node);
    Tree written(mxmlNewElement(MXML_NO_PARENT, "Document"));
    // The writer appends straight into the string inside the raw node, so nothing has to be handed
    // back to the tree afterwards.
    std::string* text = XMLHelper::RawXMLText(XMLHelper::AddRawXML(written.node));
    ASSERT_NE(text, nullptr);
    XMLFragmentWriter writer(*text);
    c.write(writer);
    // A case that writes nothing still compares equal, because an element with only an empty raw
    // node is spelled like one without children.
    EXPECT_EQ(XMLHelper::SaveXMLText(written.node, false), XMLHelper::SaveXMLText(added.node, false))
        << c.label;
  }
}

TEST(XMLFragmentWriter, NestedElementsReadBack) {
  std::string text;
  XMLFragmentWriter writer(text);
  for (int i = 1; i <= 3; ++i) {
    writer.Open("Document");
    writer.Int("ID", i);
    writer.String("Path", "/a & b");
    writer.Close("Document");
  }
  Tree root(mxmlNewElement(MXML_NO_PARENT, "Found"));
  // The fragment has three elements side by side; it becomes a well-formed document only inside
  // the single root Found.
  XMLHelper::AddRawXML(root.node, text);
  Tree parsed(XMLHelper::LoadXMLText(XMLHelper::SaveXMLText(root.node, false)));
  ASSERT_NE(parsed.node, nullptr);
  int n = 0;
  for (mxml_node_t* d = XMLHelper::GetElement(parsed.node, "Document"); d;
       d = XMLHelper::GetNextTwinElement(d)) {
    int32_t id = 0;
    std::string path;
    EXPECT_TRUE(XMLHelper::GetInt(d, "ID", id));
    EXPECT_TRUE(XMLHelper::GetString(d, "Path", path));
    // n counts along with the loop, so the elements must come back as 1, 2, 3 in the order
    // written.
    EXPECT_EQ(id, ++n);
    EXPECT_EQ(path, "/a & b");
  }
  // Catches a loop that ended early or never ran, where the checks inside it would have passed
  // unseen.
  EXPECT_EQ(n, 3);
}

}  // namespace
