// LoadXMLText builds simple documents itself: the trees must be node for node those that
// Mini-XML makes of the same text (opaque values), and every other document must still be
// read as before.
#include <gtest/gtest.h>
#include <mxml.h>

#include <random>
#include <string>

#include "quorvalopen/XMLHelper.h"

namespace {

mxml_type_t Opaque(mxml_node_t*) { return MXML_OPAQUE; }

// Kind, name or value, attributes and children, in one line per node.
void Dump(mxml_node_t* node, std::string& out) {
  for (; node; node = mxmlGetNextSibling(node)) {
    switch (mxmlGetType(node)) {
      case MXML_ELEMENT: {
        out += "E[" + std::string(mxmlGetElement(node)) + "]";
        for (int i = 0; i < mxmlElementGetAttrCount(node); ++i) {
          const char* name = nullptr;
          const char* value = mxmlElementGetAttrByIndex(node, i, &name);
          out += " " + std::string(name) + "=" + value;
        }
        out += "(";
        Dump(mxmlGetFirstChild(node), out);
        out += ")";
        break;
      }
      case MXML_OPAQUE: out += "O[" + std::string(mxmlGetOpaque(node)) + "]"; break;
      default: out += "?" + std::to_string(int(mxmlGetType(node)));
    }
  }
}

thread_local bool sFailed = false;
void NoteError(const char*) { sFailed = true; }

// Mini-XML from the first '<', as LoadXMLText used it; "(refused)" when it reports an error.
std::string ViaMiniXML(const std::string& text) {
  sFailed = false;
  mxmlSetErrorCallback(NoteError);
  mxml_node_t* top = mxmlLoadString(nullptr, text.c_str() + text.find('<'), Opaque);
  std::string out;
  if (sFailed) {
    if (top) mxmlDelete(top);
    return "(refused)";
  }
  if (top) {
    mxml_node_t* root = XMLHelper::GetRootElement(top);
    if (root) {
      mxml_node_t* next = mxmlGetNextSibling(root);
      mxmlRemove(root);
      (void)next;
      Dump(root, out);
      if (root != top) mxmlDelete(root);
    }
    mxmlDelete(top);
  }
  return out;
}

std::string ViaLoadXMLText(const std::string& text) {
  mxml_node_t* root = XMLHelper::LoadXMLText(text);
  std::string out;
  if (root) {
    EXPECT_EQ(mxmlGetParent(root), nullptr);
    EXPECT_EQ(mxmlGetNextSibling(root), nullptr);
    Dump(root, out);
    mxmlDelete(root);
  }
  return out;
}

TEST(XMLFastLoad, FixedDocumentsGiveMiniXMLsTrees) {
  const char* const docs[] = {
      "<a>x</a>", "<a></a>", "<a/>", "<a />", "<a>\n  <b>x</b>\n</a>\n", "<a> <b/> </a>",
      "<a>x&amp;y&lt;&gt;&quot;&apos;z</a>", "<a>&#65;&#x42;&#233;&#x1F600;</a>",
      "<a>one<b>two</b>three</a>", "<a>  </a>", "<a>\r\n</a>", " \n<a><b></b><c /></a>  \n ",
      "<a>caf\xC3\xA9</a>", "<a>]]&gt;</a>", "<a>x\ty</a>",
      // Not simple: read by Mini-XML as before.
      "<a b=\"1\">x</a>", "<?xml version=\"1.0\"?><a>x</a>", "<a><!-- c --></a>",
      "<a><![CDATA[x<y]]></a>", "<a >x</a>", "<a>&#0;</a>", "<a>x</a>\n<!-- after -->",
  };
  for (const char* doc : docs) {
    const std::string reference = ViaMiniXML(doc);
    // A document Mini-XML refuses takes the scanner's repair, as before.
    if (reference != "(refused)") EXPECT_EQ(reference, ViaLoadXMLText(doc)) << doc;
  }
}

TEST(XMLFastLoad, RandomSimpleDocumentsGiveMiniXMLsTrees) {
  std::mt19937 random(20261222);
  const char* const names[] = {"a", "FileReference", "Path", "x-1", "n.b", "_u", "\xC3\xA9t\xC3\xA9"};
  const char* const pieces[] = {"text", " ", "\n", "\r\n", "\t", "&amp;", "&lt;", "&gt;",
                                "&quot;", "&apos;", "&#38;", "&#x3C;", "\xE2\x82\xAC", "]]",
                                "'", "\"", ">", "2026-12-22T00:00:00Z", "/tmp/a b/c.txt"};
  auto pick = [&](auto& table) {
    return table[random() % (sizeof table / sizeof table[0])];
  };
  for (int round = 0; round < 2000; ++round) {
    std::string doc = (random() % 4 == 0) ? "\n " : "";
    std::vector<std::string> open;
    int budget = 1 + int(random() % 40);
    open.push_back(pick(names));
    doc += "<" + open.back() + ">";
    while (!open.empty()) {
      int what = int(random() % 5);
      if (budget-- <= 0) what = 4;
      if (what == 0 && open.size() < 8) {
        open.push_back(pick(names));
        doc += "<" + open.back() + ">";
      } else if (what == 1) {
        doc += std::string("<") + pick(names) + (random() % 2 ? "/>" : " />");
      } else if (what <= 3) {
        for (int k = 1 + int(random() % 3); k > 0; --k) doc += pick(pieces);
      } else {
        doc += "</" + open.back() + ">";
        open.pop_back();
      }
    }
    if (random() % 3 == 0) doc += "\n";
    ASSERT_EQ(ViaMiniXML(doc), ViaLoadXMLText(doc)) << doc;
  }
}

}  // namespace
