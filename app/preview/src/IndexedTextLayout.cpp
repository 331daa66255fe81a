/*
 * Lays out indexed text and its metadata as a document: labelled header lines on a tinted
 * background, a small gap, then the body. layOut() does this for files in general and layOutMail()
 * for messages, whose sender, subject, recipients and date it picks out of the attribute string.
 * Both build on addLabel() and addPlainText(), which hand over one cursor and rely on being called
 * in that order. The stored values use special separator characters, which displayValue() turns
 * into readable ones at the last moment.
 */
#include "preview/IndexedTextLayout.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPalette>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCursor>

#include "preview/LongLines.h"
#include "preview/MoreTextView.h"
#include "search/SpotlightAttributesManager.h"

QString IndexedTextLayout::displayValue(const QString& value) {
  QString shown = value;
  // The three-character separator must go first, else its bars would be taken for line ends:
  // "a‖ↂ‖b‖c" becomes "a / b", a line break, then "c".
  shown.replace(QStringLiteral("‖ↂ‖"), QStringLiteral(" / "));
  shown.replace(QStringLiteral("‖"), QStringLiteral("\n"));
  shown.replace(QStringLiteral("⦚"), QStringLiteral(" ‧ "));
  shown.replace(QStringLiteral("＝"), QStringLiteral(": "));
  return shown;
}

// Replaces only the key of each item and leaves the separators in place, since addLabel() still
// runs displayValue() on the result. An uncatalogued "kMDItemFoo＝x" becomes "Foo＝x" here and "Foo:
// x" on screen.
QString IndexedTextLayout::readableAttributes(const QString& metadata) {
  QStringList items = QString(metadata).replace(QStringLiteral("‖ↂ‖"), QStringLiteral(" / ")).split(u'‖');
  for (QString& item : items) {
    const qsizetype equals = item.indexOf(u'＝');
    // An item without a key or without the separator is kept as it stands.
    if (equals <= 0) continue;
    const QString key = item.left(equals);
    QString name = SpotlightAttributesManager::GetDisplayNameForSpotlightAttribute(key);
    // An attribute the catalogue does not name still shows no internal prefix.
    if (name.isEmpty()) name = QString(key).remove(QRegularExpression("^(kMDItem|com_apple_)"));
    item = name + item.mid(equals);
  }
  return items.join(u'‖');
}

QColor IndexedTextLayout::headerColor(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base);
  // Moves away from the base colour in the direction that stays visible: a light page gets a
  // slightly darker band, a dark page a lighter one.
  return base.lightness() > 128 ? base.darker(108) : base.lighter(140);
}

// Expects the cursor in an empty block, fills it, and opens the next one. An empty value adds
// nothing at all, so callers need not test for it.
void IndexedTextLayout::addLabel(QTextCursor& cursor, const QString& label, const QString& value, const QFont& font,
                                 const QColor& text, const QColor& background) {
  const QString shown = displayValue(value);
  if (shown.isEmpty()) return;
  QTextBlockFormat header;
  header.setBackground(background);  // a block's background spans the whole width
  cursor.setBlockFormat(header);
  QTextCharFormat regular;
  regular.setFont(font);
  regular.setForeground(text);
  QTextCharFormat bold = regular;
  bold.setFontWeight(QFont::Bold);
  // Null and empty differ here: QString() means no label and makes the value bold, while
  // QString("") is a label with no text and leaves the value regular. layOutMail() uses both.
  if (!label.isNull()) {
    cursor.insertText(label, bold);
    cursor.insertText(shown, regular);
  } else {
    cursor.insertText(shown, bold);
  }
  // The new block inherits the tint, and after the last label it is left over empty;
  // addPlainText() clears it.
  cursor.insertBlock(header);
}

// Turns the current empty block into an untinted gap with a font of half size, 6 points for a
// 12-point body, then starts the text in a block of its own.
void IndexedTextLayout::addPlainText(QTextCursor& cursor, const QString& text, const QFont& font, const QColor& color) {
  QTextCharFormat half;
  QFont halfFont = font;
  halfFont.setPointSizeF(font.pointSizeF() / 2);
  half.setFont(halfFont);
  cursor.setBlockFormat(QTextBlockFormat());
  cursor.setBlockCharFormat(half);
  QTextCharFormat body;
  body.setFont(font);
  body.setForeground(color);
  cursor.insertBlock(QTextBlockFormat(), body);
  cursor.insertText(text, body);
}

