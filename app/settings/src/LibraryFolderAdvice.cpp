/*
 * Shows an ignorable alert when an index's folder lies outside the per-user data folders or, for
 * an index on a server, when the server reports it outside its Library. A request is queued on the
 * event loop, and the check then uses the handles the context gives at that moment. A folder that
 * fails the check is entered in a file-wide set, which silences further requests for it until
 * reset() empties the set. When the server cannot be asked or the question fails, no advice is
 * given.
 */
#include "LibraryFolderAdvice.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include "IndexPaneContext.h"
#include "searchcenter/QVCollections.h"
#include "settings/SettingsController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// Shared by all instances and keyed by the exact folder string, so "/a/b" and "/a/b/" count as two
// folders.
QSet<QString> sNonLibraryIndexLocationWarned;

QString Collection(const char* key) { return QCoreApplication::translate("CollectionSettings", key); }

// Compares whole path components: for the folder "/home/u/data", "/home/u/data/x" matches but
// "/home/u/database" does not. The comparison is purely textual, so links and ".." are not
// resolved.
bool HasPrefixFolder(const QString& path, const QString& folder) {
  if (folder.isEmpty()) return false;
  const QString withSlash = folder.endsWith('/') ? folder : folder + '/';
  return path.startsWith(withSlash);
}
}  // namespace

LibraryFolderAdvice::LibraryFolderAdvice(const IndexPaneContext& context, QObject* parent)
    : QObject(parent), mContext(context) {}

void LibraryFolderAdvice::reset() { sNonLibraryIndexLocationWarned.clear(); }

void LibraryFolderAdvice::warnIfNonLibraryIndexLocation(const QString& folder) {
  // The lambda keeps its own copy of the folder, and having `this` as context drops the call if
  // the object is destroyed first.
  QTimer::singleShot(0, this, [this, folder] { delayedWarnIfNonLibraryIndexLocation(folder); });
}

void LibraryFolderAdvice::delayedWarnIfNonLibraryIndexLocation(const QString& folder) {
  if (mStopped || folder.isEmpty()) return;
  const IndexHandles h = mContext.handles();
  if (!mContext.remote()) {
    // The application's per-user data folders stand for the Library folder here.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString state = qEnvironmentVariable("XDG_STATE_HOME", QDir::homePath() + "/.local/state");
    // With the slash added, the data folder itself counts as inside: "/d" becomes "/d/", which
    // starts with "/d/".
    const QString path = folder.endsWith('/') ? folder : folder + '/';
    if (HasPrefixFolder(path, data) || HasPrefixFolder(path, state)) return;
  } else {
    if (!h.server) return;
    // Starts as true so that a call that leaves it untouched leads to no advice.
    bool inLibrary = true;
    try {
      if (!QVServerCheckPath(h.server, folder.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &inLibrary, nullptr, nullptr, SettingsController::kServerTimeout) ||
          inLibrary)
        return;
    } catch (const HierarchicalException&) {
      return;
    }
  }
  if (sNonLibraryIndexLocationWarned.contains(folder)) return;
  // Entered before the panel opens, so that a second request for the same folder, handled while
  // the panel is up, does not open another.
  sNonLibraryIndexLocationWarned.insert(folder);
  AlertAccessoryViews::runIgnorableAlertPanel(
      Collection("It is recommended to store indices in the Library folder"),
      Collection("Alternatively, the index storage location:\n\n1. should be on the fastest possible media (prefer "
                 "an SSD over a hard drive; and prefer an internal drive or a Thunderbolt/USB4/USB3 drive over a NAS "
                 "or network drive)\n\n2. should not be synchronized with iCloud Drive or any other cloud service "
                 "(this could cause some problems)"),
      LocalizableTr::tr("OK"), QString(), QString(), QString(), -1,
      TextFormat::fill(QStringLiteral("warnIfNonLibraryIndexLocation - %@"), {folder}));
}
