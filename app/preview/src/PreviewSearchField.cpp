/*
 * A search field with a menu of operators and options for searching within a document. Each menu
 * entry carries one number as its tag; searchFieldMenu turns it back into an operator or an option
 * bit, and validateMenu makes the ticks and visible entries match. Return and each option change
 * emit searchRequested with the text as typed, and searchTerm combines such text with the current
 * options.
 */
#include "preview/PreviewSearchField.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "search/SearchTermWriter.h"
#include "shell/SearchOperatorItems.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("SearchPanelController", text); }

// Each option set's menu tags start at its base, so that one tag names an operator or a bit.
void AddItems(PreviewSearchField* field, QMenu* menu, SearchOperatorItems::Items items, int tagBase) {
  for (const auto& [code, title] : items) {
    // A code has to stay below the distance to the next base, or its tag would be read as an entry
    // of the following set.
    const int tag = tagBase + code;
    QAction* entry = menu->addAction(Tr(title));
    entry->setData(tag);
    entry->setCheckable(true);
    QObject::connect(entry, &QAction::triggered, field, [field, tag] { field->searchFieldMenu(tag); });
  }
}
}  // namespace

PreviewSearchField::PreviewSearchField(QWidget* parent) : QWidget(parent) {
  mField = new QLineEdit(this);
  mField->setAccessibleName(Tr("Search in Document"));
  mField->setPlaceholderText(Tr("Search in Document"));
  mField->setClearButtonEnabled(true);
  mOptions = new QToolButton(this);
  mOptions->setText(Tr("Options"));
  mOptions->setAccessibleName(Tr("Search Options"));
  mOptions->setToolTip(Tr("Search Options"));
  mOptions->setPopupMode(QToolButton::InstantPopup);
  mMenu = new QMenu(mOptions);
  AddItems(this, mMenu, SearchOperatorItems::documentOperators(), 0);
  mMenu->addSeparator();
  AddItems(this, mMenu, SearchOperatorItems::ignoreOptions(), kIgnoreMaskTagBase);
  AddItems(this, mMenu, SearchOperatorItems::regexOptions(), kRegexOptionsTagBase);
  mOptions->setMenu(mMenu);
  connect(mMenu, &QMenu::aboutToShow, this, &PreviewSearchField::validateMenu);
  connect(mField, &QLineEdit::returnPressed, this, [this] { emit searchRequested(text()); });
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(mOptions);
  layout->addWidget(mField, 1);
  // The menu is brought in line with the initial options at once, not just when it first opens.
  validateMenu();
}

QString PreviewSearchField::text() const { return mField->text(); }

// Text set from code starts no search, because searchRequested is tied to the Return key.
void PreviewSearchField::setText(const QString& text) { mField->setText(text); }

QString PreviewSearchField::searchTerm(const QString& text) const {
  return SearchTermWriter::formatSearchString(text, mOperator, 0, mIgnoreMask, mRegexOptions);
}

// An operator replaces the one before, while an option flips its bits. With the ignore mask at 1,
// the tag kIgnoreMaskTagBase + 2 makes it 3, and choosing it again makes it 1.
void PreviewSearchField::searchFieldMenu(int tag) {
  if (tag < 0) return;
  if (tag < kIgnoreMaskTagBase) mOperator = uint32_t(tag);
  else if (tag < kRegexOptionsTagBase) mIgnoreMask ^= uint32_t(tag - kIgnoreMaskTagBase);
  else mRegexOptions ^= uint32_t(tag - kRegexOptionsTagBase);
  // Qt has already flipped the tick of the clicked entry; this restores the tick when the chosen
  // operator is clicked again and removes it from the former one.
  validateMenu();
  // The search is asked for again at once, so the new option takes effect without another Return.
  emit searchRequested(text());
}

void PreviewSearchField::validateMenu() {
  // The ignore options belong to operators 7 and 10, the regex options to operator 8. Hiding them
  // does not reset them: both masks keep their bits, and searchTerm passes them on with every
  // operator.
  const bool exact = mOperator == 7 || mOperator == 10, regex = mOperator == 8;
  for (QAction* entry : mMenu->actions()) {
    if (entry->isSeparator()) continue;
    const int tag = entry->data().toInt();
    if (tag < kIgnoreMaskTagBase) {
      entry->setChecked(uint32_t(tag) == mOperator);
    } else if (tag < kRegexOptionsTagBase) {
      entry->setChecked(mIgnoreMask & uint32_t(tag - kIgnoreMaskTagBase));
      entry->setVisible(exact);
    } else {
      entry->setChecked(mRegexOptions & uint32_t(tag - kRegexOptionsTagBase));
      entry->setVisible(regex);
    }
  }
  // The separator goes with the options it stands before.
  for (QAction* entry : mMenu->actions())
    if (entry->isSeparator()) entry->setVisible(exact || regex);
}
