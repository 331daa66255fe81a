#include "preview/PreviewTabToolbar.h"

#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "preview/PreviewKinds.h"
#include "shell/QuorvalApp.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/SegmentedControlWithMenu.h"

namespace {
QString Tr(const char* table, const char* text) { return QCoreApplication::translate(table, text); }

constexpr int kNoIcon = -1;

struct Family {
  const char* prefix;
  const char* identifier;
  QStringList older;
};
const std::vector<Family>& Families() {
  static const std::vector<Family> sFamilies = {
      {"PDFPreviewToolbar", "PDFPreviewToolbar_v8.6", {"PDFPreviewToolbar_v8.5", "PDFPreviewToolbar_v7"}},
      {"HTMLPreviewToolbar", "HTMLPreviewToolbar_v8.6", {"HTMLPreviewToolbar_v8.5", "HTMLPreviewToolbar_v7"}},
      {"TextPreviewToolbar", "TextPreviewToolbar_v8.6", {"TextPreviewToolbar_v8.5", "TextPreviewToolbar_v7"}},
      {"GenericPreviewToolbar", "GenericPreviewToolbar_v8.6", {"GenericPreviewToolbar_v7"}},
  };
  return sFamilies;
}

int FamilyOf(const QString& identifier) {
  for (size_t i = 0; i < Families().size(); ++i)
    if (identifier.startsWith(Families()[i].prefix)) return int(i);
  return -1;
}

bool IsSpace(const QString& id) {
  return id == PreviewTabToolbar::kFlexibleSpace || id == PreviewTabToolbar::kSpace ||
         id == PreviewTabToolbar::kSeparator;
}

// Left out of every set: the compendium (this system keeps no compendium), the font panel
// (the read-only text has no selection to restyle; its fonts are the preferences'), and on the
// PDF toolbar back/forward (the PDF viewer keeps no history of places).
const char* const kPdfDefaults[] = {"changePreviewTypeItemID", "NSToolbarSpaceItem",   "pageUpOrDownItemID",
                                    "NSToolbarSeparatorItem",  "zoomItemID",           "NSToolbarSeparatorItem",
                                    "printItemID",             "NSToolbarFlexibleSpaceItem", "toggleDrawerItemID"};
const char* const kPdfAllowed[] = {"changePreviewTypeItemID", "pageUpOrDownItemID", "goPageItemID",
                                   "zoomItemID",              "zoomToItemID",       "rotateItemID",
                                   "printItemID",             "toggleDrawerItemID"};
const char* const kWebDefaults[] = {"changePreviewTypeItemID", "backForwardItemID", "NSToolbarSeparatorItem",
                                    "zoomItemID",              "NSToolbarSeparatorItem", "printItemID",
                                    "NSToolbarFlexibleSpaceItem", "toggleDrawerItemID"};
const char* const kWebAllowed[] = {"changePreviewTypeItemID", "backForwardItemID", "zoomItemID", "printItemID",
                                   "toggleDrawerItemID"};
const char* const kTextDefaults[] = {"changePreviewTypeItemID", "zoomItemID", "NSToolbarSeparatorItem",
                                     "printItemID", "NSToolbarFlexibleSpaceItem", "toggleDrawerItemID"};
const char* const kTextAllowed[] = {"changePreviewTypeItemID", "zoomItemID", "printItemID", "toggleDrawerItemID"};
const char* const kGeneric[] = {"changePreviewTypeItemID"};

template <size_t N>
QStringList List(const char* const (&ids)[N]) {
  QStringList list;
  for (const char* id : ids) list << id;
  return list;
}

// The label of an item, for its button and the customisation menu.
QString LabelOf(const QString& id) {
  if (id == "changePreviewTypeItemID") return Tr("DocToolbar", "Preview Type");
  if (id == "backForwardItemID") return Tr("DocToolbar", "Back/Forward");
  if (id == "pageUpOrDownItemID") return Tr("DocToolbar2", "Page");
  if (id == "goPageItemID") return Tr("DocToolbar", "Go to Page");
  if (id == "zoomItemID") return Tr("DocToolbar2", "Zoom");
  if (id == "zoomToItemID") return Tr("DocToolbar", "Scale");
  if (id == "rotateItemID") return Tr("DocToolbar2", "Rotate");
  if (id == "printItemID") return Tr("DocToolbar", "Print");
  if (id == "toggleDrawerItemID") return Tr("DocToolbar", "Sidebar");
  return QString();
}
}  // namespace

