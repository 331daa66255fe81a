/*
 * Builds the one-line text shown for a result row and finds the search words in it. forRow asks
 * the engine for the row's attributes and excerpt, and compose joins them into one string. format
 * passes such a string through plain, which replaces the piece marks, and searches the result, so
 * that the hit positions index the text that is shown.
 */
#include "search/ExcerptText.h"

#include "search/SpotlightAttributesManager.h"
#include "searchcenter/QVSearch.h"

namespace {
const QString kPieceSeparator = QStringLiteral("‖ↂ‖");
const QString kLeadingHalf = QStringLiteral("‖ↂ");
const QString kTrailingHalf = QStringLiteral("ↂ‖");
const QChar kAttributeSeparator(0x2016);  // ‖
const QChar kAttributeEquals(0xFF1D);     // ＝

QString DisplayNameOf(const QString& key) {
  const SpotlightAttributeCatalogue& catalogue = SpotlightAttributesManager::GetAllSpotlightAttributes();
  const auto found = catalogue.constFind(key);
  return found != catalogue.constEnd() && !found->name.isEmpty() ? found->name : key;
}
bool BreaksTheLine(QChar c) {
  return c == u'\n' || c == u'\r' || c == u'\t' || c == u'\f' || c == u'\v' ||
         c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A cell shows one line, where a line break takes no room: the last word of a line and the
// first of the next (a PDF's text lines, a text file's) would read as one word. Each run of
// line breaks and tabs becomes one space.
QString OnOneLine(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!BreaksTheLine(text[i])) {
      out += text[i];
      continue;
    }
    while (i + 1 < text.size() && BreaksTheLine(text[i + 1])) ++i;
    // For “a\r\n\tb” the inner loop stops on the tab, one space is added and the outer loop goes
    // on at “b”.
    out += u' ';
  }
  return out;
}
}  // namespace

std::optional<QString> ExcerptText::compose(const std::optional<QString>& attributesText,
                                            const std::optional<QString>& excerpt,
                                            const QStringList& filterAttributes) {
  // No value differs from an empty text: nullopt means that neither source answered, while an
  // excerpt that is present but empty gives an empty string.
  if (!attributesText && !excerpt) return std::nullopt;
  QString text;
  if (attributesText) {
    for (const QString& key : filterAttributes) {
      const int at = int(attributesText->indexOf(key + kAttributeEquals));
      if (at < 0) continue;
      // The 1 skips the equals sign: a key of 5 characters found at 10 has its value from 16 up to
      // the next separator, or to the end of the text if none follows.
      const int start = at + int(key.size()) + 1;
      const int end = int(attributesText->indexOf(kAttributeSeparator, start));
      const QString value = attributesText->mid(start, end < 0 ? -1 : end - start);
      if (!text.isEmpty()) text += QStringLiteral("; ");
      text += DisplayNameOf(key) + QStringLiteral(": ") + value;
    }
  }
  if (excerpt && !excerpt->isEmpty()) {
    if (!text.isEmpty()) text += QStringLiteral("; ");
    text += *excerpt;
  }
  return text;
}

std::optional<QString> ExcerptText::forRow(QVSearchRef search, int row, const QStringList& filterAttributes) {
  if (!search) return std::nullopt;
  std::optional<QString> attributes, excerpt;
  const char* utf8 = nullptr;
  if (!filterAttributes.isEmpty() && QVGetMatchSpotlightAttributes(search, row, &utf8))
    attributes = QString::fromUtf8(utf8 ? utf8 : "");
  // Reset so that the attributes' text cannot be taken for the excerpt.
  utf8 = nullptr;
  if (QVGetMatchExcerpt(search, row, &utf8)) excerpt = QString::fromUtf8(utf8 ? utf8 : "");
  return compose(attributes, excerpt, filterAttributes);
}

QString ExcerptText::plain(const QString& text) {
  QString shown = text;
  // The whole separator must go first: it contains both halves, and removing “‖ↂ” from it earlier
  // would leave a stray “‖” instead of “ / ”.
  shown.replace(kPieceSeparator, QStringLiteral(" / "));
  shown.remove(kLeadingHalf);
  shown.remove(kTrailingHalf);
  return OnOneLine(shown);
}

FormattedExcerpt ExcerptText::format(const QString& text, const std::vector<QuorvalSearchWord>& words) {
  FormattedExcerpt formatted;
  formatted.text = plain(text);
  if (words.empty() || formatted.text.isEmpty()) return formatted;
  std::vector<QuorvalFoundWord> found;
  QuorvalQueryText::SearchOneDoc(reinterpret_cast<const char16_t*>(formatted.text.utf16()),
                                 int32_t(formatted.text.size()), words, found);
  // Empty hits and hits that reach outside the text are dropped, so each range kept can be applied
  // to formatted.text as it is.
  for (const QuorvalFoundWord& hit : found)
    if (hit.position >= 0 && hit.length > 0 && hit.position + hit.length <= formatted.text.size())
      formatted.hits.append({hit.position, hit.length});
  return formatted;
}
