// SuggestPopover: the small transient panel beside the query that proposes a better word
// for a likely typo ("Did you mean …?"), with a button that applies it. It never takes the
// keyboard; the tab closes it when the query changes or runs again. Main thread only.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

class SuggestPopover : public QFrame {
  Q_OBJECT
public:
  explicit SuggestPopover(QWidget* parent = nullptr);

  // The text format with two %1/%2 places: the word to replace, the proposed word.
  static QString formatString();
  // Shows the proposal to the right of `anchor`'s visible rectangle.
  void showSuggestion(const QString& badWord, const QString& betterWord, QWidget* anchor);
  QLabel* field() const { return mField; }
  QPushButton* fixButton() const { return mFixButton; }

signals:
  // The fix button was pressed (the popover has hidden).
  void fixRequested();

private:
  QLabel* mField;
  QPushButton* mFixButton;
};
