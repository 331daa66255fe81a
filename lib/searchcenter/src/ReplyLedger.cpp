/*
 * Keeps account of requests that await an answer, in one map for queries and one for admin
 * commands, both keyed by tag. Sent enters each tagged command with the size its answer may have,
 * NextLimits merges those sizes into bounds for the next document, and Received removes the
 * entries that are answered. Overdue and ProbeDue measure silence from the last useful answer, a
 * time that Sent and Received maintain. Sent must therefore see a document before its answer is
 * handed to Received, or that answer counts as unasked.
 */
#include "ReplyLedger.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <mxml.h>

#include "common/QuorvalProtocol.h"

namespace QP = QuorvalProtocol;

namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * 1024;
// What one row of a search may take on average: a path of the longest kind with its title,
// names and dates; and its tags (two per field).
constexpr size_t kBytesPerRow = 8 * kKiB;
constexpr size_t kTagsPerRow = 64;
// A search without a bound of its own ("MaxResults" 0) still gets one.
constexpr size_t kRowsWithoutBound = 100000;
// Requests no answer will ever follow, and requests kept at most (the oldest go first).
constexpr size_t kMaxWaiting = 100000;
// Bodies arrive at least this fast once the reply time-out has passed (bytes per second).
constexpr size_t kSlowestBody = kMiB;

const char* Name(mxml_node_t* node) {
  const char* name = node ? mxmlGetElement(node) : nullptr;
  return name ? name : "";
}

XMLHelper::ReceiveLimits Small(size_t bytes = 16 * kKiB, size_t tags = 256) {
  XMLHelper::ReceiveLimits limits;
  limits.maxXMLLength = bytes;
  limits.maxTags = tags;
  return limits;
}

size_t CountChildren(mxml_node_t* command, const char* name) {
  size_t n = 0;
  for (mxml_node_t* c = mxmlGetFirstChild(command); c; c = mxmlGetNextSibling(c))
    n += mxmlGetType(c) == MXML_ELEMENT && std::strcmp(Name(c), name) == 0;
  return n;
}

// Bounds grow with the row count on top of a fixed allowance. Three ids in an excerpt request give
// 19 rows at 64 KiB each, so 1280 KiB of text and 256 + 19 * 64 = 1472 tags.
XMLHelper::ReceiveLimits Rows(size_t rows, size_t bytesPerRow) {
  XMLHelper::ReceiveLimits limits = Small(64 * kKiB + rows * bytesPerRow, 256 + rows * kTagsPerRow);
  limits.rowElement = QP::document;
  limits.rowDepth = 3;  // QuorvalQueryResult / the answer / Document
  limits.maxRows = rows;
  return limits;
}

// Length and tags are maximised separately, since the next document may answer any open request.
// The three row fields move together, because a depth or count belongs to its own row element.
XMLHelper::ReceiveLimits Larger(XMLHelper::ReceiveLimits a, const XMLHelper::ReceiveLimits& b) {
  a.maxXMLLength = std::max(a.maxXMLLength, b.maxXMLLength);
  a.maxTags = std::max(a.maxTags, b.maxTags);
  if (b.rowElement && (!a.rowElement || b.maxRows > a.maxRows)) {
    a.rowElement = b.rowElement;
    a.rowDepth = b.rowDepth;
    a.maxRows = b.maxRows;
  }
  return a;
}

}  // namespace

// A time-out of zero or less is raised to one second, so the peer always has some time to answer.
ReplyLedger::ReplyLedger(int replyTimeoutSeconds, bool trustedPeer)
    : mReplyTimeout(std::max(1, replyTimeoutSeconds)), mTrustedPeer(trustedPeer), mLastUseful(Clock::now()) {}

XMLTree ReplyLedger::MakeProbe() {
  XMLTree query = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQuery));
  XMLHelper::AddInt(XMLHelper::AddElement(query.get(), QP::getSearchProgress), QP::tag, kProbeTag);
  return query;
}

void ReplyLedger::Sent(mxml_node_t* document, Clock::time_point now) {
  const std::string root = Name(document);
  const bool admin = root == QP::quorvalAdmin;
  if (!admin && root != QP::quorvalQuery) return;  // a connection command: nothing comes back
  for (mxml_node_t* c = mxmlGetFirstChild(document); c; c = mxmlGetNextSibling(c)) {
    if (mxmlGetType(c) == MXML_ELEMENT) Note(admin ? mAdmin : mQuery, c, admin, now);
  }
}

