// GradientView: a grey gradient background, start colour at the top edge and stop colour
// at the bottom. By default its greys follow the window: 0.7725 to 0.5921 while the window
// is active, 0.9137 to 0.8117 otherwise; setColors() fixes the colours. Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

class GradientView : public QWidget {
  Q_OBJECT
public:
  explicit GradientView(QWidget* parent = nullptr);
  void setColors(const QColor& start, const QColor& stop);
  void setUseLeopardGradient(bool use);
  // The colours drawn now.
  QPair<QColor, QColor> currentColors() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  QColor mStartColor, mStopColor;
  bool mUseLeopardGradient = true;
};
