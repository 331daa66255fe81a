// SearchTab: one tab of a search window, the view over its search. The search itself (the
// engine search, its notifications, the results model) is the tab's TabSearch; the tab
// shows what it says (the count line, the progress, the status alerts, completions and typo
// proposals) and hands it what only the tab knows (the checked sources, the query field).
// The query row is a SearchQueryRow, when and how the query runs a TabQueryRunner, the result
// views' behaviour a ResultViews, the menu and toolbar commands it carries out a
// SearchTabCommands (its CommandRouter's). Main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "search/CriterionRecord.h"
#include "search/ResultViews.h"
#include "search/SearchCountText.h"
#include "searchcenter/QVTypes.h"
#include "shell/ShellWindows.h"

class CategoriesController;
class CommandRouter;
class ContentReceiver;
class CriteriaStack;
class IndexStatus;
class MatchesModel;
class PreviewHandoff;
class QAbstractItemView;
class QLabel;
class QLineEdit;
class MatchesTable;
class ResultPreview;
class SearchQueryRow;
class SearchSourceList;
class SearchTabCategories;
class SearchTabLayout;
class SearchTabModel;
class TabQueryRunner;
class TabSearch;

class SearchTab : public QWidget, public SearchTabController {
  Q_OBJECT
public:
  explicit SearchTab(QWidget* parent = nullptr);
  ~SearchTab() override;

  // SearchTabController
  // Whether a new search may take this tab: no rows shown, no search waiting for sources,
  // and no search run or asked for yet (SearchTabBookmarks.cpp).
  bool isVirgin() const override;
  // Applies a saved search (a folder of them changes nothing): with `criteria` its first
  // query's text (empty with `onlyBasic`) and field choice to the field, its any/all and
  // search folder; with `categories` its filtering categories; with `sources` its checked
  // sources, and with `performSearch` the search runs once they are ready
  // (SearchTabBookmarks.cpp).
  void setupWithBookmark(const QVBookmark& bookmark, bool sources, bool criteria, bool onlyBasic,
                         bool categories, bool performSearch) override;
  // The window became the active one: the keyboard focus goes to the query when the window
  // has none.
  void windowDidBecomeKey();

  // Where the menu commands of this tab go, and their validation.
  CommandRouter* commandRouter() const { return mCommandRouter; }

  // ---- Running the query: when and how is the tab's TabQueryRunner's.
  TabQueryRunner* queryRunner() const { return mQueryRunner; }
  // Runs the tab's query over the checked sources.
  void performSearch();
  // Shows these criterion rows (none: the query field) limited to that folder.
  void takeCriteria(const std::vector<CriterionRecord>& rows, bool any, const QString& searchFolder);
  // The field choice of the simple query (stored in "searchOnFields").
  void setSearchOnFields(uint32_t mask);
  // The status line while indexes launch ("Launching failed" wins over the count).
  void setLaunchingSources(int32_t launching, int32_t failed);

  TabSearch* tabSearch() const { return mTabSearch; }
  // The tab's engine search and its rows (the same as tabSearch()'s).
  QVSearchRef search() const;
  MatchesModel* matches() const;
  // Content receivers, sent every document content in registration order.
  void registerContentReceiver(ContentReceiver* receiver);
  void unregisterContentReceiver(ContentReceiver* receiver);

  SearchQueryRow* queryRow() const { return mQueryRow; }
  // The search area: the query row or the criterion rows, the search folder.
  CriteriaStack* criteriaStack() const { return mCriteria; }
  QLineEdit* queryField() const;
  SearchSourceList* sourceList() const { return mSourceList; }
  QLabel* resultCountField() const { return mResultCountField; }
  SearchTabLayout* layoutManager() const { return mLayoutManager; }
  IndexStatus* indexStatus() const { return mIndexStatus; }
  // The categories sidebar under the source list.
  CategoriesController* categoriesController() const;

  // ---- What the user does with the result rows
  ResultViews* resultViews() const { return mResultViews; }
  // The multi-column table (the other views are the layout's).
  MatchesTable* matchesTable() const { return mMatchesTable; }
  // The document preview of the tab's preview pane, made by the installer the preview library
  // sets in ResultViews (none without it). The tab owns it and releases it first when it goes.
  ResultPreview* preview() const { return mResultViews ? mResultViews->preview() : nullptr; }
  PreviewHandoff* previewHandoff() const { return mResultViews ? mResultViews->previewHandoff() : nullptr; }
  // The preview kind the preview reports (the toolbar shows it; the toolbar's change of it is
  // the tab's commands').
  void updatePreviewType(int32_t kind);
  int32_t previewType() const { return mPreviewType; }
  // The toolbar's items that act on the selected results (the window asks these by name; the
  // layout, result-view, zoom and preview-kind items are the tab's commands', SearchTabCommands).
  Q_INVOKABLE void toolbarActionWithIdentifier(const QString& identifier);
  Q_INVOKABLE bool validateToolbarItemIdentifier(const QString& identifier) const;

  // ---- Life in a window (SearchTabLife.cpp)
  // The tab-bar identifier; null detaches the tab: no engine signal reaches it any more and
  // no progress poll is pending.
  void setTabModel(SearchTabModel* model);
  SearchTabModel* tabModel() const { return mModel; }
  // The name the window gave ("Tab 3"), shown until a search names the tab.
  void setDefaultTabName(const QString& name);
  // The query's name, else the default name, else "".
  QString getTabName() const;
  // Shows the combination of two tabs' results (0 and, 1 or, 2 and not, 3 xor) once the
  // sources are ready.
  void mergeTabs(SearchTab* a, SearchTab* b, uint32_t mergeOperator);
  // The tab now lives in another window (moved or merged): its status panel follows.
  void movedToWindow();

signals:
  void tabNameChanged(const QString& name);
  void countLineChanged(const QString& text);
  // What the selected results allow changed (the window revalidates its toolbar).
  void selectionFlagsChanged();

private:
  void connectTabSearch();
  void sourcesChanged();
  // The count line, the columns and excerpts these results allow, and the status alerts.
  void showCounts(const SearchCounts& counts, bool newStatus);

  TabSearch* mTabSearch = nullptr;
  TabQueryRunner* mQueryRunner = nullptr;
  SearchQueryRow* mQueryRow = nullptr;
  CriteriaStack* mCriteria = nullptr;
  SearchSourceList* mSourceList = nullptr;
  QLabel* mResultCountField = nullptr;
  MatchesTable* mMatchesTable = nullptr;
  SearchTabLayout* mLayoutManager = nullptr;
  IndexStatus* mIndexStatus = nullptr;
  ResultViews* mResultViews = nullptr;
  SearchTabCategories* mCategories = nullptr;
  CommandRouter* mCommandRouter = nullptr;
  SearchTabModel* mModel = nullptr;
  QString mDefaultTabName;
  bool mShowsLaunching = false;
  int32_t mPreviewType = 0;
};
