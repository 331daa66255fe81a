// CheckItem: one row of a CheckTable (a title, its tooltip and the box's state). The table
// changes the state in place; items are shared between the table and its client. Main
// thread only.
#pragma once

#include <QString>
#include <memory>

class CheckItem;
using CheckItemPtr = std::shared_ptr<CheckItem>;

class CheckItem {
public:
  CheckItem(const QString& title, const QString& tooltip, bool checked)
      : mTitle(title), mTooltip(tooltip), mChecked(checked) {}
  virtual ~CheckItem() = default;
  static CheckItemPtr itemWithTitle(const QString& title, const QString& tooltip, bool checked);
  const QString& title() const { return mTitle; }
  const QString& tooltip() const { return mTooltip; }
  bool checked() const { return mChecked; }
  QString description() const { return mTitle; }
  // The titles compared without regard to case: <0, 0, >0.
  int caseInsensitiveCompare(const CheckItem& other) const;

  QString mTitle;
  QString mTooltip;
  bool mChecked;
};
