/*
 * Supplies the fallback settings and reads or converts a few stored ones. The table goes to
 * UserDefaults as a whole through registerAll, while the tab setting and the limit of index
 * updates have functions of their own, because they depend on what is stored or on the machine.
 */
#include "shell/ShellDefaults.h"

#include "toolkit/SystemHelpers.h"
#include "toolkit/UserDefaults.h"

const CPropertyList::Dictionary& ShellDefaults::registeredDefaults() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const CPropertyList::Dictionary sDefaults = {
      {"SearchAsYouType", CPropertyList::Bool(false)},
      {"ResultListDoubleClick", CPropertyList::Integer(0)},
      {"ResultListSpace", CPropertyList::Integer(3)},
      {"ResultListEnter", CPropertyList::Integer(0)},
      {"ResultListCommandEnter", CPropertyList::Integer(0)},
      {"ResultListMiddleClick", CPropertyList::Integer(1)},
      {"LaunchLocalIndexer", CPropertyList::Bool(true)},
      {"VersionCheckingBeta", CPropertyList::Bool(false)},
      {"VersionCheckingAutomatic", CPropertyList::Bool(true)},
      {"OpenDocumentsInTabs", CPropertyList::Integer(3)},
      {"OpenDocumentsInTabsReverseOnControlKey", CPropertyList::Bool(false)},
      {"SearchInNewTabs", CPropertyList::Bool(false)},
      {"ShowThumbnailPopover", CPropertyList::Bool(true)},
      {"AutocompleteDistanceRankFactor", CPropertyList::Real(100.0)},
      {"AutocompleteSuggestMaxEditDistance", CPropertyList::Integer(0)},
      {"AutocompleteSuggestStartingWith", CPropertyList::Bool(true)},
      {"ProposeFixingTypos", CPropertyList::Bool(true)},
      // Read by the preview's scroller too, which comes later; the preferences show it now.
      {"AlwaysShowPreviewScrollbar", CPropertyList::Bool(true)},
  };
  return sDefaults;
}

void ShellDefaults::registerAll(UserDefaults& defaults) {
  defaults.registerDefaults(registeredDefaults());
}

void ShellDefaults::upgradeOpenDocumentsInTabs(UserDefaults& defaults) {
  const auto stored = defaults.objectForKey("OpenDocumentsInTabs");
  // Only the old value 1 is converted, to 0 plus the reverse flag; 3 stays as it is, and a second
  // run finds 0 and changes nothing.
  if (stored && defaults.integerForKey("OpenDocumentsInTabs") == 1) {
    defaults.setInteger("OpenDocumentsInTabs", 0);
    defaults.setBool("OpenDocumentsInTabsReverseOnControlKey", true);
  }
}

int32_t ShellDefaults::maxConcurrentIndexUpdates(UserDefaults& defaults) {
  const auto value = defaults.objectForKey("MaxConcurrentIndexUpdates");
  // A stored value counts only when it is a number; a string or a boolean under this key falls
  // through to the processor count.
  if (value && (value->GetKind() == CPropertyList::Kind::kInteger || value->GetKind() == CPropertyList::Kind::kReal)) {
    return int32_t(defaults.integerForKey("MaxConcurrentIndexUpdates"));
  }
  // Starts at 1, so the answer is still usable if the call leaves it untouched.
  int physicalAvailable = 1;
  SystemCountCPUCores(nullptr, nullptr, &physicalAvailable, nullptr);
  return physicalAvailable;
}
