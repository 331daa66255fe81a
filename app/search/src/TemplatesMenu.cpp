#include "search/TemplatesMenu.h"

#include <memory>

#include "searchcenter/QVSearch.h"
#include "shell/SearchCenterController.h"

namespace {
constexpr int kTrailingItems = 1;  // the separator
}

TemplatesMenu::TemplatesMenu(const QString& title, int leadingItems, QWidget* parent)
    : QMenu(title, parent), mLeadingItems(leadingItems) {
  connect(this, &QMenu::aboutToShow, this, &TemplatesMenu::fill);
}

void TemplatesMenu::fill() {
  QList<QAction*> items = actions();
  for (int i = mLeadingItems; i < items.size() - kTrailingItems; ++i) {
    removeAction(items[i]);
    items[i]->deleteLater();
  }
  const std::vector<QVBookmark*>* templates = sSearchCenterRef ? QVGetBookmarks(sSearchCenterRef, 1) : nullptr;
  if (!templates) return;
  populate(this, *templates, actions().value(mLeadingItems));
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
