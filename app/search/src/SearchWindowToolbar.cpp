#include "search/SearchWindowToolbar.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "shell/QuorvalApp.h"
#include "shell/ToolbarConfiguration.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/SegmentedControlWithMenu.h"

namespace {
QString Tr(const char* table, const char* key) { return QCoreApplication::translate(table, key); }

using Kind = SearchWindowToolbar::ItemKind;
constexpr int kNoIcon = -1;

// The entries of a validating item's menu: title (table "DocToolbar2"), tag.
struct MenuEntry {
  const char* title;
  int tag;
};
std::vector<MenuEntry> MenuOf(const QString& identifier) {
  if (identifier == "ScreenLayoutModeItemID") return {{"Wide Screen Layout", 0}, {"Tall Screen Layout", 1}};
  if (identifier == "ResultListModeItemID")
    return {{"Thumbnails Result List", 0}, {"Multi-Column Result List", 1}, {"Compact Result List", 2}};
  // The menu form of the preview kinds leaves out "Text with Metadata" (tag 1).
  if (identifier == "changePreviewTypeItemID")
    return {{"Automatic", 0}, {"Plain Text", 2}, {"Quick Preview", 3}, {"File Thumbnail", 4}};
  return {};
}

bool IsSpace(const QString& identifier) {
  return identifier == SearchWindowToolbar::kFlexibleSpace || identifier == SearchWindowToolbar::kSpace ||
         identifier == SearchWindowToolbar::kSeparator;
}
}  // namespace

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

const SearchWindowToolbar::ItemSpec* SearchWindowToolbar::specFor(const QString& identifier) {
  for (const ItemSpec& spec : itemTable())
    if (identifier == spec.identifier) return &spec;
  return nullptr;
}

QStringList SearchWindowToolbar::defaultItemIdentifiers() {
  return {"SourcesItemID",        "TemplateItemID",       "IndexStatusItemID",    "HistoryItemID",
          kFlexibleSpace,         "ScreenLayoutModeItemID", "ResultListModeItemID", "PopoverItemID",
          kSpace,                 "DetachMatchItemID",    "OpenMatchItemID",      "RevealMatchItemID",
          "ShareItemID",          "QuickLookMatchItemID", kFlexibleSpace,         "PreviewMatchItemID",
          "changePreviewTypeItemID", "zoomItemID"};
}

QStringList SearchWindowToolbar::allowedItemIdentifiers() {
  QStringList allowed;
  for (const QString& id : defaultItemIdentifiers())
    if (!IsSpace(id)) allowed << id;
  allowed << kFlexibleSpace << kSpace << kSeparator;
  return allowed;
}

SearchWindowToolbar::SearchWindowToolbar(ToolbarItemValidator* validator, QWidget* parent)
    : QToolBar(parent), mValidator(validator) {
  setObjectName(kIdentifier);
  setMovable(false);
  setFloatable(false);
  // Old configurations come over with the display mode "icon only" (2).
  QuorvalApp::upgradeToolbarFromOldOnes({"SearchPanel Toolbar 8.5", "SearchPanel Toolbar 7"}, kIdentifier,
                                        {{"TB Display Mode", CPropertyList::Integer(2)}});
  const QStringList shown = ToolbarConfiguration::itemIdentifiers(kIdentifier).value_or(QStringList());
  mShown = shown.isEmpty() ? defaultItemIdentifiers() : shown;
  rebuild();
}

