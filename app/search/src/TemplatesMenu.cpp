/*
 * Rebuilds the middle of a menu from the engine's bookmark lists each time it is about to show,
 * between a fixed number of leading and trailing items. fill() clears that middle and lets
 * populate() add an entry per bookmark, with folders as submenus; choosing an entry emits
 * templateChosen with its copy.
 */
#include "search/TemplatesMenu.h"

#include <memory>

#include "searchcenter/QVSearch.h"
#include "shell/SearchCenterController.h"

TemplatesMenu::TemplatesMenu(const QString& title, int leadingItems, QWidget* parent)
    : QMenu(title, parent), mLeadingItems(leadingItems) {
  connect(this, &QMenu::aboutToShow, this, &TemplatesMenu::fill);
}

void TemplatesMenu::setCollections(const QList<int32_t>& kinds, int trailingItems) {
  mKinds = kinds;
  mTrailingItems = trailingItems;
}

void TemplatesMenu::fill() {
  QList<QAction*> items = actions();
  // The loop runs over a snapshot of the actions, so removals do not shift the indexes.
  for (int i = mLeadingItems; i < items.size() - mTrailingItems; ++i) {
    removeAction(items[i]);
    items[i]->deleteLater();
  }
  if (!sSearchCenterRef) return;
  // The insertion point is looked up anew for each kind: with 5 actions and 2 trailing it is index
  // 3, the first trailing one, so later kinds follow earlier ones. With no trailing items value()
  // gives null, and insertAction appends.
  for (int32_t kind : mKinds)
    if (const std::vector<QVBookmark*>* list = QVGetBookmarks(sSearchCenterRef, kind))
      populate(this, *list, actions().value(actions().size() - mTrailingItems));
}

void TemplatesMenu::populate(QMenu* menu, const std::vector<QVBookmark*>& templates, QAction* before) {
  for (const QVBookmark* bookmark : templates) {
    if (!bookmark) continue;
    QString title = QString::fromStdString(bookmark->name);
    if (title.isEmpty() && !bookmark->queries.empty()) title = QString::fromStdString(bookmark->queries.front().searchString);
    if (bookmark->kind == 0) {
      auto* submenu = new QMenu(title, menu);
      populate(submenu, bookmark->children);
      QAction* entry = new QAction(title, menu);
      entry->setMenu(submenu);
      menu->insertAction(before, entry);
    } else {
      auto copy = std::make_shared<QVBookmark>(*bookmark);  // the engine's list may change meanwhile
      QAction* entry = new QAction(title, menu);
      connect(entry, &QAction::triggered, this, [this, copy] { emit templateChosen(*copy); });
      menu->insertAction(before, entry);
    }
  }
}
