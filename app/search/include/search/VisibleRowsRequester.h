// VisibleRowsRequester: asks the engine for the rows a result view is about to draw, and for
// no others. Just before each paint of the view's viewport it takes the range of rows in the
// visible rectangle and, when that range was not asked for since the last change of the
// model, requests its infos (and, while the view shows excerpts, their excerpts of the given
// length). Scrolling, resizing and new result lists all lead to a paint, so every one of them
// is covered; a repaint of the same range asks nothing. Any result view can use one (table,
// list or grid). Main thread only; the view and the model must outlive it (it is the view's
// child).
#pragma once

#include <QObject>
#include <utility>

class MatchesModel;
class QAbstractItemView;

class VisibleRowsRequester : public QObject {
  Q_OBJECT
public:
  VisibleRowsRequester(QAbstractItemView* view, MatchesModel* model);

  // Excerpts of `words` words are asked with the rows while the view shows them; 0: none
  // (and the engine is told to stop adding them).
  void setExcerptWords(int words);
  int excerptWords() const { return mExcerptWords; }
  // The rows in the visible rectangle (first, last), or (-1, -1) when none.
  std::pair<int, int> visibleRows() const;
  // The range asked last, (-1, -1) before any.
  std::pair<int, int> lastRequested() const { return mLastRequested; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void requestVisibleRows();
  void forget() {
    mLastRequested = {-1, -1};
    mExcerptsAsked = false;
  }

  QAbstractItemView* mView;
  MatchesModel* mModel;
  int mExcerptWords = 0;
  bool mExcerptsAsked = false;
  std::pair<int, int> mLastRequested{-1, -1};
};