MoreToolbarItem* SearchWindowToolbar::makeItem(const ItemSpec& spec) {
  const QString id = spec.identifier;
  const bool validating = spec.kind == Kind::Validating;
  const QString label = validating ? Tr("DocToolbar", spec.label) : Tr("Toolbar", spec.label);
  const QString tooltip = spec.tooltip ? Tr("Toolbar", spec.tooltip) : label;
  const QIcon fallback =
      spec.standardIcon == kNoIcon ? QIcon() : style()->standardIcon(QStyle::StandardPixmap(spec.standardIcon));
  MoreToolbarItem* item = nullptr;
  if (spec.kind == Kind::ImageButton) {
    item = QuorvalApp::modernToolbarItem(id, spec.image, label, QString(), tooltip, nullptr, nullptr);
    auto* button = qobject_cast<QToolButton*>(item->itemWidget());
    if (button && button->icon().pixmap(18).isNull()) button->setIcon(fallback);
    if (button && id == "PopoverItemID") button->setCheckable(true);  // push on, push off
    if (button) {
      // The share button acts when it is pressed, the others when they are clicked.
      if (id == "ShareItemID") connect(button, &QToolButton::pressed, this, [this, id] { emit actionTriggered(id, -1); });
      else connect(button, &QToolButton::clicked, this, [this, id] { emit actionTriggered(id, -1); });
    }
  } else if (spec.kind == Kind::Segmented) {
    const QStringList images = {"toolbarZoomOutTemplate", "toolbarZoomActualTemplate", "toolbarZoomInTemplate",
                                "toolbarZoomAutomaticallyTemplate"};
    const QStringList tips = {Tr("DocToolbar", "Zoom Out"), Tr("DocToolbar", "Actual Size"),
                              Tr("DocToolbar", "Zoom In"), Tr("DocToolbar", "Zoom to Fit")};
    item = QuorvalApp::segmentedToolbarItem(id, Tr("DocToolbar2", "Zoom"), QString(), images, tips, nullptr, nullptr);
    if (auto* control = qobject_cast<SegmentedControlWithMenu*>(item->itemWidget())) {
      const QStringList texts = {"−", "1:1", "+", "A"};  // shown where the theme has no zoom images
      for (int i = 0; i < control->segmentCount(); ++i)
        if (control->segment(i)->icon().pixmap(16).isNull()) {
          control->segment(i)->setText(texts.value(i));
          control->segment(i)->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
      connect(control, &SegmentedControlWithMenu::segmentClicked, this, [this, id](int index) { emit actionTriggered(id, index); });
    }
    if (QMenu* menu = item->menu())
      for (QAction* entry : menu->actions())
        connect(entry, &QAction::triggered, this, [this, id, entry] { emit actionTriggered(id, entry->data().toInt()); });
  } else {
    item = new MoreToolbarItem(label);
    item->setObjectName(id);
    item->setToolTip(tooltip);
    auto* button = new QToolButton;
    button->setIcon(fallback);
    button->setToolTip(tooltip);
    button->setFixedSize(validating ? 42 : 31, 25);
    const std::vector<MenuEntry> entries = MenuOf(id);
    if (!entries.empty()) {
      auto* menu = new QMenu(label, button);
      for (const MenuEntry& e : entries) {
        QAction* entry = menu->addAction(Tr(id == "changePreviewTypeItemID" && e.tag == 2 ? "SearchPanelController" : "DocToolbar2", e.title));
        entry->setData(e.tag);
        connect(entry, &QAction::triggered, this, [this, id, tag = e.tag] { emit actionTriggered(id, tag); });
      }
      button->setMenu(menu);
      button->setPopupMode(QToolButton::InstantPopup);
      item->setMenu(menu);
    } else {
      connect(button, &QToolButton::clicked, this, [this, id] { emit actionTriggered(id, -1); });
    }
    item->setItemWidget(button);
  }
  item->setParent(this);
  item->setValidator(mValidator);
  return item;
}

void SearchWindowToolbar::rebuild() {
  clear();
  for (MoreToolbarItem* item : mItems) {
    if (QWidget* widget = item->itemWidget()) widget->deleteLater();
    item->deleteLater();
  }
  mItems.clear();
  for (const QString& id : mShown) {
    if (id == kSeparator) {
      addSeparator();
    } else if (id == kFlexibleSpace || id == kSpace) {
      auto* space = new QWidget(this);
      if (id == kFlexibleSpace) space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      else space->setFixedWidth(12);
      addWidget(space);
    } else if (const ItemSpec* spec = specFor(id)) {
      MoreToolbarItem* item = makeItem(*spec);
      mItems.push_back(item);
      QAction* placed = addWidget(item->itemWidget());
      placed->setObjectName(id);
    }
  }
  validateItems();
}

void SearchWindowToolbar::setItemIdentifiers(const QStringList& identifiers) {
  mShown = identifiers;
  rebuild();
  saveConfiguration();
}

void SearchWindowToolbar::saveConfiguration() const { ToolbarConfiguration::setItemIdentifiers(kIdentifier, mShown); }

MoreToolbarItem* SearchWindowToolbar::itemForIdentifier(const QString& identifier) const {
  for (MoreToolbarItem* item : mItems)
    if (item->objectName() == identifier) return item;
  return nullptr;
}

void SearchWindowToolbar::validateItems() {
  for (MoreToolbarItem* item : mItems) item->validate();
}

void SearchWindowToolbar::setCompact(bool compact) {
  setIconSize(compact ? QSize(16, 16) : QSize(24, 24));
  for (MoreToolbarItem* item : mItems)
    if (auto* button = qobject_cast<QToolButton*>(item->itemWidget())) button->setIconSize(compact ? QSize(14, 14) : QSize(18, 18));
}

void SearchWindowToolbar::contextMenuEvent(QContextMenuEvent* event) {
  // Customizing: each allowed item on or off, and the default set back.
  QMenu menu(this);
  for (const QString& id : allowedItemIdentifiers()) {
    const ItemSpec* spec = specFor(id);
    if (!spec) continue;
    QAction* entry = menu.addAction(spec->kind == Kind::Validating ? Tr("DocToolbar", spec->label) : Tr("Toolbar", spec->label));
    entry->setCheckable(true);
    entry->setChecked(mShown.contains(id));
    connect(entry, &QAction::toggled, this, [this, id](bool on) {
      QStringList shown = mShown;
      if (on) shown << id;
      else shown.removeAll(id);
      setItemIdentifiers(shown);
    });
  }
  menu.addSeparator();
  menu.addAction(Tr("Toolbar", "Restore Default Items"), this, [this] { setItemIdentifiers(defaultItemIdentifiers()); });
  menu.exec(event->globalPos());
}
