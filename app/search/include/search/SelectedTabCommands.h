// SelectedTabCommands: the toolbar's and the menus' commands that a search window hands to
// its selected tab: each item is validated by the tab and carried out by the method of that
// name of the tab's commands (SearchTabCommands) or of the tab (an item whose command the tab does not carry out is disabled); the templates,
// history and merge items open their menus. Owned by its window. Main thread only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "toolkit/MoreToolbarItem.h"

class QObject;
class SearchTab;
class SearchWindow;

class SelectedTabCommands : public ToolbarItemValidator {
public:
  explicit SelectedTabCommands(SearchWindow* window);

  std::optional<bool> validateToolbarItem(MoreToolbarItem* item) override;
  // A toolbar item was used (index: its segment or menu tag, -1 for none).
  void toolbarAction(const QString& identifier, int index);
  // Calls the selected tab's `method` (with `argument` when it is 0 or more), on its commands or on
  // the tab, if one has it.
  void forwardToSelectedTab(const char* method, int argument = -1);

private:
  // The tab's methods that carry out a toolbar item (normalized signatures).
  static QList<QByteArray> tabMethodsFor(const QString& identifier);
  bool tabCarriesOut(const QString& identifier) const;
  // Who carries out the normalized `signature` for the tab: its commands, else the tab
  // itself, else null.
  static QObject* carrierOf(SearchTab* tab, const QByteArray& signature);

  SearchWindow* mWindow;
};
