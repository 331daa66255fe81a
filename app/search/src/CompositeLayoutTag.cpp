/*
 * Lets the user pick a row layout from a button's menu and applies it to the list. A tag packs two
 * choices: the tens digit is the layout number given to CompositeCell, the ones digit the count of
 * excerpt lines. Line heights and the excerpt setting are just stored, so they have to be set
 * before applyStoredTag or setCompositeLayoutTag puts them to use. Menu clicks pass through
 * compositeChangeLines, which can refuse a tag; the other two apply one without that test.
 */
#include "search/CompositeLayoutTag.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <cmath>

#include "search/CompositeCell.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

struct MenuItem {
  int tag;
  const char* title;
};
constexpr MenuItem kMenuItems[] = {
    {0, QT_TRANSLATE_NOOP("SearchPanelController", "Single line")},
    {10, QT_TRANSLATE_NOOP("SearchPanelController", "Two lines")},
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "Single line with one line of excerpt")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "Single line with two lines of excerpt")},
    {11, QT_TRANSLATE_NOOP("SearchPanelController", "Two lines with one line of excerpt")},
    {12, QT_TRANSLATE_NOOP("SearchPanelController", "Two lines with two lines of excerpt")},
    {22, QT_TRANSLATE_NOOP("SearchPanelController", "Details on the right, two lines of excerpt")},
    {23, QT_TRANSLATE_NOOP("SearchPanelController", "Details on the right, three lines of excerpt")},
    {33, QT_TRANSLATE_NOOP("SearchPanelController", "Full-width name, three lines of excerpt")},
};

// Two keys keep a separate choice for use with and without excerpts, so switching between them
// loses neither.
const char* StoredKey(bool excerpts) { return excerpts ? "compositeLayoutTag" : "compositeLayoutTagNoExcerpt"; }
}  // namespace

const QList<int>& CompositeLayoutTag::menuTags() {
  static const QList<int> sTags = [] {
    QList<int> tags;
    for (const MenuItem& item : kMenuItems) tags << item.tag;
    return tags;
  }();
  return sTags;
}

CompositeLayoutTag::CompositeLayoutTag(QAbstractItemView* list, CompositeCell* cell, QObject* parent)
    : QObject(parent), mList(list), mCell(cell) {
  mButton = new QToolButton;
  mButton->setObjectName("compositeResultTablePersoBtn");
  mButton->setAutoRaise(true);
  mButton->setPopupMode(QToolButton::InstantPopup);
  mButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView));
  mButton->setToolTip(Tr("Row layout"));
  mButton->setAccessibleName(Tr("Row layout"));
  mMenu = new QMenu(mButton);
  mMenu->setObjectName("compositeLayoutMenu");
  mMenu->setAccessibleName(Tr("Row layout"));
  for (const MenuItem& item : kMenuItems) {
    QAction* action = mMenu->addAction(Tr(item.title));
    action->setData(item.tag);
    action->setCheckable(true);
    const int tag = item.tag;
    // The check mark follows the applied tag, not the click.
    connect(action, &QAction::triggered, this, [this, tag] { compositeChangeLines(tag); });
  }
  mButton->setMenu(mMenu);
}

void CompositeLayoutTag::setLineHeights(double mainFontLineHeight, double excerptFontLineHeight) {
  mMainFontLineHeight = mainFontLineHeight;
  mExcerptFontLineHeight = excerptFontLineHeight;
}

void CompositeLayoutTag::setExcerptsCanBeRequested(bool can) { mExcerptsCanBeRequested = can; }

// objectForKey tells a missing value from a stored 0, which is a valid tag (single line). The
// applied tag is written back, so a default becomes the stored choice.
void CompositeLayoutTag::applyStoredTag() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const char* key = StoredKey(mExcerptsCanBeRequested);
  const int fallback = mExcerptsCanBeRequested ? kDefaultTag : kDefaultTagNoExcerpt;
  setCompositeLayoutTag(defaults.objectForKey(key) ? int(defaults.integerForKey(key)) : fallback);
}

void CompositeLayoutTag::setCompositeLayoutTag(int tag) {
  // A tag in range but not in the menu, such as 15, is accepted and leaves no item checked.
  if (tag < 0 || tag > 39) tag = mExcerptsCanBeRequested ? kDefaultTag : kDefaultTagNoExcerpt;
  // The rows in view stay in view: the last of them, then the first.
  QModelIndex firstVisible, lastVisible;
  if (mList->model() && mList->model()->rowCount() > 0) {
    const QRect visible = mList->viewport()->rect();
    firstVisible = mList->indexAt(visible.topLeft() + QPoint(1, 1));
    lastVisible = mList->indexAt(visible.bottomLeft() + QPoint(1, -1));
  }
  // setChecked does not emit triggered, so this cannot lead back into compositeChangeLines.
  for (QAction* action : mMenu->actions()) action->setChecked(action->data().toInt() == tag);
  UserDefaults::standardUserDefaults().setInteger(StoredKey(mExcerptsCanBeRequested), tag);
  mTag = tag;
  // Tag 23 gives layout 2, three excerpt lines and one name line; with line heights of 17 and 14
  // the row is 17 + 42 + 1 + 3 = 63 high. A row of a single line, as with tag 0, gets no grid.
  const int layout = tag / 10, lines = tag % 10, nameLines = layout == 1 ? 2 : 1;
  mCell->setLayout(layout, lines, mMainFontLineHeight, mExcerptFontLineHeight);
  double height = nameLines * mMainFontLineHeight + lines * mExcerptFontLineHeight + 1;
  if (lines > 0) height += 3;
  mCell->setRowHeight(int(std::ceil(height)));
  mCell->setDrawsGrid(nameLines + lines >= 2);
  // The new heights have to be laid out before scrolling. The first row is scrolled to last, so it
  // wins when the rows no longer fit in view together.
  mList->doItemsLayout();
  if (lastVisible.isValid()) mList->scrollTo(lastVisible);
  if (firstVisible.isValid()) mList->scrollTo(firstVisible);
  mList->viewport()->update();
  emit layoutTagChanged(tag);
}

void CompositeLayoutTag::compositeChangeLines(int tag) {
  // Excerpts need stored contents: when no source has them, 12 is refused and 10 is not. The click
  // has already toggled the item's check mark, hence the reset.
  if (tag % 10 > 0 && !mAtLeastOneSourceStoresContents) {
    showDialogExcerptsNeedTextualContents();
    // The check mark stays on the tag in effect.
    for (QAction* action : mMenu->actions()) action->setChecked(action->data().toInt() == mTag);
    return;
  }
  setCompositeLayoutTag(tag);
}

void CompositeLayoutTag::showDialogExcerptsNeedTextualContents() {
  ModernRunAlertPanel(Tr("No index is set to store document textual contents"),
                      Tr("Excerpts can only be displayed if “Store document textual contents” is checked in the "
                         "index settings."),
                      LocalizableTr::tr("Cancel"));
}
