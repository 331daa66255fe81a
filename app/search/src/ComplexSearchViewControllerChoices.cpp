// ComplexSearchViewController: what the user chooses in a row: the row's kind and operator,
// the choices refused first or with "Any Criterion", the warnings before slow searches, and
// the search that follows a change.
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolButton>

#include "CriterionRowMenus.h"
#include "search/ComplexSearchViewController.h"
#include "search/SearchTermWriter.h"
#include "shell/SearchCenterController.h"
#include "shell/HelpCommands.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// Compared with the file count of a single checked index, not with the sum of several.
constexpr int64_t kLargeIndexFiles = 100000;

// Tests the operator's bit in the mask, so operator 8 looks at 1 << 8 = 256. The range check comes
// first because shifting by a negative number or by 32 and more is undefined. Operators outside 0
// to 31 count as allowed.
bool Forbidden(int op) { return op >= 0 && op < 32 && (SearchTermWriter::kForbiddenOperatorMask & (1u << op)); }

using CriterionRowMenus::selectTag;
using CriterionRowMenus::tagOf;

// The do-not-show-again warning with "OK", "Cancel" and "More Information…" (the help at
// `anchor`); answers true to go on. Only "OK" is remembered.
bool Caution(const QString& title, const QString& details, const char* anchor) {
  const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
      title, details, LocalizableTr::tr("OK"), LocalizableTr::tr("Cancel"), Tr("More Information…"), QString(), 1000);
  if (answer == 1002) {
    // Asking for more information also counts as going on. If there is no shared controller, the
    // help is skipped and the answer is the same.
    if (SearchCenterController* shell = SearchCenterController::sharedInstance())
      shell->helpCommands().searchPatternHelp(QString::fromLatin1(anchor));
    return true;
  }
  // 1001 is "Cancel". Any other answer goes on.
  return answer != 1001;
}
}  // namespace

void ComplexSearchViewController::setupDeleteButton(bool enabled) { mDeleteBtn->setEnabled(enabled); }

// setText does not emit textEdited, so no search starts here. The stored query stays as it was,
// and the next performSearchIfModified sees the new text as a change.
void ComplexSearchViewController::setString(const QString& text) { mTextFld->setText(text); }

// Looks in mShown, so installDynamicViews must have run for the present choices. The row shows at
// most one of these three kinds of input at a time. The result is null when there is nothing to
// type, as in an item type row.
QWidget* ComplexSearchViewController::firstKeyView() const {
  for (QWidget* view : {static_cast<QWidget*>(mDateFilterAgeField), static_cast<QWidget*>(mDateFilterDatePicker),
                        static_cast<QWidget*>(mTextFld)})
    if (mShown.contains(view)) return view;
  return nullptr;
}

void ComplexSearchViewController::makeFirstResponderAndSelect(bool select) {
  QWidget* view = firstKeyView();
  if (!view) return;
  view->setFocus(Qt::OtherFocusReason);
  // Date pickers are not line edits, so for them the request to select is ignored.
  if (auto* field = qobject_cast<QLineEdit*>(view); field && select) field->selectAll();
}

// Stores the row's role and replaces choices that role does not allow, without asking. A later row
// that is not joined with "or" keeps its choices.
void ComplexSearchViewController::setupAsFirstOperator(bool first, bool combineWithOr) {
  mIsFirstOperator = first;
  mIsCombinedWithOr = combineWithOr;
  if (first || combineWithOr) {
    if (Forbidden(tagOf(mOperatorBtn))) {
      // Takes the first allowed operator in menu order. This is done even when the operator menu
      // is hidden, so a later switch to a query field does not bring a forbidden operator back.
      for (int i = 0; i < mOperatorBtn->count(); ++i) {
        const int tag = mOperatorBtn->itemData(i).toInt();
        if (!Forbidden(tag)) {
          mOperatorBtn->setCurrentIndex(i);
          break;
        }
      }
      // setCurrentIndex does not emit activated, so the controls of the new operator have to be
      // installed by hand.
      installDynamicViews();
    }
    const int kind = fieldTag();
    if (kind == CriterionRecord::kDateRow || kind == CriterionRecord::kTextualRow ||
        kind == CriterionRecord::kSpotlightRow) {
      // A filter needs files found by another criterion, so the row returns to the first field.
      // Passing false keeps the refusal dialog and the warnings away.
      mFieldBtn->setCurrentIndex(0);
      searchOnFieldsChanged(false);
    }
  }
  updateCurrentQueryAndFilter();
}

