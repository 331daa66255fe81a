// MoreToolbarItem: a toolbar action validated through its toolbar's validator: the answer
// enables or disables the action and its widget. Main thread only.
#pragma once

#include <QAction>
#include <QPointer>
#include <optional>

class MoreToolbarItem;

class ToolbarItemValidator {
public:
  virtual ~ToolbarItemValidator() = default;
  // nullopt: does not validate this item (its state stays).
  virtual std::optional<bool> validateToolbarItem(MoreToolbarItem* item) = 0;
};

class MoreToolbarItem : public QAction {
  Q_OBJECT
public:
  using QAction::QAction;
  void setValidator(ToolbarItemValidator* validator) { mValidator = validator; }
  // The widget shown for the item in the toolbar, if any (not owned). A widget without a name
  // of its own is named by the item's label, now and after the label changes: a screen
  // reader says it.
  void setItemWidget(QWidget* widget);
  QWidget* itemWidget() const { return mWidget; }
  void validate();

private:
  ToolbarItemValidator* mValidator = nullptr;
  QPointer<QWidget> mWidget;
  bool mWidgetNamedByLabel = false;  // the widget's name is the item's label
  bool mFollowsLabel = false;
};
