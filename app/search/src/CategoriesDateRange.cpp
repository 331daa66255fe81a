// CategoriesDateRange: the buckets of the age root category, the two sliders and the
// histogram kept in step with the engine's date filters, and the chosen range applied one
// event-loop pass after the last move.
#include "search/CategoriesDateRange.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "search/CategoryItem.h"
#include "search/DateSection.h"
#include "search/SearchEngineCalls.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "search/CategoriesTab.h"
#include "shell/CategoryNames.h"

namespace {
void SetValueIfDifferent(QSlider* slider, int value) {
  if (slider->value() != value) slider->setValue(value);
}

QDate DayOf(int32_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds).date(); }
}  // namespace

CategoriesDateRange::CategoriesDateRange(DateSection* view, CategoriesTab* tab, QObject* parent)
    : QObject(parent), mView(view), mTab(tab) {
  mDateTimer.setSingleShot(true);
  // Each start() restarts a pending shot, so several slider moves within one pass lead to a single
  // applyRange.
  mDateTimer.setInterval(0);
  connect(&mDateTimer, &QTimer::timeout, this, &CategoriesDateRange::applyRange);
  HistoView* histo = mView->histoView();
  histo->setLabelSource(this);
  connect(histo, &HistoView::histoAction, this, &CategoriesDateRange::histoAction);
  connect(histo, &HistoView::histoDeselect, this, &CategoriesDateRange::histoDeselect);
  for (QSlider* slider : {mView->slider1(), mView->slider2()})
    connect(slider, &QSlider::valueChanged, this, &CategoriesDateRange::dateAction);
}

// Returns one over the bucket's length in days, read from the key. A week gives 1/7, a month
// 1/30.4375 (365.25 / 12 days), and a key that matches no test counts as one day.
float CategoriesDateRange::dayScaleForKey(const QString& key) {
  // This test has to come first, because the ten-year key also contains "YearsAgo!" and would
  // otherwise get the one-year scale.
  if (key.contains("!QVCategoryKind!AgeFlat!10OrMoreYearsAgo!")) return float(1.0 / 3652.5);
  if (key.contains("YearsAgo!")) return float(1.0 / 365.25);
  if (key.contains("MonthsAgo!")) return float(1.0 / 30.4375);
  if (key.contains("WeeksAgo!")) return float(1.0 / 7.0);
  return 1.0f;
}

// Appends one entry per bucket to each list given, so equal positions in the lists mean the same
// bucket. A null pointer skips that list. The lists are not cleared first, and without an age root
// nothing is appended.
void CategoriesDateRange::collectDateCategories(std::vector<QVCategoryRef>* categories, QList<int>* counts,
                                                 QList<float>* scales, QList<float>* relevances) const {
  QVCategoryRef root = mAgeRoot;
  if (!root) return;
  const int32_t n = QVCountSubCategories(root, nullptr);
  for (int32_t i = 0; i < n; ++i) {
    QVCategoryRef bucket = QVGetSubcategory(root, i);
    const CategoryItem::Infos infos = CategoryItem::subcategoryInfos(bucket);
    if (categories) categories->push_back(bucket);
    if (counts) counts->append(infos.count);
    if (scales) scales->append(dayScaleForKey(infos.key));
    if (relevances) relevances->append(infos.relevance);
  }
}

// Slider values run against the bucket order: value = maximum - index. Only the first and last
// filtering buckets count, so a gap between them does not show. With 6 buckets and filters on 1 to
// 3, the maximum is 5 and, unflipped, slider2 goes to 4 and slider1 to 2.
void CategoriesDateRange::bringSlidersInLine(QVCategoryRef root) {
  QSlider* slider1 = mView->slider1();
  QSlider* slider2 = mView->slider2();
  const int32_t n = QVCountSubCategories(root, nullptr);
  int first = -1, last = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (!CategoryItem::subcategoryInfos(QVGetSubcategory(root, i)).filtering) continue;
    if (first < 0) first = i;
    last = i;
  }
  // The engine's filters are the truth: the sliders follow them without acting.
  const QSignalBlocker block1(slider1), block2(slider2);
  // Lowering a maximum can clamp the value and emit valueChanged, so this must stay below the
  // blockers; otherwise dateAction would run and schedule a filter change.
  if (n >= 2) {
    slider1->setMaximum(n - 1);
    slider2->setMaximum(n - 1);
  }
  mView->repositionSliders(n);
  if (n >= 2 && !mDateSlidersInitialized) {
    slider2->setValue(slider2->maximum());
    mDateSlidersInitialized = true;
  }
  // No date filter: the whole range, whatever the buckets now are (sliders kept where they
  // were for other buckets would narrow the new results by themselves).
  if (n >= 2 && first < 0) {
    SetValueIfDifferent(slider1, 0);
    SetValueIfDifferent(slider2, slider2->maximum());
  }
  if (n >= 2 && first >= 0) {
    QSlider* firstSlider = mFlipDateSliders ? slider1 : slider2;
    QSlider* secondSlider = mFlipDateSliders ? slider2 : slider1;
    SetValueIfDifferent(firstSlider, firstSlider->maximum() - first);
    SetValueIfDifferent(secondSlider, secondSlider->maximum() - last);
  }
}