void IndexedTextLayout::layOut(MoreTextView* view, const IndexedContent& content) {
  const QString body = LongLines::wrapLongLines(content.text, kMaxLineLength);
  // With no metadata there is no header to build, so the text goes in directly.
  if (!content.hasMetadata()) {
    view->setPlainText(body, MoreTextView::WidthFont::PlainText);
    return;
  }
  view->clear();
  view->setBuiltText(MoreTextView::WidthFont::PlainText);
  QTextDocument* document = view->document();
  document->setDefaultFont(view->fixedWidthFont());
  QTextCursor cursor(document);
  cursor.beginEditBlock();
  const QFont font = view->fixedWidthFont();
  const QColor text = view->palette().color(QPalette::Text);
  const QColor background = headerColor(view->palette());
  // These labels name the index's own fields and stay as they are in every language.
  std::pair<const char*, const QString*> lines[] = {
      {"Title: ", &content.title},
      {"People: ", &content.people},
      {"Keywords: ", &content.keywords},
      {"Other Metadata: ", &content.otherMetadata},
      {"File Metadata: ", &content.spotlightMetadata},
      {"Tags: ", &content.tags},
  };
  // Must outlive the loop that prints the lines, because the table holds pointers and not copies.
  const QString attributes = readableAttributes(content.spotlightMetadata);
  // The entry is found by address, so two fields with equal text are not confused.
  for (auto& line : lines)
    if (line.second == &content.spotlightMetadata) line.second = &attributes;
  for (const auto& [label, value] : lines) addLabel(cursor, QString::fromLatin1(label), *value, font, text, background);
  addPlainText(cursor, body, font, text);
  cursor.endEditBlock();
}

// Empty parts are dropped: "a⦚⦚b" gives "a, b", and a string of separators alone gives an empty
// string, which addLabel() then skips.
QString IndexedTextLayout::convertToCommaDelimitedList(const QString& list) {
  QStringList parts = list.split(u'⦚', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return QString();
  return parts.join(QStringLiteral(", "));
}

QString IndexedTextLayout::parseDate(const QString& text) {
  QDateTime date = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm"));
  // Text in another form is shown as it came, not lost.
  if (!date.isValid()) return text;
  // Only declares the digits to be UTC; the shift happens in toLocalTime().
  date.setTimeSpec(Qt::UTC);
  const QDateTime local = date.toLocalTime();
  const QLocale locale;
  return locale.toString(local.date(), QLocale::LongFormat) + u' ' +
         locale.toString(local.time(), QLocale::ShortFormat);
}

namespace {
// "names (addresses)" when both are there, else whichever is (addresses first).
QString Person(const QString& names, const QString& addresses) {
  // The two-argument arg() fills both places in one pass, so a "%2" inside a name is not replaced
  // by the addresses.
  if (!names.isEmpty() && !addresses.isEmpty()) return QStringLiteral("%1 (%2)").arg(names, addresses);
  return addresses.isEmpty() ? names : addresses;
}
}  // namespace

void IndexedTextLayout::layOutMail(MoreTextView* view, const IndexedContent& content) {
  QString subject, title, senderNames, senderAddresses, recipientNames, recipientAddresses, received, modified;
  // Maps attribute keys to the fields they fill. Two keys share recipientAddresses, so whichever
  // comes later in the metadata decides it.
  const std::pair<const char*, QString*> roles[] = {
      {"kMDItemSubject", &subject},
      {"kMDItemTitle", &title},
      {"kMDItemAuthors", &senderNames},
      {"kMDItemAuthorEmailAddresses", &senderAddresses},
      {"kMDItemRecipients", &recipientNames},
      {"kMDItemRecipientEmailAddresses", &recipientAddresses},
      {"kMDItemPrimaryRecipientEmailAddresses", &recipientAddresses},
      {"com_apple_mail_dateReceived", &received},
      {"kMDItemContentModificationDate", &modified},
  };
  for (const QString& item : content.spotlightMetadata.split(u'‖')) {
    const qsizetype equals = item.indexOf(u'＝');
    if (equals < 0) continue;
    const QString key = item.left(equals), value = item.mid(equals + 1);
    // Skipped, so that an empty item cannot wipe out a value found earlier.
    if (value.isEmpty()) continue;
    for (const auto& [role, field] : roles)
      if (key == QLatin1String(role)) *field = value;  // a later item of the same role wins
  }
  // Has to happen before addLabel(), whose displayValue() would otherwise show the list separators
  // as dots.
  for (QString* list : {&senderNames, &senderAddresses, &recipientNames, &recipientAddresses})
    *list = convertToCommaDelimitedList(*list);

  view->clear();
  view->setBuiltText(MoreTextView::WidthFont::VariableWidth);
  QTextDocument* document = view->document();
  const QFont font = view->variableWidthFont();
  document->setDefaultFont(font);
  QFont larger = font;
  larger.setPointSizeF(font.pointSizeF() + 2);
  const QColor text = view->palette().color(QPalette::Text);
  const QColor grey = QColor::fromRgbF(0.33f, 0.33f, 0.33f);
  const QColor background = headerColor(view->palette());
  QTextCursor cursor(document);
  cursor.beginEditBlock();
  // The null label makes the sender bold; the subject below it passes an empty one and stays
  // regular, with the title standing in when there is no subject.
  addLabel(cursor, QString(), Person(senderNames, senderAddresses), larger, text, background);
  addLabel(cursor, QString(""), subject.isEmpty() ? title : subject, font, text, background);
  addLabel(cursor, QCoreApplication::translate("PreviewController", "To: "), Person(recipientNames, recipientAddresses),
           font, grey, background);
  // The modification date serves only when no received date was found; with neither, the line is
  // left out.
  const QString date = received.isEmpty() ? modified : received;
  if (!date.isEmpty())
    addLabel(cursor, QCoreApplication::translate("PreviewController", "Date: "), parseDate(date), font, grey,
             background);
  addPlainText(cursor, LongLines::wrapLongLines(content.text, kMaxLineLength), font, text);
  cursor.endEditBlock();
}
