// The query row of a search tab: the field choice, the search button and search as you type,
// the run's progress, completions and straight quotes.
#include "search/SearchQueryRow.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QStringListModel>
#include <QToolButton>

#include "search/SearchTabAppearance.h"
#include "search/SuggestPopover.h"
#include "search/WordCompletion.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/AutocompleteReturn.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/ProgressIndicatorToolTip.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

SearchQueryRow::SearchQueryRow(QWidget* parent) : QWidget(parent) {
  setObjectName("searchView");
  mQueryField = new QLineEdit(this);
  mQueryField->setObjectName("queryField");
  mQueryField->setAccessibleName(Tr("Search query"));
  mQueryField->setClearButtonEnabled(true);
  mQueryField->setPlaceholderText(Tr("Search"));
  setFocusProxy(mQueryField);

  mProgress = new ProgressIndicatorToolTip(this);
  mProgress->setObjectName("searchProgress");
  mProgress->setAccessibleName(Tr("Search progress"));
  mProgress->setMaximumWidth(120);
  mProgress->setTextVisible(false);
  mProgress->setRange(0, 100);
  mProgress->setValue(0);
  mProgress->setVisible(false);
  // Its place stays when it hides: the query field keeps its width, and a search does not lay
  // out and draw the query row again as it starts and ends.
  QSizePolicy progressPolicy = mProgress->sizePolicy();
  progressPolicy.setRetainSizeWhenHidden(true);
  mProgress->setSizePolicy(progressPolicy);
  connect(mProgress, &ProgressIndicatorToolTip::abortRequested, this, &SearchQueryRow::abortRequested);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 0);
  setupFieldChoice();
  row->addWidget(mFieldChoiceButton);
  row->addWidget(mQueryField, 1);
  row->addWidget(mProgress);

  mSearchButton = new QToolButton(this);
  mSearchButton->setObjectName("searchButton");
  mSearchButton->setText(Tr("Search"));
  connect(mSearchButton, &QToolButton::clicked, this, &SearchQueryRow::searchRequested);
  row->addWidget(mSearchButton);

  // Return runs the query here, Ctrl+Return in a new tab: the tab reads the keyboard state,
  // which keeps Ctrl when the application rewrites the key to a plain Return.
  connect(mQueryField, &QLineEdit::returnPressed, this, &SearchQueryRow::searchRequested);
  // A change the user made to the text (typing, deleting, pasting) asks for completions of the
  // word at the cursor. Cursor moves and completions put in by the tab change no text the
  // user typed and ask nothing.
  connect(mQueryField, &QLineEdit::textEdited, this, [this] { emit completionRequested(mQueryField); });
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::ALT | Qt::Key_Escape)}) {
    auto* complete = new QShortcut(keys, mQueryField, nullptr, nullptr, Qt::WidgetShortcut);
    connect(complete, &QShortcut::activated, this, [this] { emit completionRequested(mQueryField); });
  }
  showSearchButton(!UserDefaults::standardUserDefaults().boolForKey("SearchAsYouType"));
  NotificationCenter::defaultCenter().observe("SearchAsYouTypeChanged", this,
                                              [this](QObject*) { searchAsYouTypeChanged(); });
}

void SearchQueryRow::setupFieldChoice() {
  // The field choice of the simple query, each item tagged with its field mask.
  mFieldChoiceButton = new QToolButton(this);
  mFieldChoiceButton->setObjectName("fieldChoice");
  mFieldChoiceButton->setAccessibleName(Tr("Fields to search"));
  mFieldChoiceButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(mFieldChoiceButton);
  static const std::pair<uint32_t, const char*> sFieldChoices[] = {
      {255, "Everything"}, {254, "Everything but Contents"}, {1, "Contents"}, {2, "File Name"},
      {64, "Name"},        {8, "People"},                    {16, "Keywords"}, {128, "Tags"},
      {36, "Other Metadata"},
  };
  for (const auto& [mask, title] : sFieldChoices) {
    QAction* action = menu->addAction(Tr(title));
    action->setData(int(mask));
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, mask = mask] { emit searchOnFieldsChosen(mask); });
  }
  SearchTabAppearance::addIconsToMenu(menu);
  mFieldChoiceButton->setMenu(menu);
}

void SearchQueryRow::showSearchOnFields(uint32_t mask) {
  for (QAction* action : mFieldChoiceButton->menu()->actions()) {
    const bool chosen = uint32_t(action->data().toInt()) == mask;
    action->setChecked(chosen);
    if (chosen) {
      mFieldChoiceButton->setIcon(action->icon());
      mFieldChoiceButton->setToolTip(action->text());
    }
  }
}

