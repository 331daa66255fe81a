// SearchWindowToolbar: the toolbar of a search window: the one table of its items (kind,
// label, tooltip, image), the default and allowed sets, older saved configurations upgraded,
// and the items made from the table. Showing, hiding and moving items, the display mode and
// saving them under the identifier are CustomizableToolbar's. Each item tells the window its
// identifier (and the segment or menu entry) when used; the window validates the items
// through MoreToolbarItem. Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "shell/CustomizableToolbar.h"

class SearchWindowToolbar : public CustomizableToolbar {
  Q_OBJECT
public:
  static constexpr const char* kIdentifier = "SearchPanel Toolbar 8.6";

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

  // Small icons and no labels (the compact toolbar).
  void setCompact(bool compact);

protected:
  QStringList defaultItems() const override { return defaultItemIdentifiers(); }
  QStringList allowedItems() const override { return allowedItemIdentifiers(); }
  // Saved configurations may hold the table's items that are in neither set.
  bool canShow(const QString& identifier) const override;
  QString itemLabel(const QString& identifier) const override;
  MoreToolbarItem* makeItem(const QString& identifier) override;

private:
  MoreToolbarItem* makeMenuButtonItem(const ItemSpec& spec);
};