QString PreviewTabToolbar::identifierFor(Viewer viewer) { return Families()[size_t(viewer)].identifier; }

QStringList PreviewTabToolbar::olderIdentifiers(const QString& identifier) {
  for (const Family& family : Families())
    if (identifier == family.identifier) return family.older;
  return {};
}

QStringList PreviewTabToolbar::defaultItemIdentifiers(const QString& identifier) {
  switch (FamilyOf(identifier)) {
    case 0: return List(kPdfDefaults);
    case 1: return List(kWebDefaults);
    case 2: return List(kTextDefaults);
    case 3: return List(kGeneric);
    default: return {};
  }
}

QStringList PreviewTabToolbar::allowedItemIdentifiers(const QString& identifier) {
  QStringList allowed;
  switch (FamilyOf(identifier)) {
    case 0: allowed = List(kPdfAllowed); break;
    case 1: allowed = List(kWebAllowed); break;
    case 2: allowed = List(kTextAllowed); break;
    case 3: return List(kGeneric);
    default: return {};
  }
  return allowed << kFlexibleSpace << kSpace << kSeparator;
}

PreviewTabToolbar::PreviewTabToolbar(const QString& identifier, ToolbarItemValidator* validator, QWidget* parent)
    : QToolBar(parent), mIdentifier(identifier), mValidator(validator) {
  setObjectName(identifier);
  setWindowTitle(Tr("DocToolbar", "Preview Toolbar"));
  setAccessibleName(Tr("DocToolbar", "Preview Toolbar"));
  setMovable(false);
  setFloatable(false);
  // A configuration saved by an earlier version comes over, icon only.
  const QStringList older = olderIdentifiers(identifier);
  if (!older.isEmpty() && !ToolbarConfiguration::itemIdentifiers(identifier))
    for (const QString& old : older)
      if (ToolbarConfiguration::itemIdentifiers(old)) {
        QuorvalApp::upgradeToolbarFromOldOne(
            old, identifier, {{"TB Display Mode", CPropertyList::Integer(ToolbarConfiguration::kIconOnly)}});
        break;
      }
  mDisplayMode = ToolbarConfiguration::displayMode(identifier);
  const QStringList allowed = allowedItemIdentifiers(identifier);
  QStringList shown;
  if (auto saved = ToolbarConfiguration::itemIdentifiers(identifier))
    for (const QString& id : *saved)
      if (allowed.contains(id)) shown << id;  // items of other versions are dropped
  mShown = ToolbarConfiguration::itemIdentifiers(identifier) ? shown : defaultItemIdentifiers(identifier);
  rebuild();
}

MoreToolbarItem* PreviewTabToolbar::makeButtonItem(const QString& id, const QString& label, const QString& tip,
                                                   const QString& image, int standardIcon) {
  MoreToolbarItem* item = QuorvalApp::modernToolbarItem(id, image, label, QString(), tip, nullptr, nullptr);
  if (auto* button = qobject_cast<QToolButton*>(item->itemWidget())) {
    if (button->icon().pixmap(18).isNull() && standardIcon != kNoIcon)
      button->setIcon(style()->standardIcon(QStyle::StandardPixmap(standardIcon)));
    button->setText(label);
    button->setFont(font());  // a label where the theme has no image reads as the other items
    button->setMinimumWidth(31);
    button->setMaximumWidth(QWIDGETSIZE_MAX);
    connect(button, &QToolButton::clicked, this, [this, id] { emit actionTriggered(id, 0); });
  }
  return item;
}