void SearchQueryRow::setCriteriaMode(bool criteria) {
  mQueryField->setVisible(!criteria);
  mFieldChoiceButton->setVisible(!criteria);
  setFocusProxy(criteria ? nullptr : mQueryField);
}

uint32_t SearchQueryRow::shownSearchOnFields() const {
  for (const QAction* action : mFieldChoiceButton->menu()->actions())
    if (action->isChecked()) return uint32_t(action->data().toInt());
  return 255;
}

void SearchQueryRow::showSearchButton(bool show) {
  mSearchButton->setVisible(show);
  mSearchButtonVisible = show;
  mQueryField->setFrame(true);
}

void SearchQueryRow::searchAsYouTypeChanged() {
  const bool editing = mQueryField->hasFocus();
  if (editing) mQueryField->clearFocus();
  showSearchButton(!UserDefaults::standardUserDefaults().boolForKey("SearchAsYouType"));
  if (editing) mQueryField->setFocus();
}

void SearchQueryRow::fixCurlyQuotesIn(QLineEdit* field) {
  if (!field) return;
  const QString text = field->text();
  if (!text.contains(QChar(0x201C)) && !text.contains(QChar(0x201D))) return;
  auto tr = [](const char* english) { return QCoreApplication::translate("SearchCenterController", english); };
  const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
      tr("Did you want to use straight quotes?"),
      tr("Use straight quotes ( \" ) in Quorval queries to search for consecutive words; curly quotes ( “ and ” ) "
         "have no special meaning."),
      tr("Replace with straight quotes"), tr("Don’t replace"), QString(), QString());
  if (answer != 1000) return;
  QString straight = text;
  straight.replace(QChar(0x201C), QChar('"')).replace(QChar(0x201D), QChar('"'));
  field->setText(straight);
}

void SearchQueryRow::showRunStarted() {
  mProgress->setIndeterminate(true);  // until the first poll
  mProgress->startAnimation();
  mProgress->setAbortable(true);
}

void SearchQueryRow::showRunProgress(uint32_t phase, float fraction) {
  if (phase == 0 || fraction < 0) {
    mProgress->setStoredToolTip(QString());
    mProgress->setToolTip(QString());
    mProgress->setIndeterminate(true);
    mProgress->startAnimation();
    return;
  }
  mProgress->setIndeterminate(false);
  mProgress->setDoubleValue(double(fraction) * 100.0);
  const char* tip = phase == 2   ? "Abort regular expression searching"
                    : phase == 3 ? "Abort searching exact strings"
                    : phase == 4 ? "Abort filtering"
                    : phase == 5 ? "Abort searching exact strings"
                                 : "Abort search";
  mProgress->setStoredToolTip(Tr(tip));
  mProgress->setToolTip(Tr(tip));
}

void SearchQueryRow::showRunFinished() {
  mProgress->setIndeterminate(true);
  mProgress->stopAnimation();
  mProgress->setAbortable(false);
  mProgress->setVisible(false);
}

void SearchQueryRow::showCompletions(QLineEdit* field, const QStringList& words) {
  if (!field) return;
  if (!mCompleter) {
    mCompleter = new QCompleter(this);
    mCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    mCompleter->setCompletionMode(QCompleter::PopupCompletion);
    mCompleter->setObjectName("wordCompleter");
    // One model for the row's completions: setting another would put the completer's own
    // key handling ahead of AutocompleteReturn's again.
    mCompleter->setModel(new QStringListModel(mCompleter));
    connect(mCompleter, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& chosen) {
      WordCompletion::replacePartialWord(qobject_cast<QLineEdit*>(mCompleter->widget()), chosen);
    });
    // Return on a chosen word puts it in before the field runs the search.
    AutocompleteReturn::watch(mCompleter);
  }
  static_cast<QStringListModel*>(mCompleter->model())->setStringList(words);
  mCompleter->setWidget(field);
  // The engine's words as it ranked them: near words need not start with what was typed, and a
  // prefix would hide them.
  mCompleter->setCompletionPrefix(QString());
  if (words.isEmpty()) {
    if (mCompleter->popup()->isVisible()) mCompleter->popup()->hide();
  } else if (field->isVisible()) {
    mCompleter->complete();
  }
}

void SearchQueryRow::showSuggestion(const QString& badWord, const QString& betterWord) {
  if (!mSuggestPopover) {
    mSuggestPopover = new SuggestPopover(this);
    connect(mSuggestPopover, &SuggestPopover::fixRequested, this, &SearchQueryRow::suggestionAccepted);
  }
  mSuggestPopover->showSuggestion(badWord, betterWord, mQueryField);
}

void SearchQueryRow::hideSuggestion() {
  if (mSuggestPopover) mSuggestPopover->hide();
}
