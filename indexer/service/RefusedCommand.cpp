/*
 * Builds refusal replies for a document of which only the first bytes were kept. FromStart walks
 * the tags with a small scanner instead of an XML parser, because the text may stop anywhere, and
 * records the root, the commands one level below it and their tags. Replies then uses the root
 * name to choose the reply form and gives each command that has one a tree carrying its tag.
 */
#include "service/RefusedCommand.h"

#include <mxml.h>

#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace {

// The reply element of each query command that answers with one.
struct QueryReply {
  const char* command;
  const char* reply;
};
constexpr QueryReply kQueryReplies[] = {
    {QP::search, QP::foundDocuments},
    {QP::getDocData, QP::documentsData},
    {QP::getDocExcerpt, QP::documentsExcerpt},
    {QP::getDocMultipleExcerpts, QP::documentsMultipleExcerpts},
    {QP::getDocSpotlightAttributes, QP::documentsSpotlightAttributes},
    {QP::getDocContent, QP::documentContent},
    {QP::getMultipleDocsContent, QP::multipleDocumentsContent},
    {QP::getPartialWordSuggestions, QP::partialWordSuggestions},
    {QP::getQuerySuggestion, QP::querySuggestion},
};

// Null means that the command gets no reply, and Replies then skips it.
const char* ReplyOf(const std::string& command) {
  for (const QueryReply& r : kQueryReplies)
    if (command == r.command) return r.reply;
  return nullptr;
}

// A name ends at the first other character, such as the space before an attribute, a '/' or the
// closing '>'.
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-' || c == '.';
}

// The text goes through a temporary element so that XMLHelper's own integer reader decides what
// counts as a number; false leaves the command without a tag.
bool ParseTag(const std::string& text, int32_t& tag) {
  XMLTree value(XMLHelper::AddElement(nullptr, QP::tag));
  XMLHelper::SetString(value.get(), nullptr, text);
  return XMLHelper::GetInt(value.get(), nullptr, tag);
}

}  // namespace

RefusedCommand RefusedCommand::FromStart(const std::string& start) {
  RefusedCommand refused;
  // Depth 0 expects the root, 1 a command and 2 a command's fields. In a root holding a command
  // that holds <Tag>7</Tag>, the tag opens at depth 2 and closes at depth 3.
  int depth = 0;                     // of the element the text at p is in
  size_t tagText = std::string::npos;  // where the text of a command's first "Tag" starts
  for (size_t p = start.find('<'); p != std::string::npos; p = start.find('<', p)) {
    const size_t open = p++;
    if (p >= start.size()) break;
    if (start[p] == '?' || start[p] == '!') continue;  // declaration, comment
    const bool closing = start[p] == '/';
    if (closing) ++p;
    const size_t nameStart = p;
    while (p < start.size() && IsNameChar(start[p])) ++p;
    const size_t end = start.find('>', p);
    // Stopping here keeps a half-received name from being recorded as a command; those found
    // earlier stay.
    if (end == std::string::npos || p == nameStart) break;  // cut inside the tag
    const std::string name = start.substr(nameStart, p - nameStart);
    p = end + 1;
    if (closing) {
      // Only the close of the tag element itself gets here with tagText set, since any closing tag
      // clears it. A tag whose text was cut off before its close therefore stays unread.
      if (tagText != std::string::npos && depth == 3) {
        Command& command = refused.mCommands.back();
        command.hasTag = ParseTag(start.substr(tagText, open - tagText), command.tag);
      }
      tagText = std::string::npos;
      --depth;
      continue;
    }
    if (depth == 0) refused.mRoot = name;
    if (depth == 1) refused.mCommands.push_back({name});
    // An element such as <X/> has no closing tag, so depth must not grow, yet as a root or command
    // it has been recorded above.
    if (start[end - 1] == '/') continue;  // an empty element
    if (depth == 2 && name == QP::tag && !refused.mCommands.back().hasTag) tagText = p;
    ++depth;
  }
  return refused;
}

std::vector<XMLTree> RefusedCommand::Replies() const {
  std::vector<XMLTree> replies;
  const bool query = mRoot == QP::quorvalQuery, admin = mRoot == QP::quorvalAdmin;
  for (const Command& command : mCommands) {
    if (query) {
      const char* name = ReplyOf(command.name);
      if (!name) continue;
      XMLTree reply(mxmlNewElement(MXML_NO_PARENT, QP::quorvalQueryResult));
      mxml_node_t* element = XMLHelper::AddElement(reply.get(), name);
      // The tag is written even when none was read, and is then 0; an admin reply leaves it out
      // instead.
      XMLHelper::AddInt(element, QP::tag, command.tag);
      XMLHelper::AddInt(element, QP::error, kQueryRefusedError);
      replies.push_back(std::move(reply));
    } else if (admin) {
      XMLTree reply(mxmlNewElement(MXML_NO_PARENT, QP::quorvalAdminResult));
      mxml_node_t* result = XMLHelper::AddElement(reply.get(), QP::result);
      if (command.hasTag) XMLHelper::AddInt(result, QP::resultTag, command.tag);
      XMLHelper::AddBool(result, QP::resultSuccess, false);
      replies.push_back(std::move(reply));
    }
  }
  return replies;
}