// Reads both sliders afresh, so it serves a move of either one as well as the histogram's calls.
// Labels, pickers and histogram change at once, while the buckets to filter are only recorded for
// applyRange.
void CategoriesDateRange::dateAction() {
  QSlider* slider1 = mView->slider1();
  QSlider* slider2 = mView->slider2();
  mFlipDateSliders = slider1->value() > slider2->value();
  std::vector<QVCategoryRef> buckets;
  QList<int> counts;
  QList<float> scales, relevances;
  collectDateCategories(&buckets, &counts, &scales, &relevances);
  const int n = int(buckets.size());
  // Turns a slider value into a bucket index, or -1 without buckets. A position outside the list
  // counts as the last bucket: with n = 3, maximum 5 and value 0, index 5 becomes 2.
  auto indexOf = [n](QSlider* slider) {
    if (n == 0) return -1;
    const int i = slider->maximum() - slider->value();
    return i >= n || i < 0 ? n - 1 : i;
  };
  const int i1 = indexOf(slider1), i2 = indexOf(slider2);
  auto infosAt = [&](int i) { return CategoryItem::subcategoryInfos(buckets[size_t(i)]); };
  if (i1 >= 0) {
    const CategoryItem::Infos infos = infosAt(i1);
    mView->text1()->setText(CategoryNames::localiseCategoryName(infos.key));
    // A lower index is treated as the later period, so the slider with the lower index shows the
    // range's last day and the other its first. endSecond counts as falling on the day after the
    // bucket, hence the step back by one. When both sliders share a bucket, picker1 shows its
    // first day and picker2 its last.
    mView->picker1()->setDate(i1 < i2 ? DayOf(infos.endSecond).addDays(-1) : DayOf(infos.firstSecond));
  }
  if (i2 >= 0) {
    const CategoryItem::Infos infos = infosAt(i2);
    mView->text2()->setText(CategoryNames::localiseCategoryName(infos.key));
    mView->picker2()->setDate(i2 > i1 ? DayOf(infos.firstSecond) : DayOf(infos.endSecond).addDays(-1));
  }
  mWillSelectDateCategories.clear();
  int from = -1, to = -1;
  if (i1 >= 0 && i2 >= 0) {
    from = std::min(i1, i2);
    to = std::max(i1, i2);
    for (int i = from; i <= to; ++i) mWillSelectDateCategories.push_back(buckets[size_t(i)]);
  }
  // The whole range is no filter.
  if (int(mWillSelectDateCategories.size()) == n) {
    // An empty selection makes applyRange remove the filter from every bucket, and -1 hides the
    // deselect button. A single bucket also ends up here, since it is already the whole range.
    mWillSelectDateCategories.clear();
    from = to = -1;
  }
  mView->histoView()->setMatches(counts, scales, relevances, from, to);
  mView->deselectButton()->setVisible(from >= 0);
  mDateTimer.start();
}

void CategoriesDateRange::applyRange() {
  mDateTimer.stop();
  QVSearchRef search = mTab->getSearchRef();
  if (!search) return;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  bool changed = false;
  // The engine call stands to the left of || so that it still runs once changed is true; the other
  // way round, the calls after the first success would be skipped.
  for (QVCategoryRef bucket : mWillSelectDateCategories)
    changed = calls.searchAddFilteringCategory(search, bucket) || changed;
  if (QVCategoryRef root = mAgeRoot) {
    const int32_t n = QVCountSubCategories(root, nullptr);
    for (int32_t i = 0; i < n; ++i) {
      QVCategoryRef bucket = QVGetSubcategory(root, i);
      if (std::find(mWillSelectDateCategories.begin(), mWillSelectDateCategories.end(), bucket) !=
          mWillSelectDateCategories.end())
        continue;
      changed = calls.searchRemoveFilteringCategory(search, bucket) || changed;
    }
  }
  if (changed) emit filtersChanged();
}

void CategoriesDateRange::histoAction(qint64 startIndex, qint64 currentIndex) {
  QSlider* slider1 = mView->slider1();
  QSlider* slider2 = mView->slider2();
  {
    // With signals on, the first setValue could run dateAction on a half-moved range. Blocked,
    // both handles move first and dateAction runs once below. A drag from bucket 2 to 4 with
    // maximum 5 puts slider1 at 3 and slider2 at 1.
    const QSignalBlocker block1(slider1), block2(slider2);
    slider1->setValue(slider1->maximum() - int(startIndex));
    slider2->setValue(slider2->maximum() - int(currentIndex));
  }
  mFlipDateSliders = startIndex < currentIndex;
  dateAction();
}

void CategoriesDateRange::histoDeselect() {
  QSlider* slider1 = mView->slider1();
  QSlider* slider2 = mView->slider2();
  {
    const QSignalBlocker block1(slider1), block2(slider2);
    // 0 and the maximum span all buckets, which dateAction treats as no filter.
    slider1->setValue(0);
    slider2->setValue(slider2->maximum());
  }
  mFlipDateSliders = false;
  dateAction();
}

// With maximum 5, positions 0 and 5 give false, 2 and 5 give true, and 5 and 5 give true because
// equal sliders pick one bucket.
bool CategoriesDateRange::hasDatesSelected() const {
  const QSlider* slider1 = mView->slider1();
  const QSlider* slider2 = mView->slider2();
  if (slider1->value() == slider2->value()) return true;
  auto inside = [](const QSlider* s) { return s->value() > 0 && s->value() < s->maximum(); };
  return inside(slider1) || inside(slider2);
}

QString CategoriesDateRange::labelForDateCategoryIndex(int index, bool withHitCount) {
  std::vector<QVCategoryRef> buckets;
  collectDateCategories(&buckets, nullptr, nullptr, nullptr);
  if (buckets.empty()) return QString();
  index = std::clamp(index, 0, int(buckets.size()) - 1);
  const CategoryItem::Infos infos = CategoryItem::subcategoryInfos(buckets[size_t(index)]);
  const QString name = CategoryNames::localiseCategoryName(infos.key);
  if (!withHitCount) return name;
  if (infos.count <= 0) return name + "\n";
  return HistoView::hoverText(name, infos.count, infos.relevance);
}
