// SearchTab: one tab of a search window, the view over its search. The search itself (the
// engine search, its notifications, the results model) is the tab's TabSearch; the tab
// shows what it says (the count line, the progress, the status alerts, completions and typo
// proposals) and hands it what only the tab knows (the checked sources, the query field).
// The query row is a SearchQueryRow, the result views' behaviour a ResultViews. Main thread
// only.
#pragma once

#include <QPointer>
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
  // Runs a bookmark as it was saved: the same, with every query of a criteria search as a
  // criterion, searched once its sources are ready. Typing a new query into the field drops
  // those criteria.
  void openBookmark(const QVBookmark& bookmark);
  // The window became the active one: the keyboard focus goes to the query when the window
  // has none.
  void windowDidBecomeKey();

  // Where the menu commands of this tab go, and their validation.
  CommandRouter* commandRouter() const { return mCommandRouter; }

  // ---- Running the query (SearchTabRun.cpp)
  // Runs the tab's query (the simple query field, or the criteria when there are some) over
  // the checked sources.
  void performSearch();
  // The same from a control: with Ctrl held the query runs in a new, unselected tab.
  void performSearchFromUser();
  // Shows these criterion rows (none: the query field) limited to that folder.
  void takeCriteria(const std::vector<CriterionRecord>& rows, bool any, const QString& searchFolder);
  // The field choice of the simple query (stored in "searchOnFields"); a change made by the
  // user runs the query again when it runs as it is typed.
  void setSearchOnFields(uint32_t mask);
  void changeSearchOnFields(uint32_t mask);
  // Word completion of a query field from the index's words: asked for at every change of its
  // text (typing or deleting) and with F5; one request in flight at a time.
  void startAutoComplete(QLineEdit* field);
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
  ResultPreview* preview() const { return mResultViews ? mResultViews->preview() : nullptr; }
  PreviewHandoff* previewHandoff() const { return mResultViews ? mResultViews->previewHandoff() : nullptr; }
  // The document preview of the tab's preview pane, made by the installer the preview library
  // sets (none without it). The tab owns it and releases it first when it goes.
  using PreviewInstaller = ResultViews::PreviewInstaller;
  static void setPreviewInstaller(PreviewInstaller installer) { ResultViews::setPreviewInstaller(installer); }
  // The preview kind the preview reports (the toolbar shows it) and the toolbar's change of it
  // (Alt held: for the shown row only).
  void updatePreviewType(int32_t kind);
  int32_t previewType() const { return mPreviewType; }
  Q_INVOKABLE void changePreviewType(int kind);
  // The toolbar's items that act on the selected results (the window asks these by name).
  Q_INVOKABLE void toolbarActionWithIdentifier(const QString& identifier);
  Q_INVOKABLE bool validateToolbarItemIdentifier(const QString& identifier) const;
  // The toolbar's layout, result-view and zoom items (SearchTabToolbar.cpp).
  Q_INVOKABLE void toggleLayoutWide();
  Q_INVOKABLE void toggleLayoutTall();
  Q_INVOKABLE void multiColumnTable();
  Q_INVOKABLE void compactTable();
  Q_INVOKABLE void contactSheetTable();
  Q_INVOKABLE void zoomOut();
  Q_INVOKABLE void zoomActualSize();
  Q_INVOKABLE void zoomIn();
  Q_INVOKABLE void zoomAutomatically();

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
  void connectCriteria();
  // The criterion rows as the search will run them.
  void syncCriteria();
  void applyBookmark(const QVBookmark& bookmark, bool sources, bool criteria, bool onlyBasic, bool categories,
                     bool performSearch, bool everyQuery);
  void sourcesChanged();
  void liveSearch();
  void performSearchInNewTab();
  void suggestFix();
  // The count line, the columns and excerpts these results allow, and the status alerts.
  void showCounts(const SearchCounts& counts, bool newStatus);

  TabSearch* mTabSearch = nullptr;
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
  bool mSearchTabStillVirgin = true;
  bool mShowsLaunching = false;
  bool mPendingSearch = false;
  bool mLiveSearchWaiting = false;
  QString mSuggestBadWord, mSuggestBetterWord;
  QPointer<QLineEdit> mAutocompleteTextView;
  int32_t mPreviewType = 0;
};
