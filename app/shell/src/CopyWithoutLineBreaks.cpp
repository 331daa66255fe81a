#include "shell/CopyWithoutLineBreaks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QTextEdit>

namespace {
bool IsBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar(0x2028); }
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == QChar(0x00A0); }
}  // namespace

QString CopyWithoutLineBreaks::joinLines(const QString& input, bool* joined) {
  QString text = input;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  // The blanks that end a line go first, so that the run after a break is judged alone.
  QString trimmed;
  trimmed.reserve(text.size());
  for (const QChar c : text) {
    if (IsBreak(c)) {
      while (!trimmed.isEmpty() && IsBlank(trimmed.back())) trimmed.chop(1);
    }
    trimmed += c;
  }
  QString out;
  out.reserve(trimmed.size());
  bool anyJoined = false;
  for (qsizetype i = 0; i < trimmed.size();) {
    const QChar c = trimmed[i];
    if (!IsBreak(c) || i + 1 == trimmed.size()) {
      out += c;
      ++i;
      continue;
    }
    qsizetype end = i + 1;
    while (end < trimmed.size() && (IsBlank(trimmed[end]) || IsBreak(trimmed[end]))) ++end;
    if (end > i + 1) {
      // A paragraph break or an indented line: the break and its run stay as they are.
      out += trimmed.mid(i, end - i);
      i = end;
      continue;
    }
    out += u' ';
    anyJoined = true;
    ++i;
  }
  if (joined) *joined = anyJoined;
  return out;
}

bool CopyWithoutLineBreaks::canCopy(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
    return line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
  }
  if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) return edit->textCursor().hasSelection();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->textCursor().hasSelection();
  // Any other widget that declares a copy() slot (tables of results, previews).
  return widget && widget->metaObject()->indexOfMethod("copy()") >= 0;
}

void CopyWithoutLineBreaks::copy(QWidget* widget) {
  if (!canCopy(widget)) return;
  QMetaObject::invokeMethod(widget, "copy", Qt::DirectConnection);
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString text = clipboard->text();
  if (text.isEmpty()) return;
  bool joined = false;
  const QString result = joinLines(text, &joined);
  if (joined) clipboard->setText(result);
}
