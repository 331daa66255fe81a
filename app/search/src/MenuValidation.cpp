/*
 * Answers whether a menu item of a search tab is available, judging by the TabMenuState passed in.
 * validateMenuItem() looks up the item's object name among the selectors in Table() and runs that
 * row's answer, so several items can share one rule. An answer may also change the item's check
 * mark, text or visibility, so validating is not a pure query.
 */
#include "search/MenuValidation.h"

#include <QAction>
#include <QCoreApplication>
#include <functional>
#include <vector>

#include "search/MatchesModel.h"
#include "search/TabMenuState.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

using State = TabMenuState;
using Answer = std::function<bool(const State&, QAction*)>;

// Rows are searched in order and the first matching selector wins, so a name listed twice would
// get the earlier answer.
struct Row {
  std::vector<const char*> selectors;
  Answer answer;
};

bool Accessible(const State& s, QAction*) { return s.someFileSelectedAndAllAreAccessible; }
bool Yes(const State&, QAction*) { return true; }
bool No(const State&, QAction*) { return false; }

// A check item that shows one value of the tab's state.
Answer CheckedWhen(std::function<bool(const State&)> on) {
  // The predicate is captured by value because the answer runs long after CheckedWhen() has
  // returned. The item is made checkable first, since an action that is not checkable shows no
  // check mark.
  return [on](const State& s, QAction* item) {
    item->setCheckable(true);
    item->setChecked(on(s));
    return true;
  };
}

bool ValidateColumn(const State& s, QAction* item) {
  const int tag = item->data().toInt();
  // A tag outside 0 to 5, or a column that is not present, hides the item. The range tests must
  // come first because they guard the index into columns.
  if (tag < 0 || tag >= 6 || !s.columns[tag].present) {
    item->setVisible(false);
    return false;
  }
  // An earlier validation may have hidden this same item, so it has to be shown again explicitly.
  item->setVisible(true);
  item->setCheckable(true);
  item->setChecked(s.columns[tag].shown);
  // An empty title leaves the item with the text it already has.
  if (!s.columns[tag].title.isEmpty()) item->setText(s.columns[tag].title);
  return tag != MatchesModel::NameColumn;  // a row always says what it is
}

// The zoom item's segments by tag: 0 out, 1 actual size, 2 in, 3 to fit.
bool ValidateZoom(const State& s, QAction* item) {
  using View = State::PreviewView;
  const bool any = s.previewView != View::None;
  // Tags 0 to 2 need some preview, tag 3 needs a PDF, and an unlisted tag stays available. With no
  // preview at all, the first four are refused.
  switch (item->data().toInt()) {
    case 0:
    case 1:
    case 2:
      return any;
    case 3:
      return s.previewView == View::PDF;
    default:
      return true;
  }
}

bool ValidateToolbarAction(const State& s, QAction* item) {
  if (item->property("toolbarItem").toString() == QLatin1String("zoomItemID")) return ValidateZoom(s, item);
  return true;
}

// Built on the first call and shared by all later ones, so an answer must take whatever varies
// from its State argument and not capture data of one tab.
const std::vector<Row>& Table() {
  static const std::vector<Row> sRows = {
      {{"undo", "redo"}, No},
      {{"contextQuickLook"}, Yes},
      {{"contextOpen", "contextReveal"}, Accessible},
      {{"contextDetach"}, [](const State& s, QAction*) { return s.someFileSelected; }},
      {{"rename"},
       [](const State& s, QAction*) { return s.someFileSelectedAndAllAreAccessible && s.singleFileSelected; }},
      {{"contextCopyPath", "copy"}, [](const State& s, QAction*) { return s.someFileSelected; }},
      {{"chooseExtractor", "reindexNow", "moveToTrash", "moveToFolder"}, Accessible},
      {{"contextTwinbrook"}, No},
      {{"printDocument"}, [](const State& s, QAction*) { return s.singleFileSelected && s.previewVisible; }},
      {{"performOCROnPDF", "convertImagesToPDF"}, Accessible},
      {{"addBookmark"},
       [](const State& s, QAction* item) {
         // The text is set even when the search is not done and the item is refused.
         item->setText(Tr("Add Search Bookmark"));
         return s.searchDone;
       }},
      {{"addDocumentBookmark"}, Accessible},
      {{"toggleLayout", "toggleLayoutWide"}, CheckedWhen([](const State& s) { return s.layout == 0; })},
      {{"toggleLayoutTall"}, CheckedWhen([](const State& s) { return s.layout == 1; })},
      {{"multiColumnTable"}, CheckedWhen([](const State& s) { return s.resultTableMode == 0; })},
      {{"compactTable"}, CheckedWhen([](const State& s) { return s.resultTableMode == 1; })},
      {{"contactSheetTable"}, CheckedWhen([](const State& s) { return s.resultTableMode == 2; })},
      // No source row is selected from a menu: the source list's own menu handles these.
      {{"removeSource", "resetLogin", "disconnectSource"}, No},
      {{"addDocumentsToCompendium"}, Accessible},
      {{"toggleIndexStatus"},
       [](const State& s, QAction* item) {
         // The text says what choosing the item will do next, so it is the opposite of the current
         // state.
         item->setText(s.indexStatusVisible ? Tr("Hide Index Status") : Tr("Show Index Status"));
         return true;
       }},
      {{"customizeColumns"}, ValidateColumn},
      {{"useModificationDates"}, CheckedWhen([](const State& s) { return s.activeDateKind == 0; })},
      {{"useCreationDates"}, CheckedWhen([](const State& s) { return s.activeDateKind == 1; })},
      {{"toolbarAction"}, ValidateToolbarAction},
      {{"changeSearchFolder"},
       [](const State& s, QAction* item) {
         // Tag -3 alone is shown or hidden, depending on whether there are recent folders. Items
         // with other tags keep their visibility.
         if (item->data().toInt() == -3) item->setVisible(s.recentSearchFolders);
         return true;
       }},
      {{"previousFoundFile"},
       [](const State& s, QAction*) { return s.selectedRowCount == 1 && s.firstSelectedRow > 0; }},
      {{"nextFoundFile"},
       [](const State& s, QAction*) { return s.selectedRowCount == 1 && s.firstSelectedRow + 1 < s.rowCount; }},
  };
  return sRows;
}
}  // namespace

// Gives a null string for a tag without a column identifier.
QString MenuValidation::columnIdentifierForTag(int tag) {
  const char* identifier = MatchesModel::columnIdentifier(tag);
  return identifier ? QString::fromLatin1(identifier) : QString();
}

// An empty result means that no row knows the item, which a caller can tell apart from false, a
// definite refusal. A null item gets false.
std::optional<bool> MenuValidation::validateMenuItem(const TabMenuState& state, QAction* item) {
  if (!item) return false;
  const QByteArray selector = item->objectName().toLatin1();
  for (const Row& row : Table())
    for (const char* name : row.selectors)
      if (selector == name) return row.answer(state, item);
  return std::nullopt;
}
