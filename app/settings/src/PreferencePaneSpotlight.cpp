/*
 * Lists the desktop's file indexers with their states and lets the user switch one on or off after
 * a confirmation. updateIndexersList rebuilds the table together with mIndexers and mStates, so a
 * table row number is also the index into both lists. Selecting a row leads to updateButtons,
 * which offers the switches that fit that row's state. doEnable asks for the switch at once and
 * then rebuilds the list. The constructor leaves the table empty until updateIndexersList is
 * called.
 */
#include "settings/PreferencePaneSpotlight.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>

#include "PaneControls.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// Two translation contexts: Tr serves the confirmation panels, Pref the texts in the pane itself.
QString Tr(const char* key) { return QCoreApplication::translate("Spotlight", key); }
QString Pref(const char* key) { return QCoreApplication::translate("Spotlight Preferences", key); }
}  // namespace

PreferencePaneSpotlight::PreferencePaneSpotlight(Preferences* preferences) : PreferencePane(preferences) {
  mView = new QWidget;
  mView->setObjectName("PreferencesSpotlight");
  QVBoxLayout* layout = PaneControls::column(mView);
  layout->addWidget(PaneControls::note(
      Pref("The desktop's own file search indexes your files too. Here you can see it and, where it allows, "
           "switch it off."),
      mView));
  mTable = new QTreeWidget(mView);
  mTable->setAccessibleName(Pref("Desktop search indexers"));
  mTable->setColumnCount(2);
  mTable->setHeaderLabels({Pref("Desktop search"), Pref("Status")});
  mTable->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  mTable->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  mTable->setRootIsDecorated(false);
  mTable->setSelectionMode(QAbstractItemView::SingleSelection);
  mTable->setMinimumHeight(120);
  layout->addWidget(mTable);
  auto* buttons = new QHBoxLayout;
  mDisableBtn = PaneControls::button(Pref("Disable"), mView);
  mEnableBtn = PaneControls::button(Pref("Enable"), mView);
  buttons->addWidget(mDisableBtn);
  buttons->addWidget(mEnableBtn);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->addStretch(1);
  connect(mTable, &QTreeWidget::itemSelectionChanged, this, &PreferencePaneSpotlight::updateButtons);
  connect(mDisableBtn, &QPushButton::clicked, this, [this] { doEnable(false); });
  connect(mEnableBtn, &QPushButton::clicked, this, [this] { doEnable(true); });
}

void PreferencePaneSpotlight::updateIndexersList() {
  // Guards against a nested call while the lists and the table are half rebuilt.
  if (mUpdating) return;
  mUpdating = true;
  QTreeWidgetItem* current = mTable->currentItem();
  // clear() deletes the items, so the selection is remembered as a row number, with -1 for none.
  const int selected = current && current->isSelected() ? mTable->indexOfTopLevelItem(current) : -1;
  mIndexers = DesktopIndexers::installed();
  mStates.clear();
  mTable->clear();
  for (const DesktopIndexers::Indexer& indexer : mIndexers) {
    mStates << DesktopIndexers::status(indexer);
    mTable->addTopLevelItem(new QTreeWidgetItem({indexer.title, DesktopIndexers::stateText(mStates.last())}));
  }
  // Selected again only once mStates is complete, since the selection signal runs updateButtons,
  // which reads mStates at that row. If the list has shrunk, say from 3 rows to 2 with row 2
  // selected, nothing is selected.
  if (selected >= 0 && selected < mTable->topLevelItemCount()) {
    mTable->setCurrentItem(mTable->topLevelItem(selected));
    mTable->topLevelItem(selected)->setSelected(true);
  }
  mUpdating = false;
  // Called directly because the selection may not have changed while the state of its row did.
  updateButtons();
}

void PreferencePaneSpotlight::updateButtons() {
  const int row = selectedRow();
  const bool selected = row >= 0 && row < mIndexers.size();
  const bool switchable = selected && mIndexers[row].switchable();
  const DesktopIndexers::State state = selected ? mStates[row] : DesktopIndexers::State::Unknown;
  // A state that cannot be read allows both.
  mDisableBtn->setEnabled(switchable && state != DesktopIndexers::State::Disabled);
  mEnableBtn->setEnabled(switchable && state != DesktopIndexers::State::Enabled);
}

int PreferencePaneSpotlight::selectedRow() const {
  const QList<QTreeWidgetItem*> items = mTable->selectedItems();
  return items.isEmpty() ? -1 : mTable->indexOfTopLevelItem(items.first());
}

void PreferencePaneSpotlight::doEnable(bool enable) {
  const int row = selectedRow();
  // The row is checked before asking, so that no panel appears for a missing selection or an
  // indexer that cannot be switched.
  if (row < 0 || row >= mIndexers.size() || !mIndexers[row].switchable()) return;
  const int answer =
      enable ? ModernRunAlertPanel(Tr("Do you really want to enable the desktop search index?"),
                                   Tr("The desktop search will reindex all your files."), Tr("Enable"),
                                   LocalizableTr::tr("Cancel"))
             : ModernRunAlertPanel(Tr("Do you really want to disable the desktop search index?"),
                                   Tr("If you want to re-enable it later, the desktop search will reindex all your "
                                      "files."),
                                   Tr("Disable"), LocalizableTr::tr("Cancel"));
  // Answer 1 confirms; any other answer leaves the indexer as it is.
  if (answer != 1) return;
  // A failed switch shows in the state read afterwards.
  DesktopIndexers::setEnabled(mIndexers[row], enable);
  updateIndexersList();
}
