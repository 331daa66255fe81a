/*
 * Supplies the factory values of the search tab's settings, registers them, and turns the stored
 * result limit into a usable one. Registration takes two steps because one default hangs on
 * another setting: the layout mode is registered first, read back with any stored value in force,
 * and only then decides the default result view.
 */
#include "search/SearchTabDefaults.h"

#include <QGuiApplication>
#include <QScreen>

#include "toolkit/UserDefaults.h"

namespace {
constexpr double kWideScreen = 1440.0;  // from this width on, the wide layout by default
constexpr uint32_t kMaxResultsCap = 5000;
}  // namespace

CPropertyList::Dictionary SearchTabDefaults::defaults(double mainScreenWidth) {
  // A width of 1439 gives 1, the tall layout; 1440 itself already gives 0, the wide one.
  const int64_t layoutMode = mainScreenWidth < kWideScreen ? 1 : 0;  // no screen (negative): 1
  using P = CPropertyList;
  return {
      {"columnsSortOrder v2", P::MakeDictionary({{"date", P::Bool(true)},
                                                 {"location", P::Bool(false)},
                                                 {"name", P::Bool(false)},
                                                 {"rank", P::Bool(true)},
                                                 {"size", P::Bool(false)}})},
      {"sortColumn", P::String("rank")},
      {"sortColumnUnranked", P::String("date")},
      {"sortingUsesDateKind", P::Integer(0)},
      {"compositeLayoutTag", P::Integer(22)},
      {"compositeLayoutTagNoExcerpt", P::Integer(10)},
      {"searchOnFields", P::Integer(255)},
      {"maxResults", P::Integer(1000)},
      {"browserLayoutMode", P::Integer(layoutMode)},
      {"browserLayoutSourcesSize", P::Real(250.0)},
      {"browserLayoutHorizontalSecondarySize", P::Real(650.0)},
      {"browserLayoutVerticalResultsSize", P::Real(300.0)},
      // The result view follows the layout as it stands now (a stored layout wins).
      {"resultTableMode", P::Integer(0)},
      {"ListFontSize", P::Real(0.0)},
      {"SidebarFontSize", P::Real(0.0)},
  };
}

void SearchTabDefaults::registerDefaults() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  UserDefaults& store = UserDefaults::standardUserDefaults();
  // Qt reports the width in device-independent pixels: a 2880-pixel screen at scale 2 counts as
  // 1440.
  CPropertyList::Dictionary dictionary = defaults(screen ? screen->geometry().width() : -1.0);
  store.registerDefaults(dictionary);
  // "resultTableMode" depends on the layout mode now in force, stored or registered.
  store.registerDefaults({{"resultTableMode", CPropertyList::Integer(store.integerForKey("browserLayoutMode") != 0 ? 0 : 1)}});
}

uint32_t SearchTabDefaults::maxResults(int64_t stored) {
  const int32_t value = int32_t(stored);  // read as a 32-bit integer
  // The limit is always from 1 to 5000: 0, -3 and 7000 all give 5000, while 1 to 4999 pass
  // unchanged.
  if (value == 0 || value >= int32_t(kMaxResultsCap) || value < 0) return kMaxResultsCap;
  return uint32_t(value);
}

uint32_t SearchTabDefaults::maxResults() {
  return maxResults(UserDefaults::standardUserDefaults().integerForKey("maxResults"));
}
