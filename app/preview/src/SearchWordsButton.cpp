/*
 * Shows the highlighted words as a menu of check marks, each entry switching its word through the
 * followed PreviewOccurrences. follow ties the button to one such list at a time, and a change of
 * that list only marks the menu as stale; the entries are made when the menu is about to open or
 * wordsMenu is called. The button is hidden while nothing is followed or the list has no words.
 */
#include "preview/SearchWordsButton.h"

#include <QCoreApplication>
#include <QMenu>

#include "preview/PreviewOccurrences.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
}  // namespace

SearchWordsButton::SearchWordsButton(QWidget* parent) : QToolButton(parent) {
  setText(Tr("Words"));
  setAccessibleName(Tr("Highlighted Words"));
  setToolTip(Tr("Highlighted Words"));
  setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(this);
  menu->setAccessibleName(Tr("Highlighted Words"));
  setMenu(menu);
  connect(menu, &QMenu::aboutToShow, this, &SearchWordsButton::rebuildMenu);
  connect(menu, &QMenu::triggered, this, [this](QAction* entry) {
    const QVariantList what = entry->data().toList();
    // what[1] is the word's index as addWordItems stored it; an entry without that pair is passed
    // over.
    if (mOccurrences && what.size() == 2) mOccurrences->toggleSearchWord(what[1].toInt());
  });
  hide();
}

void SearchWordsButton::follow(PreviewOccurrences* occurrences) {
  // The old list's connections go first, or its changes would still act on the button.
  for (const QMetaObject::Connection& connection : mConnections) disconnect(connection);
  mConnections.clear();
  mOccurrences = occurrences;
  mMenuNeedsUpdate = true;
  setVisible(occurrences && !occurrences->searchWords().isEmpty());
  if (!occurrences) return;
  mConnections << connect(occurrences, &PreviewOccurrences::listChanged, this, [this] {
    mMenuNeedsUpdate = true;
    setVisible(!mOccurrences->searchWords().isEmpty());
  });
}

QMenu* SearchWordsButton::wordsMenu() {
  rebuildMenu();
  return menu();
}

void SearchWordsButton::rebuildMenu() {
  if (!mMenuNeedsUpdate) return;
  menu()->clear();
  if (mOccurrences) addWordItems(menu(), *mOccurrences);
  mMenuNeedsUpdate = false;
}

void SearchWordsButton::addWordItems(QMenu* menu, const PreviewOccurrences& occurrences) {
  const QStringList& words = occurrences.searchWords();
  for (int i = 0; i < words.size(); ++i) {
    // A missing count reads as 0 and shows the bare word; 3 hits show as "word (3)".
    const int count = occurrences.searchWordsOccurrencesCount().value(i);
    QAction* word = menu->addAction(count > 0 ? QStringLiteral("%1 (%2)").arg(words[i]).arg(count) : words[i]);
    word->setCheckable(true);
    word->setChecked(occurrences.highlightFlags().value(i, true));
    word->setData(QVariantList{0, i});
  }
}
