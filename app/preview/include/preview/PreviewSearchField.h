// PreviewSearchField: the field that searches inside a preview tab's document, with its menu
// of search operators and, for the exact-string operators, the ignore options, for the
// regular expression its options. The menu's items carry tags: below 100 an operator code,
// 100 + bit an ignore-mask bit, 200 + bit a regular-expression option bit. Return (or a
// change in the menu) asks for a search of the field's text as one query term. Starts with
// the query syntax (4), no ignore bits, no options. Main thread only.
#pragma once

#include <QWidget>
#include <cstdint>

class QLineEdit;
class QMenu;
class QToolButton;

class PreviewSearchField : public QWidget {
  Q_OBJECT
public:
  static constexpr int kIgnoreMaskTagBase = 100;
  static constexpr int kRegexOptionsTagBase = 200;

  explicit PreviewSearchField(QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return mField; }
  QToolButton* optionsButton() const { return mOptions; }
  QMenu* menu() const { return mMenu; }
  QString text() const;
  // Shows the text untouched (no search starts).
  void setText(const QString& text);
  uint32_t searchOperator() const { return mOperator; }
  void setSearchOperator(uint32_t op) { mOperator = op; }
  uint32_t ignoreMask() const { return mIgnoreMask; }
  uint32_t regexOptions() const { return mRegexOptions; }
  // `text` as the query term of the field's operator and options.
  QString searchTerm(const QString& text) const;
  // The menu item of `tag` chosen: the operator, or one bit switched.
  void searchFieldMenu(int tag);
  // Ticks and shows the menu's items as the field stands (run as the menu opens).
  void validateMenu();

signals:
  void searchRequested(const QString& text);

private:
  QLineEdit* mField;
  QToolButton* mOptions;
  QMenu* mMenu;
  uint32_t mOperator = 4;
  uint32_t mIgnoreMask = 0;
  uint32_t mRegexOptions = 0;
};
