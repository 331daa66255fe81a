#include "search/SearchSourceList.h"

#include <QHeaderView>

#include "searchcenter/QVSearchCenter.h"
#include "shell/SearchCenterController.h"

namespace {
enum Role { SourceRole = Qt::UserRole, RunStateRole, CheckedBeforeDisconnectRole };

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
      item->setData(0, CheckedBeforeDisconnectRole, infos.availability != kQVAvailabilityAvailable);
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
    item->setData(0, CheckedBeforeDisconnectRole, true);
  } else if (available && item->data(0, CheckedBeforeDisconnectRole).toBool()) {
    item->setCheckState(0, Qt::Checked);
    item->setData(0, CheckedBeforeDisconnectRole, false);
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
