// PreviewOwnerBar: the bar over a search tab's preview, the owner of its PreviewController:
// the "Preview Kind" pop-up (the kinds in the user's words; choosing one changes the kind,
// for the shown row only while Alt is held), the "Occurrences" pop-up (its title "3/120" or
// "-"; one item per search word, ticked while highlighted, with its hit count; then one item
// per hit with its excerpt, at most 200 around the current one; choosing one makes it
// current), the commands of the preview
// (Show Text Only, Export with Highlights…) and the highlighting progress. What the preview
// reports comes through the bar's PreviewOccurrences, which the bar's maker sets as the
// preview's owner. It tells its search tab the kind in force. Owned by its parent widget;
// main thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class PreviewController;
class PreviewOccurrences;
class QAction;
class QComboBox;
class QMenu;
class QProgressBar;
class QToolButton;
class SearchTab;

class PreviewOwnerBar : public QWidget {
  Q_OBJECT
public:
  PreviewOwnerBar(PreviewController* preview, SearchTab* tab, QWidget* parent = nullptr);

  // What the preview reports, for the preview to report it to (setOccurrencesController).
  PreviewOccurrences* occurrences() const { return mOccurrences; }
  QComboBox* kindPopUp() const { return mKinds; }
  QToolButton* occurrencesButton() const { return mOccurrencesBtn; }
  // The occurrences pop-up's menu as it opens (rebuilt when something changed).
  QMenu* occurrencesMenu();
  QToolButton* commandsButton() const { return mCommandsBtn; }
  QProgressBar* progress() const { return mProgress; }
  int currentOccurrence() const;
  const QStringList& occurrenceExcerpts() const;
  const QList<int>& searchWordsOccurrencesCount() const;

private:
  void kindChosen(int index);
  void validateKinds();
  void showCurrentOccurrence();
  void rebuildOccurrencesMenu();
  void occurrenceChosen(QAction* item);
  void validateCommands();
  void showPreviewType(int kind);

  QPointer<PreviewController> mPreview;
  QPointer<SearchTab> mTab;
  PreviewOccurrences* mOccurrences;
  QComboBox* mKinds;
  QToolButton* mOccurrencesBtn;
  QMenu* mOccurrencesMenu;
  QToolButton* mCommandsBtn;
  QAction *mTextOnly, *mExport, *mPrint;
  QProgressBar* mProgress;
  bool mOccurrencesMenuNeedsUpdate = true;
};
