// DockTileImage: the application's tile with the indexing progress drawn over it: a bar at
// the bottom (blue up to the part done, grey after it), or a moving barber pole when the
// total is unknown. It becomes the windows' icon, so that the task bar shows it. Pure
// drawing; main thread only (QPixmap).
#pragma once

#include <QIcon>
#include <QImage>

struct DockTileState {
  bool progressVisible = false;
  bool indeterminate = false;
  double value = 0, maxValue = 0;  // the part done of the whole (determinate)
  double spin = 32.0;              // the barber pole's phase, 0 to 32
};

class DockTileImage {
public:
  static constexpr int kSize = 128;
  static constexpr double kBottomMargin = 32.0 * kSize / 128.0;
  static constexpr int kBarHeight = 14;
  // `icon`: the application's own (a plain tile when null).
  static QImage draw(const QIcon& icon, const DockTileState& state);
  // The next barber-pole phase after `elapsedSeconds` (its fractional part counts).
  static double nextSpin(double spin, double elapsedSeconds);
};
