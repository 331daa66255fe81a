// CompositeLayoutTag: the arrangement of the compact result list, as one two-digit tag: the
// tens digit is the cell's layout (0 to 3, see CompositeCell), the units digit the number of
// excerpt lines per row (22: layout 2 with two excerpt lines). It owns the "Row layout"
// pop-up button whose menu items carry the tags, sets the cell, the row height and the grid
// lines, and stores the tag under "compositeLayoutTag" while excerpts can be requested, else
// under "compositeLayoutTagNoExcerpt". Excerpt lines asked for while no source of the tab
// stores document texts bring an explanation instead. Main thread only.
#pragma once

#include <QList>
#include <QObject>

class CompositeCell;
class QAbstractItemView;
class QMenu;
class QToolButton;

class CompositeLayoutTag : public QObject {
  Q_OBJECT
public:
  CompositeLayoutTag(QAbstractItemView* list, CompositeCell* cell, QObject* parent = nullptr);

  // The tags the menu offers, in its order.
  static const QList<int>& menuTags();
  // The registered defaults of the two keys.
  static constexpr int kDefaultTag = 22;
  static constexpr int kDefaultTagNoExcerpt = 10;

  QToolButton* button() const { return mButton; }
  int tag() const { return mTag; }
  int excerptLines() const { return mTag % 10; }
  // The name lines of a row (2 in layout 1).
  int nameLines() const { return mTag / 10 == 1 ? 2 : 1; }

  // Applies a tag: the cell, the row height, the grid, the menu's check mark, the stored key.
  void setCompositeLayoutTag(int tag);
  // The menu's choice: excerpt lines with no source storing contents explain and change nothing.
  void compositeChangeLines(int tag);
  // The tag stored for the current availability of excerpts, applied (wake, fonts changed,
  // availability changed).
  void applyStoredTag();
  // The line heights (points) of the name and excerpt fonts.
  void setLineHeights(double mainFontLineHeight, double excerptFontLineHeight);
  // Whether excerpts or metadata attributes can be requested for the results, and whether a
  // source of the tab stores document texts.
  void setExcerptsCanBeRequested(bool can);
  bool excerptsCanBeRequested() const { return mExcerptsCanBeRequested; }
  void setAtLeastOneSourceStoresContents(bool stores) { mAtLeastOneSourceStoresContents = stores; }

  // The explanation "No index is set to store document textual contents".
  static void showDialogExcerptsNeedTextualContents();

signals:
  void layoutTagChanged(int tag);

private:
  QAbstractItemView* mList;
  CompositeCell* mCell;
  QToolButton* mButton = nullptr;
  QMenu* mMenu = nullptr;
  int mTag = kDefaultTag;
  double mMainFontLineHeight = 16, mExcerptFontLineHeight = 14;
  bool mExcerptsCanBeRequested = true;
  bool mAtLeastOneSourceStoresContents = false;
};
