// CustomizableToolbar: a window's toolbar whose items the user chooses, the one way the search
// window's and the preview tabs' toolbars build, show and save their items. Its subclass gives
// the identifier, the default and allowed items, each item's label and the item itself; this
// class keeps the items shown (spaces included) and the display mode under the identifier
// (ToolbarConfiguration), builds them in order, validates them through MoreToolbarItem, and
// offers the customisation menu (also the toolbar's context menu): an item moved left or
// right, each allowed item shown or hidden, the display mode, Restore Default Items. Every
// item reports its use through actionTriggered. Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QToolBar>
#include <vector>

#include "shell/ToolbarConfiguration.h"

class MoreToolbarItem;
class QMenu;
class ToolbarItemValidator;

class CustomizableToolbar : public QToolBar {
  Q_OBJECT
public:
  static constexpr const char* kFlexibleSpace = "NSToolbarFlexibleSpaceItem";
  static constexpr const char* kSpace = "NSToolbarSpaceItem";
  static constexpr const char* kSeparator = "NSToolbarSeparatorItem";
  static bool isSpace(const QString& identifier);

  QString identifier() const { return mIdentifier; }
  // The identifiers shown now, in order (spaces included).
  QStringList itemIdentifiers() const { return mShown; }
  // Shows these identifiers (those the toolbar cannot show are dropped) and saves them.
  void setItemIdentifiers(const QStringList& identifiers);
  ToolbarConfiguration::DisplayMode displayMode() const { return mDisplayMode; }
  void setDisplayMode(ToolbarConfiguration::DisplayMode mode);
  // Moves a shown item one place to the left (-1) or the right (+1), and saves.
  void moveItem(const QString& identifier, int step);
  // The item of an identifier shown now, or null.
  MoreToolbarItem* itemForIdentifier(const QString& identifier) const;
  // Validates every item (enables or disables it and its widget).
  void validateItems();
  // The customisation menu, for the item `identifier` or none; the caller owns it.
  QMenu* customizationMenu(const QString& identifier, QWidget* parent);

signals:
  // An item was used: its identifier and segment or menu tag (0 for a plain button).
  void actionTriggered(const QString& identifier, int index);

protected:
  CustomizableToolbar(const QString& identifier, ToolbarItemValidator* validator, QWidget* parent);

  // Reads the saved items (the defaults when none are saved) and display mode, and builds
  // the items. The subclass's constructor runs it last, once an older configuration is
  // carried over.
  void restoreConfiguration();
  // The items shown, in order (spaces are not items).
  const std::vector<MoreToolbarItem*>& items() const { return mItems; }

  virtual QStringList defaultItems() const = 0;
  // The items of the customisation menu, then the spaces.
  virtual QStringList allowedItems() const = 0;
  // Whether a saved or given identifier is built (by default: an allowed one).
  virtual bool canShow(const QString& identifier) const;
  virtual QString itemLabel(const QString& identifier) const = 0;
  // A new item for an identifier other than a space (null: none); the toolbar owns it.
  virtual MoreToolbarItem* makeItem(const QString& identifier) = 0;
  // The items are about to be replaced: the subclass forgets what it holds of them.
  virtual void itemsCleared() {}

  enum class Trigger { kClick, kPress };
  // A button with the theme's image `image` (else `fallback`; else its label) that reports
  // when clicked, or as soon as it is pressed.
  MoreToolbarItem* buttonItem(const QString& identifier, const QString& label, const QString& tooltip,
                              const QString& image, const QIcon& fallback, Trigger trigger = Trigger::kClick);
  // Segments with the theme's images (else the texts), each reporting its index; its menu
  // form reports the same indexes.
  MoreToolbarItem* segmentedItem(const QString& identifier, const QString& label, const QStringList& tooltips,
                                 const QStringList& images, const QStringList& texts);

  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  QStringList shownOf(const QStringList& identifiers) const;
  void rebuild();
  void applyDisplayMode();

  QString mIdentifier;
  ToolbarItemValidator* mValidator;
  QStringList mShown;
  ToolbarConfiguration::DisplayMode mDisplayMode = ToolbarConfiguration::kDefault;
  std::vector<MoreToolbarItem*> mItems;
};
