/*
 * Describes the search window's toolbar as a static table of items and builds each item's widget
 * from its table row. An identifier is looked up in the table, and its kind then selects an image
 * button, a segmented control or a button with an optional menu. The menu-form buttons built here
 * report back through actionTriggered with the identifier and a tag, which is 0 for items without
 * a menu. Old saved configurations are carried over before the current one is restored.
 */
#include "search/SearchWindowToolbar.h"

#include <QCoreApplication>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "shell/QuorvalApp.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/SegmentedControlWithMenu.h"

namespace {
QString Tr(const char* table, const char* key) { return QCoreApplication::translate(table, key); }

using Kind = SearchWindowToolbar::ItemKind;
// Marks a row without a standard icon, as the zoom row has; FallbackIcon() tests for it before
// casting the number to a QStyle pixmap.
constexpr int kNoIcon = -1;

// The entries of a validating item's menu: title (table "DocToolbar2"), tag.
struct MenuEntry {
  const char* title;
  int tag;
};
// An empty result is meaningful: makeMenuButtonItem() then wires a plain click instead of a menu.
// Tags are what gets emitted, so they need not match the position in the menu.
std::vector<MenuEntry> MenuOf(const QString& identifier) {
  if (identifier == "ScreenLayoutModeItemID") return {{"Wide Screen Layout", 0}, {"Tall Screen Layout", 1}};
  if (identifier == "ResultListModeItemID")
    return {{"Thumbnails Result List", 0}, {"Multi-Column Result List", 1}, {"Compact Result List", 2}};
  // The menu form of the preview kinds leaves out "Text with Metadata" (tag 1).
  if (identifier == "changePreviewTypeItemID")
    return {{"Automatic", 0}, {"Plain Text", 2}, {"Quick Preview", 3}, {"File Thumbnail", 4}};
  return {};
}

QIcon FallbackIcon(const QStyle* style, const SearchWindowToolbar::ItemSpec& spec) {
  return spec.standardIcon == kNoIcon ? QIcon() : style->standardIcon(QStyle::StandardPixmap(spec.standardIcon));
}
}  // namespace

// Each row holds identifier, kind, label key, tooltip key, image name and fallback icon, in that
// order. A null tooltip means the label is used instead. The table is a function-local constant
// that is never modified, so pointers into it stay valid after specFor() returns them.
const std::vector<SearchWindowToolbar::ItemSpec>& SearchWindowToolbar::itemTable() {
  static const std::vector<ItemSpec> sTable = {
      {"TemplateItemID", Kind::ImageButton, "Templates", "Search Templates", "toolbarSavedSearchTemplate", QStyle::SP_FileDialogDetailedView},
      {"SourcesItemID", Kind::ImageButton, "Servers", nullptr, "toolbarConnectTemplate", QStyle::SP_DriveNetIcon},
      {"ShareItemID", Kind::ImageButton, "Share", nullptr, "emblem-shared", QStyle::SP_ArrowUp},
      {"IndexStatusItemID", Kind::ImageButton, "Index Status", "Toggle Index Status", "toolbarInfoTemplate", QStyle::SP_MessageBoxInformation},
      {"HistoryItemID", Kind::ImageButton, "History", "Bookmarks and History", "toolbarHistoryTemplate", QStyle::SP_BrowserReload},
      {"PopoverItemID", Kind::ImageButton, "Popover", "Toggle Popover Thumbnails", "toolbarPopoverTemplate", QStyle::SP_FileDialogContentsView},
      {"QuickLookMatchItemID", Kind::ImageButton, "Quick Preview", "Toggle Quick Preview", "view-preview", QStyle::SP_FileDialogInfoView},
      {"OpenMatchItemID", Kind::ImageButton, "Open", "Open in external application", "toolbarOpenTemplate", QStyle::SP_DialogOpenButton},
      {"RevealMatchItemID", Kind::ImageButton, "Show in Folder", "Show in Folder", "toolbarReveal", QStyle::SP_DirOpenIcon},
      {"TwinbrookMatchItemID", Kind::ImageButton, "Duplicates", "Search Duplicates in Quorval Duplicate Search", "toolbarTwinbrook", QStyle::SP_FileLinkIcon},
      {"PreviewMatchItemID", Kind::ImageButton, "Preview", "Toggle preview", "toolbarPreviewTemplate", QStyle::SP_FileDialogListView},
      {"DetachMatchItemID", Kind::ImageButton, "View", "View in Quorval", "toolbarDetach", QStyle::SP_TitleBarNormalButton},
      {"CompendiumItemID", Kind::Plain, "Compendium", "Compendium", nullptr, QStyle::SP_FileDialogNewFolder},
      {"ScreenLayoutModeItemID", Kind::Validating, "Layout", nullptr, nullptr, QStyle::SP_TitleBarMaxButton},
      {"ResultListModeItemID", Kind::Validating, "Result List", nullptr, nullptr, QStyle::SP_FileDialogListView},
      {"changePreviewTypeItemID", Kind::Validating, "Preview Type", nullptr, nullptr, QStyle::SP_FileIcon},
      {"zoomItemID", Kind::Segmented, "Zoom", nullptr, nullptr, kNoIcon},
      {"ActionItemID", Kind::Plain, "Action", nullptr, nullptr, QStyle::SP_ToolBarHorizontalExtensionButton},
      {"MergeTabsItemID", Kind::Plain, "Merge Tabs", nullptr, nullptr, QStyle::SP_ArrowRight},
  };
  return sTable;
}

