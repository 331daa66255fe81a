/*
 * Builds the toolbar for one of four kinds of viewer. The identifier passed in picks the family,
 * and with it the default items, the items the user may add and whether zooming has a fit button.
 * The constructor first brings over an older saved configuration and then restores the items,
 * which makeItem() creates one by one. What the user does leaves as signals: actionTriggered()
 * with an item and a number, or pageEntered() and zoomEntered() with a field's text.
 */
#include "preview/PreviewTabToolbar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include "preview/PreviewKinds.h"
#include "shell/QuorvalApp.h"
#include "toolkit/MoreToolbarItem.h"

namespace {
QString Tr(const char* table, const char* text) { return QCoreApplication::translate(table, text); }

// The prefix recognises a family whatever the version, the identifier is the current name, and the
// older names are tried in the order listed, newest first.
struct Family {
  const char* prefix;
  const char* identifier;
  QStringList older;
};
// The order is part of the contract: identifierFor() indexes this list by the Viewer value, and
// the switches on FamilyOf() use the same positions 0 to 3. A new family belongs at the end, with
// a case in both switches.
const std::vector<Family>& Families() {
  static const std::vector<Family> sFamilies = {
      {"PDFPreviewToolbar", "PDFPreviewToolbar_v8.6", {"PDFPreviewToolbar_v8.5", "PDFPreviewToolbar_v7"}},
      {"HTMLPreviewToolbar", "HTMLPreviewToolbar_v8.6", {"HTMLPreviewToolbar_v8.5", "HTMLPreviewToolbar_v7"}},
      {"TextPreviewToolbar", "TextPreviewToolbar_v8.6", {"TextPreviewToolbar_v8.5", "TextPreviewToolbar_v7"}},
      {"GenericPreviewToolbar", "GenericPreviewToolbar_v8.6", {"GenericPreviewToolbar_v7"}},
  };
  return sFamilies;
}

// Matching by prefix gives "PDFPreviewToolbar_v7" the same index 0 as the current name. An unknown
// identifier gives -1, which ends in empty item lists.
int FamilyOf(const QString& identifier) {
  for (size_t i = 0; i < Families().size(); ++i)
    if (identifier.startsWith(Families()[i].prefix)) return int(i);
  return -1;
}

// Left out of every set: the compendium (this system keeps no compendium), the font panel
// (the read-only text has no selection to restyle; its fonts are the preferences'), and on the
// PDF toolbar back/forward (the PDF viewer keeps no history of places).
const char* const kPdfDefaults[] = {"changePreviewTypeItemID", "NSToolbarSpaceItem",   "pageUpOrDownItemID",
                                    "NSToolbarSeparatorItem",  "zoomItemID",           "NSToolbarSeparatorItem",
                                    "printItemID",             "NSToolbarFlexibleSpaceItem", "toggleDrawerItemID"};
// Going to a page, typing a scale and rotating are missing from the defaults, so they appear only
// once the user adds them. Spaces and separators are appended in allowedItemIdentifiers().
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

// The length comes from the array's type, so an identifier can be added to an array without a
// count to keep in step.
template <size_t N>
QStringList List(const char* const (&ids)[N]) {
  QStringList list;
  for (const char* id : ids) list << id;
  return list;
}

// The first argument is the translation context. The labels are spread over two of them, and
// moving one to the other context would lose its translation.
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

// Compares the whole identifier, unlike FamilyOf(): an older name has no older names of its own
// here and gives an empty list.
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
    // Returns at once, so the bar with a single item is not offered spaces and separators.
    case 3: return List(kGeneric);
    default: return {};
  }
  return allowed << kFlexibleSpace << kSpace << kSeparator;
}

PreviewTabToolbar::PreviewTabToolbar(const QString& identifier, ToolbarItemValidator* validator, QWidget* parent)
    : CustomizableToolbar(identifier, validator, parent) {
  setWindowTitle(Tr("DocToolbar", "Preview Toolbar"));
  setAccessibleName(Tr("DocToolbar", "Preview Toolbar"));
  // A configuration saved by an earlier version comes over, icon only.
  for (const QString& old : olderIdentifiers(identifier))
    if (QuorvalApp::upgradeToolbarFromOldOne(
            old, identifier, {{"TB Display Mode", CPropertyList::Integer(ToolbarConfiguration::kIconOnly)}}))
      break;
  // Comes after the loop, so that a configuration just brought over can be the one restored. It is
  // called here and not in the base constructor because overrides such as makeItem() are not
  // reached until this class's own constructor runs.
  restoreConfiguration();
}

// The label of an item, for its button and the customisation menu.
QString PreviewTabToolbar::itemLabel(const QString& identifier) const { return LabelOf(identifier); }

