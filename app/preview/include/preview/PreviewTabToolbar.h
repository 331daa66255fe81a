// PreviewTabToolbar: the toolbar a preview tab gives its window, one per kind of viewer, each
// under an identifier of its own ("PDFPreviewToolbar_v8.6", "HTMLPreviewToolbar_v8.6",
// "TextPreviewToolbar_v8.6", "GenericPreviewToolbar_v8.6"). The identifier's prefix chooses
// the default and the allowed items; the items shown and their order are saved under the
// identifier (ToolbarConfiguration), and a configuration saved under an older identifier is
// carried over, icon only, when the new one has none. The user shows, hides and moves items
// and chooses the display mode from the toolbar's context menu. Every item tells its
// identifier and segment (or menu tag) when used; the page and zoom fields what was typed.
// Items are validated through MoreToolbarItem. Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QToolBar>
#include <vector>

#include "shell/ToolbarConfiguration.h"

class MoreToolbarItem;
class QComboBox;
class QLineEdit;
class ToolbarItemValidator;

class PreviewTabToolbar : public QToolBar {
  Q_OBJECT
public:
  enum class Viewer { PDF, Web, Text, Generic };
  static constexpr const char* kFlexibleSpace = "NSToolbarFlexibleSpaceItem";
  static constexpr const char* kSpace = "NSToolbarSpaceItem";
  static constexpr const char* kSeparator = "NSToolbarSeparatorItem";

  static QString identifierFor(Viewer viewer);
  // The identifiers whose saved configuration a new identifier takes over, first found first.
  static QStringList olderIdentifiers(const QString& identifier);
  // By the identifier's prefix; an unknown prefix has none.
  static QStringList defaultItemIdentifiers(const QString& identifier);
  static QStringList allowedItemIdentifiers(const QString& identifier);

  PreviewTabToolbar(const QString& identifier, ToolbarItemValidator* validator, QWidget* parent = nullptr);

  QString identifier() const { return mIdentifier; }
  // The identifiers shown now, in order (spaces included).
  QStringList itemIdentifiers() const { return mShown; }
  // Shows these identifiers (those not allowed are dropped) and saves them.
  void setItemIdentifiers(const QStringList& identifiers);
  ToolbarConfiguration::DisplayMode displayMode() const { return mDisplayMode; }
  void setDisplayMode(ToolbarConfiguration::DisplayMode mode);
  // Moves a shown item one place to the left (-1) or the right (+1), and saves.
  void moveItem(const QString& identifier, int step);
  MoreToolbarItem* itemForIdentifier(const QString& identifier) const;
  QComboBox* previewKindPopUp() const { return mKinds; }
  QLineEdit* pageField() const { return mPageField; }
  QLineEdit* zoomField() const { return mZoomField; }
  void validateItems();
  // The customisation menu (the context menu's), for the item `identifier` or none.
  QMenu* customizationMenu(const QString& identifier, QWidget* parent);

signals:
  // An item was used: its identifier and segment or menu tag (0 for a plain button; the
  // preview kind for the kind pop-up).
  void actionTriggered(const QString& identifier, int segment);
  void pageEntered(const QString& text);
  void zoomEntered(const QString& text);

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  MoreToolbarItem* makeItem(const QString& identifier);
  MoreToolbarItem* makeSegmentedItem(const QString& identifier, const QString& label, const QStringList& tips,
                                     const QStringList& images, const QStringList& texts);
  MoreToolbarItem* makeButtonItem(const QString& identifier, const QString& label, const QString& tip,
                                  const QString& image, int standardIcon);
  MoreToolbarItem* makeFieldItem(const QString& identifier, const QString& label, QLineEdit** field);
  void rebuild();
  void applyDisplayMode();

  QString mIdentifier;
  ToolbarItemValidator* mValidator;
  QStringList mShown;
  ToolbarConfiguration::DisplayMode mDisplayMode = ToolbarConfiguration::kDefault;
  std::vector<MoreToolbarItem*> mItems;
  QComboBox* mKinds = nullptr;
  QLineEdit* mPageField = nullptr;
  QLineEdit* mZoomField = nullptr;
};
