// ProgressGear: a small turning gear, placed in the search windows' menu bar, visible only
// while something is indexed. Its shading shows the part done (in 32 steps), its tooltip the
// file counts. Each refresh also passes a blacklist change and the disk-full state on to the
// shell. Refreshes once a second while its window is active, every 15 s while it is only
// visible, never while hidden. Main thread only.
#pragma once

#include <QList>
#include <QPixmap>
#include <memory>
#include <optional>

#include "toolkit/AnimatedImageView.h"

class IndexingProgressSource;
class WindowTimer;

class ProgressGear : public AnimatedImageView {
  Q_OBJECT
public:
  explicit ProgressGear(QWidget* parent = nullptr, IndexingProgressSource* source = nullptr);
  ~ProgressGear() override;

  // What the gear shows for a state and counts: hidden at 100 and below; "Indexing file
  // names…" and no shading at 200; above, the shading in percent (32 steps of done ÷
  // total, total 0 counting as 1) and the count tooltip of states 201, 202 and 204.
  struct Look {
    bool invisible = true;
    std::optional<int> percent;  // unchanged when absent
    QString tooltip;
  };
  static Look lookFor(int state, int total, int done);

  // One refresh now.
  void timer();
  int shownPercent() const { return mIndexingIndicatorPercent; }
  // The twelve frames for a shading.
  static QList<QPixmap> framesForPercent(int percent);

protected:
  void showEvent(QShowEvent* event) override;

private:
  IndexingProgressSource& mSource;
  std::unique_ptr<WindowTimer> mIndexerStatusTimer;
  int mIndexingIndicatorPercent = -1;
};
