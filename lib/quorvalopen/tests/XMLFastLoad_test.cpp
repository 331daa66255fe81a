// The one-pass reader against the general path (scanner, then Mini-XML): wherever the fast
// reader gives a tree, it must be the general path's tree, node for node.
#include "XMLFastLoad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "quorvalopen/XMLFragmentWriter.h"
#include "quorvalopen/XMLHelper.h"

namespace {

// Node types, names, attributes in order and texts, as one string.
void Canon(mxml_node_t* node, std::string& out) {
  for (; node; node = mxmlGetNextSibling(node)) {
    switch (mxmlGetType(node)) {
      case MXML_ELEMENT: {
        out += '<';
        out += mxmlGetElement(node);
        for (int i = 0; i < mxmlElementGetAttrCount(node); ++i) {
          const char* name = nullptr;
          const char* value = mxmlElementGetAttrByIndex(node, i, &name);
          out += ' ';
          out += name;
          out += "=[";
          out += value ? value : "(null)";
          out += ']';
        }
        out += ">";
        Canon(mxmlGetFirstChild(node), out);
        out += "</>";
        break;
      }
      case MXML_OPAQUE:
        out += "O[";
        out += mxmlGetOpaque(node);
        out += ']';
        break;
      default: out += '?'; out += std::to_string(int(mxmlGetType(node)));
    }
  }
}

std::string CanonOf(mxml_node_t* node) {
  std::string out;
  if (node) Canon(node, out);
  if (node) mxmlDelete(node);
  return out;
}

// A reply as the indexer writes it, with awkward values.
std::string Reply() {
  std::string documents;
  XMLFragmentWriter w(documents);
  const char* paths[] = {"/a & b/<c>.txt", "/caf\xC3\xA9 \xF0\x9F\x98\x80/\"q\" 'a'", "", "/t\tn\n"};
  for (int i = 0; i < 4; ++i) {
    w.Open("Document");
    w.Int("ID", i);
    w.Float("Rank", 0.1 * i);
    w.String("Path", paths[i]);
    w.DateTime("DateModified", 1700000000 + i);
    w.Close("Document");
  }
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQueryResult");
  mxml_node_t* found = XMLHelper::AddElement(root, "FoundDocuments");
  XMLHelper::AddInt(found, "Tag", 3);
  XMLHelper::AddRawXML(found, documents);
  XMLHelper::AddBool(found, "ResultsAreRanked", false);
  std::string text = XMLHelper::SaveXMLText(root, false);
  mxmlDelete(root);
  return text;
}

std::vector<std::string> Corpus() {
  std::vector<std::string> corpus = {
      Reply(),
      "<a/>",
      "<a></a>",
      " \n<a>x</a>\n\n",
      "<a> <b>x</b> \n</a>",
      "<a>x<b/>y</a>",
      "<a k=\"&lt;&#65;&#x41;&#233;&apos;&quot;&amp;&gt;\" j='1' e=\"\"/>",
      "<a>&lt;&#65;&#x41;&#233;&#x1F600;&apos;&quot;&amp;&gt;</a>",
      "<a  k = \"v\"  >t</a>",
      "<a k=\"a\nb\tc\"/>",
      "<a k='say \"hi\"' l=\"it's\">></a>",
      "<ns:a x.y-z=\"1\"><_b/></ns:a>",
      // Outside the fast subset: the general path decides.
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>x</a>",
      "<a><!-- c --></a>",
      "<a><![CDATA[x<y]]></a>",
      "<a>&eacute;</a>",
      "<a>\r\n</a>",
      "<a></a >",
      "<a k=v/>",
      "<a k=\"1\" k=\"2\"/>",
      "<a k=\"1\"j=\"2\"/>",
      "<a>&#0;</a>",
      "<a>&#xD;</a>",
      "<a>&#X41;</a>",
      "<a>\x01</a>",
      "<a>\xC3</a>",
      "<a>\xED\xA0\x80</a>",
      "<\xC3\xA9/>",
      "<a><b></a></b>",
      "<a>",
      "<a></a><b/>",
      "<a></a>junk",
      "junk<a></a>",
      "<a>x</a><!-- after -->",
      "\xEF\xBB\xBF<a>bom</a>",
  };
  std::string deep, close;
  for (int i = 0; i < 520; ++i) {
    deep += "<d>";
    close += "</d>";
  }
  corpus.push_back(deep + close);
  return corpus;
}

std::string Mutate(std::mt19937& random, std::string text) {
  static const char kPieces[] = "<>/&;=\"'!?#x \n\t\r\x01\xC3\xA9";
  const int edits = 1 + int(random() % 4);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const size_t at = random() % text.size();
    switch (random() % 3) {
      case 0: text.erase(at, 1 + random() % 3); break;
      case 1: text.insert(at, 1, kPieces[random() % (sizeof kPieces - 1)]); break;
      default: text[at] = kPieces[random() % (sizeof kPieces - 1)]; break;
    }
  }
  return text;
}

