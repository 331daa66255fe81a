// CategoriesDateRange: the dates section of the categories sidebar at work. It keeps the two
// sliders and the histogram in step with the engine's date filters on the buckets of the age
// root category, and turns a range the user chose (by the sliders or over the histogram) into
// the search's date filters one event-loop pass after the last move; a change of the filters
// is then announced for the sidebar to refine the search. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "search/HistoView.h"
#include "searchcenter/QVTypes.h"

class CategoriesTab;
class DateSection;

class CategoriesDateRange : public QObject, public HistoLabelSource {
  Q_OBJECT
public:
  // `view` and `tab` must outlive the range.
  CategoriesDateRange(DateSection* view, CategoriesTab* tab, QObject* parent = nullptr);

  // The age root category of the last refresh (null while no section shows it): reading the
  // roots again could make the engine build its tree anew behind the sections' backs.
  void setAgeRoot(QVCategoryRef root) { mAgeRoot = root; }
  // The buckets in order: their references, counts, per-day scales and relevances.
  void collectDateCategories(std::vector<QVCategoryRef>* categories, QList<int>* counts, QList<float>* scales,
                             QList<float>* relevances) const;
  // The sliders follow the engine's filters on the buckets of `root`, without acting.
  void bringSlidersInLine(QVCategoryRef root);
  // The sliders moved: the range shown and, one pass later, applied.
  void dateAction();
  void histoAction(qint64 startIndex, qint64 currentIndex);
  // Whether a range is set, and the whole range set again.
  bool hasDatesSelected() const;
  void histoDeselect();
  QString labelForDateCategoryIndex(int index, bool withHitCount) override;
  bool pending() const { return mDateTimer.isActive(); }
  // Cancels the pending application of a range.
  void stop() { mDateTimer.stop(); }
  // The per-day scale of a bucket by its key.
  static float dayScaleForKey(const QString& key);

signals:
  // The search's date filters changed: the search is to be refined.
  void filtersChanged();

private:
  // Applies the chosen buckets as the search's date filters.
  void applyRange();

  QPointer<DateSection> mView;
  CategoriesTab* mTab;
  QVCategoryRef mAgeRoot = nullptr;
  std::vector<QVCategoryRef> mWillSelectDateCategories;
  bool mFlipDateSliders = false;
  bool mDateSlidersInitialized = false;
  QTimer mDateTimer;
};
