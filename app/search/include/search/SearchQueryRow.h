// SearchQueryRow: the query row of a search tab: the field choice, the query field, the
// search progress (abortable) and the search button, the word completions of the field and
// the typo proposal beside it. It shows what its tab tells it and says what the user asked
// for through signals; it runs nothing itself. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

class ProgressIndicatorToolTip;
class QCompleter;
class QLineEdit;
class QToolButton;
class SuggestPopover;

class SearchQueryRow : public QWidget {
  Q_OBJECT
public:
  explicit SearchQueryRow(QWidget* parent = nullptr);

  QLineEdit* queryField() const { return mQueryField; }
  ProgressIndicatorToolTip* progress() const { return mProgress; }
  QToolButton* fieldChoiceButton() const { return mFieldChoiceButton; }
  // Ticks the field choice of `mask` and shows its icon.
  void showSearchOnFields(uint32_t mask);
  // The field choice ticked (255 when none is).
  uint32_t shownSearchOnFields() const;
  // With criterion rows the query field and its field choice give way; the progress and the
  // search button stay.
  void setCriteriaMode(bool criteria);
  // The search button shows unless search-as-you-type ("SearchAsYouType") is on.
  void showSearchButton(bool show);
  bool searchButtonVisible() const { return mSearchButtonVisible; }
  void searchAsYouTypeChanged();
  // Offers to replace typographic quotes of a query field by straight ones.
  static void fixCurlyQuotesIn(QLineEdit* field);

  // The progress of a run: started (indeterminate until the first poll), polled, finished.
  void showRunStarted();
  void showRunProgress(uint32_t phase, float fraction);
  void showRunFinished();

  // The engine's words for the word at `field`'s cursor, as a pop-up list (hidden when none).
  void showCompletions(QLineEdit* field, const QStringList& words);
  // The typo proposal (null until the first), beside the query field.
  SuggestPopover* suggestPopover() const { return mSuggestPopover; }
  void showSuggestion(const QString& badWord, const QString& betterWord);
  void hideSuggestion();

signals:
  // Return in the query field or the search button (the keyboard state says whether Ctrl
  // was held).
  void searchRequested();
  void searchOnFieldsChosen(uint32_t mask);
  // The user changed the text, or asked with F5 or Alt+Escape.
  void completionRequested(QLineEdit* field);
  void suggestionAccepted();
  void abortRequested();

private:
  void setupFieldChoice();

  QLineEdit* mQueryField = nullptr;
  ProgressIndicatorToolTip* mProgress = nullptr;
  QToolButton* mFieldChoiceButton = nullptr;
  QToolButton* mSearchButton = nullptr;
  bool mSearchButtonVisible = true;
  QCompleter* mCompleter = nullptr;
  SuggestPopover* mSuggestPopover = nullptr;
};
