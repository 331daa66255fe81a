// What the categories sidebar's tests share: a folder of small files in two subfolders (and
// one below), seven extensions for one word ("lantern") and six for another ("harbour"), modified today,
// three days, two months and two years ago; the real local indexer over it; a search typed
// into a tab, waited for until its sidebar shows; and the engine's filter and refine calls
// recorded on their way to the real engine.
#pragma once

#include <QDateTime>
#include <QFile>

#include "LocalIndexFixture.h"
#include "ResultRowsFixture.h"
#include "search/CategoriesController.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchTab.h"
#include "search/TabSearch.h"
#include "searchcenter/QVSearchCenterEngine.h"

namespace searchtest {

struct CategoryFile {
  const char* path;
  const char* text;
  int daysAgo;
};

// 12 files: "lantern" in 10 (7 extensions), "harbour" in 7 (6 extensions), "estuary" in 2, one
// of them a folder deeper.
inline const std::vector<CategoryFile>& CategoryFiles() {
  static const std::vector<CategoryFile> files = {
      {"north/one.txt", "lantern harbour one", 0},   {"north/two.txt", "lantern harbour two", 0},
      {"north/three.md", "lantern harbour three", 0}, {"north/four.csv", "lantern,harbour,four", 3},
      {"south/five.log", "lantern harbour five", 3},  {"south/six.xml", "<a>lantern harbour six</a>", 60},
      {"south/seven.json", "{\"a\": \"lantern harbour seven\"}", 60},
      {"south/eight.html", "<p>lantern eight</p>", 800},
      {"south/nine.txt", "lantern nine", 800},        {"south/ten.txt", "lantern ten", 800},
      {"south/deep/eleven.txt", "estuary eleven", 0}, {"north/twelve.txt", "estuary twelve", 0},
  };
  return files;
}

inline bool WriteCategoryFiles(const QString& folder) {
  const QDateTime now = QDateTime::currentDateTime();
  for (const CategoryFile& file : CategoryFiles()) {
    const QString path = folder + "/" + file.path;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(file.text) < 0 || !f.flush()) return false;
    // Noon of that day, so that a bucket's edge is never near.
    const QDateTime when(now.date().addDays(-file.daysAgo), QTime(file.daysAgo == 0 ? 0 : 12, 0, 1));
    if (!f.setFileTime(std::min(when, now), QFileDevice::FileModificationTime)) return false;
  }
  return true;
}

// The filter and refine calls of the sidebar, recorded on their way to the real engine.
struct RecordingCategoryCalls : SearchEngineCalls {
  QStringList calls;
  RecordingCategoryCalls() { SearchEngineCalls::setShared(this); }
  ~RecordingCategoryCalls() override { SearchEngineCalls::setShared(nullptr); }
  static QString key(QVCategoryRef c) {
    const char* k = nullptr;
    QVGetCategoryInfos(c, &k, nullptr, nullptr, nullptr, nullptr);
    return QString::fromUtf8(k ? k : "");
  }
  bool searchAddFilteringCategory(QVSearchRef s, QVCategoryRef c) override {
    const bool changed = SearchEngineCalls::searchAddFilteringCategory(s, c);
    if (changed) calls << "add " + key(c);
    return changed;
  }
  bool searchRemoveFilteringCategory(QVSearchRef s, QVCategoryRef c) override {
    const bool changed = SearchEngineCalls::searchRemoveFilteringCategory(s, c);
    if (changed) calls << "remove " + key(c);
    return changed;
  }
  void refineSearch(QVSearchRef s, uint32_t sort, bool descending, uint32_t kind) override {
    calls << "refine";
    SearchEngineCalls::refineSearch(s, sort, descending, kind);
  }
  void performSearch(QVSearchRef s, bool any, uint32_t max, double timeout) override {
    calls << QString("search %1").arg(max);
    SearchEngineCalls::performSearch(s, any, max, timeout);
  }
};

// Runs `text` in the tab and waits until the run ended and the sidebar shows its sections.
inline bool SearchAndWaitForCategories(SearchTab* tab, const QString& text, const QString& counted) {
  if (!SearchFor(tab, text, counted)) {
    qWarning("count line: %s", qPrintable(tab->resultCountField()->text()));
    return false;
  }
  return WaitFor([&] { return !tab->tabSearch()->searchInProgress() && !tab->categoriesController()->rootCats().empty(); },
                 20000);
}

}  // namespace searchtest
