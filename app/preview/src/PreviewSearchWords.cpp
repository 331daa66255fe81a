/*
 * Splits a search string into words, keeps one highlight flag per word and turns the words back
 * into text for display. Flags match words by position, so the list is topped up after each parse
 * and each assignment.
 */
#include "preview/PreviewSearchWords.h"

#include "preview/HitExtractor.h"

namespace {
// A search word as the user typed it.
QString DisplayText(const QuorvalSearchWord& word) {
  if (!word.regExp.empty()) return QString::fromStdU16String(word.regExp);
  if (!word.exactString.empty()) return QString::fromStdU16String(word.exactString);
  QString text = QString::fromStdU16String(word.text);
  if (word.flags & QuorvalSearchWord::kWildcardBefore) text.prepend(u'*');
  if (word.flags & QuorvalSearchWord::kWildcardAfter) text.append(u'*');
  // The minus goes on last, so an excluded word with both wildcards reads "-*word*".
  if (word.IsExcluded()) text.prepend(u'-');
  return text;
}
}  // namespace

void PreviewSearchWords::setSearchString(const QString& searchString, bool asInitialSearchString, bool keepFlags) {
  if (asInitialSearchString) mInitialSearchString = searchString;
  mWords.clear();
  QuorvalQueryText::ParseSearchString(reinterpret_cast<const char16_t*>(searchString.utf16()), mWords);
  // Kept flags stay at their positions: the second flag then applies to whichever word is now
  // second.
  if (!keepFlags) mHighlightFlags.clear();
  extendFlags();
}

QStringList PreviewSearchWords::displayTexts() const {
  QStringList texts;
  for (const QuorvalSearchWord& word : mWords) texts << DisplayText(word);
  return texts;
}

void PreviewSearchWords::setHighlightFlags(const QList<bool>& flags) {
  mHighlightFlags = flags;
  extendFlags();
}

qsizetype PreviewSearchWords::excerptExtension() const {
  return HitExtractor::extensionForCursor(mExcerptsLengthCursor);
}

void PreviewSearchWords::extendFlags() {
  while (mHighlightFlags.size() < qsizetype(mWords.size())) mHighlightFlags << true;
}
