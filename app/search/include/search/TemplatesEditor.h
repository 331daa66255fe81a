// TemplatesEditor: the dialog behind "Edit Templates…" and "Edit Bookmarks…": the engine's
// list of one collection (templates or the user's bookmarks) to rename (edit a name in
// place), reorder, remove and, for templates, tick the one new tabs start from, with the
// switch that has new tabs start from it ("AlwaysUseSystemMenuTemplate"). Folders are kept
// as they are (moved or removed whole). "Save" replaces the engine's list and writes its
// settings; "Cancel" changes nothing. Main thread only.
#pragma once

#include <QDialog>
#include <vector>

#include "searchcenter/QVTypes.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TemplatesEditor : public QDialog {
  Q_OBJECT
public:
  // `kind`: 1 the templates, 2 the bookmarks.
  TemplatesEditor(int32_t kind, QWidget* parent = nullptr);

  QListWidget* list() const { return mList; }
  QCheckBox* startFromDefault() const { return mStartFromDefault; }
  // The list as edited now.
  std::vector<QVBookmark> edited() const;
  // Replaces the engine's list with the edited one (what "Save" does).
  void save();

private:
  void moveSelected(int by);
  void removeSelected();
  void keepOneTicked(QListWidgetItem* ticked);
  void updateButtons();

  int32_t mKind;
  std::vector<QVBookmark> mBookmarks;  // in the list's order at first; rows point into it
  QListWidget* mList;
  QPushButton* mUp;
  QPushButton* mDown;
  QPushButton* mRemove;
  QCheckBox* mStartFromDefault = nullptr;
};