// Puts the field menu back, then offers a way to use the filter in a further row. The title is
// looked up from the tag because the menu is about to show something else.
void ComplexSearchViewController::refuseFilter(int tag) {
  const QString title = mFieldBtn->itemText(mFieldBtn->findData(tag));
  // Back to the field of the row's last query.
  selectTag(mFieldBtn, mCurrentQueryFlag && mCurrentQuery.searchFields <= 255 ? int(mCurrentQuery.searchFields) : 255);
  if (mIsCombinedWithOr) {
    ModernRunAlertPanel(Tr("“%1” may not be used with “Any Criterion”").arg(title), QString(),
                        LocalizableTr::tr("Cancel"));
    return;
  }
  // The answers are 1 for "Add Criterion", 0 for "Cancel" and -1 for "Apply on All Files". With 1
  // this row stays a query and a new row with the refused kind is requested. With -1 this row
  // first becomes an item type row for any type.
  const int answer = ModernRunAlertPanel(Tr("“%1” may not be used as a first criterion").arg(title), QString(),
                                         Tr("Add Criterion"), LocalizableTr::tr("Cancel"), Tr("Apply on All Files"));
  if (answer == 0) return;
  if (answer == -1) {
    // Every file of any type, narrowed by the new row.
    selectTag(mFieldBtn, CriterionRecord::kFileTypeRow);
    selectTag(mAllOfFileTypePopup, -1);
    // Not treated as a user choice, so no warning and no search come before the new row is added.
    searchOnFieldsChanged(false);
  }
  emit addCriterionRequested(tag);
}

// Handles a new field in a fixed order: refusal, warning, controls, focus, search. With byUser
// false, the first two are skipped and no search is requested, but the stored query and filter are
// still updated.
void ComplexSearchViewController::searchOnFieldsChanged(bool byUser) {
  const int tag = fieldTag();
  const bool filter =
      tag == CriterionRecord::kDateRow || tag == CriterionRecord::kTextualRow || tag == CriterionRecord::kSpotlightRow;
  if (byUser && filter && (mIsFirstOperator || mIsCombinedWithOr)) {
    refuseFilter(tag);
    // refuseFilter may have changed the field back without rebuilding the row, so the controls are
    // matched to the menu here.
    installDynamicViews();
    return;
  }
  const QString title = mFieldBtn->currentText();
  if (byUser && filter && mHost && mHost->oneCheckedIndexHasMoreFilesThan(kLargeIndexFiles)) {
    // There is one button and the answer is not used. The warning informs and does not stop the
    // change.
    AlertAccessoryViews::runIgnorableAlertPanel(Tr("Please use “%1” searches with caution").arg(title),
                                                Tr("Filters are evaluated individually for each file that matches the "
                                                   "other criteria. This can be very slow "
                                                   "if the other criteria are not restrictive enough."),
                                                LocalizableTr::tr("OK"), QString(), QString(), QString(), 1000);
  } else if (byUser && tag == CriterionRecord::kFileTypeRow && mHost &&
             mHost->oneCheckedIndexHasMoreFilesThan(kLargeIndexFiles)) {
    const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
        Tr("Please use “%1” searches with caution").arg(title),
        Tr("This search might return a large number of files, and it can be slow to perform. When possible, use it "
           "in addition to other criteria or filters, or search inside a specific folder only.") +
            "\n\n" +
            Tr("You may want to disable some categorizers (in the left pane) to speed-up the search. If you do so, "
               "click on them to re-enable them when needed."),
        LocalizableTr::tr("OK"), Tr("Disable All Categorizers"), QString(), QString(), 1000);
    // Both answers go on with the search. The second one collapses the categorizers before it.
    if (answer == Alert::SecondButton) mHost->collapseAllCategorizers();
  }
  // The controls come first, since the focus is given to a view in mShown and the record reads its
  // units from there.
  installDynamicViews();
  makeFirstResponderAndSelect(false);
  performSearchIfModified(byUser);
}

