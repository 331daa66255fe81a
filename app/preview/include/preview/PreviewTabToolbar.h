// PreviewTabToolbar: the toolbar a preview tab gives its window, one per kind of viewer, each
// under an identifier of its own ("PDFPreviewToolbar_v8.6", "HTMLPreviewToolbar_v8.6",
// "TextPreviewToolbar_v8.6", "GenericPreviewToolbar_v8.6"). The identifier's prefix chooses
// the default and the allowed items; a configuration saved under an older identifier is
// carried over, icon only, when the new one has none. Showing, hiding and moving items, the
// display mode and saving them are CustomizableToolbar's. Every item tells its identifier and
// segment (or menu tag) when used; the page and zoom fields what was typed. Main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "shell/CustomizableToolbar.h"

class QComboBox;
class QLineEdit;

class PreviewTabToolbar : public CustomizableToolbar {
  Q_OBJECT
public:
  enum class Viewer { PDF, Web, Text, Generic };

  static QString identifierFor(Viewer viewer);
  // The identifiers whose saved configuration a new identifier takes over, first found first.
  static QStringList olderIdentifiers(const QString& identifier);
  // By the identifier's prefix; an unknown prefix has none.
  static QStringList defaultItemIdentifiers(const QString& identifier);
  static QStringList allowedItemIdentifiers(const QString& identifier);

  PreviewTabToolbar(const QString& identifier, ToolbarItemValidator* validator, QWidget* parent = nullptr);

  QComboBox* previewKindPopUp() const { return mKinds; }
  QLineEdit* pageField() const { return mPageField; }
  QLineEdit* zoomField() const { return mZoomField; }

signals:
  void pageEntered(const QString& text);
  void zoomEntered(const QString& text);

protected:
  QStringList defaultItems() const override { return defaultItemIdentifiers(identifier()); }
  QStringList allowedItems() const override { return allowedItemIdentifiers(identifier()); }
  QString itemLabel(const QString& identifier) const override;
  MoreToolbarItem* makeItem(const QString& identifier) override;
  void itemsCleared() override;

private:
  MoreToolbarItem* makeKindsItem(const QString& identifier);
  MoreToolbarItem* makeFieldItem(const QString& identifier, const QString& label, QLineEdit** field);

  QComboBox* mKinds = nullptr;
  QLineEdit* mPageField = nullptr;
  QLineEdit* mZoomField = nullptr;
};
