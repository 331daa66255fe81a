#include "preview/PreviewSearchField.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "search/SearchTermWriter.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("SearchPanelController", text); }

struct MenuItem {
  int tag;
  const char* title;
};
// The operators that find something in one document, then the bits of the two option sets
// (the codes and titles of the search window's criteria).
const MenuItem kItems[] = {
    {0, QT_TRANSLATE_NOOP("SearchPanelController", "All of the Words")},
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "Any of the Words")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "Consecutive Words")},
    {6, QT_TRANSLATE_NOOP("SearchPanelController", "Words Near Each Other")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "Search Syntax")},
    {7, QT_TRANSLATE_NOOP("SearchPanelController", "Exact String")},
    {10, QT_TRANSLATE_NOOP("SearchPanelController", "Exact Substring")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "Regular Expression")},
    {-1, nullptr},
    {101, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Case")},
    {102, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Accents")},
    {104, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Punctuation")},
    {108, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Spaces")},
    {116, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Character Width")},
    {132, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Kana Type")},
    {201, QT_TRANSLATE_NOOP("SearchPanelController", "Case Insensitive")},
    {202, QT_TRANSLATE_NOOP("SearchPanelController", "Multiple Lines")},
    {204, QT_TRANSLATE_NOOP("SearchPanelController", "Dot Matches Line Ends")},
    {208, QT_TRANSLATE_NOOP("SearchPanelController", "Ungreedy")},
    {216, QT_TRANSLATE_NOOP("SearchPanelController", "Unicode Properties")},
};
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
  for (const MenuItem& item : kItems) {
    if (!item.title) {
      mMenu->addSeparator();
      continue;
    }
    QAction* entry = mMenu->addAction(Tr(item.title));
    entry->setData(item.tag);
    entry->setCheckable(true);
    connect(entry, &QAction::triggered, this, [this, tag = item.tag] { searchFieldMenu(tag); });
  }
  mOptions->setMenu(mMenu);
  connect(mMenu, &QMenu::aboutToShow, this, &PreviewSearchField::validateMenu);
  connect(mField, &QLineEdit::returnPressed, this, [this] { emit searchRequested(text()); });
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(mOptions);
  layout->addWidget(mField, 1);
  validateMenu();
}

QString PreviewSearchField::text() const { return mField->text(); }

void PreviewSearchField::setText(const QString& text) { mField->setText(text); }

QString PreviewSearchField::searchTerm(const QString& text) const {
  return SearchTermWriter::formatSearchString(text, mOperator, 0, mIgnoreMask, mRegexOptions);
}

void PreviewSearchField::searchFieldMenu(int tag) {
  if (tag < 0) return;
  if (tag < kIgnoreMaskTagBase) mOperator = uint32_t(tag);
  else if (tag < kRegexOptionsTagBase) mIgnoreMask ^= uint32_t(tag - kIgnoreMaskTagBase);
  else mRegexOptions ^= uint32_t(tag - kRegexOptionsTagBase);
  validateMenu();
  emit searchRequested(text());
}

void PreviewSearchField::validateMenu() {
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
