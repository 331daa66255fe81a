/*
 * Turns a text document into RTF or HTML bytes and writes bytes to a file in one step.
 * documentWithHighlights makes a coloured copy, which can then be passed to rtf or html. For RTF
 * the body is composed before the font and colour tables, because the tables collect their entries
 * as the body asks for indexes; in the finished bytes they stand in front of it.
 */
#include "preview/TextExport.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <map>

#include "preview/HighlightPalette.h"

std::unique_ptr<QTextDocument> TextExport::documentWithHighlights(const QTextDocument& source,
                                                                  const QList<Occurrence>& hits) {
  // The colours go into a clone, so the source keeps its look; the hits' positions stay valid
  // because only formats change.
  std::unique_ptr<QTextDocument> copy(source.clone());
  QTextCursor cursor(copy.get());
  cursor.beginEditBlock();
  for (const Occurrence& hit : hits) {
    cursor.setPosition(int(hit.location));
    cursor.setPosition(int(hit.location + hit.length), QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setBackground(HighlightPalette::lightHighlightColor(hit.searchItemIdx));
    format.setForeground(Qt::black);  // on the light colour, also from a dark window
    format.setFontWeight(QFont::Bold);
    // Merging changes just the three properties set, so family, size and italics stay.
    cursor.mergeCharFormat(format);
  }
  cursor.endEditBlock();
  return copy;
}

namespace {
// RTF text: the control characters escaped, everything beyond ASCII as \uN? (signed 16-bit).
void AppendEscaped(QByteArray& out, const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += char(u);
    } else if (u == '\t') {
      // The space ends the control word; without it a following letter would be read as part of
      // it.
      out += "\\tab ";
    } else if (u == QChar::LineSeparator || u == '\n') {
      out += "\\line ";
    } else if (u >= 0x20 && u < 0x80) {
      out += char(u);
    } else if (u >= 0x80) {
      out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
    }
  }
}

// The colour table of an RTF file: index 0 is the default colour.
class ColourTable {
public:
  int indexOf(const QColor& colour) {
    // rgb() leaves out the alpha, so colours differing only there share an entry.
    const QRgb rgb = colour.rgb();
    // Counting starts at 1, as the lone semicolon in table() takes index 0.
    auto [it, added] = mIndexes.try_emplace(rgb, int(mColours.size()) + 1);
    if (added) mColours << colour;
    return it->second;
  }
  QByteArray table() const {
    QByteArray out = "{\\colortbl;";
    for (const QColor& c : mColours)
      out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue()) + ';';
    return out + '}';
  }

private:
  std::map<QRgb, int> mIndexes;
  QList<QColor> mColours;
};

class FontTable {
public:
  int indexOf(const QString& family) {
    // Unlike colours, fonts count from 0.
    auto [it, added] = mIndexes.try_emplace(family, int(mFamilies.size()));
    if (added) mFamilies << family;
    return it->second;
  }
  QByteArray table() const {
    QByteArray out = "{\\fonttbl";
    for (int i = 0; i < mFamilies.size(); ++i) {
      out += "{\\f" + QByteArray::number(i) + "\\fnil ";
      AppendEscaped(out, mFamilies[i]);
      out += ";}";
    }
    return out + '}';
  }

private:
  std::map<QString, int> mIndexes;
  QStringList mFamilies;
};
}  // namespace

QByteArray TextExport::rtf(const QTextDocument& document) {
  ColourTable colours;
  FontTable fonts;
  // Entered first to get index 0, which \deff0 in the header names as the default.
  fonts.indexOf(document.defaultFont().family());
  QByteArray body;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // Resets paragraph and character formatting, which would otherwise carry over from the
    // paragraph before.
    body += "\\pard\\plain ";
    const QBrush shade = block.blockFormat().background();
    if (shade.style() != Qt::NoBrush) body += "\\cbpat" + QByteArray::number(colours.indexOf(shade.color())) + ' ';
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      const QFont font = format.font();
      // The braces keep the fragment's formatting from reaching the next one.
      body += "{\\f" + QByteArray::number(fonts.indexOf(font.family()));
      // A font sized in pixels has a point size of -1 and takes the document's.
      const double points = font.pointSizeF() > 0 ? font.pointSizeF() : document.defaultFont().pointSizeF();
      // \fs counts half points: 10.5 points become \fs21.
      if (points > 0) body += "\\fs" + QByteArray::number(qRound(points * 2));
      if (font.bold()) body += "\\b";
      if (format.foreground().style() != Qt::NoBrush)
        body += "\\cf" + QByteArray::number(colours.indexOf(format.foreground().color()));
      if (format.background().style() != Qt::NoBrush) {
        const QByteArray index = QByteArray::number(colours.indexOf(format.background().color()));
        body += "\\highlight" + index + "\\cb" + index;  // word processors read one or the other
      }
      body += ' ';
      AppendEscaped(body, fragment.text());
      body += '}';
    }
    // \par stands only between blocks, so the last one adds no empty paragraph.
    body += block.next().isValid() ? "\\par\n" : "\n";
  }
  return "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0" + fonts.table() + '\n' + colours.table() + '\n' + body + "}\n";
}

QByteArray TextExport::html(const QTextDocument& document) {
  QString page = document.toHtml();
  page.remove(
      QRegularExpression(QStringLiteral("^\\s*<!DOCTYPE[^>]*>\\s*"), QRegularExpression::CaseInsensitiveOption));
  // Whatever character-set declarations the page has make way for one UTF-8 declaration.
  page.remove(QRegularExpression(QStringLiteral("<meta\\s+charset=[^>]*>"), QRegularExpression::CaseInsensitiveOption));
  page.remove(QRegularExpression(QStringLiteral("<meta\\s+http-equiv=\"?content-type\"?[^>]*>"),
                                 QRegularExpression::CaseInsensitiveOption));
  const QRegularExpression head(QStringLiteral("<head[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch at = head.match(page);
  const QString charset = QStringLiteral("<meta charset=\"utf-8\" />");
  if (at.hasMatch()) page.insert(at.capturedEnd(), charset);
  else page.prepend(QStringLiteral("<head>") + charset + QStringLiteral("</head>"));
  // toUtf8 makes the bytes match the character set declared above.
  return QByteArrayLiteral("<!DOCTYPE html>\n") + page.toUtf8();
}

bool TextExport::writeAtomically(const QString& path, const QByteArray& data) {
  QSaveFile file(path);
  // QSaveFile writes to a temporary file that takes the path's place only in commit, so a failed
  // write leaves an existing file as it was.
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(data) != data.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
