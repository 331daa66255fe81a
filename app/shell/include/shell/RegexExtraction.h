// RegexExtraction: the capture groups of the first match of a pattern (PCRE syntax, no
// options). An invalid pattern matches nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Group 1 of the first match; without a match the text itself when `wholeWhenNoMatch`, else
// nullopt; nullopt too when the group did not take part in the match.
std::optional<QString> extractFirstCapturingGroupOfFirstOccurenceOfRegexInString(
    const QString& pattern, const QString& text, bool wholeWhenNoMatch);
// One entry per capture group of the first match (an empty text for a group that did not
// take part); nullopt without a match.
std::optional<QStringList> extractCapturingGroupsOfFirstOccurenceOfRegexInString(
    const QString& pattern, const QString& text);
