#include "search/SearchSourceList.h"

#include <QCoreApplication>
#include <QHeaderView>

#include "searchcenter/QVSearchCenter.h"
#include "shell/SearchCenterController.h"
#include "toolkit/ModernRunAlertPanel.h"

namespace {
// CheckWhenAvailableRole: the index is checked as soon as it is available again (it was
// checked when it went away, or the user started it from the list).
enum Role { SourceRole = Qt::UserRole, RunStateRole, CheckWhenAvailableRole };

QString Tr(const char* context, const char* english) { return QCoreApplication::translate(context, english); }

QVSourceRef SourceOf(const QTreeWidgetItem* item) {
  return static_cast<QVSourceRef>(item->data(0, SourceRole).value<void*>());
}

void Walk(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& visit) {
  visit(item);
  for (int i = 0; i < item->childCount(); ++i) Walk(item->child(i), visit);
}
}  // namespace

SearchSourceList::SearchSourceList(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setObjectName("sourceList");
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (!mUpdating) userChangedCheck(item);
  });
}

QString SearchSourceList::launchingText(int32_t launching, int32_t failed) {
  if (failed >= 1) return Tr("SearchPanelController", "Launching failed");
  if (launching == 1) return Tr("SearchPanelController", "Launching indexer");
  if (launching > 1) return Tr("SearchPanelController", "Launching %1 indexers").arg(launching);
  return QString();
}

void SearchSourceList::userChangedCheck(QTreeWidgetItem* item) {
  if (!(item->flags() & Qt::ItemIsUserCheckable)) return;
  QVSourceRef source = SourceOf(item);
  if (item->checkState(0) != Qt::Checked) {
    item->setData(0, CheckWhenAvailableRole, false);
    return;
  }
  QVSourceInfos infos;
  QVGetSourceInfos(source, &infos);
  if (infos.kind != kQVSourceKindIndex || infos.runState == kQVRunStateRunning) return;
  // Never checked directly: started first, checked once it runs.
  mUpdating = true;
  item->setCheckState(0, Qt::Unchecked);
  mUpdating = false;
  const QString name = SearchCenterController::localizedSourceName(infos.name);
  int answer = 0;
  bool rebuild = false;
  if (infos.runState == kQVRunStateFailed) {
    answer = ModernRunAlertPanel(
        Tr("Setting", "The “%1” index previously failed to start. Do you want to rebuild it?").arg(name), QString(),
        Tr("Setting", "Start"), Tr("Setting", "Rebuild"), Tr("QPlatformTheme", "Cancel"));
    rebuild = answer == 0;
    if (answer == -1) return;
  } else {
    answer = ModernRunAlertPanel(Tr("SearchPanelController", "The index “%1” is stopped").arg(name), QString(),
                                 Tr("Setting", "Start"), Tr("QPlatformTheme", "Cancel"));
    if (answer != 1) return;
  }
  item->setData(0, CheckWhenAvailableRole, true);
  QVLaunchSource(source, rebuild, 0, nullptr);
}

QTreeWidgetItem* SearchSourceList::itemForSource(QVSourceRef source) const {
  QTreeWidgetItem* found = nullptr;
  for (int i = 0; i < topLevelItemCount() && !found; ++i)
    Walk(topLevelItem(i), [&](QTreeWidgetItem* item) {
      if (!found && SourceOf(item) == source) found = item;
    });
  return found;
}

void SearchSourceList::sourceChanged(QVSourceRef source, bool removed) {
  const bool updating = mUpdating;
  mUpdating = true;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{mUpdating, updating};
  QTreeWidgetItem* item = itemForSource(source);
  if (removed) {
    delete item;
    return;
  }
  if (!item) {
    QVSourceInfos infos;
    QVGetSourceInfos(source, &infos);
    QTreeWidgetItem* parentItem = infos.parentSource ? itemForSource(infos.parentSource) : nullptr;
    item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
    item->setData(0, SourceRole, QVariant::fromValue<void*>(source));
    if (infos.ownsCheckState) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, infos.availability == kQVAvailabilityAvailable ? Qt::Checked : Qt::Unchecked);
      item->setData(0, CheckWhenAvailableRole, infos.availability != kQVAvailabilityAvailable);
    }
    if (parentItem) parentItem->setExpanded(true);
  }
  refreshItem(item, source);
}

void SearchSourceList::refreshItem(QTreeWidgetItem* item, QVSourceRef source) {
  QVSourceInfos infos;
  QVGetSourceInfos(source, &infos);
  item->setText(0, SearchCenterController::localizedSourceName(infos.name));
  item->setData(0, RunStateRole, infos.runState);
  if (!infos.ownsCheckState) return;
  const bool available = infos.availability == kQVAvailabilityAvailable;
  if (!available && item->checkState(0) == Qt::Checked) {
    item->setCheckState(0, Qt::Unchecked);  // searched again once it is back
    item->setData(0, CheckWhenAvailableRole, true);
  } else if (available && item->data(0, CheckWhenAvailableRole).toBool()) {
    item->setCheckState(0, Qt::Checked);
    item->setData(0, CheckWhenAvailableRole, false);
  }
}

std::vector<QVSourceRef> SearchSourceList::checkedSources() const {
  std::vector<QVSourceRef> sources;
  for (int i = 0; i < topLevelItemCount(); ++i)
    Walk(topLevelItem(i), [&](QTreeWidgetItem* item) {
      if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(0) == Qt::Checked)
        sources.push_back(SourceOf(item));
    });
  return sources;
}

bool SearchSourceList::checkEveryAvailableIndex() {
  bool checked = false;
  const bool updating = mUpdating;
  mUpdating = true;
  for (int i = 0; i < topLevelItemCount(); ++i)
    Walk(topLevelItem(i), [&](QTreeWidgetItem* item) {
      if (!(item->flags() & Qt::ItemIsUserCheckable) || item->checkState(0) == Qt::Checked) return;
      QVSourceInfos infos;
      QVGetSourceInfos(SourceOf(item), &infos);
      if (infos.ownsCheckState && infos.availability == kQVAvailabilityAvailable) {
        item->setCheckState(0, Qt::Checked);
        checked = true;
      }
    });
  mUpdating = updating;
  return checked;
}

int SearchSourceList::launchingCount() const {
  int count = 0;
  for (int i = 0; i < topLevelItemCount(); ++i)
    Walk(topLevelItem(i), [&](QTreeWidgetItem* item) {
      if (item->data(0, RunStateRole).toInt() == kQVRunStateLaunching) ++count;
    });
  return count;
}