// Linear search by exact, case-sensitive identifier. Spaces have no row, so they give nullptr just
// like unknown identifiers, and callers have to treat them separately.
const SearchWindowToolbar::ItemSpec* SearchWindowToolbar::specFor(const QString& identifier) {
  for (const ItemSpec& spec : itemTable())
    if (identifier == spec.identifier) return &spec;
  return nullptr;
}

// The order is the initial left-to-right layout. Spaces may repeat, as the flexible one does here,
// while each real item appears once.
QStringList SearchWindowToolbar::defaultItemIdentifiers() {
  return {"SourcesItemID",        "TemplateItemID",       "IndexStatusItemID",    "HistoryItemID",
          kFlexibleSpace,         "ScreenLayoutModeItemID", "ResultListModeItemID", "PopoverItemID",
          kSpace,                 "DetachMatchItemID",    "OpenMatchItemID",      "RevealMatchItemID",
          "ShareItemID",          "QuickLookMatchItemID", kFlexibleSpace,         "PreviewMatchItemID",
          "changePreviewTypeItemID", "zoomItemID"};
}

// Derived from the default set, so an item added there becomes available here too. The two
// flexible spaces and the fixed one are filtered out first and each kind is then appended once: 15
// items plus 3 gives 18 entries. Table rows missing from the default set, such as MergeTabsItemID,
// are not offered.
QStringList SearchWindowToolbar::allowedItemIdentifiers() {
  QStringList allowed;
  for (const QString& id : defaultItemIdentifiers())
    if (!isSpace(id)) allowed << id;
  allowed << kFlexibleSpace << kSpace << kSeparator;
  return allowed;
}

SearchWindowToolbar::SearchWindowToolbar(ToolbarItemValidator* validator, QWidget* parent)
    : CustomizableToolbar(kIdentifier, validator, parent) {
  // Old configurations come over with the display mode "icon only" (2).
  QuorvalApp::upgradeToolbarFromOldOnes({"SearchPanel Toolbar 8.5", "SearchPanel Toolbar 7"}, kIdentifier,
                                        {{"TB Display Mode", CPropertyList::Integer(2)}});
  restoreConfiguration();
}

// Accepts every row of the table, including those that allowedItemIdentifiers() does not list.
bool SearchWindowToolbar::canShow(const QString& identifier) const {
  return isSpace(identifier) || specFor(identifier);
}

QString SearchWindowToolbar::itemLabel(const QString& identifier) const {
  const ItemSpec* spec = specFor(identifier);
  if (!spec) return QString();
  // Validating items have their labels in a different translation table from the rest; using the
  // wrong table would leave the label untranslated.
  return spec->kind == Kind::Validating ? Tr("DocToolbar", spec->label) : Tr("Toolbar", spec->label);
}

