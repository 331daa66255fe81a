// What the engine keeps of a search's answer: the local indexer it launched lists every match
// of an unranked search, as indexers send them; another peer is held to what was asked.
#include <gtest/gtest.h>
#include <mxml.h>

#include <cstring>

#include "ReplyLedger.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace {

size_t Rows(mxml_node_t* answer) {
  size_t rows = 0;
  for (mxml_node_t* c = mxmlGetFirstChild(answer); c; c = mxmlGetNextSibling(c))
    rows += mxmlGetType(c) == MXML_ELEMENT && std::strcmp(mxmlGetElement(c), QP::document) == 0;
  return rows;
}

TEST(ReplyLedger, AnUnrankedAnswerIsWholeFromTheLocalIndexerAndCutFromAnotherPeer) {
  struct Case {
    bool trusted;
    bool ranked;
    size_t kept;        // rows left in the answer
    bool refused;
  };
  // 10 asked: another peer may send 10 + 10/16 + 16 = 26.
  const Case cases[] = {{true, false, 500, false}, {false, false, 26, false}, {false, true, 26, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "trusted " << c.trusted << ", ranked " << c.ranked);
    const auto now = ReplyLedger::Clock::now();
    ReplyLedger ledger(5, c.trusted);
    XMLTree query = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQuery));
    mxml_node_t* search = XMLHelper::AddElement(query.get(), QP::search);
    XMLHelper::AddInt(search, QP::tag, 7);
    XMLHelper::AddInt(search, QP::maxResults, 10);
    ledger.Sent(query.get(), now);

    XMLTree reply = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQueryResult));
    mxml_node_t* answer = XMLHelper::AddElement(reply.get(), QP::foundDocuments);
    XMLHelper::AddInt(answer, QP::tag, 7);
    XMLHelper::AddBool(answer, QP::resultsAreRanked, c.ranked);
    for (int i = 0; i < 500; ++i) XMLHelper::AddElement(answer, QP::document);
    const std::string refusal = ledger.Received(reply.get(), 0, now);
    EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
    if (!c.refused) { EXPECT_EQ(Rows(answer), c.kept); }
  }
}

}  // namespace
