// CapAutoresizeView: a widget that follows its parent's width up to the width it was made
// with: when its parent resizes, a view reaching past the parent's right edge takes the
// parent's width, otherwise the smaller of its first width and the room right of it. Its
// height never changes. Main thread only.
#pragma once

#include <QWidget>

class CapAutoresizeView : public QWidget {
  Q_OBJECT
public:
  explicit CapAutoresizeView(QWidget* parent, const QRect& frame);
  int maxWidth() const { return mMaxWidth; }
  // The rule itself, for the parent's current size.
  void resizeWithParent();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  int mMaxWidth;
};
