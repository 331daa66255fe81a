// MailReader: mail messages and mailboxes through GMime 3: headers (subject, senders and
// recipients, date), the text of every text part in its own charset (an HTML part's visible
// text through Gumbo when there is no plain one), forwarded messages, and the names of
// attachments.
//
// One message file (".eml", ".mime", Apple Mail's ".emlx" with its byte count and property
// list) is one document; a mailbox (mbox: ".mbox", Thunderbird's folders) is one document
// holding each of its messages in order. A damaged message gives what GMime can read of it
// and the parse goes on with the next one.
// Bounds: 50,000 messages, 16 levels of nested parts, text parts of 32 MiB encoded, text
// of DocumentFields::kMaxContentUnits. Stateless functions; safe for concurrent use on
// distinct files. Throws HierarchicalException ("Mail", what 1) for a file that cannot be
// opened, std::bad_alloc otherwise.
#pragma once

#include <atomic>
#include <string>

struct MailText {
  std::u16string content, title, people, keywords, otherMetadata, spotlightAttributes;
  long date = 0;
  size_t messages = 0;  // messages read
};

namespace MailReader {

// `emlx`: the file begins with the message's byte count on a line of its own.
bool ReadMessageFile(const std::string& path, bool emlx, MailText& out, const std::atomic<bool>* aborted);
bool ReadMailbox(const std::string& path, MailText& out, const std::atomic<bool>* aborted);
// True when the first bytes of the file are those of an mbox ("From " at the start).
bool LooksLikeMailbox(const std::string& path);

}  // namespace MailReader
