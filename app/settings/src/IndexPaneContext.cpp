/*
 * Gives the parts of an index's settings pane one place to get engine handles and to translate
 * between paths and path controls. Handles are looked up at each call instead of being kept, so a
 * part sees an index that has gone away as unknown. Path reading and writing both branch on the
 * same remote flag.
 */
#include "IndexPaneContext.h"

#include <QUrl>

#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/GenericPathControl.h"
#include "settings/SettingItem.h"
#include "settings/SettingPane.h"
#include "settings/SettingsController.h"
#include "toolbelt/HierarchicalException.h"

namespace {
QString Utf8(const char* text) { return QString::fromUtf8(text ? text : ""); }
}  // namespace

IndexPaneContext::IndexPaneContext(SettingPane* pane, SettingItem* item, SettingsController* controller)
    : mPane(pane), mItem(item), mController(controller) {}

// The engine throws for a source that has gone away; that becomes known = false, and callers must
// test it before they rely on infos.
IndexHandles IndexPaneContext::handles() const {
  IndexHandles h;
  h.source = mItem ? mItem->source() : nullptr;
  h.server = mController->selectedServer();
  h.serverReceived = mController->selectedServerSettingsReceived();
  if (h.source) {
    try {
      QVGetSourceInfos(h.source, &h.infos);
      h.known = true;
    } catch (const HierarchicalException&) {
      h.known = false;
    }
  }
  return h;
}

QString IndexPaneContext::indexLocation(const IndexHandles& h) const {
  if (!h.server || !h.serverReceived || !h.known) return QString();
  try {
    const char *name = nullptr, *location = nullptr;
    if (!QVServerSettingsGetCollectionNameAndLocation(h.server, h.infos.indexNumber, &name, &location)) return {};
    return mController->pathnameFromPath(Utf8(location), Utf8(name));
  } catch (const HierarchicalException&) {
    return QString();
  }
}

QString IndexPaneContext::indexFolder() const {
  if (mIndexPath.isEmpty()) return QString();
  const int slash = mIndexPath.lastIndexOf('/');
  // "/data/Mail.qvindex" gives "/data". "/Mail.qvindex" has its slash at 0, where left(0) would be
  // empty, so "/" is returned instead.
  return slash <= 0 ? QString("/") : mIndexPath.left(slash);
}

QString IndexPaneContext::pathOf(const GenericPathControl* control) const {
  if (!control) return QString();
  if (mRemote) return control->genericPath();
  return control->url().isEmpty() ? QString() : control->url().toLocalFile();
}

// The counterpart of pathOf. An empty local path becomes an empty URL, which pathOf turns back
// into an empty string.
void IndexPaneContext::showPath(GenericPathControl* control, const QString& path) const {
  if (mRemote) control->setGenericPath(path);
  else control->setURL(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
}

void IndexPaneContext::applyEdits() const { mPane->applyChanges(true); }

QWidget* IndexPaneContext::dialogParent() const { return mPane->subview(); }
