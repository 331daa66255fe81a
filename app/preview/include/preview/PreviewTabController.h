// PreviewTabController: one tab of a preview window: a document's preview (its own
// PreviewController) beside its accessory pane (PreviewAccessoryPane: the in-document search
// field, a PDF's outline with its hit counts or its page thumbnails, the occurrences, which
// its PreviewOccurrences fill as the preview reports them), split under
// "previewAccessorySplitview", and the toolbar of its kind of viewer (PreviewTabToolbar), which
// the window shows while the tab is selected. It is the owner of its preview. It answers the
// window's Find commands (Find… shows the pane and its field; Find Next / Find Previous step
// through the occurrences) and Save As (the file copied, the tab then named by the copy). It
// remembers what it was asked to show, so that a window can find the tab that already shows a
// document. Owned by its window's tab widget; main thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "search/SearchTab.h"
#include "toolkit/MoreToolbarItem.h"

class BetterSplitView;
class PdfOutlineView;
class PreviewAccessoryPane;
class PreviewController;
class PreviewOccurrences;
class PreviewTabToolbar;

// What a preview window is asked to show in a tab: a URL, else result rows of a search tab,
// else an indexed file; with the search strings to give the tab.
struct PreviewDocument {
  QString initialSearchString;    // null: none
  QString highlightSearchString;  // null: none
  QUrl url;
  std::optional<QList<int>> rows;
  QString path;
  int64_t sourceID = 0;
  uint64_t documentID = 0;
  QString displayName;
  int32_t displayPosition = -1;
};

class PreviewTabController : public QWidget, public ToolbarItemValidator {
  Q_OBJECT
public:
  // The Find commands' tags.
  enum FindCommand { kShowFindField = 1, kFindNext = 2, kFindPrevious = 3 };

  explicit PreviewTabController(SearchTab* searchTab, QWidget* parent = nullptr);
  ~PreviewTabController() override;

  PreviewController* previewController() const { return mPreview; }
  PdfOutlineView* outlineView() const;
  PreviewAccessoryPane* accessoryPane() const { return mAccessory; }
  BetterSplitView* mainSplitView() const { return mMainSplit; }
  // The toolbar of the viewer shown (the tab owns it; the window shows it).
  PreviewTabToolbar* toolbar() const;
  SearchTab* searchTabController() const { return mSearchTab; }

  // The pane and the toolbar follow the viewer shown (after every change of content or kind).
  void setup();
  // Searches the document for `text` as the field's operator and options make it.
  void search(const QString& text, bool goToFirstOccurrence);
  void customPerformFindPanelAction(int tag);
  bool validateFindPanelAction(int tag) const;
  // The document's text alone, or back as it was (the outline goes with the PDF).
  void toggleTextOnly();
  // The accessory pane shown or hidden by the user (the toolbar's Sidebar).
  void toggleAccessoryPane();
  bool accessoryPaneShown() const;
  // Save As: a dialog proposing the file's name in its folder; the copy is written off the
  // main thread (saveDocumentAsPath). On success the tab takes the copy's path and name; a
  // failed copy keeps the tab as it was and says so.
  bool canSaveDocumentAs() const { return !mPath.isEmpty(); }
  void saveDocumentAs();
  void saveDocumentAsPath(const QString& path);
  void toolbarAction(const QString& identifier, int segment);
  std::optional<bool> validateToolbarItem(MoreToolbarItem* item) override;

  void setSearchString(const QString& searchString, bool asInitialSearchString);
  // Searches the shown document again with the search strings given.
  void search();
  void setPreviewURL(const QUrl& url);
  void setPreviewItems(const QList<int>& rows);
  void setPreviewFile(const QString& path, int64_t sourceID, uint64_t documentID, const QString& displayName,
                      int32_t displayPosition);
  // Whether this tab shows the document `document` names (its URL, an equal set of rows, or
  // the same file of the same index); a document naming none of them matches no tab.
  bool shows(const PreviewDocument& document) const;
  // The tab's title: the display name, else the file's name.
  QString tabName() const;
  // The full path of the file shown, when there is one.
  QString pathName() const { return mPath; }
  // The tab leaves its search tab: its preview stops reporting to it.
  void closeTab();

signals:
  // The tab's name or path changed (the window's title follows the selected tab).
  void namesChanged();
  // The toolbar was replaced (another kind of viewer).
  void toolbarChanged();
  // The page thumbnails are on screen and the hits changed, or their order or filter did: the
  // view given to the accessory pane takes the occurrences and the flags again.
  void pageThumbnailsNeedUpdate();
  // A Save As copy ended: whether `path` now holds the document.
  void documentSaved(const QString& path, bool saved);

private:
  void setupToolbar();
  void showOccurrencesInPane();
  // The hits, the thumbnails' order or the accessory changed: the page thumbnails, when
  // shown, take them again.
  void pageHitsChanged();
  void updateToolbarFields();
  void setTabName(const QString& path, const QString& displayName);
  void showAccessoryPane(bool show);

  QPointer<SearchTab> mSearchTab;
  PreviewController* mPreview;
  PreviewOccurrences* mOccurrences;  // what the preview reports, shown in the pane
  PreviewAccessoryPane* mAccessory;
  BetterSplitView* mMainSplit;
  QPointer<PreviewTabToolbar> mToolbar;
  bool mAccessoryHiddenByUser = false;
  double mAccessoryWidth = 240;  // the pane starts narrow beside the document
  QTimer mPlaceAccessory;
  QUrl mUrl;
  std::optional<QList<int>> mRows;
  QString mPath;
  int64_t mSourceID = 0;
  uint64_t mDocumentID = 0;
  QString mDisplayName;
  QString mPageTitle;
};
