/*
 * Keeps a toolbar whose items the user can choose, order and show as icons or text. mShown, the
 * ordered list of identifiers, is the source of truth: a change to it goes through rebuild(),
 * which discards the items and makes new ones from the list, and is then saved. Clicks on buttons
 * and segments leave as actionTriggered with the item's identifier and a segment index. The
 * constructor adds no items, so restoreConfiguration() has to be called to fill the bar.
 */
#include "shell/CustomizableToolbar.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>

#include "shell/QuorvalApp.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/SegmentedControlWithMenu.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("Toolbar", text); }

// An icon object can exist and still have no picture to draw, so a pixmap is asked for instead of
// testing the icon itself.
bool HasNoImage(const QToolButton* button) { return button->icon().pixmap(18).isNull(); }
}  // namespace

bool CustomizableToolbar::isSpace(const QString& identifier) {
  return identifier == kFlexibleSpace || identifier == kSpace || identifier == kSeparator;
}

CustomizableToolbar::CustomizableToolbar(const QString& identifier, ToolbarItemValidator* validator, QWidget* parent)
    : QToolBar(parent), mIdentifier(identifier), mValidator(validator) {
  setObjectName(identifier);
  setMovable(false);
  setFloatable(false);
}

// Reads the saved state without writing it back. The defaults apply only when nothing was saved; a
// saved list that is empty stays empty.
void CustomizableToolbar::restoreConfiguration() {
  mDisplayMode = ToolbarConfiguration::displayMode(mIdentifier);
  const auto saved = ToolbarConfiguration::itemIdentifiers(mIdentifier);
  mShown = saved ? shownOf(*saved) : defaultItems();  // items of other versions are dropped
  rebuild();
}

bool CustomizableToolbar::canShow(const QString& identifier) const { return allowedItems().contains(identifier); }

// Keeps the order and any repeats of the given list. Spaces and separators are tested like other
// items, so they survive only if allowedItems() names them.
QStringList CustomizableToolbar::shownOf(const QStringList& identifiers) const {
  QStringList shown;
  for (const QString& id : identifiers)
    if (canShow(id)) shown << id;
  return shown;
}

// Makes an item with a single button. The null arguments leave the helper without a target; the
// click is wired here and reported with index 0. The fallback icon is used only if the named image
// yields no picture.
MoreToolbarItem* CustomizableToolbar::buttonItem(const QString& id, const QString& label, const QString& tooltip,
                                                 const QString& image, const QIcon& fallback, Trigger trigger) {
  MoreToolbarItem* item = QuorvalApp::modernToolbarItem(id, image, label, QString(), tooltip, nullptr, nullptr);
  if (auto* button = qobject_cast<QToolButton*>(item->itemWidget())) {
    if (HasNoImage(button)) button->setIcon(fallback);
    button->setText(label);
    button->setFont(font());  // a label where the theme has no image reads as the other items
    // kPress reports as soon as the mouse button goes down, otherwise the report waits for a
    // completed click.
    if (trigger == Trigger::kPress)
      connect(button, &QToolButton::pressed, this, [this, id] { emit actionTriggered(id, 0); });
    else
      connect(button, &QToolButton::clicked, this, [this, id] { emit actionTriggered(id, 0); });
  }
  return item;
}

