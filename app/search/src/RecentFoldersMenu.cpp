/*
 * Maintains a menu section of recent folders in which each folder is paired with an item that
 * removes it, shown in its place while Alt is held. build() inserts the two side by side, and
 * showAlternates() relies on that order to swap them. AltWatcher triggers the swap.
 */
#include "search/RecentFoldersMenu.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// A root folder has no last component, so its whole path is shown.
QString DisplayName(const QString& folder) {
  const QString name = QDir(folder).dirName();
  return name.isEmpty() ? QDir::toNativeSeparators(folder) : name;
}

// Follows Alt while the menu is open (a menu takes the keyboard while it shows).
class AltWatcher : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu) return false;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Alt) RecentFoldersMenu::showAlternates(menu, event->type() == QEvent::KeyPress);
    } else if (event->type() == QEvent::Show) {
      // Alt may already be down when the menu opens, and then no key press would announce it.
      RecentFoldersMenu::showAlternates(menu, QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
    }
    return false;
  }
};
}  // namespace

void RecentFoldersMenu::build(QMenu* menu, QAction* anchor, const QStringList& folders, const QString& titleFormat) {
  QList<QAction*> actions = menu->actions();
  // An anchor that is not in the menu gives -1 + 1 = 0, so the section starts at the top, as it
  // does without an anchor.
  int at = anchor ? int(actions.indexOf(anchor)) + 1 : 0;
  // Everything up to the next separator counts as the old section and is removed, so unrelated
  // items must stand behind a separator.
  while (at < actions.size() && !actions[at]->isSeparator()) {
    QAction* old = actions.takeAt(at);
    menu->removeAction(old);
    // Deletion waits for the event loop, so an action whose own signal led to this rebuild is not
    // destroyed while it is still in use.
    old->deleteLater();
  }
  QAction* before = at < actions.size() ? actions[at] : nullptr;
  for (int i = 0; i < folders.size(); ++i) {
    const QString name = DisplayName(folders[i]);
    auto* item = new QAction(titleFormat.isEmpty() ? name : titleFormat.arg(name), menu);
    item->setData(i);
    item->setToolTip(QDir::toNativeSeparators(folders[i]));
    auto* remove = new QAction(Tr("Remove “%1” from Recent Folders").arg(name), menu);
    // The folder's index is counted down from kRemoveBase, so kRemoveBase minus the data gives it
    // back.
    remove->setData(kRemoveBase - i);
    remove->setProperty(kAlternateProperty, true);
    remove->setVisible(false);
    menu->insertAction(before, item);
    menu->insertAction(before, remove);
  }
  menu->setToolTipsVisible(true);
  // Repeated builds of one menu share a single watcher.
  if (!menu->findChild<AltWatcher*>()) menu->installEventFilter(new AltWatcher(menu));
}

void RecentFoldersMenu::showAlternates(QMenu* menu, bool alternate) {
  const QList<QAction*> actions = menu->actions();
  for (int i = 0; i < actions.size(); ++i) {
    if (!actions[i]->property(kAlternateProperty).toBool()) continue;
    actions[i]->setVisible(alternate);
    if (i > 0) actions[i - 1]->setVisible(!alternate);  // the folder's own item, just before
  }
}

void RecentFoldersMenu::addFolder(const QString& folder, QStringList& list, const char* key) {
  if (folder.isEmpty()) return;
  // Removing first keeps the list free of duplicates: adding B to A, B, C gives B, A, C.
  list.removeAll(folder);
  list.prepend(folder);
  UserDefaults::standardUserDefaults().setStringArray(key, list);
}
