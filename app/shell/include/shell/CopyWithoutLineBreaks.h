// CopyWithoutLineBreaks: "Copy without Line Breaks" of the Edit menu. The focused widget
// copies as usual; then the line breaks of wrapped text become spaces, while paragraph
// breaks (a blank line) and breaks before an indented line stay. Main thread only.
#pragma once

#include <QString>

class QWidget;

class CopyWithoutLineBreaks {
public:
  // The text with its wrapping breaks joined: CR LF becomes CR; line breaks are LF, CR,
  // U+0085 and U+2028; the spaces, tabs and no-break spaces before a break go; a break that
  // ends the text, or is followed by spaces, tabs, no-break spaces or breaks, stays (the
  // scan goes on after that run); every other break becomes one space. `joined` tells
  // whether any break became a space.
  static QString joinLines(const QString& text, bool* joined = nullptr);

  // Whether `widget` (the focused one) has a copy command that can act now.
  static bool canCopy(const QWidget* widget);
  // Sends copy to `widget`, then rewrites the clipboard's text when some break was joined
  // (otherwise the clipboard keeps what the copy put there).
  static void copy(QWidget* widget);
};