TEST(XMLFastLoad, AgreesWithTheGeneralPath) {
  std::vector<std::string> texts = Corpus();
  std::mt19937 random(11);
  const size_t base = texts.size();
  for (int i = 0; i < 20000; ++i) texts.push_back(Mutate(random, texts[random() % base]));
  size_t fast = 0;
  for (const std::string& text : texts) {
    mxml_node_t* quick = xmlfast::Load(text.data(), text.size());
    if (!quick) continue;
    ++fast;
    const std::string expected = CanonOf(xmlfast::LoadGeneral(text.data(), text.size()));
    EXPECT_EQ(CanonOf(quick), expected) << text;
    EXPECT_FALSE(expected.empty()) << text;  // the general path refuses what the fast one took
  }
  EXPECT_GT(fast, base / 3);
  // Whatever path it takes, LoadXMLText gives the general path's answer.
  for (size_t i = 0; i < texts.size(); i += 7) {
    const std::string& text = texts[i];
    EXPECT_EQ(CanonOf(XMLHelper::LoadXMLText(text)),
              CanonOf(xmlfast::LoadGeneral(text.data(), text.size())))
        << text;
  }
}

// Whatever stands around the root (a declaration, comments before and after it), the general
// path answers the root with its children and keeps nothing else (under the sanitizer build,
// a node left behind shows as a leak); a second top-level element or a damaged attribute
// list is refused, and leaves nothing behind either.
TEST(XMLFastLoad, TheGeneralPathKeepsOnlyTheRoot) {
  const char* texts[] = {
      "<Root><A>1</A></Root>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><A>1</A></Root>\n",
      "<!-- a note --><Root><A>1</A></Root>",
      "<Root><A>1</A></Root><!-- after -->\n",
      "<?xml version=\"1.0\"?><!-- a note --><Root><A>1</A></Root><!-- after -->",
  };
  for (const char* text : texts) {
    mxml_node_t* root = xmlfast::LoadGeneral(text, std::strlen(text));
    ASSERT_NE(root, nullptr) << text;
    EXPECT_EQ(mxmlGetParent(root), nullptr) << text;
    EXPECT_EQ(mxmlGetNextSibling(root), nullptr) << text;
    EXPECT_EQ(CanonOf(root), "<Root><A>O[1]</></>") << text;
  }
  const char* refused[] = {"<Root><A>1</Root>",     "no markup",
                           "<Root>",                "<Root/><Other/>",
                           "<a k=\"1\" k=\"2\"/>", "<a k=\"1\"j=\"2\"/>"};
  for (const char* text : refused)
    EXPECT_EQ(xmlfast::LoadGeneral(text, std::strlen(text)), nullptr) << text;
}

TEST(XMLFastLoad, TakesTheRepliesTheSystemWrites) {
  const std::string reply = Reply();
  mxml_node_t* tree = xmlfast::Load(reply.data(), reply.size());
  ASSERT_NE(tree, nullptr);
  mxml_node_t* found = XMLHelper::GetElement(tree, "FoundDocuments");
  ASSERT_NE(found, nullptr);
  std::string path;
  EXPECT_TRUE(XMLHelper::GetString(XMLHelper::GetElement(found, "Document"), "Path", path));
  EXPECT_EQ(path, "/a & b/<c>.txt");
  mxmlDelete(tree);
}

}  // namespace