// With byUser false, this just rebuilds the row and stores its state, which is how the branches
// below settle on a replacement operator without asking again.
void ComplexSearchViewController::operatorChanged(bool byUser) {
  installDynamicViews();
  makeFirstResponderAndSelect(false);
  if (!byUser) {
    updateCurrentQueryAndFilter();
    return;
  }
  int op = tagOf(mOperatorBtn);
  if (op == 7 && !Caution(Tr("Please use “Exact String” searches with caution"),
                          Tr("It can be very slow when including very frequent words, and "
                             "it requires “store document textual "
                             "contents” to be enabled in the index settings. Using "
                             "“Consecutive Words” is usually more "
                             "appropriate, unless if you care about case, accents or "
                             "special characters.") +
                              "\n\n" +
                              Tr("Additionally, please note that the searched string must "
                                 "contain at least one word (composed of "
                                 "alphanumerical characters), and that partial words or "
                                 "wildcards are not handled inside an exact "
                                 "string."),
                          "#ExactStrings")) {
    // Declining falls back to operator 2 and handles it as a user's choice, so it goes through the
    // same checks. As 2 is not 7, this question is not repeated.
    selectTag(mOperatorBtn, 2);
    operatorChanged(true);
    return;
  }
  if (Forbidden(op) && (mIsCombinedWithOr || mIsFirstOperator)) {
    // Read before the menu is reset to 0, when it would give the wrong name.
    const QString title = mOperatorBtn->currentText();
    if (mIsCombinedWithOr) {
      ModernRunAlertPanel(Tr("“%1” may not be used with “Any Criterion”").arg(title), QString(),
                          LocalizableTr::tr("Cancel"));
      selectTag(mOperatorBtn, 0);
      operatorChanged(false);
    } else {
      const QString details = op == 8 ? Tr("Regular expression searches are intricate, so you need "
                                           "to specify some restrictive criteria "
                                           "first.")
                                      : QString();
      const int answer = ModernRunAlertPanel(Tr("“%1” may not be used as a first criterion").arg(title), details,
                                             Tr("Add Criterion"), LocalizableTr::tr("Cancel"));
      selectTag(mOperatorBtn, 0);
      operatorChanged(false);
      // The new row starts on field set 255. With "Cancel", just the operator is reset.
      if (answer == 1) emit addCriterionRequested(255);
    }
    performSearchIfModified(true);
    return;
  }
  op = tagOf(mOperatorBtn);
  // Asked after the test for forbidden operators, so a refused operator does not bring up this
  // warning as well.
  if ((op == 8 || op == 9) && !Caution(Tr("Please use “Regular Expression” searches with caution"),
                                       Tr("Regular expression searches are intricate, so you need to "
                                          "specify some restrictive criteria first.") +
                                           "\n" +
                                           Tr("These searches will only function on indices configured "
                                              "in settings to “store document textual "
                                              "contents”."),
                                       "#RegularExpressions")) {
    selectTag(mOperatorBtn, 0);
    operatorChanged(false);
  }
  performSearchIfModified(true);
}

// The comparison runs in every case, so the stored query and filter follow the controls even when
// no signal is sent. A call with byUser false thus absorbs a change, and a later call does not
// report it again.
void ComplexSearchViewController::performSearchIfModified(bool byUser) {
  const bool changed = updateCurrentQueryAndFilter();
  if (changed && byUser && !mSearchButtonVisible) emit searchRequested();
}
