// ReplyLedger: what one session has asked of its peer and not yet had answered, so that a
// peer the engine does not trust can neither flood it nor keep it waiting: per request the tag
// its answer carries and what that answer may hold (a search's rows at most its MaxResults
// and a little more, the small commands a few KB); from those the receive limits of the
// peer's next document; the answers that came to nothing asked; and when a peer that keeps
// its connection open has said nothing useful for too long.
//
// Owned by the session's thread; not for concurrent use.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "quorvalopen/XMLHelper.h"

class ReplyLedger {
 public:
  using Clock = std::chrono::steady_clock;
  // A peer that answers nothing asked this many times is not one we talk to.
  static constexpr int kMaxUnasked = 256;
  // The session's own request that shows the peer alive ("GetSearchProgress": an indexer
  // answers it at once, even while its index thread is busy).
  static constexpr int32_t kProbeTag = 4;

  // `trustedPeer`: the indexer this engine launched itself (the local session). Its search
  // answers keep the framing's own bounds, and an unranked one keeps every match, as indexers
  // send them; any other peer's answers are bounded by what was asked.
  explicit ReplyLedger(int replyTimeoutSeconds, bool trustedPeer = false);

  // Notes the requests of a document about to be sent (`now`: when it goes).
  void Sent(mxml_node_t* document, Clock::time_point now);
  // The limits of the peer's next document: the largest of what is awaited (small ones when
  // nothing is).
  XMLHelper::ReceiveLimits NextLimits() const;

  // Takes the answers of a document the peer sent: each closes its request. A search's answer
  // over its rows is cut to them when it says its rows are not ranked (the indexer then
  // sends every match), else refused; `rowsDropped` are the rows the receive already cut.
  // Returns an empty text, or why the peer is to be dropped.
  std::string Received(mxml_node_t* document, size_t rowsDropped, Clock::time_point now);
  // Why the peer is to be dropped for keeping the engine waiting: requests are waiting and
  // nothing they asked for came within the reply time-out (or a search's own time-out and
  // the reply time-out passed). Empty while all is well.
  std::string Overdue(Clock::time_point now) const;
  // True when the peer should be asked for a sign of life (requests are waiting, nothing came
  // for half the reply time-out, no probe is out).
  bool ProbeDue(Clock::time_point now) const;
  static XMLTree MakeProbe();

  size_t Waiting() const { return mQuery.size() + mAdmin.size(); }
  int Unasked() const { return mUnasked; }

 private:
  struct Request {
    std::string command;
    XMLHelper::ReceiveLimits limits;
    size_t rows = 0;  // a search's rows (0: no rows counted)
    Clock::time_point sent;
    Clock::time_point hardDeadline = Clock::time_point::max();
  };
  void Note(std::map<int32_t, Request>& book, mxml_node_t* command, bool admin,
            Clock::time_point now);
  // A search's answer with more rows than asked: cut (text empty) or refused (why).
  std::string CheckRows(mxml_node_t* answer, const Request& request, size_t rowsDropped);

  const int mReplyTimeout;
  const bool mTrustedPeer;
  std::map<int32_t, Request> mQuery;  // by "Tag"
  std::map<int32_t, Request> mAdmin;  // by "Tag" of "Result"
  Clock::time_point mLastUseful;      // last answer to something asked, or the first request
  int mUnasked = 0;
};
