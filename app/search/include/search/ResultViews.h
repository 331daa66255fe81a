// ResultViews: what the user does with the result rows of one search tab: the gestures of
// the result views, the selection's flags and its hand-off to the preview, the actions on
// the selected files, the order of the results, the excerpts asked with the visible rows
// and the rows' tooltips. Made by its tab, which owns it and the objects it returns. Main
// thread only.
#pragma once

#include <QList>
#include <QObject>
#include <memory>

#include "search/ResultTooltips.h"

class FoundFileCommands;
class TextRecognitionCommand;
class FoundFileMover;
class MatchesGestures;
class MatchesTable;
class PreviewHandoff;
class ResultActions;
class ResultContextMenu;
class ResultPreview;
class ResultSelection;
class ResultSorter;
class SearchTab;

class ResultViews : public QObject, public ResultTooltips::Source {
  Q_OBJECT
public:
  // The document preview of the tab's preview pane, made by the installer the preview library
  // sets (none without it).
  using PreviewInstaller = ResultPreview* (*)(SearchTab* tab);
  static void setPreviewInstaller(PreviewInstaller installer);

  // Connects the tab's result views; the tab's layout and search must exist.
  explicit ResultViews(SearchTab* tab);
  // The preview lets go of the tab first, while the tab is whole.
  ~ResultViews() override;
  // Follows the current view's selection and makes the tab's preview through the installer
  // (once the tab holds this object).
  void attach();

  // The selected rows of the current result view, ascending.
  QList<int> selectedResultRows() const;
  ResultSelection* resultSelection() const { return mResultSelection; }
  PreviewHandoff* previewHandoff() const { return mPreviewHandoff; }
  ResultPreview* preview() const { return mPreview.get(); }
  ResultSorter* resultSorter() const { return mSorter; }
  ResultActions* resultActions() const { return mResultActions; }
  // The commands on the selected files, their moves and the rows' contextual menu.
  FoundFileCommands* foundFileCommands() const { return mFoundFileCommands; }
  FoundFileMover* foundFileMover() const { return mFoundFileMover; }
  TextRecognitionCommand* textRecognition() const { return mTextRecognition; }
  ResultContextMenu* contextMenu() const { return mContextMenu; }
  // Shows or hides the preview pane (the toolbar's Preview item).
  void togglePreview();
  // The toolbar's items that act on the selected results.
  void toolbarActionWithIdentifier(const QString& identifier);
  // New rows replace the shown ones: nothing stays selected and the views go to the top.
  void resultsReplaced();

  // The excerpt-length estimate for the current view, and the excerpts asked with its rows.
  void updateExcerptRequests();
  int64_t estimatedExcerptsLengthInWords() const { return mEstimatedExcerptsLengthInWords; }
  // ResultTooltips::Source: the rows of the current result view have tooltips; the excerpt is
  // in them when that view does not show it.
  std::optional<ResultTooltip::Context> toolTipContext(const QAbstractItemView* view) const override;

signals:
  // What the selected results allow changed (the window revalidates its toolbar).
  void selectionFlagsChanged();

private:
  void connectGestures(MatchesGestures* gestures);
  void connectResultSelection();
  void resultSelectionChanged();

  SearchTab* mTab;
  ResultSorter* mSorter = nullptr;
  ResultSelection* mResultSelection = nullptr;
  PreviewHandoff* mPreviewHandoff = nullptr;
  ResultActions* mResultActions = nullptr;
  FoundFileCommands* mFoundFileCommands = nullptr;
  TextRecognitionCommand* mTextRecognition = nullptr;
  FoundFileMover* mFoundFileMover = nullptr;
  ResultContextMenu* mContextMenu = nullptr;
  std::unique_ptr<ResultPreview> mPreview;
  QMetaObject::Connection mSelectionConnection;
  int64_t mEstimatedExcerptsLengthInWords = 0;
};
