// RelevancePaneController: the relevance section of the categories sidebar at work. Its pane's
// slider chooses how many of the most relevant results the tab lists; the text says it as the
// slider moves, and the limit is chosen one event-loop pass after the user's last move (one
// search, with the final value). Main thread only.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

class RelevancePane;

class RelevancePaneController : public QObject {
  Q_OBJECT
public:
  // The pane has no parent until a section shows it.
  explicit RelevancePaneController(QObject* parent = nullptr);

  RelevancePane* pane() const { return mPane; }
  // The result limit for a slider value (a logarithm): 0 for all results.
  int32_t calcMaxResults(float value) const;
  // The slider and its text show the tab's limit (0: all results), without acting.
  void showMaxResults(uint32_t maxResults);
  // Cancels a pending choice.
  void stop() { mTimer.stop(); }

signals:
  void maxResultsChosen(uint32_t maxResults);

private:
  void updateRelevanceField();
  void relevanceSliderAction(bool fromUser);

  RelevancePane* mPane;
  QTimer mTimer;
};
