/*
 * Holds a fixed table of the preference panes and turns a class name into a working pane. named()
 * finds the table entry, and that entry then supplies the translated title, the icon and, through
 * instantiate(), a new pane already loaded. The entries are static constants, so a pointer from
 * named() stays valid and is not the caller's to delete.
 */
#include "settings/PreferencePaneClass.h"

#include <QApplication>

#include "PreferencesStrings.h"
#include "settings/PreferencePaneFiles.h"
#include "settings/PreferencePaneGeneral.h"
#include "settings/PreferencePaneQuickLark.h"
#include "settings/PreferencePaneSearching.h"
#include "settings/PreferencePaneSpotlight.h"
#include "settings/PreferencePaneUpdate.h"
#include "settings/PreferencePaneVersionChecking.h"
#include "settings/PreferencePaneViewing.h"

namespace {
// Gives the constructors of the different pane types one common function signature, so that the
// table can store a pointer for each.
template <typename Pane>
std::unique_ptr<PreferencePane> Make(Preferences* preferences) {
  return std::make_unique<Pane>(preferences);
}

// The titles are only marked for translation here, and localizedTitle() looks them up on each
// call, so the table does not depend on a translator being installed when it is initialised. The
// initialisers are positional and must follow the order of the struct's fields.
const PreferencePaneClass kPaneClasses[] = {
    {"PreferencePaneGeneral", "preferences-system", QT_TRANSLATE_NOOP("Preferences", "General"),
     "PreferencesGeneral", QStyle::SP_FileDialogInfoView, &Make<PreferencePaneGeneral>},
    {"PreferencePaneSearching", "system-search", QT_TRANSLATE_NOOP("Preferences", "Searching"),
     "PreferencesSearching", QStyle::SP_FileDialogContentsView, &Make<PreferencePaneSearching>},
    {"PreferencePaneViewing", "view-list-details", QT_TRANSLATE_NOOP("Preferences", "Viewing"),
     "PreferencesViewing", QStyle::SP_FileDialogDetailedView, &Make<PreferencePaneViewing>},
    {"PreferencePaneFiles", "folder", QT_TRANSLATE_NOOP("Preferences", "Files"), "PreferencesFiles",
     QStyle::SP_DirIcon, &Make<PreferencePaneFiles>},
    {"PreferencePaneUpdate", "view-refresh", QT_TRANSLATE_NOOP("Preferences", "Index"), "PreferencesUpdate",
     QStyle::SP_BrowserReload, &Make<PreferencePaneUpdate>},
    {"PreferencePaneVersionChecking", "system-software-update", QT_TRANSLATE_NOOP("Preferences", "New Versions"),
     "PreferencesVersionChecking", QStyle::SP_ArrowUp, &Make<PreferencePaneVersionChecking>},
    {"PreferencePaneSpotlight", "edit-find", QT_TRANSLATE_NOOP("Preferences", "Desktop Search"),
     "PreferencesSpotlight", QStyle::SP_FileDialogContentsView, &Make<PreferencePaneSpotlight>},
    {"PreferencePaneQuickLark", "user-desktop", QT_TRANSLATE_NOOP("Preferences", "System Tray"),
     "PreferencesQuickLark", QStyle::SP_ComputerIcon, &Make<PreferencePaneQuickLark>},
};
}  // namespace

QString PreferencePaneClass::localizedTitle() const { return PreferencesTr::tr(title); }

QIcon PreferencePaneClass::icon() const {
  // The current style's standard icon is used when the icon theme has none of that name.
  return QIcon::fromTheme(QString::fromLatin1(iconName), QApplication::style()->standardIcon(fallbackIcon));
}

// The caller owns the pane and need not load it: load() is run here after construction, because it
// fills controls that the constructor creates.
std::unique_ptr<PreferencePane> PreferencePaneClass::instantiate(Preferences* preferences) const {
  std::unique_ptr<PreferencePane> pane = make(preferences);
  pane->load();
  return pane;
}

// Compares the whole name, case included. An unknown name gives null, so the result must be tested
// before use.
const PreferencePaneClass* PreferencePaneClass::named(const QString& className) {
  for (const PreferencePaneClass& paneClass : kPaneClasses)
    if (className == QLatin1String(paneClass.className)) return &paneClass;
  return nullptr;
}