// Makes an item of several segments that share one identifier; the index tells them apart. The
// control and the item's menu are both connected, so either form reports the same pair of values.
MoreToolbarItem* CustomizableToolbar::segmentedItem(const QString& id, const QString& label,
                                                    const QStringList& tooltips, const QStringList& images,
                                                    const QStringList& texts) {
  MoreToolbarItem* item = QuorvalApp::segmentedToolbarItem(id, label, QString(), images, tooltips, nullptr, nullptr);
  if (auto* control = qobject_cast<SegmentedControlWithMenu*>(item->itemWidget())) {
    for (int i = 0; i < control->segmentCount(); ++i)
      if (control->segment(i)->icon().pixmap(16).isNull()) {  // where the theme has no such image
        // value() gives an empty string when texts has fewer entries than there are segments.
        control->segment(i)->setText(texts.value(i));
        control->segment(i)->setToolButtonStyle(Qt::ToolButtonTextOnly);
      }
    connect(control, &SegmentedControlWithMenu::segmentClicked, this,
            [this, id](int segment) { emit actionTriggered(id, segment); });
  }
  // The text-only form: one menu entry per segment, tagged with its index.
  if (QMenu* menu = item->menu())
    for (QAction* entry : menu->actions())
      connect(entry, &QAction::triggered, this, [this, id, entry] { emit actionTriggered(id, entry->data().toInt()); });
  return item;
}

// Replaces every item on the bar. The order matters: the old items leave first, then the new ones
// are made in the order of mShown, and display mode and validation come last because they work on
// the new mItems.
void CustomizableToolbar::rebuild() {
  clear();
  for (MoreToolbarItem* item : mItems) {
    // deleteLater() keeps the objects alive until control is back in the event loop, so a rebuild
    // reached from a signal of one of them does not destroy the sender in the middle of its call.
    if (QWidget* widget = item->itemWidget()) widget->deleteLater();
    item->deleteLater();
  }
  mItems.clear();
  // Called when mItems is already empty and before makeItem() runs, while the old objects still
  // await deletion.
  itemsCleared();
  for (const QString& id : mShown) {
    if (id == kSeparator) {
      // Each action on the bar is named by its identifier here and below; contextMenuEvent() reads
      // that name to learn what was clicked.
      addSeparator()->setObjectName(id);
    } else if (id == kFlexibleSpace || id == kSpace) {
      auto* space = new QWidget(this);
      if (id == kFlexibleSpace) space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      else space->setFixedWidth(12);
      addWidget(space)->setObjectName(id);
    } else if (MoreToolbarItem* item = makeItem(id)) {
      item->setParent(this);
      item->setValidator(mValidator);
      // A button keeps its width at least and widens for its label.
      if (auto* button = qobject_cast<QToolButton*>(item->itemWidget())) button->setMaximumWidth(QWIDGETSIZE_MAX);
      mItems.push_back(item);
      addWidget(item->itemWidget())->setObjectName(id);
    }
  }
  applyDisplayMode();
  validateItems();
}

