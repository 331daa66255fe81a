// TemplatesMenu: the Templates menu of a search window: its leading commands, then one item
// per saved template from the engine (a folder of templates as a submenu), filled anew each
// time it opens, then its trailing items (a separator, "Edit Templates…"). Choosing a
// template emits templateChosen with a copy of it. The Bookmarks menu is one too, over the
// user's bookmarks and the history. Main thread only.
#pragma once

#include <QMenu>
#include <vector>

struct QVBookmark;

class TemplatesMenu : public QMenu {
  Q_OBJECT
public:
  // `leadingItems`: how many of the commands added first stay before the templates.
  TemplatesMenu(const QString& title, int leadingItems, QWidget* parent = nullptr);
  // The engine collections listed, in order (default: the templates, 1), and how many items
  // added last stay after them (default: 1, the separator).
  void setCollections(const QList<int32_t>& kinds, int trailingItems);

  // The templates of the engine between the leading commands and the last separator.
  void fill();

signals:
  void templateChosen(const QVBookmark& bookmark);

private:
  // One item per bookmark before `before` (null: at the end): a template is an item, a
  // folder a submenu.
  void populate(QMenu* menu, const std::vector<QVBookmark*>& templates, QAction* before = nullptr);

  int mLeadingItems;
  int mTrailingItems = 1;
  QList<int32_t> mKinds{1};
};