// These point to widgets that belong to the items. Once the items go the pointers would dangle, so
// they are nulled, and users of the pop-up and the fields test for null.
void PreviewTabToolbar::itemsCleared() {
  mKinds = nullptr;
  mPageField = mZoomField = nullptr;
}

MoreToolbarItem* PreviewTabToolbar::makeKindsItem(const QString& id) {
  const QString label = LabelOf(id);
  auto* item = new MoreToolbarItem(label);
  item->setObjectName(id);
  mKinds = new QComboBox;
  mKinds->setToolTip(label);
  mKinds->setFixedHeight(25);
  // The kind is stored as the row's data, so the controller finds a row with findData() and does
  // not depend on its position.
  for (int kind = 0; kind < PreviewKinds::kKindCount; ++kind) mKinds->addItem(PreviewKinds::userName(kind), kind);
  // QComboBox emits activated for a choice by the user, not for setCurrentIndex(), so the
  // controller can update the pop-up without setting off a change of type.
  connect(mKinds, &QComboBox::activated, this,
          [this, id](int index) { emit actionTriggered(id, mKinds->itemData(index).toInt()); });
  item->setItemWidget(mKinds);
  return item;
}

// Makes the page field or the zoom field and hands the line edit back through the last argument,
// so that the controller can later write the current value into it.
MoreToolbarItem* PreviewTabToolbar::makeFieldItem(const QString& id, const QString& label, QLineEdit** field) {
  auto* item = new MoreToolbarItem(label);
  item->setObjectName(id);
  auto* edit = new QLineEdit;
  edit->setFixedWidth(56);
  edit->setAlignment(Qt::AlignRight);
  edit->setToolTip(label);
  edit->setAccessibleName(id == "goPageItemID" ? Tr("DocToolbar", "Page Number") : Tr("DocToolbar", "Zoom Percentage"));
  // Nothing is sent while the user types; Return sends the whole text. It goes out unchecked, and
  // the receiver has to deal with an empty or non-numeric entry.
  connect(edit, &QLineEdit::returnPressed, this, [this, id, edit] {
    if (id == "goPageItemID") emit pageEntered(edit->text());
    else emit zoomEntered(edit->text());
  });
  item->setItemWidget(edit);
  *field = edit;
  return item;
}

// Makes the item for an identifier, or returns null for one it does not know. The order of the
// tips fixes the segment numbers that the controller acts on: 0 is back, previous page, zoom out
// or rotate left, and 1 is forward, next page, actual size or rotate right.
MoreToolbarItem* PreviewTabToolbar::makeItem(const QString& id) {
  const QString label = LabelOf(id);
  const bool pdf = FamilyOf(identifier()) == 0;
  if (id == "changePreviewTypeItemID") return makeKindsItem(id);
  if (id == "backForwardItemID")
    return segmentedItem(id, label, {Tr("DocToolbar2", "Back"), Tr("DocToolbar2", "Forward")},
                         {"go-previous", "go-next"}, {"◀", "▶"});
  if (id == "pageUpOrDownItemID")
    return segmentedItem(id, label, {Tr("DocToolbar2", "Previous Page"), Tr("DocToolbar2", "Next Page")},
                         {"toolbarPageUpTemplate", "toolbarPageDownTemplate"}, {"▲", "▼"});
  if (id == "zoomItemID") {
    QStringList tips = {Tr("DocToolbar", "Zoom Out"), Tr("DocToolbar", "Actual Size"), Tr("DocToolbar", "Zoom In")};
    QStringList images = {"toolbarZoomOutTemplate", "toolbarZoomActualTemplate", "toolbarZoomInTemplate"};
    if (pdf) {  // only a PDF zooms to fit
      // Appended last, so fitting becomes segment 3 and the numbers 0 to 2 mean the same in each
      // viewer.
      tips << Tr("DocToolbar", "Zoom to Fit");
      images << "toolbarZoomAutomaticallyTemplate";
    }
    return segmentedItem(id, label, tips, images, {"−", "1:1", "+", "A"});
  }
  if (id == "rotateItemID")
    return segmentedItem(id, label, {Tr("DocToolbar", "Rotate Left"), Tr("DocToolbar", "Rotate Right")},
                         {"toolbarRotateLeftTemplate", "toolbarRotateRightTemplate"}, {"⟲", "⟳"});
  // The address of the member is passed, so the field becomes reachable from outside as soon as
  // its item exists.
  if (id == "goPageItemID") return makeFieldItem(id, label, &mPageField);
  if (id == "zoomToItemID") return makeFieldItem(id, label, &mZoomField);
  if (id == "printItemID") return buttonItem(id, label, label, "document-print", QIcon());
  if (id == "toggleDrawerItemID")
    return buttonItem(id, label, Tr("DocToolbar", "Show or Hide the Sidebar"), "sidebar-show", QIcon());
  return nullptr;
}
