/*
 * Checks XML as it arrives in chunks and gathers the accepted bytes in a string of the caller's,
 * enforcing limits on size, tags and text length. Take measures text runs first, then either keeps
 * the chunk whole or scans it byte by byte to cut surplus row elements. AppendPlace and
 * TakeAppended are the pair for writing straight into that string when no rows are to be cut.
 * Scanner state and counters carry over between calls, so a tag may be split across chunks. The
 * first limit exceeded is recorded in mStop, after which Take refuses further data.
 */
#include "XMLReceiveFilter.h"

#include <algorithm>
#include <cstring>

namespace {
// Longer names cannot be the row element's: the tag is kept as it comes.
constexpr size_t kMaxNameLength = 64;

bool IsNameEnd(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/';
}
}  // namespace

// Holds a reference to kept, so that string must outlive the filter.
XMLReceiveFilter::XMLReceiveFilter(const XMLReceiveLimits& limits, std::string& kept)
    : mLimits(limits),
      mMaxBytes(std::min(limits.maxXMLLength, XMLHelper::kMaxXMLStreamBody)),
      mKept(kept) {}

bool XMLReceiveFilter::Take(const char* data, size_t length) {
  if (mStop != Stop::kNone) return false;
  mReceived += length;
  if (!TextRunsFit(data, length)) return false;
  // Row cutting needs both a row name and a real limit; SIZE_MAX stands for no limit.
  const bool rows = mLimits.rowElement && *mLimits.rowElement && mLimits.maxRows != SIZE_MAX;
  return rows ? TakeWithRows(data, length) : TakePlain(data, length);
}

char* XMLReceiveFilter::AppendPlace(size_t length) {
  if (mStop != Stop::kNone || (mLimits.rowElement && *mLimits.rowElement && mLimits.maxRows != SIZE_MAX))
    return nullptr;
  // Written as a subtraction so that a huge length cannot overflow a sum. It relies on mKept not
  // being longer than mMaxBytes.
  if (length > mMaxBytes - mKept.size()) {
    mStop = Stop::kTooLarge;
    return nullptr;
  }
  const size_t at = mKept.size();
  mKept.resize(at + length);
  return mKept.data() + at;
}

