// SearchWindowToolbar: the toolbar of a search window: the one table of its items (kind,
// label, tooltip, image), the default and allowed sets, the saved configuration (autosaved
// under the toolbar's identifier, older ones upgraded), and the items made from the table.
// Each item tells the window its identifier (and the segment or menu entry) when used; the
// window validates the items through MoreToolbarItem. Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QToolBar>
#include <vector>

class MoreToolbarItem;
class ToolbarItemValidator;

class SearchWindowToolbar : public QToolBar {
  Q_OBJECT
public:
  static constexpr const char* kIdentifier = "SearchPanel Toolbar 8.6";
  static constexpr const char* kFlexibleSpace = "NSToolbarFlexibleSpaceItem";
  static constexpr const char* kSpace = "NSToolbarSpaceItem";
  static constexpr const char* kSeparator = "NSToolbarSeparatorItem";

  enum class ItemKind { ImageButton, Validating, Segmented, Plain };
  struct ItemSpec {
    const char* identifier;
    ItemKind kind;
    const char* label;    // key of the "Toolbar" table (validating items: "DocToolbar")
    const char* tooltip;  // null: the label
    const char* image;
    int standardIcon;  // QStyle::StandardPixmap shown when the image is not in the icon theme
  };
  // The table of every item the toolbar can hold.
  static const std::vector<ItemSpec>& itemTable();
  static const ItemSpec* specFor(const QString& identifier);
  static QStringList defaultItemIdentifiers();
  static QStringList allowedItemIdentifiers();

  SearchWindowToolbar(ToolbarItemValidator* validator, QWidget* parent = nullptr);

  // The identifiers shown now, in order (spaces included).
  QStringList itemIdentifiers() const { return mShown; }
  // Shows these identifiers and saves them as the configuration.
  void setItemIdentifiers(const QStringList& identifiers);
  // The item of an identifier shown now, or null.
  MoreToolbarItem* itemForIdentifier(const QString& identifier) const;
  // Validates every item (enables or disables it and its widget).
  void validateItems();
  // Small icons and no labels (the compact toolbar).
  void setCompact(bool compact);

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

signals:
  // An item was used: its identifier and index (segment or menu tag; -1 for none).
  void actionTriggered(const QString& identifier, int index);

private:
  MoreToolbarItem* makeItem(const ItemSpec& spec);
  void rebuild();
  void saveConfiguration() const;

  ToolbarItemValidator* mValidator;
  QStringList mShown;
  std::vector<MoreToolbarItem*> mItems;
};
