// ExcerptText: the excerpt a result cell shows. The text is built from the values of the
// metadata attributes the search filters on ("Authors: Ann; …") followed by the engine's
// excerpt; the engine's piece separators become " / " and the search words found in it are
// the hits drawn in bold (found by the same tokenizer the index uses). No state.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "lexon/QuorvalQuery.h"
#include "searchcenter/QVTypes.h"

struct FormattedExcerpt {
  struct Hit {
    int position = 0, length = 0;  // in UTF-16 code units of `text`
    bool operator==(const Hit&) const = default;
  };
  QString text;
  QList<Hit> hits;  // in the order the hits come
};

namespace ExcerptText {
// The unformatted excerpt text of a row: each filter attribute found in the row's attributes
// text as "<display name>: <value>", then the engine's excerpt, joined by "; ". Nothing when
// neither the attributes nor the excerpt of the row are there yet.
std::optional<QString> forRow(QVSearchRef search, int row, const QStringList& filterAttributes);

// The same from the two texts of a row (nothing for the ones the engine did not have).
std::optional<QString> compose(const std::optional<QString>& attributesText, const std::optional<QString>& excerpt,
                               const QStringList& filterAttributes);

// The text with "‖ↂ‖" made " / ", the stray halves "‖ↂ", "ↂ‖" removed and each run of line
// breaks and tabs one space (a cell is one line)…
QString plain(const QString& text);
// …and the hits of `words` in it.
FormattedExcerpt format(const QString& text, const std::vector<QuorvalSearchWord>& words);
}  // namespace ExcerptText

Q_DECLARE_METATYPE(FormattedExcerpt)
