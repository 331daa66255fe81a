/*
 * Inspects the checked sources for two conditions: an index format too old for creation dates, and
 * more indexed files than a given number. Both checks skip sources that do not own their check
 * state and stop at the first match.
 */
#include "search/SelectedSourceChecks.h"

#include <QCoreApplication>

#include "search/SearchSourceList.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/AlertAccessoryViews.h"

void SelectedSourceChecks::verifySelectedIndexMinimumVersionForCreationDate(const SearchSourceList& sources,
                                                                            bool creationDate) {
  if (!creationDate) return;
  QString name;
  for (QVSourceRef source : sources.checkedSources()) {
    QVSourceInfos infos;
    QVGetSourceInfos(source, &infos);
    if (!infos.ownsCheckState) continue;
    // Compares major before minor: 1.9 and 2.3 count as too old, 2.4 and 3.0 do not.
    if (infos.formatMajor < 2 || (infos.formatMajor == 2 && infos.formatMinor <= 3)) {
      name = SearchCenterController::localizedSourceName(infos.name);
      break;
    }
  }
  // A null name means no old index was found. At most one alert appears, naming the first match
  // even if several sources qualify.
  if (name.isNull()) return;
  auto tr = [](const char* english) { return QCoreApplication::translate("SearchCenterController", english); };
  AlertAccessoryViews::runIgnorableAlertPanel(
      tr("The index “%1” would need to be rebuilt").arg(name),
      tr("In order to filter by creation date, your index should be rebuilt with Quorval version 6.5 or later. The "
         "modification date will be used otherwise."),
      tr("Continue as is"), QString(), QString(), QString());
}

bool SelectedSourceChecks::chexkIfOneSelectedSourceHasMoreThanIndexedFiles(const SearchSourceList& sources,
                                                                           long files) {
  for (QVSourceRef source : sources.checkedSources()) {
    QVSourceInfos infos;
    QVGetSourceInfos(source, &infos);
    // The comparison is strict, so a source with exactly the given number of files does not count.
    if (infos.ownsCheckState && long(infos.indexedFileCount) > files) return true;
  }
  return false;
}