// Chooses the answer's bounds from the command name and files the request under its tag. A command
// without a tag is not entered, as no answer could be matched to it.
void ReplyLedger::Note(std::map<int32_t, Request>& book, mxml_node_t* command, bool admin,
                       Clock::time_point now) {
  const std::string name = Name(command);
  int32_t tag = 0;
  // Answered by nothing of their own: an abort (the search answers), a quit.
  if (!XMLHelper::GetInt(command, QP::tag, tag) || name == QP::abortSearch || name == QP::quit)
    return;
  Request r;
  r.command = name;
  r.sent = now;
  if (admin) {
    if (name == QP::getSettings || name == QP::getIndexStatus)
      r.limits = Small(16 * kMiB, 200000);
    else if (name == QP::findGarbageDocuments)
      r.limits = Small(32 * kMiB, 400000);
    else
      r.limits = Small(64 * kKiB, 1000);
  } else if (name == QP::search) {
    int32_t maxResults = 0;
    XMLHelper::GetInt(command, QP::maxResults, maxResults);
    // A missing, zero or negative maximum falls back to the fixed bound, which also keeps the cast
    // to size_t from wrapping.
    const size_t asked = maxResults > 0 ? size_t(maxResults) : kRowsWithoutBound;
    if (mTrustedPeer) {
      // An unranked answer lists every match, however many were asked for.
      r.rows = SIZE_MAX;
      r.limits = XMLHelper::kPeerResultLimits;
    } else {
      // Leaves slack over the number asked for: 100 results allow 100 + 6 + 16 = 122 rows.
      r.rows = asked + asked / 16 + 16;
      r.limits = Rows(r.rows, kBytesPerRow);
    }
    double timeout = 0;
    // A search with a time-out of its own is over once it has passed: its answer is due then.
    if (XMLHelper::GetFloat(command, QP::timeout, timeout) && timeout > 0) {
      // With a search time-out of 10 s and a reply time-out of 30 s, the answer is overdue 40 s
      // after sending. Other requests keep the maximum time point and so never pass this deadline.
      r.hardDeadline =
          now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout) +
                                                            std::chrono::seconds(mReplyTimeout));
    }
  } else if (name == QP::getDocExcerpt || name == QP::getDocMultipleExcerpts) {
    r.limits = Rows(CountChildren(command, QP::id) + 16, 64 * kKiB);
  } else if (name == QP::getDocContent) {
    r.limits = Small(64 * kMiB, 1000);
  } else if (name == QP::getDocSpotlightAttributes) {
    r.limits = Small(kMiB, 1000);
  } else if (name == QP::getPartialWordSuggestions) {
    int32_t count = 0;
    XMLHelper::GetInt(command, QP::nbSuggestions, count);
    // The count comes from the command itself; clamping keeps a negative one from becoming a huge
    // size.
    const size_t n = size_t(std::clamp(count, 0, 100000));
    r.limits = Small(16 * kKiB + n * kKiB, 256 + n * 4);
  } else if (name == QP::getSearchProgress || name == QP::getQuerySuggestion || name == QP::login) {
    r.limits = Small();
  } else {
    r.limits = Small(16 * kMiB, 100000);  // a command this table does not know of
  }
  // Must be tested before the insertion below, after which the count is no longer zero. Otherwise
  // idle time before this request would count as silence.
  if (Waiting() == 0) mLastUseful = now;  // the wait starts with the first request
  // A second request with the same tag replaces the first in its book, and a single answer then
  // closes it.
  book[tag] = r;
  // The map is ordered by tag, so the entry that goes is the one with the smallest tag.
  if (book.size() > kMaxWaiting) book.erase(book.begin());
}

XMLHelper::ReceiveLimits ReplyLedger::NextLimits() const {
  XMLHelper::ReceiveLimits limits = Small();
  for (const auto* book : {&mQuery, &mAdmin}) {
    for (const auto& [tag, r] : *book) limits = Larger(limits, r.limits);
  }
  // Adds transfer time to the reply time-out: with 30 s and a 64 MiB document content awaited, the
  // limit is 30 + 64 = 94 s. Bodies under 1 MiB add nothing.
  limits.maxSeconds = mReplyTimeout + int(limits.maxXMLLength / kSlowestBody);
  return limits;
}

