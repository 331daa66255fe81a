// XMLReceiveFilter: the XML text of one received document, taken piece by piece as it is read
// or inflated, and kept as far as the receiver's limits allow: the kept text and its tags are
// counted as they come, so that a document over them stops there (a small body that would
// inflate to gigabytes stops at the limit), and rows past the limit of rows are dropped from
// the text before any tree is built; a text run (a field's value) longer than its limit stops
// it too.
//
// Owned by the receiving call; not for concurrent use.
#pragma once

#include <cstddef>
#include <string>

#include "bedrock/CDataCompressor.h"
#include "quorvalopen/XMLHelper.h"

class XMLReceiveFilter : public CDataCompressor::Sink {
 public:
  enum class Stop { kNone, kTooLarge, kTooManyTags, kTextTooLong };

  // `kept` receives the text that stays; it must outlive the filter.
  XMLReceiveFilter(const XMLReceiveLimits& limits, std::string& kept);

  // Takes the next piece; false once a limit is passed (the text after it is not kept).
  bool Take(const char* data, size_t length) override;
  // Where a plain body may be read straight into the kept text: `length` more bytes at the
  // returned place, to be handed over with TakeAppended; null when the text must go through
  // Take (rows are being counted).
  char* AppendPlace(size_t length);
  // Takes the bytes just read at AppendPlace; false as Take (the kept text then ends before them).
  bool TakeAppended(size_t length);

  Stop Stopped() const { return mStop; }
  size_t Received() const { return mReceived; }
  size_t RowsDropped() const { return mRowsDropped; }

 private:
  enum class State { kText, kTagStart, kName, kInTag, kEndTag, kSpecial };
  bool TakePlain(const char* data, size_t length);
  bool TakeWithRows(const char* data, size_t length);
  // The tag whose name is complete: kept or dropped with its element.
  void NameComplete();
  void TagClosed(bool selfClosing);
  bool Keep(char c);
  bool Keep(const char* data, size_t length);
  // False (and stopped) once a run of text between markup characters passes maxTextLength;
  // the run is carried from one piece to the next.
  bool TextRunsFit(const char* data, size_t length);

  const XMLReceiveLimits& mLimits;
  const size_t mMaxBytes;
  std::string& mKept;
  size_t mReceived = 0;
  size_t mTags = 0;
  Stop mStop = Stop::kNone;
  size_t mTextRun = 0;

  // ---- rows (only with a row element)
  State mState = State::kText;
  std::string mPending;  // "<name…" of the tag being read, until its name is complete
  std::string mName;
  bool mEndTag = false;
  char mQuote = 0;
  char mLast = 0;
  int mDepth = 0;       // elements open
  int mSkipDepth = -1;  // dropping a row until the depth is back to this
  size_t mRows = 0;
  size_t mRowsDropped = 0;
};
