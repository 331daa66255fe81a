// What the receiver reads from the first bytes of a document it refused for a long field:
// the root, each command that starts there and its tag, wherever the bytes were cut; and the
// replies those commands' clients wait for.
#include "service/RefusedCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvalopen/XMLHelper.h"

namespace {

struct Case {
  const char* label;
  std::string start;
  const char* root;
  std::vector<RefusedCommand::Command> commands;
};

std::string Cut(const std::string& text, size_t length) { return text.substr(0, length); }

const std::string kSearch = "<QuorvalQuery><Search><Tag>41</Tag><Query><String>" + std::string(5000, 'q');

}  // namespace

TEST(RefusedCommand, ReadsTheCommandsAndTagsThatStartInTheKeptBytes) {
  const Case cases[] = {
      {"search cut in its text", Cut(kSearch, 4096), "QuorvalQuery", {{"Search", true, 41}}},
      {"declaration and comment first",
       "<?xml version=\"1.0\"?><!-- x --><QuorvalQuery><Search><Tag>7</Tag><Query>", "QuorvalQuery",
       {{"Search", true, 7}}},
      {"two commands, the second holding the field",
       "<QuorvalQuery><GetDocData><Tag>3</Tag><ID>1</ID></GetDocData><Search><Tag>4</Tag><Query><String>qq",
       "QuorvalQuery", {{"GetDocData", true, 3}, {"Search", true, 4}}},
      {"cut inside the tag's value", "<QuorvalQuery><Search><Tag>12", "QuorvalQuery", {{"Search", false, 0}}},
      {"cut inside a tag", "<QuorvalQuery><Sea", "QuorvalQuery", {}},
      {"a tag that is no number", "<QuorvalQuery><Search><Tag>x9</Tag>", "QuorvalQuery", {{"Search", false, 0}}},
      {"only the first tag counts, not one deeper",
       "<QuorvalQuery><Search><Query><Tag>5</Tag></Query><Tag>6</Tag><Filter>", "QuorvalQuery",
       {{"Search", true, 6}}},
      {"admin command", "<QuorvalAdmin><UpdatePath><Tag>44</Tag><Path>/ppp", "QuorvalAdmin",
       {{"UpdatePath", true, 44}}},
      {"empty element before the field", "<QuorvalQuery><EnableBinaryDates/><Search><Tag>2</Tag><Query>",
       "QuorvalQuery", {{"EnableBinaryDates", false, 0}, {"Search", true, 2}}},
      {"nothing", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const RefusedCommand refused = RefusedCommand::FromStart(c.start);
    EXPECT_EQ(refused.Root(), c.root);
    ASSERT_EQ(refused.Commands().size(), c.commands.size());
    for (size_t i = 0; i < c.commands.size(); ++i) {
      EXPECT_EQ(refused.Commands()[i].name, c.commands[i].name);
      EXPECT_EQ(refused.Commands()[i].hasTag, c.commands[i].hasTag);
      EXPECT_EQ(refused.Commands()[i].tag, c.commands[i].tag);
    }
  }
}

TEST(RefusedCommand, RepliesAsEachCommandsClientWaitsFor) {
  const RefusedCommand query = RefusedCommand::FromStart(
      "<QuorvalQuery><GetSearchProgress><Tag>1</Tag></GetSearchProgress><GetQuerySuggestion><Tag>2</Tag>"
      "</GetQuerySuggestion><Search><Tag>3</Tag><Query>");
  std::vector<std::string> texts;
  for (XMLTree& reply : query.Replies()) texts.push_back(XMLHelper::SaveXMLText(reply.get(), false));
  // Progress is answered by the receiver itself and never waited for as a refusal.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "<QuorvalQueryResult><QuerySuggestion><Tag>2</Tag><Error>3</Error></QuerySuggestion>"
                       "</QuorvalQueryResult>\n",
                       "<QuorvalQueryResult><FoundDocuments><Tag>3</Tag><Error>3</Error></FoundDocuments>"
                       "</QuorvalQueryResult>\n"}));
  const RefusedCommand admin =
      RefusedCommand::FromStart("<QuorvalAdmin><SetSettings><IndexSettings><Location>");
  ASSERT_EQ(admin.Replies().size(), 1u);
  EXPECT_EQ(XMLHelper::SaveXMLText(admin.Replies()[0].get(), false),
            "<QuorvalAdminResult><Result><Success>false</Success></Result></QuorvalAdminResult>\n");
  EXPECT_TRUE(RefusedCommand::FromStart("<Other><Search><Tag>1</Tag>").Replies().empty());
}