bool XMLReceiveFilter::TakeAppended(size_t length) {
  // The new bytes must be the last ones in mKept, so a caller that filled less than it reserved
  // has to shorten the string first.
  const size_t at = mKept.size() - length;
  mReceived += length;
  if (!TextRunsFit(mKept.data() + at, length)) return false;  // kept: its start names the command
  if (mLimits.maxTags != SIZE_MAX) {
    for (const char *p = mKept.data() + at, *end = p + length;
         (p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr; ++p) {
      if (++mTags > mLimits.maxTags) {
        mStop = Stop::kTooManyTags;
        mKept.resize(at);
        return false;
      }
    }
  }
  return true;
}

// Measures the bytes between any two angle brackets, so the inside of a tag counts as a run too.
// mTextRun lives on between chunks: with a limit of 5, "ab" followed by "cdef" reaches 6 and
// stops.
bool XMLReceiveFilter::TextRunsFit(const char* p, size_t length) {
  if (mLimits.maxTextLength == SIZE_MAX) return true;
  const char* const end = p + length;
  auto next = [end](const char* from, char c) {
    const void* found = std::memchr(from, c, size_t(end - from));
    return found ? static_cast<const char*>(found) : end;
  };
  // The next '<' and '>' are each looked for once: linear however they alternate.
  const char* open = next(p, '<');
  const char* close = next(p, '>');
  for (;;) {
    const char* mark = std::min(open, close);
    mTextRun += size_t(mark - p);
    if (mTextRun > mLimits.maxTextLength) {
      mStop = Stop::kTextTooLong;
      return false;
    }
    if (mark == end) return true;
    mTextRun = 0;
    p = mark + 1;
    if (mark == open) open = next(p, '<');
    else close = next(p, '>');
  }
}

bool XMLReceiveFilter::TakePlain(const char* data, size_t length) {
  if (mLimits.maxTags != SIZE_MAX) {
    for (const char *p = data, *end = data + length;
         (p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr; ++p) {
      if (++mTags > mLimits.maxTags) {
        mStop = Stop::kTooManyTags;
        return false;
      }
    }
  }
  return Keep(data, length);
}

// Takes the piece whole or not at all, so mKept stays within mMaxBytes.
bool XMLReceiveFilter::Keep(const char* data, size_t length) {
  if (length > mMaxBytes - mKept.size()) {
    mStop = Stop::kTooLarge;
    return false;
  }
  mKept.append(data, length);
  return true;
}

bool XMLReceiveFilter::Keep(char c) {
  // Counting happens as a byte is kept, so the tags of dropped rows do not use up the limit.
  if (c == '<' && ++mTags > mLimits.maxTags) {
    mStop = Stop::kTooManyTags;
    return false;
  }
  return Keep(&c, 1);
}

// A small scanner of the markup: tags, end tags, quoted attribute values, and "<!…>" / "<?…>"
// read up to their '>' (the peers write neither comments nor CDATA sections; a text that
// holds one is parsed afterwards all the same, only its rows might not be cut where they
// should).
bool XMLReceiveFilter::TakeWithRows(const char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = data[i];
    const bool skipping = mSkipDepth >= 0;
    switch (mState) {
      case State::kText:
        if (c == '<') {
          mState = State::kTagStart;
          // Held back in a member because the name may be finished only in a later chunk.
          mPending.assign(1, c);
          continue;  // kept or dropped once its name is known
        }
        break;
      case State::kTagStart:
        mPending += c;
        if (c == '/') {
          mEndTag = true;
          mState = State::kEndTag;
        } else if (c == '!' || c == '?') {
          mEndTag = false;
          mState = State::kSpecial;
        } else {
          mEndTag = false;
          mName.assign(1, c);
          mState = State::kName;
          continue;
        }
        // An end tag or a declaration: never a row's start.
        if (!skipping) {
          for (char p : mPending)
            if (!Keep(p)) return false;
        }
        mPending.clear();
        continue;
      case State::kName:
        if (!IsNameEnd(c) && mName.size() < kMaxNameLength) {
          mName += c;
          mPending += c;
          continue;
        }
        NameComplete();
        if (mSkipDepth < 0) {
          for (char p : mPending)
            if (!Keep(p)) return false;
        }
        mPending.clear();
        mState = State::kInTag;
        // Cleared so that a '/' from an earlier tag cannot make this one look self-closing.
        mLast = 0;
        mQuote = 0;
        // The character that ended the name belongs to the tag and may already be its '>' or '/'.
        [[fallthrough]];
      case State::kInTag:
        if (mQuote) {
          if (c == mQuote) mQuote = 0;
        } else if (c == '"' || c == '\'') {
          mQuote = c;
        } else if (c == '>') {
          const bool selfClosing = mLast == '/';
          // Read before TagClosed, which may end the skipping; the closing '>' of a dropped row
          // would otherwise be kept.
          const bool wasSkipping = mSkipDepth >= 0;
          TagClosed(selfClosing);
          mState = State::kText;
          if (wasSkipping) continue;  // the row's last byte goes with it
          break;
        }
        mLast = c;
        break;
      case State::kEndTag:
        if (c == '>') {
          const bool wasSkipping = mSkipDepth >= 0;
          TagClosed(false);
          mState = State::kText;
          if (wasSkipping) continue;
        }
        break;
      case State::kSpecial:
        if (c == '>') mState = State::kText;
        break;
    }
    if (mSkipDepth < 0 && !Keep(c)) return false;
  }
  return true;
}

void XMLReceiveFilter::NameComplete() {
  if (mSkipDepth >= 0) return;
  // mDepth counts the elements already open, so the tag being read is one deeper: in <list><row>,
  // row is met with mDepth 1 and matches a rowDepth of 2.
  if (mDepth + 1 != mLimits.rowDepth || mName != mLimits.rowElement) return;
  if (++mRows <= mLimits.maxRows) return;
  ++mRowsDropped;
  // Remembers the depth outside the row, which tells TagClosed when the row is over.
  mSkipDepth = mDepth;
}

void XMLReceiveFilter::TagClosed(bool selfClosing) {
  if (mEndTag) {
    if (mDepth > 0) --mDepth;
  } else if (!selfClosing) {
    ++mDepth;
  }
  // For a row dropped at depth 1, its start tag raises mDepth to 2 and its end tag returns it to
  // 1, which ends the skipping. A self-closing row leaves mDepth at 1 and ends it at once.
  if (mSkipDepth >= 0 && mDepth == mSkipDepth) mSkipDepth = -1;
}
