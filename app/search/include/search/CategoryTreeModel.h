// CategoryTreeModel: a categories section's tree as a model, over the section's root item
// (not shown: its children are the top rows). Columns "name", "count" (the hit count, "-" for
// none) and "rank" (the relative relevance, drawn as a bar); the locations browser's form has
// the name column only, reading "name (count)". Children are read as the views ask, the
// listed ones first and then "More…" when some hide. Every cell answers an accessible text in
// plain words. Main thread only.
#pragma once

#include <QAbstractItemModel>

class CategoryItem;

class CategoryTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Column { NameColumn, CountColumn, RankColumn, ColumnCount };
  enum Role { ItemRole = Qt::UserRole + 1 };
  enum Form { OutlineForm, BrowserForm };

  // `root` must outlive the model (or be replaced by reset first).
  CategoryTreeModel(CategoryItem* root, Form form, QObject* parent = nullptr);

  CategoryItem* rootItem() const { return mRoot; }
  // The item of an index (the root for an invalid one).
  CategoryItem* itemAt(const QModelIndex& index) const;
  // The index of a listed item (invalid for the root, and for an item beyond "More…").
  QModelIndex indexOfItem(CategoryItem* item) const;
  // Everything is read again; `unloadFirst` drops the root's children before.
  void reload(bool unloadFirst = false);
  void setRowHeight(int height);

  // The count as a cell shows it: grouped digits, "-" for 0.
  static QString countText(int32_t count);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  CategoryItem* mRoot;
  Form mForm;
  int mRowHeight = 0;
};
