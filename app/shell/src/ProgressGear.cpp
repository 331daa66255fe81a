/*
 * Shows indexing progress as a turning gear that fades clockwise as the work gets done. Once the
 * widget has been shown, a timer bound to its window calls timer() again and again. Each call
 * reads the progress source, passes the blacklist and disk-full signals to the shell, and lets
 * lookFor() turn the state and counts into visibility, tooltip and percentage. The frames are
 * drawn anew only when that percentage changes.
 */
#include "shell/ProgressGear.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <cmath>

#include "shell/IndexingProgressSource.h"
#include "shell/SearchCenterController.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/TextFormat.h"
#include "toolkit/WindowTimer.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("IndexingProgress", english); }
constexpr int kSide = 16;

// One gear image: eight teeth, turned by `turn` of a tooth's period.
QImage GearImage(double turn) {
  // The image has 32 by 32 real pixels at a ratio of 2, so all drawing below uses coordinates from
  // 0 to 16 and stays sharp on dense screens.
  QImage image(kSide * 2, kSide * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(kSide / 2.0, kSide / 2.0);
  // Eight teeth repeat every 45 degrees, so a turn of 1 would look the same as a turn of 0.
  p.rotate(turn * 45.0);
  QPainterPath gear;
  for (int tooth = 0; tooth < 8; ++tooth) {
    QPainterPath t;
    // The tooth reaches from 7.6 to 4.0 above the centre, well inside the body's radius of 5.6, so
    // no gap shows between them.
    t.addRect(QRectF(-1.6, -7.6, 3.2, 3.6));
    gear.addPath(QTransform().rotate(tooth * 45.0).map(t));
  }
  gear.addEllipse(QPointF(0, 0), 5.6, 5.6);
  QPainterPath hole;
  hole.addEllipse(QPointF(0, 0), 2.2, 2.2);
  // Teeth and body overlap, and the path's default odd-even rule would leave the overlaps empty;
  // simplified() merges them into one outline before the hole is cut.
  p.fillPath(gear.simplified().subtracted(hole), QColor(0x40, 0x40, 0x40));
  return image;
}
}  // namespace

ProgressGear::ProgressGear(QWidget* parent, IndexingProgressSource* source)
    : AnimatedImageView(parent), mSource(source ? *source : IndexingProgressSource::engine()) {
  setObjectName("progressGear");
  setAccessibleName(QCoreApplication::translate("IndexingProgress", "Indexing progress"));
  setFixedSize(kSide + 8, kSide + 4);
  setAlignment(Qt::AlignCenter);
  // This first reading gives the gear its look before any timer exists.
  timer();
}

ProgressGear::~ProgressGear() = default;

void ProgressGear::showEvent(QShowEvent* event) {
  AnimatedImageView::showEvent(event);
  // The timer needs the window, so it is made at the first show rather than in the constructor;
  // later shows keep the same one.
  if (!mIndexerStatusTimer && window()) {
    mIndexerStatusTimer = std::make_unique<WindowTimer>(window(), 1.0, 15.0, -1.0);
    connect(mIndexerStatusTimer.get(), &WindowTimer::fired, this, [this] { timer(); });
  }
}

// States from 101 to 199 give a visible gear with neither tooltip nor percentage, so the frames
// already set stay in use.
ProgressGear::Look ProgressGear::lookFor(int state, int total, int done) {
  Look look;
  look.invisible = state <= 100;
  if (state < 200) return look;
  if (state == 200) {
    look.tooltip = Tr("Indexing file names…");
    look.percent = 0;
    return look;
  }
  // A total of 0 is taken as 1 to avoid dividing by zero.
  const float r = float(double(done) / double(total == 0 ? 1 : total));
  // Progress is rounded to 32nds, which limits how often frames must be redrawn: 1 of 3 gives 11
  // steps and so 34 percent. The clamp below covers a done count above the total.
  const int k = int(double(r) * 32.0 + 0.5);
  look.percent = std::clamp(int(k * 100 / 32), 0, 100);
  const char* format = state == 201   ? "Indexing %@ files, %@ done"
                       : state == 202 ? "Updating %@ files, %@ done"
                       : state == 204 ? "Processing %@ files, %@ done"
                                      : nullptr;
  if (format) {
    look.tooltip = TextFormat::fill(Tr(format), {IntegerFormatter::stringForIntegerValue(total),
                                                 IntegerFormatter::stringForIntegerValue(done)});
  }
  return look;
}

QList<QPixmap> ProgressGear::framesForPercent(int percent) {
  QList<QPixmap> frames;
  // Angles run counterclockwise from three o'clock. At 25 percent the pie starts at 0 degrees and
  // spans -270, the three quarters still to do; at 100 percent the span is 0.
  const double start = M_PI / 2 - 2 * M_PI * percent / 100.0;
  const double end = -3 * M_PI / 2;
  // The twelfth frame stands at 11/12 of a tooth's period, so the step back to the first is as
  // large as the others and the loop runs smoothly.
  for (int i = 0; i < 12; ++i) {
    QImage frame(kSide * 2, kSide * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    // This faint layer, 51 of 255, is what keeps the finished part of the gear visible at a fifth
    // of its strength.
    p.fillRect(QRectF(0, 0, kSide, kSide), QColor(255, 255, 255, 51));
    // The part not yet done, clockwise from twelve o'clock after the part done, in black.
    QPainterPath pie;
    pie.moveTo(kSide / 2.0, kSide / 2.0);
    const QRectF disc(0, 0, kSide, kSide);
    const double startDeg = start * 180 / M_PI, spanDeg = (end - start) * 180 / M_PI;
    pie.arcTo(disc, startDeg, spanDeg);
    pie.closeSubpath();
    p.fillPath(pie, Qt::black);
    // SourceIn takes the gear's colour but multiplies its opacity by what is already painted: full
    // under the black pie, faint elsewhere.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.drawImage(QRectF(0, 0, kSide, kSide), GearImage(i / 12.0));
    p.end();
    frames << QPixmap::fromImage(frame);
  }
  return frames;
}

void ProgressGear::timer() {
  QVIndexingProgress progress;
  // When nothing can be read the gear hides, and the shell is told nothing.
  if (!mSource.read(progress)) {
    setInvisible(true);
    return;
  }
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) {
    if (progress.blacklistChanged == 1) shell->blacklistUpdated();
    // Sent on every successful reading, with false as well as true, so the shell also learns when
    // the condition has ended.
    shell->indexerDiskFull(progress.state == 1);
  }
  const Look look = lookFor(progress.state, progress.total, progress.done);
  setInvisible(look.invisible);
  if (look.percent && *look.percent != mIndexingIndicatorPercent) {
    mIndexingIndicatorPercent = *look.percent;
    setImages(framesForPercent(mIndexingIndicatorPercent), 0.05);
  }
  setToolTip(look.tooltip);
}
