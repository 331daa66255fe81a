// CriterionRowDefaults: the user defaults behind criterion rows: the registered values, the
// one-time addition of two attribute keys to an older stored attribute list, a new row preset
// from the user's last choices, and those choices remembered as a row yields its query or
// filter. Main thread only (the standard user defaults).
#pragma once

#include <QStringList>

#include "search/CriterionRecord.h"

namespace CriterionRowDefaults {
// The attribute keys a row's attribute menu offers before the user chooses others.
QStringList defaultActiveSpotlightAttributes();

// Registers every default a row reads ("complexLast…", "activeSpotlightAttributes",
// "StringSeparator").
void registerDefaults();
// The stored attribute list; the first time it is read ("activeSpotlightAttributes-v8" unset)
// a list that differs from the default gets "kMDItemLogicalSize" and
// "kMDItemTextContentLength" appended and saved.
QStringList activeSpotlightAttributes();

// The row kinds of the add-criterion menu: a field mask (0 and above) or one of the filter
// kinds of CriterionRecord::FieldTag. A new row of that kind preset from the last choices.
CriterionRecord presetForTag(int tag);
// What a row that yields a query or filter leaves for the next new row.
void rememberQueryChoices(const CriterionRecord& row);
void rememberFilterChoices(const CriterionRecord& row);
}  // namespace CriterionRowDefaults
