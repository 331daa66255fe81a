/*
 * Builds the tooltip of one search result, as plain text or as rich text. Build reads the match's
 * data and appends each line to both forms at once, and the two public functions pick one.
 * Excerpts come from the engine: if it has none for the row yet, one is requested and this tooltip
 * goes without it.
 */
#include "search/ResultTooltip.h"

#include <QCoreApplication>
#include <QStringList>

#include "search/ExcerptText.h"
#include "search/MatchInfos.h"
#include "search/MatchesModel.h"
#include "searchcenter/QVSearch.h"
#include "shell/DisplayNames.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("Tooltips", english); }
constexpr int32_t kTooltipExcerptWords = 40;

// The tooltip as it is assembled: plain and rich at once.
class Lines {
public:
  // A header and its value, on a new line or after a space on the current one.
  void append(const QString& header, const QString& plainValue, const QString& richValue, bool onNewLine) {
    if (!mPlain.isEmpty()) {
      mPlain += onNewLine ? QStringLiteral("\n") : QStringLiteral(" ");
      mRich += onNewLine ? QStringLiteral("<br>") : QStringLiteral(" ");
    }
    mPlain += header + QStringLiteral(": ") + plainValue;
    // The rich value goes in as given, so the caller escapes it; the header is escaped here.
    mRich += QStringLiteral("<b>") + header.toHtmlEscaped() + QStringLiteral(":</b> ") + richValue;
  }
  void append(const QString& header, const QString& value, bool onNewLine) {
    // An empty value leaves out its header too; the four-argument form keeps it.
    if (!value.isEmpty()) append(header, value, value.toHtmlEscaped(), onNewLine);
  }
  QString plain() const { return mPlain; }
  QString rich() const { return QStringLiteral("<p style='white-space:pre'>") + mRich + QStringLiteral("</p>"); }

private:
  QString mPlain, mRich;
};

// Each piece is escaped on its own, because escaping the whole text first would shift the hit
// positions. Hits are expected in rising order: after one at 3 with length 4, a hit at 5 is
// skipped as overlapping and one at 7 is taken.
QString RichExcerpt(const FormattedExcerpt& excerpt) {
  QString html;
  int at = 0;
  for (const FormattedExcerpt::Hit& hit : excerpt.hits) {
    if (hit.position < at) continue;
    html += excerpt.text.mid(at, hit.position - at).toHtmlEscaped();
    html += QStringLiteral("<b>") + excerpt.text.mid(hit.position, hit.length).toHtmlEscaped() + QStringLiteral("</b>");
    at = hit.position + hit.length;
  }
  return html + excerpt.text.mid(at).toHtmlEscaped();
}

std::optional<Lines> Build(int row, const ResultTooltip::Context& context) {
  const std::optional<MatchInfos> infos = MatchInfos::read(context.search, row);
  if (!infos) return std::nullopt;
  const QString path = DisplayNames::convertPathToPosix(infos->path);
  QString fileName = path.section('/', -1, -1, QString::SectionSkipEmpty);
  QString extension;
  // Called for the extension it writes; its result is not used.
  DisplayNames::displayNameForPath(path, QString(), QString(), QString(), &extension);
  // For /docs/a.pdf this is /docs. Without a slash the index is -1, which becomes 0 and gives an
  // empty folder, so the Path line is left out.
  const QString folder = path.left(std::max<qsizetype>(0, path.lastIndexOf('/')));
  // Compared before the next statement can clear fileName, or a title equal to it would appear.
  const QString title = infos->title == fileName ? QString() : infos->title;
  if (!DisplayNames::showFilenameForExtension(extension)) fileName.clear();

  Lines lines;
  lines.append(Tr("File"), fileName, true);
  lines.append(Tr("Title"), title, true);
  lines.append(Tr("Author"), infos->author, true);
  lines.append(Tr("Path"), folder, true);
  const QString date = MatchesModel::dateText(infos->date), size = MatchesModel::sizeText(infos->size);
  lines.append(context.dateName, date, date.toHtmlEscaped(), true);  // always shown
  lines.append(Tr("Size"), size, size.toHtmlEscaped(), false);
  if (!infos->tags.isEmpty()) {
    QStringList names;
    // Only the first line of each entry is shown.
    for (const QString& item : infos->tags.split(QStringLiteral("‖ↂ‖"))) names << item.section('\n', 0, 0);
    lines.append(Tr("Tags"), names.join(QStringLiteral(", ")), true);
  }
  if (context.includeExcerpt && context.excerptsCanBeRequested) {
    const char* excerpt = nullptr;
    if (QVGetMatchExcerpt(context.search, row, &excerpt)) {
      const FormattedExcerpt formatted =
          ExcerptText::format(QString::fromUtf8(excerpt ? excerpt : ""), context.searchWords);
      lines.append(Tr("Excerpt"), formatted.text, RichExcerpt(formatted), true);
    } else {
      const int64_t stored = UserDefaults::standardUserDefaults().integerForKey("ExcerptsLengthInWords");
      // The stored length wins unless it is 0; with 0 stored and 0 in the context, 40 is used.
      int32_t words = int32_t(stored != 0 ? stored : context.excerptWords);
      // The engine takes a length of 0 as no request at all: a list that shows no excerpt
      // still gets one for its tooltips.
      if (words <= 0) words = kTooltipExcerptWords;
      QVRequestMatchesExcerpts(context.search, row, row, words);
    }
  }
  return lines;
}
}  // namespace

std::optional<QString> ResultTooltip::toolTipForRow(int row, const Context& context) {
  const std::optional<Lines> lines = Build(row, context);
  return lines ? std::optional<QString>(lines->plain()) : std::nullopt;
}

std::optional<QString> ResultTooltip::richToolTipForRow(int row, const Context& context) {
  const std::optional<Lines> lines = Build(row, context);
  return lines ? std::optional<QString>(lines->rich()) : std::nullopt;
}
