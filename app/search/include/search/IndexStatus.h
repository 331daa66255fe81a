// IndexStatus: the panel under a search tab that tells what the indexers do: an idle pane
// (state, documents, index size, last update) while nothing is indexed, an indexing pane
// (activity, progress bar, file counts, remaining time) while an index is built or updated.
// It refreshes from the engine's overall indexing progress on its TimerView's schedule. Its
// figures go on as many lines as its width needs, each shown whole: its height follows its
// width (heightForWidth) and its texts (heightChanged). Main thread only.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include "search/TimerView.h"
#include "searchcenter/QVTypes.h"

class QLabel;
class QProgressBar;
class TimerView;

class IndexStatus : public QWidget, public TimerView::Delegate {
  Q_OBJECT
public:
  explicit IndexStatus(QWidget* parent = nullptr);

  // One refresh from the engine: the figures known now, then the answer to this refresh's
  // status request once it has come.
  void refresh() override;
  // Shows one progress record.
  void showProgress(const QVIndexingProgress& progress);
  // Ends the refreshes (the tab goes away).
  void stop();
  // The height the pane shown needs at the panel's width now (heightForWidth at another).
  double height() const;
  TimerView* timerView() const { return mTimerView; }
  bool showsIndexingPane() const;

  QLabel* idleStatus() const { return mIdleStatus; }
  QLabel* idleItems() const { return mIdleItems; }
  QLabel* idleIndexSize() const { return mIdleIndexSize; }
  QLabel* idleDate() const { return mIdleDate; }
  QLabel* indexingStatus() const { return mIndexingStatus; }
  QProgressBar* indexingProgressIndic() const { return mIndexingProgressIndic; }
  QLabel* indexingProgress() const { return mIndexingProgress; }
  QLabel* indexingDuration() const { return mIndexingDuration; }

signals:
  // The pane shown, or its texts, now need another height at the panel's width.
  void heightChanged();

private:
  void showKnownProgress();
  void showTexts(const QVIndexingProgress& progress);
  void showPane(QWidget* pane);

  TimerView* mTimerView = nullptr;
  QTimer mAnswerTimer;
  QWidget* mCurrentView = nullptr;  // the pane shown
  QWidget* mIdlePane = nullptr;
  QWidget* mIndexingPane = nullptr;
  QLabel* mIdleStatus = nullptr;
  QLabel* mIdleItems = nullptr;
  QLabel* mIdleIndexSize = nullptr;
  QLabel* mIdleDate = nullptr;
  QLabel* mIndexingStatus = nullptr;
  QProgressBar* mIndexingProgressIndic = nullptr;
  QLabel* mIndexingProgress = nullptr;
  QLabel* mIndexingDuration = nullptr;
};