std::string ReplyLedger::CheckRows(mxml_node_t* answer, const Request& request,
                                   size_t rowsDropped) {
  // Rows are gathered first because deleting a node during the sibling walk would break the walk.
  std::vector<mxml_node_t*> rows;
  for (mxml_node_t* c = mxmlGetFirstChild(answer); c; c = mxmlGetNextSibling(c)) {
    if (mxmlGetType(c) == MXML_ELEMENT && std::strcmp(Name(c), QP::document) == 0)
      rows.push_back(c);
  }
  // Rows already cut by the receive mean the answer was too long, even if those left fit the
  // bound.
  if (rows.size() <= request.rows && rowsDropped == 0) return std::string();
  bool ranked = true;
  // An answer that does not say whether it is ranked is taken as ranked, so an excess is then
  // refused.
  XMLHelper::GetBool(answer, QP::resultsAreRanked, ranked);
  if (ranked) {
    return "more rows than asked in the answer to " + request.command + " (at most " +
           std::to_string(request.rows) + ")";
  }
  // Unranked: the indexer sends every match; the first ones are kept.
  for (size_t i = request.rows; i < rows.size(); ++i) mxmlDelete(rows[i]);
  return std::string();
}

// Matches each answer to an open request by tag, in the book the root element selects. A refusal
// returns at once and leaves that request and any later answers in the document unhandled.
std::string ReplyLedger::Received(mxml_node_t* document, size_t rowsDropped,
                                  Clock::time_point now) {
  const std::string root = Name(document);
  const bool admin = root == QP::quorvalAdminResult;
  std::map<int32_t, Request>& book = admin ? mAdmin : mQuery;
  std::vector<mxml_node_t*> answers;
  if (admin || root == QP::quorvalQueryResult) {
    for (mxml_node_t* c = mxmlGetFirstChild(document); c; c = mxmlGetNextSibling(c)) {
      if (mxmlGetType(c) == MXML_ELEMENT) answers.push_back(c);
    }
  }
  if (answers.empty()) ++mUnasked;  // a document that answers nothing
  for (mxml_node_t* answer : answers) {
    int32_t tag = 0;
    auto it = XMLHelper::GetInt(answer, QP::tag, tag) ? book.find(tag) : book.end();
    if (it == book.end()) {
      ++mUnasked;
      continue;
    }
    if (it->second.rows > 0 && std::strcmp(Name(answer), QP::foundDocuments) == 0) {
      std::string refusal = CheckRows(answer, it->second, rowsDropped);
      if (!refusal.empty()) return refusal;
    }
    // Closing the request here makes a repeated answer with the same tag count as unasked.
    book.erase(it);
    mLastUseful = now;
  }
  // The count runs for the life of the ledger and good answers do not lower it; the 257th stray
  // answer is the first to exceed the bound.
  if (mUnasked > kMaxUnasked) return std::to_string(mUnasked) + " answers to nothing asked";
  return std::string();
}

// Two clocks apply. The first is shared: a useful answer to one request restarts it for the
// others, so a slow search is tolerated while the peer answers something else. The second is each
// search's own deadline, which such answers do not extend.
std::string ReplyLedger::Overdue(Clock::time_point now) const {
  if (Waiting() == 0) return std::string();
  if (now - mLastUseful > std::chrono::seconds(mReplyTimeout)) {
    const Request* oldest = nullptr;
    for (const auto* book : {&mQuery, &mAdmin}) {
      for (const auto& [tag, r] : *book)
        if (!oldest || r.sent < oldest->sent) oldest = &r;
    }
    return "no answer to anything asked within " + std::to_string(mReplyTimeout) + " s (" +
           std::to_string(Waiting()) + " waiting, " + oldest->command + " the oldest)";
  }
  for (const auto& [tag, r] : mQuery) {
    if (now > r.hardDeadline)
      return "no answer to " + r.command + " (tag " + std::to_string(tag) + ") past its time-out";
  }
  return std::string();
}

// A probe that has been noted by Sent sits in the query book until answered, which prevents a
// second one. Its answer counts as useful and restarts the silence clock.
bool ReplyLedger::ProbeDue(Clock::time_point now) const {
  if (Waiting() == 0 || mQuery.count(kProbeTag)) return false;
  // 500 ms per second of time-out is half of it: 30 s gives a probe after 15 s, leaving 15 s for
  // its answer.
  return now - mLastUseful > std::chrono::milliseconds(mReplyTimeout * 500);
}
