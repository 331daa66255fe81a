// The result fields of a mail extraction, shared by the two mail extractors.
#pragma once

#include <string>

#include "DocumentFields.h"
#include "MailReader.h"

inline void AppendMailText(const MailText& mail, std::u16string& content, std::u16string& title,
                           std::u16string& people, std::u16string& spotlightAttributes, long& date) {
  DocumentFields::AppendContent(content, mail.content);
  DocumentFields::AppendValue(title, mail.title);
  DocumentFields::AppendValue(people, mail.people);
  if (!spotlightAttributes.empty() && !mail.spotlightAttributes.empty()) spotlightAttributes += u'\u2016';
  spotlightAttributes += mail.spotlightAttributes;
  if (mail.date > 0) date = mail.date;
}
