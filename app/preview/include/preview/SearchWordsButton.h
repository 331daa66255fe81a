// SearchWordsButton: the "Highlighted Words" button of a preview tab's pane: its menu lists the
// search words of the preview it follows, each with its hit count ("keeper (3)") and ticked
// while it is highlighted; choosing one switches that word's highlighting alone and the
// document is highlighted again. Hidden while there is no word. The menu is rebuilt as it
// opens, since the counts grow hit by hit. Owned by its parent; main thread only.
#pragma once

#include <QPointer>
#include <QToolButton>

class PreviewOccurrences;

class SearchWordsButton : public QToolButton {
  Q_OBJECT
public:
  explicit SearchWordsButton(QWidget* parent = nullptr);

  // Follows the words of `occurrences` (a later call replaces it).
  void follow(PreviewOccurrences* occurrences);
  // The menu as it opens.
  QMenu* wordsMenu();

  // One check item per search word of `occurrences` ("word (count)", ticked while
  // highlighted), its data {0, the word's index}: the search words' part of a menu.
  static void addWordItems(QMenu* menu, const PreviewOccurrences& occurrences);

private:
  void rebuildMenu();

  QPointer<PreviewOccurrences> mOccurrences;
  QList<QMetaObject::Connection> mConnections;
  bool mMenuNeedsUpdate = true;
};
