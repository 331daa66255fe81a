// PreviewAccessoryPane: the pane beside a preview tab's document: the in-document search
// field with the search words' highlighting (SearchWordsButton) and its progress, then, for a PDF, the choice of what shows above the occurrences
// ("Occurrences Only" 1, "Page Thumbnails" 2, "Outline" 4, kept in "accessoryView"), the
// outline or the page thumbnails, then the list of occurrences (one row per hit with its
// excerpt; "previewExcerptsLines" lines a row, 0 as many as needed) and the excerpt length
// ("previewExcerptsLengthCursor"). The page thumbnails (PdfPageThumbnailsPane, which the tab
// attaches to its preview) follow the order and filter chosen here ("thumbnailsSortByHit",
// "thumbnailsHideWithNoHit"). The split between the container and
// the list is kept under "TOCOccurrencesSplitview". The lists take the sidebar's font size
// ("SidebarFontSize", again at "FontSizeChanged"). Main thread only.
#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

class BetterSplitView;
class PdfOutlineView;
class PdfPageThumbnailsPane;
class PreviewSearchField;
class QComboBox;
class QListWidget;
class QProgressBar;
class QSlider;
class QStackedWidget;
class QToolButton;
class SearchWordsButton;

class PreviewAccessoryPane : public QWidget {
  Q_OBJECT
public:
  enum Accessory { kOccurrencesOnly = 1, kPageThumbnails = 2, kOutline = 4 };
  enum ThumbnailOrder { kPageOrder = 1, kMostHitsFirst = 2, kHidePagesWithoutHits = 10 };

  explicit PreviewAccessoryPane(QWidget* parent = nullptr);

  PreviewSearchField* searchField() const { return mSearchField; }
  SearchWordsButton* searchWordsButton() const { return mWords; }
  QProgressBar* progress() const { return mProgress; }
  QComboBox* showPopUp() const { return mShow; }
  QToolButton* thumbnailOrderButton() const { return mSort; }
  PdfOutlineView* outlineView() const { return mOutline; }
  QListWidget* occurrencesList() const { return mList; }
  QComboBox* excerptLinesPopUp() const { return mLines; }
  QSlider* excerptLengthSlider() const { return mLength; }
  BetterSplitView* splitView() const { return mSplit; }
  QStackedWidget* container() const { return mContainer; }

  // The width the pane asks for when it is shown.
  void setPreferredWidth(int width) { mPreferredWidth = width; }
  QSize sizeHint() const override;

  // The PDF's pages, shown when "Page Thumbnails" is chosen (the pane owns them).
  PdfPageThumbnailsPane* pageThumbnails() const { return mPageThumbnails; }

  // What the container shows for a preview with or without a PDF and an outline: the stored
  // choice, the occurrences only where it cannot be met.
  void setup(bool pdf, bool hasOutline);
  int accessoryTag() const { return mTag; }
  // What the container shows now (1 when it is hidden).
  int shownAccessory() const;
  // The user's choice, stored.
  void changeAccessory(int tag);
  int excerptsLines() const { return mExcerptsLines; }
  void changeExcerptsLines(int lines);
  double excerptsLengthCursor() const { return mExcerptsLengthCursor; }
  bool hidePagesWithNoHit() const { return mHidePagesWithNoHit; }
  bool sortPagesByHit() const { return mSortPagesByHit; }
  void sortThumbnails(int tag);

  // The occurrences list.
  void clearOccurrences();
  // One hit: its excerpt and, in a PDF, its place (page, points from the page's top).
  void addOccurrence(const QString& excerpt, int64_t page = 0, double y = 0);
  // The hits from (fromPage, fromY) up to, not including, (toPage, toY) in reading order are
  // shown in bold, the first of them brought to the top of the list; toPage -1 runs to the
  // end; none clears the bold.
  struct Range {
    int64_t fromPage = 0;
    double fromY = 0;
    int64_t toPage = -1;
    double toY = 0;
  };
  void setBoldRange(std::optional<Range> range);
  bool occurrenceIsBold(int index) const;
  int occurrenceCount() const;
  int selectedOccurrence() const;
  // Selects row `index` (none for -1) without telling anyone, and shows it.
  void showOccurrence(int index);
  // The lists' font from the sidebar's font size.
  void updateFonts();

signals:
  void occurrenceChosen(int index);
  void accessoryChanged(int tag);
  void excerptsLengthChanged(double cursor);
  void thumbnailOrderChanged();

private:
  void updateRowHeights();
  void validateMenus();

  PreviewSearchField* mSearchField;
  SearchWordsButton* mWords;
  QProgressBar* mProgress;
  QWidget* mPdfControls;
  QComboBox* mShow;
  QToolButton* mSort;
  BetterSplitView* mSplit;
  QStackedWidget* mContainer;
  PdfOutlineView* mOutline;
  PdfPageThumbnailsPane* mPageThumbnails;
  QListWidget* mList;
  QComboBox* mLines;
  QSlider* mLength;
  bool mPdf = false;
  bool mHasOutline = false;
  int mTag = kOutline;
  int mExcerptsLines = 1;
  double mExcerptsLengthCursor = 0.25;
  bool mHidePagesWithNoHit = true;
  bool mSortPagesByHit = false;
  bool mSettingList = false;  // the pane itself selects a row
  std::vector<std::pair<int64_t, double>> mPlaces;  // each row's page and y
  std::optional<Range> mBoldRange;
  int mPreferredWidth = 240;
};