void CustomizableToolbar::applyDisplayMode() {
  for (MoreToolbarItem* item : mItems) {
    auto* button = qobject_cast<QToolButton*>(item->itemWidget());
    // Items whose widget is not a plain tool button, such as segmented controls, keep the style
    // they were made with.
    if (!button) continue;
    const bool noImage = HasNoImage(button);
    switch (mDisplayMode) {
      case ToolbarConfiguration::kIconAndLabel:
        button->setToolButtonStyle(noImage ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        break;
      case ToolbarConfiguration::kLabelOnly: button->setToolButtonStyle(Qt::ToolButtonTextOnly); break;
      default:  // icon only, the label where the theme has no image
        button->setToolButtonStyle(noImage ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    }
  }
}

// The filtered list is what gets shown and saved, so identifiers that are not allowed never reach
// the configuration from here.
void CustomizableToolbar::setItemIdentifiers(const QStringList& identifiers) {
  mShown = shownOf(identifiers);
  rebuild();
  ToolbarConfiguration::setItemIdentifiers(mIdentifier, mShown);
}

// The existing buttons are only restyled; no rebuild is needed.
void CustomizableToolbar::setDisplayMode(ToolbarConfiguration::DisplayMode mode) {
  mDisplayMode = mode;
  applyDisplayMode();
  ToolbarConfiguration::setDisplayMode(mIdentifier, mode);
}

// Moves an item by step places and saves the new order. In [A, B, C], moving B by 1 gives [A, C,
// B]; moving C by 1 would lead to index 3 of 3 and is ignored, as is an identifier that is not
// shown.
void CustomizableToolbar::moveItem(const QString& identifier, int step) {
  const qsizetype from = mShown.indexOf(identifier);
  const qsizetype to = from + step;
  if (from < 0 || to < 0 || to >= mShown.size()) return;
  QStringList shown = mShown;
  shown.move(from, to);
  setItemIdentifiers(shown);
}

// Relies on each item carrying its identifier as object name. Spaces and separators are not in
// mItems, so asking for one gives null.
MoreToolbarItem* CustomizableToolbar::itemForIdentifier(const QString& identifier) const {
  for (MoreToolbarItem* item : mItems)
    if (item->objectName() == identifier) return item;
  return nullptr;
}

void CustomizableToolbar::validateItems() {
  for (MoreToolbarItem* item : mItems) item->validate();
}

// Builds a new menu at each call, so its check marks and enabled entries reflect the state at that
// moment. The move entries appear only if the identifier is on the bar; an empty one, from a click
// beside the items, leaves them out.
QMenu* CustomizableToolbar::customizationMenu(const QString& identifier, QWidget* parent) {
  auto* menu = new QMenu(parent);
  if (mShown.contains(identifier)) {
    const qsizetype at = mShown.indexOf(identifier);
    menu->addAction(Tr("Move Left"), this, [this, identifier] { moveItem(identifier, -1); })->setEnabled(at > 0);
    menu->addAction(Tr("Move Right"), this, [this, identifier] { moveItem(identifier, 1); })
        ->setEnabled(at + 1 < mShown.size());
    menu->addSeparator();
  }
  for (const QString& id : allowedItems()) {
    if (isSpace(id)) continue;
    QAction* entry = menu->addAction(itemLabel(id));
    entry->setCheckable(true);
    // Set before the signal is connected: in the other order, checking the entry would already run
    // the handler and append the item again.
    entry->setChecked(mShown.contains(id));
    connect(entry, &QAction::toggled, this, [this, id](bool on) {
      QStringList shown = mShown;
      // An item switched on goes to the end of the bar; the move entries can then place it.
      if (on) shown << id;
      else shown.removeAll(id);
      setItemIdentifiers(shown);
    });
  }
  menu->addSeparator();
  auto* modes = new QActionGroup(menu);
  const std::pair<ToolbarConfiguration::DisplayMode, const char*> kModes[] = {
      {ToolbarConfiguration::kIconAndLabel, QT_TRANSLATE_NOOP("Toolbar", "Icon and Text")},
      {ToolbarConfiguration::kIconOnly, QT_TRANSLATE_NOOP("Toolbar", "Icon Only")},
      {ToolbarConfiguration::kLabelOnly, QT_TRANSLATE_NOOP("Toolbar", "Text Only")}};
  for (const auto& [mode, title] : kModes) {
    // The mode is copied into the lambda by name because it comes from a structured binding, and
    // because the loop variable is gone when the entry is chosen.
    QAction* entry = menu->addAction(Tr(title), this, [this, mode = mode] { setDisplayMode(mode); });
    entry->setCheckable(true);
    // kDefault has no entry of its own; it looks like icon only, so that entry is checked for it.
    entry->setChecked(mDisplayMode == mode ||
                      (mode == ToolbarConfiguration::kIconOnly && mDisplayMode == ToolbarConfiguration::kDefault));
    modes->addAction(entry);
  }
  menu->addSeparator();
  menu->addAction(Tr("Restore Default Items"), this, [this] { setItemIdentifiers(defaultItems()); });
  return menu;
}

void CustomizableToolbar::contextMenuEvent(QContextMenuEvent* event) {
  QString identifier;
  if (QAction* at = actionAt(event->pos())) identifier = at->objectName();
  QMenu* menu = customizationMenu(identifier, this);
  // popup() returns at once, so the menu cannot be deleted here and deletes itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}