MoreToolbarItem* PreviewTabToolbar::makeSegmentedItem(const QString& id, const QString& label, const QStringList& tips,
                                                      const QStringList& images, const QStringList& texts) {
  MoreToolbarItem* item = QuorvalApp::segmentedToolbarItem(id, label, QString(), images, tips, nullptr, nullptr);
  if (auto* control = qobject_cast<SegmentedControlWithMenu*>(item->itemWidget())) {
    for (int i = 0; i < control->segmentCount(); ++i)
      if (control->segment(i)->icon().pixmap(16).isNull()) {  // where the theme has no such image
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

MoreToolbarItem* PreviewTabToolbar::makeFieldItem(const QString& id, const QString& label, QLineEdit** field) {
  auto* item = new MoreToolbarItem(label);
  item->setObjectName(id);
  auto* edit = new QLineEdit;
  edit->setFixedWidth(56);
  edit->setAlignment(Qt::AlignRight);
  edit->setToolTip(label);
  edit->setAccessibleName(id == "goPageItemID" ? Tr("DocToolbar", "Page Number") : Tr("DocToolbar", "Zoom Percentage"));
  connect(edit, &QLineEdit::returnPressed, this, [this, id, edit] {
    if (id == "goPageItemID") emit pageEntered(edit->text());
    else emit zoomEntered(edit->text());
  });
  item->setItemWidget(edit);
  *field = edit;
  return item;
}

MoreToolbarItem* PreviewTabToolbar::makeItem(const QString& id) {
  const QString label = LabelOf(id);
  const bool pdf = FamilyOf(mIdentifier) == 0;
  if (id == "changePreviewTypeItemID") {
    auto* item = new MoreToolbarItem(label);
    item->setObjectName(id);
    mKinds = new QComboBox;
    mKinds->setToolTip(label);
    mKinds->setFixedHeight(25);
    for (int kind = 0; kind < PreviewKinds::kKindCount; ++kind) mKinds->addItem(PreviewKinds::userName(kind), kind);
    connect(mKinds, &QComboBox::activated, this,
            [this, id](int index) { emit actionTriggered(id, mKinds->itemData(index).toInt()); });
    item->setItemWidget(mKinds);
    return item;
  }
  if (id == "backForwardItemID")
    return makeSegmentedItem(id, label, {Tr("DocToolbar2", "Back"), Tr("DocToolbar2", "Forward")},
                             {"go-previous", "go-next"}, {"◀", "▶"});
  if (id == "pageUpOrDownItemID")
    return makeSegmentedItem(id, label, {Tr("DocToolbar2", "Previous Page"), Tr("DocToolbar2", "Next Page")},
                             {"toolbarPageUpTemplate", "toolbarPageDownTemplate"}, {"▲", "▼"});
  if (id == "zoomItemID") {
    QStringList tips = {Tr("DocToolbar", "Zoom Out"), Tr("DocToolbar", "Actual Size"), Tr("DocToolbar", "Zoom In")};
    QStringList images = {"toolbarZoomOutTemplate", "toolbarZoomActualTemplate", "toolbarZoomInTemplate"};
    if (pdf) {  // only a PDF zooms to fit
      tips << Tr("DocToolbar", "Zoom to Fit");
      images << "toolbarZoomAutomaticallyTemplate";
    }
    return makeSegmentedItem(id, label, tips, images, {"−", "1:1", "+", "A"});
  }
  if (id == "rotateItemID")
    return makeSegmentedItem(id, label, {Tr("DocToolbar", "Rotate Left"), Tr("DocToolbar", "Rotate Right")},
                             {"toolbarRotateLeftTemplate", "toolbarRotateRightTemplate"}, {"⟲", "⟳"});
  if (id == "goPageItemID") return makeFieldItem(id, label, &mPageField);
  if (id == "zoomToItemID") return makeFieldItem(id, label, &mZoomField);
  if (id == "printItemID") return makeButtonItem(id, label, label, "document-print", kNoIcon);
  if (id == "toggleDrawerItemID")
    return makeButtonItem(id, label, Tr("DocToolbar", "Show or Hide the Sidebar"), "sidebar-show", kNoIcon);
  return nullptr;
}

void PreviewTabToolbar::rebuild() {
  clear();
  for (MoreToolbarItem* item : mItems) {
    if (QWidget* widget = item->itemWidget()) widget->deleteLater();
    item->deleteLater();
  }
  mItems.clear();
  mKinds = nullptr;
  mPageField = mZoomField = nullptr;
  for (const QString& id : mShown) {
    if (id == kSeparator) {
      addSeparator();
    } else if (id == kFlexibleSpace || id == kSpace) {
      auto* space = new QWidget(this);
      if (id == kFlexibleSpace) space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      else space->setFixedWidth(12);
      addWidget(space)->setObjectName(id);
    } else if (MoreToolbarItem* item = makeItem(id)) {
      item->setParent(this);
      item->setValidator(mValidator);
      mItems.push_back(item);
      addWidget(item->itemWidget())->setObjectName(id);
    }
  }
  applyDisplayMode();
  validateItems();
}

void PreviewTabToolbar::applyDisplayMode() {
  for (MoreToolbarItem* item : mItems) {
    auto* button = qobject_cast<QToolButton*>(item->itemWidget());
    if (!button) continue;
    const bool noIcon = button->icon().pixmap(18).isNull();
    switch (mDisplayMode) {
      case ToolbarConfiguration::kIconAndLabel:
        button->setToolButtonStyle(noIcon ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        break;
      case ToolbarConfiguration::kLabelOnly: button->setToolButtonStyle(Qt::ToolButtonTextOnly); break;
      default:  // icon only, the label where the theme has no image
        button->setToolButtonStyle(noIcon ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    }
  }
}

void PreviewTabToolbar::setItemIdentifiers(const QStringList& identifiers) {
  const QStringList allowed = allowedItemIdentifiers(mIdentifier);
  QStringList shown;
  for (const QString& id : identifiers)
    if (allowed.contains(id)) shown << id;
  mShown = shown;
  rebuild();
  ToolbarConfiguration::setItemIdentifiers(mIdentifier, mShown);
}

void PreviewTabToolbar::setDisplayMode(ToolbarConfiguration::DisplayMode mode) {
  mDisplayMode = mode;
  applyDisplayMode();
  ToolbarConfiguration::setDisplayMode(mIdentifier, mode);
}

void PreviewTabToolbar::moveItem(const QString& identifier, int step) {
  const qsizetype from = mShown.indexOf(identifier);
  const qsizetype to = from + step;
  if (from < 0 || to < 0 || to >= mShown.size()) return;
  QStringList shown = mShown;
  shown.move(from, to);
  setItemIdentifiers(shown);
}

MoreToolbarItem* PreviewTabToolbar::itemForIdentifier(const QString& identifier) const {
  for (MoreToolbarItem* item : mItems)
    if (item->objectName() == identifier) return item;
  return nullptr;
}

void PreviewTabToolbar::validateItems() {
  for (MoreToolbarItem* item : mItems) item->validate();
}

QMenu* PreviewTabToolbar::customizationMenu(const QString& identifier, QWidget* parent) {
  auto* menu = new QMenu(parent);
  if (mShown.contains(identifier)) {
    const qsizetype at = mShown.indexOf(identifier);
    menu->addAction(Tr("Toolbar", "Move Left"), this, [this, identifier] { moveItem(identifier, -1); })
        ->setEnabled(at > 0);
    menu->addAction(Tr("Toolbar", "Move Right"), this, [this, identifier] { moveItem(identifier, 1); })
        ->setEnabled(at + 1 < mShown.size());
    menu->addSeparator();
  }
  for (const QString& id : allowedItemIdentifiers(mIdentifier)) {
    if (IsSpace(id)) continue;
    QAction* entry = menu->addAction(LabelOf(id));
    entry->setCheckable(true);
    entry->setChecked(mShown.contains(id));
    connect(entry, &QAction::toggled, this, [this, id](bool on) {
      QStringList shown = mShown;
      if (on) shown << id;
      else shown.removeAll(id);
      setItemIdentifiers(shown);
    });
  }
  menu->addSeparator();
  auto* modes = new QActionGroup(menu);
  const std::pair<ToolbarConfiguration::DisplayMode, const char*> kModes[] = {
      {ToolbarConfiguration::kIconAndLabel, "Icon and Text"},
      {ToolbarConfiguration::kIconOnly, "Icon Only"},
      {ToolbarConfiguration::kLabelOnly, "Text Only"}};
  for (const auto& [mode, title] : kModes) {
    QAction* entry = menu->addAction(Tr("Toolbar", title), this, [this, mode = mode] { setDisplayMode(mode); });
    entry->setCheckable(true);
    entry->setChecked(mDisplayMode == mode || (mode == ToolbarConfiguration::kIconOnly &&
                                               mDisplayMode == ToolbarConfiguration::kDefault));
    modes->addAction(entry);
  }
  menu->addSeparator();
  menu->addAction(Tr("Toolbar", "Restore Default Items"), this,
                  [this] { setItemIdentifiers(defaultItemIdentifiers(mIdentifier)); });
  return menu;
}

void PreviewTabToolbar::contextMenuEvent(QContextMenuEvent* event) {
  QString identifier;
  if (QAction* at = actionAt(event->pos())) identifier = at->objectName();
  QMenu* menu = customizationMenu(identifier, this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}