// Returns nullptr for an identifier without a row, spaces included. Image buttons and the
// segmented control come from helpers of the base class; the plain and validating kinds go to
// makeMenuButtonItem().
MoreToolbarItem* SearchWindowToolbar::makeItem(const QString& identifier) {
  const ItemSpec* spec = specFor(identifier);
  if (!spec) return nullptr;
  const QString id = spec->identifier;
  if (spec->kind == Kind::ImageButton) {
    const QString label = itemLabel(id);
    // The share button acts when it is pressed, the others when they are clicked.
    MoreToolbarItem* item = buttonItem(id, label, spec->tooltip ? Tr("Toolbar", spec->tooltip) : label, spec->image,
                                       FallbackIcon(style(), *spec),
                                       id == "ShareItemID" ? Trigger::kPress : Trigger::kClick);
    // The cast is checked because the helper's widget type is not assumed; only the popover button
    // needs the toggle state.
    auto* button = qobject_cast<QToolButton*>(item->itemWidget());
    if (button && id == "PopoverItemID") button->setCheckable(true);  // push on, push off
    return item;
  }
  // The segments run zoom out, actual size, zoom in, fit. SelectedTabCommands::toolbarAction()
  // picks its zoom command by position from a list in the same order, so the two must change
  // together. Labels, images and fallback texts are parallel lists as well.
  if (spec->kind == Kind::Segmented)
    return segmentedItem(id, Tr("DocToolbar2", "Zoom"),
                         {Tr("DocToolbar", "Zoom Out"), Tr("DocToolbar", "Actual Size"), Tr("DocToolbar", "Zoom In"),
                          Tr("DocToolbar", "Zoom to Fit")},
                         {"toolbarZoomOutTemplate", "toolbarZoomActualTemplate", "toolbarZoomInTemplate",
                          "toolbarZoomAutomaticallyTemplate"},
                         {"−", "1:1", "+", "A"});  // shown where the theme has no zoom images
  return makeMenuButtonItem(*spec);
}

// A plain or validating item: a button of its own, with the item's menu when it has one.
MoreToolbarItem* SearchWindowToolbar::makeMenuButtonItem(const ItemSpec& spec) {
  // Copied into a QString because the lambdas below capture it by value and keep it for as long as
  // the button lives.
  const QString id = spec.identifier;
  const bool validating = spec.kind == Kind::Validating;
  const QString label = itemLabel(id);
  const QString tooltip = spec.tooltip ? Tr("Toolbar", spec.tooltip) : label;
  auto* item = new MoreToolbarItem(label);
  item->setObjectName(id);
  item->setToolTip(tooltip);
  auto* button = new QToolButton;
  button->setIcon(FallbackIcon(style(), spec));
  button->setText(label);  // for the display modes with labels
  button->setToolTip(tooltip);
  button->setFixedSize(validating ? 42 : 31, 25);
  // The presence of entries, not the item's kind, decides between the menu and the plain click.
  const std::vector<MenuEntry> entries = MenuOf(id);
  if (!entries.empty()) {
    // The button is the menu's parent, so the menu is destroyed along with it.
    auto* menu = new QMenu(label, button);
    for (const MenuEntry& e : entries) {
      // "Plain Text", tag 2 of the preview kinds, is translated in the SearchPanelController
      // table; the other entries use DocToolbar2.
      QAction* entry = menu->addAction(
          Tr(id == "changePreviewTypeItemID" && e.tag == 2 ? "SearchPanelController" : "DocToolbar2", e.title));
      entry->setData(e.tag);
      // Emits the tag rather than the row: choosing "Plain Text", the second row of the preview
      // menu, emits 2 and not 1, because tag 1 has no row.
      connect(entry, &QAction::triggered, this, [this, id, tag = e.tag] { emit actionTriggered(id, tag); });
    }
    button->setMenu(menu);
    // With InstantPopup a press opens the menu straight away, so no clicked handler is connected
    // in this branch.
    button->setPopupMode(QToolButton::InstantPopup);
    item->setMenu(menu);
  } else {
    // Without a menu there is nothing to choose between, so the index sent is 0.
    connect(button, &QToolButton::clicked, this, [this, id] { emit actionTriggered(id, 0); });
  }
  item->setItemWidget(button);
  return item;
}

// Sets two sizes: 16 or 24 pixels for the toolbar's icon size and 14 or 18 for each button. Items
// whose widget is not a QToolButton are skipped, and only items present at the time of the call
// are changed.
void SearchWindowToolbar::setCompact(bool compact) {
  setIconSize(compact ? QSize(16, 16) : QSize(24, 24));
  for (MoreToolbarItem* item : items())
    if (auto* button = qobject_cast<QToolButton*>(item->itemWidget())) button->setIconSize(compact ? QSize(14, 14) : QSize(18, 18));
}
