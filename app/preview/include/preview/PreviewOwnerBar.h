// PreviewOwnerBar: the bar over a search tab's preview, the owner of its PreviewController:
// the "Preview Kind" pop-up (the kinds in the user's words; choosing one changes the kind,
// for the shown row only while Alt is held), the "Occurrences" pop-up (its title "3/120" or
// "-"; one item per search word, ticked while highlighted, with its hit count; then one item
// per hit with its excerpt, at most 200 around the current one; choosing one makes it
// current), the commands of the preview
// (Show Text Only, Export with Highlights…) and the highlighting progress. It tells its
// search tab the kind in force. Owned by its parent widget; main thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "preview/OccurrencesController.h"

class PreviewController;
class QAction;
class QComboBox;
class QMenu;
class QProgressBar;
class QToolButton;
class SearchTab;

class PreviewOwnerBar : public QWidget, public OccurrencesController {
  Q_OBJECT
public:
  PreviewOwnerBar(PreviewController* preview, SearchTab* tab, QWidget* parent = nullptr);
  ~PreviewOwnerBar() override;

  QComboBox* kindPopUp() const { return mKinds; }
  QToolButton* occurrencesButton() const { return mOccurrencesBtn; }
  // The occurrences pop-up's menu as it opens (rebuilt when something changed).
  QMenu* occurrencesMenu();
  QToolButton* commandsButton() const { return mCommandsBtn; }
  QProgressBar* progress() const { return mProgress; }
  int currentOccurrence() const { return mOccurrencesCurrent; }
  const QStringList& occurrenceExcerpts() const { return mOccurrencesStrings; }
  const QList<int>& searchWordsOccurrencesCount() const { return mSearchWordsOccurrencesCount; }

  // OccurrencesController
  void animateProgress(bool animate) override;
  void determinateProgress(float done) override;
  void clearOccurrencesList() override;
  void setSearchWords(const QStringList& words) override;
  void updateOccurrencesWidgets(int32_t index) override;
  void goToOccurrence(int32_t index) override;
  void addOccurrence(const QString& excerpt, HitExtractor::Range excerptHit, uint32_t page, const QRectF& rect,
                     int64_t searchItemIdx) override;
  void updateOccurrencesInThumbnails() override {}
  void setTOCRoot(const PdfOutline*, int) override {}
  void resetHits() override {}
  void addHitForTOCItemForPage(uint32_t, const QPointF&) override {}
  void reloadTOC() override {}
  void highlightTOCItemForPage(uint32_t, const QRectF&, bool, bool) override {}
  void clearTOCItem() override {}
  void setPreviewTitle(const QString&) override {}
  void updatePreviewType(int32_t kind) override;
  bool isPartOfSearchWindow() const override { return true; }

private:
  void kindChosen(int index);
  void validateKinds();
  void rebuildOccurrencesMenu();
  void occurrenceChosen(QAction* item);
  void validateCommands();

  QPointer<PreviewController> mPreview;
  QPointer<SearchTab> mTab;
  QComboBox* mKinds;
  QToolButton* mOccurrencesBtn;
  QMenu* mOccurrencesMenu;
  QToolButton* mCommandsBtn;
  QAction *mTextOnly, *mExport, *mPrint;
  QProgressBar* mProgress;
  int mOccurrencesCurrent = 0;
  bool mOccurrencesMenuNeedsUpdate = true;
  QStringList mSearchWords;
  QList<int> mSearchWordsOccurrencesCount;
  QList<bool> mSearchWordsHighlightFlags;
  QStringList mOccurrencesStrings;
};
