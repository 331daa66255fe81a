/*
 * Lets the user show and hide the columns of the matches table from a menu on its header. The
 * user's choice is stored per column in the user defaults, while updateColumnVisibility combines
 * it with what the present results can offer. It also remembers whether excerpts are possible,
 * which customizeColumns checks, so it has to run whenever the results' abilities change.
 */
#include "search/MatchesColumnChooser.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

#include "search/CompositeLayoutTag.h"
#include "search/MatchesModel.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

MatchesColumnChooser::MatchesColumnChooser(QTableView* table) : QObject(table), mTable(table) {
  QHeaderView* header = mTable->horizontalHeader();
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& at) {
    // Built anew for each request, so that its check marks are current, and deleted when it
    // closes.
    QMenu* menu = columnsMenu(header);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(header->mapToGlobal(at));
  });
}

QString MatchesColumnChooser::hiddenKey(const QString& identifier) {
  return QStringLiteral("Table %1 column %2 hidden").arg(QLatin1String(kAutosaveName), identifier);
}

// A column without an identifier has no key and counts as not hidden.
bool MatchesColumnChooser::userHidden(int column) {
  const char* identifier = MatchesModel::columnIdentifier(column);
  return identifier && UserDefaults::standardUserDefaults().boolForKey(hiddenKey(QLatin1String(identifier)));
}

void MatchesColumnChooser::customizeColumns(int column) {
  const char* identifier = MatchesModel::columnIdentifier(column);
  if (!identifier) return;
  const bool hidden = mTable->isColumnHidden(column);
  // Nothing is changed or stored here, so the user's earlier choice for excerpts stands.
  if (hidden && column == MatchesModel::ExcerptColumn && !mExcerptsOrAttributes) {
    CompositeLayoutTag::showDialogExcerptsNeedTextualContents();
    return;
  }
  // Flips what the table shows now, not the stored value; the two can differ when the results hid
  // the column.
  mTable->setColumnHidden(column, !hidden);
  UserDefaults::standardUserDefaults().setBool(hiddenKey(QLatin1String(identifier)), !hidden);
  emit columnsCustomized();
}

void MatchesColumnChooser::updateColumnVisibility(bool resultsAreRanked, bool excerptsOrAttributesCanBeRequested) {
  mResultsAreRanked = resultsAreRanked;
  mExcerptsOrAttributes = excerptsOrAttributesCanBeRequested;
  for (int column = 0; column < MatchesModel::ColumnCount; ++column) {
    // The defaults are only read here. Rank hidden for unranked results therefore returns with
    // ranked ones, unless the user hid it.
    bool hidden = userHidden(column);
    if (column == MatchesModel::RankColumn) hidden = hidden || !resultsAreRanked;
    if (column == MatchesModel::ExcerptColumn) hidden = hidden || !excerptsOrAttributesCanBeRequested;
    if (column == MatchesModel::NameColumn) hidden = false;  // a row always says what it is
    mTable->setColumnHidden(column, hidden);
  }
}

QMenu* MatchesColumnChooser::columnsMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setAccessibleName(Tr("Columns"));
  for (int column = 0; column < MatchesModel::ColumnCount; ++column) {
    // Without a model there are no header titles, so the identifiers stand in.
    QAction* action = menu->addAction(mTable->model() ? mTable->model()->headerData(column, Qt::Horizontal).toString()
                                                      : QLatin1String(MatchesModel::columnIdentifier(column)));
    action->setCheckable(true);
    action->setChecked(!mTable->isColumnHidden(column));
    action->setData(column);
    // The name column can't be hidden, in step with updateColumnVisibility.
    action->setEnabled(column != MatchesModel::NameColumn);
    // triggered comes from the user's click; setChecked above doesn't emit it.
    connect(action, &QAction::triggered, this, [this, column] { customizeColumns(column); });
  }
  return menu;
}
