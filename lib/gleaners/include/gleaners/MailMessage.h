// MailMessage: one mail message file as a reader sees it: its subject, senders, recipients,
// date and body text (the text of every text part in its own charset, an HTML part's visible
// text when there is no plain one, forwarded messages, the names of attachments), through
// GMime 3 with the bounds of the mail extractors.
//
// A plain value; ReadMailMessage is stateless and safe for concurrent use on distinct files.
#pragma once

#include <cstdint>
#include <string>

struct MailMessage {
  std::u16string subject, from, to, body;  // `from` and `to`: addresses joined by ", "
  int64_t date = 0;                        // seconds since 1970 (UTC); 0 when the message has none

  // Reads the message file at `path` (".eml", or Apple Mail's ".emlx" with `emlx`, whose first
  // line is the message's byte count). False when the file cannot be opened or holds no
  // message.
  static bool Read(const std::string& path, bool emlx, MailMessage& out);
};
