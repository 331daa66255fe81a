// IndexStatusDrawer: the index status panel of a tab, in a box that slides in at the bottom
// of the categories view (0.3 s) and out again; the categories' scroll view takes the rest of
// the height. Whether it shows is kept in "browserLayoutIndexStatusVisible". The panel is as
// tall as its figures need at the view's width, placed again when they or the view change.
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>

class IndexStatus;
class QVariantAnimation;
class QWidget;

class IndexStatusDrawer : public QObject {
  Q_OBJECT
public:
  IndexStatusDrawer(IndexStatus* status, QWidget* categoriesView, QWidget* categoriesScrollView, QObject* parent);
  ~IndexStatusDrawer() override;

  // Shows or hides the panel in 0.3 s.
  void toggle();
  bool visible() const { return mVisible; }
  // Places the panel at once as it is to be (shown or hidden).
  void adjust();
  // Places the panel p of its height in (0: out, 1: all in).
  void animationProgressValue(double p);
  // Whether the box is in the categories view, and its height there (0 when out).
  bool isPlaced() const;
  int boxHeight() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void adjustUnlessSliding();

  IndexStatus* mStatus;
  QWidget* mCategoriesView;
  QWidget* mCategoriesScrollView;
  QPointer<QWidget> mBox;  // guarded: the tab may delete it before this object
  QPointer<QVariantAnimation> mAnimation;
  bool mVisible = true;
};
