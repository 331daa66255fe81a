// The query row of a search tab: the field choice, the search button and search as you type,
// Ctrl+Return into a new tab and straight quotes.
#include "search/SearchTab.h"

#include <QApplication>
#include <QCompleter>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringListModel>
#include <QCoreApplication>
#include <QLabel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QAbstractItemView>
#include <QTableView>

#include "search/ContentReceiver.h"
#include "search/ExcerptLengthEstimate.h"
#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchTabAppearance.h"
#include "search/SearchTabLayout.h"
#include "search/SearchSourceList.h"
#include "search/SearchTermWriter.h"
#include "search/SearchWindow.h"
#include "search/SuggestPopover.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ProgressIndicatorToolTip.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

}  // namespace

void SearchTab::setupSearchRun(QHBoxLayout* searchRow) {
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
    connect(action, &QAction::triggered, this, [this, mask = mask] { changeSearchOnFields(mask); });
  }
  SearchTabAppearance::addIconsToMenu(menu);
  mFieldChoiceButton->setMenu(menu);
  searchRow->insertWidget(0, mFieldChoiceButton);
  setSearchOnFields(mSearchOnFields);

  mSearchButton = new QToolButton(this);
  mSearchButton->setObjectName("searchButton");
  mSearchButton->setText(Tr("Search"));
  connect(mSearchButton, &QToolButton::clicked, this, &SearchTab::performSearchFromUser);
  searchRow->addWidget(mSearchButton);

  // Return runs the query here, Ctrl+Return in a new tab: performSearchFromUser reads the
  // keyboard state, which keeps Ctrl when the application rewrites the key to a plain Return.
  connect(mQueryField, &QLineEdit::returnPressed, this, &SearchTab::performSearchFromUser);
  // A change the user made to the text (typing, deleting, pasting) asks for completions of the
  // word at the cursor, and runs the search when it runs as you type. Cursor moves and
  // completions put in by the tab change no text the user typed and ask nothing.
  connect(mQueryField, &QLineEdit::textEdited, this, [this] { startAutoComplete(mQueryField); });
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::ALT | Qt::Key_Escape)}) {
    auto* complete = new QShortcut(keys, mQueryField, nullptr, nullptr, Qt::WidgetShortcut);
    connect(complete, &QShortcut::activated, this, [this] { startAutoComplete(mQueryField); });
  }
  mSearchButtonVisible = true;
  showSearchButton(!UserDefaults::standardUserDefaults().boolForKey("SearchAsYouType"));
  NotificationCenter::defaultCenter().observe("SearchAsYouTypeChanged", this,
                                              [this](QObject*) { searchAsYouTypeChanged(); });
}

void SearchTab::showSearchButton(bool show) {
  if (show != mSearchButtonVisible) {
    mSearchButton->setVisible(show);
    mSearchButtonVisible = show;
  }
  mSearchButton->setVisible(show);
  mQueryField->setFrame(true);
}

void SearchTab::searchAsYouTypeChanged() {
  const bool editing = mQueryField->hasFocus();
  if (editing) mQueryField->clearFocus();
  showSearchButton(!UserDefaults::standardUserDefaults().boolForKey("SearchAsYouType"));
  if (editing) mQueryField->setFocus();
}

void SearchTab::fixCurlyQuotesIn(QLineEdit* field) {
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

void SearchTab::setSearchOnFields(uint32_t mask) {
  mSearchOnFields = mask;
  UserDefaults::standardUserDefaults().setInteger("searchOnFields", int64_t(mask));
  if (!mFieldChoiceButton) return;
  for (QAction* action : mFieldChoiceButton->menu()->actions()) {
    const bool chosen = uint32_t(action->data().toInt()) == mask;
    action->setChecked(chosen);
    if (chosen) {
      mFieldChoiceButton->setIcon(action->icon());
      mFieldChoiceButton->setToolTip(action->text());
    }
  }
}

void SearchTab::changeSearchOnFields(uint32_t mask) {
  const bool changed = mask != mSearchOnFields;
  setSearchOnFields(mask);
  if (QWidget* w = window()) w->activateWindow();
  mQueryField->setFocus();
  mQueryField->selectAll();
  if (!mSearchButtonVisible && changed) performSearch();
}
